# The purchase document base, the incoming stock document with its advances
# and what both stock documents share.
list(APPEND QV_AREA_SOURCES
  AnticiposEntrada.cpp
  DocumentoAlmacenComun.cpp
  DocumentoCompra.cpp
  EntradaAlmacen.cpp
)

qv_test(business_documents_entries_tests
  SOURCES
    tests/EntradaAlmacenTest.cpp
  LIBS business_all erp_testing
)
