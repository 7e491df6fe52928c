# Users, profiles and permissions, salespeople and commission tables,
# loyalty card types and cards, vouchers.
list(APPEND QV_AREA_SOURCES
  Perfil.cpp
  TarjetaFidelizacion.cpp
  TipoTarjetaFidelizacion.cpp
  Usuario.cpp
  Vale.cpp
  Vendedor.cpp
)

qv_test(business_commercial_users_tests
  SOURCES
    tests/UsuarioTest.cpp
    tests/VendedorTest.cpp
    tests/TarjetaFidelizacionTest.cpp
    tests/TipoTarjetaOpsTest.cpp
    tests/UsuarioOpsTest.cpp
    tests/ValeTest.cpp
    tests/TarjetaValeOpsTest.cpp
  LIBS business_all erp_testing erp_column_roundtrip
)
