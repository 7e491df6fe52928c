# The document base and its branches, the outgoing stock document, shipping
# methods, line texts and the sales document list.
list(APPEND QV_AREA_SOURCES
  ConjuntoDocsVenta.cpp
  Documento.cpp
  DocumentoVenta.cpp
  FormaEnvio.cpp
  SalidaAlmacen.cpp
  Texto.cpp
)

qv_test(business_documents_base_tests
  SOURCES
    tests/ConjuntoDocsVentaTest.cpp
    tests/DocumentoTest.cpp
    tests/DocumentoVentaTest.cpp
    tests/FormaEnvioTest.cpp
    tests/SalidaAlmacenTest.cpp
    tests/TextoTest.cpp
  LIBS business_all erp_testing
)
