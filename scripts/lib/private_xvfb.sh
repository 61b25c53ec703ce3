# Sourced by the scripts that drive a program on a virtual X display.
#
#     start_private_xvfb WIDTHxHEIGHT LOGFILE
#
# Starts Xvfb on a display number it picks itself and claims atomically (-displayfd), so
# scripts that run side by side never race for the same display; returns once the server
# accepts connections. Sets xvfb_pid (for the caller's cleanup) and exports DISPLAY.
# Returns 1 with the reason on standard error when the server does not come up.
#
#     stop_process PID
#
# Asks PID to end, gives it five seconds, then kills it; reaps it. An empty PID is ignored.
start_private_xvfb() {
  local size=$1 log=$2 number_file i
  number_file=$(mktemp) || return 1
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$number_file" >"$log" 2>&1 &
  xvfb_pid=$!
  # Xvfb writes the display number once it is ready for clients.
  for ((i = 0; i < 400; i++)); do
    if grep -qx '[0-9][0-9]*' "$number_file" 2>/dev/null; then
      export DISPLAY=":$(head -n 1 "$number_file")"
      rm -f "$number_file"
      return 0
    fi
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
      rm -f "$number_file"
      echo "Xvfb did not start: $(cat "$log")" >&2
      return 1
    fi
    sleep 0.05
  done
  rm -f "$number_file"
  echo "Xvfb did not answer within 20 s" >&2
  return 1
}

stop_process() {
  local pid=$1 i
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null
  for ((i = 0; i < 100; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}
