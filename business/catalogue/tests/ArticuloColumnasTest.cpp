// The article's insert and full update column by column, and the variant's:
// each column gets a distinct value, is read back by name, and the columns
// with a NULL rule are checked with the value that must store NULL.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/purchases/Proveedor.h"
#include "platform/runtime/DateTime.h"
#include "standins/erp/testing/ColumnRoundTrip.h"

namespace qv::business::testing {
namespace {

using qv::Variant;
using qv::testing::ColumnRoundTrip;
using qv::testing::RoundTripColumn;

// The time parts default to zero, so a call with three arguments means midnight of that day.
Variant Fecha(int y, int m, int d, int h = 0, int n = 0, int s = 0) {
  return Variant::FromDateTime(qv::EncodeDateTime(y, m, d, h, n, s));
}

// Holds one article wired to the objects it refers to, and builds the column entries the tests
// run. Each entry pairs a column name with two values, an optional value that must store NULL, and
// a setter that puts a value into the matching field. The setters keep references to members, so
// entries must not outlive the fixture.
class ArticuloColumnasTest : public CatalogueDbTest {
 protected:
  void SetUp() override {
    a.Proveedor = &proveedor;
    a.Familia = &familia;
    a.SubFamilia = &subfamilia;
    a.Magnitud = &magnitud;
    a.Iva = &iva;
    // The subfamily gets a family apart from a.Familia. FAMILIA_ is driven through familiaSub, so
    // a write that took the article's own family would store the wrong code.
    subfamilia.Familia = &familiaSub;
    // The five extra-tax columns are written as NULL while Tasa is null, so the object must exist
    // before their values can be checked.
    a.Tasa = std::make_unique<TTasa>();
    a.SetCodigo("ART1");
    sql = db.NewSQL();
  }

  // A double column: a distinct pair of values from its position.
  RoundTripColumn Real(const char* columna, double& campo) {
    // The counter makes the values differ per column: the first call gives 10.25 and 1010.5, the
    // second 20.25 and 1020.5. Two real columns swapped in the SQL therefore cannot pass. A braced
    // list is evaluated left to right, so the numbers follow the order of the entries.
    const double n = static_cast<double>(++reales);
    return {columna, 10 * n + 0.25, 1000 + 10 * n + 0.5, {}, [&campo](const Variant& v) { campo = v.ToDouble(); }};
  }
  // Leaving nulo out means the column has no NULL rule to check. Passing "" says that an empty
  // text must be stored as NULL.
  RoundTripColumn Texto(const char* columna, std::string& campo, const char* va, const char* vb,
                        Variant nulo = {}) {
    return {columna, va, vb, nulo, [&campo](const Variant& v) { campo = v.ToString(); }};
  }
  // For flags stored as the letters S and N. primero picks which one is tried first; both are
  // tried either way.
  RoundTripColumn SN(const char* columna, bool& campo, bool primero) {
    return {columna, primero ? "S" : "N", primero ? "N" : "S", {},
            [&campo](const Variant& v) { campo = v.ToString() == "S"; }};
  }
  // The same idea as SN for flags stored as 1 and 0.
  RoundTripColumn Uno(const char* columna, bool& campo, bool primero) {
    return {columna, primero ? 1 : 0, primero ? 0 : 1, {}, [&campo](const Variant& v) { campo = v.ToInt() == 1; }};
  }

