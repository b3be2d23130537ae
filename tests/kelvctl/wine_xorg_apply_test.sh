#!/usr/bin/env bash
# kelvctl.exe apply under Wine on an Xorg dummy server. Wine 8 sets a
# display's gamma through the X server's XFree86-VidMode extension; the
# tests' own X client reads it back there, apart from Wine and kelvctl.
# Arguments: WINE64 KELVCTL_EXE PANEL_JSON SUPPORT_FOLDER PYTHON3
set -u
wine=$1 kelvctl=$2 panel=$3 support=$4 python=$5

# Xorg takes a configuration from outside its own folders only from root.
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: Xorg with a test's own configuration needs root"
  exit 77
fi

work=$(mktemp -d)
xorg_pid=
cleanup() {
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
echo "kelvctl.exe apply set the VidMode gamma (ends $red $green $blue at 4500 K, within $worst of the library's" \
  "ramp for the panel) and --reset put it back"
