# The per-call session of the remote methods: its ini files and its own
# connections.
qv_test(service_session_tests
  SOURCES
    tests/ServiceTestSupport.cpp
    tests/SessionDataTest.cpp
  LIBS service erp_testing shop_standin_lib
  LABELS db)
