# Point of sale: tills and shifts, locators, departments, sale types,
# output devices, TicketBAI records, set menus, tickets and invoices.
list(APPEND QV_AREA_SOURCES
  Caja.cpp
  Departamento.cpp
  DispositivoSalida.cpp
  FacturaTPV.cpp
  Localizador.cpp
  MenuTPV.cpp
  MonitorCocina.cpp
  OfertasTicket.cpp
  OperacionesTPV.cpp
  Ticket.cpp
  TicketBai.cpp
  TipoVenta.cpp
  Turno.cpp
)

qv_test(business_pos_pos_tests
  SOURCES
    tests/DepartamentoDbTest.cpp
    tests/DispositivosTest.cpp
    tests/DocumentosTPVTest.cpp
    tests/FacturaTPVDbTest.cpp
    tests/LocalizadorDbTest.cpp
    tests/MenuTPVTest.cpp
    tests/PosMaestrosTest.cpp
    tests/TicketBaiTest.cpp
    tests/TicketDbTest.cpp
  LIBS business_all erp_testing erp_column_roundtrip
)
