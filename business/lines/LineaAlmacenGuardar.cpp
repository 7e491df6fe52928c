// A warehouse line's writes: the line row (insert and update) and the rows
// stored with it (variant, property values, texts, Intrastat row, e-invoice
// references).
#include <array>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/Propiedad.h"
#include "business/commercial/Oferta.h"
#include "business/customers/Cliente.h"
#include "business/documents/EntradaAlmacen.h"
#include "business/documents/SalidaAlmacen.h"
#include "business/documents/Texto.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/ClaveLinea.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Relanzar.h"
#include "business/purchases/Proveedor.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

namespace {

// A date counts as set when its whole days, truncated toward zero, are not 0
// (so anything between -1 and 1 is no date, not only 0).
bool FechaPuesta(qv::TDateTime f) { return static_cast<int64_t>(f) != 0; }

// Shares its test with TieneDatosFace, so a date that does not count as set is also never written:
// 0.75 truncates to 0 and is stored as NULL, while 1.0 or -1.0 is stored as a date.
void FechaONula(qv::db::TParam& p, qv::TDateTime f) {
  if (FechaPuesta(f)) {
    p.SetDate(f);
  } else {
    p.SetNull();
  }
}

// The Intrastat data of the line's party, and whether the party trades
// within the European Community.
struct Intrastat {
  // Stays false when the line has neither a sale nor a purchase document, and that alone keeps the
  // callers from inserting a declaration row.
  bool comunitario = false;
  std::string condiciones;
  int32_t naturaleza = 0;
  int32_t transporte = 0;
  int32_t puerto = 0;
  int32_t reg = 0;
};

// The sale document is looked at first, the purchase only when there is no sale. The customer or
// supplier is dereferenced without a test, so a line attached to a document needs its party loaded
// before it is saved.
Intrastat IntrastatDe(const TLineaAlmacen& l) {
  Intrastat i;
  if (l.SalidaAlmacen != nullptr) {
    const TCliente& c = *l.SalidaAlmacen->Cliente;
    i = {c.CEE == 'S', c.INTST_CONDICIONES_, c.INTST_NATURALEZA_, c.INTST_TRANSPORTE_,
         c.INTST_PUERTO_, c.INTST_REG_};
  } else if (l.EntradaAlmacen != nullptr) {
    const TProveedor& p = *l.EntradaAlmacen->Proveedor;
    i = {p.CEE == 'S', p.INTST_CONDICIONES_, p.INTST_NATURALEZA_, p.INTST_TRANSPORTE_,
         p.INTST_PUERTO_, p.INTST_REG_};
  }
  return i;
}

// Decides whether GuardarFace writes a row at all. One filled text, one set date, a non-zero
// num_lin_pedido or one raised flag is enough. A new field in that table has to be added here too,
// or a line that fills only that field would store nothing.
bool TieneDatosFace(const TLineaAlmacen& l) {
  for (const std::string* t : {&l.REF_CONTRATO_EMI, &l.REF_OPE_EMI, &l.REF_CONTRATO_REC,
                               &l.REF_OPE_REC, &l.REF_EXPEDIENTE, &l.INFO_ADICIONAL}) {
    if (!t->empty()) return true;
  }
  for (qv::TDateTime f : {l.FECHA_CONTRATO_EMI, l.FECHA_OPE_EMI, l.FECHA_CONTRATO_REC,
                          l.FECHA_OPE_REC, l.FECHA_EXPEDIENTE}) {
    if (FechaPuesta(f)) return true;
  }
  return l.num_lin_pedido != 0 || l.indicar_sernum_alb || l.indicar_num_alb || l.indicar_ref_alb;
}

}  // namespace

