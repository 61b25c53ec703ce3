#!/usr/bin/env bash
# Fuzzes what device sync reads from peers and pasted invites (packet parsing, stream
# reassembly, invite decoding) for a few seconds under AddressSanitizer and
# UndefinedBehaviorSanitizer. Needs clang with libFuzzer, as automerge-fuzz.sh does.
set -euo pipefail
cd "$(dirname "$0")/../.."

cxx=""
for candidate in clang++-19 clang++-18 clang++-17; do
  if command -v "$candidate" >/dev/null 2>&1; then cxx=$candidate; break; fi
done
if [ -z "$cxx" ]; then
  echo "sync-fuzz: no clang++ 17 or newer found, skipped"
  exit 0
fi

out=build-fuzz
mkdir -p "$out/sync-corpus"
flags=(-std=c++23 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -DFUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION -I. -Iapps/lume/src)
sync=apps/lume/src/sync
sources=(orvo/base/*.cpp orvo/base/json/*.cpp orvo/crypto/base64.cpp orvo/crypto/sodium.cpp
         orvo/crypto/wipe.cpp "$sync"/base64.cpp "$sync"/record_fields.cpp "$sync"/sync_device_info.cpp
         "$sync"/sync_error.cpp "$sync"/transport/packet.cpp "$sync"/transport/stream_assembler.cpp
         "$sync"/transport/invite.cpp apps/lume/fuzz/sync_wire_fuzz.cpp)
newest_source=$(ls -t "${sources[@]}" orvo/base/*.hpp orvo/base/json/*.hpp orvo/crypto/*.hpp \
  "$sync"/*.hpp "$sync"/transport/*.hpp | head -1)
if [ ! -x "$out/sync_wire_fuzz" ] || [ "$newest_source" -nt "$out/sync_wire_fuzz" ]; then
  "$cxx" "${flags[@]}" "${sources[@]}" -o "$out/sync_wire_fuzz" $(pkg-config --cflags --libs libsodium glib-2.0) -lfmt
fi

seconds=${SYNC_FUZZ_SECONDS:-5}
"$out/sync_wire_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=70000 \
  -print_final_stats=1 "$out/sync-corpus" apps/lume/fuzz/sync_corpus 2>&1 | tail -n 20
echo "sync-fuzz: no crash in ${seconds}s"
