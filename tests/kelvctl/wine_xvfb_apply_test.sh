#!/usr/bin/env bash
# kelvctl.exe apply under Wine with a virtual X server. Wine 8 sets a
# display's gamma through the X server's XFree86-VidMode extension, which
# Xvfb does not have, so GetDeviceGammaRamp fails there: this checks that
# apply reports the refusal (exit 6, the call named) and leaves the X
# server's gamma as it was. If a later Wine reaches RandR gamma, apply
# succeeds and this test says so.
# Arguments: WINE64 KELVCTL_EXE PANEL_JSON XVFB XRANDR
set -u
wine=$1 kelvctl=$2 panel=$3 xvfb=$4 xrandr=$5

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number and writes it to descriptor 3.
"$xvfb" -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
number=$(head -n1 "$work/display")
[ -n "$number" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$number"

gamma_before=$("$xrandr" --verbose | grep -E 'Gamma|Brightness')
"$wine" "$kelvctl" apply --kelvin 4500 --panel "$panel" >"$work/out" 2>"$work/err"
code=$?
gamma_after=$("$xrandr" --verbose | grep -E 'Gamma|Brightness')

if [ "$code" -eq 0 ]; then
  echo "Wine set the display's gamma under Xvfb; extend this test to read it back:"
  cat "$work/out"
  exit 1
fi
if [ "$code" -ne 6 ] || ! grep -q "GetDeviceGammaRamp failed" "$work/err"; then
  echo "expected exit 6 naming GetDeviceGammaRamp, got $code:"
  cat "$work/out" "$work/err"
  exit 1
fi
if [ "$gamma_before" != "$gamma_after" ]; then
  echo "the X server's gamma changed although apply failed"
  exit 1
fi
echo "as expected under Wine + Xvfb: $(grep 'error' "$work/err")"