// The parameters that the insert and the update of the line row share.
static void EnlazarFila(TIBSQL* sql, TLineaAlmacen& l, const ClaveLinea& c) {
  // Binds the key parameters TIPO_, SERIE_, NUMERO_ and NUM_LIN, which nothing below sets. In the
  // insert they are column values, in the update they are the WHERE clause.
  c.Enlazar(*sql);
  TArticulo& a = *l.Articulo;
  sql->ParamByName("ARTICULO_").SetString(a.Codigo);
  sql->ParamByName("MAGNITUD_").SetString(a.Magnitud->Codigo);
  // The tax code comes from the article, from its sale or its purchase tax by side, whereas the
  // rate and amounts bound further down are the line's own.
  sql->ParamByName("IVA_").SetInteger(c.venta ? a.Iva->Codigo : a.IvaCompra->Codigo);
  sql->ParamByName("SUBFAMILIA_").SetString(a.SubFamilia->Codigo);
  sql->ParamByName("FAMILIA_").SetString(a.Familia->Codigo);
  sql->ParamByName("PROVEEDOR_").SetString(a.Proveedor->PROVEEDOR_);
  sql->ParamByName("ALMACEN_").SetString(l.Almacen->Codigo);
  sql->ParamByName("COMENTARIO").SetString(l.COMENTARIO);
  sql->ParamByName("CONCEPTO").SetString(l.CONCEPTO);
  sql->ParamByName("CANTIDAD").SetDouble(l.CANTIDAD);
  sql->ParamByName("CANT_SERVIDA").SetDouble(l.CANT_SERVIDA);
  sql->ParamByName("CANT_PEDIDA").SetDouble(l.CANT_PEDIDA);
  sql->ParamByName("PRECIO").SetDouble(l.PRECIO);
  sql->ParamByName("DTO").SetDouble(l.DTO);
  sql->ParamByName("IMPDTO").SetDouble(l.IMPDTO);
  sql->ParamByName("IMPORTEDTO").SetDouble(l.IMPORTEDTO);
  sql->ParamByName("DTO2").SetDouble(l.DTO2);
  sql->ParamByName("IMPDTO2").SetDouble(l.IMPDTO2);
  sql->ParamByName("DTO3").SetDouble(l.DTO3);
  sql->ParamByName("IMPDTO3").SetDouble(l.IMPDTO3);
  sql->ParamByName("DTO4").SetDouble(l.DTO4);
  sql->ParamByName("IMPDTO4").SetDouble(l.IMPDTO4);
  // These parameters appear only in the sale texts of Save and Update. A field bound here needs
  // its piece under the same venta condition in both, since a purchase statement has no such
  // names.
  if (c.venta) {
    sql->ParamByName("PORCOMI").SetDouble(l.PORCOMI);
    // Worked out at the moment of binding, so it reflects the line's values as they stand when the
    // row is written.
    sql->ParamByName("IMPCOMI").SetDouble(l.CalcularComision());
    if (l.es_mano_obra) {
      sql->ParamByName("es_mano_obra").SetString("S");
      sql->ParamByName("vendedor_").SetString(l.vendedor_);
    } else {
      sql->ParamByName("es_mano_obra").SetNull();
      sql->ParamByName("vendedor_").SetNull();
    }
    if (l.Oferta) {
      // The insert spells this parameter :oferta_ and the update :OFERTA_, so the binding relies
      // on a name lookup that ignores case.
      sql->ParamByName("OFERTA_").SetInteger(l.Oferta->Codigo);
    } else {
      sql->ParamByName("OFERTA_").SetNull();
    }
    sql->ParamByName("TFIDE_PUNTOS_CANJEADOS").SetInteger(l.TFIDE_PUNTOS_CANJEADOS);
    sql->ParamByName("TARIFA").SetString(l.TARIFA);
  }
  sql->ParamByName("PRECIOCOSTE").SetDouble(a.PrecioCoste);
  sql->ParamByName("BASE").SetDouble(l.BASE);
  sql->ParamByName("IVA").SetDouble(l.IVA);
  sql->ParamByName("IMPORTEIVA").SetDouble(l.IMPORTEIVA);
  sql->ParamByName("RECARGO").SetDouble(l.RECARGO);
  sql->ParamByName("IMPORTERECARGO").SetDouble(l.IMPORTERECARGO);
  sql->ParamByName("IMPORTETOTAL").SetDouble(l.IMPORTETOTAL);
  // The update binds this as well, so HORA holds the moment of the last write, not that of the
  // line's creation.
  sql->ParamByName("HORA").SetDateTime(qv::Now());
  sql->ParamByName("SERVIDO").SetInteger(l.SERVIDO);
  sql->ParamByName("PEDIDO").SetInteger(l.PEDIDO);
  sql->ParamByName("COMPRADO").SetInteger(l.COMPRADO);
  sql->ParamByName("PORRETENCION").SetDouble(l.PORRETENCION);
  sql->ParamByName("IMPRETENCION").SetDouble(l.IMPRETENCION);
  sql->ParamByName("IMPORTETASAS").SetDouble(l.IMPORTETASAS);
  BindNullIfEmpty(sql->ParamByName("CODBARRAS"), l.CODBARRAS);
  sql->ParamByName("CAJAS").SetDouble(l.CAJAS);
  sql->ParamByName("IVA_TASAS").SetDouble(l.IVA_TASAS);
  sql->ParamByName("IMPIVA_TASAS").SetDouble(l.IMPIVA_TASAS);
  sql->ParamByName("RECARGO_TASAS").SetDouble(l.RECARGO_TASAS);
  sql->ParamByName("IMPRECARGO_TASAS").SetDouble(l.IMPRECARGO_TASAS);
  if (l.Tasa) {
    sql->ParamByName("tasa_").SetInteger(l.Tasa->Codigo);
  } else {
    sql->ParamByName("tasa_").SetNull();
  }
  sql->ParamByName("descripcion_tasa").SetString(l.descripcion_tasa);
  sql->ParamByName("porcentaje_tasa").SetDouble(l.porcentaje_tasa);
  sql->ParamByName("importe_tasa").SetDouble(l.importe_tasa);
  // A selected variant's factor takes precedence over the article's, and each has one for
  // purchases and one for the rest. If the article has Factor 1 and the chosen variant Factor 6, a
  // sale stores 6; with no variant selected it stores 1.
  const TDesglose* d = a.Desgloses->GetPrimerSeleccionado();
  const bool compra = l.EntradaAlmacen != nullptr;
  const double factor = d != nullptr ? (compra ? d->FactorCompra : d->Factor)
                                     : (compra ? a.FactorCompra : a.Factor);
  // One parameter name serves both sides: the statement texts direct it to FACTORV for sales and
  // FACTORC for purchases.
  sql->ParamByName("FACTOR").SetDouble(factor);
  sql->ParamByName("BULTOSLIN").SetInteger(l.BULTOSLIN);
  if (l.LSIMG.empty()) {
    sql->ParamByName("LSIMG").SetNull();
  } else {
    sql->ParamByName("LSIMG").SetBlob(std::vector<uint8_t>(l.LSIMG.begin(), l.LSIMG.end()));
  }
}

