# Sources of the lookups units.
list(APPEND QV_CORE_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/Lookups.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UpdateReadiness.cpp
)
list(APPEND QV_CORE_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/LinkTables.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/LookupsTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/UpdateReadinessTest.cpp
)
