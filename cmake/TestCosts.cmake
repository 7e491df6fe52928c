# The test programs' running times, so that CTest starts the slowest first
# and the run ends sooner on few cores. scripts/test-costs.txt holds a line
# "<test> <seconds>" per program; a program not listed starts after those
# listed. Once CTest has run the suite it schedules by its own measurements
# (Testing/Temporary/CTestCostData.txt of the build tree).
set(QV_TEST_COSTS_FILE ${CMAKE_SOURCE_DIR}/scripts/test-costs.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QV_TEST_COSTS_FILE})
if(EXISTS ${QV_TEST_COSTS_FILE})
  file(STRINGS ${QV_TEST_COSTS_FILE} _qv_cost_lines REGEX "^[A-Za-z0-9_]+[ \t]+[0-9.]+")
  foreach(_qv_line IN LISTS _qv_cost_lines)
    string(REGEX MATCH "^([A-Za-z0-9_]+)[ \t]+([0-9.]+)" _qv_m "${_qv_line}")
    set(QV_TEST_COST_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
  endforeach()
endif()

# qv_test_cost(<test>): gives the test of this folder its listed cost.
function(qv_test_cost name)
  if(DEFINED QV_TEST_COST_${name})
    set_tests_properties(${name} PROPERTIES COST ${QV_TEST_COST_${name}})
  endif()
endfunction()
