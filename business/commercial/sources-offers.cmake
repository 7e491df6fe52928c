# Offers (discount, volume, X for Y), packs, volume rebates and sales price
# lists.
list(APPEND QV_AREA_SOURCES
  Oferta.cpp
  Carga.cpp
  NumeroLibre.cpp
  OfertaDto.cpp
  Pack.cpp
  Rapel.cpp
  TarifaVenta.cpp
)

qv_test(business_commercial_offers_tests
  SOURCES
    tests/OfertaTest.cpp
    tests/PackTest.cpp
    tests/PackOpsTest.cpp
    tests/RapelTest.cpp
    tests/RapelCalculoTest.cpp
    tests/OfertaOpsTest.cpp
    tests/TarifaVentaTest.cpp
  LIBS business_all erp_testing
)
