// A warehouse line's reads and links: the load by key with everything that
// hangs from it, the existence test, the links with lines of other
// documents, the single-column updates and the stored picture.
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/Propiedad.h"
#include "business/commercial/Oferta.h"
#include "business/commercial/OfertaDto.h"
#include "business/documents/AlbaranVenta.h"
#include "business/documents/EntradaAlmacen.h"
#include "business/documents/PedidoCliente.h"
#include "business/documents/Presupuesto.h"
#include "business/documents/SalidaAlmacen.h"
#include "business/documents/Texto.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/ClaveLinea.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "business/purchases/AlbaranCompra.h"
#include "business/purchases/PedidoCompra.h"
#include "business/purchases/PropuestaCompra.h"
#include "business/purchases/Proveedor.h"
#include "platform/runtime/StrUtils.h"

namespace qv::business {

namespace {

// Maps the stored offer type to an empty offer object, which the caller then gives its code and
// loads. A type other than 1, 2 or 3 gives null, and the line is left without an offer.
std::unique_ptr<TOferta> OfertaDeTipo(int32_t tipo) {
  switch (tipo) {
    case 1:
      return std::make_unique<TOfertaDto>();
    case 2:
      return std::make_unique<TOfertaXY>();
    case 3:
      return std::make_unique<TOfertaVol>();
    default:
      return nullptr;
  }
}

// Rebuilds the line's variant from the property rows of the line query
// (positioned before the first row) and selects the article's matching
// variant, or appends the rebuilt one selected.
void SeleccionarDesglose(TIBQuery* query, TArticulo& articulo, int32_t codigo) {
  // Stays owned here until the end: when an existing variant matches, the early return discards
  // it, and when none does, it is handed to the article's set.
  auto temporal = std::make_unique<TDesglose>();
  temporal->Codigo = codigo;
  for (query->First(); !query->Eof(); query->Next()) {
    auto valor = std::make_unique<TValorPropiedad>();
    // The rebuilt value gets a property object of its own, into which the article's name,
    // description and variable-values flag are copied when the article knows the code. With an
    // unknown code it carries the code alone.
    auto* propiedad = new TPropiedad();
    valor->Propiedad = propiedad;
    propiedad->Codigo = query->FieldByName("PROPIEDAD_").AsString();
    const int32_t i = articulo.Propiedades->BuscarPropiedad(*propiedad);
    if (i >= 0) {
      const TPropiedad* p = articulo.Propiedades->GetPropiedad(i);
      propiedad->Nombre = p->Nombre;
      propiedad->Descripcion = p->Descripcion;
      propiedad->ValoresVariables = p->ValoresVariables;
    }
    valor->Valor = query->FieldByName("VALOR_").AsString();
    valor->Descripcion = query->FieldByName("VALOR_LIN").AsString();
    valor->Desglose = temporal.get();
    temporal->Valores.Add(valor.release());
  }

  TConjuntoDesgloses& desgloses = *articulo.Desgloses;
  for (int32_t i = 0; i < desgloses.NumDesgloses(); ++i) {
    TDesglose* d = desgloses.GetDesglose(i);
    // Values are compared by position, with surrounding blanks ignored, and property codes play no
    // part. A row set giving "RED" and "42" matches a variant whose first two values are "RED" and
    // "42", so the rows must come in the same property order as the variant's values.
    bool coincide = true;
    for (int32_t j = 0; j < temporal->Valores.Count() && coincide; ++j) {
      // The count is tested first, so a variant with fewer values than the line fails to match
      // instead of being read past its end.
      coincide = j < d->Valores.Count() &&
                 qv::Trim(d->GetValorPropiedad(j)->Valor) == qv::Trim(temporal->GetValorPropiedad(j)->Valor);
    }
    if (coincide) {
      d->Seleccionado = true;
      return;
    }
  }
  // No variant of the article has these values, so the rebuilt one joins the set and the line
  // keeps the variant it was stored with.
  temporal->Seleccionado = true;
  desgloses.Anadir(temporal.release());
}

}  // namespace

// Works in stages that depend on each other: the row's columns, then the offer and links, then the
// article's properties and variants, and last the texts and e-invoice data. The query stays open
// on the line rows until the variant has been chosen, because the property values sit in those
// same rows. When no row is found the line's columns keep their values.
int32_t TLineaAlmacen::Consulta(TIBQuery* query, bool cargarReferencias) {
  const ClaveLinea c = ClaveDe(*this);
  // A second query on the same database and transaction serves the nested loads, so that they do
  // not replace the statement whose rows are still being read.
  TIBQuery auxiliar(query->Database(), query->Transaction());

  query->Close();
  if (c.venta) {
    // The outer join keeps a line that has no property values and repeats it once for each value
    // it has. The offer's type is renamed because TIPO_ is already the document type.
    SetSQL(query,
                {"SELECT L.*, V.*, O.TIPO_ AS TIPO_OFERTA FROM LINEASALIDA L LEFT OUTER JOIN VAL_PROP_LIN_SAL V ",
                 "ON (L.TIPO_=V.TIPO_ AND L.SERIE_=V.SERIE_ AND L.NUMERO_=V.NUMERO_ ", "AND L.NUM_LIN=V.NUM_LIN) ",
                 "LEFT OUTER JOIN OFERTA O ON O.OFERTA_=L.OFERTA_", "WHERE L.NUMERO_=:NUMERO_ AND L.SERIE_=:SERIE_ ",
                 "AND L.TIPO_=:TIPO_ AND L.NUM_LIN=:NUM_LIN"});
  } else {
    SetSQL(query, {"SELECT * FROM LINEAENTRADA L LEFT OUTER JOIN VAL_PROP_LIN_ENT V ",
                               "ON (L.TIPO_=V.TIPO_ AND L.SERIE_=V.SERIE_ AND L.NUMERO_=V.NUMERO_ ",
                               "AND L.NUM_LIN=V.NUM_LIN) ", "WHERE L.NUMERO_=:NUMERO_ AND L.SERIE_=:SERIE_ ",
                               "AND L.TIPO_=:TIPO_ AND L.NUM_LIN=:NUM_LIN"});
  }
  c.Enlazar(*query);
  Abrir(query);
  int32_t filas = 0;
  if (!query->IsEmpty()) {
    query->First();
    auto f = [&](const char* nombre) -> qv::db::TField& { return query->FieldByName(nombre); };
    TArticulo& a = *Articulo;
    a.Codigo = f("ARTICULO_").AsString();
    CONCEPTO = f("CONCEPTO").AsString();
    a.Magnitud->SetCodigo(f("MAGNITUD_").AsString());
    a.Iva->SetCodigo(f("IVA_").AsInteger());
    // The rates are taken from the row, after the code is set, so the line keeps the percentages
    // it was stored with.
    a.Iva->SetIva(f("IVA").AsFloat());
    a.Iva->SetRecargo(f("RECARGO").AsFloat());
    if (!c.venta) {
      // A purchase row's VAT type is the article's purchase VAT type, which
      // the update writes back.
      a.IvaCompra->SetCodigo(f("IVA_").AsInteger());
      a.IvaCompra->SetIva(f("IVA").AsFloat());
      a.IvaCompra->SetRecargo(f("RECARGO").AsFloat());
    }
    a.SubFamilia->SetCodigo(f("SUBFAMILIA_").AsString());
    a.Familia->SetCodigo(f("FAMILIA_").AsString());
    a.Proveedor->SetCodigo(f("PROVEEDOR_").AsString());
    Almacen->SetCodigo(f("ALMACEN_").AsString());
    COMENTARIO = f("COMENTARIO").AsString();
    DTO = f("DTO").AsFloat();
    IMPDTO = f("IMPDTO").AsFloat();
    DTO2 = f("DTO2").AsFloat();
    IMPDTO2 = f("IMPDTO2").AsFloat();
    DTO3 = f("DTO3").AsFloat();
    IMPDTO3 = f("IMPDTO3").AsFloat();
    DTO4 = f("DTO4").AsFloat();
    IMPDTO4 = f("IMPDTO4").AsFloat();
    if (c.venta) {
      PORCOMI = f("PORCOMI").AsFloat();
      IMPCOMI = f("IMPCOMI").AsFloat();
    }
    IMPORTEDTO = f("IMPORTEDTO").AsFloat();
    CANTIDAD = f("CANTIDAD").AsFloat();
    CANT_SERVIDA = f("CANT_SERVIDA").AsFloat();
    CANT_PEDIDA = f("CANT_PEDIDA").AsFloat();
    PRECIO = f("PRECIO").AsFloat();
    a.PrecioCoste = f("PRECIOCOSTE").AsFloat();
    BASE = f("BASE").AsFloat();
    IVA = f("IVA").AsFloat();
    IMPORTEIVA = f("IMPORTEIVA").AsFloat();
    HORA = f("HORA").AsDateTime();
    RECARGO = f("RECARGO").AsFloat();
    IMPORTERECARGO = f("IMPORTERECARGO").AsFloat();
    IMPORTETOTAL = f("IMPORTETOTAL").AsFloat();
    NUM_LIN = f("NUM_LIN").AsInteger();
    PEDIDO = f("PEDIDO").AsInteger();
    SERVIDO = f("SERVIDO").AsInteger();
    COMPRADO = f("COMPRADO").AsInteger();
    PORRETENCION = f("PORRETENCION").AsFloat();
    IMPRETENCION = f("IMPRETENCION").AsFloat();
    // A NULL barcode leaves the line's present one, unlike the text columns around it, which are
    // overwritten.
    if (!f("CODBARRAS").IsNull()) CODBARRAS = f("CODBARRAS").AsString();
    CAJAS = f("Cajas").AsFloat();
    IMPORTETASAS = f("IMPORTETASAS").AsFloat();
    IVA_TASAS = f("IVA_TASAS").AsFloat();
    IMPIVA_TASAS = f("IMPIVA_TASAS").AsFloat();
    RECARGO_TASAS = f("RECARGO_TASAS").AsFloat();
    IMPRECARGO_TASAS = f("IMPRECARGO_TASAS").AsFloat();
    // Cleared first so that reloading a line object whose row has no extra tax does not keep the
    // former one. Just the code is set on the new object; the line's description, percentage and
    // amount are read from the row below.
    Tasa.reset();
    if (!f("tasa_").IsNull()) {
      Tasa = std::make_unique<TTasa>();
      Tasa->SetCodigo(f("tasa_").AsInteger());
    }
    descripcion_tasa = f("descripcion_tasa").AsString();
    porcentaje_tasa = f("porcentaje_tasa").AsFloat();
    importe_tasa = f("importe_tasa").AsFloat();
    // The packages, the factor and the picture are written back by every
    // update: read them, so that a load followed by an update keeps what is
    // stored (the factor goes to the article, where the writes take it from
    // while no variant is selected).
    BULTOSLIN = f("BULTOSLIN").AsInteger();
    // Sales rows keep the factor in FACTORV and purchase rows in FACTORC. A NULL leaves the
    // article's factor as it was.
    const qv::db::TField& factor = f(c.venta ? "FACTORV" : "FACTORC");
    if (!factor.IsNull()) (c.venta ? a.Factor : a.FactorCompra) = factor.AsFloat();
    if (!f("LSIMG").IsNull()) {
      const std::vector<uint8_t> bytes = f("LSIMG").AsBytes();
      LSIMG.assign(bytes.begin(), bytes.end());
    } else {
      LSIMG.clear();
    }
    // Set for a NULL picture as well: the flag says that the stored state has been read, not that
    // a picture exists.
    ImagenLeida = true;

    if (c.venta) {
      RAPEL_GENERADO = f("RAPEL_GENERADO").AsFloat();
      RAPEL_CODIGO = f("RAPEL_CODIGO").AsInteger();
      // A NULL flag clears the salesperson too. With a value, "S" alone means labour, and the
      // salesperson is read whatever the flag says.
      if (f("es_mano_obra").IsNull()) {
        es_mano_obra = false;
        vendedor_.clear();
      } else {
        es_mano_obra = f("es_mano_obra").AsString() == "S";
        vendedor_ = f("vendedor_").AsString();
      }
      Oferta.reset();
      // The joined type is NULL when the offer's row no longer exists, and the line then loads
      // without an offer even though its own column holds a code.
      if (!f("oferta_").IsNull() && !f("tipo_oferta").IsNull()) {
        Oferta = OfertaDeTipo(f("tipo_oferta").AsInteger());
        if (Oferta) {
          Oferta->SetCodigo(f("oferta_").AsInteger());
          Oferta->Consulta(&auxiliar);
        }
      }
      TFIDE_PUNTOS_CANJEADOS = f("tfide_puntos_canjeados").AsInteger();
      TARIFA = f("tarifa").AsString();
    }

    // Runs on the second query because it sets a new statement and leaves it open, while the rows
    // in the first are needed again below.
    if (cargarReferencias) ConsultaReferencias(&auxiliar);
    a.CargarPropiedades(&auxiliar);
    // An article without properties has no variants to choose from, so neither its variants nor
    // their barcodes are loaded.
    if (a.Propiedades->NumElementos() > 0) {
      a.Desgloses->Cargar(&auxiliar, true);
      a.Desgloses->CargarCodigosBarras(&auxiliar);
      query->First();
      const int32_t desglose = query->FieldByName("DESGLOSE_").AsInteger();
      const std::string propiedad = qv::Trim(query->FieldByName("PROPIEDAD_").AsString());
      // Either sign is enough: a code above 0 or a property in the first row. With code 0 and a
      // blank property the line has no variant and none is selected.
      if (desglose > 0 || !propiedad.empty()) SeleccionarDesglose(query, a, desglose);
    }
  }
  // Must be taken before the close. It counts joined rows, so a line with several property values
  // can give more than 1; callers should test for 0, not for 1.
  filas = query->RecordCount();
  query->Close();

  // Reached even when the line was not found; the query has been closed and is free for another
  // statement.
  Textos->Cargar(query);

  if (c.venta) {
    query->Close();
    SetSQL(query, {"SELECT * FROM FACE_AMP_LIN_FAC WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_ AND NUM_LIN=:NUM_LIN"});
    c.Enlazar(*query);
    Abrir(query);
    // The row is optional, and a line without one leaves the fields below as they are.
    if (!query->IsEmpty()) {
      query->First();
      auto f = [&](const char* nombre) -> qv::db::TField& { return query->FieldByName(nombre); };
      INFO_ADICIONAL = f("INFO_ADICIONAL").AsString();
      REF_CONTRATO_EMI = f("REF_CONTRATO_EMI").AsString();
      REF_OPE_EMI = f("REF_OPE_EMI").AsString();
      REF_CONTRATO_REC = f("REF_CONTRATO_REC").AsString();
      REF_OPE_REC = f("REF_OPE_REC").AsString();
      REF_EXPEDIENTE = f("REF_EXPEDIENTE").AsString();
      FECHA_CONTRATO_EMI = f("FECHA_CONTRATO_EMI").AsDateTime();
      FECHA_OPE_EMI = f("FECHA_OPE_EMI").AsDateTime();
      FECHA_CONTRATO_REC = f("FECHA_CONTRATO_REC").AsDateTime();
      FECHA_OPE_REC = f("FECHA_OPE_REC").AsDateTime();
      FECHA_EXPEDIENTE = f("FECHA_EXPEDIENTE").AsDateTime();
      num_lin_pedido = f("num_lin_pedido").AsFloat();
      // These three flags are stored as NULL or not NULL: whatever value is present counts as
      // true, unlike es_mano_obra, which looks for "S".
      indicar_sernum_alb = !f("INDICAR_SERNUM_ALB").IsNull();
      indicar_num_alb = !f("INDICAR_NUM_ALB").IsNull();
      indicar_ref_alb = !f("INDICAR_REF_ALB").IsNull();
    }
    query->Close();
  }
  return filas;
}

// Looks the row up by key and closes the query again; no field of the line changes.
bool TLineaAlmacen::Existe(TIBQuery* query) {
  const ClaveLinea c = ClaveDe(*this);
  query->Close();
  SetSQL(query, {c.venta ? "SELECT * FROM LINEASALIDA WHERE " : "SELECT * FROM LINEAENTRADA WHERE ",
                             "TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_ ", "AND NUM_LIN=:NUM_LIN"});
  c.Enlazar(*query);
  const int32_t n = Abrir(query);
  query->Close();
  return n > 0;
}

int32_t TLineaAlmacen::ConsultaReferencias(TIBQuery* query) {
  const ClaveLinea c = ClaveDe(*this);
  query->Close();
  query->SQL().Clear();
  // Emptied before the query runs, so a line without links, or a failure while reading, does not
  // leave the former entries.
  LimpiarReferencias();
  const char* const kSelSal =
      "SELECT R.ES, R.TIPO_, R.SERIE_, R.NUMERO_, R.NUM_LIN, L.ARTICULO_, L.CONCEPTO, L.CANTIDAD, L.CANT_SERVIDA FROM REFERENCIASSALIDA R";
  const char* const kJoinSal =
      "JOIN LINEASALIDA L ON L.TIPO_=R.TIPO_ AND L.SERIE_=R.SERIE_ AND L.NUMERO_=R.NUMERO_ AND L.NUM_LIN=R.NUM_LIN ";
  const char* const kSelEnt =
      "SELECT R.ES, R.TIPO_, R.SERIE_, R.NUMERO_, R.NUM_LIN, L.ARTICULO_, L.CONCEPTO, L.CANTIDAD, L.CANT_SERVIDA FROM REFERENCIASENTRADA R";
  const char* const kJoinEnt =
      "JOIN LINEAENTRADA L ON L.TIPO_=R.TIPO_ AND L.SERIE_=R.SERIE_ AND L.NUMERO_=R.NUMERO_ AND L.NUM_LIN=R.NUM_LIN ";
  // Both halves of the union use the same parameter names, so one call to Enlazar supplies the
  // key. The columns are the _REF ones although the parameters carry the plain names.
  const char* const kRef = "AND TIPO_REF=:TIPO_ AND SERIE_REF=:SERIE_ AND NUMERO_REF=:NUMERO_ AND NUM_LIN_REF=:NUM_LIN";
  if (c.venta) {
    // The sort names a position because a union is ordered by its result columns: the fifth is
    // NUM_LIN, so entries come by line number and not grouped by document.
    SetSQL(query, {kSelSal, kJoinSal, "WHERE ES='S' AND ES_REF='S'", kRef, "UNION ALL", kSelEnt, kJoinEnt,
                               "WHERE ES='E' AND ES_REF='S'", kRef, "ORDER BY 5"});
  } else {
    SetSQL(query, {kSelEnt, kJoinEnt, "WHERE ES='E' AND ES_REF='E'", kRef, "UNION ALL", kSelSal, kJoinSal,
                               "WHERE ES='S' AND ES_REF='E'", kRef, "ORDER BY 5"});
  }
  c.Enlazar(*query);
  const int32_t n = Abrir(query);
  if (n > 0) {
    LimpiarReferencias();
    for (query->First(); !query->Eof(); query->Next()) {
      auto* entrada = new TLineaAlmacen();
      // Moves on with each row and ends at the last entry; the list owns the object and this
      // pointer merely refers to it.
      LineaVinculada = entrada;
      const int32_t tipo = query->FieldByName("TIPO_").AsInteger();
      const std::string es = query->FieldByName("ES").AsString();
      TDocumento* doc = nullptr;
      if (tipo == 8) {
        if (c.venta) {
          doc = entrada->SalidaAlmacen = new TPresupuesto();
        } else {
          doc = entrada->EntradaAlmacen = new TPropuestaCompra();
        }
      } else if (tipo == 9 && es == "S") {
        doc = entrada->SalidaAlmacen = new TPedidoCliente();
      } else if (tipo == 9 && es == "E") {
        // An order's side comes from the row's ES, not from this line, so a sales line can be
        // linked with a purchase order: type 9 with "E" gives this shell.
        doc = entrada->EntradaAlmacen = new TPedidoCompra();
      } else if (tipo == 10) {
        if (c.venta) {
          doc = entrada->SalidaAlmacen = new TAlbaranVenta();
        } else {
          doc = entrada->EntradaAlmacen = new TAlbaranCompra();
        }
      }
      // A row of a type not handled above leaves doc null; its entry still joins the list, with
      // default data and no document, so the list has as many entries as the query has rows.
      if (doc != nullptr) {
        doc->Serie->SetSerie(query->FieldByName("SERIE_").AsInteger());
        doc->Numero = query->FieldByName("NUMERO_").AsInteger();
        entrada->NUM_LIN = query->FieldByName("NUM_LIN").AsInteger();
        entrada->Articulo->Codigo = query->FieldByName("ARTICULO_").AsString();
        entrada->CONCEPTO = query->FieldByName("CONCEPTO").AsString();
        entrada->CANTIDAD = query->FieldByName("CANTIDAD").AsFloat();
        entrada->CANT_SERVIDA = query->FieldByName("CANT_SERVIDA").AsFloat();
      }
      Referencias.Add(entrada);
    }
  }
  return n;
}

namespace {

void PonerInsercionReferencia(TIBSQL* sql, const TLineaAlmacen& a, const TLineaAlmacen& b) {
  const ClaveLinea ca = ClaveDe(a);
  const ClaveLinea cb = ClaveDe(b);
  SetSQLReutilizable(sql, {ca.venta ? "INSERT INTO REFERENCIASSALIDA (" : "INSERT INTO REFERENCIASENTRADA (",
                           "TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, ", "TIPO_, SERIE_, NUMERO_, NUM_LIN, ",
                           "ES, ES_REF", ")", "VALUES(", ":TIPO_REF, :SERIE_REF, :NUMERO_REF, :NUM_LIN_REF, ",
                           ":TIPO_, :SERIE_, :NUMERO_, :NUM_LIN, ", ":ES, :ES_REF", ")"});
  sql->ParamByName("TIPO_REF").SetInteger(cb.tipo);
  sql->ParamByName("SERIE_REF").SetInteger(cb.serie);
  sql->ParamByName("NUMERO_REF").SetInteger(cb.numero);
  sql->ParamByName("NUM_LIN_REF").SetInteger(cb.numLin);
  ca.Enlazar(*sql);
  sql->ParamByName("ES").SetString(ca.Lado());
  sql->ParamByName("ES_REF").SetString(cb.Lado());
}

}  // namespace

void TLineaAlmacen::InsertarReferencias(TIBSQL* sql, TLineaAlmacen* linea, TLineaAlmacen* vinculada) {
  if (linea == nullptr || vinculada == nullptr) {
    // The statement is closed even though nothing is written, so the caller does not find it open
    // from earlier use.
    sql->Close();
    return;
  }
  PonerInsercionReferencia(sql, *linea, *vinculada);
  Ejecutar(sql);
}

void TLineaAlmacen::InsertarReferenciasMutuas(TIBSQL* sql, TLineaAlmacen* linea, TLineaAlmacen* vinculada) {
  if (linea == nullptr || vinculada == nullptr) {
    sql->Close();
    return;
  }
  const ClaveLinea ca = ClaveDe(*linea);
  const ClaveLinea cb = ClaveDe(*vinculada);
  // One insert can fill one table, so a sales and a purchase line need two. If the second fails,
  // the first row remains in the transaction and the caller has to roll it back.
  if (ca.venta != cb.venta) {
    // Each row goes into its own side's table.
    InsertarReferencias(sql, linea, vinculada);
    InsertarReferencias(sql, vinculada, linea);
    return;
  }
  // Row 1 is linea's (its key in TIPO_.., vinculada's in TIPO_REF..), row 2
  // the mirror.
  static const auto texto = [](const char* tabla) {
    const std::vector<std::string> a = {"TIPO_A", "SERIE_A", "NUMERO_A", "NUM_LIN_A"};
    const std::vector<std::string> b = {"TIPO_B", "SERIE_B", "NUMERO_B", "NUM_LIN_B"};
    // Lists the parameter names in the order of the column list below: the four _REF columns, the
    // line's own four, then ES and ES_REF. A change to one order must be made in the other.
    auto fila = [](const std::vector<std::string>& ref, const std::vector<std::string>& propia,
                   const char* es, const char* esRef) {
      std::vector<std::string> f = ref;
      f.insert(f.end(), propia.begin(), propia.end());
      f.push_back(es);
      f.push_back(esRef);
      return f;
    };
    // The same ten parameters feed both rows. The first takes B for the _REF columns and A for its
    // own key; the second swaps them, so TIPO_A fills TIPO_ in row one and TIPO_REF in row two.
    return InsercionDeFilas(tabla,
                            {"TIPO_REF", "SERIE_REF", "NUMERO_REF", "NUM_LIN_REF", "TIPO_", "SERIE_", "NUMERO_",
                             "NUM_LIN", "ES", "ES_REF"},
                            {fila(b, a, "ES_A", "ES_B"), fila(a, b, "ES_B", "ES_A")});
  };
  // The two texts depend on nothing but the table name, so they are built on the first call and
  // kept.
  static const std::string salida = texto("REFERENCIASSALIDA");
  static const std::string entrada = texto("REFERENCIASENTRADA");
  // Both lines are on the same side here, so the side of either one picks the table.
  SetSQLReutilizable(sql, {ca.venta ? salida : entrada});
  sql->ParamByName("TIPO_A").SetInteger(ca.tipo);
  sql->ParamByName("SERIE_A").SetInteger(ca.serie);
  sql->ParamByName("NUMERO_A").SetInteger(ca.numero);
  sql->ParamByName("NUM_LIN_A").SetInteger(ca.numLin);
  sql->ParamByName("TIPO_B").SetInteger(cb.tipo);
  sql->ParamByName("SERIE_B").SetInteger(cb.serie);
  sql->ParamByName("NUMERO_B").SetInteger(cb.numero);
  sql->ParamByName("NUM_LIN_B").SetInteger(cb.numLin);
  sql->ParamByName("ES_A").SetString(ca.Lado());
  sql->ParamByName("ES_B").SetString(cb.Lado());
  Ejecutar(sql);
}

// Deletes the rows that hold this line as their own key and writes one for each entry. The mirror
// rows, where this line stands in the _REF columns, are not touched. An empty list returns before
// the delete, so stored links stay; clearing Referencias and calling this does not remove them.
void TLineaAlmacen::ActualizarReferencias(TIBSQL* sql) {
  if (Referencias.Count() == 0) return;
  const ClaveLinea c = ClaveDe(*this);
  sql->Close();
  SetSQL(sql, {c.venta ? "DELETE FROM REFERENCIASSALIDA " : "DELETE FROM REFERENCIASENTRADA ",
                           "WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_ AND NUM_LIN=:NUM_LIN"});
  c.Enlazar(*sql);
  Ejecutar(sql);
  // Each entry supplies its key through its NUM_LIN and its shell document, so both must be filled
  // before the call. The first insert replaces the delete's text, and the later ones find the same
  // lines and keep the statement prepared.
  for (TLineaAlmacen* e : Referencias) {
    LineaVinculada = e;
    PonerInsercionReferencia(sql, *this, *e);
    Ejecutar(sql);
  }
  sql->Close();
}

namespace {

// Runs one update on the table of the line's side. The assignment is SQL text placed as it stands,
// and it must contain the parameter named in param, which receives the quantity. The result is the
// number of rows affected, 0 when the line has no stored row.
int32_t SumarCantidad(TIBSQL* sql, const TLineaAlmacen& l, const char* asignacion, const char* param,
                      double cantidad) {
  const ClaveLinea c = ClaveDe(l);
  SetSQLReutilizable(sql, {c.venta ? "UPDATE LINEASALIDA SET " : "UPDATE LINEAENTRADA SET ", asignacion,
                           "WHERE NUMERO_=:NUMERO_ AND SERIE_=:SERIE_ AND TIPO_=:TIPO_ ", "AND NUM_LIN=:NUM_LIN"});
  c.Enlazar(*sql);
  sql->ParamByName(param).SetDouble(cantidad);
  return Ejecutar(sql);
}

}  // namespace

// The engine does the addition on the stored value, so the result does not depend on how fresh the
// loaded line is: 3 stored and 2 passed give 5. A negative quantity takes served units back.
int32_t TLineaAlmacen::ActualizarCantServida(TIBSQL* sql, double cantidad) {
  return SumarCantidad(sql, *this, "CANT_SERVIDA=CANT_SERVIDA+:CANT_SERVIDA", "CANT_SERVIDA", cantidad);
}

// The order of the branches matters: a line of quantity 0 meets the first test, since 0 >=
// -0.000001, and gives 1 before the test for nothing served is tried. For CANTIDAD 10, served 10
// gives 1, served 0 gives 0 and served 4 gives 2. The margin of 0.000001 absorbs floating-point
// residue, and ABS lets returns with negative quantities follow the same rule.
std::string EstadoServidoSegun(const std::string& servida) {
  return "CASE WHEN ABS(" + servida + ") >= ABS(CANTIDAD) - 0.000001 THEN 1 WHEN ABS(" + servida +
         ") < 0.000001 THEN 0 ELSE 2 END";
}

// The state repeats the sum instead of naming CANT_SERVIDA, because in standard SQL the right side
// of an assignment sees the row as it was before the update. With CANTIDAD 10 and 6 stored,
// serving 4 compares 10 with 10 and stores state 1; the old value would have given 2.
int32_t TLineaAlmacen::ServirCantidad(TIBSQL* sql, double cantidad) {
  static const std::string asignacion =
      "CANT_SERVIDA=CANT_SERVIDA+:CANT_SERVIDA, SERVIDO=" + EstadoServidoSegun("CANT_SERVIDA+:CANT_SERVIDA");
  return SumarCantidad(sql, *this, asignacion.c_str(), "CANT_SERVIDA", cantidad);
}

int32_t TLineaAlmacen::ActualizarCantPedida(TIBSQL* sql, double cantidad) {
  return SumarCantidad(sql, *this, "CANT_PEDIDA=CANT_PEDIDA+:CANT_PEDIDA", "CANT_PEDIDA", cantidad);
}

// Replaces the stored quantity where the served and ordered updates add to it. The state is
// written from COMPRADO as it stands, so the caller sets it first. The field CANT_COMPRADA changes
// before the statement runs and keeps the new value if the update fails.
int32_t TLineaAlmacen::ActualizarComprado(TIBSQL* sql, double cantidad) {
  if (SalidaAlmacen == nullptr) return 0;
  CANT_COMPRADA = cantidad;
  const ClaveLinea c = ClaveDe(*this);
  sql->Close();
  SetSQL(sql, {"UPDATE LINEASALIDA SET ", "CANT_COMPRADA=:CANT_COMPRADA, COMPRADO=:COMPRADO",
                           "WHERE NUMERO_=:NUMERO_ AND SERIE_=:SERIE_ AND TIPO_=:TIPO_ ", "AND NUM_LIN=:NUM_LIN"});
  c.Enlazar(*sql);
  sql->ParamByName("CANT_COMPRADA").SetDouble(cantidad);
  sql->ParamByName("COMPRADO").SetInteger(COMPRADO);
  return Ejecutar(sql);
}

int32_t TLineaAlmacen::ActualizarRapel(TIBSQL* sql) {
  if (SalidaAlmacen == nullptr) return 0;
  const ClaveLinea c = ClaveDe(*this);
  sql->Close();
  SetSQL(sql, {"UPDATE LINEASALIDA SET RAPEL_GENERADO=:RAPEL_GENERADO, RAPEL_CODIGO=:RAPEL_CODIGO WHERE TIPO_=:TIPO_ AND NUMERO_=:NUMERO_ AND SERIE_=:SERIE_ AND NUM_LIN=:NUM_LIN"});
  c.Enlazar(*sql);
  sql->ParamByName("RAPEL_GENERADO").SetDouble(RAPEL_GENERADO);
  // A line without a rebate code stores NULL: 0 or a negative code is not written as a number.
  BindNullIfNotAboveZero(sql->ParamByName("RAPEL_CODIGO"), RAPEL_CODIGO);
  return Ejecutar(sql);
}

// Reads the picture column by key, without the joins of Consulta, and keeps the statement prepared
// when called for line after line of one side. Without a row, LSIMG and ImagenLeida stay as they
// were.
int32_t TLineaAlmacen::ConsultaImagen(TIBQuery* query) {
  const ClaveLinea c = ClaveDe(*this);
  SetSQLReutilizable(query, {c.venta ? "SELECT LSIMG FROM LINEASALIDA L" : "SELECT LSIMG FROM LINEAENTRADA L",
                             "WHERE L.NUMERO_=:NUMERO_ AND L.SERIE_=:SERIE_ ", "AND L.TIPO_=:TIPO_ AND L.NUM_LIN=:NUM_LIN"});
  c.Enlazar(*query);
  Abrir(query);
  int32_t n = 0;
  if (!query->IsEmpty()) {
    query->First();
    auto& f = query->FieldByName("LSIMG");
    // A NULL keeps the picture already in memory, whereas Consulta clears it; the flag below is
    // set in both cases.
    if (!f.IsNull()) {
      const std::vector<uint8_t> bytes = f.AsBytes();
      LSIMG.assign(bytes.begin(), bytes.end());
    }
    ImagenLeida = true;
    n = query->RecordCount();
  }
  query->Close();
  return n;
}

}  // namespace qv::business
