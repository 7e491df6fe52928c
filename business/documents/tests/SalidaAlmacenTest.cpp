// The outgoing stock document: defaults, its copy (deep for the owned
// objects and the lines, leaving advances, invoice fields and state alone)
// and the ownership of its lines and advances.
#include "business/documents/SalidaAlmacen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Iva.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/documents/FacturaSalidaAlmacen.h"
#include "business/documents/Texto.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "business/treasury/FormaPago.h"
#include "business/treasury/VtoAnticipo.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {
namespace {

// Builds a line with one TTexto per string and hands it to doc. Both back links are set by hand:
// the line to its document, each text to the set that holds it. An empty textos gives a line
// without texts. The returned pointer is only for looking at the line: doc owns it, so the caller
// must not delete it, and it dangles once the document drops its lines.
TLineaAlmacen* NuevaLinea(TSalidaAlmacen& doc, const std::string& concepto,
                          const std::vector<std::string>& textos) {
  auto* l = new TLineaAlmacen();
  l->SalidaAlmacen = &doc;
  l->CONCEPTO = concepto;
  for (const auto& t : textos) {
    auto* texto = new TTexto();
    texto->TEXTO = t;
    texto->Conjunto = l->Textos.get();
    l->Textos->Lista.Add(texto);
  }
  doc.Lineas.Add(l);
  return l;
}

TEST(SalidaAlmacenTest, NewDocumentHasTheDefaults) {
  // The constructor stamps FECHA with the current time, so the exact value can't be known; the two
  // clock readings around it give the bounds it must fall between.
  const TDateTime antes = qv::Now();
  TSalidaAlmacen d;
  const TDateTime despues = qv::Now();
  EXPECT_EQ(d.NombreClase, "TSalidaAlmacen");
  EXPECT_FALSE(d.COBRADO);
  EXPECT_TRUE(d.MueveStock);
  EXPECT_TRUE(d.EsAlbaran);
  EXPECT_FALSE(d.EsFactura);
  EXPECT_TRUE(d.Nuevo);
  EXPECT_EQ(d.NUMBULTOS, 1);
  EXPECT_EQ(d.TIPO_, 0);
  EXPECT_EQ(d.Numero, 0);
  EXPECT_GE(d.FECHA, antes);
  EXPECT_LE(d.FECHA, despues);
  // The owned objects have unrelated types, so their addresses are cast to const void* to go
  // through one loop.
  for (const void* p : {static_cast<const void*>(d.Almacen.get()), static_cast<const void*>(d.Cliente.get()),
                        static_cast<const void*>(d.Vendedor.get()), static_cast<const void*>(d.IvaPortes.get()),
                        static_cast<const void*>(d.FormaPago.get()), static_cast<const void*>(d.Serie.get())}) {
    EXPECT_NE(p, nullptr);
  }
  // The one code here that starts at -1 and not at 0, so 0 must not be taken for its unset value.
  EXPECT_EQ(d.IvaPortes->Codigo, -1);
  EXPECT_TRUE(d.Lineas.Empty());
  EXPECT_TRUE(d.Anticipos.Empty());
  EXPECT_TRUE(d.AnticiposAplicados.Empty());
  EXPECT_EQ(d.Factura, nullptr);
  const std::vector<double> ceros = {d.TOTALIVA, d.TOTALRECARGO, d.IMPORTEDTO, d.PORDTO, d.PORTES,
                                     d.SUBTOTAL, d.TOTALBASE, d.IVAPORTES, d.RECPORTES, d.FECHAFAC,
                                     d.IMPRETENCION, d.TOTALTASAS, d.ANTICIPO, d.ANTICIPOTOTAL,
                                     d.TOTALIVA_TASAS, d.TOTALRECARGO_TASAS, d.BASE1, d.BASE2, d.BASE3,
                                     d.BASEEXENTA, d.IVA1, d.IVA2, d.IVA3, d.RECARGO1, d.RECARGO2,
                                     d.RECARGO3};
  // The list holds bare values without names, so a failure prints the zero-based position: amount
  // #0 is TOTALIVA and #16 is BASE1. Adding a field in the middle shifts the positions after it.
  for (size_t i = 0; i < ceros.size(); ++i) EXPECT_EQ(ceros[i], 0) << "amount #" << i;
  EXPECT_TRUE(d.NOMCLI.empty() && d.REFERENCIA.empty() && d.OBSERVACIONES.empty() && d.VENDEDOR_.empty());
  EXPECT_FALSE(d.FINALIZADO);
  EXPECT_EQ(d.NUMLINEAS + d.SERIEFAC_ + d.NUMEROFAC_, 0);
}

TEST(SalidaAlmacenTest, SettersAndCaption) {
  TSalidaAlmacen d;
  d.SetTipo(kTipoPedido);
  d.SetFecha(45000);
  d.SetNomCli("Cliente S.L.");
  d.SetNumBultos(3);
  d.SetPorDto(5);
  d.SetPortes(7.5);
  d.SetReferencia("WEB-1");
  d.SetSubtotal(100);
  d.SetObservaciones("Fragile");
  d.SetImpRetencion(1);
  d.SetTotalTasas(2);
  d.SetAnticipo(3);
  d.SetAnticipoTotal(4);
  d.SetFinalizado(true);
  d.SetTotalIvaTasas(0.5);
  d.SetTotalRecargoTasas(0.25);
  // The literal pins the number behind kTipoPedido, so a change to the constant fails here.
  EXPECT_EQ(d.TIPO_, 9);
  EXPECT_EQ(d.FECHA, 45000);
  EXPECT_EQ(d.NOMCLI, "Cliente S.L.");
  EXPECT_EQ(d.NUMBULTOS, 3);
  EXPECT_EQ(d.PORDTO, 5);
  EXPECT_EQ(d.PORTES, 7.5);
  EXPECT_EQ(d.REFERENCIA, "WEB-1");
  EXPECT_EQ(d.SUBTOTAL, 100);
  EXPECT_EQ(d.OBSERVACIONES, "Fragile");
  EXPECT_EQ(d.IMPRETENCION, 1);
  EXPECT_EQ(d.TOTALTASAS, 2);
  EXPECT_EQ(d.ANTICIPO, 3);
  EXPECT_EQ(d.ANTICIPOTOTAL, 4);
  EXPECT_TRUE(d.FINALIZADO);
  // 0.5 and 0.25 are exact in binary, so plain equality on doubles holds.
  EXPECT_EQ(d.TOTALIVA_TASAS, 0.5);
  EXPECT_EQ(d.TOTALRECARGO_TASAS, 0.25);

  d.Serie->SERIE_ = 3;
  d.Numero = 125;
  // The series is padded to four digits and the number to seven: 3 and 125 give 0003/0000125. The
  // type was set to kTipoPedido above, yet the caption still names a delivery note, so this class
  // does not derive it from TIPO_.
  EXPECT_EQ(d.GetDescripcion(), "Albarán de Venta : 0003/0000125");
}

// Holds the source document o, filled so that a copy can be told from a default: values differ
// from what a new document has, and the amounts differ from each other, so a field copied into the
// wrong place shows up as well as one forgotten. The tests copy from o, assign it to itself or
// empty it.
class SalidaAlmacenCopiaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    o.Almacen->Codigo = "A1";
    o.Cliente->CLIENTE_ = 42;
    o.Cliente->NOMBRE = "Cliente 42";
    o.Serie->SERIE_ = 3;
    o.IvaPortes->Codigo = 2;
    o.IvaPortes->Iva = 21;
    o.Vendedor->Nombre = "Ana";
    o.FormaPago->Codigo = 5;
    // Pointers to members let one loop fill the amounts. The last three rows, ANTICIPO,
    // ANTICIPOTOTAL and FECHAFAC, are set although the copy must skip them: with 0 in the source,
    // skipping and copying would look the same.
    for (auto [campo, valor] : std::vector<std::pair<double TSalidaAlmacen::*, double>>{
             {&TSalidaAlmacen::BASE1, 1},         {&TSalidaAlmacen::BASE2, 2},
             {&TSalidaAlmacen::BASE3, 3},         {&TSalidaAlmacen::BASEEXENTA, 4},
             {&TSalidaAlmacen::TOTALBASE, 5},     {&TSalidaAlmacen::TOTALIVA, 6},
             {&TSalidaAlmacen::TOTALRECARGO, 7},  {&TSalidaAlmacen::FECHA, 45001.25},
             {&TSalidaAlmacen::IMPORTEDTO, 8},    {&TSalidaAlmacen::IVA1, 9},
             {&TSalidaAlmacen::IVA2, 10},         {&TSalidaAlmacen::IVA3, 11},
             {&TSalidaAlmacen::PORDTO, 12},       {&TSalidaAlmacen::PORTES, 13},
             {&TSalidaAlmacen::IVAPORTES, 14},    {&TSalidaAlmacen::RECPORTES, 15},
             {&TSalidaAlmacen::RECARGO1, 16},     {&TSalidaAlmacen::RECARGO2, 17},
             {&TSalidaAlmacen::RECARGO3, 18},     {&TSalidaAlmacen::SUBTOTAL, 19},
             {&TSalidaAlmacen::IMPRETENCION, 20}, {&TSalidaAlmacen::TOTALTASAS, 21},
             {&TSalidaAlmacen::TOTALIVA_TASAS, 22}, {&TSalidaAlmacen::TOTALRECARGO_TASAS, 23},
             {&TSalidaAlmacen::ANTICIPO, 24},     {&TSalidaAlmacen::ANTICIPOTOTAL, 25},
             {&TSalidaAlmacen::FECHAFAC, 26}}) {
      o.*campo = valor;
    }
    o.IMPORTERECFINANCIERO = 27;
    o.PORRECFINANCIERO = 28;
    o.TOTAL = 29;
    o.VENDEDOR_ = "V1";
    o.NOMCLI = "Nombre";
    o.NUMBULTOS = 4;
    o.TIPO_ = kTipoAlbaran;
    o.Numero = 125;
    o.NUMLINEAS = 2;
    o.REFERENCIA = "REF";
    o.OBSERVACIONES = "Obs";
    o.FACTURADO = true;
    o.FINALIZADO = true;
    o.STOCK = true;
    o.COBRADO = true;
    // The two handlers add different amounts, 1 and 10, so the total tells which of them ran. Both
    // capture the fixture, as do their copies, so a copied document must not fire them after the
    // fixture is gone.
    o.OnCambio = [this](void*) { ++avisos; };
    o.OnAntesCalcular = [this](void*) { avisos += 10; };
    // Not copied:
    o.SERIEFAC_ = 9;
    o.NUMEROFAC_ = 99;
    o.ENVIADO_EMAIL = true;
    o.Nuevo = false;
    o.Modificado = true;
    o.Firma = std::make_unique<std::vector<uint8_t>>(3, uint8_t{7});
    // The lists take over these raw pointers; nothing in the fixture deletes them.
    o.Anticipos.Add(new TVtoAnticipoCobro());
    o.AnticiposAplicados.Add(new TVtoAnticipoCobro());
    NuevaLinea(o, "primera", {"t1", "t2"});
    NuevaLinea(o, "segunda", {});
  }

  TSalidaAlmacen o;
  int avisos = 0;
};

