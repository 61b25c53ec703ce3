#!/usr/bin/env bash
# Runs every libFuzzer program of the sanitizer tree build-asan/ (clang 19, AddressSanitizer
# and UndefinedBehaviorSanitizer; see scripts/lib/sanitizer_tree.sh) for a bounded time,
# starting from the test fixtures that its CMake rule names, with its dictionary if the rule
# names one. Inputs that found new paths stay in build-asan/corpus/<target> for the next
# run; a crash leaves its input in build-asan/crashes/ and fails the script.
#   LUME_FUZZ_SECONDS   seconds per target (default 8)
#   LUME_FUZZ_ONLY      run only the targets whose names contain this text
#   LUME_FUZZ_JOBS      programs run at once (default: one per processor)
set -euo pipefail
cd "$(dirname "$0")/../.."

source scripts/lib/sanitizer_tree.sh
configure_sanitizer_tree
if [ "$sanitizer_compiler" != clang ]; then
  echo "fuzz: no clang++-19, skipped"
  exit 0
fi
out=build-asan
cmake --build "$out" --target fuzzers

# Seeds: every file named, every file under a named folder, and for a JSON file whose top
# level is an object also each member's value on its own (fixture files group the answers
# that the tests read under one key each). A named C++ test source gives its raw string
# literals instead, the inline fixtures of table tests.
write_seeds() {
  python3 - "$1" "$2" <<'PY'
import hashlib, json, pathlib, re, sys
target, listing = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
def emit(data):
    (target / hashlib.sha1(data).hexdigest()).write_bytes(data)
for line in listing.read_text().splitlines():
    if not line.strip():
        continue
    root = pathlib.Path(line)
    files = [p for p in sorted(root.rglob("*")) if p.is_file()] if root.is_dir() else [root]
    for path in files:
        data = path.read_bytes()
        if path.suffix in (".cpp", ".hpp"):
            for literal in re.findall(rb'R"\((.*?)\)"', data, re.S):
                emit(literal)
            continue
        emit(data)
        if path.suffix == ".json":
            try:
                value = json.loads(data)
            except ValueError:
                continue
            if isinstance(value, dict):
                for member in value.values():
                    emit(json.dumps(member, indent=1).encode())
PY
}

seconds=${LUME_FUZZ_SECONDS:-8}
# Stack traces with function names and lines in the logs.
symbolizer=$(find_symbolizer)
if [ -n "$symbolizer" ]; then
  export ASAN_SYMBOLIZER_PATH=$symbolizer
fi
mkdir -p "$out/corpus" "$out/seeds" "$out/crashes" "$out/logs"

# One program's run; its outcome is left in the log and in "<log>.passed" or "<log>.failed".
fuzz_one() {
  local name=$1 listing=$2
  local log="$out/logs/$name.log"
  rm -f "$log.passed" "$log.failed"
  mkdir -p "$out/corpus/$name"
  rm -rf "${out:?}/seeds/$name" && mkdir -p "$out/seeds/$name"
  write_seeds "$out/seeds/$name" "$listing"
  local dict=()
  if [ -f "$out/fuzzers/$name.dict" ]; then dict=(-dict="$out/fuzzers/$name.dict"); fi
  if "$out/bin/$name" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 "${dict[@]}" \
      -artifact_prefix="$out/crashes/$name-" "$out/corpus/$name" "$out/seeds/$name" >"$log" 2>&1; then
    touch "$log.passed"
  else
    touch "$log.failed"
  fi
}

# The programs run side by side, one per processor (LUME_FUZZ_JOBS to change): each is
# single-threaded, so the step takes its share of the machine rather than one processor's.
jobs=${LUME_FUZZ_JOBS:-$(nproc)}
names=()
for listing in "$out"/fuzzers/*.seeds; do
  name=$(basename "$listing" .seeds)
  if [ -n "${LUME_FUZZ_ONLY:-}" ] && [[ "$name" != *"$LUME_FUZZ_ONLY"* ]]; then continue; fi
  names+=("$name")
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n || true
  done
  fuzz_one "$name" "$listing" &
done
wait

failed=()
for name in "${names[@]}"; do
  log="$out/logs/$name.log"
  if [ -e "$log.passed" ]; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 || true)
    echo "fuzz: $name: ${runs:-?} runs, ${cov:-cov: ?}, no crash in ${seconds}s"
  else
    tail -n 60 "$log" 2>/dev/null || true
    echo "fuzz: $name FAILED (input in $out/crashes/, log in $log)" >&2
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]}" >&2
  exit 1
fi
