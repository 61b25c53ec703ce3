#!/usr/bin/env bash
# The desktop's search asks the running program: build/lume shows the sample catalogue on a
# private Xvfb display, inside a private D-Bus session, and gdbus plays the desktop shell's part
# on org.gnome.Shell.SearchProvider2. A search for a sample video's title answers its action
# address, the metas carry its title, and activating it opens its watch page (the window title
# names the page). Unknown ids and a launched search leave the program running.
#
#     shell_search_test.sh LUME OUTDIR
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../../../scripts/lib/window_test.sh"
keep_off_the_network

lume=$1
out=$2

fail_logs=("$out/*.log")
fail_log_lines=30

if [ "${3:-}" != --inside ]; then
  rm -rf "$out"
  mkdir -p "$out"
  skip_without_tools Xvfb xdotool dbus-run-session gdbus
  xvfb_pid=
  stop_at_exit xvfb_pid
  start_private_xvfb 1280x900 "$out/xvfb.log" || fail "no X display"
  dbus-run-session -- "$0" "$lume" "$out" --inside
  exit $?
fi

# Inside the private session bus, with throw-away folders and a yt-dlp that finds nothing.
export XDG_DATA_HOME=$out/data XDG_STATE_HOME=$out/state XDG_CONFIG_HOME=$out/config HOME=$out/home
mkdir -p "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_CONFIG_HOME" "$HOME" "$out/bin"
printf '#!/bin/sh\nexit 1\n' >"$out/bin/yt-dlp"
chmod +x "$out/bin/yt-dlp"
export PATH="$out/bin:$PATH"

app_pid=
stop_at_exit app_pid
name=so.orvo.lume.SearchProvider
path=/so/orvo/lume/SearchProvider
call() {
  local method=$1
  shift
  timeout 10 gdbus call --session --dest "$name" --object-path "$path" \
    --method "org.gnome.Shell.SearchProvider2.$method" "$@" 2>>"$out/gdbus.log"
}
# shellcheck disable=SC2317 # called through wait_until
provider_named() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner "$name" 2>/dev/null | grep -q true
}

start_window "$out/lume.log" "$lume" --route home
wait_title "^Lume — Home$"
wait_until 20 provider_named

teapot=lume.video:vid_teapot/open
found=$(call GetInitialResultSet "['teapot', 'tutorial']") || fail "GetInitialResultSet failed"
echo "initial: $found"
grep -q "'$teapot'" <<<"$found" || fail "a search for the teapot tutorial did not answer its address: $found"
previous=$(sed -e 's/^(//' -e 's/,)$//' <<<"$found")
narrowed=$(call GetSubsearchResultSet "$previous" "['teapot', 'tutorial', 'every']") || fail "GetSubsearchResultSet failed"
grep -q "'$teapot'" <<<"$narrowed" || fail "the narrowed search lost the teapot tutorial: $narrowed"
none=$(call GetInitialResultSet "['zzqqxxnothing']") || fail "a search with no results failed"
[ "$none" = "(@as [],)" ] || fail "a search for nothing answered $none"

metas=$(call GetResultMetas "['$teapot', 'lume.video:unknown/open']") || fail "GetResultMetas failed"
echo "metas: $metas"
grep -q "'name': <'The Teapot Tutorial Every 3D Artist Starts With'>" <<<"$metas" \
  || fail "the metas do not carry the title: $metas"
grep -q "'id': <'$teapot'>" <<<"$metas" || fail "the metas do not carry the id: $metas"
grep -q "unknown" <<<"$metas" && fail "the metas describe an id no search gave: $metas"

call ActivateResult "nothing-to-open" "['x']" 0 >/dev/null || fail "ActivateResult of an unknown id failed"
call LaunchSearch "['teapot']" 0 >/dev/null || fail "LaunchSearch failed"
call ActivateResult "$teapot" "['teapot']" 0 >/dev/null || fail "ActivateResult failed"
wait_title "^Lume — The Teapot Tutorial Every 3D Artist Starts With$"

terminate 5
[ "$exit_status" -eq 0 ] || fail "lume exited with status $exit_status"
echo "desktop search passed"
