/*
 * Builds the table that ties the settings of TConfigFile to the places they are kept in: one of
 * the four ini files or two database storages, then a section and a key. An entry also names the
 * block it is saved with, the form its value is written in and where the value comes from, which
 * is a member pointer, a small function for values inside owned objects, or nothing for the two
 * groups that expand to many values. The table holds no values itself, so one copy serves any
 * TConfigFile. The order of the entries is the order of the save, with block A first, then B, then
 * C.
 */
#include "business/dormant/ConfigFileClaves.h"

#include "business/commercial/Perfil.h"
#include "business/dormant/ConfigFile.h"
#include "platform/runtime/Font.h"
#include "platform/runtime/StringList.h"

namespace qv::business::config {

namespace {

// Gives a lambda the exact type EnteroCalculado before it goes into a table entry: the conversion
// happens at the call, so the entry's value source is not built from a lambda's own unnamed type.
// The lambdas passed here capture nothing and read the configuration they are handed, so they see
// the value at the time they are called, not when the table is built. Their int64_t{...} braces
// widen fields such as a uint16_t port number or a bool (true becomes 1) and refuse to compile if
// a field's type could lose values on the way.
constexpr EnteroCalculado EnteroDe(EnteroCalculado f) { return f; }

}  // namespace

// Entries are grouped by the condition they are saved under, not by storage: step 11 puts two
// IniFile3 keys in block B, so they go out with the DBStorage2 settings, and most ini keys sit in
// block C with DBStorage1. A key name alone identifies nothing: IVAAltaArticulo exists under
// Ventas and Compras with a member each, while LocalizadorPorDefecto goes to DBStorage2 and
// IniFile3 from one member. The compiler can't match a key's text to its member, so check both
// when editing. A trailing true marks a path that varies per terminal profile, as in
// Botonera\T01\NumColBotonesArticulo.
const std::vector<Clave>& Claves() {
  // Numbered as the ERP's save runs: 1 to 5 block A, 6 to 30 block B, 31 to
  // 81 block C.
  static const std::vector<Clave> claves = {
      // 1. IniFile1 Sistema
      {Bloque::A, Destino::Ini1, "Sistema", "IPServidor", Forma::Texto, &TConfigFile::IPServidor},
      {Bloque::A, Destino::Ini1, "Sistema", "PortServidor", Forma::Entero, &TConfigFile::PortServidor},
      {Bloque::A, Destino::Ini1, "Sistema", "RutaBD", Forma::Texto, &TConfigFile::Sistema_RutaBD},
      // 2. IniFile2 Sistema
      {Bloque::A, Destino::Ini2, "Sistema", "ConexionDefecto", Forma::Entero, &TConfigFile::ConexionDefecto},
      // 3. IniFile1 General
      {Bloque::A, Destino::Ini1, "General", "ImpresorasImportadas", Forma::Flag, &TConfigFile::ImpresorasImportadas},
      // 4. IniFile3 General
      {Bloque::A, Destino::Ini3, "General", "IDTerminal", Forma::Texto, &TConfigFile::IDTerminal},
      {Bloque::A, Destino::Ini3, "General", "IDPerfilTerminal", Forma::Texto, TextoCalculado{[](const TConfigFile& c) { return c.PerfilTerminal->Codigo; }}},
      // 5. IniFile2 General
      {Bloque::A, Destino::Ini2, "General", "MantenSearchFirstPage", Forma::Flag, &TConfigFile::MantenSearchFirstPage},
      {Bloque::A, Destino::Ini2, "General", "MantenFirstRegBlank", Forma::Flag, &TConfigFile::MantenFirstRegBlank},
      // 6. DBStorage2 General
      {Bloque::B, Destino::Db2, "General", "ConfVisualTerminal", Forma::Flag, &TConfigFile::ConfVisualTerminal},
      {Bloque::B, Destino::Db2, "General", "AmpliarPanelTicketClick", Forma::Flag, &TConfigFile::AmpliarPanelTicketClick},
      // 7. DBStorage2 Botonera
      {Bloque::B, Destino::Db2, "Botonera", "NumColBotonesArticulo", Forma::Entero, &TConfigFile::NumColBotonesArticulo, true},
      {Bloque::B, Destino::Db2, "Botonera", "NumRowBotonesArticulo", Forma::Entero, &TConfigFile::NumRowBotonesArticulo, true},
      {Bloque::B, Destino::Db2, "Botonera", "NumColBotonesGrupo", Forma::Entero, &TConfigFile::NumColBotonesGrupo, true},
      {Bloque::B, Destino::Db2, "Botonera", "NumRowBotonesGrupo", Forma::Entero, &TConfigFile::NumRowBotonesGrupo, true},
      // 8. DBStorage2 FInicial
      {Bloque::B, Destino::Db2, "FInicial", "ButtonCtrlTicketWidth", Forma::Entero, &TConfigFile::ButtonCtrlTicketWidth, true},
      {Bloque::B, Destino::Db2, "FInicial", "ButtonCtrlTicketHeight", Forma::Entero, &TConfigFile::ButtonCtrlTicketHeight, true},
      {Bloque::B, Destino::Db2, "FInicial", "ButtonCtrlTicketFontSize", Forma::Entero, &TConfigFile::ButtonCtrlTicketFontSize, true},
      {Bloque::B, Destino::Db2, "FInicial", "ButtonCtrlSideWidth", Forma::Entero, &TConfigFile::ButtonCtrlSideWidth, true},
      {Bloque::B, Destino::Db2, "FInicial", "ButtonCtrlSideHeight", Forma::Entero, &TConfigFile::ButtonCtrlSideHeight, true},
      {Bloque::B, Destino::Db2, "FInicial", "ButtonCtrlSideFontSize", Forma::Entero, &TConfigFile::ButtonCtrlSideFontSize, true},
      // 9. DBStorage2 General
      {Bloque::B, Destino::Db2, "General", "ImpTicketCobroExpressEfectivo", Forma::Flag, &TConfigFile::ImpTicketCobroExpressEfectivo},
      {Bloque::B, Destino::Db2, "General", "ImpTicketCobroExpressTarjeta", Forma::Flag, &TConfigFile::ImpTicketCobroExpressTarjeta},
      {Bloque::B, Destino::Db2, "General", "AbrirCajonSoloContado", Forma::Flag, &TConfigFile::AbrirCajonSoloContado},
      {Bloque::B, Destino::Db2, "General", "MaxMinTicketAparcado", Forma::Entero, &TConfigFile::MaxMinTicketAparcado},
      {Bloque::B, Destino::Db2, "General", "MostrarSelecLocalizadorDefecto", Forma::Flag, &TConfigFile::MostrarSelecLocalizadorDefecto},
      // 10. DBStorage2 Localizadores
      {Bloque::B, Destino::Db2, "Localizadores", "LocalizadorPorDefecto", Forma::Texto, &TConfigFile::LocalizadorPorDefecto},
      {Bloque::B, Destino::Db2, "Localizadores", "PedirComensalesSiCero", Forma::Flag, &TConfigFile::PedirComensalesSiCero},
      // 11. IniFile3 Localizadores
      {Bloque::B, Destino::Ini3, "Localizadores", "LocalizadorPorDefecto", Forma::Texto, &TConfigFile::LocalizadorPorDefecto},
      {Bloque::B, Destino::Ini3, "Localizadores", "RecordarUltimoSalon", Forma::Flag, &TConfigFile::RecordarUltimoSalon},
      // 12. DBStorage2 General
      {Bloque::B, Destino::Db2, "General", "EliminarComandaCerrarVenta", Forma::Flag, &TConfigFile::EliminarComandaCerrarVenta},
      {Bloque::B, Destino::Db2, "General", "AparcarAlComandar", Forma::Flag, &TConfigFile::AparcarAlComandar},
      {Bloque::B, Destino::Db2, "General", "AparcarAlImprimirCuenta", Forma::Flag, &TConfigFile::AparcarAlImprimirCuenta},
      {Bloque::B, Destino::Db2, "General", "AparcarAlCambiarLocalizador", Forma::Flag, &TConfigFile::AparcarAlCambiarLocalizador},
      {Bloque::B, Destino::Db2, "General", "ComandarAlCambiarLocalizador", Forma::Flag, &TConfigFile::ComandarAlCambiarLocalizador},
      {Bloque::B, Destino::Db2, "General", "ConsolidarTicketAlImprimirCuenta", Forma::Flag, &TConfigFile::ConsolidarTicketAlImprimirCuenta},
      {Bloque::B, Destino::Db2, "General", "ImprimirBonosCierreTicket", Forma::Flag, &TConfigFile::ImprimirBonosCierreTicket},
      {Bloque::B, Destino::Db2, "General", "PedirReferenciaNuevaComanda", Forma::Flag, &TConfigFile::PedirReferenciaNuevaComanda},
      {Bloque::B, Destino::Db2, "General", "IvaIncPrecios", Forma::Flag, &TConfigFile::IvaIncPrecios},
      {Bloque::B, Destino::Db2, "General", "RecIncPrecios", Forma::Flag, &TConfigFile::RecIncPrecios},
      {Bloque::B, Destino::Db2, "General", "NDecimales", Forma::Entero, &TConfigFile::NDecimales},
      {Bloque::B, Destino::Db2, "General", "VentanaVentasAlt", Forma::Flag, &TConfigFile::VentanaVentasAlt, true},
      {Bloque::B, Destino::Db2, "General", "LVTicketFontSize", Forma::Entero, &TConfigFile::LVTicketFontSize, true},
      // 13. DBStorage2 General
      {Bloque::B, Destino::Db2, "General", "ColumnasVisiblesLVTicket", Forma::Lista, &TConfigFile::ColumnasVisiblesLVTicket, true},
      // 14. DBStorage2 Ventas
      {Bloque::B, Destino::Db2, "Ventas", "IVAAltaArticulo", Forma::Entero, &TConfigFile::Ventas_IVAAltaArticulo},
      // 15. DBStorage2 Compras
      {Bloque::B, Destino::Db2, "Compras", "IVAAltaArticulo", Forma::Entero, &TConfigFile::Compras_IVAAltaArticulo},
      // 16. DBStorage2 IVAFree
      {Bloque::B, Destino::Db2, "IVAFree", "Enabled", Forma::Flag, &TConfigFile::IVAFree_Enabled},
      {Bloque::B, Destino::Db2, "IVAFree", "Serie", Forma::Entero, &TConfigFile::IVAFree_Serie},
      {Bloque::B, Destino::Db2, "IVAFree", "GUIDDelegacion", Forma::Texto, &TConfigFile::GUIDDelegacion},
      {Bloque::B, Destino::Db2, "IVAFree", "Usuario", Forma::Texto, &TConfigFile::Usuario},
      {Bloque::B, Destino::Db2, "IVAFree", "Password", Forma::Texto, &TConfigFile::IVAFree_Password},
      // 17. DBStorage2 Comanda
      {Bloque::B, Destino::Db2, "Comanda", "GenerarNumComanda", Forma::Flag, &TConfigFile::GenerarNumComanda},
      {Bloque::B, Destino::Db2, "Comanda", "ReiniciarApTurno", Forma::Flag, &TConfigFile::ReiniciarApTurno},
      // 18. DBStorage2 General
      {Bloque::B, Destino::Db2, "General", "CerrarMenuAlCompletar", Forma::Flag, &TConfigFile::CerrarMenuAlCompletar},
      {Bloque::B, Destino::Db2, "General", "ForzarOrden", Forma::Flag, &TConfigFile::ForzarOrden},
      {Bloque::B, Destino::Db2, "General", "MaximoOrden", Forma::Entero, &TConfigFile::MaximoOrden},
      // 19. DBStorage2 Localizadores
      {Bloque::B, Destino::Db2, "Localizadores", "MostrarTiempoTicketAparcado", Forma::Flag, &TConfigFile::MostrarTiempoTicketAparcado},
      // 20. DBStorage2 EMAIL
      {Bloque::B, Destino::Db2, "EMAIL", "SMTPRemitente", Forma::Texto, &TConfigFile::SMTPRemitente},
      {Bloque::B, Destino::Db2, "EMAIL", "SMTPDireccion", Forma::Texto, &TConfigFile::SMTPDireccion},
      {Bloque::B, Destino::Db2, "EMAIL", "SMTPUsuario", Forma::Texto, &TConfigFile::SMTPUsuario},
      {Bloque::B, Destino::Db2, "EMAIL", "SMTPHost", Forma::Texto, &TConfigFile::SMTPHost},
      {Bloque::B, Destino::Db2, "EMAIL", "SMTPPort", Forma::Entero, &TConfigFile::SMTPPort},
      {Bloque::B, Destino::Db2, "EMAIL", "SMTPContentType", Forma::Texto, &TConfigFile::SMTPContentType},
      {Bloque::B, Destino::Db2, "EMAIL", "SMTPPassword", Forma::TextoUUE, &TConfigFile::SMTPPassword},
      {Bloque::B, Destino::Db2, "EMAIL", "SMTPAuth", Forma::Flag, &TConfigFile::SMTPAuth},
      {Bloque::B, Destino::Db2, "EMAIL", "SMTPTLS", Forma::Flag, &TConfigFile::SMTPTLS},
      {Bloque::B, Destino::Db2, "EMAIL", "EmailNotificaciones", Forma::Texto, &TConfigFile::EmailNotificaciones},
      {Bloque::B, Destino::Db2, "EMAIL", "EnviarCierreTurno", Forma::Flag, &TConfigFile::EnviarCierreTurno},
      {Bloque::B, Destino::Db2, "EMAIL", "EnviarCierreCaja", Forma::Flag, &TConfigFile::EnviarCierreCaja},
      {Bloque::B, Destino::Db2, "EMAIL", "ImprimirCierreTurno", Forma::Flag, &TConfigFile::ImprimirCierreTurno},
      {Bloque::B, Destino::Db2, "EMAIL", "ImprimirCierreCaja", Forma::Flag, &TConfigFile::ImprimirCierreCaja},
      {Bloque::B, Destino::Db2, "EMAIL", "FormatoTicket", Forma::Texto, &TConfigFile::EMAIL_FormatoTicket},
      {Bloque::B, Destino::Db2, "EMAIL", "FormatoFactura", Forma::Texto, &TConfigFile::EMAIL_FormatoFactura},
      // 21. DBStorage2 Varios
      {Bloque::B, Destino::Db2, "Varios", "ButtonArtFontSize", Forma::Entero, &TConfigFile::ButtonArtFontSize, true},
      // 22. DBStorage2 Tandemora
      {Bloque::B, Destino::Db2, "Tandemora", "Delegacion", Forma::Entero, &TConfigFile::Delegacion},
      {Bloque::B, Destino::Db2, "Tandemora", "Serie", Forma::Entero, &TConfigFile::Tandemora_Serie},
      {Bloque::B, Destino::Db2, "Tandemora", "TotalDelegaciones", Forma::Entero, &TConfigFile::TotalDelegaciones},
      {Bloque::B, Destino::Db2, "Tandemora", "NClienteInicial", Forma::Entero, &TConfigFile::NClienteInicial},
      {Bloque::B, Destino::Db2, "Tandemora", "NClienteFinal", Forma::Entero, &TConfigFile::NClienteFinal},
      // 23. DBStorage2 General
      {Bloque::B, Destino::Db2, "General", "PedirPasswordEmpleado", Forma::Flag, &TConfigFile::PedirPasswordEmpleado},
      {Bloque::B, Destino::Db2, "General", "PermitirCobroSoloMismoEmpleado", Forma::Flag, &TConfigFile::PermitirCobroSoloMismoEmpleado},
      // 24. DBStorage2 DateTime
      {Bloque::B, Destino::Db2, "DateTime", "ServerName", Forma::Texto, &TConfigFile::ServerName},
      {Bloque::B, Destino::Db2, "DateTime", "ServerPort", Forma::Entero, &TConfigFile::ServerPort},
      {Bloque::B, Destino::Db2, "DateTime", "CheckOnTurno", Forma::Flag, &TConfigFile::CheckOnTurno},
      // 25. DBStorage2 AvisoCodigoNoExiste
      {Bloque::B, Destino::Db2, "AvisoCodigoNoExiste", "FileName", Forma::Texto, &TConfigFile::FileName},
      {Bloque::B, Destino::Db2, "AvisoCodigoNoExiste", "Enabled", Forma::Flag, &TConfigFile::AvisoCodigoNoExiste_Enabled},
      // 26. DBStorage2 TicketBai
      {Bloque::B, Destino::Db2, "TicketBai", "Activado", Forma::Flag, &TConfigFile::TicketBai_Activado},
      {Bloque::B, Destino::Db2, "TicketBai", "TipoCertificado", Forma::Texto, &TConfigFile::TipoCertificado},
      {Bloque::B, Destino::Db2, "TicketBai", "CertFile", Forma::Texto, &TConfigFile::CertFile},
      {Bloque::B, Destino::Db2, "TicketBai", "KeyFile", Forma::Texto, &TConfigFile::KeyFile},
      {Bloque::B, Destino::Db2, "TicketBai", "CertPass", Forma::TextoUUE, &TConfigFile::CertPass},
      {Bloque::B, Destino::Db2, "TicketBai", "AlmacenXML", Forma::Texto, &TConfigFile::AlmacenXML},
      {Bloque::B, Destino::Db2, "TicketBai", "Provincia", Forma::Texto, &TConfigFile::Provincia},
      // 27. DBStorage2 Log
      {Bloque::B, Destino::Db2, "Log", "Enabled", Forma::Flag, &TConfigFile::Log_Enabled},
      // 28. DBStorage2 LogOper
      {Bloque::B, Destino::Db2, "LogOper", "Oper", Forma::Lista, &TConfigFile::LogOper},
      {Bloque::B, Destino::Db2, "LogObj", "Obj", Forma::Lista, &TConfigFile::LogObj},
      // 29. DBStorage2 Fidelizacion
      {Bloque::B, Destino::Db2, "Fidelizacion", "ConsolidarSaldoFideCentral", Forma::Flag, &TConfigFile::ConsolidarSaldoFideCentral},
      {Bloque::B, Destino::Db2, "Fidelizacion", "PedirFidelizacionCierreTicket", Forma::Flag, &TConfigFile::PedirFidelizacionCierreTicket},
      // 30. DBStorage2 ReservasOnline
      {Bloque::B, Destino::Db2, "ReservasOnline", "Activado", Forma::Flag, &TConfigFile::ReservasOnline_Activado},
      {Bloque::B, Destino::Db2, "ReservasOnline", "ApiKey", Forma::Texto, &TConfigFile::ApiKey},
      {Bloque::B, Destino::Db2, "ReservasOnline", "UserId", Forma::Texto, &TConfigFile::UserId},
      {Bloque::B, Destino::Db2, "ReservasOnline", "CalendarId", Forma::Texto, &TConfigFile::CalendarId},
      {Bloque::B, Destino::Db2, "ReservasOnline", "HoraInicio", Forma::FechaHora, &TConfigFile::HoraInicio},
      {Bloque::B, Destino::Db2, "ReservasOnline", "HoraFinal", Forma::FechaHora, &TConfigFile::HoraFinal},
      {Bloque::B, Destino::Db2, "ReservasOnline", "Rango", Forma::Texto, &TConfigFile::Rango},
      {Bloque::B, Destino::Db2, "ReservasOnline", "PreguntaNombre", Forma::Texto, &TConfigFile::PreguntaNombre},
      {Bloque::B, Destino::Db2, "ReservasOnline", "PreguntaTlf", Forma::Texto, &TConfigFile::PreguntaTlf},
      {Bloque::B, Destino::Db2, "ReservasOnline", "Duracion", Forma::Texto, &TConfigFile::Duracion},
      {Bloque::B, Destino::Db2, "ReservasOnline", "MaxReservasIntervalo", Forma::Entero, &TConfigFile::MaxReservasIntervalo},
      {Bloque::B, Destino::Db2, "ReservasOnline", "PaxIntervalo", Forma::Entero, &TConfigFile::PaxIntervalo},
      {Bloque::B, Destino::Db2, "ReservasOnline", "MaxPax", Forma::Entero, &TConfigFile::MaxPax},
      // 31. IniFile4 TPVFont
      {Bloque::C, Destino::Ini4, "TPVFont", "Name", Forma::Texto, TextoCalculado{[](const TConfigFile& c) { return c.TPVFont->Name; }}},
      {Bloque::C, Destino::Ini4, "TPVFont", "Color", Forma::Entero, EnteroDe([](const TConfigFile& c) { return int64_t{c.TPVFont->Color}; })},
      {Bloque::C, Destino::Ini4, "TPVFont", "Size", Forma::Entero, EnteroDe([](const TConfigFile& c) { return int64_t{c.TPVFont->Size}; })},
      {Bloque::C, Destino::Ini4, "TPVFont", "Style", Forma::Entero, EnteroDe([](const TConfigFile& c) { return int64_t{c.TPVFont->Style.Bits()}; })},
      // 32. IniFile3 Varios
      {Bloque::C, Destino::Ini3, "Varios", "LocalizadoresFont_Name", Forma::Texto, TextoCalculado{[](const TConfigFile& c) { return c.LocalizadoresFont->Name; }}},
      {Bloque::C, Destino::Ini3, "Varios", "LocalizadoresFont_Color", Forma::Entero, EnteroDe([](const TConfigFile& c) { return int64_t{c.LocalizadoresFont->Color}; })},
      {Bloque::C, Destino::Ini3, "Varios", "LocalizadoresFont_Size", Forma::Entero, EnteroDe([](const TConfigFile& c) { return int64_t{c.LocalizadoresFont->Size}; })},
      {Bloque::C, Destino::Ini3, "Varios", "LocalizadoresFont_Style", Forma::Entero, EnteroDe([](const TConfigFile& c) { return int64_t{c.LocalizadoresFont->Style.Bits()}; })},
      // 33. DBStorage1 General
      {Bloque::C, Destino::Db1, "General", "MostrarEtiquetas", Forma::Flag, &TConfigFile::MostrarEtiquetas},
      // 34. IniFile4 Caja
      {Bloque::C, Destino::Ini4, "Caja", "Codigo", Forma::Entero, &TConfigFile::Codigo},
      {Bloque::C, Destino::Ini4, "Caja", "CajaPrincipal", Forma::Flag, &TConfigFile::CajaPrincipal},
      {Bloque::C, Destino::Ini4, "Caja", "ClienteContado", Forma::Entero, &TConfigFile::ClienteContado},
      {Bloque::C, Destino::Ini4, "Caja", "ClienteFacturacion", Forma::Entero, &TConfigFile::ClienteFacturacion},
      // 35. IniFile4 Varios
      {Bloque::C, Destino::Ini4, "Varios", "FacturaDefecto", Forma::Entero, &TConfigFile::FacturaDefecto},
      // 36. DBStorage1 Varios
      {Bloque::C, Destino::Db1, "Varios", "FormaPagoDefecto", Forma::Entero, &TConfigFile::FormaPagoDefecto},
      // 37. IniFile3 Localizadores
      {Bloque::C, Destino::Ini3, "Localizadores", "Salon", Forma::Entero, &TConfigFile::Salon},
      // 38. DBStorage1 General
      {Bloque::C, Destino::Db1, "General", "TodosTicketsAparcados", Forma::Flag, &TConfigFile::TodosTicketsAparcados},
      // 39. DBStorage1 Varios
      {Bloque::C, Destino::Db1, "Varios", "ActivarOfertas", Forma::Flag, &TConfigFile::ActivarOfertas},
      {Bloque::C, Destino::Db1, "Varios", "CamareroPorDefecto", Forma::Flag, &TConfigFile::CamareroPorDefecto},
      {Bloque::C, Destino::Db1, "Varios", "TarifaCliente", Forma::Flag, &TConfigFile::TarifaCliente},
      // 40. DBStorage1 Marvino
      {Bloque::C, Destino::Db1, "Marvino", "IPServidorBD", Forma::Texto, &TConfigFile::IPServidorBD},
      {Bloque::C, Destino::Db1, "Marvino", "PortServidorBD", Forma::Entero, &TConfigFile::PortServidorBD},
      {Bloque::C, Destino::Db1, "Marvino", "RutaBD", Forma::Texto, &TConfigFile::Marvino_RutaBD},
      {Bloque::C, Destino::Db1, "Marvino", "Mascara_Cargo", Forma::Texto, &TConfigFile::Mascara_Cargo},
      // 41. DBStorage1 Marvino_CliGasto
      {Bloque::C, Destino::Db1, "Marvino_CliGasto", "", Forma::ClientesGasto, std::monostate{}},
      // 42. IniFile3 General
      {Bloque::C, Destino::Ini3, "General", "ReportsPath", Forma::Texto, &TConfigFile::ReportsPath},
      {Bloque::C, Destino::Ini3, "General", "CustomReportsPath", Forma::Texto, &TConfigFile::CustomReportsPath},
      // 43. IniFile4 Impresoras
      {Bloque::C, Destino::Ini4, "Impresoras", "PreserveCRRptSettings", Forma::Flag, &TConfigFile::PreserveCRRptSettings},
      // 44. IniFile3 Impresoras
      {Bloque::C, Destino::Ini3, "Impresoras", "CodigoImpTickets", Forma::Texto, &TConfigFile::CodigoImpTickets},
      {Bloque::C, Destino::Ini3, "Impresoras", "CodigoImpFacturas", Forma::Texto, &TConfigFile::CodigoImpFacturas},
      // 45. IniFile1 Impresoras
      {Bloque::C, Destino::Ini1, "Impresoras", "FormatoTicket", Forma::Texto, &TConfigFile::Impresoras_FormatoTicket},
      {Bloque::C, Destino::Ini1, "Impresoras", "FormatoTicketBorrador", Forma::Texto, &TConfigFile::FormatoTicketBorrador},
      {Bloque::C, Destino::Ini1, "Impresoras", "FormatoTicketRegalo", Forma::Texto, &TConfigFile::FormatoTicketRegalo},
      {Bloque::C, Destino::Ini1, "Impresoras", "FormatoResumenTicket", Forma::Texto, &TConfigFile::FormatoResumenTicket},
      {Bloque::C, Destino::Ini1, "Impresoras", "FormatoResumenCierreCaja", Forma::Texto, &TConfigFile::FormatoResumenCierreCaja},
      {Bloque::C, Destino::Ini1, "Impresoras", "FormatoResumenCierreTurno", Forma::Texto, &TConfigFile::FormatoResumenCierreTurno},
      {Bloque::C, Destino::Ini1, "Impresoras", "FormatoVale", Forma::Texto, &TConfigFile::FormatoVale},
      {Bloque::C, Destino::Ini1, "Impresoras", "FormatoMvtoCaja", Forma::Texto, &TConfigFile::FormatoMvtoCaja},
      {Bloque::C, Destino::Ini1, "Impresoras", "FormatoResumenIVA", Forma::Texto, &TConfigFile::FormatoResumenIVA},
      {Bloque::C, Destino::Ini1, "Impresoras", "FormatoFactura", Forma::Texto, &TConfigFile::Impresoras_FormatoFactura},
      {Bloque::C, Destino::Ini1, "Impresoras", "ParaTickets", Forma::Texto, &TConfigFile::ParaTickets},
      {Bloque::C, Destino::Ini1, "Impresoras", "ParaFacturas", Forma::Texto, &TConfigFile::ParaFacturas},
      {Bloque::C, Destino::Ini1, "Impresoras", "CopiasTicket", Forma::Entero, &TConfigFile::CopiasTicket},
      // 46. IniFile2 Impresoras
      {Bloque::C, Destino::Ini2, "Impresoras", "AperturaCajon", Forma::Texto, &TConfigFile::AperturaCajon},
      {Bloque::C, Destino::Ini2, "Impresoras", "AbrirCajonCierreTicket", Forma::Flag, &TConfigFile::AbrirCajonCierreTicket},
      {Bloque::C, Destino::Ini2, "Impresoras", "PuertoCajon", Forma::Texto, &TConfigFile::PuertoCajon},
      {Bloque::C, Destino::Ini2, "Impresoras", "SecuenciaCortePapel", Forma::Texto, &TConfigFile::SecuenciaCortePapel},
      {Bloque::C, Destino::Ini2, "Impresoras", "CortarPapelFinTicket", Forma::Flag, &TConfigFile::CortarPapelFinTicket},
      // 47. IniFile3 Comanda
      {Bloque::C, Destino::Ini3, "Comanda", "ImprimirCambioLocalizador", Forma::Flag, &TConfigFile::ImprimirCambioLocalizador},
      // 48. IniFile3 Impresoras
      {Bloque::C, Destino::Ini3, "Impresoras", "ParaEtiqClientes", Forma::Texto, &TConfigFile::ParaEtiqClientes},
      {Bloque::C, Destino::Ini3, "Impresoras", "Informes", Forma::Texto, &TConfigFile::Informes},
      // 49. DBStorage1 A3
      {Bloque::C, Destino::Db1, "A3", "DigitosCC", Forma::Entero, &TConfigFile::DigitosCC},
      {Bloque::C, Destino::Db1, "A3", "CCArtVentaDefecto", Forma::Texto, &TConfigFile::CCArtVentaDefecto},
      {Bloque::C, Destino::Db1, "A3", "CCArtCompraDefecto", Forma::Texto, &TConfigFile::CCArtCompraDefecto},
      // 50. DBStorage1 Varios
      {Bloque::C, Destino::Db1, "Varios", "DiasVales", Forma::Entero, &TConfigFile::DiasVales},
      {Bloque::C, Destino::Db1, "Varios", "MaxCantidad", Forma::Real, &TConfigFile::MaxCantidad},
      {Bloque::C, Destino::Db1, "Varios", "ModoBusquedaArt", Forma::Entero, &TConfigFile::ModoBusquedaArt},
      {Bloque::C, Destino::Db1, "Varios", "PunteroRaton", Forma::Flag, &TConfigFile::PunteroRaton},
      {Bloque::C, Destino::Db1, "Varios", "PedirTarifaLibre", Forma::Flag, &TConfigFile::PedirTarifaLibre},
      {Bloque::C, Destino::Db1, "Varios", "AvisoStockMin", Forma::Flag, &TConfigFile::AvisoStockMin},
      {Bloque::C, Destino::Db1, "Varios", "HoraInicialTS", Forma::FechaHora, &TConfigFile::HoraInicialTS},
      {Bloque::C, Destino::Db1, "Varios", "HoraFinalTS", Forma::FechaHora, &TConfigFile::HoraFinalTS},
      {Bloque::C, Destino::Db1, "Varios", "TarifasEspeciales", Forma::Flag, &TConfigFile::TarifasEspeciales},
      {Bloque::C, Destino::Db1, "Varios", "MostrarUltimaVenta", Forma::Flag, &TConfigFile::MostrarUltimaVenta},
      {Bloque::C, Destino::Db1, "Varios", "AvisarCambioLocalizador", Forma::Flag, &TConfigFile::AvisarCambioLocalizador},
      {Bloque::C, Destino::Db1, "Varios", "PedirCamareroCierreTicket", Forma::Flag, &TConfigFile::PedirCamareroCierreTicket},
      {Bloque::C, Destino::Db1, "Varios", "ModoCombinadoRapido", Forma::Flag, &TConfigFile::ModoCombinadoRapido},
      {Bloque::C, Destino::Db1, "Varios", "AcumulaCantidadesLineaTicket", Forma::Flag, &TConfigFile::AcumulaCantidadesLineaTicket},
      {Bloque::C, Destino::Db1, "Varios", "SubFamiliaServicios", Forma::Texto, &TConfigFile::SubFamiliaServicios},
      // 51. DBStorage1 Agenda
      {Bloque::C, Destino::Db1, "Agenda", "RangoAgendaMM", Forma::Entero, &TConfigFile::RangoAgendaMM},
      {Bloque::C, Destino::Db1, "Agenda", "HoraInicioAgenda", Forma::FechaHora, &TConfigFile::HoraInicioAgenda},
      {Bloque::C, Destino::Db1, "Agenda", "HoraFinAgenda", Forma::FechaHora, &TConfigFile::HoraFinAgenda},
      {Bloque::C, Destino::Db1, "Agenda", "AntelacionCumple", Forma::Entero, &TConfigFile::AntelacionCumple},
      {Bloque::C, Destino::Db1, "Agenda", "AvisoCumple", Forma::Flag, &TConfigFile::AvisoCumple},
      {Bloque::C, Destino::Db1, "Agenda", "CitasAgendaFontSize", Forma::Entero, &TConfigFile::CitasAgendaFontSize},
      {Bloque::C, Destino::Db1, "Agenda", "SolaparCitas", Forma::Flag, &TConfigFile::SolaparCitas},
      {Bloque::C, Destino::Db1, "Agenda", "GoogleCalendarEnabled", Forma::Flag, &TConfigFile::GoogleCalendarEnabled},
      {Bloque::C, Destino::Db1, "Agenda", "GoogleAuthCode", Forma::Texto, &TConfigFile::GoogleAuthCode},
      {Bloque::C, Destino::Db1, "Agenda", "GoogleTokenRefresh", Forma::Texto, &TConfigFile::GoogleTokenRefresh},
      // 52. IniFile3 Visor
      {Bloque::C, Destino::Ini3, "Visor", "UsarVisor", Forma::Flag, &TConfigFile::UsarVisor},
      {Bloque::C, Destino::Ini3, "Visor", "VisorColCount", Forma::Entero, &TConfigFile::VisorColCount},
      {Bloque::C, Destino::Ini3, "Visor", "VisorRowCount", Forma::Entero, &TConfigFile::VisorRowCount},
      {Bloque::C, Destino::Ini3, "Visor", "VisorPuerto", Forma::Texto, &TConfigFile::VisorPuerto},
      // 53. DBStorage1 Visor
      {Bloque::C, Destino::Db1, "Visor", "VisorLinea1Bienvenida", Forma::Texto, &TConfigFile::VisorLinea1Bienvenida},
      {Bloque::C, Destino::Db1, "Visor", "VisorLinea2Bienvenida", Forma::Texto, &TConfigFile::VisorLinea2Bienvenida},
      {Bloque::C, Destino::Db1, "Visor", "VisorLinea1Venta", Forma::Texto, &TConfigFile::VisorLinea1Venta},
      {Bloque::C, Destino::Db1, "Visor", "VisorLinea2Venta", Forma::Texto, &TConfigFile::VisorLinea2Venta},
      {Bloque::C, Destino::Db1, "Visor", "VisorLinea1Total", Forma::Texto, &TConfigFile::VisorLinea1Total},
      {Bloque::C, Destino::Db1, "Visor", "VisorLinea2Total", Forma::Texto, &TConfigFile::VisorLinea2Total},
      {Bloque::C, Destino::Db1, "Visor", "VisorLinea1Devolucion", Forma::Texto, &TConfigFile::VisorLinea1Devolucion},
      {Bloque::C, Destino::Db1, "Visor", "VisorLinea2Devolucion", Forma::Texto, &TConfigFile::VisorLinea2Devolucion},
      // 54. IniFile3 Varios
      {Bloque::C, Destino::Ini3, "Varios", "OcultarGruposVacios", Forma::Flag, &TConfigFile::OcultarGruposVacios},
      // 55. IniFile4 Operativa
      {Bloque::C, Destino::Ini4, "Operativa", "UltimoUsuario", Forma::Texto, &TConfigFile::UltimoUsuario},
      {Bloque::C, Destino::Ini4, "Operativa", "UltimaFecha", Forma::Fecha, &TConfigFile::UltimaFecha},
      {Bloque::C, Destino::Ini4, "Operativa", "UltimoTurno", Forma::Entero, &TConfigFile::UltimoTurno},
      {Bloque::C, Destino::Ini4, "Operativa", "UltimaCaja", Forma::Entero, &TConfigFile::UltimaCaja},
      {Bloque::C, Destino::Ini4, "Operativa", "ModoLVSelecTicketAparcado", Forma::Entero, &TConfigFile::ModoLVSelecTicketAparcado},
      // 56. IniFile4 General
      {Bloque::C, Destino::Ini4, "General", "ActivarTodosDesglosesTPV", Forma::Flag, &TConfigFile::ActivarTodosDesglosesTPV},
      // 57. IniFile3 Balanza
      {Bloque::C, Destino::Ini3, "Balanza", "Activada", Forma::Flag, &TConfigFile::Activada},
      // 58. IniFile3 BalanzaComSettings
      {Bloque::C, Destino::Ini3, "BalanzaComSettings", "ComNumber", Forma::Entero, EnteroDe([](const TConfigFile& c) { return int64_t{c.BalanzaComSettings->ComNumber}; })},
      {Bloque::C, Destino::Ini3, "BalanzaComSettings", "Baud", Forma::Entero, EnteroDe([](const TConfigFile& c) { return int64_t{c.BalanzaComSettings->Baud}; })},
      {Bloque::C, Destino::Ini3, "BalanzaComSettings", "DataBits", Forma::Entero, EnteroDe([](const TConfigFile& c) { return int64_t{c.BalanzaComSettings->DataBits}; })},
      {Bloque::C, Destino::Ini3, "BalanzaComSettings", "StopBits", Forma::Entero, EnteroDe([](const TConfigFile& c) { return int64_t{c.BalanzaComSettings->StopBits}; })},
      {Bloque::C, Destino::Ini3, "BalanzaComSettings", "Parity", Forma::Entero, EnteroDe([](const TConfigFile& c) { return int64_t{c.BalanzaComSettings->Parity}; })},
      {Bloque::C, Destino::Ini3, "BalanzaComSettings", "SendChar", Forma::Texto, TextoCalculado{[](const TConfigFile& c) { return c.BalanzaComSettings->SendChar; }}},
      {Bloque::C, Destino::Ini3, "BalanzaComSettings", "TriggerChar", Forma::Entero, EnteroDe([](const TConfigFile& c) { return int64_t{c.BalanzaComSettings->TriggerChar}; })},
      {Bloque::C, Destino::Ini3, "BalanzaComSettings", "TimeOut", Forma::Entero, EnteroDe([](const TConfigFile& c) { return int64_t{c.BalanzaComSettings->TimeOut}; })},
      {Bloque::C, Destino::Ini3, "BalanzaComSettings", "ASCII7", Forma::Flag, EnteroDe([](const TConfigFile& c) { return int64_t{c.BalanzaComSettings->ASCII7}; })},
      // 59. DBStorage1 Balanza
      {Bloque::C, Destino::Db1, "Balanza", "Magnitudes", Forma::ListaComas, &TConfigFile::Magnitudes},
      {Bloque::C, Destino::Db1, "Balanza", "Prefijos", Forma::ListaComas, &TConfigFile::Prefijos},
      {Bloque::C, Destino::Db1, "Balanza", "PosIniArtEANBal", Forma::Entero, &TConfigFile::PosIniArtEANBal},
      {Bloque::C, Destino::Db1, "Balanza", "PosFinArtEANBal", Forma::Entero, &TConfigFile::PosFinArtEANBal},
      {Bloque::C, Destino::Db1, "Balanza", "PosIniImporteEANBal", Forma::Entero, &TConfigFile::PosIniImporteEANBal},
      {Bloque::C, Destino::Db1, "Balanza", "PosFinImporteEANBal", Forma::Entero, &TConfigFile::PosFinImporteEANBal},
      {Bloque::C, Destino::Db1, "Balanza", "RecalcularCantidadEANBal", Forma::Flag, &TConfigFile::RecalcularCantidadEANBal},
      // 60. IniFile3 ImpresorasTickets
      {Bloque::C, Destino::Ini3, "ImpresorasTickets", "", Forma::Impresoras, std::monostate{}},
      // 61. DBStorage1 General
      {Bloque::C, Destino::Db1, "General", "AlmacenArtDef", Forma::Texto, &TConfigFile::AlmacenArtDef},
      // 62. DBStorage1 Stock
      {Bloque::C, Destino::Db1, "Stock", "StockPropDinTPV", Forma::Entero, &TConfigFile::StockPropDinTPV},
      // 63. IniFile3 CashKeeper
      {Bloque::C, Destino::Ini3, "CashKeeper", "Activado", Forma::Flag, &TConfigFile::CashKeeper_Activado},
      // 64. IniFile3 CashKeeper1000
      {Bloque::C, Destino::Ini3, "CashKeeper1000", "Activado", Forma::Flag, &TConfigFile::CashKeeper1000_Activado},
      // 65. IniFile3 CashKeeper
      {Bloque::C, Destino::Ini3, "CashKeeper", "IP", Forma::Texto, &TConfigFile::CashKeeper_IP},
      {Bloque::C, Destino::Ini3, "CashKeeper", "HostPort", Forma::Entero, &TConfigFile::HostPort},
      {Bloque::C, Destino::Ini3, "CashKeeper", "BackOfficePort", Forma::Entero, &TConfigFile::BackOfficePort},
      {Bloque::C, Destino::Ini3, "CashKeeper", "Semilla", Forma::Texto, &TConfigFile::Semilla},
      // 66. IniFile3 CajonesPortamonedas
      {Bloque::C, Destino::Ini3, "CajonesPortamonedas", "CajonWarningTime", Forma::Entero, &TConfigFile::CajonWarningTime},
      // 67. IniFile3 CashDro
      {Bloque::C, Destino::Ini3, "CashDro", "Activado", Forma::Flag, &TConfigFile::CashDro_Activado},
      {Bloque::C, Destino::Ini3, "CashDro", "PathRequest", Forma::Texto, &TConfigFile::PathRequest},
      {Bloque::C, Destino::Ini3, "CashDro", "PathResponse", Forma::Texto, &TConfigFile::PathResponse},
      {Bloque::C, Destino::Ini3, "CashDro", "CambioAuto", Forma::Flag, &TConfigFile::CambioAuto},
      // 68. IniFile3 SmartTill
      {Bloque::C, Destino::Ini3, "SmartTill", "Activado", Forma::Flag, &TConfigFile::SmartTill_Activado},
      {Bloque::C, Destino::Ini3, "SmartTill", "Path", Forma::Texto, &TConfigFile::SmartTill_Path},
      {Bloque::C, Destino::Ini3, "SmartTill", "Debug", Forma::Flag, &TConfigFile::Debug},
      {Bloque::C, Destino::Ini3, "SmartTill", "SegundoPlano", Forma::Flag, &TConfigFile::SegundoPlano},
      // 69. IniFile3 CashDroWS
      {Bloque::C, Destino::Ini3, "CashDroWS", "Activado", Forma::Flag, &TConfigFile::CashDroWS_Activado},
      {Bloque::C, Destino::Ini3, "CashDroWS", "IP", Forma::Texto, &TConfigFile::CashDroWS_IP},
      {Bloque::C, Destino::Ini3, "CashDroWS", "User", Forma::Texto, &TConfigFile::User},
      {Bloque::C, Destino::Ini3, "CashDroWS", "Password", Forma::Texto, &TConfigFile::CashDroWS_Password},
      {Bloque::C, Destino::Ini3, "CashDroWS", "Terminal", Forma::Texto, &TConfigFile::CashDroWS_Terminal},
      {Bloque::C, Destino::Ini3, "CashDroWS", "ConceptoEntrada", Forma::Entero, &TConfigFile::ConceptoEntrada},
      {Bloque::C, Destino::Ini3, "CashDroWS", "ConceptoSalida", Forma::Entero, &TConfigFile::ConceptoSalida},
      // 70. IniFile3 Cashlogy
      {Bloque::C, Destino::Ini3, "Cashlogy", "Activado", Forma::Flag, &TConfigFile::Cashlogy_Activado},
      {Bloque::C, Destino::Ini3, "Cashlogy", "Path", Forma::Texto, &TConfigFile::Cashlogy_Path},
      {Bloque::C, Destino::Ini3, "Cashlogy", "Port", Forma::Entero, &TConfigFile::Cashlogy_Port},
      // 71. IniFile3 CashGuard
      {Bloque::C, Destino::Ini3, "CashGuard", "Activado", Forma::Flag, &TConfigFile::CashGuard_Activado},
      {Bloque::C, Destino::Ini3, "CashGuard", "Port", Forma::Texto, &TConfigFile::CashGuard_Port},
      {Bloque::C, Destino::Ini3, "CashGuard", "Terminal", Forma::Entero, &TConfigFile::CashGuard_Terminal},
      // 72. IniFile3 SecureMode
      {Bloque::C, Destino::Ini3, "SecureMode", "Active", Forma::Flag, &TConfigFile::Active},
      {Bloque::C, Destino::Ini3, "SecureMode", "IntervalLock", Forma::Entero, &TConfigFile::IntervalLock},
      {Bloque::C, Destino::Ini3, "SecureMode", "Trigger", Forma::Entero, &TConfigFile::Trigger},
      {Bloque::C, Destino::Ini3, "SecureMode", "TagIDLength", Forma::Entero, &TConfigFile::TagIDLength},
      {Bloque::C, Destino::Ini3, "SecureMode", "TagIDPrefix", Forma::Texto, &TConfigFile::TagIDPrefix},
      {Bloque::C, Destino::Ini3, "SecureMode", "ReaderSpeed", Forma::Entero, &TConfigFile::ReaderSpeed},
      // 73. IniFile3 OrderCard
      {Bloque::C, Destino::Ini3, "OrderCard", "Enabled", Forma::Flag, &TConfigFile::OrderCard_Enabled},
      // 74. IniFile3 OrderCardComSettings
      {Bloque::C, Destino::Ini3, "OrderCardComSettings", "ComNumber", Forma::Entero, EnteroDe([](const TConfigFile& c) { return int64_t{c.OrderCardComSettings->ComNumber}; })},
      {Bloque::C, Destino::Ini3, "OrderCardComSettings", "Baud", Forma::Entero, EnteroDe([](const TConfigFile& c) { return int64_t{c.OrderCardComSettings->Baud}; })},
      {Bloque::C, Destino::Ini3, "OrderCardComSettings", "DataBits", Forma::Entero, EnteroDe([](const TConfigFile& c) { return int64_t{c.OrderCardComSettings->DataBits}; })},
      {Bloque::C, Destino::Ini3, "OrderCardComSettings", "StopBits", Forma::Entero, EnteroDe([](const TConfigFile& c) { return int64_t{c.OrderCardComSettings->StopBits}; })},
      {Bloque::C, Destino::Ini3, "OrderCardComSettings", "Parity", Forma::Entero, EnteroDe([](const TConfigFile& c) { return int64_t{c.OrderCardComSettings->Parity}; })},
      {Bloque::C, Destino::Ini3, "OrderCardComSettings", "TriggerChar", Forma::Entero, EnteroDe([](const TConfigFile& c) { return int64_t{c.OrderCardComSettings->TriggerChar}; })},
      // 75. IniFile3 OrderCard
      {Bloque::C, Destino::Ini3, "OrderCard", "ReadTagPrefix", Forma::Texto, &TConfigFile::ReadTagPrefix},
      {Bloque::C, Destino::Ini3, "OrderCard", "TagPosStart", Forma::Entero, &TConfigFile::TagPosStart},
      {Bloque::C, Destino::Ini3, "OrderCard", "TagPosEnd", Forma::Entero, &TConfigFile::TagPosEnd},
      {Bloque::C, Destino::Ini3, "OrderCard", "TagHex", Forma::Flag, &TConfigFile::TagHex},
      // 76. IniFile3 General
      {Bloque::C, Destino::Ini3, "General", "FechaInfoAdicional", Forma::Texto, &TConfigFile::FechaInfoAdicional},
      // 77. IniFile3 OcultarUltimaVenta
      {Bloque::C, Destino::Ini3, "OcultarUltimaVenta", "Enabled", Forma::Flag, &TConfigFile::OcultarUltimaVenta_Enabled},
      {Bloque::C, Destino::Ini3, "OcultarUltimaVenta", "Segundos", Forma::Entero, &TConfigFile::Segundos},
      // 78. IniFile1 CecaBank
      {Bloque::C, Destino::Ini1, "CecaBank", "Activado", Forma::Flag, &TConfigFile::CecaBank_Activado},
      {Bloque::C, Destino::Ini1, "CecaBank", "ImprimirVenta", Forma::Flag, &TConfigFile::ImprimirVenta},
      {Bloque::C, Destino::Ini1, "CecaBank", "NumComercio", Forma::Texto, &TConfigFile::NumComercio},
      {Bloque::C, Destino::Ini1, "CecaBank", "NumTerminal", Forma::Texto, &TConfigFile::NumTerminal},
      {Bloque::C, Destino::Ini1, "CecaBank", "Puerto", Forma::Texto, &TConfigFile::Puerto},
      {Bloque::C, Destino::Ini1, "CecaBank", "IdAutVenta", Forma::Texto, &TConfigFile::IdAutVenta},
      {Bloque::C, Destino::Ini1, "CecaBank", "TimeoutConex", Forma::Texto, &TConfigFile::TimeoutConex},
      {Bloque::C, Destino::Ini1, "CecaBank", "TimeoutUser", Forma::Texto, &TConfigFile::TimeoutUser},
      {Bloque::C, Destino::Ini1, "CecaBank", "IPTransFinanPal", Forma::Texto, &TConfigFile::IPTransFinanPal},
      {Bloque::C, Destino::Ini1, "CecaBank", "PortTransFinanPal", Forma::Texto, &TConfigFile::PortTransFinanPal},
      {Bloque::C, Destino::Ini1, "CecaBank", "NRITransFinanPal", Forma::Texto, &TConfigFile::NRITransFinanPal},
      {Bloque::C, Destino::Ini1, "CecaBank", "IPTransFinanAlt", Forma::Texto, &TConfigFile::IPTransFinanAlt},
      {Bloque::C, Destino::Ini1, "CecaBank", "PortTransFinanAlt", Forma::Texto, &TConfigFile::PortTransFinanAlt},
      {Bloque::C, Destino::Ini1, "CecaBank", "NRITransFinanAlt", Forma::Texto, &TConfigFile::NRITransFinanAlt},
      {Bloque::C, Destino::Ini1, "CecaBank", "IPGesPinOnlinePal", Forma::Texto, &TConfigFile::IPGesPinOnlinePal},
      {Bloque::C, Destino::Ini1, "CecaBank", "PortGesPinOnlinePal", Forma::Texto, &TConfigFile::PortGesPinOnlinePal},
      {Bloque::C, Destino::Ini1, "CecaBank", "NRIGesPinOnlinePal", Forma::Texto, &TConfigFile::NRIGesPinOnlinePal},
      {Bloque::C, Destino::Ini1, "CecaBank", "IPGesPinOnlineAlt", Forma::Texto, &TConfigFile::IPGesPinOnlineAlt},
      {Bloque::C, Destino::Ini1, "CecaBank", "PortGesPinOnlineAlt", Forma::Texto, &TConfigFile::PortGesPinOnlineAlt},
      {Bloque::C, Destino::Ini1, "CecaBank", "NRIGesPinOnlineAlt", Forma::Texto, &TConfigFile::NRIGesPinOnlineAlt},
      {Bloque::C, Destino::Ini1, "CecaBank", "IPGesParamPal", Forma::Texto, &TConfigFile::IPGesParamPal},
      {Bloque::C, Destino::Ini1, "CecaBank", "PortGesParamPal", Forma::Texto, &TConfigFile::PortGesParamPal},
      {Bloque::C, Destino::Ini1, "CecaBank", "IPGesParamAlt", Forma::Texto, &TConfigFile::IPGesParamAlt},
      {Bloque::C, Destino::Ini1, "CecaBank", "PortGesParamAlt", Forma::Texto, &TConfigFile::PortGesParamAlt},
      {Bloque::C, Destino::Ini1, "CecaBank", "IPGesSoftPal", Forma::Texto, &TConfigFile::IPGesSoftPal},
      {Bloque::C, Destino::Ini1, "CecaBank", "PortGesSoftPal", Forma::Texto, &TConfigFile::PortGesSoftPal},
      {Bloque::C, Destino::Ini1, "CecaBank", "IPGesSoftAlt", Forma::Texto, &TConfigFile::IPGesSoftAlt},
      {Bloque::C, Destino::Ini1, "CecaBank", "PortGesSoftAlt", Forma::Texto, &TConfigFile::PortGesSoftAlt},
      // 79. IniFile1 Mailing
      {Bloque::C, Destino::Ini1, "Mailing", "EnvioAutFelicitaciones", Forma::Flag, &TConfigFile::EnvioAutFelicitaciones},
      {Bloque::C, Destino::Ini1, "Mailing", "EnvioAutRecCitas", Forma::Flag, &TConfigFile::EnvioAutRecCitas},
      {Bloque::C, Destino::Ini1, "Mailing", "AntelacionEnvioRecCitas", Forma::Entero, &TConfigFile::AntelacionEnvioRecCitas},
      // 80. IniFile1 Agenda
      {Bloque::C, Destino::Ini1, "Agenda", "ModoAgenda", Forma::Entero, &TConfigFile::ModoAgenda},
      // 81. IniFile1 Sinqro
      {Bloque::C, Destino::Ini1, "Sinqro", "Activado", Forma::Flag, &TConfigFile::Sinqro_Activado},
      {Bloque::C, Destino::Ini1, "Sinqro", "Authorization", Forma::Texto, &TConfigFile::Authorization},
      {Bloque::C, Destino::Ini1, "Sinqro", "Authentication", Forma::Texto, &TConfigFile::Authentication},
      {Bloque::C, Destino::Ini1, "Sinqro", "SellingPointId", Forma::Texto, &TConfigFile::SellingPointId},
      {Bloque::C, Destino::Ini1, "Sinqro", "ChannelToken", Forma::Texto, &TConfigFile::ChannelToken},
      {Bloque::C, Destino::Ini1, "Sinqro", "VendedorDefecto", Forma::Texto, &TConfigFile::VendedorDefecto},
      {Bloque::C, Destino::Ini1, "Sinqro", "ArticuloDefecto", Forma::Texto, &TConfigFile::ArticuloDefecto},
      {Bloque::C, Destino::Ini1, "Sinqro", "ArticuloEnvio", Forma::Texto, &TConfigFile::ArticuloEnvio},
      {Bloque::C, Destino::Ini1, "Sinqro", "CrearClienteAuto", Forma::Flag, &TConfigFile::CrearClienteAuto},
      {Bloque::C, Destino::Ini1, "Sinqro", "CantidadActualizar", Forma::Entero, &TConfigFile::CantidadActualizar},
      {Bloque::C, Destino::Ini1, "Sinqro", "TarifaDefecto", Forma::Texto, &TConfigFile::TarifaDefecto},
      {Bloque::C, Destino::Ini1, "Sinqro", "ActualizarArticulosCarta", Forma::Flag, &TConfigFile::ActualizarArticulosCarta},
      {Bloque::C, Destino::Ini1, "Sinqro", "UsarExtras", Forma::Flag, &TConfigFile::UsarExtras},
      {Bloque::C, Destino::Ini1, "Sinqro", "ActualizarExtras", Forma::Flag, &TConfigFile::ActualizarExtras},

  };
  // The reference stays valid after the return because the vector is a function-local static: it
  // is built once, on the first call, even if several threads arrive together, and later calls
  // hand back the same object. As it is const and not changed afterwards, callers may keep
  // references to its entries while the program runs, up to the destruction of statics at exit.
  // The functions in the entries follow pointers such as PerfilTerminal, TPVFont and
  // BalanzaComSettings without a test, so whoever calls them must pass a TConfigFile whose owned
  // objects exist.
  return claves;
}

}  // namespace qv::business::config
