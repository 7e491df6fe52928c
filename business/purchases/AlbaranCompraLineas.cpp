// Loading the lines of a purchase document (delivery note, order, quote)
// from one joined query: each stored line becomes a TLineaAlmacen with its
// article, unit, VAT types, extra tax, pack, variant with its property values
// and texts.
#include <cmath>
#include <memory>
#include <string>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/commercial/Pack.h"
#include "business/commercial/Vendedor.h"
#include "business/documents/Texto.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "business/purchases/AlbaranCompra.h"
#include "business/purchases/Proveedor.h"

namespace qv::business {

using qv::db::TIBQuery;

namespace {

// Half away from zero to 10 decimals.
double Redondear10(double v) {
  // Adding half a unit with the sign of the value before truncating rounds both signs alike:
  // -0.00000000016 scales to -1.6, becomes -2.1, is cut to -2 and returns -0.0000000002.
  const double escala = 1e10;
  return std::trunc(v * escala + (v < 0 ? -0.5 : 0.5)) / escala;
}

}  // namespace

int32_t TAlbaranCompra::CargarLineas(TIBQuery* query) {
  // Emptying the list first makes a reload replace the lines instead of appending them a second
  // time.
  LimpiarLineas();
  // The article join is an inner one, so a stored line whose article no longer exists is not
  // loaded; the other joins are outer and may yield nulls. The aliases separate columns that
  // several tables share, such as IVA_. A line with several property values spans several rows,
  // which the ordering keeps together.
  SetSQL(query,
         {"SELECT ROUND(L.CANT_SERVIDA,10) AS CANT_SERVIDA, L.*, A.*,I.*,I.IVA_ AS ARTIVAVENTA_, "
          "IC.*,IC.IVA_ AS ARTIVACOMPRA_,IVT.*,ICT.*,M.*,V.*,D.FACTOR AS FACTOR_DESG_V,D.FACTORCOMPRA AS "
          "FACTOR_DESG_C, D.PORTASA AS PORTASA_DESG, D.IMPTASA AS IMPTASA_DESG",
          "FROM LINEAENTRADA L JOIN ARTICULO A ON L.ARTICULO_=A.ARTICULO_", "LEFT OUTER JOIN IVA I ON A.IVA_=I.IVA_ ",
          "LEFT OUTER JOIN IVA IC ON A.IVACOMPRA_=IC.IVA_ ",
          "LEFT OUTER JOIN IVA IVT ON A.IVAVENTATASAS_=IVT.IVA_ LEFT OUTER JOIN IVA ICT ON "
          "A.IVACOMPRATASAS_=ICT.IVA_ ",
          "LEFT OUTER JOIN MAGNITUD M ON A.MAGNITUD_=M.MAGNITUD_ LEFT OUTER JOIN VAL_PROP_LIN_ENT V ON "
          "(L.TIPO_=V.TIPO_ AND L.SERIE_=V.SERIE_ AND L.NUMERO_=V.NUMERO_ AND L.NUM_LIN=V.NUM_LIN AND "
          "L.ARTICULO_=V.ARTICULO_)",
          "LEFT OUTER JOIN DESGLOSE D ON (V.DESGLOSE_=D.DESGLOSE_ AND L.TIPO_=V.TIPO_ AND L.SERIE_=V.SERIE_ AND "
          "L.NUMERO_=V.NUMERO_ AND L.NUM_LIN=V.NUM_LIN AND L.ARTICULO_=D.ARTICULO_)",
          "WHERE L.NUMERO_ = :NUMERO_ AND L.SERIE_ = :SERIE_ AND L.TIPO_ = :TIPO_ ",
          "ORDER BY L.NUM_LIN ASC, V.PROPIEDAD_ ASC;"});
  const int32_t tipo = GetTipo();
  query->ParamByName("NUMERO_").SetInteger(Numero);
  query->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
  query->ParamByName("TIPO_").SetInteger(tipo);
  const int32_t filas = Abrir(query);
  if (filas > 0) {
    // Lookups inside the loop use this second query, because running them on the outer one would
    // lose the position among the lines.
    TIBQuery q(query->Database(), query->Transaction());
    auto f = [&](const char* n) -> qv::db::TField& { return query->FieldByName(n); };
    query->First();
    while (!query->Eof()) {
      auto* l = new TLineaAlmacen();
      // Added before anything is read, so the list already holds the line if a later step throws.
      Lineas.Add(l);
      l->EntradaAlmacen = this;
      TArticulo& art = *l->Articulo;
      art.SetCodigo(f("ARTICULO_").AsString());
      // Completes the link from subfamily to family only when it is missing.
      if (art.Familia != nullptr && art.SubFamilia != nullptr && art.SubFamilia->Familia == nullptr) {
        art.SubFamilia->Familia = art.Familia;
      }
      l->SetConcepto(f("CONCEPTO").AsString());
      try {
        art.LeerCampos(query);
      } catch (const qv::Exception&) {
        // The article reads what it finds; the line loads all the same.
      }
      if (art.Iva != nullptr) {
        // A missing VAT type becomes -1, which keeps it apart from code 0.
        art.Iva->Codigo = f("ARTIVAVENTA_").IsNull() ? -1 : f("ARTIVAVENTA_").AsInteger();
        art.Iva->Consulta(&q);
      }
      if (art.IvaCompra != nullptr) {
        art.IvaCompra->Codigo = f("ARTIVACOMPRA_").IsNull() ? -1 : f("ARTIVACOMPRA_").AsInteger();
        art.IvaCompra->Consulta(&q);
      }
      if (art.Magnitud != nullptr) {
        art.Magnitud->Codigo = f("MAGNITUD_").AsString();
        art.Magnitud->PorCajas = f("PORCAJAS").AsString() == "S";
      }
      if (art.IvaCompra != nullptr) {
        // Comes after the lookup of the article's purchase VAT on purpose: code, rate and
        // surcharge from the current row replace what that lookup loaded.
        art.IvaCompra->Codigo = f("IVA_").AsInteger();
        art.IvaCompra->Iva = f("IVA").AsDouble();
        art.IvaCompra->Recargo = f("RECARGO").AsDouble();
      }
      if (art.SubFamilia != nullptr) art.SubFamilia->Codigo = f("SUBFAMILIA_").AsString();
      if (art.Familia != nullptr) art.Familia->Codigo = f("FAMILIA_").AsString();
      if (art.Proveedor != nullptr) art.Proveedor->SetCodigo(f("PROVEEDOR_").AsString());
      art.SetFactorCompra(f("factorc").AsDouble());
      // The salesperson comes from the header in memory, which is why Consulta reads the header
      // before the lines.
      l->Vendedor->SetVendedor(Vendedor->Vendedor);
      l->Almacen->Codigo = f("ALMACEN_").AsString();
      *l->Almacen = *Almacen;
      LeerImportesLinea(*l, query);
      const double cantidad = f("CANTIDAD").AsDouble();
      const double servida = f("CANT_SERVIDA").AsDouble();
      const double pedida = Redondear10(f("CANT_PEDIDA").AsDouble());
      if (tipo == kTipoPedido) {
        // An order prefers the ordered quantity and a note the served one, each falling back to
        // CANTIDAD when its own is not positive. With CANTIDAD 5, CANT_PEDIDA 12 and CANT_SERVIDA
        // 0, an order line gets 12 while a note line gets 5, as does a quote line.
        l->SetCantidad(pedida > 0 ? pedida : cantidad);
      } else if (tipo == kTipoAlbaran) {
        l->SetCantidad(servida > 0 ? servida : cantidad);
      } else {
        l->SetCantidad(cantidad);
      }
      l->SetCantServida(Redondear10(servida));
      l->SetCantPedida(pedida);
      art.SetPrecioCoste(f("PRECIOCOSTE").AsDouble());
      l->NUM_LIN = f("NUM_LIN").AsInteger();
      l->SetServido(f("SERVIDO").AsInteger());
      l->SetPedido(f("PEDIDO").AsInteger());
      CargarPackLinea(*l, &q);
      l->SetCajas(f("CAJAS").AsDouble());
      l->SetBultosLin(f("BULTOSLIN").AsInteger());
      art.CargarPropiedades(&q);
      LeerDesgloseLinea(query, &q, art, l->NUM_LIN, f("FACTOR_DESG_V").AsDouble(), f("FACTORC").AsDouble());
      l->Textos->Cargar(&q);
      query->Next();
    }
  }
  // An order leaves the query open on return; Consulta closes it afterwards for every type.
  if (tipo != kTipoPedido) query->Close();
  // Derives the document's served state from the lines just loaded. UpdateServido relies on this
  // when it reloads an order and stores its SERVIDO.
  SetServido(CalcularServido());
  // Has to follow the loop, when the list holds the complete stored set; it also runs when no line
  // was found.
  RecordarLineasGuardadas();
  return filas;
}

}  // namespace qv::business