TEST_F(SalidaAlmacenCopiaTest, CopiesHeaderOwnedObjectsAndLinesDeep) {
  // Declared before d, so it is destroyed after it and the link set below stays valid for as long
  // as d lives.
  TFacturaSalidaAlmacen factura;
  auto d = std::make_unique<TSalidaAlmacen>();
  d->Factura = &factura;
  // Gives the target a line of its own beforehand, to show that the copy replaces lines and does
  // not append: three lines would remain otherwise.
  NuevaLinea(*d, "vieja", {"x"});
  *d = o;

  EXPECT_EQ(d->Almacen->Codigo, "A1");
  EXPECT_EQ(d->Cliente->CLIENTE_, 42);
  EXPECT_EQ(d->Cliente->NOMBRE, "Cliente 42");
  EXPECT_EQ(d->Serie->SERIE_, 3);
  EXPECT_EQ(d->IvaPortes->Codigo, 2);
  EXPECT_EQ(d->Vendedor->Nombre, "Ana");
  EXPECT_EQ(d->FormaPago->Codigo, 5);
  // Each owned object is the target's own.
  EXPECT_NE(d->Almacen.get(), o.Almacen.get());
  EXPECT_NE(d->Cliente.get(), o.Cliente.get());
  EXPECT_NE(d->Serie.get(), o.Serie.get());

  // Names go with the members so that a failure says which field was missed. A new amount that the
  // copy must carry belongs both here and in SetUp; without a value there, the check would compare
  // two zeros.
  const std::vector<std::pair<const char*, double TSalidaAlmacen::*>> copiados = {
      {"BASE1", &TSalidaAlmacen::BASE1},           {"BASE2", &TSalidaAlmacen::BASE2},
      {"BASE3", &TSalidaAlmacen::BASE3},           {"BASEEXENTA", &TSalidaAlmacen::BASEEXENTA},
      {"TOTALBASE", &TSalidaAlmacen::TOTALBASE},   {"TOTALIVA", &TSalidaAlmacen::TOTALIVA},
      {"TOTALRECARGO", &TSalidaAlmacen::TOTALRECARGO}, {"FECHA", &TSalidaAlmacen::FECHA},
      {"IMPORTEDTO", &TSalidaAlmacen::IMPORTEDTO}, {"IVA1", &TSalidaAlmacen::IVA1},
      {"IVA2", &TSalidaAlmacen::IVA2},             {"IVA3", &TSalidaAlmacen::IVA3},
      {"PORDTO", &TSalidaAlmacen::PORDTO},         {"PORTES", &TSalidaAlmacen::PORTES},
      {"IVAPORTES", &TSalidaAlmacen::IVAPORTES},   {"RECPORTES", &TSalidaAlmacen::RECPORTES},
      {"RECARGO1", &TSalidaAlmacen::RECARGO1},     {"RECARGO2", &TSalidaAlmacen::RECARGO2},
      {"RECARGO3", &TSalidaAlmacen::RECARGO3},     {"SUBTOTAL", &TSalidaAlmacen::SUBTOTAL},
      {"IMPRETENCION", &TSalidaAlmacen::IMPRETENCION}, {"TOTALTASAS", &TSalidaAlmacen::TOTALTASAS},
      {"TOTALIVA_TASAS", &TSalidaAlmacen::TOTALIVA_TASAS},
      {"TOTALRECARGO_TASAS", &TSalidaAlmacen::TOTALRECARGO_TASAS},
  };
  // unique_ptr has no ->* operator, hence the get().
  for (const auto& [nombre, campo] : copiados) EXPECT_EQ(d.get()->*campo, o.*campo) << nombre;
  EXPECT_EQ(d->IMPORTERECFINANCIERO, 27);
  EXPECT_EQ(d->PORRECFINANCIERO, 28);
  EXPECT_EQ(d->TOTAL, 29);
  EXPECT_EQ(d->VENDEDOR_, "V1");
  EXPECT_EQ(d->NOMCLI, "Nombre");
  EXPECT_EQ(d->NUMBULTOS, 4);
  EXPECT_EQ(d->TIPO_, 10);
  EXPECT_EQ(d->Numero, 125);
  EXPECT_EQ(d->NUMLINEAS, 2);
  EXPECT_EQ(d->REFERENCIA, "REF");
  EXPECT_EQ(d->OBSERVACIONES, "Obs");
  EXPECT_TRUE(d->FACTURADO && d->FINALIZADO && d->STOCK && d->COBRADO);
  ASSERT_TRUE(d->OnCambio && d->OnAntesCalcular);
  d->OnCambio(nullptr);
  d->OnAntesCalcular(nullptr);
  // 1 from OnCambio plus 10 from OnAntesCalcular: each copied handler ran once and reached the
  // fixture's counter.
  EXPECT_EQ(avisos, 11);

  // Left alone: advances, their amounts, the invoice fields, the e-mail
  // flag, the signature and the state flags.
  EXPECT_EQ(d->ANTICIPO, 0);
  EXPECT_EQ(d->ANTICIPOTOTAL, 0);
  EXPECT_EQ(d->FECHAFAC, 0);
  EXPECT_EQ(d->SERIEFAC_, 0);
  EXPECT_EQ(d->NUMEROFAC_, 0);
  // The source has no invoice, so a copied link would be null here.
  EXPECT_EQ(d->Factura, &factura);
  EXPECT_FALSE(d->ENVIADO_EMAIL);
  EXPECT_EQ(d->Firma, nullptr);
  // The source holds the opposite of both flags, Nuevo false and Modificado true, so these are the
  // target's own values.
  EXPECT_TRUE(d->Nuevo);
  EXPECT_FALSE(d->Modificado);
  EXPECT_TRUE(d->Anticipos.Empty());
  EXPECT_TRUE(d->AnticiposAplicados.Empty());

  // The old line is gone; the copies are new objects owned by the target.
  ASSERT_EQ(d->Lineas.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    TLineaAlmacen* copia = d->Lineas[i];
    EXPECT_NE(copia, o.Lineas[i]);
    EXPECT_EQ(copia->CONCEPTO, o.Lineas[i]->CONCEPTO);
    // The back link must name the new document; one copied as it stands would still lead to o and
    // dangle once o is gone.
    EXPECT_EQ(copia->SalidaAlmacen, d.get());
    EXPECT_EQ(copia->EntradaAlmacen, nullptr);
  }
  ASSERT_EQ(d->Lineas[0]->Textos->Lista.Count(), 2);
  EXPECT_EQ(d->Lineas[0]->Textos->Lista[1]->TEXTO, "t2");

  // Emptying the source leaves the copy whole (the sanitizer watches).
  o.LimpiarLineas();
  EXPECT_EQ(d->Lineas[0]->CONCEPTO, "primera");
  EXPECT_EQ(d->Lineas[0]->Textos->Lista[0]->TEXTO, "t1");
  // Unlinks the invoice, which is a local of this test, so that d's destructor finds none.
  d->Factura = nullptr;
}

