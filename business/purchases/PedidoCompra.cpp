/*
 * Stores a purchase order, fills it from quote lines or sales lines, and works out the amount
 * still to be received. The inherited delivery note code writes the shared header and lines, and a
 * separate UPDATE adds the order's own columns, followed by the advances. A line taken from
 * another document is copied and tied to its source through LineaVinculada, which lasts only until
 * the link rows are written. The first source gives an empty order its header and number; later
 * ones are accepted only with the same series and supplier.
 */
#include "business/purchases/PedidoCompra.h"

#include "business/catalogue/PosibleCliente.h"

namespace qv::business {

TPedidoCompra::TPedidoCompra() : PosibleProveedor(std::make_unique<TPosibleProveedor>()) {
  NombreDocumento = "Pedido Compra";
  CodigoTipo = "PEDC";
  TIPO_ = kTipoPedido;
  // With this off, the inherited ActualizarStock and DeshacerStock return before they reach any
  // stock movement.
  MueveStock = false;
  EsAlbaran = false;
  COBRADO = false;
  TieneServido = true;
  NombreClase = "TPedidoCompra";
}

// Defined here because the header only declares TPosibleProveedor, and the unique_ptr needs the
// full type to delete it.
TPedidoCompra::~TPedidoCompra() = default;

std::string TPedidoCompra::GetDescripcion() { return Titulo("Pedido de Compra"); }

}  // namespace qv::business

#include <memory>
#include <string>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/Iva.h"
#include "business/commercial/Vendedor.h"
#include "business/documents/RoundingGuard.h"
#include "business/documents/SalidaAlmacen.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "business/purchases/PropuestaCompra.h"
#include "business/purchases/Proveedor.h"
#include "business/treasury/FormaPago.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/ErrorReport.h"
#include "platform/runtime/StrUtils.h"

