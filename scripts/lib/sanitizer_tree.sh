# Sourced by scripts/test and scripts/test.d/fuzz.sh.
#
#     configure_sanitizer_tree
#
# Configures build-asan/, the tree that runs every test under AddressSanitizer and
# UndefinedBehaviorSanitizer. With clang 19 the same tree also builds the libFuzzer programs
# (the code under test is compiled once, with coverage hooks that the tests' runtime ignores;
# the tests' own code goes without them, see cmake/LumeModule.cmake), at -O1
# as libFuzzer wants; without it GCC builds the tests alone and there are no fuzzers (CI
# fails instead: scripts/setup installs clang 19). A tree configured with the other compiler
# is started afresh. Sets sanitizer_compiler to clang or gcc.
configure_sanitizer_tree() {
  local dir=build-asan cxx
  if command -v clang++-19 >/dev/null 2>&1; then
    sanitizer_compiler=clang
    cxx=$(command -v clang++-19)
  elif [ "${CI:-}" = true ]; then
    echo "sanitizer build: clang++-19 is missing (scripts/setup installs it)" >&2
    return 1
  else
    sanitizer_compiler=gcc
    cxx=$(command -v c++)
  fi
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -qx "CMAKE_CXX_COMPILER:[A-Z]*=$cxx" "$dir/CMakeCache.txt"; then
    echo "sanitizer build: $dir/ was configured with another compiler; configuring it afresh"
    rm -rf "$dir"
  fi
  [ -f "$dir/build.ninja" ] && return 0
  local options=(-G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUME_WERROR=ON -DLUME_SANITIZE=ON -DLUME_BUILD_BENCH=OFF)
  if [ "$sanitizer_compiler" = clang ]; then
    options+=(-DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 -DLUME_FUZZ=ON
      -DCMAKE_C_FLAGS_DEBUG="-O1 -g" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g")
  else
    options+=(-DCMAKE_CXX_COMPILER="$cxx")
  fi
  cmake -S . -B "$dir" "${options[@]}"
}

# The symbolizer that names the frames of sanitizer reports (the leak suppressions match
# function names); clang's runtime has none of its own.
find_symbolizer() {
  command -v llvm-symbolizer-19 || command -v llvm-symbolizer || true
}