TEST_F(SalidaAlmacenCopiaTest, LinkedEntriesOfCopiedLinesGetShellsOfTheirOwn) {
  // A line of the source linked to an order line: the entry's document is a
  // shell that the line frees with the entry.
  auto* entrada = new TLineaAlmacen();
  // The shell carries just type, series and number, the three values checked on the copy below.
  auto* cascaron = new TSalidaAlmacen();
  cascaron->TIPO_ = kTipoPedido;
  cascaron->Serie->SERIE_ = 2;
  cascaron->Numero = 7;
  entrada->SalidaAlmacen = cascaron;
  // From here the line owns the entry and, through it, the shell, so the test deletes neither.
  o.Lineas[0]->Referencias.Add(entrada);

  auto d = std::make_unique<TSalidaAlmacen>();
  *d = o;
  ASSERT_EQ(d->Lineas[0]->Referencias.Count(), 1);
  const TLineaAlmacen* copia = d->Lineas[0]->Referencias[0];
  EXPECT_NE(copia, entrada);
  ASSERT_NE(copia->SalidaAlmacen, nullptr);
  // Sharing the source's shell would have both lines free it, hence a new object with equal
  // values.
  EXPECT_NE(copia->SalidaAlmacen, cascaron);
  EXPECT_EQ(copia->SalidaAlmacen->TIPO_, kTipoPedido);
  EXPECT_EQ(copia->SalidaAlmacen->Serie->SERIE_, 2);
  EXPECT_EQ(copia->SalidaAlmacen->Numero, 7);

  // Copying again replaces the lines; then the source goes first and the
  // copy after it, each freeing its own shells once (the sanitizer watches).
  *d = o;
  // Frees entrada and cascaron along with the source lines, so both pointers dangle from here on;
  // the copy must still read 7 from its own shell.
  o.LimpiarLineas();
  EXPECT_EQ(d->Lineas[0]->Referencias[0]->SalidaAlmacen->Numero, 7);
  d.reset();
}

