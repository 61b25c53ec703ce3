#!/usr/bin/env bash
# Fuzzes the Automerge loader for a bounded time under AddressSanitizer and
# UndefinedBehaviorSanitizer. Needs a clang recent enough for libstdc++'s std::expected
# (clang 19, installed by scripts/setup) with libFuzzer; skipped without one.
set -euo pipefail
cd "$(dirname "$0")/../.."

cxx=""
for candidate in clang++-19 clang++-18 clang++-17; do
  if command -v "$candidate" >/dev/null 2>&1; then cxx=$candidate; break; fi
done
if [ -z "$cxx" ]; then
  echo "automerge-fuzz: no clang++ 17 or newer found, skipped"
  exit 0
fi

out=build-fuzz
mkdir -p "$out/corpus"
flags=(-std=c++23 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -DFUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION -I.)
sources=(orvo/automerge/*.cpp orvo/automerge/internal/*.cpp orvo/automerge/fuzz/load_fuzz.cpp)
newest_source=$(ls -t "${sources[@]}" orvo/automerge/*.hpp orvo/automerge/internal/*.hpp | head -1)
if [ ! -x "$out/load_fuzz" ] || [ "$newest_source" -nt "$out/load_fuzz" ]; then
  "$cxx" "${flags[@]}" "${sources[@]}" -o "$out/load_fuzz" $(pkg-config --cflags --libs libsodium) -lz -lfmt
fi

seconds=${AUTOMERGE_FUZZ_SECONDS:-60}
"$out/load_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -print_final_stats=1 "$out/corpus" orvo/automerge/fuzz/corpus 2>&1 | tail -n 20
echo "automerge-fuzz: no crash in ${seconds}s"