  TProveedor proveedor;
  TFamilia familia, familiaSub;
  TSubFamilia subfamilia;
  TMagnitud magnitud;
  TIva iva;
  // Declared after the objects it points at, so it is destroyed before them.
  TArticulo a;
  std::unique_ptr<qv::db::TIBSQL> sql;
  // GoogleTest builds a new fixture for each test, so the numbering starts again from zero every
  // time.
  int reales = 0;
};

// The NULL values differ by column: 0 for IVA_ but -1 for IVACOMPRA_, and -1 for PORDTO_MAXIMO,
// whose second value 0.0 must be stored as a real zero. ULTPROVEEDOR and PROVEEDOR_ are both
// written from the supplier's PROVEEDOR_, so they share the same pair of values.
TEST_F(ArticuloColumnasTest, InsertAndFullUpdateWriteEachColumnFromItsOwnField) {
  // DESCRIPCION2N and TIPO2N stay NULL through insert and update, so they have no field to set and
  // this empty setter fills the slot.
  auto nada = [](const Variant&) {};
  std::vector<RoundTripColumn> columnas = {
      Texto("MAGNITUD_", magnitud.Codigo, "KG", "LT", ""),
      {"IVA_", 3, 4, 0, [&](const Variant& v) { iva.Codigo = v.ToInt(); }},
      {"IVACOMPRA_", 5, 6, -1, [&](const Variant& v) { a.IvaCompra->Codigo = v.ToInt(); }},
      Texto("SUBFAMILIA_", subfamilia.Codigo, "SF1", "SF2", ""),
      Texto("FAMILIA_", familiaSub.Codigo, "F1", "F2", ""),
      Texto("NOMBRE", a.Nombre, "Nombre uno", "Nombre dos"),
      Texto("ARTALIAS", a.ArtAlias, "Alias uno", "Alias dos"),
      {"FECHAALTA", Fecha(2024, 1, 2, 3, 4, 5), Fecha(2024, 6, 7, 8, 9, 10), {},
       [&](const Variant& v) { a.FechaAlta = v.ToDateTime(); }},
      {"FECHABAJA", Fecha(2025, 1, 2), Fecha(2025, 3, 4), Variant::FromDateTime(0),
       [&](const Variant& v) { a.FechaBaja = v.ToDateTime(); }},
      Real("TARIFA1", a.Tarifa1),
      Real("TARIFA1S", a.Tarifa1s),
      Real("TARIFA2", a.Tarifa2),
      Real("TARIFA2S", a.Tarifa2s),
      Real("TARIFA3", a.Tarifa3),
      Real("TARIFA3S", a.Tarifa3s),
      Real("PTP", a.Ptp),
      Real("PRECIOCOSTE", a.PrecioCoste),
      Real("PUNTOVERDE", a.PuntoVerde),
      Uno("MARGENFIJO", a.MargenFijo, true),
      Real("MARGENT1", a.MargenT1),
      Real("MARGENT2", a.MargenT2),
      Real("MARGENT3", a.MargenT3),
      Real("MARGENT1S", a.MargenT1s),
      Real("MARGENT2S", a.MargenT2s),
      Real("MARGENT3S", a.MargenT3s),
      Real("MARGENCOMT1", a.MargenComT1),
      Real("MARGENCOMT2", a.MargenComT2),
      Real("MARGENCOMT3", a.MargenComT3),
      Real("MARGENCOMT1S", a.MargenComT1s),
      Real("MARGENCOMT2S", a.MargenComT2s),
      Real("MARGENCOMT3S", a.MargenComT3s),
      Real("FACTOR", a.Factor),
      Real("FACTORCOMPRA", a.FactorCompra),
      {"DESCRIPCION2N", Variant::Null(), Variant::Null(), {}, nada},
      {"TIPO2N", Variant::Null(), Variant::Null(), {}, nada},
      Texto("TEXTO", a.Texto, "Texto uno", "Texto dos"),
      Texto("CTACONVEN", a.CtaConVen, "70000001", "70000002"),
      Texto("CTACONCOM", a.CtaConCom, "60000001", "60000002"),
      Texto("ULTPROVEEDOR", proveedor.PROVEEDOR_, "PRV1", "PRV2"),
      Texto("PROVEEDOR_", proveedor.PROVEEDOR_, "PRV1", "PRV2"),
      Texto("REFPROVEEDOR", a.RefProveedor, "REF-1", "REF-2"),
      Texto("GRUPO_", a.GrupoTPV, "G1", "G2", ""),
      {"POSICION", 7, 8, {}, [&](const Variant& v) { a.Posicion = v.ToInt(); }},
      Texto("IMAGEN", a.Imagen, "uno.png", "dos.png"),
      {"COLORBOTON", 111, 222, {}, [&](const Variant& v) { a.ColorBoton = v.ToInt(); }},
      Texto("FONTNAME", a.Font.Name, "Arial", "Verdana"),
      {"FONTCOLOR", 333, 444, {}, [&](const Variant& v) { a.Font.Color = v.ToInt(); }},
      {"FONTSIZE", 9, 11, {}, [&](const Variant& v) { a.Font.Size = v.ToInt(); }},
      {"FONTSTYLE", 1, 2, {},
       [&](const Variant& v) {
         // The style is a set, so it is cleared first; otherwise the style from an earlier value
         // would stay in it beside the new one.
         a.Font.Style.Clear();
         a.Font.Style.Include(v.ToInt() == 1 ? qv::TFontStyle::fsItalic : qv::TFontStyle::fsUnderline);
       }},
      {"TASA_", 12, 13, {}, [&](const Variant& v) { a.Tasa->Codigo = v.ToInt(); }},
      {"PORTASA", 1.5, 2.5, 0.0, [&](const Variant& v) { a.PorTasa = v.ToDouble(); }},
      {"IMPTASA", 0.75, 0.85, 0.0, [&](const Variant& v) { a.ImpTasa = v.ToDouble(); }},
      Texto("CTACONTASAVEN", a.CtaConTasaVen, "70500001", "70500002"),
      Texto("CTACONTASACOM", a.CtaConTasaCom, "60500001", "60500002"),
      Texto("TEXTOAMPLIADO", a.TextoAmpliado, "Ampliado uno", "Ampliado dos"),
      Real("PESO", a.Peso),
      Real("PORTES", a.Portes),
      Real("FIANZA", a.Fianza),
      Texto("ART_ASOCIADO_", a.ArtAsociado, "ASOC1", "ASOC2"),
      SN("SINCRONIZADO", a.Sincronizado, true),
      {"TIMEUPDATE", Fecha(2024, 2, 3, 4, 5, 6), Fecha(2024, 7, 8, 9, 10, 11), {},
       [&](const Variant& v) { a.TimeUpdate = v.ToDateTime(); }},
      {"INTST_CN8", 84719000, 84719001, 0, [&](const Variant& v) { a.IntstCn8 = v.ToInt(); }},
      Real("DTO_COMPRA", a.DtoCompra),
      Real("COSTE_BRUTO", a.CosteBruto),
      Real("DTO_MATERIALREP", a.DtoMaterialRep),
      Real("LITROS", a.Litros),
      {"PORDTO_MAXIMO", 15.5, 0.0, -1.0, [&](const Variant& v) { a.PorDtoMaximo = v.ToDouble(); }},
      {"ORDART", 3, 4, {}, [&](const Variant& v) { a.OrdArt = static_cast<int16_t>(v.ToInt()); }},
      Uno("EXTRASAUTO", a.ExtrasAuto, false),
      SN("AFECTA_STOCK", a.AfectaStock, false),
      SN("CANJEABLE", a.Canjeable, true),
      {"PUNTOS_CANJE", 50, 60, {}, [&](const Variant& v) { a.PuntosCanje = v.ToInt(); }},
      Texto("MARCA_", a.Marca->Codigo, "M1", "M2", ""),
      Texto("FORMULASTOCK", a.FormulaStock, "p1*2", "p1*3"),
      Uno("ARTWEB", a.ArtWeb, true),
  };
  // The key must match the code given in SetUp, as the row is read back by it.
  ColumnRoundTrip trip(db.Db(), db.Tr(), "ARTICULO", {{"ARTICULO_", "ART1"}});
  // The same column list serves both writes: the first callback inserts the row and the second
  // updates it in full.
  trip.Run(columnas, [&] { a.Save(sql.get()); }, [&] { a.Update(sql.get()); });
}

// Without an extra-tax object the five extra-tax columns are NULL whatever
// the fields hold.
TEST_F(ArticuloColumnasTest, WithoutAnExtraTaxItsColumnsAreNull) {
  // SetUp made the object, so it is removed here. The four fields below keep non-empty values,
  // which means a NULL can come only from the missing object.
  a.Tasa.reset();
  a.PorTasa = 3;
  a.ImpTasa = 4;
  a.CtaConTasaVen = "705";
  a.CtaConTasaCom = "605";
  a.Save(sql.get());
  ColumnRoundTrip trip(db.Db(), db.Tr(), "ARTICULO", {{"ARTICULO_", "ART1"}});
  trip.Expect({{"TASA_", {}}, {"PORTASA", {}}, {"IMPTASA", {}}, {"CTACONTASAVEN", {}}, {"CTACONTASACOM", {}}},
              "save without extra tax");
}

TEST_F(ArticuloColumnasTest, VariantInsertAndUpdateWriteEachColumnFromItsOwnField) {
  // A percentage on the article decides how its variants store their extra tax: PORTASA takes the
  // variant's value and IMPTASA becomes 0. That is why the IMPTASA entry below expects 0.0 both
  // times although its setter puts 0 + 9 = 9 in the field.
  a.PorTasa = 4;  // the article's kind of extra tax: a percentage
  a.Save(sql.get());
  TDesglose d;
  // The variant has no article code of its own set here; the ART1 in its row comes through this
  // pointer.
  d.Articulo = &a;
  d.Codigo = 1;
  std::vector<RoundTripColumn> columnas = {
      Real("TARIFA1", d.Tarifa1),
      Real("TARIFA1S", d.Tarifa1s),
      Real("TARIFA2", d.Tarifa2),
      Real("TARIFA2S", d.Tarifa2s),
      Real("TARIFA3", d.Tarifa3),
      Real("TARIFA3S", d.Tarifa3s),
      Real("FACTOR", d.Factor),
      Real("FACTORCOMPRA", d.FactorCompra),
      Texto("IMAGEN", d.Imagen, "v1.png", "v2.png"),
      Real("PRECIOCOSTE", d.PrecioCoste),
      Real("PORTASA", d.PorTasa),
      {"IMPTASA", 0.0, 0.0, {}, [&](const Variant& v) { d.ImpTasa = v.ToDouble() + 9; }},
      Real("DTO_COMPRA", d.DtoCompra),
      Real("COSTE_BRUTO", d.CosteBruto),
      Real("MARGENT1", d.MargenT1),
      Real("MARGENT2", d.MargenT2),
      Real("MARGENT3", d.MargenT3),
      Real("MARGENT1S", d.MargenT1s),
      Real("MARGENT2S", d.MargenT2s),
      Real("MARGENT3S", d.MargenT3s),
      Real("MARGENCOMT1", d.MargenComT1),
      Real("MARGENCOMT2", d.MargenComT2),
      Real("MARGENCOMT3", d.MargenComT3),
      Real("MARGENCOMT1S", d.MargenComT1s),
      Real("MARGENCOMT2S", d.MargenComT2s),
      Real("MARGENCOMT3S", d.MargenComT3s),
      {"FECHACAD", Fecha(2026, 5, 1), Fecha(2026, 9, 30), Variant::FromDateTime(0),
       [&](const Variant& v) { d.FechaCaducidad = v.ToDateTime(); }},
  };
  // A variant is found by two columns, the article's code and its own number, since numbers repeat
  // between articles.
  ColumnRoundTrip trip(db.Db(), db.Tr(), "DESGLOSE", {{"ARTICULO_", "ART1"}, {"DESGLOSE_", 1}});
  trip.Run(columnas, [&] { d.Save(sql.get()); }, [&] { d.Update(sql.get()); });
}

}  // namespace
}  // namespace qv::business::testing
