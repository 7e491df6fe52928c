// The purchase documents' totals, the line discount cascade and the stock a
// delivery note moves into (and back out of) its warehouse.
#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Stock.h"
#include "business/commercial/Pack.h"
#include "business/documents/RoundingGuard.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "business/purchases/AlbaranCompra.h"
#include "business/purchases/Proveedor.h"

namespace qv::business {

using qv::db::TIBQuery;
using qv::db::TIBSQL;

// Calculates the lines first and then builds the header from their results. The document discount
// comes off before the financial surcharge and the special tax are worked out, while the carriage
// joins the base afterwards and so is not discounted.
void TAlbaranCompra::CalcularTotales(TIBQuery*) {
  // Upward for the whole calculation; the thread gets its own direction
  // back on every way out.
  RoundingGuard guard(qv::RoundMode::Up);
  if (OnAntesCalcular) OnAntesCalcular(nullptr);
  TOTALBASE = TOTALIVA = TOTALRECARGO = TOTALIVA_TASAS = TOTALRECARGO_TASAS = 0;
  double bultos = 0, retencion = 0, tasas = 0;
  for (int i = 0; i < Lineas.Count(); ++i) {
    TLineaAlmacen* l = Lineas[static_cast<size_t>(i)];
    // Lines are numbered by position from 0 and take the header's warehouse code before they are
    // calculated, replacing whatever code they carried.
    l->NUM_LIN = i;
    l->Almacen->Codigo = Almacen->Codigo;
    l->Calcular();
    bultos += l->BULTOSLIN;
    // Base, VAT and surcharge are rounded line by line before adding, so the header agrees with
    // the sum of the rounded lines. The tax amounts on fees, the retention and the fees are added
    // unrounded.
    TOTALBASE += RedondearCentimos(l->IMPORTETOTAL);
    TOTALIVA += RedondearCentimos(l->IMPORTEIVA);
    TOTALRECARGO += RedondearCentimos(l->IMPORTERECARGO);
    TOTALIVA_TASAS += l->IMPIVA_TASAS;
    TOTALRECARGO_TASAS += l->IMPRECARGO_TASAS;
    retencion += l->IMPRETENCION;
    tasas += l->IMPORTETASAS;
  }
  // A zero sum leaves the package count already there; otherwise the fraction is cut, so 2.7
  // becomes 2.
  if (bultos > 0) NUMBULTOS = static_cast<int32_t>(bultos);
  if (Proveedor->TIPORETENCION != 5) TOTALBASE += retencion;
  TOTALBASE -= tasas;
  // With lines adding up to 200, PORDTO 10 and PORRECFINANCIERO 5: IMPORTEDTO is 20, SUBTOTAL
  // drops to 180, IMPORTERECFINANCIERO is 9 and TOTALBASE ends at 180.
  SUBTOTAL = TOTALBASE;
  IMPORTEDTO = SUBTOTAL * PORDTO / 100;
  SUBTOTAL -= IMPORTEDTO;
  IMPORTERECFINANCIERO = SUBTOTAL * PORRECFINANCIERO / 100;
  TOTALIMPESPECIAL = SUBTOTAL * PORIMPESPECIAL / 100;
  TOTALBASE -= TOTALBASE * PORDTO / 100;
  // The lines worked out their VAT without the document discount, so it is cut by the same
  // percentage as the base: 42 at 10 % becomes 37.80.
  TOTALIVA -= TOTALIVA * PORDTO / 100;
  TOTALRECARGO -= TOTALRECARGO * PORDTO / 100;
  IVAPORTES = 0;
  RECPORTES = 0;
  // Type 2 adds no VAT on the carriage, and only type 3 adds the surcharge as well.
  if (Proveedor->TIPOIVA != 2) {
    IVAPORTES = PORTES * IvaPortes->Iva / 100;
    IMPIVAIMPESPECIAL = TOTALIMPESPECIAL * IvaImpEspecial->Iva / 100;
    if (Proveedor->TIPOIVA == 3) {
      RECPORTES = PORTES * IvaPortes->Recargo / 100;
      RECIMPESPECIAL = TOTALIMPESPECIAL * IvaImpEspecial->Recargo / 100;
    }
  }
  IMPRETENCION = retencion;
  TOTALTASAS = tasas;
  TOTALBASE += PORTES;
  TOTALIVA += IVAPORTES;
  TOTALRECARGO += RECPORTES;
  // Here the total is just base plus financial surcharge, and the VAT and surcharge totals are
  // cleared so that they do not contradict it.
  if (Proveedor->CEE == 'S' || Proveedor->TIPOOPER == "04") {
    TOTAL = TOTALBASE + IMPORTERECFINANCIERO;
    TOTALIVA = 0;
    TOTALRECARGO = 0;
  } else {
    SUBTOTAL = RedondearCentimos(SUBTOTAL);
    TOTALBASE = RedondearCentimos(TOTALBASE);
    TOTALIVA = RedondearCentimos(TOTALIVA);
    TOTALRECARGO = RedondearCentimos(TOTALRECARGO);
    IMPORTERECFINANCIERO = RedondearCentimos(IMPORTERECFINANCIERO);
    IMPORTEDTO = RedondearCentimos(IMPORTEDTO);
    TOTAL = TOTALBASE + TOTALIVA + TOTALRECARGO + IMPORTERECFINANCIERO + TOTALTASAS + TOTALIVA_TASAS +
            TOTALRECARGO_TASAS + TOTALIMPESPECIAL + IMPIVAIMPESPECIAL + RECIMPESPECIAL;
  }
  if (OnCambio) OnCambio(nullptr);
}

void TAlbaranCompra::CalcularDescuentosLinea(TLineaAlmacen* l) { DescuentosEnCascada(*l); }

// Writes only the STOCK flag, on the row keyed by number, series and the type GetTipo gives.
int32_t TAlbaranCompra::UpdateStock(TIBSQL* sql) {
  SetSQL(sql, {"UPDATE ENTRADAALMACEN SET STOCK = :STOCK WHERE NUMEROENTRADA_ =:NUMEROENTRADA_ AND SERIE_ "
               "=:SERIE_ AND TIPO_ =:TIPO_"});
  sql->ParamByName("STOCK").SetString(EscribirSN(STOCK));
  sql->ParamByName("NUMEROENTRADA_").SetInteger(Numero);
  sql->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
  sql->ParamByName("TIPO_").SetInteger(GetTipo());
  return Ejecutar(sql);
}

namespace {

// Moves the stock of every line that affects stock: `entrada` takes the
// units in (creating the warehouse rows a receipt needs), otherwise they go
// back out.
void MoverStockLineas(TAlbaranCompra& d, TIBSQL* sql, bool entrada) {
  TIBQuery q(sql->Database(), sql->Transaction());
  // A negative amount therefore adds: receiving 5 units with a purchase factor of 12 calls
  // RestarStock with -60, and undoing it calls it with 60.
  const double s = entrada ? -1 : 1;  // RestarStock takes the amount out
  for (TLineaAlmacen* l : d.Lineas) {
    TArticulo& art = *l->Articulo;
    if (!art.AfectaStock) continue;
    if (l->Almacen->GetCodigo().empty()) *l->Almacen = *d.Almacen;
    TAlmacen& almacen = *l->Almacen;
    // The line's warehouse is pointed at the article whose stock moves, then at each kit component
    // in turn, and is set back to null once those moves are done.
    almacen.Articulo = &art;
    almacen.SetSincronizado(false);
    if (entrada && !art.ExisteEnAlmacen(&q, almacen.GetCodigo())) almacen.InsertarArtAlmacen(sql);
    const double cantidad = l->CANTIDAD;
    TDesglose* v = art.Desgloses->GetPrimerSeleccionado();
    // Without a selected breakdown the article's own purchase factor applies; with one that has no
    // variable values, the breakdown's factor does. A breakdown with variable values skips this
    // move and only changes its own stock at the end of the loop.
    if (v == nullptr) {
      almacen.RestarStock(sql, s * cantidad * art.FactorCompra);
    } else if (v->SinValoresVariables()) {
      almacen.RestarStock(sql, s * cantidad * v->FactorCompra);
    }
    // Components move along with the kit: 3 kits with a component of factor 2 move 6 units of it.
    if (l->EsKit && l->Kit) {
      for (int32_t i = 0; i < l->Kit->NumComponentes(); ++i) {
        TArticulo* componente = l->Kit->GetComponente(i);
        almacen.Articulo = componente;
        almacen.RestarStock(sql, s * componente->Factor * cantidad);
      }
    }
    almacen.Articulo = nullptr;
    if (v == nullptr) continue;
    if (entrada) {
      // The breakdown has to be stored before a stock row can refer to it, and that row has to be
      // there before RestarStock changes it below.
      if (!v->Existe(&q)) v->Save(sql);
      if (v->SinValoresVariables()) {
        if (v->ExisteEnAlmacen(&q, &almacen)) {
          v->CargarStock(&q);
        } else {
          auto* stock = new TStock();
          *stock->Almacen = almacen;
          stock->Desglose = v;
          v->Stocks.Add(stock);
          stock->Save(sql);
        }
      }
    }
    v->RestarStock(sql, &almacen, s * cantidad * v->FactorCompra);
  }
}

}  // namespace

// The STOCK flag keeps a note from being moved in twice: a note already in stock answers 1 and
// nothing is touched. A note not yet stored answers 0.
int32_t TAlbaranCompra::ActualizarStock(TIBSQL* sql) {
  if (STOCK) return 1;
  if (!MueveStock) return 0;
  TIBQuery q(sql->Database(), sql->Transaction());
  if (!Existe(&q)) return 0;
  CalcularTotales(&q);
  MoverStockLineas(*this, sql, true);
  // UpdateStock writes this member, so it has to change before that call.
  STOCK = true;
  if (OnCambio) OnCambio(nullptr);
  return UpdateStock(sql);
}

// Mirrors ActualizarStock with the sign reversed, and answers 0 when there is nothing to take
// back.
int32_t TAlbaranCompra::DeshacerStock(TIBSQL* sql) {
  if (!STOCK || !MueveStock) return 0;
  TIBQuery q(sql->Database(), sql->Transaction());
  if (!Existe(&q)) return 0;
  CalcularTotales(&q);
  MoverStockLineas(*this, sql, false);
  STOCK = false;
  if (OnCambio) OnCambio(nullptr);
  return UpdateStock(sql);
}

}  // namespace qv::business
