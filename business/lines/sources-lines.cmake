# Document series and document lines.
list(APPEND QV_AREA_SOURCES
  ClaveLinea.cpp
  LineaAlmacen.cpp
  LineaAlmacenCarga.cpp
  LineaAlmacenGuardar.cpp
  LineaAlmacenImportes.cpp
  LineaVenta.cpp
  LineaVentaTPV.cpp
  Relanzar.cpp
  Serie.cpp
  SerieGuardar.cpp
)

qv_test(business_lines_lines_tests
  SOURCES
    tests/LineaAlmacenGuardarTest.cpp
    tests/LineaAlmacenImportesTest.cpp
    tests/LineaAlmacenTest.cpp
    tests/LineaVentaOpsTest.cpp
    tests/LineaVentaTPVTest.cpp
    tests/LineaVentaTest.cpp
    tests/SerieGuardarTest.cpp
    tests/SerieTest.cpp
  LIBS business_all erp_testing erp_column_roundtrip
)
