# The per-call session of the remote methods: its ini files and its own
# connections; the ports of the settings file that are no port.
qv_test(service_session_tests
  SOURCES
    tests/ServiceTestSupport.cpp
    tests/SessionDataTest.cpp
    tests/StoredPortsTest.cpp
  LIBS service erp_testing shop_standin_lib
  LABELS db)