namespace qv::business {

using qv::db::TIBQuery;
using qv::db::TIBSQL;

namespace {

// Writes the links of every line that has one, both ways, and clears them.
void EnlazarLineas(TEntradaAlmacen& d, TIBSQL* sql) {
  for (TLineaAlmacen* l : d.Lineas) {
    if (l->LineaVinculada == nullptr) continue;
    // The link rows are written while both pointers still stand. The far side is cleared first
    // because it is reached through this line's own pointer, and clearing both keeps a later call
    // from writing the same link again.
    l->InsertarReferenciasMutuas(sql, l, l->LineaVinculada);
    l->LineaVinculada->LineaVinculada = nullptr;
    l->LineaVinculada = nullptr;
  }
}

// A new line of the order, copied from `origen` and linked to it.
TLineaAlmacen* NuevaLinea(TPedidoCompra& pedido, TLineaAlmacen& origen) {
  auto* n = new TLineaAlmacen();
  *n = origen;
  // The copy also brought the source's owner pointers, so they are redirected: the new line
  // belongs to the order and to no sales document.
  n->EntradaAlmacen = &pedido;
  n->SalidaAlmacen = nullptr;
  pedido.Lineas.Add(n);
  // Set after the line is added, so the last index is its number; the first line gets 0.
  n->NUM_LIN = pedido.Lineas.Count() - 1;
  n->LineaVinculada = &origen;
  origen.LineaVinculada = n;
  return n;
}

// The refusal of an advance over the total (an order never becomes paid).
void ComprobarAnticipoPedido(const TPedidoCompra& d) {
  // Both amounts go through the same rounding to cents before they are compared. An advance of 120
  // on a total of 100 is refused, 100 on 100 passes, and zero or a negative advance is not
  // checked.
  const double a = RedondearCentimos(d.ANTICIPOTOTAL);
  const double t = RedondearCentimos(d.TOTAL);
  if (a > 0 && a > t) throw qv::Exception("El anticipo no puede superar el total del documento");
}

// Recognises the refused advance by the word "anticipo" in its message, so rewording that
// exception without the word would silence this notice. Other errors pass without one.
void InformarAnticipo(const qv::Exception& e) {
  if (e.Message().find("anticipo") != std::string::npos) qv::ShowInformation("Quiventa Server", e.Message());
}

}  // namespace

int32_t TPedidoCompra::EscribirColumnasPedido(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("UPDATE ENTRADAALMACEN SET ");
  sql->SQL().Add(
      "POSIBLEPROVEEDOR_=:POSIBLEPROVEEDOR_, SERVIDO=:SERVIDO, FECHAPREVRECEPCION=:FECHAPREVRECEPCION, "
      "finalizado=:finalizado, NOMPROVEEDOR=:NOMPROVEEDOR");
  // The actual receipt date is written only in served states 1 and 2; otherwise the stored date
  // stays as it is. The same flag guards the binding below, since the parameter exists only when
  // the column was added.
  const bool recibido = SERVIDO == 1 || SERVIDO == 2;
  if (recibido) sql->SQL().Add(", FECHAREALRECEPCION=:FECHAREALRECEPCION");
  sql->SQL().Add("WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMEROENTRADA_=:NUMEROENTRADA_");
  sql->ParamByName("TIPO_").SetInteger(kTipoPedido);
  sql->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
  sql->ParamByName("NUMEROENTRADA_").SetInteger(Numero);
  sql->ParamByName("SERVIDO").SetInteger(SERVIDO);
  if (recibido) BindNullIfNoDateTime(sql->ParamByName("FECHAREALRECEPCION"), FECHAREALRECEPCION);
  // A value whose whole-day part is 0 counts as no date, so 0.5, a bare time, is bound as 0.
  BindNullIfNoDateTime(sql->ParamByName("FECHAPREVRECEPCION"),
                       static_cast<int64_t>(FECHAPREVRECEPCION) != 0 ? FECHAPREVRECEPCION : 0);
  sql->ParamByName("POSIBLEPROVEEDOR_").SetString(PosibleProveedor->Codigo);
  // A lead with a code gives its name to the row; without one the supplier's name is used.
  sql->ParamByName("NOMPROVEEDOR")
      .SetString(PosibleProveedor->Codigo.empty() ? Proveedor->NOMBRE : PosibleProveedor->Nombre);
  sql->ParamByName("finalizado").SetString(EscribirSN(FINALIZADO));
  return Ejecutar(sql);
}

void TPedidoCompra::GuardarAnticiposPedido(TIBSQL* sql) {
  // The stored advances are removed and the current list is written afresh, so one dropped from
  // the list does not survive and saving again does not double the others.
  EliminarAnticipos(sql);
  if (!Anticipos.Empty()) GuardarAnticipos(sql);
}

int32_t TPedidoCompra::Save(TIBSQL* sql) { return InsertarDocumento(sql, true); }

int32_t TPedidoCompra::InsertarDocumento(TIBSQL* sql, bool comprobarTercero) {
  try {
    ComprobarAnticipoPedido(*this);
    // The order columns are written by an UPDATE, which needs the row this insert creates; hence
    // they and the advances wait for a positive row count.
    const int32_t filas = TAlbaranCompra::InsertarDocumento(sql, comprobarTercero);
    if (filas > 0) {
      SERVIDO = CalcularServido();
      EscribirColumnasPedido(sql);
      GuardarAnticiposPedido(sql);
      // Reached only after the writes above, so an exception in any of them skips this.
      Nuevo = false;
      Modificado = false;
      if (OnCambio) OnCambio(nullptr);
    }
    return filas;
  } catch (const qv::Exception& e) {
    // Shows the notice for a refused advance, then passes the same exception on, so the caller
    // still sees the failure.
    InformarAnticipo(e);
    throw;
  }
}

int32_t TPedidoCompra::Update(TIBSQL* sql) {
  try {
    // Everything is checked before the first write.
    ComprobarAnticipoPedido(*this);
    {
      // The block ends this query's life before the writes start.
      TIBQuery q(sql->Database(), sql->Transaction());
      Validar(&q, true);
    }
    // Has to come before the column write, which stores SERVIDO and decides from it whether the
    // actual receipt date goes along.
    SERVIDO = CalcularServido();
    const int32_t filas = EscribirColumnasPedido(sql);
    TAlbaranCompra::Update(sql);
    GuardarAnticiposPedido(sql);
    return filas;
  } catch (const qv::Exception& e) {
    InformarAnticipo(e);
    throw;
  }
}

int32_t TPedidoCompra::EliminarReferencias(TIBSQL* sql) {
  int32_t filas = 0;
  for (const char* tabla : {"DELETE FROM REFERENCIASENTRADA", "DELETE FROM REFERENCIASSALIDA"}) {
    // The order may stand on either side of a link row, so each table is searched by its own key
    // and by its reference key. Number, series and type are bound once and serve both halves of
    // the condition.
    SetSQL(sql, {tabla, "WHERE (NUMERO_=:NUMERO_ AND SERIE_=:SERIE_ AND TIPO_=:TIPO_ ", "AND ES=:ES) ",
                 "OR (NUMERO_REF=:NUMERO_ AND SERIE_REF=:SERIE_ AND TIPO_REF=:TIPO_ ", "AND ES_REF=:ES_REF) "});
    sql->ParamByName("NUMERO_").SetInteger(Numero);
    sql->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
    sql->ParamByName("TIPO_").SetInteger(kTipoPedido);
    sql->ParamByName("ES").SetString("E");
    sql->ParamByName("ES_REF").SetString("E");
    filas = Ejecutar(sql);
  }
  EliminarLineas(sql);
  return filas;
}

int32_t TPedidoCompra::Eliminar(TIBSQL* sql) { return TAlbaranCompra::Eliminar(sql); }

void TPedidoCompra::SetDatos(qv::db::TDataSet* ds) {
  TAlbaranCompra::SetDatos(ds);
  // The lookups below need a database and a transaction, which only a query can supply here.
  // Another kind of dataset is refused, though by then the inherited fields have been loaded.
  auto* origen = dynamic_cast<TIBQuery*>(ds);
  if (origen == nullptr) throw qv::Exception("the header row must come from a query of the database");
  // The lead and the advances are read through a second query, because running them on the dataset
  // itself would lose the row still being read.
  TIBQuery q(origen->Database(), origen->Transaction());
  auto f = [&](const char* n) -> qv::db::TField& { return ds->FieldByName(n); };
  FECHAPREVRECEPCION = f("FECHAPREVRECEPCION").IsNull() ? 0 : f("FECHAPREVRECEPCION").AsDateTime();
  FECHAREALRECEPCION = f("FECHAREALRECEPCION").IsNull() ? 0 : f("FECHAREALRECEPCION").AsDateTime();
  SERVIDO = f("SERVIDO").AsInteger();
  PosibleProveedor->Codigo = f("POSIBLEPROVEEDOR_").IsNull() ? std::string() : f("POSIBLEPROVEEDOR_").AsString();
  if (!qv::Trim(PosibleProveedor->Codigo).empty()) PosibleProveedor->Consulta(&q);
  ANTICIPO = f("ANTICIPO").AsDouble();
  ANTICIPOTOTAL = f("ANTICIPOTOTAL").AsDouble();
  CargarAnticipos(&q);
  FINALIZADO = LeerSN(f("FINALIZADO"));
}

int32_t TPedidoCompra::RecargarCabecera(TIBQuery* query) {
  const int32_t filas = TAlbaranCompra::RecargarCabecera(query);
  SetSQL(query, {"SELECT * FROM entradaalmacen WHERE numeroentrada_ = :NUMEROENTRADA_ AND SERIE_ = :SERIE_ AND "
                 "TIPO_ = :TIPO_"});
  query->ParamByName("NUMEROENTRADA_").SetInteger(Numero);
  query->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
  query->ParamByName("TIPO_").SetInteger(kTipoPedido);
  if (Abrir(query) > 0) {
    query->First();
    // Takes only the lead's code from the row; the lead itself is not looked up again here.
    const auto& p = query->FieldByName("POSIBLEPROVEEDOR_");
    PosibleProveedor->Codigo = p.IsNull() ? std::string() : p.AsString();
  }
  return filas;
}

int32_t TPedidoCompra::CargarLineas(TIBQuery* query) {
  const int32_t filas = TAlbaranCompra::CargarLineas(query);
  query->Close();
  return filas;
}

int32_t TPedidoCompra::ConsultaPropuestas(TIBSQL* sql, TObjectList<TEntradaAlmacen>* lista) {
  try {
    // The lambda tells the shared loader which class to create for each linked quote. Unlike the
    // saving methods, a failure ends here: it is reported and answered with 0.
    return DocumentosEnlazados(sql, kTipoPresupuesto, [] { return new TPropuestaCompra(); }, lista);
  } catch (const qv::Exception& e) {
    qv::ReportError("Error", "Propuestas - Cargar: \n\n" + e.Message());
    return 0;
  }
}

// Marks the order as new and copies the header data that quotes and single quote lines have in
// common. It does not number the order: callers ask for the number afterwards, once the series is
// set. The lead is copied only when the source is a quote.
void TPedidoCompra::TomarCabeceraDe(TEntradaAlmacen& origen, TIBQuery* query) {
  Nuevo = true;
  Modificado = true;
  Serie->SetSerie(origen.Serie->SERIE_);
  Serie->Consulta(query);
  FECHA = qv::Now();
  *Vendedor = *origen.Vendedor;
  *Proveedor = *origen.Proveedor;
  NOMPROVEEDOR = origen.Proveedor->NOMBRE;
  *Almacen = *origen.Almacen;
  if (auto* propuesta = dynamic_cast<TPropuestaCompra*>(&origen)) *PosibleProveedor = *propuesta->PosibleProveedor;
}

int32_t TPedidoCompra::GenerarDesdePropuesta(TEntradaAlmacen* propuesta, TIBQuery* query) {
  int32_t aceptado = 0;
  if (propuesta->PEDIDO != 1) {
    TIBSQL sql(query->Database(), query->Transaction());
    // Opens a transaction if none is running; nothing in this method commits it, so that is left
    // to the caller.
    if (!query->Transaction()->InTransaction()) query->Transaction()->StartTransaction();
    if (Lineas.Empty()) {
      TomarCabeceraDe(*propuesta, query);
      PORDTO = propuesta->PORDTO;
      PORTES = propuesta->PORTES;
      NUMBULTOS = propuesta->NUMBULTOS;
      PORRECFINANCIERO = propuesta->PORRECFINANCIERO;
      *FormaPago = *propuesta->FormaPago;
      *IvaPortes = *propuesta->IvaPortes;
      NuevoNumero(query);
      query->Close();
      aceptado = 1;
    } else {
      // An order that already has lines keeps its header, so a further quote must match its series
      // and supplier.
      aceptado = propuesta->Serie->SERIE_ == Serie->SERIE_ &&
                 propuesta->Proveedor->PROVEEDOR_ == Proveedor->PROVEEDOR_;
    }
    if (aceptado) {
      for (TLineaAlmacen* l : propuesta->Lineas) {
        if (l->PEDIDO == 1) continue;
        l->ConsultaImagen(query);
        TLineaAlmacen* n = NuevaLinea(*this, *l);
        l->Consulta(query, false);
        // With 10 quoted and 4 already ordered, resto is 6: the quote line goes to 10 ordered and
        // is marked PEDIDO, and the new order line gets 6.
        const double resto = l->CANTIDAD - l->CANT_PEDIDA;
        // What is ordered now adds to what was ordered before.
        l->CANT_PEDIDA += resto;
        if (l->CANT_PEDIDA >= l->CANTIDAD) l->PEDIDO = 1;
        n->CANT_PEDIDA = resto;
        n->CANTIDAD = resto;
        // Receives the amount ordered now, not the new sum held in CANT_PEDIDA.
        l->ActualizarCantPedida(&sql, resto);
      }
      EnlazarLineas(*this, &sql);
    }
  }
  double recepcion = 0;
  if (auto* p = dynamic_cast<TPropuestaCompra*>(propuesta)) recepcion = p->FECHARECEPCION;
  // An expected date earlier than the present moment becomes 0, no date; a later one loses its
  // time of day, so 45000.75 becomes 45000.
  FECHAPREVRECEPCION = recepcion >= qv::Now() ? static_cast<double>(static_cast<int64_t>(recepcion)) : 0;
  return aceptado;
}

int32_t TPedidoCompra::AgregarLineaPropuesta(TLineaAlmacen* linea, TIBQuery* query, double cantidad) {
  // A line already fully ordered, or one that belongs to no purchase document, is turned down
  // before anything changes.
  if (linea == nullptr || linea->PEDIDO == 1 || linea->EntradaAlmacen == nullptr) return 0;
  TIBSQL sql(query->Database(), query->Transaction());
  TEntradaAlmacen& origen = *linea->EntradaAlmacen;
  int32_t aceptado = 0;
  if (Lineas.Empty()) {
    TomarCabeceraDe(origen, query);
    NuevoNumero(query);
    query->Close();
    aceptado = 1;
  } else {
    aceptado = origen.Serie->SERIE_ == Serie->SERIE_ && origen.Proveedor->PROVEEDOR_ == Proveedor->PROVEEDOR_;
  }
  if (aceptado) {
    TLineaAlmacen* n = NuevaLinea(*this, *linea);
    // Only the requested amount is ordered, so the quantity copied from the quote line is replaced
    // before the discounts are worked out.
    n->CANTIDAD = cantidad;
    n->CANT_PEDIDA = cantidad;
    linea->CANT_PEDIDA += cantidad;
    CalcularDescuentosLinea(n);
    linea->ActualizarCantPedida(&sql, cantidad);
    EnlazarLineas(*this, &sql);
  }
  return aceptado;
}

int32_t TPedidoCompra::AgregarLineaVenta(TLineaAlmacen* linea, TIBQuery* query, TIBSQL* sql, double cantidad) {
  if (linea == nullptr || linea->SalidaAlmacen == nullptr) return 0;
  TSalidaAlmacen& venta = *linea->SalidaAlmacen;
  // The order goes to the supplier set on the article; without one there is nobody to order from
  // and the line is refused.
  TProveedor* p = linea->Articulo->Proveedor;
  if (p == nullptr) return 0;
  int32_t aceptado = 0;
  if (Lineas.Empty()) {
    Nuevo = true;
    Modificado = true;
    Serie->SetSerie(venta.Serie->SERIE_);
    Serie->Consulta(query);
    FECHA = qv::Now();
    *Vendedor = *venta.Vendedor;
    // The supplier is loaded before it is copied, because the order takes its payment terms and
    // name from it.
    p->Consulta(query);
    *Proveedor = *p;
    *FormaPago = *p->FormaPago;
    NOMPROVEEDOR = p->NOMBRE;
    *Almacen = *venta.Almacen;
    NuevoNumero(query);
    query->Close();
    aceptado = 1;
  } else {
    aceptado = venta.Serie->SERIE_ == Serie->SERIE_ && p->PROVEEDOR_ == Proveedor->PROVEEDOR_;
  }
  if (aceptado) {
    auto* n = new TLineaAlmacen();
    *n = *linea;
    // The copy starts from a sales line, so its served and ordered marks and its four discounts
    // are cleared, and the article's cost replaces the selling price.
    n->SERVIDO = 0;
    n->PEDIDO = 0;
    n->DTO = n->IMPDTO = n->DTO2 = n->IMPDTO2 = n->DTO3 = n->IMPDTO3 = n->DTO4 = n->IMPDTO4 = 0;
    n->PRECIO = linea->Articulo->PrecioCoste;
    n->EntradaAlmacen = this;
    n->SalidaAlmacen = nullptr;
    n->CANTIDAD = cantidad;
    linea->COMPRADO = 1;
    linea->ActualizarComprado(sql, cantidad);
    // Both directions are set because EnlazarLineas writes the link from this pair and then clears
    // it.
    n->LineaVinculada = linea;
    linea->LineaVinculada = n;
    Lineas.Add(n);
    n->NUM_LIN = Lineas.Count() - 1;
    EnlazarLineas(*this, sql);
  }
  return aceptado;
}

double TPedidoCompra::ImportePendiente(TIBQuery* query) {
  // State 0 means that nothing has arrived and the whole total is pending. State 2 is worked out
  // line by line, and other states leave nothing pending.
  if (SERVIDO == 0) return TOTAL;
  if (SERVIDO != 2) return 0;
  SetSQL(query, {"SELECT L.CANTIDAD, L.CANT_SERVIDA, L.IMPORTETOTAL, L.IMPORTEIVA, L.IMPORTERECARGO FROM "
                 "LINEAENTRADA L",
                 "WHERE L.TIPO_=:TIPO_ AND L.SERIE_=:SERIE_ AND L.NUMERO_=:NUMERO_"});
  query->ParamByName("TIPO_").SetInteger(kTipoPedido);
  query->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
  query->ParamByName("NUMERO_").SetInteger(Numero);
  Abrir(query);
  double pendiente = 0;
  for (query->First(); !query->Eof(); query->Next()) {
    const double cantidad = query->FieldByName("CANTIDAD").AsDouble();
    const double resto = cantidad - query->FieldByName("CANT_SERVIDA").AsDouble();
    // Lines received in full or in excess add nothing, and the zero check protects the division. A
    // line of 10 with 4 received and amounts of 100, 21 and 0 leaves 6 * 121 / 10 = 72.60.
    if (resto > 0 && cantidad != 0) {
      pendiente += resto *
                   (query->FieldByName("IMPORTETOTAL").AsDouble() + query->FieldByName("IMPORTEIVA").AsDouble() +
                    query->FieldByName("IMPORTERECARGO").AsDouble()) /
                   cantidad;
    }
  }
  query->Close();
  return pendiente;
}

}  // namespace qv::business
