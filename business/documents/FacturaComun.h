// What the sales and the purchase invoice share: the names each side gives
// the columns both keep, the reading of those columns from a header row, the
// search for the first free invoice number of a series, the optional columns
// of a header row and the settling of the advances gathered from the
// invoiced documents against the invoice's last due date.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Iva.h"
#include "business/documents/EntradaAlmacen.h"
#include "business/documents/FacturaEntradaAlmacen.h"
#include "business/documents/FacturaSalidaAlmacen.h"
#include "business/documents/RoundingGuard.h"
#include "business/documents/SalidaAlmacen.h"
#include "business/framework/ObjectList.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "platform/runtime/ErrorReport.h"
#include "business/treasury/MovimientoCartera.h"
#include "business/treasury/Vencimiento.h"
#include "platform/db/IBX.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/Variant.h"

namespace qv::business {

// What the sales invoice (FACTURA) and the purchase invoice (FACTURACOMPRA)
// both keep, under the table, column and member names of one side.
template <typename F>
struct LadoFactura {
  // The header row: its table, series key and signature columns.
  const char* tabla;
  const char* serie;
  const char* firma;
  const char* fechaFirma;
  // The header amounts: the VAT amounts of the three rates (the insert's
  // parameters are named as the columns, the update's `ivaActualizacion`),
  // the base, VAT and surcharge totals, the invoice total and the collected
  // (paid) flag, and the invoice's fields that hold those named apart.
  const char* iva[3];
  const char* ivaActualizacion[3];
  const char* base;
  const char* cuotaIva;
  const char* cuotaRecargo;
  const char* total;
  const char* cobrado;
  double F::*campoIva[3];
  double F::*campoBase;
  double F::*campoCuotaIva;
  double F::*campoCuotaRecargo;
  // The due dates: their link table (whose settled flag is named as the
  // header's collected flag) under its alias, the settlement's word in the
  // deletion's refusal, and the amount column of their settling movements.
  const char* enlace;
  const char* alias;
  const char* liquidados;
  const char* importeMovimiento;
  // The invoiced documents: their table, the columns their load selects,
  // their number column and the column that holds the invoice's number
  // (their collected or paid flag is named as the header's); whether each
  // is read in full on a query of its own while the rows are read
  // (`consultaAparte`) or on the same query once they all are; the
  // invoice's field whose date they take as their invoice date, whether
  // their own date is written back when they are linked, and what their
  // release sets besides the invoice's columns.
  const char* tablaAlbaranes;
  const char* columnasAlbaranes;
  const char* numeroAlbaran;
  const char* facturaAlbaran;
  bool consultaAparte;
  TDateTime F::*campoFecha;
  bool reescribeFechaAlbaran;
  const char* liberaAdemas;
};

inline constexpr LadoFactura<TFacturaSalidaAlmacen> kLadoVenta{
    .tabla = "FACTURA",
    .serie = "SERIE_",
    .firma = "FV_FIRMA",
    .fechaFirma = "FV_FECHAFIRMA",
    .iva = {"IMPORTEIVA1", "IMPORTEIVA2", "IMPORTEIVA3"},
    .ivaActualizacion = {"IVA1", "IVA2", "IVA3"},
    .base = "BASE",
    .cuotaIva = "CUANTIAIVA",
    .cuotaRecargo = "CUANTIARECARGO",
    .total = "IMPORTETOTAL",
    .cobrado = "COBRADO",
    .campoIva = {&TFacturaSalidaAlmacen::IMPORTEIVA1, &TFacturaSalidaAlmacen::IMPORTEIVA2,
                 &TFacturaSalidaAlmacen::IMPORTEIVA3},
    .campoBase = &TFacturaSalidaAlmacen::BASE,
    .campoCuotaIva = &TFacturaSalidaAlmacen::CUANTIAIVA,
    .campoCuotaRecargo = &TFacturaSalidaAlmacen::CUANTIARECARGO,
    .enlace = "VENCIMIENTOCOBRO",
    .alias = "C",
    .liquidados = "cobrados y/o remesados",
    .importeMovimiento = "HABER",
    .tablaAlbaranes = "SALIDAALMACEN",
    .columnasAlbaranes = "TIPO_,SERIE_,NUMEROSALIDA_",
    .numeroAlbaran = "NUMEROSALIDA_",
    .facturaAlbaran = "NUMEROFAC_",
    .consultaAparte = false,
    .campoFecha = &TFacturaSalidaAlmacen::FECHACIERRE,
    .reescribeFechaAlbaran = true,
    .liberaAdemas = ", FINALIZADO='N'"};

inline constexpr LadoFactura<TFacturaEntradaAlmacen> kLadoCompra{
    .tabla = "FACTURACOMPRA",
    .serie = "SERIEFAC_",
    .firma = "FC_FIRMA",
    .fechaFirma = "FC_FECHAFIRMA",
    .iva = {"IVA1", "IVA2", "IVA3"},
    .ivaActualizacion = {"IVA1", "IVA2", "IVA3"},
    .base = "TOTALBASE",
    .cuotaIva = "TOTALIVA",
    .cuotaRecargo = "TOTALRECARGO",
    .total = "TOTAL",
    .cobrado = "PAGADO",
    .campoIva = {&TFacturaEntradaAlmacen::IVA1, &TFacturaEntradaAlmacen::IVA2, &TFacturaEntradaAlmacen::IVA3},
    .campoBase = &TFacturaEntradaAlmacen::TOTALBASE,
    .campoCuotaIva = &TFacturaEntradaAlmacen::TOTALIVA,
    .campoCuotaRecargo = &TFacturaEntradaAlmacen::TOTALRECARGO,
    .enlace = "VENCIMIENTOPAGO",
    .alias = "P",
    .liquidados = "pagados y/o remesados",
    .importeMovimiento = "DEBE",
    .tablaAlbaranes = "ENTRADAALMACEN",
    .columnasAlbaranes = "*",
    .numeroAlbaran = "NUMEROENTRADA_",
    .facturaAlbaran = "FACTURA_",
    .consultaAparte = true,
    .campoFecha = &TFacturaEntradaAlmacen::FECHA,
    .reescribeFechaAlbaran = false,
    .liberaAdemas = ""};

// Reads the start of a header row: FDIRECTA when the row has it, the series
// (read on the private query `q`) and the number.
template <typename F>
void LeerClaveCabecera(qv::db::TDataSet* ds, F& f, const LadoFactura<F>& lado, qv::db::TIBQuery* q) {
  if (auto* c = ds->FindField("FDIRECTA")) f.FDIRECTA = c->AsInteger();
  f.Serie->SERIE_ = ds->FieldByName(lado.serie).AsInteger();
  f.Serie->Consulta(q);
  f.Numero = ds->FieldByName("FACTURA_").AsInteger();
}

// Reads the header amounts from PORDTO to the collected (paid) flag, in the
// order the row gives them; the carriage VAT type gets its code only.
template <typename F>
void LeerImportesCabecera(qv::db::TDataSet* ds, F& f, const LadoFactura<F>& lado) {
  auto d = [&](const char* n) { return ds->FieldByName(n).AsDouble(); };
  f.PORDTO = d("PORDTO");
  f.IMPORTEDTO = d("IMPORTEDTO");
  f.PORRECFINANCIERO = d("PORRECFINANCIERO");
  f.IMPORTERECFINANCIERO = d("IMPORTERECFINANCIERO");
  f.BASE1 = d("BASE1");
  f.BASE2 = d("BASE2");
  f.BASE3 = d("BASE3");
  f.BASEEXENTA = d("BASEEXENTA");
  for (int i = 0; i < 3; ++i) f.*lado.campoIva[i] = d(lado.iva[i]);
  f.RECARGO1 = d("RECARGO1");
  f.RECARGO2 = d("RECARGO2");
  f.RECARGO3 = d("RECARGO3");
  f.*lado.campoBase = d(lado.base);
  f.*lado.campoCuotaIva = d(lado.cuotaIva);
  f.*lado.campoCuotaRecargo = d(lado.cuotaRecargo);
  f.TOTAL = d(lado.total);
  f.REFERENCIA = ds->FieldByName("REFERENCIA").AsString();
  f.VALIDADO = LeerSN(ds->FieldByName("VALIDADO"));
  f.SUBTOTAL = d("SUBTOTAL");
  f.PORTES = d("PORTES");
  f.IvaPortes->Codigo = ds->FieldByName("CODIVAPORTES").AsInteger();
  f.COBRADO = LeerSN(ds->FieldByName(lado.cobrado));
}

// Reads the notes, the withholding and the tax totals of a header row.
template <typename F>
void LeerRetencionCabecera(qv::db::TDataSet* ds, F& f) {
  f.OBSERVACIONES = ds->FieldByName("OBSERVACIONES").AsString();
  f.PORRETENCION = ds->FieldByName("PORRETENCION").AsDouble();
  f.IMPRETENCION = ds->FieldByName("IMPRETENCION").AsDouble();
  f.TOTALTASAS = ds->FieldByName("TOTALTASAS").AsDouble();
  f.TOTALIVA_TASAS = ds->FieldByName("TOTALIVA_TASAS").AsDouble();
  f.TOTALRECARGO_TASAS = ds->FieldByName("TOTALRECARGO_TASAS").AsDouble();
}

// Binds, for the header's insert (`insercion`) or update, the key, the
// salesperson's name, the number of documents held and the amounts from
// PORDTO to the collected (paid) flag, the flag only where the statement
// has it.
template <typename F>
void AsignarImportesCabecera(qv::db::TIBSQL* sql, F& f, const LadoFactura<F>& lado, bool insercion) {
  auto p = [&](const char* n) -> qv::db::TParam& { return sql->ParamByName(n); };
  p(lado.serie).SetInteger(f.Serie->SERIE_);
  p("FACTURA_").SetInteger(f.Numero);
  p("NOMVENDEDOR").SetString(f.Vendedor->Nombre);
  p("NUMLINEAS").SetInteger(f.Albaranes.Count());
  p("PORDTO").SetDouble(f.PORDTO);
  p("IMPORTEDTO").SetDouble(f.IMPORTEDTO);
  p("PORRECFINANCIERO").SetDouble(f.PORRECFINANCIERO);
  p("IMPORTERECFINANCIERO").SetDouble(f.IMPORTERECFINANCIERO);
  p("BASE1").SetDouble(f.BASE1);
  p("BASE2").SetDouble(f.BASE2);
  p("BASE3").SetDouble(f.BASE3);
  p("BASEEXENTA").SetDouble(f.BASEEXENTA);
  for (int i = 0; i < 3; ++i) p(insercion ? lado.iva[i] : lado.ivaActualizacion[i]).SetDouble(f.*lado.campoIva[i]);
  p("RECARGO1").SetDouble(f.RECARGO1);
  p("RECARGO2").SetDouble(f.RECARGO2);
  p("RECARGO3").SetDouble(f.RECARGO3);
  p(lado.base).SetDouble(f.*lado.campoBase);
  p(lado.cuotaIva).SetDouble(f.*lado.campoCuotaIva);
  p(lado.cuotaRecargo).SetDouble(f.*lado.campoCuotaRecargo);
  p(lado.total).SetDouble(f.TOTAL);
  p("REFERENCIA").SetString(f.REFERENCIA);
  p("VALIDADO").SetString(EscribirSN(f.VALIDADO));
  p("SUBTOTAL").SetDouble(f.SUBTOTAL);
  p("PORTES").SetDouble(f.PORTES);
  p("CODIVAPORTES").SetInteger(f.IvaPortes->Codigo);
  if (qv::db::TParam* cobrado = sql->FindParam(lado.cobrado)) cobrado->SetString(EscribirSN(f.COBRADO));
}

// Clears the totals the invoice sums over its documents: the amounts, the
// percentages, the per-rate breakdown, the withholding and the tax totals.
template <typename F>
void BorrarTotales(F& f, const LadoFactura<F>& lado) {
  f.*lado.campoBase = f.PORTES = f.TOTAL = f.PORDTO = f.IMPORTEDTO = f.PORRECFINANCIERO = f.IMPORTERECFINANCIERO =
      f.SUBTOTAL = 0;
  f.*lado.campoCuotaIva = f.*lado.campoCuotaRecargo = 0;
  f.BASE1 = f.BASE2 = f.BASE3 = f.BASEEXENTA = 0;
  for (double F::*iva : lado.campoIva) f.*iva = 0;
  f.RECARGO1 = f.RECARGO2 = f.RECARGO3 = 0;
  f.IMPRETENCION = f.TOTALTASAS = f.TOTALIVA_TASAS = f.TOTALRECARGO_TASAS = 0;
}

// Adds one held document to the invoice's totals: its lines' totals (each
// rounded to the cent) with their withholding added back and their extra
// taxes taken out, and their VAT and surcharge, all less the document's
// discount; its discount amount, financial surcharge and carriage with the
// carriage's VAT and surcharge. With `recalcular` each line is recalculated
// first, and the sums run upward again after the lines have set the
// direction their way.
template <typename F, typename Doc>
void SumarDocumento(F& f, const LadoFactura<F>& lado, Doc& documento, bool recalcular) {
  double b = 0, v = 0, r = 0, w = 0, t = 0;
  for (auto* l : documento.Lineas) {
    if (recalcular) l->Calcular();
    b += RedondearCentimos(l->IMPORTETOTAL);
    v += l->IMPORTEIVA;
    r += l->IMPORTERECARGO;
    w += l->IMPRETENCION;
    t += l->IMPORTETASAS;
  }
  if (recalcular) qv::SetRoundMode(qv::RoundMode::Up);
  b = b + w - t;
  f.SUBTOTAL += b;
  b -= RedondearCentimos(b * documento.PORDTO / 100);
  v -= RedondearCentimos(v * documento.PORDTO / 100);
  r -= RedondearCentimos(r * documento.PORDTO / 100);
  f.IMPORTEDTO += RedondearCentimos(documento.IMPORTEDTO);
  f.IMPORTERECFINANCIERO += RedondearCentimos(documento.IMPORTERECFINANCIERO);
  f.*lado.campoBase += b;
  f.*lado.campoCuotaIva += v;
  f.*lado.campoCuotaRecargo += r;
  f.PORTES += RedondearCentimos(documento.PORTES);
  f.*lado.campoBase += RedondearCentimos(documento.PORTES);
  f.SUBTOTAL -= documento.IMPORTEDTO;
  f.*lado.campoCuotaIva += RedondearCentimos(documento.IVAPORTES);
  f.*lado.campoCuotaRecargo += RedondearCentimos(documento.RECPORTES);
}

// Rounds the summed totals with the side's rounding: the base, VAT and
// surcharge totals, the financial surcharge, the withholding and the taxes.
template <typename F>
void RedondearTotales(F& f, const LadoFactura<F>& lado, double (*redondear)(double)) {
  f.*lado.campoBase = redondear(f.*lado.campoBase);
  f.*lado.campoCuotaIva = redondear(f.*lado.campoCuotaIva);
  f.*lado.campoCuotaRecargo = redondear(f.*lado.campoCuotaRecargo);
  f.IMPORTERECFINANCIERO = redondear(f.IMPORTERECFINANCIERO);
  f.IMPRETENCION = redondear(f.IMPRETENCION);
  f.TOTALTASAS = redondear(f.TOTALTASAS);
  f.TOTALIVA_TASAS = redondear(f.TOTALIVA_TASAS);
  f.TOTALRECARGO_TASAS = redondear(f.TOTALRECARGO_TASAS);
}

// Raised when every invoice number of a series from the start on is taken.
class ESinNumeroFactura : public qv::Exception {
 public:
  using qv::Exception::Exception;
};

// The value rounded half away from zero to two decimals as the final
// totals take it: floor(|x| * 100 + 0.5) / 100 with the sign of x.
inline double RedondearDosDecimales(double x) {
  const double r = std::floor(std::fabs(x) * 100 + 0.5) / 100;
  return x < 0 ? -r : r;
}

// Walks the open query's invoice numbers (ascending, all at or above
// `inicio`) and answers the first one not taken. When every number up to the
// largest 32-bit integer is taken there is no free number: raises
// ESinNumeroFactura rather than answer a number in use. The query is closed.
inline int32_t PrimerNumeroFactura(qv::db::TIBQuery* query, const char* columna, int32_t inicio,
                                   int32_t serie) {
  Abrir(query);
  query->First();
  int64_t n = inicio;
  while (!query->Eof()) {
    const int64_t usado = query->FieldByName(columna).AsInteger();
    if (usado > n) break;
    if (usado == n) ++n;
    query->Next();
  }
  query->Close();
  if (n > std::numeric_limits<int32_t>::max()) {
    throw ESinNumeroFactura("No hay ningún número de factura libre en la serie " + std::to_string(serie));
  }
  return static_cast<int32_t>(n);
}

// True when an advance of the same due-date key is in the list already.
template <typename Anticipo>
bool Reunido(const std::vector<Anticipo*>& lista, const Anticipo* a) {
  return std::any_of(lista.begin(), lista.end(), [&](const Anticipo* b) { return b != nullptr && b->Codigo == a->Codigo; });
}

// Settles each gathered advance once against the invoice's last due date:
// the amount of the advance that this invoice uses (its REFERENCIASVTO rows
// of the invoice's series and number, side `es`) is added to the used
// amount of the advance's own movement and booked on the due date as a
// settlement movement. An advance listed twice, or carrying several
// movements, is settled once, through its first movement after number 1.
// Answers the total settled.
template <typename Anticipo>
double LiquidarAnticipos(const std::vector<Anticipo*>& anticipos, TVencimiento& ultimo, qv::db::TIBQuery* query,
                         qv::db::TIBSQL* sql, int32_t serie, int32_t factura, char es) {
  std::vector<int32_t> hechos;
  double total = 0;
  for (Anticipo* a : anticipos) {
    if (a == nullptr) continue;
    if (std::find(hechos.begin(), hechos.end(), a->Codigo) != hechos.end()) continue;
    hechos.push_back(a->Codigo);
    a->Consulta(query);
    a->CargarMovimientos(query);
    TMovimientoCartera* movimiento = nullptr;
    for (TMovimientoCartera* m : a->Movimientos) {
      if (m != nullptr && m->Numero > 1) {
        movimiento = m;
        break;
      }
    }
    if (movimiento == nullptr) continue;
    const double usado = a->ImporteUsadoDocumento(query, 0, serie, 0, factura, es);
    movimiento->ActualizarUsado(sql, usado);
    ultimo.AnadirMovimientoCompensacion(query, movimiento, usado);
    total += usado;
  }
  return total;
}

// Starts the statement afresh with the lines of a statement text.
template <size_t N>
void TextoSQL(qv::db::TIBSQL* sql, const char* const (&lineas)[N]) {
  ResetSQL(sql);
  for (const char* l : lineas) sql->SQL().Add(l);
}

// CCARTANTICIPO is stored as the decimal text of an integer; anything else
// reads as 0.
inline int32_t EnteroDeTexto(const std::string& s) {
  char* fin = nullptr;
  const long v = std::strtol(s.c_str(), &fin, 10);
  return fin != s.c_str() ? static_cast<int32_t>(v) : 0;
}

// The first character of a one-letter text; the zero character when empty.
inline char PrimerCaracter(const std::string& s) { return s.empty() ? '\0' : s[0]; }
inline std::string TextoCaracter(char c) { return c == '\0' ? std::string() : std::string(1, c); }

// Binds the notes, the withholding (its percentage kept as read, but always
// stored as 0), the tax totals, the advance columns and the cash-basis
// letter of the header's insert or update.
template <typename F>
void AsignarRetencionCabecera(qv::db::TIBSQL* sql, F& f) {
  auto p = [&](const char* n) -> qv::db::TParam& { return sql->ParamByName(n); };
  p("OBSERVACIONES").SetString(f.OBSERVACIONES);
  p("PORRETENCION").SetDouble(0);
  p("IMPRETENCION").SetDouble(f.IMPRETENCION);
  p("TOTALTASAS").SetDouble(f.TOTALTASAS);
  p("ANTICIPOFAC").SetDouble(f.ANTICIPOFAC);
  p("ANTICIPOTOTAL").SetDouble(f.ANTICIPOTOTAL);
  p("CCARTANTICIPO").SetString(std::to_string(f.CCARTANTICIPO));
  p("TOTALIVA_TASAS").SetDouble(f.TOTALIVA_TASAS);
  p("TOTALRECARGO_TASAS").SetDouble(f.TOTALRECARGO_TASAS);
  p("CRITERIOCAJA").SetString(TextoCaracter(f.CRITERIOCAJA));
}

// Reads the advance total and, when the row has them, the advance amount
// and code that the update writes back, so that a load and an update keep
// them as they were; then loads the advances applied (on the private query
// `q`) and reads the cash-basis letter.
template <typename F>
void LeerAnticiposCabecera(qv::db::TDataSet* ds, F& f, qv::db::TIBQuery* q) {
  f.ANTICIPOTOTAL = ds->FieldByName("ANTICIPOTOTAL").AsDouble();
  if (auto* c = ds->FindField("ANTICIPOFAC")) f.ANTICIPOFAC = c->AsDouble();
  if (auto* c = ds->FindField("CCARTANTICIPO")) f.CCARTANTICIPO = EnteroDeTexto(c->AsString());
  f.CargarAnticipos(q);
  f.CRITERIOCAJA = PrimerCaracter(ds->FieldByName("CRITERIOCAJA").AsString());
}

// True, after the refusal is reported under "Eliminar factura", when a due
// date of the invoice is settled (`marca` 'S' in its link table `enlace`:
// VENCIMIENTOCOBRO with COBRADO, VENCIMIENTOPAGO with PAGADO) or remitted.
// `que` names the settlement in the message.
inline bool EliminacionRechazada(qv::db::TIBSQL* sql, const char* enlace, const char* marca, const char* que,
                                 int32_t serie, int32_t numero) {
  qv::db::TIBQuery q(sql->Database(), sql->Transaction());
  SetSQL(&q, {"SELECT VC.VENCIMIENTO_", std::string("FROM ") + enlace + " VC",
              "JOIN VENCIMIENTO V ON V.VENCIMIENTO_=VC.VENCIMIENTO_",
              std::string("WHERE (VC.SERIE_=:SERIE_ AND VC.FACTURA_=:FACTURA_) AND (VC.") + marca +
                  "='S' OR V.REMESADO='S')"});
  q.ParamByName("SERIE_").SetInteger(serie);
  q.ParamByName("FACTURA_").SetInteger(numero);
  const bool rechazada = Abrir(&q) > 0;
  q.Close();
  if (rechazada) {
    char texto[160];
    std::snprintf(texto, sizeof texto, "No se puede eliminar la factura %.4d/%.7d ya que tiene vencimientos %s",
                  serie, numero, que);
    qv::ReportError("Eliminar factura", texto);
  }
  return rechazada;
}

// Gives the advance movements back what the settling movements of the
// invoice's due dates (link table `enlace`, amount column `columna`) used,
// then deletes the due dates; the rows of the delete.
inline int32_t BorrarVencimientosFactura(qv::db::TIBSQL* sql, const char* enlace, const char* columna, int32_t serie,
                                         int32_t numero) {
  const std::string deFactura = std::string("(select V.VENCIMIENTO_ FROM VENCIMIENTO V JOIN ") + enlace +
                                " C ON C.VENCIMIENTO_=V.VENCIMIENTO_ AND C.FACTURA_=:FACTURA_ AND C.SERIE_=:SERIE_)";
  {
    qv::db::TIBQuery q(sql->Database(), sql->Transaction());
    qv::db::TIBSQL s(sql->Database(), sql->Transaction());
    SetSQL(&q, {std::string("SELECT M.VTO_REF, M.NUM_REF, M.") + columna + " from MOVIMIENTOCARTERA M",
                "WHERE (M.VENCIMIENTO_ IN " + deFactura + ") ", "AND M.NUMERO > 1"});
    q.ParamByName("FACTURA_").SetInteger(numero);
    q.ParamByName("SERIE_").SetInteger(serie);
    Abrir(&q);
    for (q.First(); !q.Eof(); q.Next()) {
      const double importe = q.FieldByName(columna).AsDouble();
      const int32_t vto = q.FieldByName("VTO_REF").AsInteger();
      const int32_t num = q.FieldByName("NUM_REF").AsInteger();
      SetSQL(sql, {"SELECT USADO FROM MOVIMIENTOCARTERA", "WHERE VENCIMIENTO_=:VTO_REF AND NUMERO=:NUM_REF"});
      sql->ParamByName("VTO_REF").SetInteger(vto);
      sql->ParamByName("NUM_REF").SetInteger(num);
      sql->ExecQuery();
      const double usado = sql->Eof() ? 0 : sql->FieldByName("USADO").AsDouble();
      sql->Close();
      SetSQL(&s, {"UPDATE MOVIMIENTOCARTERA SET USADO=:USADO ", "WHERE VENCIMIENTO_=:VTO_REF AND NUMERO=:NUM_REF"});
      s.ParamByName("USADO").SetDouble(usado - importe);
      s.ParamByName("VTO_REF").SetInteger(vto);
      s.ParamByName("NUM_REF").SetInteger(num);
      Ejecutar(&s);
    }
    q.Close();
  }
  SetSQL(sql, {"delete from VENCIMIENTO where VENCIMIENTO_ IN " + deFactura});
  sql->ParamByName("FACTURA_").SetInteger(numero);
  sql->ParamByName("SERIE_").SetInteger(serie);
  return Ejecutar(sql);
}

// The advance references of an invoice (REFERENCIASVTO, side `es`).
inline void BorrarReferenciasFactura(qv::db::TIBSQL* sql, int32_t serie, int32_t numero, char es) {
  SetSQL(sql, {"DELETE FROM REFERENCIASVTO ",
               es == 'S' ? "WHERE SERIE_REF=:serie and FACTURA_REF=:doc and ES='S'"
                         : "WHERE SERIE_REF=:serie and FACTURA_REF=:doc and ES='E'"});
  sql->ParamByName("serie").SetInteger(serie);
  sql->ParamByName("doc").SetInteger(numero);
  Ejecutar(sql);
}

inline int32_t TipoDocumento(const TSalidaAlmacen* d) { return d->TIPO_; }
inline int32_t TipoDocumento(TEntradaAlmacen* d) { return d->GetTipo(); }

// One reference row per gathered advance with an amount, applying it to the
// invoice; the rows inserted.
template <typename Anticipo>
int32_t InsertarReferenciasFactura(qv::db::TIBSQL* sql, const std::vector<Anticipo*>& anticipos, int32_t serie,
                                   int32_t numero, char es) {
  int32_t filas = 0;
  for (const Anticipo* a : anticipos) {
    if (a->ImporteRef == 0) continue;
    SetSQL(sql, {"INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_, ",
                 "NUMERODOC_, TIPODOC_, TIPO_REF, SERIE_REF, NUMDOC_REF, ", "FACTURA_REF, IMPORTE_REF, ES) ",
                 "VALUES (:VENCIMIENTO_, :SERIE_, :NUMERODOC_, :TIPODOC_, ",
                 es == 'S' ? ":TIPO_REF, :SERIE_REF, :NUMDOC_REF, :FACTURA_REF, :IMPORTE_REF, 'S')"
                           : ":TIPO_REF, :SERIE_REF, :NUMDOC_REF, :FACTURA_REF, :IMPORTE_REF, 'E')"});
    sql->ParamByName("VENCIMIENTO_").SetInteger(a->Codigo);
    if (a->Documento != nullptr) {
      sql->ParamByName("SERIE_").SetInteger(a->Documento->Serie->SERIE_);
      sql->ParamByName("NUMERODOC_").SetInteger(a->Documento->Numero);
      sql->ParamByName("TIPODOC_").SetInteger(TipoDocumento(a->Documento));
    } else {
      sql->ParamByName("SERIE_").SetNull();
      sql->ParamByName("NUMERODOC_").SetNull();
      sql->ParamByName("TIPODOC_").SetNull();
    }
    sql->ParamByName("TIPO_REF").SetNull();
    sql->ParamByName("SERIE_REF").SetInteger(serie);
    sql->ParamByName("NUMDOC_REF").SetNull();
    sql->ParamByName("FACTURA_REF").SetInteger(numero);
    sql->ParamByName("IMPORTE_REF").SetDouble(a->ImporteRef);
    filas += Ejecutar(sql);
  }
  return filas;
}

// An invoice whose advances have no due date to be settled against is
// refused before anything of it is written.
template <typename Factura>
void ComprobarVencimientosAnticipo(Factura& f) {
  if (f.ANTICIPOTOTAL != 0 && f.Vencimientos.Empty()) {
    throw qv::Exception("La factura " + f.GetDescripcion() + " tiene anticipos y ningún vencimiento");
  }
}

// Collected (paid) when every held document is, so when there is none.
template <typename Doc>
bool TodosCobrados(const TObjectList<Doc>& documentos) {
  return std::all_of(documentos.begin(), documentos.end(), [](const Doc* d) { return d->COBRADO; });
}

// What storing an invoice's due dates added up: the rows of the due dates'
// inserts, their amounts and the advance amounts settled.
struct TotalesVencimientos {
  int32_t filas = 0;
  double vencimientos = 0;
  double anticipos = 0;
};

// Stores the invoice's due dates as its insert does. Without an advance
// total every due date, in order; with one, the last first and then the
// others whose amount does not round to 0, after which the advances of the
// held documents (each read afresh as an `Albaran`, kept in `leidos`) are
// gathered into `reunidos` from an empty list, referenced to the invoice
// and settled once each against the last due date. A due date without an
// invoice is given this one, and its party through `tomarParte`.
template <typename Albaran, typename Factura, typename Vto, typename Anticipo, typename Leidos,
          typename TomarParte>
TotalesVencimientos GuardarVencimientosFactura(Factura& f, TObjectList<Vto>& vencimientos,
                                               std::vector<Anticipo*>& reunidos, Leidos& leidos,
                                               const TomarParte& tomarParte, char es, qv::db::TIBSQL* sql) {
  // Each store gathers the advances afresh: what an earlier call gathered
  // must not be referenced or settled a second time.
  reunidos.clear();
  leidos.Clear();
  ComprobarVencimientosAnticipo(f);
  TotalesVencimientos t;
  auto guardar = [&](Vto* v, double importe) {
    if (v->Factura == nullptr) {
      v->Factura = &f;
      tomarParte(*v);
    }
    t.filas += v->Save(sql);
    t.vencimientos += importe;
  };
  if (f.ANTICIPOTOTAL == 0) {
    for (Vto* v : vencimientos) guardar(v, v->Importe);
    return t;
  }
  Vto* ultimo = vencimientos.Items(static_cast<size_t>(vencimientos.Count() - 1));
  guardar(ultimo, ultimo->Importe);
  for (int i = 0; i + 1 < vencimientos.Count(); ++i) {
    Vto* v = vencimientos.Items(static_cast<size_t>(i));
    const double a = RedondearCentimos(v->Importe);
    if (a != 0) guardar(v, a);
  }
  qv::db::TIBQuery q(sql->Database(), sql->Transaction());
  for (const auto* held : f.Albaranes) {
    auto* albaran = new Albaran();
    leidos.Add(albaran);
    albaran->Serie->SERIE_ = held->Serie->SERIE_;
    albaran->Numero = held->Numero;
    albaran->Consulta(&q);
    auto reunir = [&](const TObjectList<Anticipo>& lista, bool propios) {
      if (lista.Empty()) return;
      for (Anticipo* a : lista) {
        // A document's loader lists an advance once per later movement: it
        // is gathered, referenced and settled once.
        if (Reunido(reunidos, a)) continue;
        reunidos.push_back(a);
        a->SerieRef = f.Serie->SERIE_;
        a->FacturaRef = f.Numero;
        if (propios) a->ImporteRef = a->Importe;
      }
      qv::db::TIBSQL s(sql->Database(), sql->Transaction());
      f.EliminarReferenciasVto(&s);
      f.InsertarReferenciasVto(&s);
    };
    reunir(albaran->Anticipos, true);
    reunir(albaran->AnticiposAplicados, false);
  }
  t.anticipos = LiquidarAnticipos(reunidos, *ultimo, &q, sql, f.Serie->SERIE_, f.Numero, es);
  return t;
}

// Moves the party's balance by what storing the invoice's due dates added:
// `cargo` to its debit and `abono` to its credit, written to the database
// and kept in the object; the balance is the debit less the credit for a
// customer (`deudor`), the credit less the debit for a supplier.
template <typename Parte>
void MoverSaldoParte(Parte& parte, qv::db::TIBSQL* sql, double cargo, double abono, bool deudor) {
  const double debe = parte.DEBE + cargo;
  const double haber = parte.HABER + abono;
  parte.ActualizarDebeHaber(sql, debe, haber);
  parte.DEBE = debe;
  parte.HABER = haber;
  parte.SetSaldo(deudor ? debe - haber : haber - debe);
  parte.ActualizarSaldo(sql);
}

// Replaces the invoice's due dates by those stored in its side's link
// table, in instalment order, each pointing back at the invoice and given
// its party's code from the row through `leerParte`; the rows read.
template <typename Vto, typename F, typename LeerParte>
int32_t CargarVencimientosFactura(F& f, const LadoFactura<F>& lado, TObjectList<Vto>& vencimientos,
                                  qv::db::TIBQuery* query, const LeerParte& leerParte) {
  f.LimpiarVencimientos();
  const std::string a(lado.alias);
  SetSQL(query, {"SELECT * FROM VENCIMIENTO V JOIN " + std::string(lado.enlace) + " " + a + " ON V.VENCIMIENTO_=" + a +
                     ".VENCIMIENTO_",
                 "WHERE " + a + ".SERIE_=:SERIE_ AND " + a + ".FACTURA_=:FACTURA_", "ORDER BY " + a + ".NUMERO ASC;"});
  query->ParamByName("SERIE_").SetInteger(f.Serie->SERIE_);
  query->ParamByName("FACTURA_").SetInteger(f.Numero);
  const int32_t filas = Abrir(query);
  for (query->First(); !query->Eof(); query->Next()) {
    auto* v = new Vto();
    vencimientos.Add(v);
    v->LeerCampos(query);
    leerParte(*v, *query);
    v->Factura = &f;
  }
  query->Close();
  return filas;
}

// Inserts the invoice: refuses an advance total without due dates before
// anything is written, takes the collected (paid) flag from its documents,
// runs the insert `texto` with the parameters `asignar` binds, links the
// documents, stores the due dates and then what `despues` stores with the
// row; the invoice is stored and unchanged afterwards. The rows of the
// insert.
template <typename F, size_t N, typename Asignar, typename Despues>
int32_t InsertarFactura(F& f, qv::db::TIBSQL* sql, const char* const (&texto)[N], const Asignar& asignar,
                        const Despues& despues) {
  ComprobarVencimientosAnticipo(f);
  TextoSQL(sql, texto);
  f.COBRADO = TodosCobrados(f.Albaranes);
  asignar();
  const int32_t filas = Ejecutar(sql);
  f.FacturarAlbaranes(sql);
  f.GenerarVencimientos(sql);
  despues();
  f.Nuevo = false;
  f.Modificado = false;
  if (f.OnCambio) f.OnCambio(nullptr);
  return filas;
}

// Rewrites the invoice's row with the update `texto` (the collected or paid
// flag too while it has neither due dates nor advances), with the
// parameters `asignar` binds; then releases the documents stored with it,
// links the held ones and stores what `despues` stores with the row. The
// rows of the update.
template <typename F, size_t N, typename Asignar, typename Despues>
int32_t ActualizarFactura(F& f, const LadoFactura<F>& lado, qv::db::TIBSQL* sql, const char* const (&texto)[N],
                          const Asignar& asignar, const Despues& despues) {
  f.Nuevo = false;
  f.Modificado = false;
  TextoSQL(sql, texto);
  if (f.Vencimientos.Empty() && f.ANTICIPOTOTAL == 0) {
    sql->SQL().Add(std::string(",") + lado.cobrado + "=:" + lado.cobrado);
  }
  sql->SQL().Add(std::string(" WHERE ") + lado.serie + "=:" + lado.serie + " AND FACTURA_=:FACTURA_");
  asignar();
  const int32_t filas = Ejecutar(sql);
  f.EliminarLineas(sql);
  f.FacturarAlbaranes(sql);
  despues();
  return filas;
}

// The full load: the header (its rows are the answer), the signature, the
// held documents and the due dates, all on the query, closed afterwards;
// the invoice is stored and unchanged.
template <typename F>
int32_t ConsultarFactura(F& f, const LadoFactura<F>& lado, qv::db::TIBQuery* query) {
  const int32_t filas = f.LeerCabecera(query);
  f.LeerFirma(query, lado.firma, lado.fechaFirma);
  f.CargarLineas(query);
  f.CargarVencimientos(query);
  query->Close();
  f.Nuevo = false;
  f.Modificado = false;
  return filas;
}

// Writes the stored VALIDADO flag of the invoice's row; the rows affected.
template <typename F>
int32_t ValidarFactura(F& f, const LadoFactura<F>& lado, qv::db::TIBSQL* sql) {
  SetSQL(sql, {std::string("UPDATE ") + lado.tabla + " SET VALIDADO = :VALIDADO WHERE FACTURA_ = :FACTURA_ AND " +
               lado.serie + " = :SERIE_"});
  sql->ParamByName("SERIE_").SetInteger(f.Serie->SERIE_);
  sql->ParamByName("FACTURA_").SetInteger(f.Numero);
  sql->ParamByName("VALIDADO").SetString(EscribirSN(f.VALIDADO));
  return Ejecutar(sql);
}

// The first number of the invoice's series at or above `inicio` that no
// invoice of its side uses, made the invoice's number and answered; raises
// ESinNumeroFactura when none is free.
template <typename F>
qv::Variant NumeroLibreFactura(F& f, const LadoFactura<F>& lado, qv::db::TIBQuery* query, int32_t inicio) {
  SetSQL(query, {std::string("select FACTURA_ from ") + lado.tabla + " where " + lado.serie + "=:" + lado.serie +
                 " AND FACTURA_ >= :NUMEROFACINI order by FACTURA_ ASC;"});
  query->ParamByName(lado.serie).SetInteger(f.Serie->SERIE_);
  query->ParamByName("NUMEROFACINI").SetInteger(inicio);
  f.Numero = PrimerNumeroFactura(query, "FACTURA_", inicio, f.Serie->SERIE_);
  return qv::Variant(f.Numero);
}

// Deletes the stored invoice. Refused (0, nothing touched) while a due date
// is settled or remitted. Otherwise, with `conAlbaranes`, the held
// documents are first reloaded and deleted with their stock; every held
// document is released in memory (`soltar` clears its link to the invoice,
// its invoice date is cleared and its change notified), the invoice is
// unchanged, `borrar` deletes what goes with the invoice in the side's
// order and the row goes last. The rows of the row's delete.
template <typename F, typename Soltar, typename Borrar>
int32_t EliminarFactura(F& f, const LadoFactura<F>& lado, qv::db::TIBSQL* sql, bool conAlbaranes, const Soltar& soltar,
                        const Borrar& borrar) {
  // Checked before anything of the invoice or its documents is touched.
  if (EliminacionRechazada(sql, lado.enlace, lado.cobrado, lado.liquidados, f.Serie->SERIE_, f.Numero)) return 0;
  if (conAlbaranes) {
    qv::db::TIBQuery q(sql->Database(), sql->Transaction());
    f.CargarLineas(&q);
    for (auto* a : f.Albaranes) {
      a->DeshacerStock(sql);
      a->Eliminar(sql);
    }
  }
  for (auto* a : f.Albaranes) {
    soltar(*a);
    a->FECHAFAC = 0;
    if (a->OnCambio) a->OnCambio(nullptr);
  }
  f.Nuevo = false;
  f.Modificado = false;
  borrar();
  SetSQL(sql, {std::string("delete from ") + lado.tabla + " where FACTURA_ = :FACTURA_ AND " + lado.serie + " = :" +
               lado.serie});
  sql->ParamByName("FACTURA_").SetInteger(f.Numero);
  sql->ParamByName(lado.serie).SetInteger(f.Serie->SERIE_);
  return Ejecutar(sql);
}

// Replaces the held documents by those stored as invoiced by the invoice,
// in type, series and number order: each row becomes the document `crear`
// makes for its type, pointing back at the invoice, with its series and
// number, and is read in full. The rows read; the query is closed.
template <typename F, typename Crear>
int32_t CargarAlbaranesFactura(F& f, const LadoFactura<F>& lado, qv::db::TIBQuery* query, const Crear& crear) {
  f.LimpiarLineas();
  const std::string factura(lado.facturaAlbaran);
  SetSQL(query, {std::string("select ") + lado.columnasAlbaranes + " from " + lado.tablaAlbaranes + " where " +
                 factura + "=:" + factura + " AND SERIEFAC_ = :SERIEFAC_ order by TIPO_,SERIE_," + lado.numeroAlbaran});
  query->ParamByName(factura).SetInteger(f.Numero);
  query->ParamByName("SERIEFAC_").SetInteger(f.Serie->SERIE_);
  const int32_t filas = Abrir(query);
  if (filas > 0) {
    std::unique_ptr<qv::db::TIBQuery> aparte;
    if (lado.consultaAparte) aparte = std::make_unique<qv::db::TIBQuery>(query->Database(), query->Transaction());
    for (query->First(); !query->Eof(); query->Next()) {
      auto* a = crear(query->FieldByName("TIPO_").AsInteger());
      f.Albaranes.Add(a);
      a->Factura = &f;
      a->Serie->SERIE_ = query->FieldByName("SERIE_").AsInteger();
      a->Numero = query->FieldByName(lado.numeroAlbaran).AsInteger();
      if (aparte) a->Consulta(aparte.get());
    }
    if (!aparte) {
      for (auto* a : f.Albaranes) a->Consulta(query);
    }
  }
  query->Close();
  return filas;
}

// Links each held document to the invoice in the database: the invoice's
// key and date, invoiced, and collected (paid) when the invoice or the
// document is; the document's own date too where the side writes it back.
// The rows affected; the statement is closed.
template <typename F>
int32_t FacturarAlbaranesFactura(F& f, const LadoFactura<F>& lado, qv::db::TIBSQL* sql) {
  const std::string tabla(lado.tablaAlbaranes), numero(lado.numeroAlbaran), factura(lado.facturaAlbaran),
      cobrado(lado.cobrado);
  int32_t filas = 0;
  for (auto* a : f.Albaranes) {
    SetSQL(sql, {"update " + tabla + " set SERIEFAC_=:SERIEFAC_, " + factura + "=:" + factura +
                     ", FECHAFAC=:FECHAFAC, FACTURADO=:FACTURADO, " + cobrado + "=:" + cobrado +
                     (lado.reescribeFechaAlbaran ? ", fecha=:fecha" : ""),
                 " where " + numero + "=:" + numero + " and SERIE_=:SERIE_ and TIPO_=:TIPO_"});
    sql->ParamByName(numero).SetInteger(a->Numero);
    sql->ParamByName("SERIE_").SetInteger(a->Serie->SERIE_);
    sql->ParamByName("TIPO_").SetInteger(TipoDocumento(a));
    sql->ParamByName("SERIEFAC_").SetInteger(f.Serie->SERIE_);
    sql->ParamByName(factura).SetInteger(f.Numero);
    sql->ParamByName("FECHAFAC").SetDateTime(f.*lado.campoFecha);
    sql->ParamByName("FACTURADO").SetString("S");
    sql->ParamByName(cobrado).SetString(EscribirSN(f.COBRADO || a->COBRADO));
    if (lado.reescribeFechaAlbaran) sql->ParamByName("FECHA").SetDateTime(a->FECHA);
    filas += Ejecutar(sql);
  }
  sql->Close();
  return filas;
}

// Releases in the database every document stored as invoiced by the
// invoice (the held list stays as it is): the invoice's key and date
// cleared, not invoiced, and what the side's release sets besides. The rows
// affected.
template <typename F>
int32_t LiberarAlbaranesFactura(F& f, const LadoFactura<F>& lado, qv::db::TIBSQL* sql) {
  const std::string factura(lado.facturaAlbaran);
  SetSQL(sql, {"update " + std::string(lado.tablaAlbaranes) + " set SERIEFAC_=NULL, " + factura +
                   "=NULL, FECHAFAC=NULL, FACTURADO=:FACTURADO" + lado.liberaAdemas,
               " where " + factura + "=:" + factura + " and SERIEFAC_=:SERIEFAC_"});
  sql->ParamByName(factura).SetInteger(f.Numero);
  sql->ParamByName("SERIEFAC_").SetInteger(f.Serie->SERIE_);
  sql->ParamByName("FACTURADO").SetString("N");
  return Ejecutar(sql);
}

// Takes a copy of the document into the invoice's list (with the advance
// amounts the copy leaves out), and marks the document invoiced by it.
template <typename Doc, typename Factura>
void TomarCopia(Doc& albaran, Factura& f) {
  auto copia = std::make_unique<Doc>();
  *copia = albaran;
  copia->ANTICIPO = albaran.ANTICIPO;
  copia->ANTICIPOTOTAL = albaran.ANTICIPOTOTAL;
  copia->Factura = &f;
  f.Albaranes.Add(copia.release());
  albaran.Factura = &f;
  albaran.FACTURADO = true;
  albaran.FINALIZADO = true;
}

}  // namespace qv::business
