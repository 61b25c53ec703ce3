# Helpers shared by every module's CMakeLists.txt.

set(LUME_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
# GCC 12 at -O3 reports memcmp bounds it inlined from std::vector comparisons as
# over-reads (a known false positive of that release); later releases do not.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND LUME_WARNINGS -Wno-stringop-overread)
endif()
# Clang (the sanitizer and fuzzing build) reports libstdc++ 12's own use of
# std::get_temporary_buffer, deprecated in C++20, inside std::stable_sort; GCC builds still
# report deprecated calls in our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  list(APPEND LUME_WARNINGS -Wno-deprecated-declarations)
endif()

# Sources compiled together in one generated unity file (see lume_unity_sources).
set(LUME_UNITY_BATCH 8 CACHE STRING "Sources compiled together in one unity file (1: each on its own)")
# GCC takes a source included by a unity file for a header, and reports a type from its
# anonymous namespace held in a coroutine frame as a header's type without linkage.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND LUME_UNITY_BATCH GREATER 1)
  list(APPEND LUME_WARNINGS -Wno-subobject-linkage)
endif()

function(lume_target_defaults target)
  target_compile_options(${target} PRIVATE ${LUME_WARNINGS})
  if(TARGET lume_include_spelling)
    add_dependencies(${target} lume_include_spelling)
  endif()
  if(LUME_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(LUME_SANITIZE OR LUME_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(LUME_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_compile_definitions(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
  add_custom_target(fuzzers)
  # Rewritten by every lume_fuzzer below, so that a program taken out of the build leaves
  # no listing behind for scripts/test.d/fuzz.sh to run its stale binary by.
  file(REMOVE_RECURSE ${CMAKE_BINARY_DIR}/fuzzers)
endif()

# Every module sees headers through an include root of its own: a folder in the build tree
# holding one link to the module's folder at the path the module has in the repository
# ("orvo/base" in the root of orvo_base, "skimmer" in that of skimmer). A module's users see
# it by linking it, so a header is included as "orvo/base/utf8.hpp" everywhere, and only
# where the module is a dependency; the repository root is nobody's include folder.
set(LUME_MODULE_ROOTS ${CMAKE_BINARY_DIR}/include_roots)

# lume_module(NAME <target> DIR <dir> [EXCLUDE <regex>] [SUBMODULES <folders...>] [DEPS <targets...>])
# Builds a static library from every .cpp under DIR, leaving out tests/, fuzz/, anything
# matching EXCLUDE and the SUBMODULES: folders of DIR that are modules of their own, which
# the include root leaves out too (it then links each other entry of DIR on its own).
function(lume_module)
  cmake_parse_arguments(M "" "NAME;DIR;EXCLUDE" "DEPS;SUBMODULES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${M_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/tests/")
  list(FILTER sources EXCLUDE REGEX "/fuzz/")
  if(M_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${M_EXCLUDE}")
  endif()
  foreach(submodule ${M_SUBMODULES})
    list(FILTER sources EXCLUDE REGEX "^${M_DIR}/${submodule}/")
  endforeach()

  file(RELATIVE_PATH place ${CMAKE_SOURCE_DIR} ${M_DIR})
  set(root ${LUME_MODULE_ROOTS}/${M_NAME})
  if(M_SUBMODULES)
    file(MAKE_DIRECTORY ${root}/${place})
    file(GLOB entries CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${M_DIR} ${M_DIR}/*)
    list(REMOVE_ITEM entries CMakeLists.txt ${M_SUBMODULES})
    foreach(entry ${entries})
      file(CREATE_LINK ${M_DIR}/${entry} ${root}/${place}/${entry} SYMBOLIC)
    endforeach()
  else()
    get_filename_component(parent ${root}/${place} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${M_DIR} ${root}/${place} SYMBOLIC)
  endif()

  if(sources)
    lume_unity_sources(sources ${M_NAME} ${sources})
    add_library(${M_NAME} STATIC ${sources})
    target_include_directories(${M_NAME} PUBLIC ${root})
    target_link_libraries(${M_NAME} PUBLIC ${M_DEPS})
    lume_target_defaults(${M_NAME})
  else()
    add_library(${M_NAME} INTERFACE)
    target_include_directories(${M_NAME} INTERFACE ${root})
    target_link_libraries(${M_NAME} INTERFACE ${M_DEPS})
  endif()
endfunction()

# What every test source reads first: the prelude, GoogleTest and the headers most tests
# include. They are precompiled once (lume_test_pch), and every test executable reuses that
# header instead of parsing them in every source. The prelude is named through an include
# folder, so that the generated header holds no path of this checkout and ccache shares the
# precompiled header between checkouts.
set(LUME_TEST_PRECOMPILED <test_prelude.hpp> <gtest/gtest.h> <fmt/format.h> <chrono> <expected>
  <filesystem> <fstream> <functional> <map> <memory> <optional> <string> <thread> <vector>)

# The precompiled header clang makes (lume_test_pch's one object), named relative to the build
# folder, where every compile runs: ccache keeps the path as it is in the key of each source
# that reads it, so a checkout in another folder reuses their objects.
set(LUME_TEST_PCH_CLANG CMakeFiles/lume_test_pch.dir/lume_test_pch.hpp.o)

# lume_test_precompiled_header()
# Defines lume_test_pch once: the precompiled test header that every test executable reuses,
# compiled once rather than once per executable (each compile of it costs as much as a large
# test source, more than it saves in an executable of one or two unity files). A reusing
# target must compile with the options and with the definitions the header's contents read
# (FMT_SHARED) that the header was made with: GCC checks them and, as the test targets
# compile with -Winvalid-pch and -Werror, a mismatch stops the build instead of going slow;
# clang refuses a header made with other language or sanitizer options.
# GCC builds it through CMake's own precompiled headers. Clang's, made that way, are named in
# -Xclang arguments that ccache keeps as absolute paths, so no other checkout would reuse an
# object compiled against one; its header is made here instead, as the one object of an object
# library, and read with -include-pch from the path above. It carries a copy of every file it
# was made from (-fmodules-embed-all-files) and no time stamps, so that a header ccache made in
# another checkout, whose paths it still names, is read without looking for those files.
function(lume_test_precompiled_header)
  if(TARGET lume_test_pch OR CMAKE_DISABLE_PRECOMPILE_HEADERS)
    return()
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(source ${CMAKE_BINARY_DIR}/lume_test_pch.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Generated by cmake/LumeModule.cmake.\n")
    add_library(lume_test_pch STATIC ${source})
    target_precompile_headers(lume_test_pch PRIVATE ${LUME_TEST_PRECOMPILED})
    target_compile_options(lume_test_pch PRIVATE -fpch-preprocess)
  elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(header ${CMAKE_BINARY_DIR}/lume_test_pch.hpp)
    list(TRANSFORM LUME_TEST_PRECOMPILED PREPEND "#include " OUTPUT_VARIABLE lines)
    list(JOIN lines "\n" text)
    file(CONFIGURE OUTPUT ${header} CONTENT "// Generated by cmake/LumeModule.cmake.\n#pragma once\n${text}\n")
    set_source_files_properties(${header} PROPERTIES LANGUAGE CXX)
    add_library(lume_test_pch OBJECT ${header})
    target_compile_options(lume_test_pch PRIVATE -x c++-header
      "SHELL:-Xclang -fno-pch-timestamp" "SHELL:-Xclang -fmodules-embed-all-files")
  else()
    return()
  endif()
  target_link_libraries(lume_test_pch PRIVATE GTest::gtest fmt::fmt)
  target_include_directories(lume_test_pch PRIVATE ${CMAKE_SOURCE_DIR}/cmake)
  lume_test_compile_options(lume_test_pch)
endfunction()

# lume_embed_paths(<target> <data dir> [PRECOMPILED])
# Gives the target LUME_SOURCE_DIR, LUME_BINARY_DIR and LUME_TEST_DATA_DIR (see
# cmake/test_prelude.hpp). The paths sit in one generated file rather than in compile
# definitions, which would make every object differ between checkouts. PRECOMPILED brings
# the prelude in through the precompiled test header rather than by -include.
function(lume_embed_paths target data_dir)
  cmake_parse_arguments(E "PRECOMPILED" "" "" ${ARGN})
  set(paths_source ${CMAKE_CURRENT_BINARY_DIR}/${target}_paths.cpp)
  set(text "// Generated by cmake/LumeModule.cmake.\n")
  string(APPEND text "extern const char lume_source_dir[] = \"${CMAKE_SOURCE_DIR}\";\n")
  string(APPEND text "extern const char lume_binary_dir[] = \"${CMAKE_BINARY_DIR}\";\n")
  string(APPEND text "extern const char lume_test_data_dir[] = \"${data_dir}\";\n")
  file(CONFIGURE OUTPUT ${paths_source} CONTENT "${text}")
  target_sources(${target} PRIVATE ${paths_source})
  if(E_PRECOMPILED AND TARGET lume_test_pch)
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake)
  endif()
  if(E_PRECOMPILED AND TARGET lume_test_pch AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_precompile_headers(${target} REUSE_FROM lume_test_pch)
    # GCC names the precompiled header in its preprocessed output, which lets ccache hash it.
    target_compile_options(${target} PRIVATE -fpch-preprocess)
  elseif(E_PRECOMPILED AND TARGET lume_test_pch)
    # Each source waits for the header file itself (a target dependency orders the link alone).
    get_target_property(sources ${target} SOURCES)
    set_property(SOURCE ${sources} APPEND PROPERTY OBJECT_DEPENDS ${CMAKE_BINARY_DIR}/${LUME_TEST_PCH_CLANG})
    target_compile_options(${target} PRIVATE "SHELL:-include-pch ${LUME_TEST_PCH_CLANG}")
  else()
    target_compile_options(${target} PRIVATE -include ${CMAKE_SOURCE_DIR}/cmake/test_prelude.hpp)
  endif()
endfunction()

# lume_unity_sources(<out var> <target> <sources...>)
# Groups a target's sources into generated files of LUME_UNITY_BATCH sources each, so that
# the compiler reads the shared headers (the JSON library, Asio, GoogleTest) once per group
# rather than once per source: about half the compile time of a cold build. A generated
# file includes its sources by paths relative to the build folder, which keeps it the same
# in every checkout and so shareable through ccache (CMake's own unity build writes absolute
# paths). The sources of one target therefore give their file-local helpers distinct names,
# and a using-directive in one reaches the sources after it in the group.
function(lume_unity_sources out target)
  if(LUME_UNITY_BATCH LESS_EQUAL 1)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(result)
  set(text "")
  set(count 0)
  set(batch 0)
  foreach(source IN LISTS ARGN)
    file(RELATIVE_PATH relative ${CMAKE_CURRENT_BINARY_DIR} ${source})
    string(APPEND text "#include \"${relative}\"\n")
    math(EXPR count "${count} + 1")
    if(count EQUAL LUME_UNITY_BATCH)
      set(unity_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity_${batch}.cpp)
      file(CONFIGURE OUTPUT ${unity_file} CONTENT "// Generated by cmake/LumeModule.cmake.\n${text}")
      list(APPEND result ${unity_file})
      math(EXPR batch "${batch} + 1")
      set(text "")
      set(count 0)
    endif()
  endforeach()
  if(count GREATER 0)
    set(unity_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity_${batch}.cpp)
    file(CONFIGURE OUTPUT ${unity_file} CONTENT "// Generated by cmake/LumeModule.cmake.\n${text}")
    list(APPEND result ${unity_file})
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# lume_test_compile_options(<target>)
# The warnings and optimisation of the tests' own code. In the optimised builds it is compiled
# with light optimisation: the code under test keeps its full optimisation in its libraries,
# and the test sources (assertion macros, fixtures, many small lambdas) compile in about half
# the time. In the sanitizer tree (a Debug build whose libraries clang compiles at -O1 for
# libFuzzer) it is compiled without optimisation: under AddressSanitizer and
# UndefinedBehaviorSanitizer that halves its compile time, while the code under test keeps
# its -O1. In a LUME_FUZZ tree the tests' own code carries no coverage hooks: no fuzzer links
# it, and the hooks on every branch and comparison cost about a quarter of its compile time.
# Every test target compiles with -pthread, which some get from their libraries'
# pkg-config flags anyway: the shared precompiled header needs the same _REENTRANT everywhere.
function(lume_test_compile_options target)
  lume_target_defaults(${target})
  target_compile_options(${target} PRIVATE -pthread)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-O1>)
  if(LUME_SANITIZE OR LUME_FUZZ)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O0>)
  endif()
  if(LUME_FUZZ)
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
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
  lume_unity_sources(unity_sources ${T_NAME} ${sources})
  add_executable(${T_NAME} ${unity_sources})
  target_link_libraries(${T_NAME} PRIVATE ${T_DEPS} lume_test_main GTest::gtest GTest::gmock)
  lume_embed_paths(${T_NAME} ${T_DIR}/data PRECOMPILED)
  lume_test_compile_options(${T_NAME})
  lume_add_test_suites(${T_NAME} TIMEOUT 600
    # A test that starts the program's own fetch worker finds the live service on a closed
    # loopback port rather than on the network.
    ENVIRONMENT "LUME_SOURCE_DIR=${CMAKE_SOURCE_DIR};LUME_BINARY_DIR=${CMAKE_BINARY_DIR};ORVO_LUME_LIVE_ORIGIN=http://127.0.0.1:9")
endfunction()

# lume_fuzzer(NAME <target> SOURCE <file> DEPS <targets...> SEEDS <dirs or files...> [DICT <file>]
#             [DEFINES <NAME=value...>])
# A libFuzzer program, built only in a LUME_FUZZ build (target `fuzzers` builds them all).
# DEFINES lets one source make several programs (one per reader, say).
# SEEDS lists the test fixtures its corpus starts from; scripts/test.d/fuzz.sh reads them
# from fuzzers/<target>.seeds in the build folder, and the dictionary, if any, from
# fuzzers/<target>.dict.
function(lume_fuzzer)
  cmake_parse_arguments(F "" "NAME;SOURCE;DICT" "DEPS;SEEDS;DEFINES" ${ARGN})
  if(NOT LUME_FUZZ)
    return()
  endif()
  add_executable(${F_NAME} ${F_SOURCE})
  target_link_libraries(${F_NAME} PRIVATE ${F_DEPS})
  target_compile_definitions(${F_NAME} PRIVATE ${F_DEFINES})
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  lume_target_defaults(${F_NAME})
  add_dependencies(fuzzers ${F_NAME})
  list(JOIN F_SEEDS "\n" seeds)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/fuzzers/${F_NAME}.seeds CONTENT "${seeds}\n")
  if(F_DICT)
    configure_file(${F_DICT} ${CMAKE_BINARY_DIR}/fuzzers/${F_NAME}.dict COPYONLY)
  else()
    file(REMOVE ${CMAKE_BINARY_DIR}/fuzzers/${F_NAME}.dict)
  endif()
endfunction()
