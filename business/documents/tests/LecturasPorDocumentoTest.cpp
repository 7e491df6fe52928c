// What the load of a sales document's lines and the note's rebates read for
// all the lines at once (the articles' properties, which articles are packs,
// each line's rebate) gives each line exactly what that line's own reads
// give: an order of several articles, one of them a pack, two lines of one
// article with variants, rebates by article, family and subfamily.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Kit.h"
#include "business/catalogue/Propiedad.h"
#include "business/catalogue/Stock.h"
#include "business/commercial/Pack.h"
#include "business/documents/AlbaranVenta.h"
#include "business/documents/PedidoCliente.h"
#include "business/documents/tests/DocumentosVentaFixture.h"
#include "business/framework/Sentencia.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "platform/runtime/NumberText.h"

namespace qv::business::testing {
namespace {

// A text of every field a reader takes from an article's property list.
std::string Propiedades(TArticulo& a) {
  std::string t = a.Cargados.Propiedades ? "cargadas" : "sin cargar";
  for (TPropiedad* p : a.Propiedades->Elementos) {
    t += " | " + p->Codigo + "," + p->Nombre + "," + p->Descripcion + "," + std::to_string(p->ValoresVariables) +
         std::to_string(p->ValoresNumericos) + std::to_string(p->ValoresDinamicos) +
         std::to_string(p->ValoresFecha) + std::to_string(p->ValoresFechaCad) + "," + p->Imagen + "," +
         std::to_string(p->Contador) + "," + p->Mascara + "," + std::to_string(p->NumDigitContador) + "," +
         std::to_string(p->Actualizado) + std::to_string(p->Nuevo) + std::to_string(p->Modificado) + "," +
         std::to_string(p->Valores.Count());
  }
  return t;
}

// The pack a line holds, with its components, as a text.
std::string Pack(const TLineaAlmacen& l) {
  if (!l.EsKit || !l.Kit) return "no pack";
  std::string t = l.Kit->Codigo + " " + l.Kit->Nombre + ":";
  for (int32_t i = 0; i < l.Kit->NumComponentes(); ++i) {
    const TArticulo* c = l.Kit->GetComponente(i);
    t += " " + c->Codigo + "x" + qv::RealToText(c->Factor);
  }
  return t;
}

// The stock rows of a variant, as a text.
std::string Stocks(const TDesglose& d) {
  std::string t = std::to_string(d.Codigo) + ":";
  for (const TStock* s : d.Stocks) {
    t += " " + s->Almacen->Codigo + "=" + qv::RealToText(s->Stock) + "/" + qv::RealToText(s->ExMin) + "/" +
         qv::RealToText(s->ExMax);
  }
  return t;
}

class LecturasPorDocumentoTest : public DocumentosVentaTest {
 protected:
  // MOC001 made a pack of two bars and a cap.
  void HacerPack() {
    db_.Exec("INSERT INTO PACK (PACK_, NOMBRE) VALUES ('MOC001', 'Mochila con merienda')");
    db_.Exec("INSERT INTO ARTPACK (PACK_, ARTICULO_, FACTOR) VALUES ('MOC001', 'BAR001', 2)");
    db_.Exec("INSERT INTO ARTPACK (PACK_, ARTICULO_, FACTOR) VALUES ('MOC001', 'GOR001', 1)");
  }

  // A line of CAM001 with its variant of index i chosen.
  TLineaAlmacen* Variante(TSalidaAlmacen& d, int32_t i) {
    TLineaAlmacen* l = Linea(d, "CAM001", 1, 16.49);
    l->Articulo->Desgloses->Cargar(q_.get(), false);
    l->Articulo->Desgloses->GetDesglose(i)->Seleccionado = true;
    return l;
  }

