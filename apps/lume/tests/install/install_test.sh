#!/usr/bin/env bash
# Installs the build into a throw-away prefix with `cmake --install`, checks that the program,
# its desktop entry, icon, search-provider registration and D-Bus activation file land where a
# desktop looks (the entry passes desktop-file-validate), then plays the desktop shell on a
# private session bus whose only extra service folder is the prefix's: the first search call
# starts the installed program through its activation file, and it answers.
#
#     install_test.sh BUILD_DIR OUTDIR
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../../../scripts/lib/window_test.sh"

build=$1
out=$2

fail_logs=("$out/*.log")
fail_log_lines=30

prefix=$out/prefix
name=so.orvo.lume.SearchProvider
path=/so/orvo/lume/SearchProvider

if [ "${3:-}" != --inside ]; then
  rm -rf "$out"
  mkdir -p "$out"
  skip_without_tools Xvfb dbus-run-session gdbus desktop-file-validate
  cmake --install "$build" --prefix "$prefix" >"$out/install.log" 2>&1 || fail "cmake --install failed"
  for file in bin/lume share/applications/so.orvo.lume.desktop share/icons/hicolor/scalable/apps/so.orvo.lume.svg \
    share/gnome-shell/search-providers/so.orvo.lume.search-provider.ini \
    share/dbus-1/services/$name.service; do
    [ -f "$prefix/$file" ] || fail "the install has no $file"
  done
  [ -x "$prefix/bin/lume" ] || fail "the installed program is not executable"
  desktop-file-validate "$prefix/share/applications/so.orvo.lume.desktop" >"$out/validate.log" 2>&1 \
    || fail "desktop-file-validate refused the desktop entry: $(cat "$out/validate.log")"
  [ -s "$out/validate.log" ] && fail "desktop-file-validate warned: $(cat "$out/validate.log")"
  grep -qx "Exec=$prefix/bin/lume" "$prefix/share/dbus-1/services/$name.service" \
    || fail "the activation file does not start the installed program: $(cat "$prefix/share/dbus-1/services/$name.service")"
  grep -qx "BusName=$name" "$prefix/share/gnome-shell/search-providers/so.orvo.lume.search-provider.ini" \
    || fail "the search-provider registration names another bus name"
  grep -qx "ObjectPath=$path" "$prefix/share/gnome-shell/search-providers/so.orvo.lume.search-provider.ini" \
    || fail "the search-provider registration names another object path"

  # Throw-away folders for the program and for what the bus starts besides it (a keyring),
  # and a yt-dlp that finds nothing.
  export XDG_DATA_HOME=$out/data XDG_STATE_HOME=$out/state XDG_CONFIG_HOME=$out/config HOME=$out/home
  export XDG_CACHE_HOME=$out/cache
  mkdir -p "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$HOME" "$out/bin"
  printf '#!/bin/sh\nexit 1\n' >"$out/bin/yt-dlp"
  chmod +x "$out/bin/yt-dlp"
  export PATH="$out/bin:$PATH"

  xvfb_pid=
  stop_at_exit xvfb_pid
  start_private_xvfb 1280x900 "$out/xvfb.log" || fail "no X display"
  # The session bus reads its service folders from XDG_DATA_DIRS when it starts.
  XDG_DATA_DIRS="$prefix/share" dbus-run-session -- "$0" "$build" "$out" --inside
  exit $?
fi

# Inside the private session bus.
app_pid=
stop_at_exit app_pid
call() {
  local method=$1
  shift
  timeout 40 gdbus call --session --timeout 30 --dest "$name" --object-path "$path" \
    --method "org.gnome.Shell.SearchProvider2.$method" "$@" 2>>"$out/gdbus.log"
}

gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.NameHasOwner "$name" | grep -q false || fail "something already owns $name"
# The first call starts the program through the activation file; the bus holds the call
# until the program has claimed the name.
found=$(call GetInitialResultSet "['zzqqxxnothing']") || fail "the search provider was not started or did not answer"
echo "answer: $found"
[ "$found" = "(@as [],)" ] || fail "a search for nothing answered $found"
app_pid=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.GetConnectionUnixProcessID "$name" | sed -E 's/^\(uint32 ([0-9]+),\)$/\1/')
[ -n "$app_pid" ] || fail "no process owns $name"
[ "$(readlink "/proc/$app_pid/exe")" = "$prefix/bin/lume" ] \
  || fail "$name is owned by $(readlink "/proc/$app_pid/exe"), not the installed program"
call GetResultMetas "['lume.video:unknown/open']" >/dev/null || fail "GetResultMetas failed"

kill -TERM "$app_pid"
for ((i = 0; i < 100; i++)); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$app_pid" 2>/dev/null && fail "lume did not end within 5 s of SIGTERM"
app_pid=
echo "install and activation passed"
