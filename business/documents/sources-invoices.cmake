# Sales and purchase invoices and the corrective sales invoice.
list(APPEND QV_AREA_SOURCES
  FacturaEntradaAlmacen.cpp
  FacturaEntradaVencimientos.cpp
  FacturaSalidaAlbaranes.cpp
  FacturaSalidaAlmacen.cpp
  FacturaSalidaCarga.cpp
  FacturaSalidaRectificativa.cpp
  FacturaSalidaVencimientos.cpp
)

qv_test(business_documents_invoices_tests
  SOURCES
    tests/FacturaEntradaAlmacenTest.cpp
    tests/FacturaEntradaDbTest.cpp
    tests/FacturaSalidaAlmacenTest.cpp
    tests/FacturaSalidaDbTest.cpp
  LIBS business_all erp_testing erp_column_roundtrip
)
