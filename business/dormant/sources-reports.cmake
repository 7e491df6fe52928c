# The report helpers: a report's parameter fields, and the summaries of
# Office Open XML documents (libzip, which the area's CMakeLists links) and of
# OLE compound files.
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