// Builds one INSERT fed by a SELECT per row. Table T, columns A and B and rows {A0, B0}, {A1, B1}
// give "INSERT INTO T (A, B) SELECT CAST(:A0 AS TYPE OF COLUMN T.A), CAST(:B0 AS TYPE OF COLUMN
// T.B) FROM RDB$DATABASE UNION ALL SELECT ..." with A1 and B1. The rows carry parameter names, not
// values. At least one row is needed, as none would leave the statement without a source.
std::string InsercionDeFilas(const std::string& tabla, const std::vector<std::string>& columnas,
                             const std::vector<std::vector<std::string>>& filas) {
  std::string t = "INSERT INTO " + tabla + " (";
  for (size_t c = 0; c < columnas.size(); ++c) t += (c > 0 ? ", " : "") + columnas[c];
  t += ")";
  for (size_t f = 0; f < filas.size(); ++f) {
    t += f > 0 ? " UNION ALL SELECT " : " SELECT ";
    // A bare parameter in a select list has no type for Firebird to infer, so each is cast to the
    // type of its target column. A row with fewer names than there are columns makes at() throw
    // instead of yielding a misaligned statement.
    for (size_t c = 0; c < columnas.size(); ++c) {
      t += (c > 0 ? ", CAST(:" : "CAST(:") + filas[f].at(c) + " AS TYPE OF COLUMN " + tabla + "." + columnas[c] + ")";
    }
    // RDB$DATABASE is Firebird's one-row system table, so each SELECT contributes exactly one row.
    t += " FROM RDB$DATABASE";
  }
  return t;
}