  void Rapel(int32_t codigo, int32_t cliente, const char* articulo, const char* familia, const char* subfamilia,
             const char* desde = "2020-01-01") {
    auto texto = [](const char* v) { return v == nullptr ? std::string("NULL") : "'" + std::string(v) + "'"; };
    db_.Exec("INSERT INTO RAPEL (RAPEL_, NOMBRE, CLIENTE_, FECHAINI, FECHAFIN, ARTICULO_, FAMILIA_, SUBFAMILIA_, "
             "TIPO_RAPEL) VALUES (" + std::to_string(codigo) + ", 'Rapel', " + std::to_string(cliente) + ", '" +
             desde + "', '2099-12-31', " + texto(articulo) + ", " + texto(familia) + ", " + texto(subfamilia) +
             ", 1)");
    db_.Exec("INSERT INTO RAPEL_TRAMO (RAPEL_, TRAMO_, UDS_INICIAL, UDS_FINAL, CUANTIA) VALUES (" +
             std::to_string(codigo) + ", 1, 0, 0, 1)");
  }

  // Counts from now on the statements sent whose text contains a part.
  void Contar() {
    enviadas_.clear();
    qv::db::SetStatementObserver([this](const std::string& texto, const auto&) { enviadas_.push_back(texto); });
  }
  // How many of those counted contain `parte`.
  int Enviadas(const std::string& parte) const {
    int n = 0;
    for (const std::string& texto : enviadas_) n += texto.find(parte) != std::string::npos ? 1 : 0;
    return n;
  }
  ~LecturasPorDocumentoTest() override { qv::db::SetStatementObserver(nullptr); }