TEST_F(SalidaAlmacenCopiaTest, SelfCopyKeepsEverything) {
  // The reference names the same object and avoids the compiler warning that a literal o = o can
  // raise. A copy that emptied the target's lines before reading the source would leave none here.
  TSalidaAlmacen& mismo = o;
  o = mismo;
  EXPECT_EQ(o.Lineas.Count(), 2);
  // The copy does not carry advances, so in a self copy the existing one must neither be dropped
  // nor doubled.
  EXPECT_EQ(o.Anticipos.Count(), 1);
  EXPECT_EQ(o.Numero, 125);
}

TEST_F(SalidaAlmacenCopiaTest, ClearingListsAndDestroyingThroughTheBaseFreeEverything) {
  o.LimpiarAnticipos();
  EXPECT_TRUE(o.Anticipos.Empty());
  // The two advance lists are cleared separately: emptying the first leaves the other's single
  // entry in place.
  EXPECT_EQ(o.AnticiposAplicados.Count(), 1);
  o.LimpiarAnticiposAplicados();
  EXPECT_TRUE(o.AnticiposAplicados.Empty());
  o.LimpiarLineas();
  EXPECT_TRUE(o.Lineas.Empty());

  // A full document freed through the root class: lines with texts, both
  // advance lists, a signature (a leak or double free fails the run).
  std::unique_ptr<TDocumento> doc = std::make_unique<TSalidaAlmacen>();
  // The cast is valid because the object was created as a TSalidaAlmacen just above. s is only a
  // view; doc keeps the ownership.
  auto& s = static_cast<TSalidaAlmacen&>(*doc);
  NuevaLinea(s, "a", {"1", "2", "3"});
  // An own advance points back to the document that holds it, unowned.
  auto* anticipo = new TVtoAnticipoCobro();
  // A plain back pointer: if the advance tried to free its document, destroying doc would free it
  // twice.
  anticipo->Documento = &s;
  s.Anticipos.Add(anticipo);
  s.AnticiposAplicados.Add(new TVtoAnticipoCobro());
  s.Firma = std::make_unique<std::vector<uint8_t>>(1, uint8_t{1});
  // Deletes through TDocumento, which needs a virtual destructor for the derived members to be
  // released. s and anticipo dangle afterwards.
  doc.reset();
}

}  // namespace
}  // namespace qv::business