namespace {

// The insert of `n` property value rows (two or more) of one line: the line
// key, the variant and the article are shared, the property, the value and
// its description are numbered from 0. One text per side and count, made
// once.
const std::string& InsercionDeValores(bool venta, size_t n) {
  // Guards the map, which is shared by all threads. The reference returned outlives the lock
  // because std::map does not move its entries when others are added, and an entry is neither
  // erased nor changed once filled. Another container, such as a vector, would break that.
  static std::mutex m;
  static std::map<std::pair<bool, size_t>, std::string> textos;
  const std::lock_guard<std::mutex> bloqueo(m);
  auto [it, nuevo] = textos.try_emplace({venta, n});
  if (nuevo) {
    std::vector<std::vector<std::string>> filas;
    for (size_t i = 0; i < n; ++i) {
      const std::string k = std::to_string(i);
      // The unnumbered names recur in every SELECT and the caller binds them once. For n = 2 the
      // numbered ones are PROPIEDAD_0, VALOR_0, VALOR_LIN0 and PROPIEDAD_1, VALOR_1, VALOR_LIN1.
      // The order must match the column list below.
      filas.push_back({"TIPO_", "SERIE_", "NUMERO_", "NUM_LIN", "PROPIEDAD_" + k, "DESGLOSE_", "ARTICULO_",
                       "VALOR_" + k, "VALOR_LIN" + k});
    }
    it->second = InsercionDeFilas(venta ? "VAL_PROP_LIN_SAL" : "VAL_PROP_LIN_ENT",
                                  {"TIPO_", "SERIE_", "NUMERO_", "NUM_LIN", "PROPIEDAD_", "DESGLOSE_", "ARTICULO_",
                                   "VALOR_", "VALOR_LIN"},
                                  filas);
  }
  return it->second;
}

// The rows of every property value of the line's variant, in one statement:
// all of them are written or none.
void InsertarValoresPropiedad(TIBSQL* sql, const TLineaAlmacen& l, const ClaveLinea& c, const TDesglose& d) {
  const size_t n = static_cast<size_t>(d.Valores.Count());
  // A variant without values writes no rows; a SELECT-fed insert could not be built for zero rows
  // either.
  if (n == 0) return;
  // A single row uses the plain VALUES form, whose parameters carry no number; the loop below
  // therefore uses an empty suffix in this case.
  if (n == 1) {
    SetSQLReutilizable(sql, {c.venta ? "INSERT INTO VAL_PROP_LIN_SAL (" : "INSERT INTO VAL_PROP_LIN_ENT (",
                             " TIPO_, SERIE_, NUMERO_, NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, VALOR_, VALOR_LIN",
                             ")", " VALUES(",
                             ":TIPO_,:SERIE_,:NUMERO_,:NUM_LIN,:PROPIEDAD_,:DESGLOSE_,:ARTICULO_,:VALOR_,:VALOR_LIN",
                             ")"});
  } else {
    SetSQLReutilizable(sql, {InsercionDeValores(c.venta, n)});
  }
  c.Enlazar(*sql);
  // The variant's code is stored only when SinValoresVariables() holds. Otherwise the rows carry
  // 0, and the variant can be told only by the property values themselves.
  sql->ParamByName("DESGLOSE_").SetInteger(d.SinValoresVariables() ? d.Codigo : 0);
  sql->ParamByName("ARTICULO_").SetString(l.Articulo->Codigo);
  size_t i = 0;
  for (const TValorPropiedad* v : d.Valores) {
    // The suffixes follow the order of d.Valores and must match those made by InsercionDeValores:
    // three values bind 0, 1 and 2.
    const std::string k = n == 1 ? "" : std::to_string(i++);
    // A value without a property is stored with an empty code, not with NULL.
    sql->ParamByName("PROPIEDAD_" + k).SetString(v->Propiedad != nullptr ? v->Propiedad->Codigo : "");
    sql->ParamByName("VALOR_" + k).SetString(v->Valor);
    sql->ParamByName("VALOR_LIN" + k).SetString(v->Descripcion);
  }
  Ejecutar(sql);
}

// With enUpdate false the side is fixed to 'E' whatever the key says, so that form is for purchase
// lines only, which is how Save calls it. Update passes true and takes the side from the key.
void BorrarIntrastat(TIBSQL* sql, const ClaveLinea& c, bool enUpdate) {
  sql->Close();
  if (enUpdate) {
    SetSQL(sql, {"DELETE FROM INTST_DECLARACION ",
                             "WHERE ES=:ES AND TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_ AND NUM_LIN=:NUM_LIN"});
    sql->ParamByName("ES").SetString(c.Lado());
  } else {
    SetSQL(sql, {"DELETE FROM INTST_DECLARACION WHERE ES='E' AND TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_ AND NUM_LIN=:NUM_LIN"});
  }
  c.Enlazar(*sql);
  Ejecutar(sql);
}

// The enUpdate flag and the side change only how the text is split into pieces; columns and
// parameters are the same in each form, so a new column goes into both branches. The caller checks
// first that the party is in the Community and that the article's IntstCn8 is above 0, and removes
// an earlier row where there may be one.
void InsertarIntrastat(TIBSQL* sql, const TLineaAlmacen& l, const ClaveLinea& c,
                       const Intrastat& i, bool enUpdate) {
  sql->Close();
  if (!enUpdate) {
    SetSQL(sql, {"INSERT INTO INTST_DECLARACION ",
                             " ( ES, TIPO_, SERIE_, NUMERO_, NUM_LIN, CONDICIONES_, NATURALEZA_, TRANSPORTE_, PUERTO_, REG_, CN8_ )",
                             " VALUES",
                             " (:ES,:TIPO_,:SERIE_,:NUMERO_,:NUM_LIN,:CONDICIONES_,:NATURALEZA_,:TRANSPORTE_,:PUERTO_,:REG_,:CN8_ )"});
  } else {
    SetSQL(sql, {"INSERT INTO INTST_DECLARACION ",
                             c.venta ? " ( ES, TIPO_, SERIE_, NUMERO_, NUM_LIN, CONDICIONES_, NATURALEZA_, TRANSPORTE_, PUERTO_, "
                                     : " ( ES, TIPO_, SERIE_, NUMERO_, NUM_LIN, CONDICIONES_, NATURALEZA_, TRANSPORTE_, PUERTO_,",
                             c.venta ? "REG_, CN8_ )" : " REG_, CN8_ )", " VALUES",
                             " (:ES,:TIPO_,:SERIE_,:NUMERO_,:NUM_LIN,:CONDICIONES_,:NATURALEZA_,:TRANSPORTE_,:PUERTO_,",
                             ":REG_,:CN8_ )"});
  }
  sql->ParamByName("ES").SetString(c.Lado());
  c.Enlazar(*sql);
  sql->ParamByName("CONDICIONES_").SetString(i.condiciones);
  sql->ParamByName("NATURALEZA_").SetInteger(i.naturaleza);
  sql->ParamByName("TRANSPORTE_").SetInteger(i.transporte);
  sql->ParamByName("PUERTO_").SetInteger(i.puerto);
  sql->ParamByName("REG_").SetInteger(i.reg);
  sql->ParamByName("CN8_").SetInteger(l.Articulo->IntstCn8);
  Ejecutar(sql);
}

// Replaces the row by deleting and inserting rather than updating, so it need not know whether one
// exists. Pass claveNueva as true only when the key cannot have a row yet, because the delete is
// then skipped.
void GuardarFace(TIBSQL* sql, const TLineaAlmacen& l, const ClaveLinea& c, bool claveNueva) {
  if (!claveNueva) {
    SetSQLReutilizable(sql, {"DELETE FROM FACE_AMP_LIN_FAC WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_ AND NUM_LIN=:NUM_LIN"});
    c.Enlazar(*sql);
    Ejecutar(sql);
  }
  // This test comes after the delete on purpose: a line whose references have all been cleared
  // loses its old row and gets no new one.
  if (!TieneDatosFace(l)) return;
  SetSQLReutilizable(sql,
              {"INSERT INTO FACE_AMP_LIN_FAC (TIPO_, SERIE_, NUMERO_, NUM_LIN, ",
               "REF_CONTRATO_EMI, FECHA_CONTRATO_EMI, REF_OPE_EMI, FECHA_OPE_EMI, ",
               "REF_CONTRATO_REC, FECHA_CONTRATO_REC, REF_OPE_REC, FECHA_OPE_REC, ",
               "REF_EXPEDIENTE, FECHA_EXPEDIENTE, INFO_ADICIONAL, num_lin_pedido, indicar_sernum_alb, indicar_num_alb, indicar_ref_alb)",
               "VALUES (:TIPO_, :SERIE_, :NUMERO_, :NUM_LIN, ",
               ":REF_CONTRATO_EMI, :FECHA_CONTRATO_EMI, :REF_OPE_EMI, :FECHA_OPE_EMI, ",
               ":REF_CONTRATO_REC, :FECHA_CONTRATO_REC, :REF_OPE_REC, :FECHA_OPE_REC, ",
               ":REF_EXPEDIENTE, :FECHA_EXPEDIENTE, :INFO_ADICIONAL, :num_lin_pedido, :indicar_sernum_alb, :indicar_num_alb, :indicar_ref_alb)"});
  c.Enlazar(*sql);
  BindNullIfEmpty(sql->ParamByName("REF_CONTRATO_EMI"), l.REF_CONTRATO_EMI);
  FechaONula(sql->ParamByName("FECHA_CONTRATO_EMI"), l.FECHA_CONTRATO_EMI);
  BindNullIfEmpty(sql->ParamByName("REF_OPE_EMI"), l.REF_OPE_EMI);
  FechaONula(sql->ParamByName("FECHA_OPE_EMI"), l.FECHA_OPE_EMI);
  BindNullIfEmpty(sql->ParamByName("REF_CONTRATO_REC"), l.REF_CONTRATO_REC);
  FechaONula(sql->ParamByName("FECHA_CONTRATO_REC"), l.FECHA_CONTRATO_REC);
  BindNullIfEmpty(sql->ParamByName("REF_OPE_REC"), l.REF_OPE_REC);
  FechaONula(sql->ParamByName("FECHA_OPE_REC"), l.FECHA_OPE_REC);
  BindNullIfEmpty(sql->ParamByName("REF_EXPEDIENTE"), l.REF_EXPEDIENTE);
  FechaONula(sql->ParamByName("FECHA_EXPEDIENTE"), l.FECHA_EXPEDIENTE);
  BindNullIfEmpty(sql->ParamByName("INFO_ADICIONAL"), l.INFO_ADICIONAL);
  // Zero means no order line, in agreement with TieneDatosFace, which does not count 0 as data.
  BindNullIfZero(sql->ParamByName("num_lin_pedido"), l.num_lin_pedido);
  // A lowered flag is stored as NULL, not as "N", so queries on these columns have to test for "S"
  // or NULL.
  auto marca = [&](const char* nombre, bool v) {
    if (v) {
      sql->ParamByName(nombre).SetString("S");
    } else {
      sql->ParamByName(nombre).SetNull();
    }
  };
  marca("Indicar_SerNum_Alb", l.indicar_sernum_alb);
  marca("Indicar_Num_Alb", l.indicar_num_alb);
  marca("Indicar_Ref_Alb", l.indicar_ref_alb);
  Ejecutar(sql);
}

}  // namespace

