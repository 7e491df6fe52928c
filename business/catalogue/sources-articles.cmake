# Articles, warehouses, variants and variant stock.
list(APPEND QV_AREA_SOURCES
  Almacen.cpp
  Articulo.cpp
  Desglose.cpp
  Stock.cpp
)

qv_test(business_catalogue_articles_tests
  SOURCES
    tests/AlmacenTest.cpp
    tests/ArticuloTest.cpp
    tests/DesgloseTest.cpp
  LIBS business_all erp_testing
)
