# Sourced by scripts/setup and scripts/test.
#
#     configure_main_tree
#
# Configures build/, the optimised tree with debug line tables that the tests run in. Under
# CI (CI=true) it leaves out the benchmarks, which no test runs: they are built and run by
# hand (bench/).
configure_main_tree() {
  local bench=ON
  if [ "${CI:-}" = true ]; then bench=OFF; fi
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUME_WERROR=ON -DLUME_BUILD_BENCH=$bench
}
