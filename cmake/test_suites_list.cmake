# Run by CTest (see TestSuites.cmake): lists the suites of LUME_SUITES_EXECUTABLE and writes
# LUME_SUITES_LIST_FILE with one test per suite.
execute_process(
  COMMAND "${LUME_SUITES_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${LUME_SUITES_WORKING_DIR}"
  TIMEOUT 120
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE listing_errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${LUME_SUITES_EXECUTABLE} failed (${result}):\n${listing}${listing_errors}")
endif()

set(script "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end with a dot, before any "# TypeParam" note;
  # case lines are indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( *#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    set(name "${LUME_SUITES_PREFIX}.${suite}")
    string(APPEND script "add_test([==[${name}]==] [==[${LUME_SUITES_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n")
    string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${LUME_SUITES_WORKING_DIR}]==]"
      " TIMEOUT ${LUME_SUITES_TIMEOUT} SKIP_RETURN_CODE 77 ENVIRONMENT [==[${LUME_SUITES_ENVIRONMENT}]==])\n")
    foreach(cost IN LISTS LUME_SUITES_COSTS)
      if(cost MATCHES "^(.*)=([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL name)
        string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES COST ${CMAKE_MATCH_2})\n")
      endif()
    endforeach()
    if(suite MATCHES "^DISABLED_")
      string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
    endif()
  endif()
endforeach()
file(WRITE "${LUME_SUITES_LIST_FILE}" "${script}")
