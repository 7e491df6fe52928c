// The operations of the sales delivery note that compute and move things:
// totals, the discount cascade, the stock movement with its rebates, the
// served state of linked orders, the header re-read, taking over one order
// line and renumbering.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/Automovil.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Kit.h"
#include "business/catalogue/Marca.h"
#include "business/commercial/Rapel.h"
#include "business/commercial/TarjetaFidelizacion.h"
#include "business/commercial/TipoTarjetaFidelizacion.h"
#include "business/customers/DetalleTjtaFidelizacion.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/customers/DireccionEnvio.h"
#include "business/documents/AlbaranVenta.h"
#include "business/documents/PedidoCliente.h"
#include "business/documents/Presupuesto.h"
#include "business/catalogue/PosibleCliente.h"
#include "business/documents/RoundingGuard.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "business/treasury/FormaPago.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/ErrorReport.h"

namespace qv::business {

using qv::db::TIBQuery;
using qv::db::TIBSQL;

namespace {

// The result may be null, and the callers then fall back to the article's own Factor. The pointer
// belongs to the article's Desgloses, so it must not be kept once the line is gone.
TDesglose* DesgloseSeleccionado(const TLineaAlmacen& l) { return l.Articulo->Desgloses->GetPrimerSeleccionado(); }

// An article without a Magnitud counts as not sold by boxes.
bool PorCajas(const TLineaAlmacen& l) { return l.Articulo->Magnitud != nullptr && l.Articulo->Magnitud->PorCajas; }

}  // namespace

void TAlbaranVenta::CalcularTotales(TIBQuery*) {
  // Upward for the whole calculation (downward for a line of negative
  // units); the thread gets its own direction back on every way out.
  RoundingGuard guard(qv::RoundMode::Up);
  // The handler runs before the totals are cleared and the lines computed, so changes it makes to
  // the lines still enter this calculation.
  if (OnAntesCalcular) OnAntesCalcular(nullptr);
  TOTALBASE = TOTALIVA = TOTALRECARGO = TOTALIVA_TASAS = TOTALRECARGO_TASAS = 0;
  double coste = 0, retencion = 0, tasas = 0, bultos = 0;
  for (int i = 0; i < Lineas.Count(); ++i) {
    TLineaAlmacen* l = Lineas[static_cast<size_t>(i)];
    // Line numbers are the zero-based positions in Lineas and are rewritten on each calculation,
    // so gaps left by removed lines close here.
    l->NUM_LIN = i;
    // The amounts read below are the line's computed fields, so Calcular has to come first.
    l->Calcular();
    bultos += l->BULTOSLIN;
    double unidades = l->CANTIDAD;
    if (PorCajas(*l)) {
      const TDesglose* d = DesgloseSeleccionado(*l);
      // For articles sold by boxes, CANTIDAD counts boxes and the cost is per unit: 3 boxes with
      // Factor 12 cost 36 times PrecioCoste. The Factor of the selected breakdown takes precedence
      // over the article's.
      unidades = l->CANTIDAD * (d != nullptr ? d->Factor : l->Articulo->Factor);
    }
    // The direction depends on the sign of the units, so it has to be set before this line's
    // amounts are rounded.
    qv::SetRoundMode(DireccionRedondeoLinea(unidades));
    TOTALBASE += RedondearCentimos(l->IMPORTETOTAL);
    coste += RedondearCentimos(l->Articulo->PrecioCoste * unidades);
    TOTALIVA += RedondearCentimos(l->IMPORTEIVA);
    TOTALRECARGO += l->IMPORTERECARGO;
    TOTALIVA_TASAS += l->IMPIVA_TASAS;
    TOTALRECARGO_TASAS += l->IMPRECARGO_TASAS;
    retencion += l->IMPRETENCION;
    tasas += l->IMPORTETASAS;
  }
  // When the lines add up to no packages, the NUMBULTOS already in the header is kept. Otherwise
  // the fraction of the sum is dropped.
  if (bultos > 0) NUMBULTOS = static_cast<int32_t>(bultos);
  // Every amount the header stores is money, to the cent. The withholding
  // and the extra taxes, summed unrounded from the lines, are taken to the
  // cent before they leave the lines' amounts, so that the base and they
  // add up to what the lines come to; the extra taxes' VAT and surcharge
  // are taken to the cent as well, and so are the carriage's VAT and
  // surcharge before they join the totals (the shop charges the carriage's
  // VAT on its own). The total is the sum of what is stored.
  retencion = RedondearCentimos(retencion);
  tasas = RedondearCentimos(tasas);
  TOTALIVA_TASAS = RedondearCentimos(TOTALIVA_TASAS);
  TOTALRECARGO_TASAS = RedondearCentimos(TOTALRECARGO_TASAS);
  // The extra taxes leave the base here, before the discount, and return undiscounted through
  // TOTALTASAS in TOTAL. With lines of 100, a withholding of 2 and extra taxes of 3, the base is
  // 99.
  TOTALBASE = TOTALBASE + retencion - tasas;
  // SUBTOTAL branches off before the carriage is added: it ends as the discounted base without
  // carriage, and both the financial surcharge and the margin are worked out on it. TOTALBASE does
  // take the carriage in.
  SUBTOTAL = TOTALBASE;
  IMPORTEDTO = SUBTOTAL * PORDTO / 100;
  SUBTOTAL -= IMPORTEDTO;
  IMPORTERECFINANCIERO = SUBTOTAL * PORRECFINANCIERO / 100;
  // The header discount is taken off base, VAT and surcharge by the same percentage, so the three
  // stay in proportion. Base 100 and VAT 21 with PORDTO 10 become 90 and 18.90.
  TOTALBASE -= TOTALBASE * PORDTO / 100;
  TOTALIVA -= TOTALIVA * PORDTO / 100;
  TOTALRECARGO -= TOTALRECARGO * PORDTO / 100;
  ImporteMargen = SUBTOTAL - coste;
  // The percentage is over cost, not over the sale: SUBTOTAL 90 with cost 60 gives a margin of 30
  // and 50 percent. A cost of zero would divide by zero, so it is given as 100.
  PorcentajeMargen = coste == 0 ? 100 : (SUBTOTAL - coste) * 100 / coste;
  IVAPORTES = 0;
  RECPORTES = 0;
  // A customer exempt from VAT pays neither VAT nor surcharge on the carriage. The surcharge also
  // needs CONRECARGO. Both fields are zeroed first so that nothing remains from an earlier
  // calculation.
  if (!Cliente->EXENTOIVA) {
    IVAPORTES = RedondearCentimos(PORTES * IvaPortes->Iva / 100);
    if (Cliente->CONRECARGO) RECPORTES = RedondearCentimos(PORTES * IvaPortes->Recargo / 100);
  }
  // Carriage joins after the discount, so it is never reduced by PORDTO.
  TOTALBASE += PORTES;
  TOTALIVA += IVAPORTES;
  TOTALRECARGO += RECPORTES;
  IMPRETENCION = retencion;
  TOTALTASAS = tasas;
  SUBTOTAL = RedondearCentimos(SUBTOTAL);
  TOTALBASE = RedondearCentimos(TOTALBASE);
  TOTALIVA = RedondearCentimos(TOTALIVA);
  TOTALRECARGO = RedondearCentimos(TOTALRECARGO);
  IMPORTERECFINANCIERO = RedondearCentimos(IMPORTERECFINANCIERO);
  IMPORTEDTO = RedondearCentimos(IMPORTEDTO);
  // Adding the already rounded figures keeps TOTAL equal to what the header shows. Base 100, VAT
  // 21, PORDTO 10, PORRECFINANCIERO 2 and carriage 5 at 21 percent give 95.00 + 19.95 + 1.80 =
  // 116.75.
  TOTAL = RedondearCentimos(TOTALBASE + TOTALIVA + TOTALRECARGO + IMPORTERECFINANCIERO + TOTALTASAS +
                            TOTALIVA_TASAS + TOTALRECARGO_TASAS);
  if (OnCambio) OnCambio(nullptr);
}

// Each discount applies to what the previous ones left, so the percentages do not add up. A gross
// of 100 with 10, 10 and 5 gives 10, 9 and 4.05. The amounts depend on CANTIDAD, so this has to
// run again after the quantity changes. They are not rounded here.
void TAlbaranVenta::CalcularDescuentosLinea(TLineaAlmacen* l) {
  const double bruto = l->PRECIO * l->CANTIDAD;
  l->IMPDTO = bruto * l->DTO / 100;
  l->IMPDTO2 = (bruto - l->IMPDTO) * l->DTO2 / 100;
  l->IMPDTO3 = (bruto - l->IMPDTO - l->IMPDTO2) * l->DTO3 / 100;
  l->IMPDTO4 = (bruto - l->IMPDTO - l->IMPDTO2 - l->IMPDTO3) * l->DTO4 / 100;
}

// Looks the document up by its whole key of number, series and type, since a number alone can
// repeat across them. The query is closed again, so the caller can reuse it.
bool TAlbaranVenta::Existe(TIBQuery* query) {
  SetSQL(query, {"SELECT numerosalida_ FROM salidaalmacen WHERE numerosalida_ = :NUMEROSALIDA_ AND SERIE_ = :SERIE_ "
                 "AND TIPO_ = :TIPO_"});
  query->ParamByName("NUMEROSALIDA_").SetInteger(Numero);
  query->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
  query->ParamByName("TIPO_").SetInteger(TIPO_);
  const bool existe = Abrir(query) == 1;
  query->Close();
  return existe;
}

// Writes the STOCK member as it stands, so callers have to change the member before calling this.
int32_t TAlbaranVenta::ActualizarColumnaStock(TIBSQL* sql) {
  SetSQL(sql, {"UPDATE SALIDAALMACEN SET STOCK = :STOCK WHERE NUMEROSALIDA_ =:NUMEROSALIDA_ AND SERIE_ =:SERIE_ AND "
               "TIPO_ =:TIPO_"});
  sql->ParamByName("STOCK").SetString(EscribirSN(STOCK));
  sql->ParamByName("NUMEROSALIDA_").SetInteger(Numero);
  sql->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
  sql->ParamByName("TIPO_").SetInteger(TIPO_);
  return Ejecutar(sql);
}

namespace {

// Moves the stock of every line that affects stock, sign +1 (out) or -1
// (back).
void MoverStockLineas(TAlbaranVenta& d, TIBSQL* sql, double s) {
  for (TLineaAlmacen* l : d.Lineas) {
    if (!l->Articulo->AfectaStock) continue;
    // A line without a warehouse of its own receives a copy of the document's, and it keeps that
    // copy after the movement.
    if (l->Almacen->GetCodigo().empty()) *l->Almacen = *d.Almacen;
    TAlmacen& almacen = *l->Almacen;
    // The warehouse moves the stock of whichever article it points to. The pointer is borrowed
    // from the line and is set anew for each kit component below.
    almacen.Articulo = l->Articulo.get();
    almacen.SetSincronizado(false);
    TDesglose* desglose = DesgloseSeleccionado(*l);
    // The factor turns the line's quantity into stock units: 2 with Factor 12 takes out 24, or
    // puts 24 back when s is -1. A breakdown with variable values skips this movement, and its
    // stock moves only through the breakdown's own RestarStock at the end.
    if (desglose == nullptr) {
      almacen.RestarStock(sql, l->CANTIDAD * l->Articulo->Factor * s);
    } else if (desglose->SinValoresVariables()) {
      almacen.RestarStock(sql, l->CANTIDAD * desglose->Factor * s);
    }
    // Components move in addition to the kit's own article. Two kits with a component of Factor 3
    // take 6 of that component.
    if (l->EsKit && l->Kit) {
      for (int32_t i = 0; i < l->Kit->NumComponentes(); ++i) {
        TArticulo* componente = l->Kit->GetComponente(i);
        almacen.Articulo = componente;
        almacen.RestarStock(sql, componente->Factor * l->CANTIDAD * s);
      }
    }
    // The borrowed pointer is dropped so that the warehouse does not keep an article it does not
    // own.
    almacen.Articulo = nullptr;
    if (desglose != nullptr) desglose->RestarStock(sql, &almacen, l->CANTIDAD * desglose->Factor * s);
  }
}

}  // namespace

// The STOCK flag makes a second call do nothing, so goods do not leave twice. A document without a
// row in the database moves nothing either. Returns 1 only when the movement was made.
int32_t TAlbaranVenta::ActualizarStock(TIBSQL* sql) {
  if (STOCK) return 0;
  TIBQuery q(sql->Database(), sql->Transaction());
  if (!Existe(&q)) return 0;
  MoverStockLineas(*this, sql, 1);
  // The flag changes only after the lines have moved, so an exception in the movement leaves it
  // false, and before ActualizarColumnaStock, which stores the member.
  STOCK = true;
  if (OnCambio) OnCambio(nullptr);
  ActualizarColumnaStock(sql);
  GenerarRapeles(sql);
  return 1;
}

// Mirror of ActualizarStock: it acts only on a note whose stock has gone out, moves the same
// quantities with the opposite sign and then withdraws the rebates. The lines must still hold the
// quantities that were taken out, or a different amount comes back.
int32_t TAlbaranVenta::DeshacerStock(TIBSQL* sql) {
  if (!STOCK) return 0;
  TIBQuery q(sql->Database(), sql->Transaction());
  if (!Existe(&q)) return 0;
  MoverStockLineas(*this, sql, -1);
  STOCK = false;
  if (OnCambio) OnCambio(nullptr);
  ActualizarColumnaStock(sql);
  DeshacerRapeles(sql);
  return 1;
}

namespace {

// The rebate each line's own lookup finds: the first (lowest RAPEL_) of the
// note's customer in force at the note's date whose article, family or
// subfamily is the line's (compared as the database compares them); 0 where
// there is none. One statement for the codes of up to 64 lines.
std::vector<int32_t> RapelesDeLineas(const TAlbaranVenta& d, TIBQuery* q) {
  struct Claves {
    std::string articulo, familia, subfamilia;
  };
  std::vector<Claves> claves;
  for (const TLineaAlmacen* l : d.Lineas) {
    const TArticulo& a = *l->Articulo;
    // The codes of the lines and those read from the rebates go through the same ClaveDeCodigo, so
    // that plain string equality can decide the match further down.
    claves.push_back({TArticulo::ClaveDeCodigo(a.Codigo),
                      TArticulo::ClaveDeCodigo(a.Familia != nullptr ? a.Familia->Codigo : ""),
                      TArticulo::ClaveDeCodigo(a.SubFamilia != nullptr ? a.SubFamilia->Codigo : "")});
  }
  struct Rapel {
    int32_t codigo;
    std::optional<std::string> articulo, familia, subfamilia;
  };
  std::map<int32_t, Rapel> rapeles;  // by code: the lowest first
  constexpr size_t kLote = 64;
  for (size_t desde = 0; desde < claves.size(); desde += kLote) {
    const size_t hasta = std::min(claves.size(), desde + kLote);
    std::vector<std::string> listas[3];
    for (size_t i = desde; i < hasta; ++i) {
      const std::string* codigos[3] = {&claves[i].articulo, &claves[i].familia, &claves[i].subfamilia};
      for (int c = 0; c < 3; ++c) {
        // Repeated codes are sent once, since many lines may share a family. This keeps the lists
        // short.
        if (std::find(listas[c].begin(), listas[c].end(), *codigos[c]) == listas[c].end()) {
          listas[c].push_back(*codigos[c]);
        }
      }
    }
    // Each list padded to a power of two with its last code, so that few
    // texts are prepared whatever the number of lines.
    std::string texto[3];
    const char* const prefijo[3] = {"A", "F", "S"};
    for (int c = 0; c < 3; ++c) {
      // Five distinct codes become eight parameters, the last three repeating the fifth, which
      // does not change the result of IN. A batch has at least one line, so back() always has an
      // element.
      size_t n = 1;
      while (n < listas[c].size()) n *= 2;
      listas[c].resize(n, listas[c].back());
      texto[c] = ParameterList(prefijo[c], n);
    }
    // The query returns the candidates for the whole batch, not for one line. Which rebate belongs
    // to which line is decided in memory afterwards.
    SetSQLReutilizable(q, {"SELECT RAPEL_, ARTICULO_, FAMILIA_, SUBFAMILIA_ FROM RAPEL R WHERE (CLIENTE_ = :CLIENTE_) ",
                           "AND (ARTICULO_ IN (" + texto[0] + ") OR FAMILIA_ IN (" + texto[1] +
                               ") OR SUBFAMILIA_ IN (" + texto[2] + ")) ",
                           "AND (FECHAINI <= :FECHA AND :FECHA <= FECHAFIN)"});
    q->ParamByName("CLIENTE_").SetInteger(d.Cliente->CLIENTE_);
    q->ParamByName("FECHA").SetDate(d.FECHA);
    for (int c = 0; c < 3; ++c) BindParameterList(*q, prefijo[c], listas[c]);
    Abrir(q);
    for (q->First(); !q->Eof(); q->Next()) {
      const auto codigo = [&](const char* columna) -> std::optional<std::string> {
        const qv::db::TField& f = q->FieldByName(columna);
        // A null column stays empty instead of becoming an empty string. Otherwise a rebate
        // without a family would match an article without one.
        if (f.IsNull()) return std::nullopt;
        return TArticulo::ClaveDeCodigo(f.AsString());
      };
      const int32_t rapel = q->FieldByName("RAPEL_").AsInteger();
      // The same rebate can come back in several batches, and the first copy is kept.
      rapeles.try_emplace(rapel, Rapel{rapel, codigo("ARTICULO_"), codigo("FAMILIA_"), codigo("SUBFAMILIA_")});
    }
    q->Close();
  }
  std::vector<int32_t> deLinea(claves.size(), 0);
  for (size_t i = 0; i < claves.size(); ++i) {
    // The map runs in ascending order of code, so stopping at the first match gives the lowest. If
    // rebate 7 matches by family and 12 by article, the line gets 7.
    for (const auto& [codigo, r] : rapeles) {
      if (r.articulo == claves[i].articulo || r.familia == claves[i].familia ||
          r.subfamilia == claves[i].subfamilia) {
        deLinea[i] = codigo;
        break;
      }
    }
  }
  return deLinea;
}

// The line's rebate (its code from RapelesDeLineas) loaded; null when none.
std::unique_ptr<TRapel> RapelDeLinea(TAlbaranVenta& d, TLineaAlmacen& l, int32_t codigo, TIBQuery* q) {
  // This comes before the check for code 0, so a line that reaches this point without a rebate
  // still receives the note's warehouse.
  if (l.Almacen->GetCodigo().empty()) *l.Almacen = *d.Almacen;
  if (codigo == 0) return nullptr;
  auto rapel = std::make_unique<TRapel>();
  rapel->SetCodigo(codigo);
  // A code whose row cannot be loaded is treated as no rebate.
  if (rapel->Consulta(q) <= 0) rapel.reset();
  return rapel;
}

}  // namespace

// Finds the codes for all lines in batches, then loads each line's rebate and stores its amount
// and code on the line. Reads go through q and writes through a separate statement, both in the
// caller's transaction. The codes come in line order, so index i serves both lists and the lines
// must not be reordered in between.
void TAlbaranVenta::GenerarRapeles(TIBSQL* sql) {
  TIBQuery q(sql->Database(), sql->Transaction());
  TIBSQL escritura(sql->Database(), sql->Transaction());
  // An article found under no rebate is not looked up again for the note's
  // other lines (the customer, the date and the article decide).
  const std::vector<int32_t> rapeles = RapelesDeLineas(*this, &q);
  std::set<std::string> sinRapel;
  for (size_t i = 0; i < rapeles.size(); ++i) {
    TLineaAlmacen* l = Lineas[i];
    if (sinRapel.count(l->Articulo->Codigo) != 0) continue;
    std::unique_ptr<TRapel> rapel = RapelDeLinea(*this, *l, rapeles[i], &q);
    if (!rapel) {
      sinRapel.insert(l->Articulo->Codigo);
      continue;
    }
    // The generated amount is calculated before ImporteLinea is asked for this line's share.
    rapel->CalcularImporteGenerado(&q);
    l->RAPEL_GENERADO = rapel->ImporteLinea(*l);
    l->RAPEL_CODIGO = rapel->Codigo;
    l->ActualizarRapel(&escritura);
  }
}

// Finds the rebates again from the note's customer, date and articles, not from the RAPEL_CODIGO
// stored on the lines. Unlike GenerarRapeles, it passes the line's quantity, litres, base and base
// with VAT to the calculation, and then clears the line's rebate fields.
void TAlbaranVenta::DeshacerRapeles(TIBSQL* sql) {
  TIBQuery q(sql->Database(), sql->Transaction());
  TIBSQL escritura(sql->Database(), sql->Transaction());
  const std::vector<int32_t> rapeles = RapelesDeLineas(*this, &q);
  std::set<std::string> sinRapel;
  for (size_t i = 0; i < rapeles.size(); ++i) {
    TLineaAlmacen* l = Lineas[i];
    if (sinRapel.count(l->Articulo->Codigo) != 0) continue;
    std::unique_ptr<TRapel> rapel = RapelDeLinea(*this, *l, rapeles[i], &q);
    if (!rapel) {
      sinRapel.insert(l->Articulo->Codigo);
      continue;
    }
    rapel->CalcularImporteGenerado(&q, l->CANTIDAD, l->CANTIDAD * l->Articulo->Litros, l->BASE,
                                   l->BASE + l->IMPORTEIVA);
    l->RAPEL_GENERADO = 0;
    l->RAPEL_CODIGO = 0;
    l->ActualizarRapel(&escritura);
  }
}

// Adds to the list one order for each distinct order this note refers to. The orders carry only
// type, series and number, so they have to be loaded before other fields are used, as
// UpdateServido does. An exception while reading is reported and gives 0, but orders already added
// stay in the list.
int32_t TAlbaranVenta::ConsultaReferencias(TIBSQL* sql, TObjectList<TSalidaAlmacen>* documentos) {
  int32_t filas = 0;
  try {
    SetSQL(sql, {"SELECT DISTINCT TIPO_REF, SERIE_REF, NUMERO_REF ", "FROM REFERENCIASSALIDA ",
                 "WHERE NUMERO_=:NUMERO_ AND SERIE_=:SERIE_ AND TIPO_=:TIPO_"});
    sql->ParamByName("NUMERO_").SetInteger(Numero);
    sql->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
    sql->ParamByName("TIPO_").SetInteger(TIPO_);
    for (sql->ExecQuery(); !sql->Eof(); sql->Next()) {
      // References to other types of document are skipped.
      if (sql->FieldByName("TIPO_REF").AsInteger() != kTipoPedido) continue;
      auto* pedido = new TPedidoCliente();
      pedido->TIPO_ = kTipoPedido;
      pedido->Serie->SERIE_ = sql->FieldByName("SERIE_REF").AsInteger();
      pedido->Numero = sql->FieldByName("NUMERO_REF").AsInteger();
      documentos->Add(pedido);
    }
    filas = sql->RowsAffected();
    sql->Close();
  } catch (const qv::Exception& e) {
    qv::ReportError("Error", "Update - Albarán de Venta: \n\n" + e.Message());
  }
  return filas;
}

// Loads each order and stores the SERVIDO it holds after that load. The result is the row count of
// the last order, not a sum, and 0 for an empty list. An exception is reported and ends the loop,
// so the orders after it are not updated.
int32_t TAlbaranVenta::UpdateServido(TIBSQL* sql, TObjectList<TSalidaAlmacen>* pedidos) {
  int32_t filas = 0;
  try {
    TIBQuery q(sql->Database(), sql->Transaction());
    for (TSalidaAlmacen* pedido : *pedidos) {
      pedido->Consulta(&q);
      SetSQL(sql, {"UPDATE SALIDAALMACEN SET ", "SERVIDO =:SERVIDO",
                   "WHERE NUMEROSALIDA_ =:NUMEROSALIDA_ AND SERIE_ =:SERIE_ AND TIPO_ =:TIPO_"});
      sql->ParamByName("SERVIDO").SetInteger(pedido->SERVIDO);
      sql->ParamByName("NUMEROSALIDA_").SetInteger(pedido->Numero);
      sql->ParamByName("SERIE_").SetInteger(pedido->Serie->SERIE_);
      sql->ParamByName("TIPO_").SetInteger(kTipoPedido);
      filas = Ejecutar(sql);
    }
  } catch (const qv::Exception& e) {
    qv::ReportError("Error", "Update - Albarán de Venta: \n\n" + e.Message());
  }
  return filas;
}

// Refreshes the header from its row without touching the lines. When no row is found the header
// fields keep their values, but the new and modified marks are still cleared, so the caller should
// look at the returned count.
int32_t TAlbaranVenta::RecargarCabecera(TIBQuery* query) {
  const int32_t filas = AbrirCabecera(query);
  if (filas > 0) {
    auto f = [&](const char* n) -> qv::db::TField& { return query->FieldByName(n); };
    LeerCifrasCabecera(query);
    // The invoice fields are read only for an invoiced note. Otherwise they keep what they had.
    if (FACTURADO) {
      SERIEFAC_ = f("SERIEFAC_").AsInteger();
      NUMEROFAC_ = f("NUMEROFAC_").AsInteger();
      FECHAFAC = f("FECHAFAC").AsDateTime();
    }
    SERVIDO = f("SERVIDO").AsInteger();
    PEDIDO = f("PEDIDO").AsInteger();
    // Codes only: the owned objects are not loaded again.
    Serie->SERIE_ = f("SERIE_").AsInteger();
    Cliente->CLIENTE_ = f("CLIENTE_").AsInteger();
    Almacen->Codigo = f("ALMACEN_").AsString();
    Vendedor->Vendedor = f("VENDEDOR_").AsString();
    // The salesperson's code is held twice, so the member and the object are kept in step.
    VENDEDOR_ = Vendedor->Vendedor;
    // The address reads its fields from the open row, so this has to come before the query is
    // closed.
    DireccionEnvio->LeerCampos(query);
  }
  query->Close();
  Nuevo = false;
  Modificado = false;
  return filas;
}

// Numero and Serie must already hold the new values, while the arguments give the old ones that
// locate the rows. The lines move first, then the header, and the header's row count is returned.
// An exception is reported and gives 0. Nothing is committed or rolled back here, so that stays
// with the caller.
int32_t TAlbaranVenta::UpdateNumeracion(TIBSQL* sql, int32_t serieAnterior, int32_t numeroAnterior) {
  Nuevo = false;
  Modificado = false;
  int32_t filas = 0;
  try {
    // The document's own type: an order or a quote moves its own rows.
    SetSQL(sql, {"UPDATE LINEASALIDA SET ", "SERIE_=:NEW_SERIE , NUMERO_=:NEW_NUMEROSALIDA",
                 "WHERE NUMERO_=:OLD_NUMEROSALIDA AND SERIE_=:OLD_SERIE AND TIPO_=:TIPO_"});
    // Both statements use the same parameter names, so one function binds both. It has to run
    // after each SetSQL, because the parameters belong to the text just set.
    auto asignar = [&] {
      sql->ParamByName("OLD_NUMEROSALIDA").SetInteger(numeroAnterior);
      sql->ParamByName("OLD_SERIE").SetInteger(serieAnterior);
      sql->ParamByName("NEW_NUMEROSALIDA").SetInteger(Numero);
      sql->ParamByName("NEW_SERIE").SetInteger(Serie->SERIE_);
      sql->ParamByName("TIPO_").SetInteger(TIPO_);
    };
    asignar();
    filas = Ejecutar(sql);
    SetSQL(sql, {"UPDATE SALIDAALMACEN SET ", "SERIE_=:NEW_SERIE , NUMEROSALIDA_=:NEW_NUMEROSALIDA",
                 "WHERE NUMEROSALIDA_=:OLD_NUMEROSALIDA AND SERIE_=:OLD_SERIE AND TIPO_=:TIPO_"});
    asignar();
    filas = Ejecutar(sql);
  } catch (const qv::Exception& e) {
    qv::ReportError("Error", "UpdateNumeración - Albarán de Venta: \n\n" + e.Message());
    filas = 0;
  }
  return filas;
}

}  // namespace qv::business

