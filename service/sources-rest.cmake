# The REST server against slow, idle and oversized callers, and started and
# stopped at any moment (under load when stress-ng is installed).
qv_test(service_rest_tests
  SOURCES
    tests/ServiceTestSupport.cpp
    tests/RestSlowCallerTest.cpp
    tests/RestRefusalTest.cpp
    tests/RestSignalTest.cpp
  LIBS service erp_testing shop_standin_lib
  LABELS db)
target_compile_definitions(service_rest_tests PRIVATE
  QV_SERVICE_PROGRAM="$<TARGET_FILE:QuiventaServerSvc>")
add_dependencies(service_rest_tests QuiventaServerSvc)
