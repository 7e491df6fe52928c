/*
 * Checks what a TLineaVenta holds when new, how its kitchen flag drives the units sent and, above
 * all, what assigning one line to another copies, shares or leaves alone. Three tables of member
 * pointers carry much of this: the same lists check the defaults, fill a source line in Llenar()
 * and compare the copy with it. Owned parts must end up as separate objects of the right class,
 * while the documents and the cancelled line stay the same pointers in both lines. The tests share
 * only these constant tables, so their order does not matter.
 */
#include "business/lines/LineaVenta.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Bono.h"
#include "business/catalogue/Combinado.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/commercial/OfertaDto.h"
#include "business/commercial/Pack.h"
#include "business/commercial/Vendedor.h"
#include "business/documents/EntradaAlmacen.h"
#include "business/documents/SalidaAlmacen.h"
#include "business/pos/MenuTPV.h"
#include "business/purchases/Proveedor.h"

namespace qv::business::testing {
namespace {

// Pairs a member pointer with its name, so that one loop can visit many fields and a failed check
// still says which field it was. The member type must match exactly, hence one struct for each
// field type.
struct Real {
  const char* nombre;
  double TLineaVenta::*campo;
};
struct Entero {
  const char* nombre;
  int32_t TLineaVenta::*campo;
};
struct Marca {
  const char* nombre;
  bool TLineaVenta::*campo;
};

// A field listed here is at once expected to be 0 in a new line, filled by Llenar() and expected
// in the copy, so a field that the assignment does not carry must stay out. The static is built on
// the first call and the returned reference stays valid afterwards.
const std::vector<Real>& Reales() {
  static const std::vector<Real> t = {
      {"CANTIDAD", &TLineaVenta::CANTIDAD},
      {"PRECIO", &TLineaVenta::PRECIO},
      {"BASE", &TLineaVenta::BASE},
      {"IMPORTETOTAL", &TLineaVenta::IMPORTETOTAL},
      {"DTO", &TLineaVenta::DTO},
      {"IMPDTO", &TLineaVenta::IMPDTO},
      {"IMPORTEDTO", &TLineaVenta::IMPORTEDTO},
      {"HORA", &TLineaVenta::HORA},
      {"IVA", &TLineaVenta::IVA},
      {"IMPORTEIVA", &TLineaVenta::IMPORTEIVA},
      {"RECARGO", &TLineaVenta::RECARGO},
      {"IMPORTERECARGO", &TLineaVenta::IMPORTERECARGO},
      {"UDS_COMANDA", &TLineaVenta::UDS_COMANDA},
      {"CAJAS", &TLineaVenta::CAJAS},
      {"PORCOMI", &TLineaVenta::PORCOMI},
      {"IMPCOMI", &TLineaVenta::IMPCOMI},
  };
  return t;
}

// Integers that the copy carries (NUM_LIN apart: it starts at -1).
const std::vector<Entero>& Enteros() {
  static const std::vector<Entero> t = {
      {"BULTOSLIN", &TLineaVenta::BULTOSLIN},
      {"SERIE_TICKET", &TLineaVenta::SERIE_TICKET},
      {"NUM_TICKET", &TLineaVenta::NUM_TICKET},
      {"TFIDE_PUNTOS_CANJEADOS", &TLineaVenta::TFIDE_PUNTOS_CANJEADOS},
      {"CITA_", &TLineaVenta::CITA_},
  };
  return t;
}

// Flags that the copy carries (EsMenu and AfectadaOferta apart).
const std::vector<Marca>& Marcas() {
  static const std::vector<Marca> t = {
      {"PARTEDEMENU", &TLineaVenta::PARTEDEMENU},
      {"EsKit", &TLineaVenta::EsKit},
      {"ENOFERTA", &TLineaVenta::ENOFERTA},
      {"INVITACION", &TLineaVenta::INVITACION},
      {"COMANDAIMPRESA", &TLineaVenta::COMANDAIMPRESA},
      {"TieneTicket", &TLineaVenta::TieneTicket},
      {"Aparcada", &TLineaVenta::Aparcada},
  };
  return t;
}

TEST(LineaVentaTest, NewLineHasItsArticleWithFiveOwnReferencesAndNothingElse) {
  TLineaVenta l;
  // These two are assertions because the checks below go through the article pointer; a null one
  // has to end the test instead of crashing it.
  ASSERT_NE(l.Articulo, nullptr);
  ASSERT_NE(l.Vendedor, nullptr);
  EXPECT_NE(l.Articulo->SubFamilia, nullptr);
  EXPECT_NE(l.Articulo->Familia, nullptr);
  EXPECT_NE(l.Articulo->Iva, nullptr);
  EXPECT_NE(l.Articulo->Magnitud, nullptr);
  EXPECT_NE(l.Articulo->Proveedor, nullptr);
  // The subfamily points to the very same family object as the article, not to an equal one, so a
  // code set through either path is seen through both.
  EXPECT_EQ(l.Articulo->SubFamilia->Familia, l.Articulo->Familia);
  EXPECT_EQ(l.MenuTPV, nullptr);
  EXPECT_EQ(l.Kit, nullptr);
  EXPECT_EQ(l.Oferta, nullptr);
  EXPECT_EQ(l.LineaAnulada, nullptr);
  EXPECT_EQ(l.DocumentoVenta, nullptr);
  EXPECT_EQ(l.DocumentoCompra, nullptr);
  EXPECT_EQ(l.NUM_LIN, -1);
  for (const auto& r : Reales()) EXPECT_EQ(l.*(r.campo), 0.0) << r.nombre;
  for (const auto& e : Enteros()) EXPECT_EQ(l.*(e.campo), 0) << e.nombre;
  for (const auto& m : Marcas()) EXPECT_FALSE(l.*(m.campo)) << m.nombre;
  EXPECT_FALSE(l.EsMenu);
  EXPECT_FALSE(l.AfectadaOferta);
  EXPECT_EQ(l.RAPEL_GENERADO, 0.0);
  EXPECT_EQ(l.RAPEL_CODIGO, 0);
  EXPECT_EQ(l.ORDENVIADO, 0);
  EXPECT_EQ(l.LIN_ANULADA, 0);
  EXPECT_EQ(l.CONCEPTO, "");
  EXPECT_EQ(l.COMENTARIO, "");
  EXPECT_EQ(l.CODBARRAS, "");
  EXPECT_EQ(l.GetIdTerminalLin(), "");
}

TEST(LineaVentaTest, KitchenPrintedFlagSetsTheUnitsSent) {
  TLineaVenta l;
  // The quantity goes in first because setting the flag takes the units sent from it: 4 here, then
  // back to 0 when the flag is cleared.
  l.SetCantidad(4);
  l.SetComandaImpresa(true);
  EXPECT_TRUE(l.COMANDAIMPRESA);
  EXPECT_EQ(l.UDS_COMANDA, 4);
  l.SetComandaImpresa(false);
  EXPECT_FALSE(l.COMANDAIMPRESA);
  EXPECT_EQ(l.UDS_COMANDA, 0);
}

// A line with every copied field set, a salesperson, an offer and a kit.
void Llenar(TLineaVenta& l, TDocumento* venta, TDocumento* compra, TLineaVenta* anulada) {
  // Writes through the objects the line's constructor created and replaces none of them, so the
  // line must be freshly built, with its article references in place.
  l.Articulo->Codigo = "ART1";
  l.Articulo->Nombre = "Balón";
  l.Articulo->SubFamilia->SetCodigo("SF");
  l.Articulo->Familia->SetCodigo("FA");
  l.Articulo->Iva->SetCodigo(3);
  l.Articulo->Magnitud->SetCodigo("KG");
  l.Articulo->Proveedor->SetCodigo("PRV");
  l.Vendedor->Nombre = "Ana";
  l.NUM_LIN = 6;
  int i = 1;
  // Each number gets its own value, so a copy that mixed up two fields would show. The 16 reals
  // run from 10.5 (CANTIDAD) to 168 (IMPCOMI); the counter then goes on at 17, which gives the
  // integers 117 (BULTOSLIN) to 121 (CITA_).
  for (const auto& r : Reales()) l.*(r.campo) = 10.5 * i++;
  for (const auto& e : Enteros()) l.*(e.campo) = 100 + i++;
  for (const auto& m : Marcas()) l.*(m.campo) = true;
  l.CONCEPTO = "concepto";
  l.COMENTARIO = "comentario";
  l.CODBARRAS = "8400000000001";
  // These two are copied as well but are not in Enteros(), so they are set and compared by hand.
  l.ORDENVIADO = 1;
  l.LIN_ANULADA = 1;
  l.SetIdTerminalLin("TPV-2");
  // The line keeps these as plain pointers and does not free them; the caller owns the objects and
  // must keep them alive as long as the line uses them.
  l.DocumentoVenta = venta;
  l.DocumentoCompra = compra;
  l.LineaAnulada = anulada;
  // The assignment is expected to skip these three. They get values other than the defaults so
  // that the copy test can tell a skipped field from a copied one.
  l.RAPEL_GENERADO = 3.5;
  l.RAPEL_CODIGO = 9;
  l.AfectadaOferta = true;
}

TEST(LineaVentaTest, CopyIsDeepForOwnedObjectsAndSharesTheDocumentsAndCancelledLine) {
  // The shared objects are declared before the lines, so they are destroyed after them and the
  // pointers never outlive their targets.
  TSalidaAlmacen venta;
  TEntradaAlmacen compra;
  TLineaVenta anulada;
  TLineaVenta a;
  Llenar(a, &venta, &compra, &anulada);
  auto oferta = std::make_unique<TOfertaXY>();
  oferta->SetCodigo(77);
  oferta->SetCodigoPromocion("PROMO");
  a.Oferta = std::move(oferta);

  TLineaVenta b;
  // Remembers the target's own subfamily before the assignment, to prove afterwards that it was
  // filled in place and not swapped for another object.
  TSubFamilia* propia = b.Articulo->SubFamilia;
  b = a;

  // The article is copied into the target's own article and references.
  EXPECT_NE(b.Articulo.get(), a.Articulo.get());
  EXPECT_EQ(b.Articulo->Codigo, "ART1");
  EXPECT_EQ(b.Articulo->Nombre, "Balón");
  EXPECT_EQ(b.Articulo->SubFamilia, propia);
  EXPECT_EQ(b.Articulo->SubFamilia->Codigo, "SF");
  EXPECT_EQ(b.Articulo->Familia->Codigo, "FA");
  EXPECT_EQ(b.Articulo->Iva->Codigo, 3);
  EXPECT_EQ(b.Articulo->Magnitud->Codigo, "KG");
  EXPECT_EQ(b.Articulo->Proveedor->PROVEEDOR_, "PRV");
  EXPECT_NE(b.Vendedor.get(), a.Vendedor.get());
  EXPECT_EQ(b.Vendedor->Nombre, "Ana");

  EXPECT_EQ(b.NUM_LIN, 6);
  // Comparing with the source is enough here, because Llenar() gave it nonzero values while a
  // fresh target starts at 0.
  for (const auto& r : Reales()) EXPECT_EQ(b.*(r.campo), a.*(r.campo)) << r.nombre;
  for (const auto& e : Enteros()) EXPECT_EQ(b.*(e.campo), a.*(e.campo)) << e.nombre;
  for (const auto& m : Marcas()) EXPECT_TRUE(b.*(m.campo)) << m.nombre;
  EXPECT_EQ(b.CONCEPTO, "concepto");
  EXPECT_EQ(b.COMENTARIO, "comentario");
  EXPECT_EQ(b.CODBARRAS, "8400000000001");
  EXPECT_EQ(b.ORDENVIADO, 1);
  EXPECT_EQ(b.LIN_ANULADA, 1);
  EXPECT_EQ(b.GetIdTerminalLin(), "TPV-2");
  EXPECT_EQ(b.DocumentoVenta, &venta);
  EXPECT_EQ(b.DocumentoCompra, &compra);
  EXPECT_EQ(b.LineaAnulada, &anulada);

  // Not copied.
  EXPECT_EQ(b.RAPEL_GENERADO, 0.0);
  EXPECT_EQ(b.RAPEL_CODIGO, 0);
  EXPECT_FALSE(b.AfectadaOferta);

  // A new offer of the same kind with only the code and promotion code.
  ASSERT_NE(b.Oferta, nullptr);
  // Each line frees its own offer, so both holding the same object would free it twice.
  EXPECT_NE(b.Oferta.get(), a.Oferta.get());
  EXPECT_NE(dynamic_cast<TOfertaXY*>(b.Oferta.get()), nullptr);
  EXPECT_EQ(b.Oferta->Codigo, 77);
  EXPECT_EQ(b.Oferta->CodigoPromocion, "PROMO");

  // The source keeps its own objects.
  a.Articulo->SubFamilia->SetCodigo("changed");
  EXPECT_EQ(b.Articulo->SubFamilia->Codigo, "SF");
}

TEST(LineaVentaTest, CopiedOfferFollowsTheOriginsKind) {
  struct Caso {
    int32_t tipo;
    const char* clase;  // expected class, or null for no offer
  };
  // The source object is a TOfertaDto in every case; only its kind number changes. With kind 2 the
  // copy must therefore be a TOfertaXY, which shows that the number decides and not the class of
  // the source. Kinds 4 and 0 give no offer, although the source has one.
  const std::vector<Caso> casos = {
      {1, "TOfertaDto"}, {2, "TOfertaXY"}, {3, "TOfertaVol"}, {4, nullptr}, {0, nullptr}};
  for (const auto& c : casos) {
    TLineaVenta a;
    a.Oferta = std::make_unique<TOfertaDto>();
    a.Oferta->SetTipo(c.tipo);
    a.Oferta->SetCodigo(5);
    TLineaVenta b;
    b.Oferta = std::make_unique<TOfertaVol>();  // the target's own offer goes
    b = a;
    if (c.clase == nullptr) {
      EXPECT_EQ(b.Oferta, nullptr) << c.tipo;
      continue;
    }
    ASSERT_NE(b.Oferta, nullptr) << c.tipo;
    const std::string clase = c.clase;
    // Exactly one of the three casts may succeed, which also requires that none of these classes
    // derives from another.
    EXPECT_EQ(dynamic_cast<TOfertaDto*>(b.Oferta.get()) != nullptr, clase == "TOfertaDto");
    EXPECT_EQ(dynamic_cast<TOfertaXY*>(b.Oferta.get()) != nullptr, clase == "TOfertaXY");
    EXPECT_EQ(dynamic_cast<TOfertaVol*>(b.Oferta.get()) != nullptr, clase == "TOfertaVol");
    EXPECT_EQ(b.Oferta->Codigo, 5);
  }
  // An origin without offer leaves the target without one.
  TLineaVenta a;
  TLineaVenta b;
  b.Oferta = std::make_unique<TOfertaDto>();
  b = a;
  EXPECT_EQ(b.Oferta, nullptr);
}

TEST(LineaVentaTest, CopiedKitIsANewObjectOfTheOriginsClass) {
  {
    TLineaVenta a;
    auto combinado = std::make_unique<TCombinado>();
    // The code is set while the concrete pointer is at hand; after the move that pointer is null
    // and the line owns the kit.
    combinado->SetCodigo("COMBO1");
    a.Kit = std::move(combinado);
    a.EsKit = true;
    TLineaVenta b;
    b = a;
    ASSERT_NE(b.Kit, nullptr);
    EXPECT_NE(b.Kit.get(), a.Kit.get());
    EXPECT_NE(dynamic_cast<TCombinado*>(b.Kit.get()), nullptr);
    EXPECT_EQ(b.Kit->Codigo, "COMBO1");
    EXPECT_TRUE(b.EsKit);
  }
  {
    TLineaVenta a;
    auto pack = std::make_unique<TPack>();
    pack->SetCodigo("PACK1");
    a.Kit = std::move(pack);
    TLineaVenta b;
    b.Kit = std::make_unique<TCombinado>();  // replaced, not leaked
    b = a;
    ASSERT_NE(b.Kit, nullptr);
    EXPECT_NE(dynamic_cast<TPack*>(b.Kit.get()), nullptr);
    EXPECT_EQ(dynamic_cast<TCombinado*>(b.Kit.get()), nullptr);
    EXPECT_EQ(b.Kit->Codigo, "PACK1");
  }
  {
    // A prepaid voucher stays a voucher, not a plain pack.
    TLineaVenta a;
    auto bono = std::make_unique<TBono>();
    bono->SetCodigo("BONO1");
    bono->SetDiasCaducidad(30);
    a.Kit = std::move(bono);
    TLineaVenta b;
    b = a;
    // The cast fails for a copy built as a plain pack, so it checks the class, and it gives access
    // to the expiry days, which must be copied along with the code.
    auto* copia = dynamic_cast<TBono*>(b.Kit.get());
    ASSERT_NE(copia, nullptr);
    EXPECT_NE(b.Kit.get(), a.Kit.get());
    EXPECT_EQ(copia->Codigo, "BONO1");
    EXPECT_EQ(copia->DiasCaducidad, 30);
  }
}

TEST(LineaVentaTest, CopiedMenuIsANewMenuAndMarksTheLineAsAMenuLine) {
  TLineaVenta a;
  a.MenuTPV = std::make_unique<TMenuTPV>();
  a.MenuTPV->SetCodigo("MENU1");
  a.MenuTPV->SetNumPlatos(3);
  TLineaVenta b;
  b.MenuTPV = std::make_unique<TMenuTPV>();  // replaced, not leaked
  b = a;
  ASSERT_NE(b.MenuTPV, nullptr);
  EXPECT_NE(b.MenuTPV.get(), a.MenuTPV.get());
  EXPECT_EQ(b.MenuTPV->Codigo, "MENU1");
  EXPECT_EQ(b.MenuTPV->NPlatos, 3);
  // The source's own EsMenu was never set and is still false, so the true value here comes from
  // the menu being copied and not from the flag.
  EXPECT_TRUE(b.EsMenu);

  // An origin without a menu leaves the target's flag as it was.
  TLineaVenta sinMenu;
  TLineaVenta c;
  c = sinMenu;
  EXPECT_EQ(c.MenuTPV, nullptr);
  EXPECT_FALSE(c.EsMenu);
}

TEST(LineaVentaTest, LinesAreFreedThroughTheBaseClass) {
  // The kit and the offer are created as derived classes but held through pointers to their bases,
  // so freeing them correctly depends on virtual destructors.
  std::unique_ptr<TLineaVenta> l = std::make_unique<TLineaVenta>();
  l->Kit = std::make_unique<TCombinado>();
  l->Oferta = std::make_unique<TOfertaDto>();
  // A copy that had to give the subfamily a family of its own frees it too.
  l->Articulo->SubFamilia->Familia = nullptr;
  TLineaVenta origen;
  *l = origen;
  // Only the subfamily's link was set to null; the article still reaches the old family through
  // its own Familia, so that object is not lost. The assignment has to supply a family for the
  // empty link, and the reset below must then free each object exactly once.
  EXPECT_NE(l->Articulo->SubFamilia->Familia, nullptr);
  l.reset();  // the sanitizer reports any leak or double free
}

}  // namespace
}  // namespace qv::business::testing
