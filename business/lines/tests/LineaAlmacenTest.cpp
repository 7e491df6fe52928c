/*
 * Checks the state of a warehouse line apart from its amounts: the defaults of a new one, what
 * assignment copies, shares or leaves alone, and who frees the linked lines. Tables of member
 * pointers name the copied and uncopied fields, and the tests on new lines and on copying loop
 * over them together with the helper that fills a line. Further helpers build linked entries, each
 * a line pointing to its own small document. Assignment must give the target separate copies of
 * these, while the document that owns the line is shared and is not freed with it. Part of the
 * ownership checks rely on a memory sanitizer, since a leak would not fail an expectation.
 */
#include "business/lines/LineaAlmacen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/Iva.h"
#include "business/documents/AlbaranVenta.h"
#include "business/documents/EntradaAlmacen.h"
#include "business/documents/PedidoCliente.h"
#include "business/documents/Presupuesto.h"
#include "business/documents/SalidaAlmacen.h"
#include "business/documents/Texto.h"
#include "business/lines/Serie.h"
#include "business/purchases/AlbaranCompra.h"
#include "business/purchases/PedidoCompra.h"
#include "business/purchases/PropuestaCompra.h"

namespace qv::business::testing {
namespace {

// Pairs a field with the label shown on failure. The member pointer lets one loop read the same
// field from two different lines.
struct Real {
  const char* nombre;
  double TLineaAlmacen::*campo;
};

// The doubles that the copy carries.
const std::vector<Real>& RealesCopiados() {
  // Built once, on first use, and shared by the tests. A double added to the line and to its
  // assignment needs an entry here, or neither its default nor its copy is checked by the loops.
  static const std::vector<Real> t = {
      {"PrecioConTasa", &TLineaAlmacen::PrecioConTasa},
      {"DTO2", &TLineaAlmacen::DTO2},
      {"IMPDTO2", &TLineaAlmacen::IMPDTO2},
      {"DTO3", &TLineaAlmacen::DTO3},
      {"IMPDTO3", &TLineaAlmacen::IMPDTO3},
      {"DTO4", &TLineaAlmacen::DTO4},
      {"IMPDTO4", &TLineaAlmacen::IMPDTO4},
      {"PORRETENCION", &TLineaAlmacen::PORRETENCION},
      {"IMPRETENCION", &TLineaAlmacen::IMPRETENCION},
      {"CAJAS", &TLineaAlmacen::CAJAS},
      {"num_lin_pedido", &TLineaAlmacen::num_lin_pedido},
      {"IMPORTETASAS", &TLineaAlmacen::IMPORTETASAS},
      {"IVA_TASAS", &TLineaAlmacen::IVA_TASAS},
      {"IMPIVA_TASAS", &TLineaAlmacen::IMPIVA_TASAS},
      {"RECARGO_TASAS", &TLineaAlmacen::RECARGO_TASAS},
      {"IMPRECARGO_TASAS", &TLineaAlmacen::IMPRECARGO_TASAS},
      {"porcentaje_tasa", &TLineaAlmacen::porcentaje_tasa},
      {"importe_tasa", &TLineaAlmacen::importe_tasa},
      {"FECHA_CONTRATO_EMI", &TLineaAlmacen::FECHA_CONTRATO_EMI},
      {"FECHA_OPE_EMI", &TLineaAlmacen::FECHA_OPE_EMI},
      {"FECHA_CONTRATO_REC", &TLineaAlmacen::FECHA_CONTRATO_REC},
      {"FECHA_OPE_REC", &TLineaAlmacen::FECHA_OPE_REC},
      {"FECHA_EXPEDIENTE", &TLineaAlmacen::FECHA_EXPEDIENTE},
  };
  return t;
}

// The doubles that the copy leaves alone.
const std::vector<Real>& RealesNoCopiados() {
  // A double listed here must still hold its default of 0 in the target after an assignment, even
  // though the source has 3.
  static const std::vector<Real> t = {
      {"CANT_SERVIDA", &TLineaAlmacen::CANT_SERVIDA},
      {"CANT_PEDIDA", &TLineaAlmacen::CANT_PEDIDA},
      {"CANT_COMPRADA", &TLineaAlmacen::CANT_COMPRADA},
  };
  return t;
}

// The same pairing as for the doubles, for string fields.
struct Texto {
  const char* nombre;
  std::string TLineaAlmacen::*campo;
};

// Like the doubles, these are expected empty on a new line and equal after an assignment. LSIMG
// holds binary data, which a std::string can carry with zero bytes inside.
const std::vector<Texto>& TextosCopiados() {
  static const std::vector<Texto> t = {
      {"descripcion_tasa", &TLineaAlmacen::descripcion_tasa},
      {"LSIMG", &TLineaAlmacen::LSIMG},
      {"TARIFA", &TLineaAlmacen::TARIFA},
      {"CODBARRAS", &TLineaAlmacen::CODBARRAS},
      {"REF_CONTRATO_EMI", &TLineaAlmacen::REF_CONTRATO_EMI},
      {"REF_OPE_EMI", &TLineaAlmacen::REF_OPE_EMI},
      {"REF_CONTRATO_REC", &TLineaAlmacen::REF_CONTRATO_REC},
      {"REF_OPE_REC", &TLineaAlmacen::REF_OPE_REC},
      {"REF_EXPEDIENTE", &TLineaAlmacen::REF_EXPEDIENTE},
      {"INFO_ADICIONAL", &TLineaAlmacen::INFO_ADICIONAL},
  };
  return t;
}

// The copy tests build on these defaults: a field that assignment skips is recognised by still
// having the value checked here.
TEST(LineaAlmacenTest, NewLineHasQuantityOneNoNumberAnEmptyWarehouseAndNoOwner) {
  TLineaAlmacen l;
  EXPECT_EQ(l.CANTIDAD, 1);
  EXPECT_EQ(l.NUM_LIN, -1);
  EXPECT_EQ(l.IVA, 0);
  EXPECT_EQ(l.RECARGO, 0);
  EXPECT_EQ(l.BULTOSLIN, 0);
  EXPECT_EQ(l.TFIDE_PUNTOS_CANJEADOS, 0);
  ASSERT_NE(l.Almacen, nullptr);
  EXPECT_EQ(l.Almacen->Codigo, "");
  ASSERT_NE(l.Textos, nullptr);
  // The set of texts points back to the line that owns it, so each line needs its own set and not
  // a shared one.
  EXPECT_EQ(l.Textos->Linea, &l);
  EXPECT_EQ(l.Textos->Lista.Count(), 0);
  EXPECT_EQ(l.Tasa, nullptr);
  EXPECT_EQ(l.SalidaAlmacen, nullptr);
  EXPECT_EQ(l.EntradaAlmacen, nullptr);
  EXPECT_EQ(l.LineaVinculada, nullptr);
  EXPECT_EQ(l.Referencias.Count(), 0);
  for (const auto& r : RealesCopiados()) EXPECT_EQ(l.*(r.campo), 0.0) << r.nombre;
  for (const auto& r : RealesNoCopiados()) EXPECT_EQ(l.*(r.campo), 0.0) << r.nombre;
  for (const auto& t : TextosCopiados()) EXPECT_EQ(l.*(t.campo), "") << t.nombre;
  EXPECT_EQ(l.vendedor_, "");
  EXPECT_EQ(l.SERVIDO, 0);
  EXPECT_EQ(l.PEDIDO, 0);
  EXPECT_EQ(l.COMPRADO, 0);
  EXPECT_EQ(l.Desglosada, 0);
  EXPECT_FALSE(l.es_mano_obra);
  EXPECT_FALSE(l.indicar_sernum_alb);
  EXPECT_FALSE(l.indicar_num_alb);
  EXPECT_FALSE(l.indicar_ref_alb);
}

TEST(LineaAlmacenTest, OwnBarcodeAndBoxesLeaveTheTicketFieldsAlone) {
  TLineaAlmacen l;
  l.SetCodBarras("123");
  l.SetCajas(4);
  EXPECT_EQ(l.CODBARRAS, "123");
  EXPECT_EQ(l.CAJAS, 4);
  // The warehouse line declares its own CODBARRAS and CAJAS, which hide the base fields of the
  // same name. Fields are not virtual, so reading through the base reference reaches the other
  // pair, which the setters must not touch.
  const TLineaVenta& base = l;
  EXPECT_EQ(base.CODBARRAS, "");
  EXPECT_EQ(base.CAJAS, 0);
}

// A linked entry as the loading builds it: a line owning a shell document.
TLineaAlmacen* EntradaVenta(TSalidaAlmacen* shell, int32_t tipo, int32_t serie, int32_t numero,
                            int32_t numLin) {
  // The shell arrives as a raw pointer and stays attached to the entry; the two are released
  // together once the entry is in a list of references.
  shell->TIPO_ = tipo;
  shell->Serie->SetSerie(serie);
  shell->Numero = numero;
  auto* e = new TLineaAlmacen();
  e->SalidaAlmacen = shell;
  // The article code, text and quantity are derived from the line number, so each entry can be
  // recognised after copying: number 3 gives "ART3", "linked 3" and quantity 4.
  e->NUM_LIN = numLin;
  e->Articulo->Codigo = "ART" + std::to_string(numLin);
  e->CONCEPTO = "linked " + std::to_string(numLin);
  e->CANTIDAD = numLin + 1;
  return e;
}

// The purchase counterpart fills in no article, text or quantity: the purchase checks compare only
// the document's type, series and number and the line number.
TLineaAlmacen* EntradaCompra(TEntradaAlmacen* shell, int32_t tipo, int32_t serie,
                             int32_t numero, int32_t numLin) {
  shell->SetTipo(tipo);
  shell->Serie->SetSerie(serie);
  shell->Numero = numero;
  auto* e = new TLineaAlmacen();
  e->EntradaAlmacen = shell;
  e->NUM_LIN = numLin;
  return e;
}

// Gives each listed field a value different from its default, so that a field missing from the
// copy shows up. It does not set an owner or a linked line; the tests do that themselves.
void Llenar(TLineaAlmacen& l) {
  l.Articulo->Codigo = "ART";
  l.CONCEPTO = "Balón";
  l.CANTIDAD = 5;
  l.PRECIO = 10;
  l.Almacen->Codigo = "A01";
  l.Almacen->Nombre = "Central";
  int i = 1;
  // Each double gets its own value, 1.25, 2.5, 3.75 and so on, so that two fields swapped in the
  // copy do not pass as equal. Multiples of 1.25 are exact in binary, which lets the tests compare
  // with EXPECT_EQ.
  for (const auto& r : RealesCopiados()) l.*(r.campo) = 1.25 * i++;
  for (const auto& r : RealesNoCopiados()) l.*(r.campo) = 3;
  for (const auto& t : TextosCopiados()) l.*(t.campo) = std::string(t.nombre) + " value";
  // Must follow the loop, which has just put plain text here. The length is given explicitly
  // because construction from the literal alone would stop at the zero byte and keep 4 of the 6
  // bytes.
  l.LSIMG = std::string("\x89PNG\0\x01", 6);
  l.es_mano_obra = true;
  l.vendedor_ = "V1";
  l.indicar_sernum_alb = true;
  l.indicar_num_alb = true;
  l.indicar_ref_alb = true;
  l.Desglosada = 1;
  l.SERVIDO = 1;
  l.PEDIDO = 2;
  l.COMPRADO = 2;
  l.Tasa = std::make_unique<TTasa>();
  l.Tasa->SetCodigo(4);
  l.Tasa->SetNombre("Ecotasa");
  auto* t = new TTexto();
  t->TEXTO = "first text";
  // A text keeps a pointer to the set that holds it, so a copied text cannot simply take over the
  // source's value.
  t->Conjunto = l.Textos.get();
  l.Textos->Lista.Add(t);
}

TEST(LineaAlmacenTest, CopyIsDeepForOwnedPartsSharesTheOwnerAndSkipsTheServingQuantities) {
  TAlbaranVenta albaran;  // a delivery note does not track SERVIDO nor PEDIDO
  albaran.TieneServido = false;
  albaran.TienePedido = false;
  TLineaAlmacen otra;
  TLineaAlmacen a;
  Llenar(a);
  a.SalidaAlmacen = &albaran;
  a.LineaVinculada = &otra;

  TLineaAlmacen b;
  // Chosen to differ both from the source's 1 and 2 and from the default 0. The target must still
  // have them afterwards, which shows that untracked states are left alone and not reset.
  b.SERVIDO = 2;
  b.PEDIDO = 1;
  b = a;

  EXPECT_EQ(b.Articulo->Codigo, "ART");
  EXPECT_EQ(b.CONCEPTO, "Balón");
  EXPECT_EQ(b.CANTIDAD, 5);
  EXPECT_NE(b.Almacen.get(), a.Almacen.get());
  EXPECT_EQ(b.Almacen->Codigo, "A01");
  EXPECT_EQ(b.Almacen->Nombre, "Central");
  EXPECT_EQ(b.SalidaAlmacen, &albaran);
  EXPECT_EQ(b.EntradaAlmacen, nullptr);
  for (const auto& r : RealesCopiados()) EXPECT_EQ(b.*(r.campo), a.*(r.campo)) << r.nombre;
  for (const auto& t : TextosCopiados()) EXPECT_EQ(b.*(t.campo), a.*(t.campo)) << t.nombre;
  // Guards against copying the image as a C string, which would cut it at the zero byte inside.
  EXPECT_EQ(b.LSIMG.size(), 6u);
  EXPECT_TRUE(b.indicar_sernum_alb);
  EXPECT_TRUE(b.indicar_num_alb);
  EXPECT_TRUE(b.indicar_ref_alb);
  EXPECT_EQ(b.Desglosada, 1);
  EXPECT_EQ(b.COMPRADO, 2);

  // The extra tax and the texts are the target's own copies.
  ASSERT_NE(b.Tasa, nullptr);
  EXPECT_NE(b.Tasa.get(), a.Tasa.get());
  EXPECT_EQ(b.Tasa->Codigo, 4);
  EXPECT_EQ(b.Tasa->Nombre, "Ecotasa");
  ASSERT_EQ(b.Textos->Lista.Count(), 1);
  EXPECT_NE(b.Textos.get(), a.Textos.get());
  // The back pointer must lead to the target. Copied as it stands, it would lead to the source and
  // dangle once that line is gone.
  EXPECT_EQ(b.Textos->Linea, &b);
  EXPECT_EQ(b.Textos->Lista[0]->TEXTO, "first text");
  EXPECT_NE(b.Textos->Lista[0], a.Textos->Lista[0]);

  // Not copied: served, ordered and bought quantities, labour data, the
  // paired line, and the states the delivery note does not track.
  for (const auto& r : RealesNoCopiados()) EXPECT_EQ(b.*(r.campo), 0.0) << r.nombre;
  EXPECT_FALSE(b.es_mano_obra);
  EXPECT_EQ(b.vendedor_, "");
  EXPECT_EQ(b.LineaVinculada, nullptr);
  EXPECT_EQ(b.SERVIDO, 2);
  EXPECT_EQ(b.PEDIDO, 1);

  // A source without extra tax takes the target's away.
  TLineaAlmacen sinTasa;
  // The target still holds the tax copied before, so this shows that assignment clears it when the
  // source has none, instead of skipping an empty pointer.
  b = sinTasa;
  EXPECT_EQ(b.Tasa, nullptr);
}

// SERVIDO depends on TieneServido and PEDIDO on TienePedido, each on its own. The four
// combinations are run for a sales and for a purchase owner, and where the flag is off the new
// target keeps its 0.
TEST(LineaAlmacenTest, StatesAreCopiedWhenTheOwnerTracksThem) {
  struct Caso {
    bool tieneServido;
    bool tienePedido;
    int32_t servido;
    int32_t pedido;
  };
  const std::vector<Caso> casos = {
      {true, true, 1, 2}, {true, false, 1, 0}, {false, true, 0, 2}, {false, false, 0, 0}};
  for (const auto& c : casos) {
    TPedidoCliente venta;
    venta.TieneServido = c.tieneServido;
    venta.TienePedido = c.tienePedido;
    TEntradaAlmacen compra;
    compra.TieneServido = c.tieneServido;
    compra.TienePedido = c.tienePedido;
    // Side 0 gives the source a sales document and side 1 a purchase one; the other owner stays
    // null.
    for (int lado = 0; lado < 2; ++lado) {
      TLineaAlmacen a;
      a.SERVIDO = 1;
      a.PEDIDO = 2;
      if (lado == 0) a.SalidaAlmacen = &venta;
      else a.EntradaAlmacen = &compra;
      TLineaAlmacen b;
      b = a;
      EXPECT_EQ(b.SERVIDO, c.servido) << lado << c.tieneServido;
      EXPECT_EQ(b.PEDIDO, c.pedido) << lado << c.tienePedido;
    }
  }
}

TEST(LineaAlmacenTest, CopyGivesLinkedLinesOfTheOwnersSideNewShellDocuments) {
  TPedidoCliente pedido;
  TLineaAlmacen a;
  a.SalidaAlmacen = &pedido;
  a.Referencias.Add(EntradaVenta(new TPresupuesto(), 8, 1, 11, 0));
  a.Referencias.Add(EntradaVenta(new TPedidoCliente(), 9, 2, 12, 1));
  a.Referencias.Add(EntradaCompra(new TPedidoCompra(), 9, 3, 13, 2));
  a.Referencias.Add(EntradaVenta(new TAlbaranVenta(), 10, 4, 14, 3));
  a.Referencias.Add(EntradaVenta(new TAlbaranVenta(), 20, 5, 15, 4));

  TLineaAlmacen b;
  // The target starts with an entry of its own. The count of 4 below would be 5 if assignment
  // added to the list without emptying it.
  b.Referencias.Add(EntradaVenta(new TAlbaranVenta(), 10, 9, 99, 9));  // emptied first
  b = a;

  // The purchase entry is left out on a sales line.
  ASSERT_EQ(b.Referencias.Count(), 4);
  struct Esperado {
    int32_t tipo, serie, numero, numLin;
  };
  const std::vector<Esperado> esperados = {{8, 1, 11, 0}, {9, 2, 12, 1}, {10, 4, 14, 3},
                                           {20, 5, 15, 4}};
  for (size_t i = 0; i < esperados.size(); ++i) {
    const TLineaAlmacen* e = b.Referencias[i];
    // The purchase entry at position 2 of the source has no copy, so from there on the positions
    // differ by one: copy 2 comes from source 3, and copy 3 from source 4.
    const TLineaAlmacen* origen = a.Referencias[i < 2 ? i : i + 1];
    ASSERT_NE(e->SalidaAlmacen, nullptr) << i;
    // Source and target each free their entries together with the shells, so a shared shell would
    // be freed twice.
    EXPECT_NE(e->SalidaAlmacen, origen->SalidaAlmacen) << i;
    EXPECT_EQ(e->EntradaAlmacen, nullptr) << i;
    EXPECT_EQ(e->SalidaAlmacen->TIPO_, esperados[i].tipo) << i;
    EXPECT_EQ(e->SalidaAlmacen->Serie->SERIE_, esperados[i].serie) << i;
    EXPECT_EQ(e->SalidaAlmacen->Numero, esperados[i].numero) << i;
    EXPECT_EQ(e->NUM_LIN, esperados[i].numLin) << i;
    EXPECT_EQ(e->Articulo->Codigo, origen->Articulo->Codigo) << i;
    EXPECT_EQ(e->CONCEPTO, origen->CONCEPTO) << i;
    EXPECT_EQ(e->CANTIDAD, origen->CANTIDAD) << i;
  }
  EXPECT_NE(dynamic_cast<TPresupuesto*>(b.Referencias[0]->SalidaAlmacen), nullptr);
  EXPECT_NE(dynamic_cast<TPedidoCliente*>(b.Referencias[1]->SalidaAlmacen), nullptr);
  // The negative casts make the class check strict: they would fail if the shell were of a class
  // derived from the other one, where a positive cast alone would pass.
  EXPECT_EQ(dynamic_cast<TPresupuesto*>(b.Referencias[1]->SalidaAlmacen), nullptr);
  EXPECT_NE(dynamic_cast<TAlbaranVenta*>(b.Referencias[2]->SalidaAlmacen), nullptr);
  EXPECT_EQ(dynamic_cast<TPedidoCliente*>(b.Referencias[2]->SalidaAlmacen), nullptr);

  // On a purchase line only the purchase entries are copied.
  TEntradaAlmacen compra;
  TLineaAlmacen c;
  c.EntradaAlmacen = &compra;
  c.Referencias.Add(EntradaCompra(new TPropuestaCompra(), 8, 1, 21, 0));
  // The sales entry that the purchase line has to leave out, which is why the expected numbers go
  // from 21 straight to 23.
  c.Referencias.Add(EntradaVenta(new TPedidoCliente(), 9, 1, 22, 1));
  c.Referencias.Add(EntradaCompra(new TPedidoCompra(), 9, 1, 23, 2));
  c.Referencias.Add(EntradaCompra(new TAlbaranCompra(), 10, 1, 24, 3));
  c.Referencias.Add(EntradaCompra(new TEntradaAlmacen(), 21, 6, 25, 4));
  TLineaAlmacen d;
  d = c;
  ASSERT_EQ(d.Referencias.Count(), 4);
  // These casts show that types 8, 9 and 10 each get a shell of the matching purchase class. For
  // type 21 only the stored type is checked, in the loop below.
  EXPECT_NE(dynamic_cast<TPropuestaCompra*>(d.Referencias[0]->EntradaAlmacen), nullptr);
  EXPECT_NE(dynamic_cast<TPedidoCompra*>(d.Referencias[1]->EntradaAlmacen), nullptr);
  EXPECT_NE(dynamic_cast<TAlbaranCompra*>(d.Referencias[2]->EntradaAlmacen), nullptr);
  const std::vector<Esperado> compras = {{8, 1, 21, 0}, {9, 1, 23, 2}, {10, 1, 24, 3},
                                         {21, 6, 25, 4}};
  for (size_t i = 0; i < compras.size(); ++i) {
    const TLineaAlmacen* e = d.Referencias[i];
    ASSERT_NE(e->EntradaAlmacen, nullptr) << i;
    EXPECT_EQ(e->SalidaAlmacen, nullptr) << i;
    // A document of another type keeps its own type in the shell.
    EXPECT_EQ(e->EntradaAlmacen->GetTipo(), compras[i].tipo) << i;
    EXPECT_EQ(e->EntradaAlmacen->Serie->SERIE_, compras[i].serie) << i;
    EXPECT_EQ(e->EntradaAlmacen->Numero, compras[i].numero) << i;
    EXPECT_EQ(e->NUM_LIN, compras[i].numLin) << i;
  }
}

TEST(LineaAlmacenTest, LimpiarReferenciasFreesEveryEntryWithItsShell) {
  TLineaAlmacen l;
  l.Referencias.Add(EntradaVenta(new TAlbaranVenta(), 10, 1, 1, 0));
  l.Referencias.Add(EntradaCompra(new TAlbaranCompra(), 10, 1, 2, 1));
  // An empty slot must be tolerated, and it counts in the result: the method returns the number of
  // slots removed, 3, and not the number of lines freed.
  l.Referencias.Add(nullptr);
  EXPECT_EQ(l.LimpiarReferencias(), 3);
  EXPECT_EQ(l.Referencias.Count(), 0);
  // Clearing an empty list is allowed and returns 0, so it can be called repeatedly.
  EXPECT_EQ(l.LimpiarReferencias(), 0);
  // Entries left in the list go with the line (the sanitizer checks).
  l.Referencias.Add(EntradaVenta(new TPedidoCliente(), 9, 1, 3, 0));
}

TEST(LineaAlmacenTest, LinesOfADocumentAreFreedWithoutTheirOwners) {
  auto venta = std::make_unique<TSalidaAlmacen>();
  auto* l = new TLineaAlmacen();
  // The owner is a plain pointer and the document stays in the hands of its unique_ptr. Had the
  // line freed it as well, it would be freed twice at the end of the test.
  l->SalidaAlmacen = venta.get();
  l->Tasa = std::make_unique<TTasa>();
  // Deleting through the base pointer needs a virtual destructor in the base class; without one
  // the warehouse line's own members, such as the tax set above, would not be released properly.
  TLineaVenta* base = l;
  delete base;  // through the base class: every owned part goes
  // Reads the document after the line is gone. The 0 itself matters little: the access is what
  // lets a sanitizer report a document that was freed with its line.
  EXPECT_EQ(venta->Numero, 0);
}

}  // namespace
}  // namespace qv::business::testing
