// The purchase invoice's record: construction, numbering, the FACTURACOMPRA
// insert, update and delete, loading, the held receipts and their links.
#include "business/documents/FacturaEntradaAlmacen.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "business/catalogue/Iva.h"
#include "business/commercial/Vendedor.h"
#include "business/documents/EntradaAlmacen.h"
#include "business/documents/FacturaComun.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/Serie.h"
#include "business/purchases/AlbaranCompra.h"
#include "business/purchases/Proveedor.h"
#include "business/treasury/Banco.h"
#include "business/treasury/CuentaBancaria.h"
#include "business/treasury/VencimientoFactura.h"
#include "business/treasury/VtoAnticipo.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/ErrorReport.h"

namespace qv::business {

using qv::db::TDataSet;
using qv::db::TIBQuery;
using qv::db::TIBSQL;

// The payment account and bank are separate objects owned by this invoice, and they stay the same
// objects for its whole life. Later code changes their contents and never replaces them.
TFacturaEntradaAlmacen::TFacturaEntradaAlmacen()
    : IvaPortes(std::make_unique<TIva>()),
      IvaImpEspecial(std::make_unique<TIva>()),
      CuentaPago(std::make_unique<TCuentaBancaria>()),
      BancoPago(std::make_unique<TBanco>()) {
  // The account keeps a plain pointer to the bank and does not own it, so BancoPago has to live at
  // least as long as CuentaPago uses it.
  CuentaPago->Banco = BancoPago.get();
  NombreDocumento = "Factura Compra";
  CodigoTipo = "FACTC";
  COBRADO = false;
  NombreClase = "TFacturaEntradaAlmacen";
  EsFactura = true;
  // This default serves new invoices. Loading a row through SetDatos replaces it with the stored
  // FECHA_CONTABLE.
  FECHA_CONTABLE = qv::Now();
}

// Receipts are detached first, while the invoice is still whole. CuentaPago is released before
// BancoPago because it holds a raw pointer to that bank; the reverse order would leave it dangling
// for a moment.
TFacturaEntradaAlmacen::~TFacturaEntradaAlmacen() {
  LimpiarLineas();
  IvaPortes.reset();
  LimpiarVencimientos();
  CuentaPago.reset();
  BancoPago.reset();
  IvaImpEspecial.reset();
  AnticiposAlbaranes.clear();
  albaranesAnticipos_.Clear();
  LimpiarAnticipos();
}

// Each receipt's back pointer is cleared before the list is emptied, so a receipt that is still
// referenced elsewhere does not keep pointing at this invoice. Null entries are tolerated.
void TFacturaEntradaAlmacen::LimpiarLineas() {
  for (TEntradaAlmacen* albaran : Albaranes) {
    if (albaran != nullptr) albaran->Factura = nullptr;
  }
  Albaranes.Clear();
}

std::string TFacturaEntradaAlmacen::GetDescripcion() { return Titulo("Factura de Compra"); }

void TFacturaEntradaAlmacen::LimpiarVencimientos() { Vencimientos.Clear(); }

void TFacturaEntradaAlmacen::LimpiarAnticipos() { Anticipos.Clear(); }

// The search gets the larger of the series' two counters as its number. With SIGFACTURACOMPRA at
// 120 and INIFACTURACOMPRA at 500 it is handed 500; once the former reaches 501, it is handed 501.
qv::Variant TFacturaEntradaAlmacen::NuevoNumero(TIBQuery* query) {
  return NumeroLibreFactura(*this, kLadoCompra, query, std::max(Serie->SIGFACTURACOMPRA, Serie->INIFACTURACOMPRA));
}

namespace {

// Column names and parameters are two parallel lists that must keep the same order and length. A
// new column needs an entry in both and a value bound on the insert path. Watch the commas at
// fragment edges: some fragments end with one, while others rely on the next fragment to start
// with it.
const char* kInsert[] = {
    "INSERT INTO FACTURACOMPRA (",
    "SERIEFAC_, FACTURA_, PROVEEDOR_, VENDEDOR_, NOMVENDEDOR,",
    "FECHA, NUMLINEAS, NOMPROVEEDOR, PORDTO, IMPORTEDTO, PORRECFINANCIERO, IMPORTERECFINANCIERO, BASE1,",
    "BASE2, BASE3, BASEEXENTA, IVA1, IVA2, IVA3, RECARGO1,",
    "RECARGO2, RECARGO3, TOTALBASE, TOTALIVA, TOTALRECARGO,",
    "TOTAL, REFERENCIA, VALIDADO, SUBTOTAL, PORTES, CODIVAPORTES, PAGADO, ENTIDAD_PAGO, SUCURSAL_PAGO, CUENTA_PAGO",
    ", PORIVAIMPESPECIAL, IMPIVAIMPESPECIAL, RECIMPESPECIAL, TOTALIMPESPECIAL",
    ", OBSERVACIONES, PORRETENCION, IMPRETENCION, TOTALTASAS",
    ",ANTICIPOFAC,ANTICIPOTOTAL,CCARTANTICIPO, TOTALIVA_TASAS, TOTALRECARGO_TASAS, CRITERIOCAJA, FECHA_CONTABLE, "
    "FC_FIRMA, FC_FECHAFIRMA, FDIRECTA) VALUES (",
    ":SERIEFAC_, :FACTURA_, :PROVEEDOR_, :VENDEDOR_, :NOMVENDEDOR,",
    ":FECHA, :NUMLINEAS, :NOMPROVEEDOR, :PORDTO, :IMPORTEDTO, :PORRECFINANCIERO, :IMPORTERECFINANCIERO, :BASE1,",
    ":BASE2, :BASE3, :BASEEXENTA, :IVA1, :IVA2, :IVA3, :RECARGO1,",
    ":RECARGO2, :RECARGO3, :TOTALBASE, :TOTALIVA, :TOTALRECARGO,",
    ":TOTAL, :REFERENCIA, :VALIDADO, :SUBTOTAL, :PORTES, :CODIVAPORTES, :PAGADO, :ENTIDAD_PAGO, :SUCURSAL_PAGO, "
    ":CUENTA_PAGO",
    ", :PORIVAIMPESPECIAL, :IMPIVAIMPESPECIAL, :RECIMPESPECIAL, :TOTALIMPESPECIAL",
    ", :OBSERVACIONES, :PORRETENCION, :IMPRETENCION, :TOTALTASAS",
    ",:ANTICIPOFAC,:ANTICIPOTOTAL,:CCARTANTICIPO, :TOTALIVA_TASAS, :TOTALRECARGO_TASAS, :CRITERIOCAJA, "
    ":FECHA_CONTABLE, :FC_FIRMA, :FC_FECHAFIRMA, :FDIRECTA)"};

// SERIEFAC_, FACTURA_, PAGADO and FDIRECTA appear in the insert but not here, so this SET list
// leaves their stored values alone. The text has no WHERE clause and would touch every row if run
// by itself; it is meant to be used only through ActualizarFactura.
const char* kUpdate[] = {
    "UPDATE FACTURACOMPRA SET ",
    "PROVEEDOR_=:PROVEEDOR_,",
    "VENDEDOR_=:VENDEDOR_, NOMVENDEDOR=:NOMVENDEDOR, FECHA=:FECHA,",
    "NUMLINEAS=:NUMLINEAS, NOMPROVEEDOR=:NOMPROVEEDOR, PORDTO=:PORDTO,",
    "IMPORTEDTO=:IMPORTEDTO, PORRECFINANCIERO=:PORRECFINANCIERO, IMPORTERECFINANCIERO=:IMPORTERECFINANCIERO, ",
    "BASE1=:BASE1, BASE2=:BASE2, BASE3=:BASE3,",
    "BASEEXENTA=:BASEEXENTA, IVA1=:IVA1, IVA2=:IVA2, IVA3=:IVA3,",
    "RECARGO1=:RECARGO1, RECARGO2=:RECARGO2, RECARGO3=:RECARGO3,",
    "TOTALBASE=:TOTALBASE, TOTALIVA=:TOTALIVA, TOTALRECARGO=:TOTALRECARGO,",
    "TOTAL=:TOTAL, REFERENCIA=:REFERENCIA, VALIDADO=:VALIDADO, SUBTOTAL=:SUBTOTAL,",
    "PORTES=:PORTES, CODIVAPORTES=:CODIVAPORTES, entidad_pago = :entidad_pago, sucursal_pago = :sucursal_pago, "
    "cuenta_pago = :cuenta_pago",
    ", PORIVAIMPESPECIAL=:PORIVAIMPESPECIAL, IMPIVAIMPESPECIAL=:IMPIVAIMPESPECIAL, RECIMPESPECIAL=:RECIMPESPECIAL, "
    "TOTALIMPESPECIAL=:TOTALIMPESPECIAL",
    ",OBSERVACIONES=:OBSERVACIONES, PORRETENCION=:PORRETENCION, IMPRETENCION=:IMPRETENCION, TOTALTASAS=:TOTALTASAS",
    ",ANTICIPOTOTAL=:ANTICIPOTOTAL, ANTICIPOFAC=:ANTICIPOFAC, CCARTANTICIPO=:CCARTANTICIPO",
    ",TOTALIVA_TASAS=:TOTALIVA_TASAS, TOTALRECARGO_TASAS=:TOTALRECARGO_TASAS, CRITERIOCAJA=:CRITERIOCAJA, "
    "FECHA_CONTABLE=:FECHA_CONTABLE",
    ", FC_FIRMA=:FC_FIRMA, FC_FECHAFIRMA=:FC_FECHAFIRMA "};


}  // namespace

// Save and Update share this binding code, with insercion telling them apart. The statement text
// must already be set on sql, since parameters are looked up by name; that is why both callers
// pass this as a callback instead of calling it first.
void TFacturaEntradaAlmacen::AsignarParametros(TIBSQL* sql, bool insercion) {
  auto p = [&](const char* n) -> qv::db::TParam& { return sql->ParamByName(n); };
  AsignarImportesCabecera(sql, *this, kLadoCompra, insercion);
  AsignarRetencionCabecera(sql, *this);
  p("PROVEEDOR_").SetString(Proveedor->PROVEEDOR_);
  p("VENDEDOR_").SetString(Vendedor->Vendedor);
  p("FECHA").SetDateTime(FECHA);
  p("NOMPROVEEDOR").SetString(Proveedor->NOMBRE);
  // An unset bank, branch or account is held as zero in memory and goes through BindNullIfZero, so
  // that the column gets NULL and not a number that looks real.
  BindNullIfZero(p("ENTIDAD_PAGO"), BancoPago->Entidad);
  BindNullIfZero(p("SUCURSAL_PAGO"), BancoPago->Sucursal);
  // The account number is held as a floating value, so it is cut to a whole number and widened to
  // 64 bits. A ten-digit account such as 9876543210 would not fit in 32 bits, yet a double holds
  // it exactly.
  BindNullIfZero(p("CUENTA_PAGO"), static_cast<int64_t>(std::trunc(CuentaPago->Cuenta)));
  // Despite its prefix, this column stores the code of the IVA record, not a percentage. SetDatos
  // reads it back into Codigo and looks the record up.
  p("PORIVAIMPESPECIAL").SetInteger(IvaImpEspecial->Codigo);
  p("IMPIVAIMPESPECIAL").SetDouble(IMPIVAIMPESPECIAL);
  p("RECIMPESPECIAL").SetDouble(RECIMPESPECIAL);
  p("TOTALIMPESPECIAL").SetDouble(TOTALIMPESPECIAL);
  // FDIRECTA is bound only here because the update text has no parameter of that name.
  if (insercion) {
    p("FECHA_CONTABLE").SetDateTime(FECHA_CONTABLE);
    p("FDIRECTA").SetInteger(FDIRECTA);
  } else {
    p("FECHA_CONTABLE").SetDate(FECHA_CONTABLE);
  }
  EscribirFirma(sql, kLadoCompra.firma, kLadoCompra.fechaFirma);
}

int32_t TFacturaEntradaAlmacen::Save(TIBSQL* sql) {
  return InsertarFactura(
      *this, sql, kInsert, [&] { AsignarParametros(sql, true); }, [] {});
}

int32_t TFacturaEntradaAlmacen::Update(TIBSQL* sql) {
  return ActualizarFactura(
      *this, kLadoCompra, sql, kUpdate, [&] { AsignarParametros(sql, false); }, [] {});
}

int32_t TFacturaEntradaAlmacen::Eliminar(TIBSQL* sql) {
  // A direct invoice takes its receipts along.
  return EliminarFactura(
      *this, kLadoCompra, sql, FDIRECTA == 1,
      [](TEntradaAlmacen& a) {
        // Zeroing both halves of the key makes the receipt in memory stop naming the invoice being
        // deleted.
        a.SERIEFAC_ = 0;
        a.FACTURA_ = 0;
      },
      [&] {
        EliminarLineas(sql);
        EliminarVencimientos(sql);
        EliminarReferenciasVto(sql);
      });
}

int32_t TFacturaEntradaAlmacen::Consulta(TIBQuery* query) { return ConsultarFactura(*this, kLadoCompra, query); }

// Serie and Numero must be set beforehand, as they form the key. The row count is returned, and
// when no row is found the invoice keeps its current contents.
int32_t TFacturaEntradaAlmacen::LeerCabecera(TIBQuery* query) {
  SetSQL(query, {"select * from FACTURACOMPRA where SERIEFAC_=:SERIEFAC_ AND FACTURA_=:FACTURA_"});
  query->ParamByName("SERIEFAC_").SetInteger(Serie->SERIE_);
  query->ParamByName("FACTURA_").SetInteger(Numero);
  const int32_t filas = Abrir(query);
  if (filas > 0) {
    query->First();
    SetDatos(query);
  }
  return filas;
}

// Fills the invoice from the current row of ds. Related records are read through a second query on
// the same database and transaction, so those lookups do not move the cursor being read. If ds is
// not a TIBQuery, that second query has neither.
int32_t TFacturaEntradaAlmacen::SetDatos(TDataSet* ds) {
  auto f = [&](const char* n) -> qv::db::TField& { return ds->FieldByName(n); };
  auto* origen = dynamic_cast<TIBQuery*>(ds);
  TIBQuery q(origen != nullptr ? origen->Database() : nullptr, origen != nullptr ? origen->Transaction() : nullptr);
  LeerClaveCabecera(ds, *this, kLadoCompra, &q);
  Proveedor->SetCodigo(f("PROVEEDOR_").AsString());
  Proveedor->Consulta(&q);
  // The name comes from the invoice row, not from the supplier just looked up, so it stays as it
  // was recorded even if the supplier is renamed later.
  NOMPROVEEDOR = f("NOMPROVEEDOR").AsString();
  Vendedor->Vendedor = f("VENDEDOR_").AsString();
  Vendedor->Nombre = f("NOMVENDEDOR").AsString();
  FECHA = f("FECHA").AsDateTime();
  LeerImportesCabecera(ds, *this, kLadoCompra);
  BancoPago->Entidad = f("Entidad_pago").AsInteger();
  BancoPago->Sucursal = f("Sucursal_pago").AsInteger();
  CuentaPago->Cuenta = f("cuenta_pago").AsDouble();
  // Only positive codes are looked up; zero or a negative code means there is no IVA record to
  // fetch.
  if (IvaPortes->Codigo > 0) IvaPortes->Consulta(&q);
  LeerRetencionCabecera(ds, *this);
  TOTALIMPESPECIAL = f("TOTALIMPESPECIAL").AsDouble();
  IMPIVAIMPESPECIAL = f("IMPIVAIMPESPECIAL").AsDouble();
  RECIMPESPECIAL = f("RECIMPESPECIAL").AsDouble();
  IvaImpEspecial->Codigo = f("PORIVAIMPESPECIAL").AsInteger();
  if (IvaImpEspecial->Codigo > 0) IvaImpEspecial->Consulta(&q);
  LeerAnticiposCabecera(ds, *this, &q);
  FECHA_CONTABLE = f("FECHA_CONTABLE").AsDateTime();
  return 0;
}

int32_t TFacturaEntradaAlmacen::CargarLineas(TIBQuery* query) {
  // The callback picks the class for each receipt type: kTipoAlbaran gives a TAlbaranCompra,
  // anything else the base class. It returns a raw new object and keeps no reference, so ownership
  // passes to the loader.
  return CargarAlbaranesFactura(*this, kLadoCompra, query, [](int32_t tipo) {
    TEntradaAlmacen* a = tipo == kTipoAlbaran ? new TAlbaranCompra() : new TEntradaAlmacen();
    a->SetTipo(tipo);
    return a;
  });
}

int32_t TFacturaEntradaAlmacen::EliminarLineas(TIBSQL* sql) { return LiberarAlbaranesFactura(*this, kLadoCompra, sql); }

int32_t TFacturaEntradaAlmacen::FacturarAlbaranes(TIBSQL* sql) {
  return FacturarAlbaranesFactura(*this, kLadoCompra, sql);
}

// Returns 1 if the receipt is accepted and 0 if it is refused. Every refusal happens before
// anything is assigned, so a refused receipt leaves the invoice unchanged.
int32_t TFacturaEntradaAlmacen::AgregarAlbaran(TEntradaAlmacen* albaran) {
  if (albaran == nullptr || albaran->FACTURADO) return 0;
  // The first receipt defines the invoice's series, seller and supplier, while the date is the
  // current moment and not the receipt's own. Later receipts have to match what was set here.
  if (Albaranes.Empty()) {
    Nuevo = true;
    Modificado = true;
    Serie->SERIE_ = albaran->Serie->SERIE_;
    FECHA = qv::Now();
    *Vendedor = *albaran->Vendedor;
    *Proveedor = *albaran->Proveedor;
    NOMPROVEEDOR = albaran->Proveedor->NOMBRE;
  } else {
    if (albaran->Serie->SERIE_ != Serie->SERIE_) return 0;
    if (albaran->Proveedor->PROVEEDOR_ != Proveedor->PROVEEDOR_) return 0;
    // A negative code on the invoice accepts any receipt, but zero is compared like other codes.
    // With 2 on the invoice, a receipt with 3 is refused.
    if (IvaPortes->Codigo >= 0 && IvaPortes->Codigo != albaran->IvaPortes->Codigo) return 0;
  }
  TomarCopia(*albaran, *this);
  *IvaPortes = *albaran->IvaPortes;
  *IvaImpEspecial = *albaran->IvaImpEspecial;
  return 1;
}

int32_t TFacturaEntradaAlmacen::Validar(TIBSQL* sql) { return ValidarFactura(*this, kLadoCompra, sql); }

}  // namespace qv::business
