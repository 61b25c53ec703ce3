# Sourced by scripts/setup and scripts/test.
#
#     configure_main_tree
#
# Configures build/, the optimised tree with debug line tables that the program is built in.
# Under CI (CI=true) it leaves out the benchmarks, which no test runs: they are built and run
# by hand (bench/).
#
#     build_main_tree
#
# Builds in build/ what is used there. The sanitizer tree build-asan/ runs every test but
# those at scale (ctest label "scale"), so build/ needs the program and what the tests at scale
# and those labelled "optimised" run (target lume_scale_tests), not the test executables. With LUME_SKIP_ASAN=1 there is no
# sanitizer tree and build/ builds everything.
configure_main_tree() {
  local bench=ON
  if [ "${CI:-}" = true ]; then bench=OFF; fi
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUME_WERROR=ON -DLUME_BUILD_BENCH=$bench
}

build_main_tree() {
  if [ "${LUME_SKIP_ASAN:-0}" = 1 ]; then
    cmake --build build
  else
    cmake --build build --target lume lume_scale_tests
  fi
}
