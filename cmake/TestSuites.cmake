# lume_add_test_suites(<target> [TIMEOUT <seconds>] [ENVIRONMENT <VAR=value>...])
# One CTest entry per GoogleTest suite of the executable (`Suite.*`), rather than one per case:
# every process start of a large test executable costs a fixed share (under the sanitizers
# about a second), which a suite pays once for all its cases. The suites are listed when
# CTest runs, from the built executable, and listed again only after it (or this listing) changes; an
# executable not built (the normal tree under scripts/test builds none) stands as one failing
# entry, <module>.not_built, that says so. A suite
# whose cases all skipped themselves is reported as skipped (status 77, see test_main.cpp).
# Suites that take seconds rather than milliseconds, with their time in seconds in the
# sanitizer build, the longer of the two runs. CTest starts the costliest tests first, but it
# knows their times only from an earlier run in the same build folder; in a fresh one (every
# CI run) these figures stand in, so that no long suite is left running alone at the end.
set(LUME_SLOW_SUITES
  lume.AppQueuedVideos=89 lume.AppCommands=72 lume.ScreenShots=64 lume.SegmentFrames=62 lume.AppShots=43
  lume.DeviceImport=73 lume.WatchScreen=41 lume.ScreenLayout=41 lume.DevicePasses=38 lume.LazyLists=29
  orvo_media.MediaEngineTest=22 lume.HostileDevices=22 lume.AppSegments=20 lume.AppStates=18
  lume.AppSaving=18 lume.LiveShots=17 lume.ProbeEngine=16 lume.GrayjayTransportTest=16
  lume.AppRequestDeadline=16 lume.AppKeys=15 lume.AppDurability=15 lume.IncludeGraph=14
  orvo_automerge.InteropTest=13 lume.SettingsScreen=13 lume.RegistryTree=13 lume.LiveNetwork=13
  lume.AppKeyboard=13 lume.AppAutoplay=13 skimmer.Noise=12 orvo_ui.LayoutBrowser=12 lume.ShellTopBar=12
  lume.LazyVideoGrid=12 lume.AppGestures=11 lume.YtDlpStandIn=10 lume.Compaction=10 lume.AppLayout=10)

function(lume_add_test_suites target)
  cmake_parse_arguments(S "" "TIMEOUT" "ENVIRONMENT" ${ARGN})
  if(NOT S_TIMEOUT)
    set(S_TIMEOUT 600)
  endif()
  # Tests are named <module>.<Suite> ("skimmer.Search"): suites of two executables may share a name.
  string(REGEX REPLACE "_tests$" "" prefix "${target}")
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(LUME_SUITES_EXECUTABLE [==[$<TARGET_FILE:${target}>]==])
set(LUME_SUITES_LIST_FILE [==[${list_file}]==])
set(LUME_SUITES_WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(LUME_SUITES_PREFIX [==[${prefix}]==])
set(LUME_SUITES_TIMEOUT ${S_TIMEOUT})
set(LUME_SUITES_ENVIRONMENT [==[${S_ENVIRONMENT}]==])
set(LUME_SUITES_COSTS [==[${LUME_SLOW_SUITES}]==])
if(NOT EXISTS \"\${LUME_SUITES_EXECUTABLE}\")
  add_test([==[${prefix}.not_built]==] sh -c [==[echo '${target} is not built: cmake --build ${CMAKE_BINARY_DIR} --target ${target}'; exit 1]==])
  return()
endif()
if(NOT EXISTS \"\${LUME_SUITES_LIST_FILE}\"
    OR \"\${LUME_SUITES_EXECUTABLE}\" IS_NEWER_THAN \"\${LUME_SUITES_LIST_FILE}\"
    OR \"\${CMAKE_CURRENT_LIST_FILE}\" IS_NEWER_THAN \"\${LUME_SUITES_LIST_FILE}\"
    OR [==[${CMAKE_SOURCE_DIR}/cmake/test_suites_list.cmake]==] IS_NEWER_THAN \"\${LUME_SUITES_LIST_FILE}\")
  include([==[${CMAKE_SOURCE_DIR}/cmake/test_suites_list.cmake]==])
endif()
include(\"\${LUME_SUITES_LIST_FILE}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
