# Suppliers and the purchase documents (delivery note, order, quote).
list(APPEND QV_AREA_SOURCES
  AlbaranCompra.cpp
  PedidoCompra.cpp
  PropuestaCompra.cpp
  Proveedor.cpp
)

qv_test(business_purchases_purchases_tests
  SOURCES
    tests/ProveedorTest.cpp
    tests/DocumentosCompraTest.cpp
    tests/ProveedorOpsTest.cpp
  LIBS business_all erp_testing erp_column_roundtrip
)
