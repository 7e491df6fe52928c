# Suppliers and the purchase documents (delivery note, order, quote), their
# line load, totals, stock and the serving of orders into delivery notes.
list(APPEND QV_AREA_SOURCES
  AlbaranCompra.cpp
  AlbaranCompraLineas.cpp
  AlbaranCompraOperaciones.cpp
  PedidoCompra.cpp
  PeticionCodigoProveedor.cpp
  PropuestaCompra.cpp
  Proveedor.cpp
  ServirPedidoCompra.cpp
)

qv_test(business_purchases_purchases_tests
  SOURCES
    tests/ProveedorTest.cpp
    tests/DocumentosCompraTest.cpp
    tests/ProveedorOpsTest.cpp
  LIBS business_all erp_testing erp_column_roundtrip
)

qv_test(business_purchases_documents_tests
  SOURCES
    tests/DocumentosCompraDbTest.cpp
  LIBS business_all erp_testing erp_column_roundtrip
)

qv_test(business_purchases_serving_variants_tests
  SOURCES
    tests/ServirPedidoCompraDesgloseTest.cpp
  LIBS business_all erp_testing
)
