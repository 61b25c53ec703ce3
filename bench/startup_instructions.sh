#!/usr/bin/env bash
# Instructions the main thread runs from exec to the first painted frame, per launch form,
# beside the floor (bench/startup_floor.cpp): a count that load from other work on the
# machine does not change, unlike the times of bench_startup. Run by hand:
#
#     bench/startup_instructions.sh [BUILD_DIR] [--program NAME=PATH]... [--form ARGS]...
#
# Each launch runs under valgrind's callgrind on a private Xvfb with empty data folders; a
# preloaded shim ends the process as the log line "first frame drawn" is written, so the
# counts stop there. Prints the main thread's count and the other threads' together, in
# millions; the callgrind files stay in the printed folder for callgrind_annotate.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then
  build=$1
  shift
fi
programs=()
forms=()
while [ $# -gt 0 ]; do
  case $1 in
    --program) programs+=("$2"); shift 2 ;;
    --form) forms+=("$2"); shift 2 ;;
    *) echo "usage: $0 [BUILD_DIR] [--program NAME=PATH]... [--form ARGS]..." >&2; exit 2 ;;
  esac
done
[ ${#programs[@]} -gt 0 ] || programs=("lume=$build/lume")
[ ${#forms[@]} -gt 0 ] || forms=("" "--route home" "--route trending" "--route subscriptions" "--route history"
  "--route settings" "--narrow" "--empty" "--loading" "--palette" "--device-sync" "--play-demo")
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }

# shellcheck source=scripts/lib/private_xvfb.sh
. "$here/../scripts/lib/private_xvfb.sh"
work=$(mktemp -d /tmp/lume-startup-instructions-XXXXXX)
xvfb_pid=
trap 'stop_process "$xvfb_pid"' EXIT
start_private_xvfb 1280x900 "$work/xvfb.log"

cat >"$work/stop.c" <<'EOF'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

size_t fwrite(const void* data, size_t size, size_t count, FILE* stream)
{
    static size_t (*real)(const void*, size_t, size_t, FILE*);
    if (!real) {
        real = (size_t (*)(const void*, size_t, size_t, FILE*))dlsym(RTLD_NEXT, "fwrite");
    }
    size_t written = real(data, size, count, stream);
    if (memmem(data, size * count, "first frame drawn", 17)) {
        fflush(stream);
        _exit(0);
    }
    return written;
}
EOF
cc -O2 -shared -fPIC -o "$work/stop.so" "$work/stop.c" -ldl

# count NAME PROGRAM ARGS...: prints "main others" in millions of instructions.
count() {
  local name=$1 home
  shift
  home=$(mktemp -d "$work/home-XXXXXX")
  mkdir -p "$home/data" "$home/state" "$home/config" "$home/cache"
  HOME=$home XDG_DATA_HOME=$home/data XDG_STATE_HOME=$home/state XDG_CONFIG_HOME=$home/config \
    XDG_CACHE_HOME=$home/cache LD_PRELOAD=$work/stop.so \
    timeout 300 valgrind --tool=callgrind --separate-threads=yes --callgrind-out-file="$work/$name.out" \
    "$@" >"$work/$name.log" 2>&1 || true
  rm -rf "$home"
  local main=0 others=0 file ir
  for file in "$work/$name".out-*; do
    [ -e "$file" ] || continue
    ir=$(sed -n 's/^summary: //p' "$file" | head -n 1)
    case $file in
      *-01) main=${ir:-0} ;;
      *) others=$((others + ${ir:-0})) ;;
    esac
  done
  awk -v m="$main" -v o="$others" 'BEGIN { printf "%10.1f %10.1f\n", m / 1e6, o / 1e6 }'
}

printf '%-28s %-8s %10s %10s\n' "launch form" program "main (M)" "others (M)"
printf '%-28s %-8s %s\n' "(floor: bare SDL window)" floor "$(count floor "$build/bin/startup_floor")"
index=0
for form in "${forms[@]}"; do
  for spec in "${programs[@]}"; do
    name=${spec%%=*}
    path=${spec#*=}
    index=$((index + 1))
    # shellcheck disable=SC2086 # the form is split into its arguments on purpose
    printf '%-28s %-8s %s\n' "${form:-(no arguments)}" "$name" "$(count "run$index" "$path" $form)"
  done
done
echo "callgrind files: $work"
