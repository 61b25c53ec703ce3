#!/usr/bin/env bash
# Installs the build into a throw-away prefix with `cmake --install`, checks that the program,
# its desktop entry, icon, search-provider registration and D-Bus activation file land where a
# desktop looks (the entry passes desktop-file-validate and starts the installed program by its
# full path), then plays a GNOME session on a private session bus whose only data folder is the
# prefix's (XDG_DATA_DIRS, so no GSettings schema is installed) with a PATH that does not hold
# the prefix: the first search call starts the installed program through its activation file;
# once the live feed (stand-ins for yt-dlp and the service, on loopback) fills its library, a
# search finds a video by its title, its details name it, and activating it opens that video in
# the window, whose class is the desktop entry's StartupWMClass and which has an icon. Opening
# the video asks for its stream, which the program survives.
#
#     install_test.sh BUILD_DIR OUTDIR
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../../../scripts/lib/window_test.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../window/stand_in_ytdlp.sh"
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../../.." && pwd)

build=$1
out=$2

fail_logs=("$out/*.log")
fail_log_lines=30

prefix=$out/prefix
name=so.orvo.lume.SearchProvider
path=/so/orvo/lume/SearchProvider
entry=$prefix/share/applications/so.orvo.lume.desktop
# A video of the stand-in's trending feed.
video_id=Pm7Rk2Vx9Qa
video_title="The loudest sound ever recorded"

if [ "${3:-}" != --inside ]; then
  rm -rf "$out"
  mkdir -p "$out"
  skip_without_tools Xvfb dbus-run-session gdbus desktop-file-validate xdotool xprop python3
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
  grep -qx "Exec=$prefix/bin/lume" "$entry" || fail "the desktop entry does not start the installed program: $(grep '^Exec' "$entry")"
  grep -q '^StartupWMClass=.' "$entry" || fail "the desktop entry names no StartupWMClass"
  grep -qx "BusName=$name" "$prefix/share/gnome-shell/search-providers/so.orvo.lume.search-provider.ini" \
    || fail "the search-provider registration names another bus name"
  grep -qx "ObjectPath=$path" "$prefix/share/gnome-shell/search-providers/so.orvo.lume.search-provider.ini" \
    || fail "the search-provider registration names another object path"

  # Throw-away folders for the program and for what the bus starts besides it (a keyring),
  # a stand-in yt-dlp answering from the recorded answers, and a stand-in live service.
  export XDG_DATA_HOME=$out/data XDG_STATE_HOME=$out/state XDG_CONFIG_HOME=$out/config HOME=$out/home
  export XDG_CACHE_HOME=$out/cache
  mkdir -p "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$HOME" "$out/bin"
  write_stand_in_ytdlp "$out/bin" "$source_dir"
  export PATH="$out/bin:$PATH"
  service_pid=
  xvfb_pid=
  stop_at_exit xvfb_pid service_pid
  python3 "$source_dir/apps/lume/tests/window/live_stand_in.py" "$source_dir/apps/lume/tests/data/live" \
    "$out/service" >"$out/live-service.log" 2>&1 &
  service_pid=$!
  wait_until 30 test -s "$out/service" || fail "the live service stand-in did not start"
  export ORVO_LUME_LIVE_ORIGIN=$(cat "$out/service")
  keep_off_the_network

  start_private_xvfb 1280x900 "$out/xvfb.log" || fail "no X display"
  # What a GNOME session on X11 sets. The session bus reads its service folders from
  # XDG_DATA_DIRS when it starts; the program inherits them, and with them no GSettings schema.
  export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=x11 XDG_SESSION_DESKTOP=gnome
  # The activated program writes to the bus's output: the session's log.
  XDG_DATA_DIRS="$prefix/share" dbus-run-session -- "$0" "$build" "$out" --inside >"$out/session.log" 2>&1
  status=$?
  tail -n "$([ "$status" = 0 ] && echo 1 || echo 60)" "$out/session.log"
  exit "$status"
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

# The live feed fills the library; the search then finds the video by a word of its title.
result_id="lume.video:$video_id/open"
finds_video() {
  found=$(call GetInitialResultSet "['loudest']") && [[ "$found" == *"'$result_id'"* ]]
}
wait_until 60 finds_video || fail "the search never found the video of the feed: $found"
metas=$(call GetResultMetas "['$result_id']") || fail "GetResultMetas failed for $result_id"
echo "metas: $metas"
[[ "$metas" == *"$video_title"* ]] || fail "the details of $result_id do not name the video: $metas"

# Activating it opens the video in the window.
call ActivateResult "$result_id" "['loudest']" 0 >/dev/null || fail "ActivateResult failed"
window=
find_window() {
  window=$(xdotool search --pid "$app_pid" --name "^Lume — " 2>/dev/null | head -n 1)
  [ -n "$window" ]
}
wait_until 30 find_window || fail "the program shows no window"
wait_title "^Lume — $video_title\$" 30
# Opening the video asks for its stream; the first stream starts the media engine, which the
# session's missing GSettings schemas must not end.
wait_line "$out/session.log" "stream loaded into player: video=$video_id" 30 \
  || fail "the stream of the video was not loaded into the player"
# The player's HTTP source reaches the stream proxy, which cannot reach the made-up upstream
# host: the playback error comes once the source has started.
ended_or_failed() { grep -q "playback error" "$out/session.log" || ! kill -0 "$app_pid" 2>/dev/null; }
wait_until 30 ended_or_failed
kill -0 "$app_pid" 2>/dev/null || fail "the program ended after its first stream"

# The desktop finds the window's desktop entry by its class, and shows its icon.
wm_class=$(xprop -id "$window" WM_CLASS) || fail "xprop could not read the window's class"
echo "$wm_class"
startup_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ "$wm_class" = "WM_CLASS(STRING) = \"$startup_class\", \"$startup_class\"" ] \
  || fail "the window's class is not the desktop entry's $startup_class: $wm_class"
icon=$(xprop -id "$window" -notype 32c _NET_WM_ICON | head -c 200)
[[ "$icon" == "_NET_WM_ICON = 128, 128,"* ]] || fail "the window has no 128 px icon: $icon"

kill -TERM "$app_pid"
for ((i = 0; i < 100; i++)); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$app_pid" 2>/dev/null && fail "lume did not end within 5 s of SIGTERM"
app_pid=
echo "install and activation passed"
