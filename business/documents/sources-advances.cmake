# The advance movement of the stored advances of both stock documents.
qv_test(business_documents_advances_tests
  SOURCES
    tests/MovimientoAnticipoTest.cpp
  LIBS business_all erp_testing erp_column_roundtrip
)
