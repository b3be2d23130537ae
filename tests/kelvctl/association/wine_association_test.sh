#!/usr/bin/env bash
# kelvctl.exe associate, associations and dissociate under Wine on an Xorg
# dummy server. Wine has none of the ColorProfile* display calls of Windows
# 10 2004, so kelvctl must find them absent at run time and take the older
# InstallColorProfileW / AssociateColorProfileWithDeviceW path; Wine's Wcs*
# setters abort the process, so a run that ends normally shows none was
# called. GetICMProfileW, in a probe of the test's own, must then give the
# associated profile.
# Arguments: WINE64 KELVCTL_EXE PROBE_EXE PANEL_JSON SUPPORT_FOLDER
set -u
wine=$1 kelvctl=$2 probe=$3 panel=$4 support=$5

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: Xorg with a test's own configuration needs root"
  exit 77
fi
: "${WINEPREFIX:?WINEPREFIX must name the test prefix}"

# Wine's display driver binds to the X server the prefix's wineserver first
# saw: a server left by another test would hide this one, and one left bound
# to this server would outlive it.
wineserver="$(dirname "$wine")/wineserver"
"$wineserver" -k 2>/dev/null
"$wineserver" -w 2>/dev/null

work=$(mktemp -d)
xorg_pid=
cleanup() {
  "$wineserver" -k 2>/dev/null
  "$wineserver" -w 2>/dev/null
  if [ -n "$xorg_pid" ]; then
    kill "$xorg_pid" 2>/dev/null
    wait "$xorg_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $1"
  shift
  for file in "$@"; do [ -f "$file" ] && { echo "--- $file"; cat "$file"; }; done
  exit 1
}

"$support/xorg-dummy-server" "$work" 1 3 3>"$work/display" &
xorg_pid=$!
for _ in $(seq 300); do
  [ -s "$work/display" ] && break
  kill -0 "$xorg_pid" 2>/dev/null || break
  sleep 0.1
done
number=$(head -n1 "$work/display")
[ -n "$number" ] || fail "Xorg did not start" "$work/Xorg.log"
export DISPLAY=":$number"

profile="Z:$work/laptop.icc"
"$wine" "$kelvctl" make-profile --panel "$panel" "$profile" >"$work/make.out" 2>&1 || fail "make-profile" "$work/make.out"

"$wine" "$kelvctl" associate "$profile" --json >"$work/associate.json" 2>"$work/associate.err"
code=$?
[ "$code" -eq 0 ] || fail "associate exited $code (134 would be an aborting Wcs stub)" "$work/associate.json" "$work/associate.err"
grep -q 'device associations (the older calls), under Wine' "$work/associate.json" ||
  fail "the ColorProfile* calls were not found absent" "$work/associate.json"
installed=$(sed -n 's/.*installed as [^"]*\\\(laptop-[0-9a-f]\{8\}\.icc\).*/\1/p' "$work/associate.json" | head -n1)
[ -n "$installed" ] || fail "no installed copy named" "$work/associate.json"
cmp -s "$WINEPREFIX/drive_c/windows/system32/spool/drivers/color/$installed" "$work/laptop.icc" ||
  fail "the installed copy $installed does not hold the profile's bytes"

"$wine" "$probe" >"$work/probe.out" 2>&1 || fail "GetICMProfileW gives no profile" "$work/probe.out"
grep -qi "color\\\\$installed" "$work/probe.out" || fail "GetICMProfileW does not give $installed" "$work/probe.out"

"$wine" "$kelvctl" associations --json >"$work/list.json" 2>&1 || fail "associations" "$work/list.json"
grep -qi "$installed" "$work/list.json" || fail "associations does not show $installed" "$work/list.json"

# A second associate of the same bytes installs nothing new.
"$wine" "$kelvctl" associate "$profile" >"$work/again.out" 2>&1 || fail "a second associate" "$work/again.out"
grep -q "already installed" "$work/again.out" || fail "the second associate installed again" "$work/again.out"

"$wine" "$kelvctl" dissociate "$profile" >"$work/dissociate.out" 2>&1 || fail "dissociate" "$work/dissociate.out"
"$wine" "$probe" >"$work/after.out" 2>&1
grep -qi "$installed" "$work/after.out" && fail "GetICMProfileW still gives $installed" "$work/after.out"
echo "associate, associations and dissociate under Wine: $installed, GetICMProfileW agreed"
exit 0
