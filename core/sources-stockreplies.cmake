# Tests of the stock replies' readers (core/StockUpdatesLeer.h, header only) and
# of the stock updates' records.
list(APPEND QV_CORE_TEST_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/StockUpdatesLeerTest.cpp)
list(APPEND QV_CORE_TEST_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/StockRecordsTest.cpp)
