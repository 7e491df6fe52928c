# Sales delivery notes, customer orders and sales quotes.
list(APPEND QV_AREA_SOURCES
  AlbaranVenta.cpp
  AlbaranVentaLineas.cpp
  AlbaranVentaOperaciones.cpp
  AnticiposSalida.cpp
  ContadorSerie.cpp
  SeleccionDesglose.cpp
  ServirPedido.cpp
  PedidoCliente.cpp
  Presupuesto.cpp
)

qv_test(business_documents_sales_tests
  SOURCES
    tests/AlbaranVentaTest.cpp
    tests/AlbaranVentaOpsTest.cpp
    tests/PedidoClienteTest.cpp
    tests/NumeracionConcurrenteTest.cpp
    tests/RapelConcurrenteTest.cpp
    tests/PedidoClienteDbTest.cpp
    tests/SerieYCabeceraPedidoTest.cpp
    tests/LecturasPorDocumentoTest.cpp
    tests/ServirPedidoTest.cpp
    tests/PresupuestoTest.cpp
    tests/DocumentoVentaExtrasTest.cpp
  LIBS business_all erp_testing erp_column_roundtrip
)
