# Brands and units, families, VAT, countries, properties and barcodes.
list(APPEND QV_AREA_SOURCES
  CodigoBarras.cpp
  Familia.cpp
  Iva.cpp
  Marca.cpp
  Pais.cpp
  Propiedad.cpp
)

qv_test(business_catalogue_tests
  SOURCES
    tests/SettingsTest.cpp
    tests/MarcaTest.cpp
    tests/FamiliaTest.cpp
    tests/IvaTest.cpp
    tests/PaisTest.cpp
    tests/PropiedadTest.cpp
    tests/CodigoBarrasTest.cpp
  LIBS business_all erp_testing
)