namespace qv::business {

namespace {

// Pairs every linked line of the document with its counterpart, one link row
// in each direction, and clears the transient link.
void EnlazarLineas(TSalidaAlmacen& d, TIBSQL* sql) {
  for (TLineaAlmacen* l : d.Lineas) {
    TLineaAlmacen* otra = l->LineaVinculada;
    // Lines already paired have lost their link, so calling this after each imported line writes
    // no second pair of rows for the earlier ones.
    if (otra == nullptr) continue;
    l->InsertarReferenciasMutuas(sql, l, otra);
    l->LineaVinculada = nullptr;
    otra->LineaVinculada = nullptr;
  }
}

}  // namespace

// Starts this document from another one's header, with today's date and a number of its own.
// Customer, salesperson, warehouse and carriage VAT are copied by value into this document's own
// objects. It does not save. The import methods call it only while the document has no lines.
void TAlbaranVenta::TomarCabeceraDe(TSalidaAlmacen& origen, TIBQuery* query) {
  Nuevo = true;
  Modificado = true;
  // The origin's series as it loaded it, with its counters afresh; a whole
  // load when the origin holds no load of it.
  if (Serie->CopiarCarga(*origen.Serie)) {
    Serie->ConsultaContadores(query);
  } else {
    Serie->SERIE_ = origen.Serie->SERIE_;
    Serie->Consulta(query);
  }
  FECHA = qv::Now();
  *Vendedor = *origen.Vendedor;
  *Cliente = *origen.Cliente;
  NOMCLI = origen.Cliente->NOMBRE;
  *Almacen = *origen.Almacen;
  *IvaPortes = *origen.IvaPortes;
  // The number is taken last, once the series and its counters are in place.
  NuevoNumero(query);
  query->Close();
}

// Returns 1 when the line was taken and 0 when it was refused. The first line gives the note its
// header and saves it. Later lines must fit the series and customer already there. The taken
// quantity is recorded on both lines, and the pair is then linked in the database.
int32_t TAlbaranVenta::ImportarLinea(TLineaAlmacen* lp, TIBQuery* query, double cantidad) {
  if (lp == nullptr) return 0;
  TIBSQL sql(query->Database(), query->Transaction());
  if (!sql.Transaction()->InTransaction()) sql.Transaction()->StartTransaction();
  // A line with SERVIDO at 1 is refused before the note is touched.
  if (lp->SERVIDO == 1) return 0;
  TSalidaAlmacen* origen = lp->SalidaAlmacen;
  if (origen == nullptr) return 0;
  int32_t resultado = 0;
  if (Lineas.Empty()) {
    TomarCabeceraDe(*origen, query);
    PORTES = origen->PORTES;
    TFIDE_NUMERO_ = origen->Cliente->TarjetaFidelizacion ? origen->Cliente->TarjetaFidelizacion->Numero : "";
    if (auto* pedido = dynamic_cast<TPedidoCliente*>(origen)) TraspasarPosibleCliente(*this, *pedido, query, &sql);
    // A note refused (and reported) takes no line: nothing is served.
    if (Save(&sql) == 0) return 0;
    resultado = 1;
  } else {
    const auto* pedido = dynamic_cast<const TPedidoCliente*>(origen);
    // The note may already carry the customer that belongs to the order's PosibleCliente, so that
    // code is accepted as well as the order's own. -1 stands for none.
    const int32_t delPosible =
        pedido != nullptr && pedido->PosibleCliente->Cliente ? pedido->PosibleCliente->Cliente->CLIENTE_ : -1;
    resultado = Serie->SERIE_ == origen->Serie->SERIE_ &&
                        (Cliente->CLIENTE_ == origen->Cliente->CLIENTE_ || Cliente->CLIENTE_ == delPosible)
                    ? 1
                    : 0;
  }
  if (resultado != 1) return 0;
  Modificado = true;
  // Loading comes before the copy, so the new line and the sum in CANT_SERVIDA both start from the
  // values this load leaves in the origin.
  lp->Consulta(query, true);
  auto* nueva = new TLineaAlmacen();
  *nueva = *lp;
  // The assignment copied the origin's document pointers too, so they are turned to this note.
  nueva->SalidaAlmacen = this;
  nueva->DocumentoVenta = this;
  Lineas.Add(nueva);
  nueva->NUM_LIN = Lineas.Count() - 1;
  nueva->LineaVinculada = lp;
  lp->LineaVinculada = nueva;
  // Taking 3 from a line of 10 with 4 served gives a new line with CANTIDAD and CANT_SERVIDA at 3
  // and leaves CANT_SERVIDA at 7 on the origin. The discount amounts came from the full quantity,
  // so they are recalculated after this change.
  nueva->CANTIDAD = cantidad;
  nueva->CANT_SERVIDA = cantidad;
  CalcularDescuentosLinea(nueva);
  lp->CANT_SERVIDA += cantidad;
  lp->Update(&sql);
  EnlazarLineas(*this, &sql);
  return resultado;
}

// Same course as the note's ImportarLinea, but the quantity is recorded as ordered instead of
// served, PEDIDO at 1 refuses the line, and the new header is not saved here.
int32_t TPedidoCliente::ImportarLinea(TLineaAlmacen* origenLinea, TIBQuery* query, double cantidad) {
  if (origenLinea == nullptr || origenLinea->PEDIDO == 1) return 0;
  TSalidaAlmacen* origen = origenLinea->SalidaAlmacen;
  if (origen == nullptr) return 0;
  TIBSQL sql(query->Database(), query->Transaction());
  int32_t resultado = 0;
  if (Lineas.Empty()) {
    TomarCabeceraDe(*origen, query);
    if (const auto* presupuesto = dynamic_cast<const TPresupuesto*>(origen)) {
      *PosibleCliente = *presupuesto->PosibleCliente;
    }
    resultado = 1;
  } else {
    resultado = Serie->SERIE_ == origen->Serie->SERIE_ && Cliente->CLIENTE_ == origen->Cliente->CLIENTE_ ? 1 : 0;
  }
  if (resultado != 1) return 0;
  auto* nueva = new TLineaAlmacen();
  *nueva = *origenLinea;
  nueva->SalidaAlmacen = this;
  nueva->DocumentoVenta = this;
  Lineas.Add(nueva);
  nueva->NUM_LIN = Lineas.Count() - 1;
  nueva->LineaVinculada = origenLinea;
  origenLinea->LineaVinculada = nueva;
  nueva->CANTIDAD = cantidad;
  nueva->CANT_PEDIDA = cantidad;
  origenLinea->CANT_PEDIDA += cantidad;
  CalcularDescuentosLinea(nueva);
  // The database is given the quantity just added, not the new sum held in CANT_PEDIDA.
  origenLinea->ActualizarCantPedida(&sql, cantidad);
  EnlazarLineas(*this, &sql);
  return resultado;
}

// Takes what is still pending on the document's lines. Returns 1 when the document fits this
// order, even if no line was left to take, and 0 when it was null, already ordered in full, or of
// another series or customer.
int32_t TPedidoCliente::ImportarPresupuesto(TSalidaAlmacen* documento, TIBQuery* query) {
  if (documento == nullptr) return 0;
  int32_t resultado = 0;
  if (documento->PEDIDO != kEstadoTodo) {
    TIBSQL sql(query->Database(), query->Transaction());
    if (!sql.Transaction()->InTransaction()) sql.Transaction()->StartTransaction();
    auto* presupuesto = dynamic_cast<TPresupuesto*>(documento);
    if (Lineas.Empty()) {
      TomarCabeceraDe(*documento, query);
      if (presupuesto != nullptr) {
        *PosibleCliente = *presupuesto->PosibleCliente;
        *Subcuenta = *presupuesto->Subcuenta;
      }
      // Header terms come across only while the order is empty. A second document added to the
      // order does not overwrite them.
      PORDTO = documento->PORDTO;
      PORTES = documento->PORTES;
      NUMBULTOS = documento->NUMBULTOS;
      *FormaPago = *documento->FormaPago;
      PORRECFINANCIERO = documento->PORRECFINANCIERO;
      resultado = 1;
    } else {
      resultado =
          Serie->SERIE_ == documento->Serie->SERIE_ && Cliente->CLIENTE_ == documento->Cliente->CLIENTE_ ? 1 : 0;
    }
    if (resultado == 1) {
      for (TLineaAlmacen* origen : documento->Lineas) {
        if (origen->PEDIDO == kEstadoTodo) continue;
        // The image is loaded before the copy so that the new line carries it too. The origin is
        // then loaded again, and the pending quantity is worked out from that.
        origen->ConsultaImagen(query);
        auto* nueva = new TLineaAlmacen();
        *nueva = *origen;
        origen->Consulta(query, false);
        nueva->SalidaAlmacen = this;
        nueva->DocumentoVenta = this;
        // With 10 quoted and 4 ordered, 6 are pending: the new line gets 6, the origin's
        // CANT_PEDIDA reaches 10 and the origin is marked as ordered in full.
        const double pendiente = origen->CANTIDAD - origen->CANT_PEDIDA;
        Lineas.Add(nueva);
        nueva->NUM_LIN = Lineas.Count() - 1;
        nueva->LineaVinculada = origen;
        origen->LineaVinculada = nueva;
        origen->CANT_PEDIDA += pendiente;
        if (origen->CANT_PEDIDA >= origen->CANTIDAD) origen->PEDIDO = kEstadoTodo;
        nueva->CANT_PEDIDA = pendiente;
        nueva->CANTIDAD = pendiente;
        origen->ActualizarCantPedida(&sql, pendiente);
      }
      EnlazarLineas(*this, &sql);
    }
  }
  qv::TDateTime entrega = 0;
  if (const auto* presupuesto = dynamic_cast<const TPresupuesto*>(documento)) {
    entrega = presupuesto->FECHAENTREGA;
  } else if (const auto* pedido = dynamic_cast<const TPedidoCliente*>(documento)) {
    entrega = pedido->FECHAPREVENTREGA;
  }
  // A delivery date already past becomes 0, and a future one loses its time of day. The comparison
  // includes the time, so today's date at midnight also counts as past.
  FECHAPREVENTREGA = entrega < qv::Now() ? 0 : std::trunc(entrega);
  return resultado;
}

namespace {

// The line's amount with its taxes, added in the ERP's order.
double ImporteFidelizable(const TLineaAlmacen& l) {
  return l.IMPORTETOTAL + l.IMPORTEIVA + l.IMPIVA_TASAS + l.IMPORTERECARGO + l.IMPRECARGO_TASAS;
}

// Points for an amount: whole accruals of `importeAcum` (truncated toward
// zero) times `puntosAcum`; an accrual amount of 0 earns nothing.
int32_t PuntosPorImporte(double importe, double importeAcum, int32_t puntosAcum) {
  if (importeAcum == 0) return 0;
  // Rounding to the cent first keeps a sum such as 29.9999999 from losing an accrual of 10. An
  // amount of 47.80 with 10 and 2 gives 4 whole accruals and 8 points, and -47.80 gives -8.
  return static_cast<int32_t>(std::trunc(RedondearCentimos(importe) / importeAcum)) * puntosAcum;
}

}  // namespace

// Adds the points to TFIDE_MOV_PUNTOS and returns 0 on each path, so the result is read from that
// member. It is not reset here: a second call adds the points again. CalcularTotales must have
// run, since TOTAL and the line amounts are used.
int32_t TAlbaranVenta::CalcularPuntosFidelizacion(TIBQuery* query, TTarjetaFidelizacion* tarjeta) {
  if (tarjeta == nullptr) return 0;
  TTipoTarjetaFidelizacion& tipo = *tarjeta->TipoTarjeta;
  if (!(RedondearCentimos(TOTAL) >= tipo.ImpMinVenta)) return 0;
  // Lines with the article code ^FIDE earn no points, though they still count in the TOTAL
  // compared with the minimum above.
  const auto cuenta = [](const TLineaAlmacen& l) { return l.Articulo->Codigo != "^FIDE"; };
  // Here the lines are summed before truncating, while the rules below truncate line by line. Two
  // lines of 6 with 1 point for each 10 earn 1 point together but none separately.
  if (tipo.TodosArt) {
    double suma = 0;
    for (const TLineaAlmacen* l : Lineas) {
      if (cuenta(*l)) suma += ImporteFidelizable(*l);
    }
    TFIDE_MOV_PUNTOS += PuntosPorImporte(suma, tipo.ImporteAcum, tipo.PuntosAcum);
    return 0;
  }
  for (const TLineaAlmacen* l : Lineas) {
    if (!cuenta(*l)) continue;
    const TArticulo& a = *l->Articulo;
    std::unique_ptr<TDetalleTjtaFidelizacion> regla = tipo.BuscarDetalle(
        query, a.Codigo, a.SubFamilia != nullptr ? a.SubFamilia->Codigo : std::string(), a.Marca->Codigo, FECHA);
    if (!regla) continue;
    // A rule with its points or its amount at zero still admits the line, but at the rate of the
    // card type. A line without a rule earns nothing.
    if (regla->FIDE_TT_PTOS_ACUM != 0 && regla->FIDE_TT_IMP_ACUM != 0) {
      TFIDE_MOV_PUNTOS += PuntosPorImporte(ImporteFidelizable(*l), regla->FIDE_TT_IMP_ACUM, regla->FIDE_TT_PTOS_ACUM);
    } else {
      TFIDE_MOV_PUNTOS += PuntosPorImporte(ImporteFidelizable(*l), tipo.ImporteAcum, tipo.PuntosAcum);
    }
  }
  return 0;
}

}  // namespace qv::business
