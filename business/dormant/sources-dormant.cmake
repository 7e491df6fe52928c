# Objects of the ERP library that neither program creates: the terminal
# configuration, appointments, cash movements, direct invoices and transfer
# lines.
list(APPEND QV_AREA_SOURCES
  Cita.cpp
  ConfigFile.cpp
  ConfigFileClaves.cpp
  FacturaDirecta.cpp
  LineaTransferencia.cpp
  MovimientoCaja.cpp
)

qv_test(business_dormant_tests
  SOURCES
    tests/CitaTest.cpp
    tests/CitaOpsTest.cpp
    tests/ConfigFileTest.cpp
    tests/ConfigFileGuardarTest.cpp
    tests/DocumentosTest.cpp
    tests/FacturaDirectaOpsTest.cpp
    tests/LineaTransferenciaTest.cpp
    tests/MovimientoCajaTest.cpp
    tests/MovimientoCajaOpsTest.cpp
  LIBS business_all erp_testing erp_column_roundtrip
)
# The expected files by absolute path: __FILE__ may be relative (ccache with
# a base folder) and the tests run from their build folder.
target_compile_definitions(business_dormant_tests PRIVATE
  QV_DORMANT_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