// With one object for both roles, the dependent rows may overwrite the insert text, and the next
// line then has to set it again. Passing a separate object for them lets the line insert stay
// prepared.
int32_t TLineaAlmacen::Save(TIBSQL* sql) { return Save(sql, sql); }

// Writes the line row first, then what hangs from it, and returns the count of the line insert
// alone. SERVIDO is stored as it stands; only Update derives it from the quantities.
// documentoNuevo vouches that no e-invoice row exists under this key.
int32_t TLineaAlmacen::Save(TIBSQL* sql, TIBSQL* dependientes, bool documentoNuevo) {
  const ClaveLinea c = ClaveDe(*this);
  const bool venta = c.venta;
  // Every piece is a literal: the text is kept as pointers.
  std::array<const char*, 32> texto{};
  size_t partes = 0;
  // at() throws if the pieces outgrow the array. A sale now uses 27 of the 32 slots and a purchase
  // 25.
  const auto add = [&](const char* t) { texto.at(partes++) = t; };
  add(venta ? "INSERT INTO LINEASALIDA (" : (c.tieneDueno ? "INSERT INTO LINEAENTRADA (" : "INSERT INTO  ("));
  // The column pieces and the VALUES pieces below run in the same order, so a new column goes into
  // the same place in both, and also into Update and EnlazarFila.
  add("NUMERO_, SERIE_, TIPO_, ARTICULO_, MAGNITUD_, IVA_, SUBFAMILIA_, ");
  add("FAMILIA_, PROVEEDOR_, ALMACEN_, COMENTARIO, ");
  add("CONCEPTO, CANTIDAD, CANT_SERVIDA, CANT_PEDIDA, PRECIO, DTO, IMPDTO, IMPORTEDTO, ");
  add("DTO2, IMPDTO2, DTO3, IMPDTO3, DTO4, IMPDTO4, ");
  if (venta) add("PORCOMI, IMPCOMI, es_mano_obra, vendedor_, oferta_, TFIDE_PUNTOS_CANJEADOS, ");
  add("PRECIOCOSTE, BASE, IVA, IMPORTEIVA, RECARGO, ");
  add("IMPORTERECARGO, IMPORTETOTAL, HORA, SERVIDO, PEDIDO, NUM_LIN, ");
  add("COMPRADO, PORRETENCION, IMPRETENCION, IMPORTETASAS, ");
  add("CODBARRAS, CAJAS, ");
  add("IVA_TASAS, IMPIVA_TASAS, RECARGO_TASAS, IMPRECARGO_TASAS");
  add(",tasa_, descripcion_tasa, porcentaje_tasa, importe_tasa");
  add(venta ? ",FACTORV" : ",FACTORC");
  add(venta ? ",BULTOSLIN,LSIMG,TARIFA)" : ",BULTOSLIN,LSIMG)");
  add(" VALUES(");
  add(":NUMERO_, :SERIE_, :TIPO_, :ARTICULO_, :MAGNITUD_, :IVA_, :SUBFAMILIA_, ");
  add(":FAMILIA_, :PROVEEDOR_, :ALMACEN_, :COMENTARIO, ");
  add(":CONCEPTO, :CANTIDAD, :CANT_SERVIDA, :CANT_PEDIDA, :PRECIO, :DTO, :IMPDTO, :IMPORTEDTO, ");
  add(":DTO2, :IMPDTO2, :DTO3, :IMPDTO3, :DTO4, :IMPDTO4, ");
  if (venta) add(":PORCOMI, :IMPCOMI, :es_mano_obra, :vendedor_, :oferta_, :TFIDE_PUNTOS_CANJEADOS, ");
  add(":PRECIOCOSTE, :BASE, :IVA, :IMPORTEIVA, :RECARGO, ");
  add(":IMPORTERECARGO, :IMPORTETOTAL, :HORA, :SERVIDO, :PEDIDO, :NUM_LIN, ");
  add(":COMPRADO, :PORRETENCION, :IMPRETENCION, :IMPORTETASAS, ");
  add(":CODBARRAS, :CAJAS, ");
  add(":IVA_TASAS, :IMPIVA_TASAS, :RECARGO_TASAS, :IMPRECARGO_TASAS");
  add(",:tasa_, :descripcion_tasa, :porcentaje_tasa, :importe_tasa");
  add(venta ? ",:FACTOR,:BULTOSLIN,:LSIMG,:TARIFA)" : ",:FACTOR,:BULTOSLIN,:LSIMG)");
  // The same statement stores every line of a document: when it still holds
  // this text it stays prepared.
  const qv::db::TSQLText& actual = sql->SQL();
  // The counts are compared first, which keeps the indexing in range. A sale after a purchase
  // already differs here, 27 pieces against 25, and has its text written again.
  bool igual = actual.Count() == partes;
  for (size_t n = 0; igual && n < partes; ++n) igual = actual[n] == texto[n];
  // Closed even when the text is kept, so that the previous line's execution is over before new
  // values are bound.
  sql->Close();
  if (!igual) {
    sql->SQL().Clear();
    for (size_t n = 0; n < partes; ++n) sql->SQL().Add(texto[n]);
  }
  EnlazarFila(sql, *this, c);
  const int32_t filas = Ejecutar(sql);

  // The variant and its property values.
  if (TDesglose* d = Articulo->Desgloses->GetPrimerSeleccionado()) {
    // A linked line clears the variant's new mark, so the block below never creates the variant
    // for it. The mark is changed on the variant object itself and stays cleared after this call.
    if (LineaVinculada != nullptr) d->SetNuevo(0);
    if (d->Nuevo) {
      dependientes->Close();
      // The new mark lives in memory and may be out of date, for instance when an earlier line has
      // already stored the same variant. Asking the table first avoids inserting it twice.
      SetSQL(dependientes, {"SELECT articulo_,desglose_ FROM DESGLOSE WHERE articulo_=:articulo_ and desglose_=:desglose_"});
      dependientes->ParamByName("articulo_").SetString(Articulo->Codigo);
      dependientes->ParamByName("desglose_").SetInteger(d->Codigo);
      dependientes->ExecQuery();
      const bool existe = !dependientes->Eof();
      dependientes->Close();
      if (!existe) {
        // The variant gets a plain pointer that owns nothing; it is good only while the line's
        // article lives.
        if (d->Articulo == nullptr) d->Articulo = Articulo.get();
        d->Save(dependientes);
      }
      dependientes->Close();
    }
    // Comes after the variant has been stored, because the value rows may refer to its code.
    InsertarValoresPropiedad(dependientes, *this, c, *d);
    if (Articulo->Modificado) d->ModificarPrecios(dependientes);
  }

  // No deletion precedes this, unlike in Update, which clears the stored texts before saving them.
  Textos->Save(dependientes);

  const Intrastat i = IntrastatDe(*this);
  if (c.venta) {
    // A sale inserts without deleting first, so it counts on there being no declaration row for
    // this key.
    if (i.comunitario && Articulo->IntstCn8 > 0) InsertarIntrastat(dependientes, *this, c, i, false);
  } else if (i.comunitario) {
    // A purchase clears the row first, and does so even when IntstCn8 is 0, so an old declaration
    // does not outlive an article that no longer needs one. For a supplier outside the Community
    // nothing is touched.
    BorrarIntrastat(dependientes, c, false);
    if (Articulo->IntstCn8 > 0) InsertarIntrastat(dependientes, *this, c, i, false);
  }

  if (c.venta) GuardarFace(dependientes, *this, c, documentoNuevo);
  dependientes->Close();
  sql->Close();
  return filas;
}

