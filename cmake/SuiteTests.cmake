# Run by ctest when it reads a test program's tests: one ctest test for each GoogleTest suite of the program.
# Every test start pays for loading a large sanitizer-built program, so a suite shares one process; a suite's
# tests already share their fixture's set-up, and the test tree is private to the process.
# Inputs: MV_SUITE_PROGRAM (the test program), MV_SUITE_LIST (the cached list, rewritten when the program is
# newer), MV_SUITE_PREFIX (the program's name, which prefixes every test's name).
if(NOT EXISTS "${MV_SUITE_PROGRAM}")
  add_test("${MV_SUITE_PREFIX}_NOT_BUILT" "${MV_SUITE_PROGRAM}")
  return()
endif()

# Suites that run long, with their cost (seconds on two cores): ctest starts the costliest first, so the run does
# not end on one long suite alone while the other core idles. A fresh build has no timings of its own yet.
set(costs_file "${CMAKE_CURRENT_LIST_DIR}/../tests/SuiteCosts.txt")
if(NOT EXISTS "${MV_SUITE_LIST}" OR "${MV_SUITE_PROGRAM}" IS_NEWER_THAN "${MV_SUITE_LIST}"
   OR "${costs_file}" IS_NEWER_THAN "${MV_SUITE_LIST}")
  set(costs "")
  if(EXISTS "${costs_file}")
    file(STRINGS "${costs_file}" costs REGEX "^[^#]")
  endif()
  execute_process(COMMAND "${MV_SUITE_PROGRAM}" --gtest_list_tests
                  OUTPUT_VARIABLE listing ERROR_VARIABLE listing_error RESULT_VARIABLE rc TIMEOUT 60)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${MV_SUITE_PROGRAM} --gtest_list_tests failed (${rc}):\n${listing}${listing_error}")
  endif()
  # A suite line starts in the first column and ends with "." (a typed suite adds "  # TypeParam = ...").
  string(REGEX MATCHALL "(^|\n)[^ \n][^\n]*" suite_lines "${listing}")
  set(content "")
  foreach(line IN LISTS suite_lines)
    string(STRIP "${line}" line)
    string(REGEX REPLACE "  #.*$" "" line "${line}")
    if(NOT line MATCHES "^(.+)\\.$")
      continue()
    endif()
    set(suite "${CMAKE_MATCH_1}")
    string(APPEND content
      "add_test([==[${MV_SUITE_PREFIX}:${suite}]==] [==[${MV_SUITE_PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n")
    foreach(entry IN LISTS costs)
      if(entry MATCHES "^([^ ]+) +([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL "${MV_SUITE_PREFIX}:${suite}")
        string(APPEND content "set_tests_properties([==[${MV_SUITE_PREFIX}:${suite}]==] PROPERTIES COST ${CMAKE_MATCH_2})\n")
      endif()
    endforeach()
  endforeach()
  file(WRITE "${MV_SUITE_LIST}" "${content}")
endif()
include("${MV_SUITE_LIST}")
