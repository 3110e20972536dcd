# Read by ctest before it runs anything (a test include file): one ctest test per
# gtest suite of a test executable, each running its suite's cases in one process.
# A process per case spent more time starting (the shared libraries' relocation
# and their initialisers) than most cases take to run.
#
# Set by the including file: SUITES_EXECUTABLE, SUITES_LIST (the generated list,
# remade when the executable is newer), SUITES_SLOW (suites whose cases take a
# minute or more: started first and given longer), SUITES_ENVIRONMENT.

if(NOT EXISTS "${SUITES_EXECUTABLE}")
  add_test("${SUITES_NAME}_NOT_BUILT" "${SUITES_EXECUTABLE}")
  return()
endif()

if(NOT EXISTS "${SUITES_LIST}" OR "${SUITES_EXECUTABLE}" IS_NEWER_THAN "${SUITES_LIST}")
  execute_process(
    COMMAND "${SUITES_EXECUTABLE}" --gtest_list_tests
    WORKING_DIRECTORY "${SUITES_WORKING_DIRECTORY}"
    TIMEOUT 120
    RESULT_VARIABLE result
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the cases of ${SUITES_EXECUTABLE} failed (${result}):\n${errors}")
  endif()
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(content "")
  foreach(line IN LISTS lines)
    # Suite lines start at the first column and end with a dot, before an
    # optional "# TypeParam = …" comment; case lines are indented.
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      if(suite MATCHES "^DISABLED_|/DISABLED_")
        continue()
      endif()
      set(timeout 1800)
      set(cost 1)
      foreach(slow IN LISTS SUITES_SLOW)
        if(suite STREQUAL slow)
          set(timeout 3600)
          set(cost 100)
        endif()
      endforeach()
      string(APPEND content
        "add_test([==[${suite}]==] [==[${SUITES_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${SUITES_WORKING_DIRECTORY}]==]"
        " ENVIRONMENT [==[${SUITES_ENVIRONMENT}]==] TIMEOUT ${timeout} COST ${cost})\n")
    endif()
  endforeach()
  file(WRITE "${SUITES_LIST}" "${content}")
endif()

include("${SUITES_LIST}")
