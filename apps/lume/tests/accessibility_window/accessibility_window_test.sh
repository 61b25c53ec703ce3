#!/usr/bin/env bash
# A screen reader's view of build/lume: on a private Xvfb display and a private session bus
# with the desktop's accessibility bus (at-spi-bus-launcher and its registry), pyatspi reads
# the window as a reader does (accessibility_check.py). Home: the window's node, the rail's six
# entries, the search field as editable text, Tab's focus events, and the Trending entry's
# action opening Trending. The same at 600 wide, where the rail opens from its button. The
# watch page: the player's controls, Like, Share, Add to queue and the Autoplay switch, whose
# action turns it over. While the feed loads the window says it is busy.
#
#     accessibility_window_test.sh LUME OUTDIR
set -uo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../../../../scripts/lib/window_test.sh"
keep_off_the_network

lume=$1 out=$2
fail_logs=("$out/*.log")

# The Python that has pyatspi (a Python of the user's own may come first on PATH).
reader_python() {
  local candidate
  for candidate in python3 /usr/bin/python3; do
    if command -v "$candidate" >/dev/null 2>&1 && "$candidate" -c 'import pyatspi' 2>/dev/null; then
      echo "$candidate"
      return 0
    fi
  done
  return 1
}

if [ "${3:-}" != --inside ]; then
  rm -rf "$out"
  mkdir -p "$out"
  launcher=/usr/libexec/at-spi-bus-launcher
  [ -x "$launcher" ] || missing_tools+=(at-spi-bus-launcher)
  reader_python >/dev/null || missing_tools+=(pyatspi)
  skip_without_tools Xvfb xdotool dbus-run-session gdbus
  xvfb_pid=
  stop_at_exit xvfb_pid
  start_private_xvfb 1400x900 "$out/xvfb.log" || fail "Xvfb did not start"
  run_on_private_session_bus "$out" "$0" "$lume" "$out" --inside
  exit $?
fi

app_pid=
accessibility_bus_pid=
stop_at_exit app_pid accessibility_bus_pid
python=$(reader_python)
mkdir -p "$out/data" "$out/config" "$out/state"
export XDG_DATA_HOME=$out/data XDG_CONFIG_HOME=$out/config XDG_STATE_HOME=$out/state

# The accessibility bus, as a desktop session starts it; its registry starts on the first ask.
start_accessibility_bus "$out/launcher.log"

# One window per step; the reader checks it while it runs.
step() {
  local name=$1
  shift
  start_window "$out/lume-$name.log" "$lume" "$@"
  wait_first_frame "$out/lume-$name.log"
  wait_log "accessibility bridge started" 20
  "$python" "$here/accessibility_check.py" "$app_pid" "$window" "$name" >"$out/reader-$name.log" 2>&1 \
    || { cat "$out/reader-$name.log"; fail "the reader's step '$name' failed"; }
  cat "$out/reader-$name.log"
  terminate 10
  [ "$exit_status" -eq 0 ] || fail "lume ended with status $exit_status after the step '$name'"
}

step home --route home --window-size 1280x800
wait_line "$out/reader-home.log" "Lume — Trending" 1 || fail "the reader did not see Trending open"
step compact --route home --window-size 600x800
step watch --play-demo --window-size 1280x800
step loading --loading --window-size 1280x800
echo "accessibility window passed"
