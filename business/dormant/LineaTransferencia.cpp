/*
 * Works out and stores a line that moves goods between two warehouses. The calculation derives the
 * cost amount and the line total from the quantity, the prices and the article's first selected
 * variant. Saving writes an exit row and then an entry row under one document key, each followed
 * by the variant's property values, all through the caller's single statement. Saving does not
 * recalculate, so the amounts must be up to date before it is called.
 */
#include "business/dormant/LineaTransferencia.h"

#include <string>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/Propiedad.h"
#include "business/documents/EntradaAlmacen.h"
#include "business/documents/SalidaAlmacen.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/Serie.h"
#include "business/purchases/Proveedor.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

namespace {

// The document type of an owner: TIPO_ of the stock documents; 0 for a
// document that keeps none.
int32_t TipoDocumento(TDocumento* d) {
  // A null document matches neither cast and gives 0 as well.
  if (auto* s = dynamic_cast<TSalidaAlmacen*>(d)) return s->TIPO_;
  if (auto* e = dynamic_cast<TEntradaAlmacen*>(d)) return e->GetTipo();
  return 0;
}

struct ClaveTransferencia {
  int32_t serie = 0;
  int32_t numero = 0;
  int32_t tipo = 0;
};

// Dereferences the document and its series, so both must be set; Save tests the owner pointer
// before each call.
ClaveTransferencia ClaveDe(TDocumento* d) { return {d->Serie->SERIE_, d->GetNumero(), TipoDocumento(d)}; }

// Shared by the line rows and the property rows, so that both carry the same key. The statement's
// text must already be set, with these four parameter names.
void EnlazarClave(qv::db::TIBSQL* sql, const ClaveTransferencia& k, int32_t numLin) {
  sql->ParamByName("NUMERO_").SetInteger(k.numero);
  sql->ParamByName("SERIE_").SetInteger(k.serie);
  sql->ParamByName("TIPO_").SetInteger(k.tipo);
  sql->ParamByName("NUM_LIN").SetInteger(numLin);
}

// An article without a magnitude counts as not sold by boxes.
bool PorCajas(const TArticulo& a) { return a.Magnitud != nullptr && a.Magnitud->PorCajas; }

}  // namespace

TLineaTransferencia::TLineaTransferencia()
    : AlmacenOrigen(std::make_unique<TAlmacen>()), AlmacenDestino(std::make_unique<TAlmacen>()) {}

TLineaTransferencia::~TLineaTransferencia() {
  AlmacenOrigen.reset();
  AlmacenDestino.reset();
  Documento1 = nullptr;
  Documento2 = nullptr;
}

void TLineaTransferencia::Calcular() {
  const TDesglose* v = Articulo->Desgloses->GetPrimerSeleccionado();
  // Without a selected variant the factor is 1, so the quantity counts as it is.
  const double f = v != nullptr ? v->CalcularFormulaStock() : 1.0;
  // A first owner is enough for the box factors, whatever the type of the second. With a second
  // owner alone, type 21 turns them off, and so does having no owner at all.
  const bool porCajas = PorCajas(*Articulo) &&
                        (Documento1 != nullptr || (Documento2 != nullptr && TipoDocumento(Documento2) != 21));
  if (porCajas) {
    // The variant's own factors count only when it has no variable values; otherwise, or without a
    // variant, the article's are used.
    const bool delDesglose = v != nullptr && v->SinValoresVariables();
    const double factorVenta = delDesglose ? v->Factor : Articulo->Factor;
    const double factorCompra = delDesglose ? v->FactorCompra : Articulo->FactorCompra;
    // The cost goes by the purchase factor and the total by the sales factor. With f 1, quantity
    // 3, purchase factor 12 and cost price 2 the cost is 72; with sales factor 10 and price 5 the
    // total is 150.
    ImporteCoste = f * CANTIDAD * factorCompra * PrecioCosteTransferencia;
    SetImporteTotal(f * CANTIDAD * factorVenta * PRECIO);
  } else {
    ImporteCoste = f * CANTIDAD * PrecioCosteTransferencia;
    SetImporteTotal(f * CANTIDAD * PRECIO);
  }
}

