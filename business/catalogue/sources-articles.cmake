# Articles, warehouses, variants and variant stock.
list(APPEND QV_AREA_SOURCES
  Almacen.cpp
  Articulo.cpp
  ArticuloPrecios.cpp
  ArticuloSatelites.cpp
  Desglose.cpp
  Stock.cpp
)

qv_test(business_catalogue_articles_tests
  SOURCES
    tests/AlmacenOpsTest.cpp
    tests/AlmacenTest.cpp
    tests/ArticuloColumnasTest.cpp
    tests/ArticuloOpsTest.cpp
    tests/ArticuloPreciosTest.cpp
    tests/ArticuloSatelitesTest.cpp
    tests/ArticuloSentenciasTest.cpp
    tests/ArticuloTest.cpp
    tests/DesgloseOpsTest.cpp
    tests/DesgloseTest.cpp
  LIBS business_all erp_testing erp_column_roundtrip
)
