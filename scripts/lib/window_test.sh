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