 private:
  std::vector<std::string> enviadas_;
};

// Each loaded line's properties, pack and variant stock are what its own
// article's reads give: a copy of another line's answer shows here, since
// the articles differ in their properties (two, one, none), one is a pack
// and the two variants of one article have different stock rows.
TEST_F(LecturasPorDocumentoTest, EachLoadedLineHoldsWhatItsOwnArticlesReadsGive) {
  HacerPack();
  auto p = Nuevo<TPedidoCliente>();
  Variante(*p, 0);
  Linea(*p, "GUI001", 1, 10);
  Linea(*p, "MOC001", 2, 40);
  Linea(*p, "GOR001", 1, 13);
  Variante(*p, 1);
  Linea(*p, "PAN001", 1, 55);
  Linea(*p, "MOC001", 1, 40);
  p->CalcularTotales(q_.get());
  ASSERT_EQ(p->Save(sql_.get()), 1);

  TPedidoCliente leido;
  leido.Serie->SetSerie(1);
  leido.Numero = p->Numero;
  Contar();
  ASSERT_EQ(leido.Consulta(q_.get()), 1);
  qv::db::SetStatementObserver(nullptr);
  // The properties and the packs in one statement each for the whole
  // order; each pack line still loads its pack.
  EXPECT_EQ(Enviadas("AS ARTICULO_PROPIEDADES"), 1);
  EXPECT_EQ(Enviadas("JOIN PACK P ON"), 1);
  EXPECT_EQ(Enviadas("SELECT PACK_ FROM PACK"), 2);
  // The variants' stock rows in one statement for both variant lines.
  EXPECT_EQ(Enviadas("JOIN DESG_ALMACEN"), 1);
  EXPECT_EQ(Enviadas("FROM DESG_ALMACEN WHERE"), 0);
  ASSERT_EQ(leido.Lineas.Count(), 7);

  const char* const articulos[] = {"CAM001", "GUI001", "MOC001", "GOR001", "CAM001", "PAN001", "MOC001"};
  for (int32_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    TLineaAlmacen& l = *leido.Lineas[static_cast<size_t>(i)];
    ASSERT_EQ(l.Articulo->Codigo, articulos[i]);
    TArticulo propio;
    propio.SetCodigo(articulos[i]);
    propio.CargarPropiedades(q_.get());
    EXPECT_EQ(Propiedades(*l.Articulo), Propiedades(propio));
    TPack pack;
    pack.SetCodigo(articulos[i]);
    if (pack.Existe(q_.get())) {
      pack.Consulta(q_.get());
      std::string t = pack.Codigo + " " + pack.Nombre + ":";
      for (int32_t c = 0; c < pack.NumComponentes(); ++c) {
        t += " " + pack.GetComponente(c)->Codigo + "x" + qv::RealToText(pack.GetComponente(c)->Factor);
      }
      EXPECT_EQ(Pack(l), t);
    } else {
      EXPECT_EQ(Pack(l), "no pack");
    }
    const TDesglose* d = l.Articulo->Desgloses->GetPrimerSeleccionado();
    if (std::string(articulos[i]) == "CAM001") {
      ASSERT_NE(d, nullptr);
      TDesglose suyo;
      suyo.Articulo = &propio;
      suyo.SetCodigo(d->Codigo);
      suyo.CargarStock(q_.get());
      EXPECT_EQ(Stocks(*d), Stocks(suyo));
    } else {
      EXPECT_EQ(d, nullptr);
    }
  }
  // The answers the lines got differ where the articles do.
  EXPECT_EQ(Propiedades(*leido.Lineas[0]->Articulo), Propiedades(*leido.Lineas[4]->Articulo));
  EXPECT_NE(Propiedades(*leido.Lineas[0]->Articulo), Propiedades(*leido.Lineas[5]->Articulo));
  EXPECT_NE(Stocks(*leido.Lineas[0]->Articulo->Desgloses->GetPrimerSeleccionado()),
            Stocks(*leido.Lineas[4]->Articulo->Desgloses->GetPrimerSeleccionado()));
  EXPECT_EQ(Pack(*leido.Lineas[2]), "MOC001 Mochila con merienda: BAR001x2 GOR001x1");
}

// Each note line takes the first rebate of the customer in force whose
// article, family or subfamily is the line's, compared as the database
// compares (a code with trailing blanks is the same code); a line with none
// takes none, and one statement finds them for all the lines.
TEST_F(LecturasPorDocumentoTest, EachNoteLineTakesItsOwnFirstRebate) {
  Rapel(10, 2, nullptr, "ACC", nullptr);      // family of GOR001 and MOC001
  Rapel(11, 2, "MOC001", nullptr, nullptr);   // after 10: MOC001 keeps 10
  Rapel(5, 2, nullptr, nullptr, "CAMI");      // subfamily of CAM001
  Rapel(12, 2, "PAN001  ", nullptr, nullptr);  // the article, with blanks
  Rapel(3, 3, "GUI001", nullptr, nullptr);    // another customer's
  Rapel(4, 2, "BAR001", nullptr, nullptr, "2098-01-01");  // not yet in force
  Rapel(6, 2, nullptr, "", nullptr);          // an empty family is no NULL
  auto n = Nuevo<TAlbaranVenta>();
  Variante(*n, 0);
  Linea(*n, "GUI001", 1, 10);
  Linea(*n, "MOC001", 2, 40);
  Linea(*n, "GOR001", 1, 13);
  Linea(*n, "PAN001", 1, 55);
  Linea(*n, "BAR001", 3, 1.5);
  Linea(*n, "MOC001", 1, 40);
  n->Lineas[5]->Articulo->Familia->Codigo = "";  // matches rebate 6
  n->CalcularTotales(q_.get());
  ASSERT_EQ(n->Save(sql_.get()), 1);
  Contar();
  ASSERT_EQ(n->ActualizarStock(sql_.get()), 1);
  qv::db::SetStatementObserver(nullptr);
  EXPECT_EQ(Enviadas("FROM RAPEL R WHERE (CLIENTE_ = :CLIENTE_)"), 1);
  const int32_t esperados[] = {5, 0, 10, 10, 12, 6, 10};
  for (int32_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    const TLineaAlmacen& l = *n->Lineas[static_cast<size_t>(i)];
    EXPECT_EQ(l.RAPEL_CODIGO, esperados[i]);
    EXPECT_EQ(Entero("SELECT RAPEL_CODIGO FROM LINEASALIDA WHERE TIPO_ = 10 AND NUMERO_ = " +
                     std::to_string(n->Numero) + " AND NUM_LIN = " + std::to_string(l.NUM_LIN)),
              esperados[i]);
  }
  ASSERT_EQ(n->DeshacerStock(sql_.get()), 1);
  for (const TLineaAlmacen* l : n->Lineas) EXPECT_EQ(l->RAPEL_CODIGO, 0);
}

}  // namespace
}  // namespace qv::business::testing
