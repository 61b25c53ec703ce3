# Sourced by the scripts that drive a program on a private X display (the window tests and
# bench/lume_window.sh). Sources private_xvfb.sh beside it.
#
#     fail MESSAGE...
#
# Prints "FAIL: MESSAGE" and the end of each log the script keeps, then exits 1. The logs are
# the files matching the patterns in the array fail_logs (set by the script; matched when
# failing), each cut to its last $fail_log_lines lines (default 40; "+1" shows it whole).
#
#     require_tools TOOL...
#
# Fails naming every TOOL that is not installed.
#
#     skip_without_tools TOOL...
#
# Exits with 77 (ctest's skip) naming every TOOL that is not installed, and whatever the script
# already put in the array missing_tools (a Python module it checked itself). Under CI
# (CI=true) fails instead: a window test skipped there would be a silent hole.
#
#     stop_at_exit VAR...
#
# When the script exits, stops each process whose id the named variable holds at that time
# (stop_process, in the order named), then runs the script's function at_exit if it has one.
#
#     run_on_private_session_bus FOLDER COMMAND...
#
# Runs COMMAND on a session bus of its own (its socket in FOLDER) that starts no services, so
# that no keyring or other service puts a window over the program's; answers COMMAND's status.
#
#     start_accessibility_bus LOG
#
# Starts the desktop's accessibility bus on the session bus (at-spi-bus-launcher, its output in
# LOG; the registry starts on the first ask) and waits up to 20 s for it. Sets
# accessibility_bus_pid (for stop_at_exit); fails when the bus does not come up.
#
#     keep_off_the_network
#
# Keeps the program from reaching anything off this machine: the live service, the community
# services and the stream proxies that the script did not point elsewhere go to a closed port
# on loopback, and every https address but loopback's goes through a proxy on that closed port,
# so that nothing is looked up or reached outside (public stream proxies and images included).
#
# The program under test, in a window of its own:
#
#     start_window LOG COMMAND...
#
# Starts COMMAND in the background with its output in LOG, waits up to 30 s for its first
# visible window and moves that to the display's top-left. Sets app_pid, window and app_log
# (the functions below act on them); fails when no window shows.
#
#     wait_log PATTERN [SECONDS]
#
# Waits up to SECONDS (default 20) for a line matching the grep pattern in the program's log;
# fails when the program ends first or the line does not come.
#
#     wait_first_frame LOG
#
# Waits up to 60 s for the program's log line "first frame drawn": from then on clicks land
# where the first frame laid things out. Fails when the program ends first.
#
#     title
#     wait_title PATTERN [SECONDS]
#     wait_title_change FROM [SECONDS]
#
# The window's title, which names the page it shows ("Lume — Home"); waits up to SECONDS
# (default 20) for it to match the grep pattern, or to be a title other than FROM (none is
# not one), failing when it does not or the program ends.
#
#     click X Y
#
# Gives the window the keyboard (without a window manager it stays with the window that took
# it last, so each click gives it to the window clicked, as a desktop would), moves the pointer
# to X Y in the window and presses the first button.
#
#     terminate [SECONDS]
#
# Sends SIGTERM to app_pid and waits up to SECONDS (default 10) for the program to end; fails
# when it does not. Sets exit_status and empties app_pid. Under the sanitizer (ASAN_OPTIONS
# set) the bound is six times as long: its leak check at exit takes seconds on a loaded machine.
#
# Waiting for what the other side does, bounded by wall time (a loaded machine's slow sleeps
# neither shorten nor lengthen a bound):
#
#     wait_until SECONDS COMMAND...
#
# Runs COMMAND every 50 ms until it succeeds (returns 0) or SECONDS have passed (returns 1).
#
#     wait_line FILE PATTERN [SECONDS]
#
# Returns once FILE holds a line matching the grep pattern, 1 after SECONDS (default 20).
#
# Pictures of the display and the window:
#
#     shot NAME
#
# Saves the whole display as $out/NAME.png.
#
#     region_digest X Y WIDTH HEIGHT
#     settled_digest X Y WIDTH HEIGHT
#     wait_region_change X Y WIDTH HEIGHT DIGEST [SECONDS]
#
# A checksum of the window's pixels in a rectangle; the same once two reads a quarter second
# apart agree (fades and pictures still arriving are waited out, up to 10 s); and waiting up
# to SECONDS (default 20) for the rectangle to differ from DIGEST and settle (returns 1 when
# it does not).
#
#     region_colours X Y WIDTH HEIGHT
#
# How many colours the rectangle of the window shows: a picture or text shows many, an empty
# box a handful.
#
#     region_brightness X Y WIDTH HEIGHT
#
# How bright the rectangle of the window is on average, from 0 (black) to 100 (white); empty
# when the window cannot be read.
#
#     card_drawn X Y
#
# Whether the window shows a picture (many colours) in the 160 x 80 box centred on X Y: a
# card of a grid once its feed arrived, not the empty page or a placeholder box.
#
#     pixel X Y
#     settled_pixel X Y
#     wait_pixel X Y is|not COLOUR WHAT [SECONDS]
#
# The colour of one pixel of the window as "r,g,b"; the same once three reads half a second
# apart agree (the scrim and pictures fade in; up to 20 s); and waiting up to SECONDS (default
# 20) for it to be, or no longer be, COLOUR, failing with WHAT and a picture of the window
# ($out/failed.png).
source "$(dirname "${BASH_SOURCE[0]}")/private_xvfb.sh"

