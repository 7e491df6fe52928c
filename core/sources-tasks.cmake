# Sources of the tasks units.
list(APPEND QV_CORE_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/BackgroundTasks.cpp)
list(APPEND QV_CORE_TEST_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/BackgroundTasksTest.cpp)
