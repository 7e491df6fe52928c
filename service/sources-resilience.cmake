# The service under a hostile machine: long timer intervals, a file-size
# limit, a migration that fails halfway, an installation of an earlier
# version, backups as the service account.
qv_test(service_resilience_tests
  SOURCES
    tests/ServiceTestSupport.cpp
    tests/LongIntervalTest.cpp
    tests/FileSizeLimitTest.cpp
    tests/MergeNoteTest.cpp
    tests/RestartUpgradeTest.cpp
  LIBS service erp_testing shop_standin_lib
  LABELS db)
target_compile_definitions(service_resilience_tests PRIVATE
  QV_SERVICE_PROGRAM="$<TARGET_FILE:QuiventaServerSvc>")
add_dependencies(service_resilience_tests QuiventaServerSvc)
# The admin panel's signal set-up is checked on the program as well.
if(EXISTS ${CMAKE_SOURCE_DIR}/gui/CMakeLists.txt)
  target_compile_definitions(service_resilience_tests PRIVATE
    QV_GUI_PROGRAM="$<TARGET_FILE:QuiventaServerGUI>")
  add_dependencies(service_resilience_tests QuiventaServerGUI)
endif()
