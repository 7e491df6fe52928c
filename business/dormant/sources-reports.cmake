# The report helpers: a report's parameter fields and the summary of Office Open XML documents (libzip; the
# area's CMakeLists links it).
list(APPEND QV_AREA_SOURCES
  ParametrosInforme.cpp
  ResumenDocumento.cpp
  ResumenOle.cpp
)

qv_test(business_dormant_reports_tests
  SOURCES
    tests/ParametrosInformeTest.cpp
    tests/ResumenDocumentoTest.cpp
    tests/ResumenOleTest.cpp
  LIBS business_all PkgConfig::LIBZIP
)
