# Kits (combined articles, vouchers), extras and set-menu courses, leads,
# vehicles, sub-accounts and routes, price-list and commission lines.
list(APPEND QV_AREA_SOURCES
  ArticuloPropio.cpp
  Automovil.cpp
  Bono.cpp
  Combinado.cpp
  GrupoExtra.cpp
  Kit.cpp
  LineaTarifaVenta.cpp
  PosibleCliente.cpp
)

qv_test(business_catalogue_kits_tests
  SOURCES
    tests/AutomovilTest.cpp
    tests/BonoTest.cpp
    tests/GrupoExtraTest.cpp
    tests/KitOpsTest.cpp
    tests/KitTest.cpp
    tests/LineaTarifaVentaTest.cpp
    tests/PosibleClienteTest.cpp
  LIBS business_all erp_testing
)
