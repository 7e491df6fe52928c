# Customers and what hangs from them: shipping addresses, contacts, groups,
# e-invoice centres and loyalty card type details.
list(APPEND QV_AREA_SOURCES
  CentrosAdministrativos.cpp
  Cliente.cpp
  Contacto.cpp
  DetalleTjtaFidelizacion.cpp
  DireccionEnvio.cpp
  GrupoCliente.cpp
)

qv_test(business_customers_customers_tests
  SOURCES
    tests/ClienteColumnasTest.cpp
    tests/ClienteOpsTest.cpp
    tests/ClienteTest.cpp
    tests/RegistrosClienteOpsTest.cpp
    tests/RegistrosClienteTest.cpp
  LIBS business_all erp_testing erp_column_roundtrip
)