fail_logs=()
fail_log_lines=40
missing_tools=()

fail() {
  echo "FAIL: $*" >&2
  local pattern f
  for pattern in "${fail_logs[@]}"; do
    while IFS= read -r f; do
      [ -f "$f" ] || continue
      echo "--- $f" >&2
      tail -n "$fail_log_lines" "$f" >&2
    done < <(compgen -G "$pattern")
  done
  exit 1
}

note_missing_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || missing_tools+=("$tool")
  done
}

require_tools() {
  note_missing_tools "$@"
  [ ${#missing_tools[@]} -eq 0 ] || fail "not installed: ${missing_tools[*]} (scripts/setup installs them)"
}

skip_without_tools() {
  note_missing_tools "$@"
  [ ${#missing_tools[@]} -eq 0 ] && return 0
  [ "${CI:-}" = true ] && fail "missing ${missing_tools[*]} (scripts/setup installs them); required under CI"
  echo "SKIP: missing ${missing_tools[*]}"
  exit 77
}

stop_at_exit() {
  processes_stopped_at_exit=("$@")
  trap stop_processes_at_exit EXIT
}

stop_processes_at_exit() {
  local name
  for name in "${processes_stopped_at_exit[@]}"; do
    stop_process "${!name:-}"
  done
  if declare -F at_exit >/dev/null; then
    at_exit
  fi
}

run_on_private_session_bus() {
  local folder=$1
  shift
  cat >"$folder/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=$folder</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  dbus-run-session --config-file="$folder/bus.conf" -- "$@"
}

start_accessibility_bus() {
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$1" 2>&1 &
  accessibility_bus_pid=$!
  # shellcheck disable=SC2317 # called through wait_until
  accessibility_bus_up() {
    gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method org.a11y.Bus.GetAddress \
      >/dev/null 2>&1
  }
  wait_until 20 accessibility_bus_up || fail "the accessibility bus did not start (see $1)"
}

keep_off_the_network() {
  local closed=http://127.0.0.1:9
  export ORVO_LUME_LIVE_ORIGIN=${ORVO_LUME_LIVE_ORIGIN:-$closed}
  export ORVO_LUME_COMMUNITY_ORIGIN=${ORVO_LUME_COMMUNITY_ORIGIN:-$closed}
  export ORVO_LUME_INVIDIOUS=${ORVO_LUME_INVIDIOUS:-$closed}
  # Not http_proxy: the media engine's HTTP source takes that one for every address, loopback's
  # stand-in stream servers included. The services off this machine are all https.
  export https_proxy=$closed HTTPS_PROXY=$closed ALL_PROXY=$closed all_proxy=$closed
  export no_proxy=127.0.0.1,localhost NO_PROXY=127.0.0.1,localhost
}

wait_until() {
  local limit=$1 deadline
  shift
  deadline=$((${EPOCHREALTIME/./} + limit * 1000000))
  while true; do
    "$@" && return 0
    [ "${EPOCHREALTIME/./}" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

wait_line() {
  wait_until "${3:-20}" grep -q -- "$2" "$1" 2>/dev/null
}

start_window() {
  local log=$1
  shift
  app_log=$log
  "$@" >"$log" 2>&1 &
  app_pid=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$app_pid" 2>/dev/null | head -n 1)
  [ -n "$window" ] || fail "no visible window for $*"
  xdotool windowmove "$window" 0 0
}

program_running() { kill -0 "$app_pid" 2>/dev/null; }

wait_log() {
  local pattern=$1 limit=${2:-20}
  wait_line "$app_log" "$pattern" "$limit" && return 0
  program_running || fail "the program ended while waiting for '$pattern' in $app_log"
  fail "'$pattern' is not in $app_log after ${limit}s"
}

wait_first_frame() {
  # shellcheck disable=SC2317 # called through wait_until
  first_frame_or_gone() { grep -q "first frame drawn" "$1" 2>/dev/null || ! program_running; }
  wait_until 60 first_frame_or_gone "$1" && program_running \
    || fail "no first frame in $1 (the program $(program_running && echo "still runs" || echo ended))"
}

title() { xdotool getwindowname "$window" 2>/dev/null; }

wait_title() {
  local pattern=$1 limit=${2:-20}
  # shellcheck disable=SC2317 # called through wait_until
  title_matches_or_gone() { title | grep -q -- "$1" || ! program_running; }
  wait_until "$limit" title_matches_or_gone "$pattern" && program_running \
    || fail "the title is '$(title)', not '$pattern', after ${limit}s$(program_running || echo " (the program ended)")"
}

wait_title_change() {
  local from=$1 limit=${2:-20}
  # shellcheck disable=SC2317 # called through wait_until
  title_changed_or_gone() {
    local now
    now=$(title)
    [ -n "$now" ] && [ "$now" != "$from" ] || ! program_running
  }
  wait_until "$limit" title_changed_or_gone && program_running \
    || fail "the title is still '$(title)' after ${limit}s$(program_running || echo " (the program ended)")"
}

click() {
  xdotool windowfocus --sync "$window" 2>/dev/null
  xdotool mousemove --window "$window" "$1" "$2"
  sleep 0.1
  xdotool click 1
}

terminate() {
  local limit=${1:-10}
  [ -n "${ASAN_OPTIONS:-}" ] && limit=$((limit * 6))
  kill -TERM "$app_pid" 2>/dev/null
  wait_until "$limit" eval '! program_running' || fail "the program did not end within $limit s of SIGTERM"
  wait "$app_pid"
  exit_status=$?
  app_pid=
}

shot() {
  xwd -root -silent 2>/dev/null | convert xwd:- "$out/$1.png" 2>/dev/null
}

region_digest() {
  xwd -silent -id "$window" 2>/dev/null | convert xwd:- -crop "$3x$4+$1+$2" +repage rgb:- 2>/dev/null | md5sum
}

settled_digest() {
  local last='' seen i
  for ((i = 0; i < 40; i++)); do
    seen=$(region_digest "$@")
    [ "$seen" = "$last" ] && break
    last=$seen
    sleep 0.25
  done
  echo "$seen"
}

wait_region_change() {
  local x=$1 y=$2 width=$3 height=$4 digest=$5 limit=${6:-20}
  # shellcheck disable=SC2317 # called through wait_until
  region_changed() { [ "$(region_digest "$x" "$y" "$width" "$height")" != "$digest" ]; }
  wait_until "$limit" region_changed || return 1
  [ "$(settled_digest "$x" "$y" "$width" "$height")" != "$digest" ]
}

pixel() {
  xwd -silent -id "$window" 2>/dev/null \
    | convert xwd:- -format "%[fx:int(255*p{$1,$2}.r)],%[fx:int(255*p{$1,$2}.g)],%[fx:int(255*p{$1,$2}.b)]" info: 2>/dev/null
}

settled_pixel() {
  local last seen same=0 i
  last=$(pixel "$1" "$2")
  for ((i = 0; i < 40; i++)); do
    sleep 0.5
    seen=$(pixel "$1" "$2")
    if [ -n "$seen" ] && [ "$seen" = "$last" ]; then
      same=$((same + 1))
      [ "$same" -ge 2 ] && break
    else
      same=0
    fi
    last=$seen
  done
  echo "$last"
}

wait_pixel() {
  local x=$1 y=$2 how=$3 colour=$4 what=$5 limit=${6:-20} seen
  # shellcheck disable=SC2317 # called through wait_until
  pixel_as_wanted() {
    seen=$(pixel "$x" "$y")
    program_running || fail "the program ended while waiting for $what"
    if [ "$how" = is ]; then [ "$seen" = "$colour" ]; else [ -n "$seen" ] && [ "$seen" != "$colour" ]; fi
  }
  wait_until "$limit" pixel_as_wanted && return 0
  xwd -silent -id "$window" 2>/dev/null | convert xwd:- "$out/failed.png" 2>/dev/null
  fail "$what: pixel ($x,$y) is '$seen', expected $how '$colour' (see $out/failed.png)"
}

region_brightness() {
  xwd -silent -id "$window" 2>/dev/null | convert xwd:- -crop "$3x$4+$1+$2" +repage -colorspace gray \
    -format "%[fx:int(100*mean)]" info: 2>/dev/null
}

region_colours() {
  xwd -silent -id "$window" 2>/dev/null | convert xwd:- -crop "$3x$4+$1+$2" +repage -format %k info: 2>/dev/null || echo 0
}

card_drawn() {
  [ "$(region_colours $(($1 - 80)) $(($2 - 40)) 160 80)" -gt 40 ]
}
