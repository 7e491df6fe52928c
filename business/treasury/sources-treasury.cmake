# Payment terms, banks and accounts, portfolio concepts and movements,
# portfolios, split payments and due dates.
list(APPEND QV_AREA_SOURCES
  Banco.cpp
  Comun.cpp
  Cartera.cpp
  ConceptoCartera.cpp
  CuentaBancaria.cpp
  FormaPago.cpp
  ImportesFP.cpp
  MovimientoCartera.cpp
  Vencimiento.cpp
  VencimientoFactura.cpp
  VencimientoTPV.cpp
  VtoAnticipo.cpp
)

qv_test(business_treasury_treasury_tests
  SOURCES
    tests/FormaPagoTest.cpp
    tests/CarteraTest.cpp
    tests/VencimientoTPVTest.cpp
    tests/FormaPagoOpsTest.cpp
    tests/VencimientoOpsTest.cpp
    tests/TesoreriaRoundTripTest.cpp
  LIBS business_all erp_testing erp_column_roundtrip
)
