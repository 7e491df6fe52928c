// The document root: defaults, accessors, the caption format and what the
// document owns.
#include "business/documents/Documento.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "business/lines/Serie.h"

namespace qv::business {
namespace {

// The smallest concrete document.
class TDocPrueba : public TDocumento {
 public:
  // Nothing to clear, since this document adds no lines of its own.
  void LimpiarLineas() override {}
  // Passes only the title; Titulo appends the separator, series and number, which lets the caption
  // test reach the shared format.
  std::string GetDescripcion() override { return Titulo("Prueba"); }
};

TEST(DocumentoTest, NewDocumentHasTheDefaults) {
  TDocPrueba d;
  struct Caso {
    const char* campo;
    // A predicate instead of an expected value, because the fields have different types; true
    // means the default holds.
    std::function<bool(const TDocumento&)> ok;
  };
  // COBRADO and Nuevo are the two flags that start true. Serie exists from the start with code 0,
  // while Contacto and Firma start null. NombreClase still reads TDocumento here because
  // TDocPrueba does not set its own.
  const std::vector<Caso> casos = {
      {"COBRADO", [](const TDocumento& x) { return x.COBRADO; }},
      {"Serie", [](const TDocumento& x) { return x.Serie != nullptr && x.Serie->SERIE_ == 0; }},
      {"Numero", [](const TDocumento& x) { return x.Numero == 0; }},
      {"STOCK", [](const TDocumento& x) { return !x.STOCK; }},
      {"EFACTURADO", [](const TDocumento& x) { return !x.EFACTURADO; }},
      {"ValorTPV", [](const TDocumento& x) { return x.ValorTPV == 0; }},
      {"ContadorLineas", [](const TDocumento& x) { return x.ContadorLineas == 0; }},
      {"PORRECFINANCIERO", [](const TDocumento& x) { return x.PORRECFINANCIERO == 0; }},
      {"IMPORTERECFINANCIERO", [](const TDocumento& x) { return x.IMPORTERECFINANCIERO == 0; }},
      {"TOTAL", [](const TDocumento& x) { return x.TOTAL == 0; }},
      {"SINCRONIZADO", [](const TDocumento& x) { return !x.SINCRONIZADO; }},
      {"EFAC_ENVIADA", [](const TDocumento& x) { return !x.EFAC_ENVIADA; }},
      {"ID_TERMINAL", [](const TDocumento& x) { return x.ID_TERMINAL.empty(); }},
      {"FDIRECTA", [](const TDocumento& x) { return x.FDIRECTA == 0; }},
      {"TFIDE_MOV_PUNTOS", [](const TDocumento& x) { return x.TFIDE_MOV_PUNTOS == 0; }},
      {"TFIDE_NUMERO_", [](const TDocumento& x) { return x.TFIDE_NUMERO_.empty(); }},
      {"Contacto", [](const TDocumento& x) { return x.Contacto == nullptr; }},
      {"NombreClase", [](const TDocumento& x) { return x.NombreClase == "TDocumento"; }},
      {"NombreDocumento", [](const TDocumento& x) { return x.NombreDocumento.empty(); }},
      {"CodigoTipo", [](const TDocumento& x) { return x.CodigoTipo.empty(); }},
      {"FECHAFIRMA", [](const TDocumento& x) { return x.FECHAFIRMA == 0; }},
      {"Firma", [](const TDocumento& x) { return x.Firma == nullptr; }},
      {"Nuevo", [](const TDocumento& x) { return x.Nuevo; }},
      {"Modificado", [](const TDocumento& x) { return !x.Modificado; }},
      {"MueveStock", [](const TDocumento& x) { return !x.MueveStock; }},
      {"EsAlbaran", [](const TDocumento& x) { return !x.EsAlbaran; }},
      {"FACTURADO", [](const TDocumento& x) { return !x.FACTURADO; }},
      {"EsFactura", [](const TDocumento& x) { return !x.EsFactura; }},
      {"VALIDADO", [](const TDocumento& x) { return !x.VALIDADO; }},
      {"TieneServido", [](const TDocumento& x) { return !x.TieneServido; }},
      {"SERVIDO", [](const TDocumento& x) { return x.SERVIDO == 0; }},
      {"TienePedido", [](const TDocumento& x) { return !x.TienePedido; }},
      {"PEDIDO", [](const TDocumento& x) { return x.PEDIDO == 0; }},
      {"ENVIADO_EMAIL", [](const TDocumento& x) { return !x.ENVIADO_EMAIL; }},
      {"OnCambio", [](const TDocumento& x) { return !x.OnCambio; }},
      {"OnAntesCalcular", [](const TDocumento& x) { return !x.OnAntesCalcular; }},
  };
  // EXPECT does not stop the loop, so one run reports each wrong default by its field name.
  for (const auto& c : casos) EXPECT_TRUE(c.ok(d)) << c.campo;
}

// The values written differ from the defaults checked above, so a setter that did nothing would
// fail. They are read back only after the last setter has run, which also catches a setter that
// overwrites another's field.
TEST(DocumentoTest, AccessorsReadAndWriteOneFieldEach) {
  TDocPrueba d;
  d.SetCobrado(false);
  d.SetNumero(77);
  d.SetNuevo(false);
  d.SetModificado(true);
  d.SetMueveStock(true);
  d.SetStock(true);
  d.SetEsAlbaran(true);
  d.SetFacturado(true);
  d.SetEFacturado(true);
  d.SetEsFactura(true);
  d.SetValidado(true);
  d.SetTieneServido(true);
  d.SetServido(2);
  d.SetPorRecFinanciero(1.5);
  d.SetImporteRecFinanciero(3.25);
  d.SetTotal(99.99);
  d.SetTienePedido(true);
  d.SetPedido(1);
  d.SetSincronizado(true);
  d.SetEFacEnviada(true);
  d.SetEnviadoEmail(true);
  // The spaces around the text are deliberate: the setter must store it untrimmed.
  d.SetIdTerminal(" T1 ");
  // Negative points are stored as given, not clamped to zero.
  d.SetTFideMovPuntos(-4);
  d.SetTFideNumero("CARD-9");

  EXPECT_FALSE(d.GetCobrado());
  EXPECT_EQ(d.GetNumero(), 77);
  EXPECT_FALSE(d.GetNuevo());
  EXPECT_TRUE(d.GetModificado());
  EXPECT_TRUE(d.GetMueveStock());
  EXPECT_TRUE(d.GetStock());
  // Read straight from the field, as are the other values below that are not taken through a
  // getter.
  EXPECT_TRUE(d.EsAlbaran);
  EXPECT_TRUE(d.GetFacturado());
  EXPECT_TRUE(d.GetEFacturado());
  EXPECT_TRUE(d.EsFactura);
  EXPECT_TRUE(d.GetValidado());
  EXPECT_TRUE(d.GetTieneServido());
  EXPECT_EQ(d.GetServido(), 2);
  // The percentage and the amount are independent: setting 3.25 or the total afterwards must not
  // recalculate the 1.5.
  EXPECT_EQ(d.GetPorRecFinanciero(), 1.5);
  EXPECT_EQ(d.GetImporteRecFinanciero(), 3.25);
  // Exact comparison works because the same double is stored and read back with no rounding or
  // arithmetic between.
  EXPECT_EQ(d.TOTAL, 99.99);
  EXPECT_TRUE(d.GetTienePedido());
  EXPECT_EQ(d.GetPedido(), 1);
  EXPECT_TRUE(d.GetSincronizado());
  EXPECT_TRUE(d.GetEFacEnviada());
  EXPECT_TRUE(d.GetEnviadoEmail());
  EXPECT_EQ(d.ID_TERMINAL, " T1 ");
  EXPECT_EQ(d.TFIDE_MOV_PUNTOS, -4);
  EXPECT_EQ(d.GetTFideNumero(), "CARD-9");
  // Setters touch nothing else.
  EXPECT_EQ(d.ContadorLineas, 0);
  // Neither this field nor ContadorLineas is set above, so both must still have their default of
  // 0.
  EXPECT_EQ(d.FDIRECTA, 0);
}

TEST(DocumentoTest, CaptionPadsSeriesToFourAndNumberToSevenDigits) {
  struct Caso {
    int32_t serie, numero;
    const char* esperado;
  };
  // Number 25 gains five zeros to reach seven digits, and zero values still fill the full width.
  // The last row exceeds both widths, five digits against four and nine against seven, and must
  // lose nothing.
  const std::vector<Caso> casos = {
      {1, 25, "Prueba : 0001/0000025"},
      {0, 0, "Prueba : 0000/0000000"},
      {12345, 123456789, "Prueba : 12345/123456789"},
  };
  for (const auto& c : casos) {
    TDocPrueba d;
    // Written directly to the fields, so the caption must be built from their current values at
    // each call and not depend on a setter having run.
    d.Serie->SERIE_ = c.serie;
    d.Numero = c.numero;
    EXPECT_EQ(d.GetDescripcion(), c.esperado);
  }
}

// Gives the document something to free in each owned member before destroying it; the test has no
// expectations of its own, so without the sanitizer a leak would go unnoticed.
TEST(DocumentoTest, FreesItsSeriesAndSignatureThroughTheBase) {
  // Run under the address sanitizer: a leak or a double free fails the run.
  TDocumento* d = new TDocPrueba();
  // The vector object and its buffer are separate allocations, and both must go with the document.
  // The bytes are never interpreted here.
  d->Firma = std::make_unique<std::vector<uint8_t>>(std::vector<uint8_t>{0x89, 'P', 'N', 'G'});
  d->FECHAFIRMA = 45000.5;
  // Uses the series the constructor created, which the document must free itself.
  d->Serie->DESCRIPCION = "Serie general";
  // Deleting through the root pointer needs a virtual destructor in TDocumento; otherwise the
  // behaviour is undefined.
  delete d;
}

}  // namespace
}  // namespace qv::business
