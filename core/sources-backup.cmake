# The backup of the company database (the service before a migration, the
# panel's backup dialog).
list(APPEND QV_CORE_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/DatabaseBackup.cpp)
list(APPEND QV_CORE_TEST_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/BackupAccountTest.cpp)
