# The queue of pushed orders on its own (its file, retries, bounds), and the
# pushed orders through the ERP database or the shop going away.
qv_test(service_queue_tests
  SOURCES
    tests/ServiceTestSupport.cpp
    tests/OrderQueueTest.cpp
    tests/PushedRetryTest.cpp
  LIBS service erp_testing shop_standin_lib
  LABELS db)
# The queue under a step of the system's clock: a program of its own, whose
# wall clock the test moves.
qv_test(service_queue_clock_tests
  SOURCES
    tests/ServiceTestSupport.cpp
    tests/QueueClockTest.cpp
  LIBS service erp_testing shop_standin_lib ${CMAKE_DL_LIBS})
# The restart while the ERP is down runs the service program.
target_compile_definitions(service_queue_tests PRIVATE QV_SERVICE_PROGRAM="$<TARGET_FILE:QuiventaServerSvc>")
add_dependencies(service_queue_tests QuiventaServerSvc)
