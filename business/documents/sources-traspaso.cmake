# The prospect of a served order made a customer.
qv_test(business_documents_traspaso_tests
  SOURCES
    tests/TraspasoPosibleClienteTest.cpp
  LIBS business_all erp_testing
)
