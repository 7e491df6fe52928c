// Loading the lines of a sales delivery note (and of the orders and quotes
// built on it) from one joined query: each stored line becomes a
// TLineaAlmacen with its article, unit, VAT types, extra tax, offer, pack,
// variant with its property values, texts and e-invoice references. The
// lines' rows come in one joined query, the rows of their articles in
// another, one row per article.
#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/Propiedad.h"
#include "business/commercial/OfertaDto.h"
#include "business/commercial/Pack.h"
#include "business/commercial/Vendedor.h"
#include "business/documents/AlbaranVenta.h"
#include "business/documents/Texto.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/LineaAlmacen.h"
#include "business/documents/DocumentoAlmacenComun.h"
#include "business/lines/Serie.h"
#include "business/purchases/Proveedor.h"
#include "platform/runtime/StrUtils.h"

namespace qv::business {

using qv::db::TIBQuery;

namespace {

std::unique_ptr<TOferta> NuevaOferta(int32_t tipo) {
  switch (tipo) {
    case 1: return std::make_unique<TOfertaDto>();
    case 2: return std::make_unique<TOfertaXY>();
    case 3: return std::make_unique<TOfertaVol>();
    default: return nullptr;
  }
}

// The articles of a document's lines, whole, with the columns of their
// units and VAT types that the article's readers take, under the names they
// take them by: where two tables have a column of one name, the first keeps
// the name and the others are told apart by a number, as in a whole-row read
// of these tables in this order (IVA1 is the sales VAT type's rate, REC1 the
// purchase VAT type's surcharge). The article's row goes whole: naming each
// of the columns its readers take would make the text dearer to prepare
// than the few columns it would leave out. The first column is the
// article's code, the row's key.
const char* const kArticulosDeLineas =
    "SELECT A.*, I.IVA AS IVA1, I.REC, IC.REC AS REC1, M.DESCRIPCION, M.SEXAGESIMAL, M.PORCAJAS";

// Moves a query that holds its whole result onto the row of that number
// (1-based, within the result).
void Situar(TIBQuery& query, int fila) {
  if (query.RecNo() > fila) query.First();
  while (query.RecNo() < fila) query.Next();
}

// A line's row and its article's row read as one row, as the article's
// readers want it: a name the line's row has gives the line's value (the
// line's columns came first when the article was joined to each line), any
// other the article's. Moving through it moves through the lines.
class TFilaLineaArticulo final : public qv::db::TDataSet {
 public:
  explicit TFilaLineaArticulo(TIBQuery& linea) : linea_(linea) {}
  // The article's row, positioned on the line's article; null: none.
  void SetArticulo(TIBQuery* articulo) { articulo_ = articulo; }

  qv::db::TField* FindField(const std::string& name) override {
    const Nombre& n = Buscar(name);
    if (n.linea != nullptr) return n.linea;
    return articulo_ != nullptr ? n.articulo : nullptr;
  }
  qv::db::TField& FieldByName(const std::string& name) override {
    const Nombre& n = Buscar(name);
    if (n.linea != nullptr) return *n.linea;
    if (articulo_ == nullptr) return linea_.FieldByName(name);
    return n.articulo != nullptr ? *n.articulo : articulo_->FieldByName(name);
  }
  int FieldCount() const override { return linea_.FieldCount() + (articulo_ != nullptr ? articulo_->FieldCount() : 0); }
  qv::db::TField& Fields(int index) override {
    return index < linea_.FieldCount() || articulo_ == nullptr ? linea_.Fields(index)
                                                              : articulo_->Fields(index - linea_.FieldCount());
  }
  void First() override { linea_.First(); }
  void Next() override { linea_.Next(); }
  void Prior() override { linea_.Prior(); }
  void Last() override { linea_.Last(); }
  bool Eof() const override { return linea_.Eof(); }
  bool Bof() const override { return linea_.Bof(); }
  bool IsEmpty() const override { return linea_.IsEmpty(); }
  int RecordCount() const override { return linea_.RecordCount(); }
  bool Locate(const std::string& keyFields, const qv::Variant& keyValues) override {
    return linea_.Locate(keyFields, keyValues);
  }