// Rewrites the line row and replaces its dependent rows by deleting and inserting them, all
// through one statement object, so the update text is set anew each time. It does not create a
// missing variant as Save does. The count returned is that of the line's UPDATE; a count of 0 does
// not stop the later steps.
int32_t TLineaAlmacen::Update(TIBSQL* sql) {
  try {
    const ClaveLinea c = ClaveDe(*this);
    const bool venta = c.venta;
    sql->Close();
    sql->SQL().Clear();
    sql->SQL().Add(venta ? "UPDATE LINEASALIDA SET " : (c.tieneDueno ? "UPDATE LINEAENTRADA SET " : "UPDATE  SET "));
    sql->SQL().Add("ARTICULO_=:ARTICULO_, MAGNITUD_=:MAGNITUD_, IVA_=:IVA_, ");
    sql->SQL().Add("SUBFAMILIA_=:SUBFAMILIA_, FAMILIA_=:FAMILIA_, PROVEEDOR_=:PROVEEDOR_, ");
    sql->SQL().Add("ALMACEN_=:ALMACEN_, COMENTARIO=:COMENTARIO, CONCEPTO=:CONCEPTO, ");
    sql->SQL().Add("CANTIDAD=:CANTIDAD, CANT_SERVIDA=:CANT_SERVIDA, CANT_PEDIDA=:CANT_PEDIDA, ");
    sql->SQL().Add("PRECIO=:PRECIO, DTO=:DTO, IMPDTO=:IMPDTO, IMPORTEDTO=:IMPORTEDTO, ");
    sql->SQL().Add("DTO2=:DTO2,IMPDTO2=:IMPDTO2,DTO3=:DTO3,IMPDTO3=:IMPDTO3,DTO4=:DTO4,IMPDTO4=:IMPDTO4, ");
    sql->SQL().Add(venta ? "PORCOMI=:PORCOMI, IMPCOMI=:IMPCOMI, es_mano_obra=:es_mano_obra, vendedor_=:vendedor_, FACTORV=:FACTOR, OFERTA_=:OFERTA_, TFIDE_PUNTOS_CANJEADOS=:TFIDE_PUNTOS_CANJEADOS, "
                         : "FACTORC=:FACTOR,");
    sql->SQL().Add("PRECIOCOSTE=:PRECIOCOSTE, BASE=:BASE, IVA=:IVA, IMPORTEIVA=:IMPORTEIVA, ");
    sql->SQL().Add("RECARGO=:RECARGO, IMPORTERECARGO=:IMPORTERECARGO, ");
    sql->SQL().Add("IMPORTETOTAL=:IMPORTETOTAL, HORA=:HORA, SERVIDO=:SERVIDO, ");
    sql->SQL().Add("PEDIDO=:PEDIDO, ");
    sql->SQL().Add("COMPRADO=:COMPRADO, PORRETENCION=:PORRETENCION, IMPRETENCION=:IMPRETENCION, IMPORTETASAS=:IMPORTETASAS, ");
    sql->SQL().Add("CODBARRAS=:CODBARRAS, CAJAS=:CAJAS, ");
    sql->SQL().Add("IVA_TASAS=:IVA_TASAS, IMPIVA_TASAS=:IMPIVA_TASAS, RECARGO_TASAS=:RECARGO_TASAS, IMPRECARGO_TASAS=:IMPRECARGO_TASAS");
    sql->SQL().Add(",tasa_=:tasa_, descripcion_tasa=:descripcion_tasa, porcentaje_tasa=:porcentaje_tasa, importe_tasa=:importe_tasa, BULTOSLIN=:BULTOSLIN, LSIMG=:LSIMG");
    if (venta) sql->SQL().Add(",TARIFA=:TARIFA");
    // The piece before this one has no trailing space, so the text relies on the SQL list
    // separating its pieces with line breaks. The key appears only in this condition, so Update
    // cannot renumber a line or move it to another document.
    sql->SQL().Add("WHERE NUMERO_=:NUMERO_ AND SERIE_=:SERIE_ AND TIPO_=:TIPO_ ");
    sql->SQL().Add("AND NUM_LIN=:NUM_LIN");

    // The served state follows the served quantity; a quantity above the
    // line's keeps the state it had.
    if (CANT_SERVIDA == 0) {
      SERVIDO = 0;
    } else if (CANT_SERVIDA < CANTIDAD) {
      // With CANTIDAD 10, a served quantity of 0 gives state 0, 4 gives 2, 10 gives 1, and 12
      // leaves SERVIDO untouched.
      SERVIDO = 2;
    } else if (CANT_SERVIDA == CANTIDAD) {
      SERVIDO = 1;
    }
    // Has to follow the state calculation, since it binds SERVIDO. The member keeps its new value
    // even if the statement then fails.
    EnlazarFila(sql, *this, c);
    const int32_t filas = Ejecutar(sql);

    sql->Close();
    // Runs whether or not a variant is selected now, so values of a variant that has since been
    // deselected do not linger.
    SetSQL(sql, {c.venta ? "DELETE FROM VAL_PROP_LIN_SAL " : "DELETE FROM VAL_PROP_LIN_ENT ",
                             "WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_ AND ",
                             "NUM_LIN=:NUM_LIN"});
    c.Enlazar(*sql);
    Ejecutar(sql);
    if (const TDesglose* d = Articulo->Desgloses->GetPrimerSeleccionado()) {
      InsertarValoresPropiedad(sql, *this, c, *d);
    }

    Textos->Eliminar(sql);
    Textos->Save(sql);

    // Deletes on both sides and before looking at the party, so a line whose customer, supplier or
    // article no longer calls for a declaration loses the old one.
    BorrarIntrastat(sql, c, true);
    const Intrastat i = IntrastatDe(*this);
    if (i.comunitario && Articulo->IntstCn8 > 0) InsertarIntrastat(sql, *this, c, i, true);

    // The line already exists, so a reference row may too; false makes GuardarFace delete it
    // first.
    if (c.venta) GuardarFace(sql, *this, c, false);
    sql->Close();
    return filas;
  } catch (const qv::Exception&) {
    // A failure while closing is swallowed so that it cannot take the place of the error that
    // brought us here.
    try {
      sql->Close();
    } catch (const qv::Exception&) {
    }
    // Only the prefix is passed, so this must run inside the outer handler, where the original
    // exception is the current one again. The function has no return after it and so depends on
    // this call always throwing.
    RelanzarConTexto("Update - Línea: ");
  }
}

}  // namespace qv::business
