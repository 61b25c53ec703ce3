# Helpers shared by every module's CMakeLists.txt.

set(LUME_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
# GCC 12 at -O3 reports memcmp bounds it inlined from std::vector comparisons as
# over-reads (a known false positive of that release); later releases do not.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND LUME_WARNINGS -Wno-stringop-overread)
endif()

function(lume_target_defaults target)
  target_compile_options(${target} PRIVATE ${LUME_WARNINGS})
  if(LUME_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(LUME_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# lume_module(NAME <target> DIR <dir> [EXCLUDE <regex>] [DEPS <targets...>])
# Builds a static library from every .cpp under DIR, leaving out tests/ and
# anything matching EXCLUDE. Headers are included relative to INCLUDE_ROOT.
function(lume_module)
  cmake_parse_arguments(M "" "NAME;DIR;INCLUDE_ROOT;EXCLUDE" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${M_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/tests/")
  list(FILTER sources EXCLUDE REGEX "/fuzz/")
  if(M_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${M_EXCLUDE}")
  endif()
  if(sources)
    add_library(${M_NAME} STATIC ${sources})
    target_include_directories(${M_NAME} PUBLIC ${M_INCLUDE_ROOT})
    target_link_libraries(${M_NAME} PUBLIC ${M_DEPS})
    lume_target_defaults(${M_NAME})
  else()
    add_library(${M_NAME} INTERFACE)
    target_include_directories(${M_NAME} INTERFACE ${M_INCLUDE_ROOT})
    target_link_libraries(${M_NAME} INTERFACE ${M_DEPS})
  endif()
endfunction()

# lume_tests(NAME <target> DIR <dir> DEPS <targets...>)
# One GoogleTest executable from every .cpp in DIR; each test case is a ctest entry.
function(lume_tests)
  cmake_parse_arguments(T "" "NAME;DIR" "DEPS" ${ARGN})
  if(NOT LUME_BUILD_TESTS)
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${T_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${T_NAME} ${sources})
  target_link_libraries(${T_NAME} PRIVATE ${T_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${T_NAME} PRIVATE
    LUME_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    LUME_BINARY_DIR="${CMAKE_BINARY_DIR}"
    LUME_TEST_DATA_DIR="${T_DIR}/data")
  lume_target_defaults(${T_NAME})
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 ENVIRONMENT "LUME_SOURCE_DIR=${CMAKE_SOURCE_DIR};LUME_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()
