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
    tests/OneOrderTest.cpp
    tests/OrderAmountsTest.cpp
    tests/PushedCustomerStepTest.cpp
    tests/EmparejamientoEmpujadoTest.cpp ${CMAKE_SOURCE_DIR}/transform/tests/EscritorImport.cpp
  LIBS service erp_testing shop_standin_lib
  LABELS db)
# The panel's import beside a pushed order runs in a second process too.
target_compile_definitions(service_orders_tests PRIVATE
  QV_ESCRITOR_IMPORT="$<TARGET_FILE:transform_escritor_import>")
add_dependencies(service_orders_tests transform_escritor_import)

# Every order imported once: concurrent imports, the database and the shop
# failing, the program killed.
qv_test(service_exactly_once_tests
  SOURCES
    tests/ServiceTestSupport.cpp
    tests/ExactlyOnceTest.cpp
  LIBS service erp_testing shop_standin_lib
  LABELS db)
target_compile_definitions(service_exactly_once_tests PRIVATE
  QV_SERVICE_PROGRAM="$<TARGET_FILE:QuiventaServerSvc>")
add_dependencies(service_exactly_once_tests QuiventaServerSvc)

# The sweep on the demo's data, apart: the demo shop is larger.
qv_test(service_demo_sweep_tests
  SOURCES
    tests/ServiceTestSupport.cpp
    tests/DemoSweepTest.cpp
  LIBS service erp_testing shop_standin_lib
  LABELS db)
