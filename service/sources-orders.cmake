# The service's order imports: the pending-order sweep and the pushed order
# share one import road; the service's own customer import.
target_sources(service PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CustomerImport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShopOrderImport.cpp
)

qv_test(service_orders_tests
  SOURCES
    tests/ServiceTestSupport.cpp
    tests/CustomerImportTest.cpp
    tests/SweepTest.cpp
    tests/ExactlyOnceTest.cpp
  LIBS service erp_testing shop_standin_lib
  LABELS db)
target_compile_definitions(service_orders_tests PRIVATE
  QV_SERVICE_PROGRAM="$<TARGET_FILE:QuiventaServerSvc>")
add_dependencies(service_orders_tests QuiventaServerSvc)
