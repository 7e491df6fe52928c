// The incoming stock document: defaults, the type accessors and its copy,
// which differs from the outgoing one in what it leaves alone.
#include "business/documents/EntradaAlmacen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Iva.h"
#include "business/commercial/Vendedor.h"
#include "business/documents/FacturaEntradaAlmacen.h"
#include "business/documents/Texto.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "business/purchases/Proveedor.h"
#include "business/treasury/FormaPago.h"
#include "business/treasury/VtoAnticipo.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {
namespace {

TLineaAlmacen* NuevaLinea(TEntradaAlmacen& doc, const std::string& concepto, const std::string& texto) {
  auto* l = new TLineaAlmacen();
  l->EntradaAlmacen = &doc;
  l->CONCEPTO = concepto;
  auto* t = new TTexto();
  t->TEXTO = texto;
  t->Conjunto = l->Textos.get();
  l->Textos->Lista.Add(t);
  doc.Lineas.Add(l);
  return l;
}

TEST(EntradaAlmacenTest, NewDocumentHasTheDefaults) {
  const TDateTime antes = qv::Now();
  TEntradaAlmacen d;
  EXPECT_EQ(d.NombreClase, "TEntradaAlmacen");
  EXPECT_FALSE(d.COBRADO);
  EXPECT_TRUE(d.MueveStock);
  EXPECT_TRUE(d.EsAlbaran);
  EXPECT_TRUE(d.Nuevo);
  EXPECT_EQ(d.NUMBULTOS, 1);
  EXPECT_GE(d.FECHA, antes);
  EXPECT_LE(d.FECHA, qv::Now());
  EXPECT_TRUE(d.Almacen && d.Proveedor && d.Vendedor && d.IvaPortes && d.IvaImpEspecial && d.FormaPago &&
              d.Serie);
  EXPECT_EQ(d.IvaPortes->Codigo, -1);
  EXPECT_EQ(d.IvaImpEspecial->Codigo, -1);
  EXPECT_TRUE(d.Lineas.Empty() && d.Anticipos.Empty() && d.AnticiposAplicados.Empty());
  EXPECT_EQ(d.Factura, nullptr);
  const std::vector<double> ceros = {
      d.TOTALIVA,  d.TOTALRECARGO, d.IMPORTEDTO, d.PORDTO, d.PORTES, d.SUBTOTAL, d.TOTALBASE,
      d.IVAPORTES, d.RECPORTES, d.FECHAFAC, d.IMPRETENCION, d.TOTALTASAS, d.PORIMPESPECIAL,
      d.TOTALIMPESPECIAL, d.IMPIVAIMPESPECIAL, d.RECIMPESPECIAL, d.ANTICIPO, d.ANTICIPOTOTAL,
      d.TOTALIVA_TASAS, d.TOTALRECARGO_TASAS, d.BASE1, d.BASE2, d.BASE3, d.BASEEXENTA, d.IVA1,
      d.IVA2, d.IVA3, d.RECARGO1, d.RECARGO2, d.RECARGO3};
  for (size_t i = 0; i < ceros.size(); ++i) EXPECT_EQ(ceros[i], 0) << "amount #" << i;
  EXPECT_EQ(d.TIPO_ + d.NUMLINEAS + d.SERIEFAC_ + d.FACTURA_, 0);
  EXPECT_TRUE(d.NOMPROVEEDOR.empty() && d.REFERENCIA.empty() && d.OBSERVACIONES.empty() &&
              d.VENDEDOR_.empty());
}

TEST(EntradaAlmacenTest, TypeAccessorsSettersAndCaption) {
  TEntradaAlmacen d;
  d.SetTipo(kTipoPedido);
  EXPECT_EQ(d.GetTipo(), 9);
  EXPECT_EQ(d.TIPO_, 9);
  d.SetFecha(45000);
  d.SetNomProveedor("Proveedor S.A.");
  d.SetNumBultos(2);
  d.SetPorDto(5);
  d.SetPortes(6);
  d.SetObservaciones("Obs");
  d.SetAnticipo(7);
  d.SetAnticipoTotal(8);
  d.SetFinalizado(true);
  EXPECT_EQ(d.FECHA, 45000);
  EXPECT_EQ(d.NOMPROVEEDOR, "Proveedor S.A.");
  EXPECT_EQ(d.NUMBULTOS, 2);
  EXPECT_EQ(d.PORDTO, 5);
  EXPECT_EQ(d.PORTES, 6);
  EXPECT_EQ(d.OBSERVACIONES, "Obs");
  EXPECT_EQ(d.ANTICIPO, 7);
  EXPECT_EQ(d.ANTICIPOTOTAL, 8);
  EXPECT_TRUE(d.FINALIZADO);
  d.Serie->SERIE_ = 1;
  d.Numero = 25;
  EXPECT_EQ(d.GetDescripcion(), "Albarán de Compra : 0001/0000025");
}

TEST(EntradaAlmacenTest, CopyKeepsItsOwnNotesAndSpecialTaxPercentage) {
  TEntradaAlmacen o;
  o.Almacen->Codigo = "A2";
  o.Proveedor->PROVEEDOR_ = "P1";
  o.Serie->SERIE_ = 4;
  o.IvaPortes->Codigo = 1;
  o.IvaImpEspecial->Codigo = 3;
  o.Vendedor->Nombre = "Luis";
  o.FormaPago->Codigo = 2;
  o.NOMPROVEEDOR = "Prov";
  o.TIPO_ = kTipoAlbaran;
  o.Numero = 8;
  o.FECHA = 45010;
  o.TOTAL = 121;
  o.TOTALBASE = 100;
  o.TOTALIVA = 21;
  o.IMPRETENCION = 1;
  o.TOTALTASAS = 2;
  o.TOTALIVA_TASAS = 3;
  o.TOTALRECARGO_TASAS = 4;
  o.TOTALIMPESPECIAL = 5;
  o.IMPIVAIMPESPECIAL = 6;
  o.RECIMPESPECIAL = 7;
  o.REFERENCIA = "R";
  o.FACTURADO = o.FINALIZADO = o.STOCK = o.COBRADO = true;
  o.OBSERVACIONES = "del origen";
  o.PORIMPESPECIAL = 9;
  o.ANTICIPO = 10;
  o.ANTICIPOTOTAL = 11;
  o.SERIEFAC_ = 1;
  o.FACTURA_ = 2;
  o.FECHAFAC = 45011;
  o.Anticipos.Add(new TVtoAnticipoPago());
  NuevaLinea(o, "l1", "texto");

  TFacturaEntradaAlmacen factura;
  TEntradaAlmacen d;
  d.OBSERVACIONES = "del destino";
  d.PORIMPESPECIAL = 1;
  d.Factura = &factura;
  d = o;

  EXPECT_EQ(d.Almacen->Codigo, "A2");
  EXPECT_EQ(d.Proveedor->PROVEEDOR_, "P1");
  EXPECT_NE(d.Proveedor.get(), o.Proveedor.get());
  EXPECT_EQ(d.Serie->SERIE_, 4);
  EXPECT_EQ(d.IvaPortes->Codigo, 1);
  EXPECT_EQ(d.IvaImpEspecial->Codigo, 3);
  EXPECT_EQ(d.Vendedor->Nombre, "Luis");
  EXPECT_EQ(d.FormaPago->Codigo, 2);
  EXPECT_EQ(d.NOMPROVEEDOR, "Prov");
  EXPECT_EQ(d.GetTipo(), 10);
  EXPECT_EQ(d.Numero, 8);
  EXPECT_EQ(d.FECHA, 45010);
  EXPECT_EQ(d.TOTAL, 121);
  EXPECT_EQ(d.TOTALBASE, 100);
  EXPECT_EQ(d.TOTALIVA, 21);
  EXPECT_EQ(d.IMPRETENCION, 1);
  EXPECT_EQ(d.TOTALTASAS, 2);
  EXPECT_EQ(d.TOTALIVA_TASAS, 3);
  EXPECT_EQ(d.TOTALRECARGO_TASAS, 4);
  EXPECT_EQ(d.TOTALIMPESPECIAL, 5);
  EXPECT_EQ(d.IMPIVAIMPESPECIAL, 6);
  EXPECT_EQ(d.RECIMPESPECIAL, 7);
  EXPECT_EQ(d.REFERENCIA, "R");
  EXPECT_TRUE(d.FACTURADO && d.FINALIZADO && d.STOCK && d.COBRADO);
  // Kept from before the copy.
  EXPECT_EQ(d.OBSERVACIONES, "del destino");
  EXPECT_EQ(d.PORIMPESPECIAL, 1);
  EXPECT_EQ(d.ANTICIPO, 0);
  EXPECT_EQ(d.ANTICIPOTOTAL, 0);
  EXPECT_EQ(d.SERIEFAC_ + d.FACTURA_, 0);
  EXPECT_EQ(d.FECHAFAC, 0);
  EXPECT_EQ(d.Factura, &factura);
  EXPECT_TRUE(d.Anticipos.Empty());
  // Lines: new objects that belong to the target on the purchase side.
  ASSERT_EQ(d.Lineas.Count(), 1);
  EXPECT_NE(d.Lineas[0], o.Lineas[0]);
  EXPECT_EQ(d.Lineas[0]->EntradaAlmacen, &d);
  EXPECT_EQ(d.Lineas[0]->SalidaAlmacen, nullptr);
  o.LimpiarLineas();
  EXPECT_EQ(d.Lineas[0]->Textos->Lista[0]->TEXTO, "texto");
  d.Factura = nullptr;
}

// The rest of the header that the copy takes, each member with its own
// value so that a member left out or crossed with another shows.
TEST(EntradaAlmacenTest, CopyTakesEveryListedHeaderField) {
  const std::vector<std::pair<const char*, double TEntradaAlmacen::*>> importes = {
      {"BASE1", &TEntradaAlmacen::BASE1},         {"BASE2", &TEntradaAlmacen::BASE2},
      {"BASE3", &TEntradaAlmacen::BASE3},         {"BASEEXENTA", &TEntradaAlmacen::BASEEXENTA},
      {"TOTALRECARGO", &TEntradaAlmacen::TOTALRECARGO}, {"IMPORTEDTO", &TEntradaAlmacen::IMPORTEDTO},
      {"IVA1", &TEntradaAlmacen::IVA1},           {"IVA2", &TEntradaAlmacen::IVA2},
      {"IVA3", &TEntradaAlmacen::IVA3},           {"PORDTO", &TEntradaAlmacen::PORDTO},
      {"PORTES", &TEntradaAlmacen::PORTES},       {"IVAPORTES", &TEntradaAlmacen::IVAPORTES},
      {"RECPORTES", &TEntradaAlmacen::RECPORTES}, {"RECARGO1", &TEntradaAlmacen::RECARGO1},
      {"RECARGO2", &TEntradaAlmacen::RECARGO2},   {"RECARGO3", &TEntradaAlmacen::RECARGO3},
      {"SUBTOTAL", &TEntradaAlmacen::SUBTOTAL},
  };
  TEntradaAlmacen o;
  double valor = 1;
  for (const auto& [nombre, campo] : importes) o.*campo = valor++;
  o.IMPORTERECFINANCIERO = 31;
  o.PORRECFINANCIERO = 32;
  o.VENDEDOR_ = "V9";
  o.NUMBULTOS = 5;
  o.NUMLINEAS = 6;
  int avisos = 0;
  o.OnCambio = [&avisos](void*) { ++avisos; };
  o.OnAntesCalcular = [&avisos](void*) { avisos += 10; };
  // Left alone by the copy.
  o.ENVIADO_EMAIL = true;
  o.Nuevo = false;
  o.Modificado = true;
  o.Firma = std::make_unique<std::vector<uint8_t>>(2, uint8_t{5});

  TEntradaAlmacen d;
  d = o;
  valor = 1;
  for (const auto& [nombre, campo] : importes) EXPECT_EQ(d.*campo, valor++) << nombre;
  EXPECT_EQ(d.IMPORTERECFINANCIERO, 31);
  EXPECT_EQ(d.PORRECFINANCIERO, 32);
  EXPECT_EQ(d.VENDEDOR_, "V9");
  EXPECT_EQ(d.NUMBULTOS, 5);
  EXPECT_EQ(d.NUMLINEAS, 6);
  ASSERT_TRUE(d.OnCambio && d.OnAntesCalcular);
  d.OnCambio(nullptr);
  d.OnAntesCalcular(nullptr);
  EXPECT_EQ(avisos, 11);
  EXPECT_FALSE(d.ENVIADO_EMAIL);
  EXPECT_TRUE(d.Nuevo);
  EXPECT_FALSE(d.Modificado);
  EXPECT_EQ(d.Firma, nullptr);
}

TEST(EntradaAlmacenTest, LinkedEntriesOfCopiedLinesGetShellsOfTheirOwn) {
  auto o = std::make_unique<TEntradaAlmacen>();
  TLineaAlmacen* linea = NuevaLinea(*o, "l1", "t");
  auto* entrada = new TLineaAlmacen();
  auto* cascaron = new TEntradaAlmacen();
  cascaron->SetTipo(kTipoPedido);
  cascaron->Serie->SERIE_ = 3;
  cascaron->Numero = 11;
  entrada->EntradaAlmacen = cascaron;
  linea->Referencias.Add(entrada);

  TEntradaAlmacen d;
  d = *o;
  ASSERT_EQ(d.Lineas[0]->Referencias.Count(), 1);
  TEntradaAlmacen* copia = d.Lineas[0]->Referencias[0]->EntradaAlmacen;
  ASSERT_NE(copia, nullptr);
  EXPECT_NE(copia, cascaron);
  EXPECT_EQ(copia->GetTipo(), kTipoPedido);
  EXPECT_EQ(copia->Serie->SERIE_, 3);
  EXPECT_EQ(copia->Numero, 11);
  // The source goes first; the copy keeps its own shell.
  o.reset();
  EXPECT_EQ(d.Lineas[0]->Referencias[0]->EntradaAlmacen->Numero, 11);
}

TEST(EntradaAlmacenTest, DestroyingThroughTheBaseFreesLinesAndAdvances) {
  std::unique_ptr<TDocumento> doc = std::make_unique<TEntradaAlmacen>();
  auto& e = static_cast<TEntradaAlmacen&>(*doc);
  NuevaLinea(e, "a", "1");
  NuevaLinea(e, "b", "2");
  e.Anticipos.Add(new TVtoAnticipoPago());
  e.AnticiposAplicados.Add(new TVtoAnticipoPago());
  e.LimpiarAnticipos();
  EXPECT_TRUE(e.Anticipos.Empty());
  EXPECT_EQ(e.AnticiposAplicados.Count(), 1);
  // An own advance points back to the document that holds it, unowned.
  auto* anticipo = new TVtoAnticipoPago();
  anticipo->Documento = &e;
  e.Anticipos.Add(anticipo);
  doc.reset();
}

}  // namespace
}  // namespace qv::business
