// The sales invoice's record: construction, the FACTURA insert and update
// with the e-invoice header extension, the release of its delivery notes,
// the full load, deletion and numbering.
#include "business/documents/FacturaSalidaAlmacen.h"

#include <cmath>
#include <string>

#include "business/catalogue/Iva.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/customers/Contacto.h"
#include "business/documents/AlbaranVenta.h"
#include "business/documents/FacturaComun.h"
#include "business/documents/FacturaSalidaRectificativa.h"
#include "business/documents/SalidaAlmacen.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/Serie.h"
#include "business/pos/Caja.h"
#include "business/pos/TicketBai.h"
#include "business/pos/TipoVenta.h"
#include "business/pos/Turno.h"
#include "business/treasury/Banco.h"
#include "business/treasury/CuentaBancaria.h"
#include "business/treasury/VencimientoFactura.h"
#include "business/treasury/VtoAnticipo.h"
#include "platform/runtime/ErrorReport.h"

namespace qv::business {

using qv::db::TIBQuery;
using qv::db::TIBSQL;

// Creates the owned parts up front, so that AsignarParametros can follow IvaPortes, CuentaCobro,
// BancoCobro and TipoVenta without null checks.
TFacturaSalidaAlmacen::TFacturaSalidaAlmacen() {
  NombreDocumento = "Factura Venta";
  CodigoTipo = "FACTV";
  COBRADO = false;
  IvaPortes = std::make_unique<TIva>();
  CuentaCobro = std::make_unique<TCuentaBancaria>();
  BancoCobro = std::make_unique<TBanco>();
  // The account gets a plain pointer while the invoice keeps ownership of the bank. Replacing
  // BancoCobro means setting this pointer again.
  CuentaCobro->Banco = BancoCobro.get();
  ContactoCliente = std::make_unique<TContactoCliente>();
  Contacto = ContactoCliente.get();
  TipoVenta = std::make_unique<TTipoVenta>();
  NombreClase = "TFacturaSalidaAlmacen";
}

TFacturaSalidaAlmacen::~TFacturaSalidaAlmacen() {
  LimpiarLineas();
  IvaPortes.reset();
  LimpiarVencimientos();
  Rectificativa.reset();
  // These pointers refer to advances owned by the notes in albaranesAnticipos_, so they are
  // dropped before the notes are freed.
  AnticiposAlbaranes.clear();
  albaranesAnticipos_.Clear();
  LimpiarAnticipos();
  // The account goes before its bank, since it holds a plain pointer to it.
  CuentaCobro.reset();
  BancoCobro.reset();
  // Contacto, like TicketBai below, is a base-class pointer to something owned here. It is cleared
  // before the owner is reset, so that the base destructor does not find a dangling pointer.
  Contacto = nullptr;
  ContactoCliente.reset();
  TipoVenta.reset();
  TicketBai = nullptr;
  ticketBai_.reset();
}

// Cuts each note's link back to the invoice before freeing it, so no note is destroyed while still
// pointing here. Null entries in the list are tolerated.
void TFacturaSalidaAlmacen::LimpiarLineas() {
  for (TSalidaAlmacen* albaran : Albaranes) {
    if (albaran != nullptr) albaran->Factura = nullptr;
  }
  Albaranes.Clear();
}

std::string TFacturaSalidaAlmacen::GetDescripcion() { return Titulo("Factura de Venta"); }

int32_t TFacturaSalidaAlmacen::LimpiarVencimientos() { return Vencimientos.Clear(); }

int32_t TFacturaSalidaAlmacen::LimpiarAnticipos() { return Anticipos.Clear(); }

namespace {

// Strips spaces and tabs from both ends, so "  A1 " gives "A1"; line breaks stay. Text made up
// only of blanks returns empty before substr could be given npos as its start. Its callers use it
// only to test for blank text.
std::string Recortado(const std::string& s) {
  const auto a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  const auto b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// The two names a column's parameter has in the insert and the update.
qv::db::TParam& Parametro(TIBSQL* sql, const char* insercion, const char* actualizacion, bool esInsercion) {
  return sql->ParamByName(esInsercion ? insercion : actualizacion);
}

// The column list and the VALUES list run in parallel, and each parameter has its column's name. A
// new column has to go into both at the same position and be bound when inserting. The later
// fragments begin with their comma, so the order of fragments matters too.
const char* kInsert[] = {
    "INSERT INTO FACTURA (",
    "CAJA_, SERIE_, FACTURA_, CLIENTE_, VENDEDOR_, NOMVENDEDOR,",
    "FECHACIERRE, NUMLINEAS, NOMCLI, PORDTO, IMPORTEDTO, PORRECFINANCIERO, IMPORTERECFINANCIERO, BASE1,",
    "BASE2, BASE3, BASEEXENTA, IMPORTEIVA1, IMPORTEIVA2, IMPORTEIVA3, RECARGO1,",
    "RECARGO2, RECARGO3, BASE, CUANTIAIVA, CUANTIARECARGO,",
    "IMPORTETOTAL, REFERENCIA, VALIDADO, SUBTOTAL, PORTES, CODIVAPORTES, TIPO_FACTURA, ALMACEN_, TURNO, "
    "FECHA_APERTURA, COBRADO",
    ",OBSERVACIONES,NOMCOMERCIALCLI,NIF,DIRECCIONCLI,CPOSTALCLI,POBLACIONCLI,PROVINCIACLI,PORRETENCION,"
    "IMPRETENCION,TOTALTASAS",
    ",ANTICIPOFAC,ANTICIPOTOTAL,CCARTANTICIPO,EFACTURADO, totaliva_tasas, totalrecargo_tasas, CRITERIOCAJA, "
    "EFAC_ENVIADA",
    ",NUM_REG_FACE,FECHA_RECEP_FACE,ERROR_ENVIO_FACE",
    ", ENTIDAD_COBRO, SUCURSAL_COBRO, CUENTA_COBRO",
    ",FV_FIRMA, FV_FECHAFIRMA, NUMEROCONT_, ID_TERMINAL, ENVIADO_EMAIL, TIPOVENTA_, DESCTIPOVENTA, TICKETBAI_ID, "
    "FDIRECTA",
    ")VALUES (",
    ":CAJA_, :SERIE_, :FACTURA_, :CLIENTE_, :VENDEDOR_, :NOMVENDEDOR,",
    ":FECHACIERRE, :NUMLINEAS, :NOMCLI, :PORDTO, :IMPORTEDTO, :PORRECFINANCIERO, :IMPORTERECFINANCIERO, :BASE1,",
    ":BASE2, :BASE3, :BASEEXENTA, :IMPORTEIVA1, :IMPORTEIVA2, :IMPORTEIVA3, :RECARGO1,",
    ":RECARGO2, :RECARGO3, :BASE, :CUANTIAIVA, :CUANTIARECARGO,",
    ":IMPORTETOTAL, :REFERENCIA, :VALIDADO, :SUBTOTAL, :PORTES, :CODIVAPORTES, :TIPO_FACTURA, :ALMACEN_, :TURNO, "
    ":FECHA_APERTURA, :COBRADO",
    ",:OBSERVACIONES, :NOMCOMERCIALCLI,:NIF,:DIRECCIONCLI,:CPOSTALCLI,:POBLACIONCLI,:PROVINCIACLI,:PORRETENCION,"
    ":IMPRETENCION,:TOTALTASAS",
    ",:ANTICIPOFAC,:ANTICIPOTOTAL,:CCARTANTICIPO,:EFACTURADO,:totaliva_tasas, :totalrecargo_tasas, :CRITERIOCAJA, "
    ":EFAC_ENVIADA",
    ",:NUM_REG_FACE,:FECHA_RECEP_FACE,:ERROR_ENVIO_FACE",
    ",:ENTIDAD_COBRO, :SUCURSAL_COBRO, :CUENTA_COBRO",
    ",:FV_FIRMA, :FV_FECHAFIRMA, :NUMEROCONT_, :ID_TERMINAL, :ENVIADO_EMAIL, :TIPOVENTA_, :DESCTIPOVENTA, "
    ":TICKETBAI_ID, :FDIRECTA",
    ")"};

// This text has no WHERE clause: run as it stands it would rewrite every invoice, so the key
// condition must be added to it. Some parameters differ from the insert, such as :IVA1 for
// IMPORTEIVA1 and :NIFCLI for NIF. CAJA_, COBRADO, TICKETBAI_ID and FDIRECTA are not among the
// columns it sets.
const char* kUpdate[] = {
    "UPDATE FACTURA SET ",
    "CLIENTE_=:CLIENTE_,",
    "VENDEDOR_=:VENDEDOR_, NOMVENDEDOR=:NOMVENDEDOR, FECHACIERRE=:FECHACIERRE, FECHA_APERTURA=:FECHA_APERTURA,",
    "NUMLINEAS=:NUMLINEAS, NOMCLI=:NOMCLI, PORDTO=:PORDTO,",
    "IMPORTEDTO=:IMPORTEDTO, BASE1=:BASE1, BASE2=:BASE2, BASE3=:BASE3,",
    "IMPORTERECFINANCIERO=:IMPORTERECFINANCIERO, PORRECFINANCIERO=:PORRECFINANCIERO,",
    "BASEEXENTA=:BASEEXENTA, IMPORTEIVA1=:IVA1, IMPORTEIVA2=:IVA2, IMPORTEIVA3=:IVA3,",
    "RECARGO1=:RECARGO1, RECARGO2=:RECARGO2, RECARGO3=:RECARGO3,",
    "BASE=:BASE, CUANTIAIVA=:CUANTIAIVA, CUANTIARECARGO=:CUANTIARECARGO,",
    "IMPORTETOTAL=:IMPORTETOTAL, REFERENCIA=:REFERENCIA, VALIDADO=:VALIDADO, SUBTOTAL=:SUBTOTAL,",
    "PORTES=:PORTES, CODIVAPORTES=:CODIVAPORTES, TIPO_FACTURA=:TIPO_FACTURA, ALMACEN_=:ALMACEN_, TURNO=:TURNO",
    ",OBSERVACIONES=:OBSERVACIONES, NOMCOMERCIALCLI=:NOMCOMERCIALCLI, NIF = :NIFCLI, DIRECCIONCLI = :DIRECCIONCLI, "
    "POBLACIONCLI = :POBLACIONCLI, PROVINCIACLI = :PROVINCIACLI, CPOSTALCLI = :CPOSTALCLI",
    ",PORRETENCION=:PORRETENCION,IMPRETENCION=:IMPRETENCION, TOTALTASAS=:TOTALTASAS",
    ",ANTICIPOTOTAL=:ANTICIPOTOTAL, ANTICIPOFAC=:ANTICIPOFAC, CCARTANTICIPO=:CCARTANTICIPO, EFACTURADO=:EFACTURADO",
    ",totaliva_tasas=:totaliva_tasas, totalrecargo_tasas=:totalrecargo_tasas, CRITERIOCAJA=:CRITERIOCAJA, "
    "EFAC_ENVIADA=:EFAC_ENVIADA",
    ",NUM_REG_FACE=:NUM_REG_FACE, FECHA_RECEP_FACE=:FECHA_RECEP_FACE, ERROR_ENVIO_FACE=:ERROR_ENVIO_FACE",
    ",entidad_cobro = :entidad_cobro, sucursal_cobro = :sucursal_cobro, cuenta_cobro = :cuenta_cobro",
    ", FV_FIRMA=:FV_FIRMA, FV_FECHAFIRMA=:FV_FECHAFIRMA ",
    ", NUMEROCONT_=:NUMEROCONT_, ID_TERMINAL=:ID_TERMINAL, ENVIADO_EMAIL=:ENVIADO_EMAIL, TIPOVENTA_=:TIPOVENTA_, "
    "DESCTIPOVENTA=:DESCTIPOVENTA "};

}  // namespace

// Runs as a callback of Save and Update. The flag must match the prepared text, because it decides
// both parameter names and which columns exist. The two shared helpers bind the amounts and the
// withholding; the rest is bound here.
void TFacturaSalidaAlmacen::AsignarParametros(TIBSQL* sql, bool insercion) {
  auto p = [&](const char* n) -> qv::db::TParam& { return sql->ParamByName(n); };
  AsignarImportesCabecera(sql, *this, kLadoVenta, insercion);
  AsignarRetencionCabecera(sql, *this);
  p("CLIENTE_").SetInteger(Cliente->CLIENTE_);
  BindNullIfEmpty(p("VENDEDOR_"), Vendedor->Vendedor);
  p("FECHACIERRE").SetDateTime(FECHACIERRE);
  // Name, tax number and address are copied from Cliente into the row on each store. The invoice's
  // own NOMCLI is not what gets written.
  p("NOMCLI").SetString(Cliente->NOMBRE);
  p("TIPO_FACTURA").SetInteger(2);
  p("ALMACEN_").SetInteger(0);
  p("TURNO").SetInteger(0);
  p("FECHA_APERTURA").SetDate(FECHACIERRE);
  p("NOMCOMERCIALCLI").SetString(Cliente->NOMCOMERCIAL);
  Parametro(sql, "NIF", "NIFCLI", insercion).SetString(Cliente->NIF);
  p("DIRECCIONCLI").SetString(Cliente->DIRECCION);
  p("CPOSTALCLI").SetString(Cliente->CPOSTAL);
  p("POBLACIONCLI").SetString(Cliente->POBLACION);
  p("PROVINCIACLI").SetString(Cliente->PROVINCIA);
  p("EFACTURADO").SetString(EscribirSN(EFACTURADO));
  p("EFAC_ENVIADA").SetString(EscribirSN(EFAC_ENVIADA));
  p("NUM_REG_FACE").SetString(NUM_REG_FACE);
  // A date counts as set only if its whole-day part is not 0: 45000.5 is stored with its time,
  // while 0.75 is a time without a day and becomes null.
  if (std::trunc(FECHA_RECEP_FACE) != 0) {
    p("FECHA_RECEP_FACE").SetDateTime(FECHA_RECEP_FACE);
  } else {
    p("FECHA_RECEP_FACE").SetNull();
  }
  p("ERROR_ENVIO_FACE").SetString(ERROR_ENVIO_FACE);
  BindNullIfNotAboveZero(p("ENTIDAD_COBRO"), BancoCobro->Entidad);
  BindNullIfNotAboveZero(p("SUCURSAL_COBRO"), BancoCobro->Sucursal);
  // The fraction is cut before the zero test, so 0.4 also ends as null. The 64-bit type leaves
  // room for account numbers above 2147483647.
  BindNullIfZero(p("CUENTA_COBRO"), static_cast<int64_t>(std::trunc(CuentaCobro->Cuenta)));
  EscribirFirma(sql, kLadoVenta.firma, kLadoVenta.fechaFirma);
  // Contacto may be null; the 0 used in its place is then stored as null, as is any number not
  // above zero.
  const int32_t contacto = Contacto != nullptr ? Contacto->NUMEROCONT_ : 0;
  BindNullIfNotAboveZero(p("NUMEROCONT_"), contacto);
  // Trimming serves the test alone: blank text becomes null, while " T1" is stored with its
  // leading space.
  if (Recortado(ID_TERMINAL).empty()) {
    p("ID_TERMINAL").SetNull();
  } else {
    p("ID_TERMINAL").SetString(ID_TERMINAL);
  }
  p("ENVIADO_EMAIL").SetString(EscribirSN(ENVIADO_EMAIL));
  // Code and description go together: without a code the description is stored as null even if it
  // has text.
  if (Recortado(TipoVenta->Codigo).empty()) {
    p("TIPOVENTA_").SetNull();
    p("DESCTIPOVENTA").SetNull();
  } else {
    p("TIPOVENTA_").SetString(TipoVenta->Codigo);
    p("DESCTIPOVENTA").SetString(TipoVenta->Descripcion);
  }
  // The update text has no parameters for these three, so they are bound for the insert only.
  if (insercion) {
    // Without a shift, or with a shift that has no till, the code is 0 and CAJA_ is stored as
    // null.
    const int32_t caja = Turno && Turno->Caja ? Turno->Caja->Codigo : 0;
    BindNullIfZero(p("CAJA_"), caja);
    p("TICKETBAI_ID").SetInteger(TICKETBAI_ID);
    p("FDIRECTA").SetInteger(FDIRECTA);
  }
}

int32_t TFacturaSalidaAlmacen::Save(TIBSQL* sql) {
  // The shared routine drives the sequence and calls back for what is particular to sales: binding
  // the parameters of kInsert and writing the e-invoice extension.
  return InsertarFactura(
      *this, sql, kInsert, [&] { AsignarParametros(sql, true); }, [&] { GuardarCabeceraFace(sql); });
}

int32_t TFacturaSalidaAlmacen::Update(TIBSQL* sql) {
  // Passing false here goes with kUpdate; true would ask for parameters that its text lacks.
  return ActualizarFactura(
      *this, kLadoVenta, sql, kUpdate, [&] { AsignarParametros(sql, false); }, [&] { GuardarCabeceraFace(sql); });
}

// Deleting first makes one routine serve a new, a changed and an emptied extension, and leaves no
// second row for the key. It prepares its own statements on the caller's sql, so whatever was
// prepared there is lost.
void TFacturaSalidaAlmacen::GuardarCabeceraFace(TIBSQL* sql) {
  SetSQL(sql, {"DELETE FROM FACE_AMP_CABE_FAC WHERE SERIE_=:SERIE_ AND FACTURA_=:FACTURA_"});
  sql->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
  sql->ParamByName("FACTURA_").SetInteger(Numero);
  Ejecutar(sql);
  auto fecha = [](double d) { return std::trunc(d) != 0; };
  // With no date and no legal text the invoice is left without an extension row. One value is
  // enough to write it: a legal text alone gives a row with three null dates.
  if (!fecha(FECHA_OPERACION) && !fecha(PERIODO_FAC_INI) && !fecha(PERIODO_FAC_FIN) && LITERAL_LEGAL.empty()) return;
  SetSQL(sql, {"INSERT INTO FACE_AMP_CABE_FAC (SERIE_, FACTURA_, FECHA_OPERACION, PERIODO_FAC_INI, PERIODO_FAC_FIN, "
               "LITERAL_LEGAL)",
               "VALUES (:SERIE_, :FACTURA_, :FECHA_OPERACION, :PERIODO_FAC_INI, :PERIODO_FAC_FIN, :LITERAL_LEGAL)"});
  sql->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
  sql->ParamByName("FACTURA_").SetInteger(Numero);
  auto dia = [&](const char* n, double d) {
    if (fecha(d)) {
      sql->ParamByName(n).SetDate(d);
    } else {
      sql->ParamByName(n).SetNull();
    }
  };
  dia("FECHA_OPERACION", FECHA_OPERACION);
  dia("PERIODO_FAC_INI", PERIODO_FAC_INI);
  dia("PERIODO_FAC_FIN", PERIODO_FAC_FIN);
  BindNullIfEmpty(sql->ParamByName("LITERAL_LEGAL"), LITERAL_LEGAL);
  Ejecutar(sql);
}

int32_t TFacturaSalidaAlmacen::EliminarLineas(TIBSQL* sql) { return LiberarAlbaranesFactura(*this, kLadoVenta, sql); }

int32_t TFacturaSalidaAlmacen::Consulta(TIBQuery* query) { return ConsultarFactura(*this, kLadoVenta, query); }

int32_t TFacturaSalidaAlmacen::Eliminar(TIBSQL* sql) {
  // A corrective or direct invoice takes its notes along.
  const bool rectificativa = dynamic_cast<TFacturaSalidaRectificativa*>(this) != nullptr;
  // The fourth argument decides whether the notes are deleted with the invoice or merely released.
  // The two lambdas supply the sales side: unlinking a note and clearing the dependent rows.
  return EliminarFactura(
      *this, kLadoVenta, sql, rectificativa || FDIRECTA == 1,
      [](TSalidaAlmacen& a) {
        // This clears the invoice key on the note object only; the stored rows are released by
        // EliminarLineas.
        a.SERIEFAC_ = 0;
        a.NUMEROFAC_ = 0;
      },
      [&] {
        // The due dates go first because removing them also gives back the advance amounts they
        // used; the reference rows are deleted after that.
        EliminarVencimientos(sql);
        EliminarReferenciasVto(sql);
        // The notes are free again and the e-invoice extension goes with the
        // invoice, so that a later invoice given the freed number starts
        // clean.
        EliminarLineas(sql);
        SetSQL(sql, {"DELETE FROM FACE_AMP_CABE_FAC WHERE SERIE_=:SERIE_ AND FACTURA_=:FACTURA_"});
        sql->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
        sql->ParamByName("FACTURA_").SetInteger(Numero);
        Ejecutar(sql);
      });
}

qv::Variant TFacturaSalidaAlmacen::NuevoNumero(TIBQuery* query) {
  // The search starts at the greater counter. With SIGUIENTEFACTURA 120 and INIFACTURAVENTA 1000
  // it starts at 1000, and if 1000 and 1001 are taken the result is 1002.
  return NumeroLibreFactura(*this, kLadoVenta, query, std::max(Serie->SIGUIENTEFACTURA, Serie->INIFACTURAVENTA));
}

}  // namespace qv::business