int32_t TLineaTransferencia::Save(qv::db::TIBSQL* sql) {
  if (Documento1 == nullptr && Documento2 == nullptr) return 0;
  ClaveTransferencia clave;
  if (Documento1 != nullptr) clave = ClaveDe(Documento1);
  if (Documento2 != nullptr) clave = ClaveDe(Documento2);
  const double cantidadEntrada = CANTIDAD;
  double cantidadSalida = CANTIDAD;
  if (Documento2 != nullptr) {
    const int32_t tipo = TipoDocumento(Documento2);
    // The exit quantity may differ from the entry one: with CANTIDAD 10, Cantidad2 12 and a second
    // owner of type 21, 12 leave the origin and 10 enter the destination. For types 2 and 3 both
    // rows take 10.
    if (tipo != 2 && tipo != 3) cantidadSalida = Cantidad2;
  }
  TDesglose* variante = Articulo->Desgloses->GetPrimerSeleccionado();
  const TArticulo& a = *Articulo;

  // Inserts one of the two rows. Both tables share their columns except the last, FACTORV or
  // FACTORC, so the column list, the value list and the binding below must change together.
  const auto fila = [&](bool salida) {
    sql->Close();
    SetSQL(sql, {salida ? "INSERT INTO LINEASALIDA (" : "INSERT INTO LINEAENTRADA (",
                 "NUMERO_, SERIE_, TIPO_, NUM_LIN, ARTICULO_, MAGNITUD_, IVA_, SUBFAMILIA_, ",
                 "FAMILIA_, PROVEEDOR_, ALMACEN_, COMENTARIO, ", "CONCEPTO, CANTIDAD, PRECIO, DTO, IMPORTEDTO, ",
                 "PRECIOCOSTE, BASE, IVA, IMPORTEIVA, RECARGO, ",
                 salida ? "IMPORTERECARGO, IMPORTETOTAL, HORA, FACTORV)" : "IMPORTERECARGO, IMPORTETOTAL, HORA, FACTORC)",
                 " VALUES(", ":NUMERO_, :SERIE_, :TIPO_, :NUM_LIN,:ARTICULO_, :MAGNITUD_, :IVA_, :SUBFAMILIA_, ",
                 ":FAMILIA_, :PROVEEDOR_, :ALMACEN_, :COMENTARIO, ", ":CONCEPTO, :CANTIDAD, :PRECIO, :DTO, :IMPORTEDTO, ",
                 ":PRECIOCOSTE, :BASE, :IVA, :IMPORTEIVA, :RECARGO, ",
                 salida ? ":IMPORTERECARGO, :IMPORTETOTAL, :HORA, :FACTORV)" : ":IMPORTERECARGO, :IMPORTETOTAL, :HORA, :FACTORC)"});
    EnlazarClave(sql, clave, NUM_LIN);
    sql->ParamByName("ARTICULO_").SetString(a.Codigo);
    sql->ParamByName("MAGNITUD_").SetString(a.Magnitud != nullptr ? a.Magnitud->Codigo : std::string());
    sql->ParamByName("IVA_").SetInteger(a.Iva != nullptr ? a.Iva->Codigo : 0);
    sql->ParamByName("SUBFAMILIA_").SetString(a.SubFamilia != nullptr ? a.SubFamilia->Codigo : std::string());
    sql->ParamByName("FAMILIA_").SetString(a.Familia != nullptr ? a.Familia->Codigo : std::string());
    sql->ParamByName("PROVEEDOR_").SetString(a.Proveedor != nullptr ? a.Proveedor->PROVEEDOR_ : std::string());
    sql->ParamByName("ALMACEN_").SetString(salida ? AlmacenOrigen->GetCodigo() : AlmacenDestino->GetCodigo());
    sql->ParamByName("COMENTARIO").SetString(COMENTARIO);
    sql->ParamByName("CONCEPTO").SetString(CONCEPTO);
    sql->ParamByName("CANTIDAD").SetDouble(salida ? cantidadSalida : cantidadEntrada);
    sql->ParamByName("PRECIO").SetDouble(PRECIO);
    sql->ParamByName("DTO").SetDouble(DTO);
    sql->ParamByName("IMPORTEDTO").SetDouble(IMPORTEDTO);
    sql->ParamByName("PRECIOCOSTE").SetDouble(PrecioCosteTransferencia);
    sql->ParamByName("BASE").SetDouble(BASE);
    sql->ParamByName("IVA").SetDouble(IVA);
    sql->ParamByName("IMPORTEIVA").SetDouble(IMPORTEIVA);
    sql->ParamByName("RECARGO").SetDouble(RECARGO);
    sql->ParamByName("IMPORTERECARGO").SetDouble(IMPORTERECARGO);
    sql->ParamByName("IMPORTETOTAL").SetDouble(IMPORTETOTAL);
    sql->ParamByName("HORA").SetDateTime(qv::Now());
    // Each statement has just one of the two factor parameters, so this choice must follow the one
    // made in the SQL text.
    if (salida) {
      sql->ParamByName("FACTORV").SetDouble(variante != nullptr ? variante->Factor : a.Factor);
    } else {
      sql->ParamByName("FACTORC").SetDouble(variante != nullptr ? variante->FactorCompra : a.FactorCompra);
    }
    return Ejecutar(sql);
  };
  const auto valores = [&](bool salida) {
    if (variante == nullptr) return;
    // The variant's code is stored only when it has no variable values, otherwise 0. It is read on
    // each call, which comes after a new variant has been saved.
    const int32_t desglose = variante->SinValoresVariables() ? variante->Codigo : 0;
    for (const TValorPropiedad* v : variante->Valores) {
      sql->Close();
      SetSQL(sql, {salida ? "INSERT INTO VAL_PROP_LIN_SAL (" : "INSERT INTO VAL_PROP_LIN_ENT (",
                   " TIPO_, SERIE_, NUMERO_, NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, VALOR_, VALOR_LIN", ")",
                   " VALUES(", ":TIPO_,:SERIE_,:NUMERO_,:NUM_LIN,:PROPIEDAD_,:DESGLOSE_,:ARTICULO_,:VALOR_,:VALOR_LIN",
                   ")"});
      EnlazarClave(sql, clave, NUM_LIN);
      sql->ParamByName("PROPIEDAD_").SetString(v->Propiedad != nullptr ? v->Propiedad->Codigo : std::string());
      sql->ParamByName("DESGLOSE_").SetInteger(desglose);
      sql->ParamByName("ARTICULO_").SetString(a.Codigo);
      sql->ParamByName("VALOR_").SetString(v->Valor);
      sql->ParamByName("VALOR_LIN").SetString(v->Descripcion);
      Ejecutar(sql);
    }
  };

  fila(true);
  // The variant is saved between the exit row and its property values, because those values refer
  // to its code. It uses the same statement, which is possible because each insert here sets its
  // text and parameters afresh.
  if (variante != nullptr && variante->Nuevo) {
    if (variante->Articulo == nullptr) variante->Articulo = Articulo.get();
    variante->Save(sql);
  }
  valores(true);
  const int32_t filas = fila(false);
  valores(false);
  sql->Close();
  return filas;
}

}  // namespace qv::business
