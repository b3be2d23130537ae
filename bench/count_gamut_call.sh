#!/usr/bin/env bash
# Counts what one gamut ramp call does with the profile: opens, reads and
# writes of it, opens of temporary files and journals, scans of its folder,
# and the allocations at least the profile's size (glibc's mmap threshold
# pinned, so each such buffer is one mmap; a 3 KB profile's never are). Runs `kelvctl ramp --gamut srgb` on a copy
# of PROFILE under strace; counts only the call (from loading the siblings
# to the call's last log record). Also prints the minor page faults of
# the whole kelvctl run.
#
#   bench/count_gamut_call.sh BIN_DIR PROFILE     # BIN_DIR: a native build's bin/
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BIN=$1
SOURCE=$2
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
PANEL="$ROOT/examples/panels/laptop-display-p3.json"
SIZE=$(stat -c %s "$SOURCE")
export MALLOC_MMAP_THRESHOLD_=131072

CALL=("$BIN/kelvctl" ramp --vendor win --kelvin 4500 --gamut srgb --profile "$WORK/p.icc" --panel "$PANEL")

cp "$SOURCE" "$WORK/p.icc"
strace -f -y -o "$WORK/trace" \
  -e trace=openat,read,pread64,write,pwrite64,pwritev,mmap,munmap,fsync,fdatasync,rename "${CALL[@]}" >/dev/null 2>&1
# The call ends with its last log record; kelvctl's own reading of the
# result comes after it.
last=$(grep -n 'KELVAPI_Log.txt>, "\[' "$WORK/trace" | tail -n 1 | cut -d: -f1)
awk -v last="$last" '/openat.*libRavoLumora/ {on=1} on && NR <= last' "$WORK/trace" >"$WORK/call"
opens=$(grep -cE 'openat\(.*/p\.icc"' "$WORK/call" || true)
reads=$(grep -cE '(read|pread64)\([0-9]+<[^>]*/p\.icc>' "$WORK/call" || true)
writes=$(grep -cE '(write|pwrite64|pwritev)\([0-9]+<[^>]*\.ravo-[0-9]+-' "$WORK/call" || true)
scans=$(grep -cE 'openat\(.*O_NONBLOCK.*O_DIRECTORY' "$WORK/call" || true)
helpers=$(grep -cE 'openat\(.*(\.ravo-[0-9]+-|\.journal)' "$WORK/call" || true)
buffers=$(awk -v s="$SIZE" 'match($0, /mmap\(NULL, [0-9]+, PROT_READ\|PROT_WRITE, MAP_PRIVATE\|MAP_ANONYMOUS/) {
  split(substr($0, RSTART + 11), f, ","); if (f[1] + 0 >= s) c++ } END { print c + 0 }' "$WORK/call")
cp "$SOURCE" "$WORK/p.icc"
/usr/bin/time -f %R -o "$WORK/faults" "${CALL[@]}" >/dev/null 2>&1
echo "$(basename "$SOURCE") ($SIZE bytes): profile opens $opens, reads $reads; temporary-file writes $writes;" \
  "temporary/journal opens $helpers; folder scans $scans; full-size buffers $buffers; minor faults (whole kelvctl run) $(tail -1 "$WORK/faults")"
