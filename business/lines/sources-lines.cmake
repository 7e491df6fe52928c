# Document series and document lines.
list(APPEND QV_AREA_SOURCES
  LineaAlmacen.cpp
  LineaVenta.cpp
  Serie.cpp
)

qv_test(business_lines_lines_tests
  SOURCES
    tests/LineaAlmacenTest.cpp
    tests/LineaVentaTest.cpp
    tests/SerieTest.cpp
  LIBS business_all erp_testing
)