 private:
  // What a name finds in the line's row, and in the article's row of the
  // query that was current when it was last asked for (null: nothing). The
  // fields of an open query stay while it is open, their values following
  // its row, so each name is looked up once for all the lines (and once
  // again for each other query of articles).
  struct Nombre {
    qv::db::TField* linea = nullptr;
    const TIBQuery* de = nullptr;
    qv::db::TField* articulo = nullptr;
  };
  const Nombre& Buscar(const std::string& name) {
    auto [it, nuevo] = nombres_.try_emplace(name);
    Nombre& n = it->second;
    if (nuevo) n.linea = linea_.FindField(name);
    if (n.linea == nullptr && articulo_ != nullptr && n.de != articulo_) {
      n.articulo = articulo_->FindField(name);
      n.de = articulo_;
    }
    return n;
  }

  TIBQuery& linea_;
  TIBQuery* articulo_ = nullptr;
  std::unordered_map<std::string, Nombre> nombres_;
};

}  // namespace

int32_t TAlbaranVenta::CargarLineas(TIBQuery* query) {
  LimpiarLineas();
  // The columns this load and the readers of the line's values take from the
  // line's row, under the names they have always read them by; the article,
  // its unit and its VAT types come in a row of their own for each article
  // of the document (see TFilaLineaArticulo), read once however many lines
  // carry it, and the e-invoice references in a read of the few lines that
  // have them. The article's VAT types of its extra tax are not joined: no
  // reader of these rows asks for them.
  SetSQL(query,
         {"SELECT L.NUM_LIN, L.ARTICULO_, L.MAGNITUD_, L.IVA_, L.SUBFAMILIA_, L.FAMILIA_, L.PROVEEDOR_, L.ALMACEN_, "
          "L.COMENTARIO, L.CONCEPTO, L.CANTIDAD, L.CANT_SERVIDA, L.CANT_PEDIDA, L.PRECIO, L.DTO, L.IMPDTO, "
          "L.IMPORTEDTO, L.DTO2, L.IMPDTO2, L.DTO3, L.IMPDTO3, L.DTO4, L.IMPDTO4, L.PRECIOCOSTE, L.BASE, L.IVA, "
          "L.IMPORTEIVA, L.RECARGO, L.IMPORTERECARGO, L.IMPORTETOTAL, L.HORA, L.SERVIDO, L.PEDIDO, L.COMPRADO, "
          "L.PORRETENCION, L.IMPRETENCION, L.IMPORTETASAS, L.CAJAS, L.IVA_TASAS, L.IMPIVA_TASAS, L.RECARGO_TASAS, "
          "L.IMPRECARGO_TASAS, L.TASA_, L.DESCRIPCION_TASA, L.PORCENTAJE_TASA, L.IMPORTE_TASA, L.BULTOSLIN, L.LSIMG, "
          "L.PORCOMI, L.OFERTA_, L.TFIDE_PUNTOS_CANJEADOS, L.TARIFA, L.FACTORV,",
          "V.PROPIEDAD_, V.DESGLOSE_, V.VALOR_, V.VALOR_LIN, D.FACTORCOMPRA AS FACTOR_DESG_C, "
          "D.PORTASA AS PORTASA_DESG, D.IMPTASA AS IMPTASA_DESG, O.TIPO_ AS TIPO_OFERTA",
          // Joined only so that a line whose article is gone loads no more
          // than it did: its columns come in the article's own row.
          "FROM LINEASALIDA L JOIN ARTICULO A ON L.ARTICULO_=A.ARTICULO_",
          "LEFT OUTER JOIN VAL_PROP_LIN_SAL V ON "
          "(L.TIPO_=V.TIPO_ AND L.SERIE_=V.SERIE_ AND L.NUMERO_=V.NUMERO_ AND L.NUM_LIN=V.NUM_LIN AND "
          "L.ARTICULO_=V.ARTICULO_)",
          "LEFT OUTER JOIN DESGLOSE D ON (V.DESGLOSE_=D.DESGLOSE_ AND L.TIPO_=V.TIPO_ AND L.SERIE_=V.SERIE_ AND "
          "L.NUMERO_=V.NUMERO_ AND L.NUM_LIN=V.NUM_LIN AND L.ARTICULO_=D.ARTICULO_)",
          "LEFT OUTER JOIN OFERTA O ON O.OFERTA_=L.OFERTA_",
          "WHERE L.NUMERO_ = :NUMERO_ AND L.SERIE_ = :SERIE_ AND L.TIPO_ = :TIPO_ ",
          // In the order of the lines' key, which the database reads them in:
          // sorting these wide rows would cost more than the rest of the load.
          // A line's property rows come next to each other, in any order.
          "ORDER BY L.TIPO_, L.SERIE_, L.NUMERO_, L.NUM_LIN"});
  query->ParamByName("NUMERO_").SetInteger(Numero);
  query->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
  query->ParamByName("TIPO_").SetInteger(TIPO_);
  const int32_t filas = Abrir(query);
  if (filas > 0) {
    TIBQuery q(query->Database(), query->Transaction());
    auto f = [&](const char* n) -> qv::db::TField& { return query->FieldByName(n); };
    const auto enlazarDocumento = [&](TIBQuery& c) {
      c.ParamByName("TIPO_").SetInteger(TIPO_);
      c.ParamByName("SERIE_").SetInteger(Serie->SERIE_);
      c.ParamByName("NUMERO_").SetInteger(Numero);
    };
    // Each article of the lines once, kept open beside the lines: the row
    // of a line's article is found by its code as the database compares
    // codes (trailing blanks do not count), as the join did. The codes go
    // in lists padded to a power of two with their last code, so that few
    // texts are prepared whatever the number of articles.
    std::vector<std::string> codigos;
    std::set<std::string> vistos;
    qv::db::TField& articuloLinea = f("ARTICULO_");
    for (query->First(); !query->Eof(); query->Next()) {
      std::string clave = TArticulo::ClaveDeCodigo(articuloLinea.AsString());
      if (vistos.insert(clave).second) codigos.push_back(std::move(clave));
    }
    struct FilaArticulo {
      TIBQuery* consulta;
      int fila;
    };
    std::map<std::string, FilaArticulo> filaDeArticulo;
    std::vector<std::unique_ptr<TIBQuery>> articulos;
    constexpr size_t kLote = 64;
    for (size_t desde = 0; desde < codigos.size(); desde += kLote) {
      std::vector<std::string> lote(codigos.begin() + static_cast<std::ptrdiff_t>(desde),
                                    codigos.begin() + static_cast<std::ptrdiff_t>(std::min(codigos.size(), desde + kLote)));
      size_t n = 1;
      while (n < lote.size()) n *= 2;
      lote.resize(n, lote.back());
      auto& c = *articulos.emplace_back(std::make_unique<TIBQuery>(query->Database(), query->Transaction()));
      SetSQL(&c, {kArticulosDeLineas, "FROM ARTICULO A", "LEFT OUTER JOIN IVA I ON A.IVA_=I.IVA_ ",
                  "LEFT OUTER JOIN IVA IC ON A.IVACOMPRA_=IC.IVA_ ",
                  "LEFT OUTER JOIN MAGNITUD M ON A.MAGNITUD_=M.MAGNITUD_",
                  "WHERE A.ARTICULO_ IN (" + ParameterList("A", n) + ")"});
      BindParameterList(c, "A", lote);
      Abrir(&c);
      for (c.First(); !c.Eof(); c.Next()) {
        filaDeArticulo.emplace(TArticulo::ClaveDeCodigo(c.Fields(0).AsString()), FilaArticulo{&c, c.RecNo()});
      }
    }
    TFilaLineaArticulo fila(*query);
    // The properties of the document's articles, and which of them are
    // packs, in one statement each for all the lines: each line gets what
    // its article's own reads would give in this transaction.
    const auto propiedades = TArticulo::PropiedadesDe(
        &q, "SELECT DISTINCT ARTICULO_ FROM LINEASALIDA WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_",
        enlazarDocumento);
    std::set<std::string> packs;
    SetSQLReutilizable(&q, {"SELECT DISTINCT L.ARTICULO_ FROM LINEASALIDA L JOIN PACK P ON P.PACK_=L.ARTICULO_ ",
                            "WHERE L.TIPO_=:TIPO_ AND L.SERIE_=:SERIE_ AND L.NUMERO_=:NUMERO_"});
    enlazarDocumento(q);
    Abrir(&q);
    for (q.First(); !q.Eof(); q.Next()) packs.insert(TArticulo::ClaveDeCodigo(q.FieldByName("ARTICULO_").AsString()));
    q.Close();
    // The stock rows of the variants on the lines, read for all of them
    // when the first line with a variant needs them.
    TStocksLeidos stocks;
    bool stocksLeidos = false;
    // The extended texts of all the lines in one read, in line and text
    // order: the same rows each line's own read would give.
    std::map<int32_t, std::vector<std::string>> textos;
    SetSQLReutilizable(&q, {"SELECT NUM_LIN, TEXTO FROM TEXTOS_SALIDA WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND "
                            "NUMERO_=:NUMERO_ ORDER BY NUM_LIN, LIN"});
    enlazarDocumento(q);
    Abrir(&q);
    for (q.First(); !q.Eof(); q.Next()) {
      textos[q.FieldByName("NUM_LIN").AsInteger()].push_back(q.FieldByName("TEXTO").AsString());
    }
    q.Close();
    // The e-invoice references of the lines that have them (one row a line
    // at most), kept open beside the lines; a line without its row reads
    // them as the nulls of an outer join read: empty texts, 0 dates and
    // numbers, flags off.
    TIBQuery face(query->Database(), query->Transaction());
    SetSQL(&face, {"SELECT NUM_LIN, REF_CONTRATO_EMI, FECHA_CONTRATO_EMI, REF_OPE_EMI, FECHA_OPE_EMI, "
                   "REF_CONTRATO_REC, FECHA_CONTRATO_REC, REF_OPE_REC, FECHA_OPE_REC, REF_EXPEDIENTE, "
                   "FECHA_EXPEDIENTE, INFO_ADICIONAL, NUM_LIN_PEDIDO, INDICAR_SERNUM_ALB, INDICAR_NUM_ALB, "
                   "INDICAR_REF_ALB",
                   "FROM FACE_AMP_LIN_FAC WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_"});
    enlazarDocumento(face);
    Abrir(&face);
    std::map<int32_t, int> filaFace;
    for (face.First(); !face.Eof(); face.Next()) filaFace.emplace(face.FieldByName("NUM_LIN").AsInteger(), face.RecNo());
    // The line's columns and amounts, found once: the fields of the open
    // query follow its row.
    const TImportesLinea importes(query);
    qv::db::TField& c_num_lin = f("NUM_LIN");
    qv::db::TField& c_concepto = f("CONCEPTO");
    qv::db::TField& c_magnitud_ = f("MAGNITUD_");
    qv::db::TField& c_iva_ = f("IVA_");
    qv::db::TField& c_iva = f("IVA");
    qv::db::TField& c_recargo = f("RECARGO");
    qv::db::TField& c_subfamilia_ = f("SUBFAMILIA_");
    qv::db::TField& c_familia_ = f("FAMILIA_");
    qv::db::TField& c_proveedor_ = f("PROVEEDOR_");
    qv::db::TField& c_factorv = f("factorv");
    qv::db::TField& c_porcomi = f("PORCOMI");
    qv::db::TField& c_cantidad = f("CANTIDAD");
    qv::db::TField& c_cant_servida = f("CANT_SERVIDA");
    qv::db::TField& c_cant_pedida = f("CANT_PEDIDA");
    qv::db::TField& c_preciocoste = f("PRECIOCOSTE");
    qv::db::TField& c_servido = f("SERVIDO");
    qv::db::TField& c_pedido = f("PEDIDO");
    qv::db::TField& c_comprado = f("COMPRADO");
    qv::db::TField& c_oferta_ = f("oferta_");
    qv::db::TField& c_tipo_oferta = f("tipo_oferta");
    qv::db::TField& c_tfide_puntos_canjeados = f("tfide_puntos_canjeados");
    qv::db::TField& c_cajas = f("CAJAS");
    qv::db::TField& c_bultoslin = f("BULTOSLIN");
    qv::db::TField& c_lsimg = f("LSIMG");
    qv::db::TField& c_propiedad_ = f("PROPIEDAD_");
    qv::db::TField& c_factor_desg_c = f("FACTOR_DESG_C");
    qv::db::TField& c_tarifa = f("tarifa");
    query->First();
    while (!query->Eof()) {
      // The line is read from its row of the first property, as it always
      // was when the rows came sorted by property too.
      SituarEnPrimeraPropiedad(query);
      auto* l = new TLineaAlmacen();
      Lineas.Add(l);
      l->SalidaAlmacen = this;
      l->DocumentoVenta = this;
      TArticulo& art = *l->Articulo;
      l->NUM_LIN = c_num_lin.AsInteger();
      const std::string codigo = articuloLinea.AsString();
      art.SetCodigo(codigo);
      if (const auto a = filaDeArticulo.find(TArticulo::ClaveDeCodigo(codigo)); a != filaDeArticulo.end()) {
        Situar(*a->second.consulta, a->second.fila);
        fila.SetArticulo(a->second.consulta);
      } else {
        fila.SetArticulo(nullptr);
      }
      if (art.SubFamilia != nullptr && art.SubFamilia->Familia == nullptr) art.SubFamilia->Familia = art.Familia;
      // Extra taxes, comment, discounts, withholding, price and amounts.
      importes.Leer(*l);
      l->SetConcepto(c_concepto.AsString());
      if (art.Magnitud != nullptr) {
        art.Magnitud->Codigo = c_magnitud_.AsString();
        // No article row: the article went between the two reads; its unit
        // reads as an outer join's null would.
        qv::db::TField* porCajas = fila.FindField("PORCAJAS");
        art.Magnitud->PorCajas = porCajas != nullptr && porCajas->AsString() == "S";
      }
      if (art.Iva != nullptr) {
        art.Iva->Codigo = c_iva_.AsInteger();
        art.Iva->Iva = c_iva.AsDouble();
        art.Iva->Recargo = c_recargo.AsDouble();
      }
      if (art.SubFamilia != nullptr) art.SubFamilia->Codigo = c_subfamilia_.AsString();
      if (art.Familia != nullptr) art.Familia->Codigo = c_familia_.AsString();
      if (art.Proveedor != nullptr) art.Proveedor->SetCodigo(c_proveedor_.AsString());
      try {
        art.LeerCampos(&fila);
      } catch (const qv::Exception&) {
        // The article reads what it finds; the line loads all the same.
      }
      art.SetFactor(c_factorv.AsDouble());
      l->Vendedor->SetVendedor(Vendedor->Vendedor);
      *l->Almacen = *Almacen;
      l->SetPorComision(c_porcomi.AsDouble());
      const double cantidad = c_cantidad.AsDouble();
      const double servida = c_cant_servida.AsDouble();
      const double pedida = c_cant_pedida.AsDouble();
      if (TIPO_ == kTipoPedido) {
        l->SetCantidad(pedida > 0 ? pedida : cantidad);
      } else if (TIPO_ == kTipoAlbaran) {
        l->SetCantidad(servida > 0 ? servida : cantidad);
      } else {
        l->SetCantidad(cantidad);
      }
      l->SetCantServida(servida);
      l->SetCantPedida(pedida);
      art.SetPrecioCoste(c_preciocoste.AsDouble());
      l->SetServido(c_servido.AsInteger());
      l->SetPedido(TIPO_ == kTipoPresupuesto ? c_pedido.AsInteger() : 1);
      l->SetComprado(c_comprado.AsInteger());
      l->Oferta.reset();
      if (!c_oferta_.IsNull() && !c_tipo_oferta.IsNull()) {
        if (std::unique_ptr<TOferta> oferta = NuevaOferta(c_tipo_oferta.AsInteger())) {
          oferta->SetCodigo(c_oferta_.AsInteger());
          oferta->Consulta(&q);
          l->Oferta = std::move(oferta);
        }
      }
      l->SetTFidePuntosCanjeados(c_tfide_puntos_canjeados.AsInteger());
      const std::string clave = TArticulo::ClaveDeCodigo(art.Codigo);
      if (packs.count(clave) != 0) CargarPackLinea(*l, &q);
      l->SetCajas(c_cajas.AsDouble());
      l->SetBultosLin(c_bultoslin.AsInteger());
      // The picture comes with the row, so that serving or storing the line
      // again keeps it without reading it once more.
      if (!c_lsimg.IsNull()) {
        const std::vector<uint8_t> bytes = c_lsimg.AsBytes();
        l->LSIMG.assign(bytes.begin(), bytes.end());
      }
      l->ImagenLeida = true;
      const auto suyas = propiedades.find(clave);
      art.TomarPropiedades(suyas != propiedades.end() ? suyas->second.get() : nullptr);
      if (!stocksLeidos && art.AfectaStock && art.Propiedades->NumElementos() > 0 && !c_propiedad_.IsNull()) {
        stocks.Leer(&q,
                    "SELECT DISTINCT ARTICULO_, DESGLOSE_ FROM VAL_PROP_LIN_SAL WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ "
                    "AND NUMERO_=:NUMERO_ AND DESGLOSE_ IS NOT NULL",
                    enlazarDocumento);
        stocksLeidos = true;
      }
      {
        // The article keeps no pointer to the rows read once its variant is read.
        struct Prestados {
          TArticulo& a;
          ~Prestados() { a.StocksLeidos = nullptr; }
        } prestados{art};
        art.StocksLeidos = stocksLeidos ? &stocks : nullptr;
        LeerDesgloseLinea(query, &q, art, l->NUM_LIN, c_factorv.AsDouble(), c_factor_desg_c.AsDouble());
      }
      l->Textos->Limpiar();
      if (const auto t = textos.find(l->NUM_LIN); t != textos.end()) {
        for (const std::string& texto : t->second) {
          auto* x = new TTexto();
          x->TEXTO = texto;
          x->Conjunto = l->Textos.get();
          l->Textos->Lista.Add(x);
        }
      }
      const auto enFace = filaFace.find(l->NUM_LIN);
      if (enFace != filaFace.end()) Situar(face, enFace->second);
      // A column of the line's e-invoice row; null: the line has none.
      const auto fe = [&](const char* n) -> const qv::db::TField* {
        return enFace != filaFace.end() ? &face.FieldByName(n) : nullptr;
      };
      const auto texto = [&](const char* n) { return fe(n) != nullptr ? fe(n)->AsString() : std::string(); };
      const auto fecha = [&](const char* n) { return fe(n) != nullptr ? fe(n)->AsDateTime() : qv::TDateTime(0); };
      const auto marca = [&](const char* n) { return fe(n) != nullptr && !fe(n)->IsNull(); };
      l->SetInfoAdicional(texto("INFO_ADICIONAL"));
      l->SetRefContratoEmi(texto("REF_CONTRATO_EMI"));
      l->SetRefOpeEmi(texto("REF_OPE_EMI"));
      l->SetRefContratoRec(texto("REF_CONTRATO_REC"));
      l->SetRefOpeRec(texto("REF_OPE_REC"));
      l->SetRefExpediente(texto("REF_EXPEDIENTE"));
      l->SetFechaContratoEmi(fecha("FECHA_CONTRATO_EMI"));
      l->SetFechaOpeEmi(fecha("FECHA_OPE_EMI"));
      l->SetFechaContratoRec(fecha("FECHA_CONTRATO_REC"));
      l->SetFechaOpeRec(fecha("FECHA_OPE_REC"));
      l->SetFechaExpediente(fecha("FECHA_EXPEDIENTE"));
      l->SetNumLinPedido(fe("num_lin_pedido") != nullptr ? fe("num_lin_pedido")->AsDouble() : 0.0);
      l->SetIndicarSerNumAlb(marca("indicar_sernum_alb"));
      l->SetIndicarNumAlb(marca("indicar_num_alb"));
      l->SetIndicarRefAlb(marca("indicar_ref_alb"));
      l->SetTarifa(c_tarifa.AsString());
      query->Next();
    }
  }
  if (TIPO_ != kTipoPedido) query->Close();
  SetServido(CalcularServido());
  RecordarLineasGuardadas();
  return filas;
}

}  // namespace qv::business
