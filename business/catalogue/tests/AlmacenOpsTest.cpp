/*
 * Exercises TAlmacen's database operations and reads the stored rows back with separate queries,
 * so that return values, object flags and table contents are each checked. The first tests cover
 * the warehouse's own ALMACEN row, the later ones the ARTALMACEN row of a warehouse and article
 * pair, and the last one the stock worked out from movements. A typical test fills an object, runs
 * one operation through the fixture's sql or query, and looks the row up through Fila. Some case
 * tables depend on their order, because a case starts from the row the previous one left.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/ArticuloPropio.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exception.h"

namespace qv::business::testing {
namespace {

class AlmacenOpsTest : public CatalogueDbTest {
 protected:
  // The one row of a query with text parameters :p0, :p1...
  qv::db::TIBQuery& Fila(const std::string& sql, const std::vector<std::string>& valores) {
    // Each call gets a query of its own, kept in queries_ until the fixture goes, so a returned
    // reference stays good after further calls. The vector holds pointers, so its growth does not
    // move the queries.
    queries_.push_back(db.NewQuery());
    auto& q = *queries_.back();
    q.SQL().Add(sql);
    for (size_t i = 0; i < valores.size(); ++i) {
      // Parameters are named by position: the first value goes to :p0, the second to :p1.
      q.ParamByName("p" + std::to_string(i)).SetString(valores[i]);
    }
    q.Open();
    q.First();
    return q;
  }

  qv::db::TIBQuery& FilaArtAlmacen(const std::string& articulo, const std::string& almacen) {
    return Fila("SELECT * FROM ARTALMACEN WHERE ARTICULO_ = :p0 AND ALMACEN_ = :p1",
                {articulo, almacen});
  }

  // COUNT gives a row even when nothing matches, so an absent pair reads as 0 and not as a missing
  // row.
  int CuentaArtAlmacen(const std::string& articulo, const std::string& almacen) {
    return Fila("SELECT COUNT(*) AS N FROM ARTALMACEN WHERE ARTICULO_ = :p0 AND ALMACEN_ = :p1",
                {articulo, almacen})
        .FieldByName("N")
        .AsInteger();
  }

  // The last argument is pasted in as SQL, so the caller supplies the quotes: "'S'" stores the
  // letter and "NULL" stores no value. Each row gets province 13 "Oporto" and country 620
  // "Portugal", which the load tests expect back.
  void InsertarAlmacen(const std::string& codigo, const std::string& fieldora_literal) {
    db.Exec("INSERT INTO ALMACEN (ALMACEN_, NOMBRE, PROVINCIA, PAIS, PROVINCIA_, PAIS_, FIELDORA) "
            "VALUES ('" + codigo + "', 'Almacen " + codigo + "', 'Oporto', 'Portugal', 13, 620, " +
            fieldora_literal + ")");
  }

  // An article with its five objects, filled with a full classification.
  struct Articulo {
    Articulo() {
      TArticulo* a = propio.Articulo();
      a->SetCodigo("ART1");
      a->SubFamilia->SetCodigo("SF1");
      // The family code goes on the subfamily's own family object, because that is where the
      // ARTALMACEN writes take it from.
      a->SubFamilia->Familia->SetCodigo("F1");
      a->Iva->SetCodigo(4);
      a->Magnitud->SetCodigo("U");
    }
    TArticulo* operator->() const { return propio.Articulo(); }
    TArticulo* get() const { return propio.Articulo(); }
    TArticuloPropio propio;
  };

  // Both come from the base fixture's db, which is constructed before these members and destroyed
  // after them.
  std::unique_ptr<qv::db::TIBSQL> sql = db.NewSQL();
  std::unique_ptr<qv::db::TIBQuery> query = db.NewQuery();

 private:
  std::vector<std::unique_ptr<qv::db::TIBQuery>> queries_;
};

// Fills the plain text fields and the device, but not ObjProvincia, ObjPais or VentaMovil. The
// province and country texts differ from any name the tests give the embedded objects, so a stored
// value shows which of the two it came from.
void Rellenar(TAlmacen& a, const std::string& codigo) {
  a.SetCodigo(codigo);
  a.SetNombre("Central");
  a.SetDireccion("Calle 1");
  a.SetPoblacion("Alcobendas");
  a.SetCPostal("28108");
  a.SetProvincia("texto provincia");
  a.SetPais("texto pais");
  a.SetTelefono1("911");
  a.SetTelefono2("912");
  a.SetFax("913");
  a.SetEmail("a@b.example");
  a.IdDispositivo = "PDA";
}

// Save has to take the province and country names from the embedded objects, store a code of 0 as
// NULL and turn VentaMovil into "S" or "N". The third case sets only the country, which shows that
// each code follows the NULL rule by itself.
TEST_F(AlmacenOpsTest, SaveWritesTheEmbeddedNamesAndTheNullRules) {
  struct Caso {
    std::string codigo;
    int32_t provincia;
    int32_t pais;
    bool ventaMovil;
  };
  const std::vector<Caso> casos = {
      {"A1", 28, 724, true}, {"A2", 0, 0, false}, {"A3", 0, 620, true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.codigo);
    TAlmacen a;
    Rellenar(a, c.codigo);
    a.ObjProvincia.SetCodigo(c.provincia);
    a.ObjProvincia.Nombre = "Madrid";
    a.ObjPais.SetCodigo(c.pais);
    a.ObjPais.SetNombre("Reino");
    a.VentaMovil = c.ventaMovil;
    // Raised beforehand so that the 0 expected after Save proves the flag was cleared and not just
    // never set.
    a.SetActualizado(1);
    EXPECT_EQ(a.Save(sql.get()), 1);
    EXPECT_EQ(a.Nuevo, 0);
    EXPECT_EQ(a.Modificado, 0);
    EXPECT_EQ(a.Actualizado, 0);

    auto& q = Fila("SELECT * FROM ALMACEN WHERE ALMACEN_ = :p0", {c.codigo});
    EXPECT_EQ(q.FieldByName("NOMBRE").AsString(), "Central");
    EXPECT_EQ(q.FieldByName("DIRECCION").AsString(), "Calle 1");
    EXPECT_EQ(q.FieldByName("POBLACION").AsString(), "Alcobendas");
    EXPECT_EQ(q.FieldByName("CPOSTAL").AsString(), "28108");
    // "Madrid" is the embedded object's name; the warehouse's own text was "texto provincia".
    EXPECT_EQ(q.FieldByName("PROVINCIA").AsString(), "Madrid");
    EXPECT_EQ(q.FieldByName("PAIS").AsString(), "Reino");
    EXPECT_EQ(q.FieldByName("TELEFONO1").AsString(), "911");
    EXPECT_EQ(q.FieldByName("TELEFONO2").AsString(), "912");
    EXPECT_EQ(q.FieldByName("FAX").AsString(), "913");
    EXPECT_EQ(q.FieldByName("EMAIL").AsString(), "a@b.example");
    // The stored code is compared only when there is one; for 0 the column must be NULL, not hold
    // a 0.
    EXPECT_EQ(q.FieldByName("PROVINCIA_").IsNull(), c.provincia == 0);
    if (c.provincia != 0) {
      EXPECT_EQ(q.FieldByName("PROVINCIA_").AsInteger(), c.provincia);
    }
    EXPECT_EQ(q.FieldByName("PAIS_").IsNull(), c.pais == 0);
    if (c.pais != 0) {
      EXPECT_EQ(q.FieldByName("PAIS_").AsInteger(), c.pais);
    }
    EXPECT_EQ(q.FieldByName("FIELDORA").AsString(), c.ventaMovil ? "S" : "N");
    EXPECT_EQ(q.FieldByName("IDDISPOSITIVO").AsString(), "PDA");
  }
  // A country given by its code alone is written under its own name.
  db.Exec("INSERT INTO PAIS (PAIS_, ISO3166_3, ISO3166_2, PAIS) VALUES (620, 'PRT', 'PT', 'Portugal')");
  TAlmacen portugues;
  Rellenar(portugues, "A4");
  portugues.ObjPais.SetCodigo(620);
  EXPECT_EQ(portugues.Save(sql.get()), 1);
  EXPECT_EQ(Fila("SELECT PAIS FROM ALMACEN WHERE ALMACEN_ = :p0", {std::string("A4")}).Fields(0).AsString(),
            "Portugal");
  // The key is the table's: a second insert of the code fails.
  TAlmacen otro;
  otro.SetCodigo("A1");
  EXPECT_THROW(otro.Save(sql.get()), qv::Exception);
}

TEST_F(AlmacenOpsTest, ConsultaAlmacenSkipsMobileSalesWarehousesOnlyWhenAsked) {
  struct Caso {
    std::string codigo;
    std::string fieldora;  // SQL literal
    bool marcado;
  };
  const std::vector<Caso> casos = {
      {"S1", "'S'", true}, {"S2", "'s'", false}, {"S3", "'N'", false}, {"S4", "NULL", false}};
  // All four rows are in place before the first lookup, so each lookup has to pick its own code
  // from among the others.
  for (const Caso& c : casos) InsertarAlmacen(c.codigo, c.fieldora);
  for (const Caso& c : casos) {
    for (bool todos : {true, false}) {
      SCOPED_TRACE(c.codigo + (todos ? " todos" : " sin marcados"));
      TAlmacen a;
      a.SetCodigo(c.codigo);
      // A marker text: if the lookup misses, it must still be there, which shows that the object
      // was left untouched.
      a.SetNombre("antes");
      a.SetActualizado(0);
      const bool encontrado = todos || !c.marcado;
      EXPECT_EQ(a.ConsultaAlmacen(query.get(), todos), encontrado ? 1 : 0);
      EXPECT_EQ(a.Nombre, encontrado ? "Almacen " + c.codigo : "antes");
      EXPECT_EQ(a.Nuevo, encontrado ? 0 : 1);
      EXPECT_EQ(a.Actualizado, encontrado ? 1 : 0);
      if (encontrado) {
        EXPECT_EQ(a.VentaMovil, c.marcado);
        EXPECT_EQ(a.Provincia, "Oporto");
        EXPECT_EQ(a.ObjPais.Codigo, 620);
      }
    }
  }
  // Consulta allows every warehouse; an unknown code leaves the object alone.
  TAlmacen marcado;
  marcado.SetCodigo("S1");
  EXPECT_EQ(marcado.Consulta(query.get()), 1);
  EXPECT_TRUE(marcado.VentaMovil);
  TAlmacen ninguno;
  ninguno.SetCodigo("ZZ");
  ninguno.SetEmail("sin tocar");
  EXPECT_EQ(ninguno.Consulta(query.get()), 0);
  EXPECT_EQ(ninguno.Email, "sin tocar");
  EXPECT_EQ(ninguno.Nuevo, 1);
}

// The row starts with codes 13 and 620 and FIELDORA "N", so the NULLs and the "S" read back can
// only come from the update. With both embedded codes at 0, the warehouse's own province and
// country texts are the ones stored.
TEST_F(AlmacenOpsTest, UpdateRewritesTheRowAndSetsTheUpdatedFlags) {
  InsertarAlmacen("U1", "'N'");
  TAlmacen a;
  a.SetCodigo("U1");
  ASSERT_EQ(a.Consulta(query.get()), 1);
  Rellenar(a, "U1");
  a.ObjProvincia.SetCodigo(0);
  a.ObjPais.SetCodigo(0);
  a.VentaMovil = true;
  // The three flags are set opposite to the values expected afterwards. Update ends with
  // Actualizado at 1, where Save ends with 0.
  a.SetNuevo(1);
  a.SetModificado(1);
  a.SetActualizado(0);
  EXPECT_EQ(a.Update(sql.get()), 1);
  EXPECT_EQ(a.Nuevo, 0);
  EXPECT_EQ(a.Modificado, 0);
  EXPECT_EQ(a.Actualizado, 1);
  auto& q = Fila("SELECT * FROM ALMACEN WHERE ALMACEN_ = :p0", {"U1"});
  EXPECT_EQ(q.FieldByName("NOMBRE").AsString(), "Central");
  EXPECT_EQ(q.FieldByName("EMAIL").AsString(), "a@b.example");
  EXPECT_EQ(q.FieldByName("PROVINCIA").AsString(), "texto provincia");
  EXPECT_EQ(q.FieldByName("PAIS").AsString(), "texto pais");
  EXPECT_TRUE(q.FieldByName("PROVINCIA_").IsNull());
  EXPECT_TRUE(q.FieldByName("PAIS_").IsNull());
  EXPECT_EQ(q.FieldByName("FIELDORA").AsString(), "S");
  EXPECT_EQ(q.FieldByName("IDDISPOSITIVO").AsString(), "PDA");

  TAlmacen ausente;
  ausente.SetCodigo("ZZ");
  // A code without a row gives 0 affected rows and no exception.
  EXPECT_EQ(ausente.Update(sql.get()), 0);
}

// A load fills the warehouse's own name texts, not the embedded province and
// country objects' names; an update right after it must keep the stored names.
TEST_F(AlmacenOpsTest, UpdateAfterLoadKeepsTheStoredProvinceAndCountryNames) {
  InsertarAlmacen("F1", "'N'");
  TAlmacen a;
  a.SetCodigo("F1");
  ASSERT_EQ(a.Consulta(query.get()), 1);
  // Only the telephone changes, so the province and country read back below must have survived a
  // rewrite of the row.
  a.SetTelefono1("999");
  EXPECT_EQ(a.Update(sql.get()), 1);
  auto& q = Fila("SELECT * FROM ALMACEN WHERE ALMACEN_ = :p0", {"F1"});
  EXPECT_EQ(q.FieldByName("PROVINCIA").AsString(), "Oporto");
  EXPECT_EQ(q.FieldByName("PAIS").AsString(), "Portugal");
  EXPECT_EQ(q.FieldByName("PROVINCIA_").AsInteger(), 13);
  EXPECT_EQ(q.FieldByName("PAIS_").AsInteger(), 620);
  EXPECT_EQ(q.FieldByName("TELEFONO1").AsString(), "999");
}

// The insert takes the province and country names from the embedded objects,
// which a load leaves alone, so a loaded warehouse stored under a new code
// carries those objects' names, not the loaded texts.
TEST_F(AlmacenOpsTest, SaveRightAfterLoadWritesTheEmbeddedObjectsNames) {
  InsertarAlmacen("L1", "'S'");
  TAlmacen a;
  a.SetCodigo("L1");
  ASSERT_EQ(a.Consulta(query.get()), 1);
  // Confirms that the load did bring the text in; otherwise the later check for a name other than
  // "Oporto" would prove nothing.
  ASSERT_EQ(a.Provincia, "Oporto");
  // A new code is needed because inserting L1 again would break the table's key.
  a.SetCodigo("L2");
  EXPECT_EQ(a.Save(sql.get()), 1);
  auto& q = Fila("SELECT * FROM ALMACEN WHERE ALMACEN_ = :p0", {"L2"});
  EXPECT_EQ(q.FieldByName("PROVINCIA").AsString(), a.ObjProvincia.Nombre);
  EXPECT_EQ(q.FieldByName("PAIS").AsString(), a.ObjPais.Nombre);
  EXPECT_NE(q.FieldByName("PROVINCIA").AsString(), "Oporto");
  EXPECT_NE(q.FieldByName("PAIS").AsString(), "Portugal");
  // The codes do carry over although the names do not, since the load sets the codes of the
  // embedded objects.
  EXPECT_EQ(q.FieldByName("PROVINCIA_").AsInteger(), 13);
  EXPECT_EQ(q.FieldByName("PAIS_").AsInteger(), 620);
  EXPECT_EQ(q.FieldByName("FIELDORA").AsString(), "S");
  EXPECT_EQ(q.FieldByName("NOMBRE").AsString(), "Almacen L1");
}

// An empty subfamily, family or unit code is stored as NULL, and so is an IVA code of 0 or below.
// C1 has all four, C2 has none, and C3 mixes them, with a negative IVA and a subfamily that has no
// family.
TEST_F(AlmacenOpsTest, InsertarArtAlmacenWritesTheRowWithItsNullRules) {
  struct Caso {
    std::string articulo;
    std::string subfamilia;
    std::string familia;
    int32_t iva;
    std::string magnitud;
    bool sincronizado;
  };
  const std::vector<Caso> casos = {
      {"C1", "SF1", "F1", 4, "U", true},
      {"C2", "", "", 0, "", false},
      {"C3", "SF2", "", -1, "KG", false},
  };
  TAlmacen w;
  w.SetCodigo("W1");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.articulo);
    Articulo art;
    art->SetCodigo(c.articulo);
    art->SubFamilia->SetCodigo(c.subfamilia);
    art->SubFamilia->Familia->SetCodigo(c.familia);
    art->Iva->SetCodigo(c.iva);
    art->Magnitud->SetCodigo(c.magnitud);
    w.Articulo = art.get();
    w.Stock = 7.5;
    w.SetExMin(1.25);
    w.SetExMax(20);
    w.SetSincronizado(c.sincronizado);
    EXPECT_EQ(w.InsertarArtAlmacen(sql.get()), 1);
    auto& q = FilaArtAlmacen(c.articulo, "W1");
    EXPECT_EQ(q.FieldByName("SUBFAMILIA_").IsNull(), c.subfamilia.empty());
    // A NULL column reads as an empty text, so this comparison holds in every case; it takes the
    // IsNull check before it to tell NULL from a stored empty text.
    EXPECT_EQ(q.FieldByName("SUBFAMILIA_").AsString(), c.subfamilia);
    EXPECT_EQ(q.FieldByName("FAMILIA_").IsNull(), c.familia.empty());
    EXPECT_EQ(q.FieldByName("FAMILIA_").AsString(), c.familia);
    EXPECT_EQ(q.FieldByName("IVA_").IsNull(), c.iva <= 0);
    if (c.iva > 0) {
      EXPECT_EQ(q.FieldByName("IVA_").AsInteger(), c.iva);
    }
    EXPECT_EQ(q.FieldByName("MAGNITUD_").IsNull(), c.magnitud.empty());
    EXPECT_EQ(q.FieldByName("MAGNITUD_").AsString(), c.magnitud);
    EXPECT_DOUBLE_EQ(q.FieldByName("STOCK").AsFloat(), 7.5);
    EXPECT_DOUBLE_EQ(q.FieldByName("EXMIN").AsFloat(), 1.25);
    EXPECT_DOUBLE_EQ(q.FieldByName("EXMAX").AsFloat(), 20);
    EXPECT_EQ(q.FieldByName("SINCRONIZADO_ARTALM").AsString(), c.sincronizado ? "S" : "N");
    // The article ends with this pass of the loop while the warehouse lives on, so the pointer is
    // cleared before it would dangle.
    w.Articulo = nullptr;
  }
  // The family is the one held by the subfamily, not the article's own.
  {
    // Propia lets the article's family and its subfamily's family carry different codes, FA and
    // FS, so the stored one shows which was read.
    TArticuloPropio propio(TArticuloPropio::TFamiliaSubfamilia::Propia);
    propio.Articulo()->SetCodigo("C4");
    propio.Articulo()->Familia->SetCodigo("FA");
    propio.Articulo()->SubFamilia->SetCodigo("SF4");
    propio.Articulo()->SubFamilia->Familia->SetCodigo("FS");
    w.Articulo = propio.Articulo();
    EXPECT_EQ(w.InsertarArtAlmacen(sql.get()), 1);
    EXPECT_EQ(FilaArtAlmacen("C4", "W1").FieldByName("FAMILIA_").AsString(), "FS");
    // No existence test: the same pair again fails in the database.
    EXPECT_THROW(w.InsertarArtAlmacen(sql.get()), qv::Exception);
    w.Articulo = nullptr;
  }
  // Missing classification objects bind NULL; a missing article is an error.
  TArticulo suelto;
  suelto.SetCodigo("C5");
  w.Articulo = &suelto;
  EXPECT_EQ(w.InsertarArtAlmacen(sql.get()), 1);
  auto& q = FilaArtAlmacen("C5", "W1");
  for (const char* col : {"SUBFAMILIA_", "FAMILIA_", "IVA_", "MAGNITUD_"}) {
    EXPECT_TRUE(q.FieldByName(col).IsNull()) << col;
  }
  w.Articulo = nullptr;
  // Insert, update and existence check all raise an exception without an article, whereas
  // RestarStock returns 0 in that situation.
  EXPECT_THROW(w.InsertarArtAlmacen(sql.get()), qv::Exception);
  EXPECT_THROW(w.ModificarArtAlmacen(sql.get(), true), qv::Exception);
  EXPECT_THROW(w.ExisteArtAlmacen(query.get()), qv::Exception);
}

TEST_F(AlmacenOpsTest, ExisteAndModificarArtAlmacenWorkOnTheWarehouseAndArticlePair) {
  Articulo art;
  TAlmacen w;
  w.SetCodigo("W1");
  w.Articulo = art.get();
  EXPECT_FALSE(w.ExisteArtAlmacen(query.get()));
  // Updating a pair that has no row affects 0 rows and does not create one, as the count on the
  // next line confirms.
  EXPECT_EQ(w.ModificarArtAlmacen(sql.get(), true), 0);
  EXPECT_EQ(CuentaArtAlmacen("ART1", "W1"), 0);

  w.Stock = 10;
  ASSERT_EQ(w.InsertarArtAlmacen(sql.get()), 1);
  EXPECT_TRUE(w.ExisteArtAlmacen(query.get()));
  TAlmacen otro;
  otro.SetCodigo("W2");
  otro.Articulo = art.get();
  EXPECT_FALSE(otro.ExisteArtAlmacen(query.get()));
  // Rows of the same article elsewhere and of another article here stay.
  db.Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, SUBFAMILIA_, STOCK, EXMIN, EXMAX, "
          "SINCRONIZADO_ARTALM) VALUES ('ART1', 'W9', 'OLD', 50, 5, 55, 'N')");
  db.Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, SUBFAMILIA_, STOCK, EXMIN, EXMAX, "
          "SINCRONIZADO_ARTALM) VALUES ('ART9', 'W1', 'OLD', 50, 5, 55, 'N')");

  struct Caso {
    bool conStock;
    double stockEsperado;
  };
  // The order matters: the case without stock comes first, while the row still holds the inserted
  // 10, and must leave it there although w.Stock is 3. The second case then writes the 3.
  for (const Caso& c : {Caso{false, 10}, Caso{true, 3}}) {
    SCOPED_TRACE(c.conStock ? "con stock" : "sin stock");
    // Subfamily, limits and mark differ between the two cases, so neither can pass on values that
    // the other one stored.
    art->SubFamilia->SetCodigo(c.conStock ? "SFB" : "SFA");
    // The row was inserted with IVA 4 and unit "U"; clearing both codes here shows that an update
    // also turns existing values back into NULL.
    art->Iva->SetCodigo(0);
    art->Magnitud->SetCodigo("");
    w.Stock = 3;
    w.SetExMin(c.conStock ? 2 : 1);
    w.SetExMax(c.conStock ? 9 : 8);
    w.SetSincronizado(!c.conStock);
    EXPECT_EQ(w.ModificarArtAlmacen(sql.get(), c.conStock), 1);
    auto& q = FilaArtAlmacen("ART1", "W1");
    EXPECT_DOUBLE_EQ(q.FieldByName("STOCK").AsFloat(), c.stockEsperado);
    EXPECT_DOUBLE_EQ(q.FieldByName("EXMIN").AsFloat(), c.conStock ? 2 : 1);
    EXPECT_DOUBLE_EQ(q.FieldByName("EXMAX").AsFloat(), c.conStock ? 9 : 8);
    EXPECT_EQ(q.FieldByName("SUBFAMILIA_").AsString(), c.conStock ? "SFB" : "SFA");
    EXPECT_EQ(q.FieldByName("FAMILIA_").AsString(), "F1");
    EXPECT_TRUE(q.FieldByName("IVA_").IsNull());
    EXPECT_TRUE(q.FieldByName("MAGNITUD_").IsNull());
    EXPECT_EQ(q.FieldByName("SINCRONIZADO_ARTALM").AsString(), c.conStock ? "N" : "S");
  }
  // Each of these rows shares half of the key with the updated one, so an update that matched on
  // the article alone or the warehouse alone would have changed one of them.
  for (const auto& [articulo, almacen] : {std::pair<std::string, std::string>{"ART1", "W9"},
                                          std::pair<std::string, std::string>{"ART9", "W1"}}) {
    SCOPED_TRACE(articulo + "/" + almacen);
    auto& q = FilaArtAlmacen(articulo, almacen);
    EXPECT_EQ(q.FieldByName("SUBFAMILIA_").AsString(), "OLD");
    EXPECT_DOUBLE_EQ(q.FieldByName("STOCK").AsFloat(), 50);
    EXPECT_DOUBLE_EQ(q.FieldByName("EXMIN").AsFloat(), 5);
    EXPECT_EQ(q.FieldByName("SINCRONIZADO_ARTALM").AsString(), "N");
  }
  // The ARTALMACEN operations leave the warehouse's flags alone.
  EXPECT_EQ(w.Nuevo, 1);
  EXPECT_EQ(w.Actualizado, 0);
}

// The cases run on one row in sequence: 10 - 4 = 6, then 6 + 2.5 = 8.5 because a negative quantity
// adds, then no change for an article that does not affect stock. That last case asks for the mark
// "N", so the "S" still stored shows that the mark was not written either.
TEST_F(AlmacenOpsTest, RestarStockMovesTheRowOnlyForStockArticles) {
  Articulo art;
  TAlmacen w;
  w.SetCodigo("W1");
  w.Articulo = art.get();
  w.Stock = 10;
  ASSERT_EQ(w.InsertarArtAlmacen(sql.get()), 1);

  struct Caso {
    const char* nombre;
    bool afectaStock;
    bool sincronizado;
    double cantidad;
    int32_t filas;
    double stock;         // stored afterwards
    const char* marca;    // stored afterwards
  };
  const std::vector<Caso> casos = {
      {"resta", true, false, 4, 1, 6, "N"},
      {"devuelve", true, true, -2.5, 1, 8.5, "S"},
      {"no afecta", false, false, 100, 0, 8.5, "S"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    art->SetAfectaStock(c.afectaStock);
    w.SetSincronizado(c.sincronizado);
    // A marker text that is never run. Finding it unchanged after the call shows that RestarStock
    // returned before touching the statement.
    sql->SQL().Clear();
    sql->SQL().Add("SELECT 1 FROM RDB$DATABASE");
    EXPECT_EQ(w.RestarStock(sql.get(), c.cantidad), c.filas);
    if (!c.afectaStock) {
      EXPECT_EQ(sql->SQL().Text(), "SELECT 1 FROM RDB$DATABASE");
    }
    auto& q = FilaArtAlmacen("ART1", "W1");
    EXPECT_DOUBLE_EQ(q.FieldByName("STOCK").AsFloat(), c.stock);
    EXPECT_EQ(q.FieldByName("SINCRONIZADO_ARTALM").AsString(), c.marca);
  }
  // Only the pair's row moves.
  db.Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('ART1', 'W9', 50)");
  db.Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('ART9', 'W1', 50)");
  art->SetAfectaStock(true);
  // Continues from the 8.5 left by the cases: 8.5 - 1.5 = 7, while the two rows sharing half of
  // the key keep their 50.
  EXPECT_EQ(w.RestarStock(sql.get(), 1.5), 1);
  EXPECT_DOUBLE_EQ(FilaArtAlmacen("ART1", "W1").FieldByName("STOCK").AsFloat(), 7);
  EXPECT_DOUBLE_EQ(FilaArtAlmacen("ART1", "W9").FieldByName("STOCK").AsFloat(), 50);
  EXPECT_DOUBLE_EQ(FilaArtAlmacen("ART9", "W1").FieldByName("STOCK").AsFloat(), 50);
  // A pair without a row is not created; no article runs nothing.
  TAlmacen otro;
  otro.SetCodigo("W2");
  otro.Articulo = art.get();
  EXPECT_EQ(otro.RestarStock(sql.get(), 1), 0);
  EXPECT_EQ(CuentaArtAlmacen("ART1", "W2"), 0);
  otro.Articulo = nullptr;
  EXPECT_EQ(otro.RestarStock(sql.get(), 1), 0);
}

// "E" movements add and "S" movements subtract. A movement counts only when it is marked as
// stocked, belongs to the same article and warehouse, and is dated no later than the day asked
// for; a variant, when given, narrows it further.
TEST_F(AlmacenOpsTest, CalcularStockAFechaCountsStockedMovesUpToTheDate) {
  // id, article, warehouse, variant, E/S, date, stocked, quantity
  const char* movimientos[] = {
      "1, 'ART1', 'W1', 1, 'E', '2024-03-01', 'S', 10",
      "2, 'ART1', 'W1', 2, 'E', '2024-03-05', 'S', 5",
      "3, 'ART1', 'W1', 1, 'S', '2024-03-10', 'S', 3",
      "4, 'ART1', 'W1', 1, 'S', '2024-03-11', 'S', 1",    // after the 10th
      "5, 'ART1', 'W1', 1, 'E', '2024-03-02', 'N', 50",   // not stocked
      "6, 'ART1', 'W2', 1, 'E', '2024-03-02', 'S', 70",   // other warehouse
      "7, 'ART2', 'W1', 1, 'E', '2024-03-02', 'S', 90",   // other article
      "8, 'ART1', 'W1', 2, 'S', '2024-03-10', 'S', 0.5",
  };
  for (const char* m : movimientos) {
    db.Exec(std::string("INSERT INTO MOVIMIENTOS_ES_STANDIN (ID, ART, ALMACEN_, DESGLOSE, ES, "
                        "FECHA, STOCKADO, CANTIDAD) VALUES (") + m + ")");
  }
  struct Caso {
    const char* nombre;
    std::string almacen;
    std::string articulo;
    int32_t desglose;  // 0: no variant given
    TDateTime fecha;
    double stock;
  };
  // Up to the 10th, variant 1 has 10 - 3 = 7 and variant 2 has 5 - 0.5 = 4.5, together 11.5. The
  // movement of the 11th takes 1 more, leaving 10.5 a day later. Adding 0.75 to the date means
  // 18:00 of the same day and must not alter the 7.
  const std::vector<Caso> casos = {
      {"sin desglose", "W1", "ART1", 0, EncodeDate(2024, 3, 10), 11.5},
      {"desglose 1", "W1", "ART1", 1, EncodeDate(2024, 3, 10), 7},
      {"desglose 2", "W1", "ART1", 2, EncodeDate(2024, 3, 10), 4.5},
      {"dia siguiente", "W1", "ART1", 0, EncodeDate(2024, 3, 11), 10.5},
      {"la hora no cuenta", "W1", "ART1", 1, EncodeDate(2024, 3, 10) + 0.75, 7},
      {"antes de todo", "W1", "ART1", 0, EncodeDate(2024, 2, 28), 0},
      {"sin movimientos", "W3", "ART1", 0, EncodeDate(2024, 3, 10), 0},
      {"otro articulo", "W1", "ART2", 0, EncodeDate(2024, 3, 10), 90},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    TAlmacen w;
    w.SetCodigo(c.almacen);
    // An arbitrary starting stock, so that each result, including the two zeros, has to be written
    // over it.
    w.Stock = 123;
    TDesglose d;
    d.SetCodigo(c.desglose);
    // Code 0 stands for no variant and is passed as a null pointer, which sums the movements of
    // all the article's variants. The result is both returned and left in Stock.
    EXPECT_DOUBLE_EQ(
        w.CalcularStockAFecha(query.get(), c.articulo, c.fecha, c.desglose > 0 ? &d : nullptr),
        c.stock);
    EXPECT_DOUBLE_EQ(w.Stock, c.stock);
    // Working out the stock is not a load of the warehouse, so the object still counts as new.
    EXPECT_EQ(w.Nuevo, 1);
  }
}

}  // namespace
}  // namespace qv::business::testing
