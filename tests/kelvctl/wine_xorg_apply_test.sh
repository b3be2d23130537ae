#!/usr/bin/env bash
# kelvctl.exe apply under Wine on an Xorg dummy server. Wine 8 sets a
# display's gamma through the X server's XFree86-VidMode extension; the
# tests' own X client reads (and for --watch, resets) it there, apart from
# Wine and kelvctl.
# Arguments: WINE64 KELVCTL_EXE PANEL_JSON SUPPORT_FOLDER PYTHON3
set -u
wine=$1 kelvctl=$2 panel=$3 support=$4 python=$5

# Xorg takes a configuration from outside its own folders only from root.
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: Xorg with a test's own configuration needs root"
  exit 77
fi

# Wine's display driver binds to the X server the prefix's wineserver first
# saw: a server left by another test would hide this one, and one left bound
# to this server would outlive it.
wineserver="$(dirname "$wine")/wineserver"
"$wineserver" -k 2>/dev/null
"$wineserver" -w 2>/dev/null

work=$(mktemp -d)
xorg_pid= watch_pid=
cleanup() {
  "$wineserver" -k 2>/dev/null
  "$wineserver" -w 2>/dev/null
  if [ -n "$watch_pid" ]; then
    kill -KILL "$watch_pid" 2>/dev/null
    wait "$watch_pid" 2>/dev/null
  fi
  if [ -n "$xorg_pid" ]; then
    kill "$xorg_pid" 2>/dev/null
    wait "$xorg_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "$1"
  shift
  for file in "$@"; do [ -f "$file" ] && cat "$file"; done
  exit 1
}

"$support/xorg-dummy-server" "$work" 3 3 3>"$work/display" &
xorg_pid=$!
for _ in $(seq 300); do
  [ -s "$work/display" ] && break
  kill -0 "$xorg_pid" 2>/dev/null || break
  sleep 0.1
done
number=$(head -n1 "$work/display")
[ -n "$number" ] || fail "Xorg did not start" "$work/Xorg.log"
export DISPLAY=":$number"
probe() { "$python" "$support/x_gamma_probe.py" "$@"; }
# A column of the probe's CSV at one row: channel (2 red .. 4 blue), entry.
entry() { awk -F, -v row="$(($2 + 2))" -v col="$1" 'NR == row { print $col }' "$3"; }

probe vidmode-read >"$work/before.csv" || fail "no VidMode gamma on the dummy server"

"$wine" "$kelvctl" apply --kelvin 4500 --json >"$work/apply.json" 2>"$work/apply.err" ||
  fail "kelvctl.exe apply --kelvin 4500 failed" "$work/apply.json" "$work/apply.err"
probe vidmode-read >"$work/after.csv" || fail "the VidMode gamma cannot be read back"
red=$(entry 2 255 "$work/after.csv") green=$(entry 3 255 "$work/after.csv") blue=$(entry 4 255 "$work/after.csv")
[ "$blue" -lt "$green" ] && [ "$green" -lt "$red" ] ||
  fail "4500 K should end red > green > blue, read back $red $green $blue" "$work/apply.json"

# With a panel named, the ramp read back is the library's own for it.
"$wine" "$kelvctl" ramp --vendor win --kelvin 4500 --panel "$panel" --csv "Z:$work/ramp.csv" >/dev/null 2>&1 ||
  fail "kelvctl.exe ramp failed"
"$wine" "$kelvctl" apply --kelvin 4500 --panel "$panel" >"$work/apply2.out" 2>&1 ||
  fail "kelvctl.exe apply --panel failed" "$work/apply2.out"
probe vidmode-read >"$work/panel.csv"
tr -d '\r' <"$work/ramp.csv" >"$work/ramp.unix.csv"
worst=$(awk -F, 'NR == FNR { if (FNR > 1) { r[$1] = $2; g[$1] = $3; b[$1] = $4 } next }
  FNR > 1 { for (c = 2; c <= 4; c++) { want = (c == 2 ? r[$1] : c == 3 ? g[$1] : b[$1]); d = $c - want;
            if (d < 0) d = -d; if (d > worst) worst = d } }
  END { print worst + 0 }' "$work/ramp.unix.csv" "$work/panel.csv")
[ "$worst" -le 257 ] || fail "the VidMode ramp differs from the library's by $worst of 65535" "$work/apply2.out"

"$wine" "$kelvctl" apply --reset >"$work/reset.out" 2>&1 || fail "kelvctl.exe apply --reset failed" "$work/reset.out"
probe vidmode-read >"$work/reset.csv"
cmp -s "$work/before.csv" "$work/reset.csv" || fail "--reset did not put the ramp before back" "$work/reset.out"
# --watch: one watcher per display, applied again after a native client puts
# the identity back, and Ctrl-C (Wine turns SIGINT into it) restores.
blue_end() { probe vidmode-read | awk -F, 'NR == 257 { print $4 }'; }
wait_blue_below() { # up to 20 s
  for _ in $(seq 200); do
    [ "$(blue_end)" -lt "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
identity_blue=$(entry 4 255 "$work/before.csv")
"$wine" "$kelvctl" apply --kelvin 4500 --watch >"$work/watch.out" 2>&1 &
watch_pid=$!
wait_blue_below $((identity_blue - 1000)) || fail "--watch did not apply" "$work/watch.out"
"$wine" "$kelvctl" apply --kelvin 5000 --watch --json >"$work/second.json" 2>/dev/null
code=$?
[ "$code" -eq 6 ] && grep -q "already keeping this display" "$work/second.json" ||
  fail "a second watcher was not turned away (exit $code)" "$work/second.json"
probe vidmode-write "$work/before.csv" || fail "the native client cannot set the VidMode gamma"
wait_blue_below $((identity_blue - 1000)) || fail "--watch did not apply again within 20 s" "$work/watch.out"
kill -INT "$watch_pid"
wait "$watch_pid"
code=$?
watch_pid=
[ "$code" -eq 0 ] || fail "--watch ended with $code on Ctrl-C" "$work/watch.out"
probe vidmode-read >"$work/watched.csv"
cmp -s "$work/before.csv" "$work/watched.csv" || fail "the watch's end did not put the ramp before back" "$work/watch.out"
grep -q "another program changed the ramp; applied again" "$work/watch.out" || fail "no word of applying again" "$work/watch.out"

echo "kelvctl.exe apply set the VidMode gamma (ends $red $green $blue at 4500 K, within $worst of the library's" \
  "ramp for the panel) and --reset put it back; --watch applied again and restored on Ctrl-C"
