#!/usr/bin/env bash
# kelvctl associate, associations and dissociate against a real colord and
# a real X server: colord on a private system bus with its state folder on
# a tmpfs in a private mount namespace, an Xorg server with the dummy video
# driver on a free display number. What kelvctl did is read back by
# colord's own client (colormgr) and by xprop, never by kelvctl itself.
# Needs root (the mount namespace, Xorg); skips otherwise.
# Arguments: KELVCTL PANEL_JSON
set -u
kelvctl=$1 panel=$2
skip() { echo "skipped: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "needs root for colord's private state folder and Xorg"
for tool in dbus-daemon unshare Xorg xprop colormgr od; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -x /usr/libexec/colord ] || skip "colord is not installed"

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; for f in "$work"/*.out "$work"/*.err; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; }; done; exit 1; }

# The private system bus.
cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$work/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/><allow own="*"/><allow send_destination="*"/><allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$work/bus.conf" --nofork --nopidfile 2>"$work/dbus.err" &
pids+=($!)
for _ in $(seq 50); do [ -S "$work/bus" ] && break; sleep 0.1; done
[ -S "$work/bus" ] || fail "dbus-daemon did not start"
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/bus"

# colord, its database on a tmpfs that only its namespace sees.
unshare -m sh -c 'mount -t tmpfs tmpfs /var/lib/colord && exec /usr/libexec/colord' >"$work/colord.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do colormgr get-devices >/dev/null 2>&1 && break; sleep 0.1; done
colormgr get-devices >/dev/null 2>&1 || fail "colord did not start"

# The X server: the first free display number from 60 up.
cat >"$work/xorg.conf" <<'CONF'
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 64000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 28.0-80.0
  VertRefresh 48.0-75.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1024x768"
  EndSubSection
EndSection
CONF
number=60
while [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
Xorg ":$number" -config "$work/xorg.conf" -noreset -nolisten tcp -logfile "$work/xorg.log" >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=":$number"
for _ in $(seq 100); do xprop -root >/dev/null 2>&1 && break; sleep 0.1; done
xprop -root >/dev/null 2>&1 || fail "Xorg did not start on :$number"

profile="$work/laptop.icc"
"$kelvctl" make-profile --panel "$panel" "$profile" >"$work/make.out" 2>"$work/make.err" || fail "make-profile"
output=$("$kelvctl" associations --json 2>"$work/list.err" | sed -n 's/.*"output":"\([^"]*\)".*/\1/p')
[ -n "$output" ] || fail "associations names no output"

# associate: colord's device has the profile as its default, the root
# window's _ICC_PROFILE holds its bytes.
"$kelvctl" associate "$profile" >"$work/associate.out" 2>"$work/associate.err" || fail "associate exited $?"
colormgr device-get-default-profile "xrandr-$output" >"$work/default.out" 2>&1 || fail "colord has no default"
grep -q "Filename: *$profile" "$work/default.out" || fail "colord's default is not the profile"
bytes_x=$(xprop -root -notype _ICC_PROFILE | sed 's/^[^=]*= //; s/, /\n/g')
bytes_file=$(od -An -v -tu1 "$profile" | tr -s ' ' '\n' | sed '/^$/d')
[ "$bytes_x" = "$bytes_file" ] || fail "_ICC_PROFILE does not hold the profile's bytes"

# associations lists it as the default; a second associate changes nothing.
"$kelvctl" associations >"$work/list.out" 2>&1 || fail "associations"
grep -q "$profile  (default)" "$work/list.out" || fail "associations does not list the default"
"$kelvctl" associate "$profile" >"$work/again.out" 2>&1 || fail "a second associate"

# A profile that is no display profile is refused before anything changes.
cp "$profile" "$work/input.icc"
printf 'scnr' | dd of="$work/input.icc" bs=1 seek=12 conv=notrunc 2>/dev/null
"$kelvctl" associate "$work/input.icc" >"$work/refused.out" 2>&1
[ $? -eq 3 ] || fail "an input profile was not refused with exit 3"

# dissociate: the profile leaves colord's device and the root window.
"$kelvctl" dissociate "$profile" >"$work/dissociate.out" 2>"$work/dissociate.err" || fail "dissociate"
colormgr device-get-profiles "xrandr-$output" 2>&1 | grep -q "$profile" && fail "colord still lists the profile"
xprop -root _ICC_PROFILE 2>&1 | grep -q "not found\|no such atom" || fail "_ICC_PROFILE is still set"
echo "associate, associations and dissociate reach colord and X11 on :$number ($output)"
exit 0
