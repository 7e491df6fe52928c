/*
 * Checks how a catalogue article starts, resets, copies itself and fills itself from a database
 * row. Rellenar and LlenarListas move an article away from its defaults, Referencias lends it the
 * objects it only points to, and ExpectValoresIniciales holds the values that a new and a reset
 * article have in common. The first tests run in memory. Those on ArticuloDbTest insert rows, join
 * them to the tax, unit and surcharge tables, and hand the open query to LeerCampos. The checks
 * follow ownership closely: which pointers stay, which objects are created, and which are only
 * emptied.
 */
#include "business/catalogue/Articulo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/CodigoBarras.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/GrupoExtra.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/Propiedad.h"
#include "business/catalogue/Stock.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/commercial/OfertaDto.h"
#include "business/pos/DispositivoSalida.h"
#include "business/pos/MonitorCocina.h"
#include "business/purchases/Proveedor.h"
#include "platform/runtime/Exception.h"

namespace qv::business::testing {
namespace {

using qv::TFontStyle;

// The five objects an article only refers to, owned by the test.
struct Referencias {
  std::unique_ptr<TProveedor> proveedor = std::make_unique<TProveedor>();
  std::unique_ptr<TFamilia> familia = std::make_unique<TFamilia>();
  std::unique_ptr<TSubFamilia> subfamilia = std::make_unique<TSubFamilia>();
  std::unique_ptr<TMagnitud> magnitud = std::make_unique<TMagnitud>();
  std::unique_ptr<TIva> iva = std::make_unique<TIva>();
  // A family an article gave the subfamily (a copy does that).
  ~Referencias() {
    // The comparison with familia prevents a double free: a subfamily may share the article's
    // family, as it does after LeerCampos, and the unique_ptr already frees that one. A separate
    // family has no other owner in these tests. This body runs before the members are destroyed,
    // so both pointers are still valid here.
    if (subfamilia->Familia != nullptr && subfamilia->Familia != familia.get()) {
      delete subfamilia->Familia;
    }
  }
  // Hands out raw pointers and keeps ownership, so the article must not be used through them once
  // this struct is gone. Tests then read results either through the article or directly from the
  // struct, since both see the same objects.
  void Adjuntar(TArticulo& a) {
    a.Proveedor = proveedor.get();
    a.Familia = familia.get();
    a.SubFamilia = subfamilia.get();
    a.Magnitud = magnitud.get();
    a.Iva = iva.get();
  }
};

// TDateTime counts days, so 1.0 / 24 / 60 is one minute, about 0.0007. The margin absorbs the time
// between the article taking the clock and the check reading it again.
bool CercaDeAhora(qv::TDateTime t) { return std::fabs(t - qv::Now()) < 1.0 / 24 / 60; }

// Every scalar and text of the article away from its default.
void Rellenar(TArticulo& a) {
  a.SetCodigo("ART1");
  a.SetNombre("Nombre");
  a.ArtAlias = "Alias";
  // Each tariff and its "s" partner differ by 0.1, so a copy that mixed up the two sets, or two
  // tariffs of one set, would show.
  a.SetTarifa1(1.5);
  a.SetTarifa2(2.5);
  a.SetTarifa3(3.5);
  a.SetTarifa1s(1.6);
  a.SetTarifa2s(2.6);
  a.SetTarifa3s(3.6);
  a.MargenFijo = true;
  // The four margin groups get 4, 5, 6 and 7, which tells the groups apart but not the members of
  // one group. The full-row test gives each margin its own number for that.
  a.MargenT1 = a.MargenT2 = a.MargenT3 = 4;
  a.MargenT1s = a.MargenT2s = a.MargenT3s = 5;
  a.MargenComT1 = a.MargenComT2 = a.MargenComT3 = 6;
  a.MargenComT1s = a.MargenComT2s = a.MargenComT3s = 7;
  a.SetPtp(8);
  a.SetPrecioCoste(9);
  a.SetPuntoVerde(10);
  a.SetFactor(2);
  a.SetFactorCompra(3);
  a.TextoAuxiliar = "aux";
  a.ImporteAuxiliar1 = 11;
  a.ImporteAuxiliar2 = 12;
  a.SetTexto("Texto");
  a.CtaConVen = "700";
  a.CtaConCom = "600";
  a.RefProveedor = "REF";
  a.SetComentario("Comentario");
  a.Imagen = "img.png";
  a.GrupoTPV = "G1";
  a.Posicion = 4;
  a.SetColorBoton(0x123456);
  a.Font.Name = "Courier";
  a.Font.Size = 12;
  // Day 40000 lies in 2009, far from the present, so the later check that a reset puts FechaAlta
  // back to the current time cannot pass by accident.
  a.SetFechaAlta(40000);
  a.FechaBaja = 40001;
  a.SetPorTasa(1);
  a.SetImpTasa(2);
  a.SetCtaConTasaVen("705");
  a.SetCtaConTasaCom("605");
  a.SetTextoAmpliado("Largo");
  a.SetPeso(1.25);
  a.SetFianza(3);
  a.SetPortes(4);
  a.SetArtAsociado("OTRO");
  a.SetTimeUpdate(40002);
  a.SetSincronizado(true);
  a.SetIntstCn8(8471);
  a.SetDtoCompra(5);
  a.SetCosteBruto(6);
  a.DtoMaterialRep = 7;
  a.SetLitros(0.75);
  a.SetPorDtoMaximo(15);
  a.SetOrdArt(9);
  a.SetOrdenEnviado(true);
  a.SetComandaImpresa(true);
  a.SetImporteExtras(2.5);
  // IncPrecio and CodigoPerfil, like the button colour and the font, survive Limpiar. They need
  // values other than their defaults here, or the reset test could not tell "kept" from "reset".
  a.IncPrecio = 1.5;
  // ExtrasAuto and AfectaStock start as true, so false is the value that differs from the default.
  a.SetExtrasAuto(false);
  a.SetAfectaStock(false);
  a.Canjeable = true;
  a.PuntosCanje = 100;
  a.UdsConsumidas = 2;
  a.FormulaStock = "p1";
  a.CodigoPerfil = "PERF";
  a.SetArtWeb(true);
}

// The values of a new article and of a reset one (the fields a reset keeps
// are checked by the callers).
void ExpectValoresIniciales(const TArticulo& a) {
  EXPECT_EQ(a.Codigo, "");
  EXPECT_EQ(a.Nombre, "");
  EXPECT_EQ(a.ArtAlias, "");
  // A braced list in a range for needs elements of one type, so only double fields fit here. A
  // field of another type, such as the integer Posicion, needs its own check below.
  for (double v : {a.Tarifa1, a.Tarifa2, a.Tarifa3, a.Tarifa1s, a.Tarifa2s, a.Tarifa3s, a.MargenT1,
                   a.MargenT2, a.MargenT3, a.MargenT1s, a.MargenT2s, a.MargenT3s, a.MargenComT1,
                   a.MargenComT2, a.MargenComT3, a.MargenComT1s, a.MargenComT2s, a.MargenComT3s,
                   a.Ptp, a.PrecioCoste, a.PuntoVerde, a.ImporteAuxiliar1, a.ImporteAuxiliar2,
                   a.FechaBaja, a.PorTasa, a.ImpTasa, a.Peso, a.Fianza, a.Portes, a.DtoCompra,
                   a.CosteBruto, a.DtoMaterialRep, a.Litros, a.ImporteExtras, a.UdsConsumidas}) {
    EXPECT_EQ(v, 0);
  }
  EXPECT_FALSE(a.MargenFijo);
  EXPECT_EQ(a.Factor, 1);
  EXPECT_EQ(a.FactorCompra, 1);
  // Pointers avoid copying the strings into the list. As above, a failure prints the value found
  // but not which field held it.
  for (const std::string* s :
       {&a.TextoAuxiliar, &a.Texto, &a.CtaConVen, &a.CtaConCom, &a.RefProveedor, &a.Comentario,
        &a.Imagen, &a.GrupoTPV, &a.CtaConTasaVen, &a.CtaConTasaCom, &a.TextoAmpliado,
        &a.ArtAsociado, &a.FormulaStock}) {
    EXPECT_EQ(*s, "");
  }
  EXPECT_EQ(a.Posicion, 0);
  // The creation date starts at the current time rather than 0, so it is compared within a minute
  // and not exactly.
  EXPECT_TRUE(CercaDeAhora(a.FechaAlta));
  EXPECT_FALSE(a.Sincronizado);
  EXPECT_EQ(a.IntstCn8, 0);
  // The maximum discount starts at -1, not 0, because 0 is a real stored value: the row reader
  // turns NULL into -1 but leaves a stored 0 as 0.
  EXPECT_EQ(a.PorDtoMaximo, -1);
  EXPECT_EQ(a.OrdArt, 1);
  EXPECT_FALSE(a.OrdenEnviado);
  EXPECT_FALSE(a.ComandaImpresa);
  EXPECT_TRUE(a.ExtrasAuto);
  EXPECT_TRUE(a.AfectaStock);
  EXPECT_FALSE(a.Canjeable);
  EXPECT_EQ(a.PuntosCanje, 0);
  EXPECT_FALSE(a.ArtWeb);
  EXPECT_EQ(a.Almacenes.Count(), 0);
  EXPECT_EQ(a.Desgloses->NumDesgloses(), 0);
  EXPECT_EQ(a.RefsProveedor.Count(), 0);
  EXPECT_EQ(a.Ofertas.Count(), 0);
  EXPECT_EQ(a.CodigosBarras.Count(), 0);
  EXPECT_EQ(a.Extras.Count(), 0);
  EXPECT_EQ(a.GruposExtra.Count(), 0);
  EXPECT_EQ(a.Impresoras.Count(), 0);
  EXPECT_EQ(a.Monitores.Count(), 0);
  EXPECT_EQ(a.Propiedades->NumElementos(), 0);
  // The extra tax is absent until someone creates it, while the brand object exists from the start
  // and only its code is empty. Code may therefore go through Marca directly but must test Tasa
  // first.
  EXPECT_EQ(a.Tasa, nullptr);
  EXPECT_EQ(a.Marca->Codigo, "");
  // These flags are the state of an article not yet stored. LeerCampos turns them round, to Nuevo
  // 0 and Actualizado 1.
  EXPECT_EQ(a.Nuevo, 1);
  EXPECT_EQ(a.Modificado, 0);
  EXPECT_EQ(a.Actualizado, 0);
}

// Puts one item into every owned list and collection, and an extra tax.
void LlenarListas(TArticulo& a) {
  // The objects made with new in this function pass to the article. No test deletes them, so they
  // must not also be given to another owner.
  auto* alm = new TAlmacen();
  alm->SetCodigo("001");
  // The store entry points back to its article. The copy test relies on this to see that the
  // copied entry points to the copy and not to the source.
  alm->Articulo = &a;
  a.Almacenes.Add(alm);
  a.CodigosBarras.Add(new TCodigoBarras());
  a.Ofertas.Add(new TOfertaDto());
  a.RefsProveedor.Add(new TRefProveedor());
  auto* d = new TDesglose();
  d->SetCodigo(1);
  a.Desgloses->Anadir(d);
  auto* extra = new TExtraArticulo();
  extra->CrearComentario("sin sal");
  a.Extras.Add(extra);
  auto* grupo = new TGrupoExtraArticulo();
  grupo->Codigo = "SALSAS";
  a.GruposExtra.Add(grupo);
  a.Impresoras.Add(new TImpresora());
  a.Monitores.Add(new TMonitorCocina());
  auto* p = new TPropiedad();
  p->SetCodigo("TALLA");
  a.Propiedades->Elementos.Add(p);
  // Tasa is null in a new article and must be created before its code is set, unlike IvaCompra and
  // Marca, which the article already holds. Codes 3 and 2 differ from the sale tax code 1 used by
  // the callers, so mixed-up taxes would show.
  a.Tasa = std::make_unique<TTasa>();
  a.Tasa->SetCodigo(3);
  a.IvaCompra->SetCodigo(2);
  a.Marca->SetCodigo("ACME");
}

// Covers the table settings inherited by the record, then the shared initial values, then those
// that hold only for a new article and not after Limpiar.
TEST(ArticuloTest, NewArticleHasTheDefaultsAndBaseSettings) {
  TArticulo a;
  EXPECT_EQ(a.Tabla, "ARTICULO");
  EXPECT_EQ(a.CamposClave, "ARTICULO_");
  EXPECT_EQ(a.ClaveNumerica, 0);
  EXPECT_EQ(a.LongitudCodigo, 14);
  EXPECT_EQ(a.NombreObjeto, "Artículo");
  EXPECT_EQ(a.CodigoObjeto, "ARTIC");
  ExpectValoresIniciales(a);
  // Only a new article has 0 here. Limpiar stamps the current time instead, which is why this
  // check is not part of ExpectValoresIniciales.
  EXPECT_EQ(a.TimeUpdate, 0);
  // The default colour of a new article is not the one the row reader uses for a NULL colour,
  // which is 6266376. The two values must not be merged into one constant.
  EXPECT_EQ(a.ColorBoton, 6671237);
  EXPECT_EQ(a.Font, qv::TFont());
  EXPECT_EQ(a.Font.Name, "Tahoma");
  EXPECT_EQ(a.IncPrecio, 0);
  EXPECT_EQ(a.CodigoPerfil, "");
  EXPECT_EQ(a.Desgloses->Articulo, &a);
  EXPECT_EQ(a.Proveedor, nullptr);
  EXPECT_EQ(a.Familia, nullptr);
  EXPECT_EQ(a.SubFamilia, nullptr);
  EXPECT_EQ(a.Magnitud, nullptr);
  EXPECT_EQ(a.Iva, nullptr);
  EXPECT_EQ(a.Grupo, nullptr);
  // A new article starts with purchase tax code -1, but a reset leaves 0, so the code alone does
  // not give the same "no tax" mark in both states.
  EXPECT_EQ(a.IvaCompra->Codigo, -1);
}

// Fills everything, including the borrowed objects, so that each value checked after Limpiar had
// to change or had to be kept on purpose.
TEST(ArticuloTest, LimpiarRestoresTheDefaultsFreesTheListsAndResetsTheReferences) {
  Referencias r;
  TArticulo a;
  r.Adjuntar(a);
  Rellenar(a);
  LlenarListas(a);
  r.proveedor->SetCodigo("PRV");
  r.familia->SetCodigo("FAM");
  r.subfamilia->SetCodigo("SUB");
  r.magnitud->SetCodigo("UD");
  r.iva->SetCodigo(1);
  // The three flags are set to the opposite of their initial values, otherwise the reset could
  // skip them and the test would still pass.
  a.SetNuevo(0);
  a.SetModificado(1);
  a.SetActualizado(1);

  a.Limpiar();
  ExpectValoresIniciales(a);
  EXPECT_TRUE(CercaDeAhora(a.TimeUpdate));
  // Kept by a reset.
  EXPECT_EQ(a.ColorBoton, 0x123456);
  EXPECT_EQ(a.Font.Name, "Courier");
  EXPECT_EQ(a.Font.Size, 12);
  EXPECT_EQ(a.CodigoPerfil, "PERF");
  EXPECT_EQ(a.IncPrecio, 1.5);
  // The references stay attached, each reset.
  EXPECT_EQ(a.Proveedor, r.proveedor.get());
  // Read through the struct rather than the article: Limpiar empties the borrowed object itself,
  // so anything else that shares the same supplier, family or tax sees it emptied as well.
  EXPECT_EQ(r.proveedor->PROVEEDOR_, "");
  EXPECT_EQ(r.familia->Codigo, "");
  EXPECT_EQ(r.subfamilia->Codigo, "");
  EXPECT_EQ(r.magnitud->Codigo, "");
  EXPECT_EQ(r.iva->Codigo, 0);
  EXPECT_EQ(a.IvaCompra->Codigo, 0);
  // The breakdown collection needs its back pointer after the reset too, since the article goes on
  // using the same field to add and copy breakdowns.
  EXPECT_EQ(a.Desgloses->Articulo, &a);
}

// Checks that the getters return the stored objects themselves and not copies, and that the list
// cleaners report how many items they removed.
TEST(ArticuloTest, KeyDescriptionImageAndListGetters) {
  TArticulo a;
  a.SetClave(Variant("K1"));
  a.SetNombre("Camiseta");
  a.Imagen = "c:\\img\\cam.png";
  EXPECT_EQ(a.Codigo, "K1");
  EXPECT_EQ(a.GetClave().ToString(), "K1");
  EXPECT_EQ(a.GetDescripcion(), "Camiseta");
  EXPECT_EQ(a.GetImagen(), "c:\\img\\cam.png");

  LlenarListas(a);
  EXPECT_EQ(a.GetDesglose(0), a.Desgloses->Desgloses[0]);
  EXPECT_EQ(a.GetExtra(0), a.Extras[0]);
  EXPECT_EQ(a.GetGrupoExtra(0), a.GruposExtra[0]);
  EXPECT_EQ(a.GetImpresora(0), a.Impresoras[0]);
  EXPECT_EQ(a.GetMonitor(0), a.Monitores[0]);
  // The lists hold one item, so 0 is the only valid index. Both 1, just past the end, and -1 must
  // raise EListError instead of returning a null pointer.
  EXPECT_THROW(a.GetDesglose(1), EListError);
  EXPECT_THROW(a.GetExtra(-1), EListError);
  EXPECT_THROW(a.GetGrupoExtra(1), EListError);
  EXPECT_THROW(a.GetImpresora(1), EListError);
  EXPECT_THROW(a.GetMonitor(1), EListError);

  EXPECT_EQ(a.LimpiarAlmacenes(), 1);
  // The second call finds the list empty and returns 0, which shows that cleaning twice is allowed
  // and that the first call removed the item.
  EXPECT_EQ(a.LimpiarAlmacenes(), 0);
  EXPECT_EQ(a.LimpiarCodigosBarras(), 1);
  EXPECT_EQ(a.LimpiarOfertas(), 1);
  EXPECT_EQ(a.LimpiarRefsProveedor(), 1);
  EXPECT_EQ(a.LimpiarExtras(), 1);
  EXPECT_EQ(a.LimpiarGruposExtra(), 1);
  EXPECT_EQ(a.LimpiarImpresoras(), 1);
  EXPECT_EQ(a.LimpiarMonitores(), 1);
}

// Source and target each get their own borrowed objects. That makes it possible to tell a copy of
// the content, which is wanted, from a copy of the pointer, which would tie the two articles
// together.
TEST(ArticuloTest, CopyIsDeepIntoOwnObjectsAndLeavesTheUncopiedParts) {
  Referencias rs;
  TArticulo src;
  rs.Adjuntar(src);
  Rellenar(src);
  LlenarListas(src);
  rs.proveedor->SetCodigo("PRV");
  rs.familia->SetCodigo("FAM");
  rs.subfamilia->SetCodigo("SUB");
  rs.magnitud->SetCodigo("UD");
  rs.iva->SetCodigo(1);
  // The source is marked as stored and the target stays new, so the later check for Nuevo 1 shows
  // that assignment does not carry this flag over.
  src.SetNuevo(0);

  Referencias rd;
  TArticulo dst;
  rd.Adjuntar(dst);
  dst.CodigoPerfil = "MIO";
  dst.IncPrecio = 4;
  // The target gets a barcode of its own while the source also has one. Finding this same pointer
  // afterwards shows that the target's list was neither replaced, extended nor cleared.
  auto* cb = new TCodigoBarras();
  cb->SetCodigo("842");
  dst.CodigosBarras.Add(cb);

  dst = src;
  // Scalars and texts.
  EXPECT_EQ(dst.Codigo, "ART1");
  EXPECT_EQ(dst.ArtAlias, "Alias");
  EXPECT_EQ(dst.Tarifa3s, 3.6);
  EXPECT_EQ(dst.MargenComT3s, 7);
  EXPECT_EQ(dst.TextoAuxiliar, "aux");
  EXPECT_EQ(dst.ImporteAuxiliar2, 12);
  EXPECT_EQ(dst.ColorBoton, 0x123456);
  EXPECT_EQ(dst.Font.Name, "Courier");
  EXPECT_EQ(dst.UdsConsumidas, 2);
  EXPECT_EQ(dst.OrdArt, 9);
  EXPECT_FALSE(dst.AfectaStock);
  EXPECT_TRUE(dst.ArtWeb);
  // Not copied.
  EXPECT_EQ(dst.CodigoPerfil, "MIO");
  EXPECT_EQ(dst.IncPrecio, 4);
  EXPECT_EQ(dst.Nuevo, 1);
  ASSERT_EQ(dst.CodigosBarras.Count(), 1);
  EXPECT_EQ(dst.CodigosBarras[0], cb);
  // The source holds one offer and one supplier reference, so 0 here means that neither list is
  // copied.
  EXPECT_EQ(dst.Ofertas.Count(), 0);
  EXPECT_EQ(dst.RefsProveedor.Count(), 0);
  // The references keep pointing at the target's own objects.
  EXPECT_EQ(dst.Proveedor, rd.proveedor.get());
  // The code arrived in the target's own supplier: assignment writes through the target's pointer
  // instead of replacing it.
  EXPECT_EQ(rd.proveedor->PROVEEDOR_, "PRV");
  EXPECT_EQ(rd.familia->Codigo, "FAM");
  EXPECT_EQ(rd.subfamilia->Codigo, "SUB");
  EXPECT_EQ(rd.magnitud->Codigo, "UD");
  EXPECT_EQ(rd.iva->Codigo, 1);
  // The target's subfamily had no family: it got one of its own.
  ASSERT_NE(rd.subfamilia->Familia, nullptr);
  EXPECT_NE(rd.subfamilia->Familia, rd.familia.get());
  EXPECT_EQ(rd.subfamilia->Familia->Codigo, "FAM");
  // Owned parts are new objects.
  EXPECT_EQ(dst.IvaCompra->Codigo, 2);
  EXPECT_EQ(dst.Marca->Codigo, "ACME");
  ASSERT_EQ(dst.Propiedades->NumElementos(), 1);
  EXPECT_NE(dst.Propiedades->GetPropiedad(0), src.Propiedades->GetPropiedad(0));
  ASSERT_EQ(dst.Almacenes.Count(), 1);
  EXPECT_NE(dst.Almacenes[0], src.Almacenes[0]);
  EXPECT_EQ(dst.Almacenes[0]->Codigo, "001");
  // The back pointer must name the copy. If it still named the source, it would dangle as soon as
  // the source was destroyed.
  EXPECT_EQ(dst.Almacenes[0]->Articulo, &dst);
  ASSERT_EQ(dst.Desgloses->NumDesgloses(), 1);
  EXPECT_NE(dst.GetDesglose(0), src.GetDesglose(0));
  EXPECT_EQ(dst.Desgloses->Articulo, &dst);
  EXPECT_EQ(dst.GetDesglose(0)->Articulo, &dst);
  ASSERT_NE(dst.Tasa, nullptr);
  // Different addresses matter because each article holds its tax in a unique_ptr; two owners of
  // one object would free it twice.
  EXPECT_NE(dst.Tasa.get(), src.Tasa.get());
  EXPECT_EQ(dst.Tasa->Codigo, 3);
  ASSERT_EQ(dst.Extras.Count(), 1);
  EXPECT_NE(dst.GetExtra(0), src.GetExtra(0));
  EXPECT_EQ(dst.GetExtra(0)->GetDescripcion(), "sin sal");
  ASSERT_EQ(dst.GruposExtra.Count(), 1);
  EXPECT_EQ(dst.GetGrupoExtra(0)->Codigo, "SALSAS");
  EXPECT_EQ(dst.Impresoras.Count(), 1);
  EXPECT_NE(dst.GetImpresora(0), src.GetImpresora(0));
  EXPECT_EQ(dst.Monitores.Count(), 1);
  EXPECT_NE(dst.GetMonitor(0), src.GetMonitor(0));

  // A source without extra tax or subfamily: the tax goes, the subfamily
  // reference is emptied without freeing the object (the test still owns it).
  src.Tasa.reset();
  src.SubFamilia = nullptr;
  dst = src;
  EXPECT_EQ(dst.Tasa, nullptr);
  EXPECT_EQ(dst.SubFamilia, nullptr);
  // Assigning a null reference only drops the target's pointer. The object is neither freed nor
  // emptied, so its code can still be read here.
  EXPECT_EQ(rd.subfamilia->Codigo, "SUB");
}

// A subfamily can hold no family, share the article's, or hold a separate one. Assignment must
// create a family only in the first case, and only if the source article has one to copy.
TEST(ArticuloTest, CopyGivesTheTargetSubfamilyAFamilyOnlyWhenItHasNone) {
  enum class FamiliaSub { Ninguna, LaDelArticulo, Propia };
  struct Caso {
    const char* nombre;
    FamiliaSub destino;      // the family the target's subfamily holds
    bool origenConFamilia;   // whether the source has a family attached
  };
  const std::vector<Caso> casos = {
      {"none", FamiliaSub::Ninguna, true},
      {"shared", FamiliaSub::LaDelArticulo, true},
      {"own", FamiliaSub::Propia, true},
      {"source without family", FamiliaSub::Ninguna, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Referencias rs;
    TArticulo src;
    rs.Adjuntar(src);
    rs.familia->SetCodigo("FAM");
    rs.subfamilia->SetCodigo("SUB");
    rs.subfamilia->Familia = rs.familia.get();
    // Only the article's own link is cut; the source subfamily still points to the FAM family. The
    // null expected later therefore shows that the new family depends on the article's family, not
    // on the subfamily's.
    if (!c.origenConFamilia) src.Familia = nullptr;

    Referencias rd;  // frees a family the copy gives its subfamily
    TArticulo dst;
    rd.Adjuntar(dst);
    TFamilia* antes = nullptr;
    if (c.destino == FamiliaSub::LaDelArticulo) antes = rd.familia.get();
    // Nobody else owns this family. The destructor of rd frees it, because it differs from the
    // family held in rd.familia.
    if (c.destino == FamiliaSub::Propia) antes = new TFamilia();
    rd.subfamilia->Familia = antes;

    dst = src;
    EXPECT_EQ(rd.subfamilia->Codigo, "SUB");
    if (!c.origenConFamilia) {
      // The family reference is emptied (not freed) and nothing is created.
      EXPECT_EQ(dst.Familia, nullptr);
      EXPECT_EQ(rd.subfamilia->Familia, nullptr);
      // The remaining checks need a family on both sides and would follow null pointers in this
      // case.
      continue;
    }
    EXPECT_EQ(dst.Familia, rd.familia.get());
    EXPECT_EQ(rd.familia->Codigo, "FAM");
    ASSERT_NE(rd.subfamilia->Familia, nullptr);
    EXPECT_EQ(rd.subfamilia->Familia->Codigo, "FAM");
    if (antes != nullptr) {
      EXPECT_EQ(rd.subfamilia->Familia, antes);  // kept, only its content copied
    } else {
      // The created family must be separate from the article's, so a later change to one does not
      // show in the other. This differs from LeerCampos, which makes the subfamily share the
      // article's family.
      EXPECT_NE(rd.subfamilia->Familia, rd.familia.get());
    }
  }
}

// ---- the row reader ----

class ArticuloDbTest : public CatalogueDbTest {
 protected:
  void SetUp() override {
    // Three rates are needed so that sale tax (1), purchase tax (2) and the surcharge's sale tax
    // (3) come from different rows. With equal rates, a reader that used the wrong join would go
    // unnoticed.
    db.Exec("INSERT INTO IVA (IVA_, IVA, REC) VALUES (1, 21, 5.2)");
    db.Exec("INSERT INTO IVA (IVA_, IVA, REC) VALUES (2, 10, 1.4)");
    db.Exec("INSERT INTO IVA (IVA_, IVA, REC) VALUES (3, 4, 0.5)");
    db.Exec("INSERT INTO MAGNITUD (MAGNITUD_, DESCRIPCION) VALUES ('KG', 'Kilos')");
    db.Exec(
        "INSERT INTO TASAS (TASA_, NOMBRE_TASA, IVAVENTA_TASA_, IVACOMPRA_TASA_, PORCENTAJE_TASA, "
        "IMPORTE_TASA, TASA_INCLUIDA, CCVENTA_TASA, CCCOMPRA_TASA) "
        "VALUES (7, 'Ecotasa', 3, 2, 0, 0.25, 'S', '705', '605')");
  }

  // Inserts an article with everything set; extra columns override.
  void InsertarCompleto(const std::string& codigo) {
    // Nearly every number differs from its neighbours, for example margins 1.1 to 1.6 and 2.1 to
    // 2.6, so two swapped columns show up. The value list must keep the order of the column list,
    // as SQL matches them by position.
    db.Exec(
        "INSERT INTO ARTICULO (ARTICULO_, MAGNITUD_, IVA_, IVACOMPRA_, SUBFAMILIA_, FAMILIA_, "
        "NOMBRE, ARTALIAS, FECHAALTA, FECHABAJA, TARIFA1, TARIFA1S, TARIFA2, TARIFA2S, TARIFA3, "
        "TARIFA3S, PTP, PRECIOCOSTE, PUNTOVERDE, MARGENFIJO, MARGENT1, MARGENT2, MARGENT3, "
        "MARGENT1S, MARGENT2S, MARGENT3S, MARGENCOMT1, MARGENCOMT2, MARGENCOMT3, MARGENCOMT1S, "
        "MARGENCOMT2S, MARGENCOMT3S, FACTOR, FACTORCOMPRA, TEXTO, CTACONVEN, CTACONCOM, "
        "ULTPROVEEDOR, REFPROVEEDOR, GRUPO_, POSICION, IMAGEN, COLORBOTON, FONTNAME, FONTCOLOR, "
        "FONTSIZE, FONTSTYLE, TASA_, PORTASA, IMPTASA, CTACONTASAVEN, CTACONTASACOM, "
        "TEXTOAMPLIADO, PESO, PORTES, FIANZA, ART_ASOCIADO_, SINCRONIZADO, TIMEUPDATE, "
        "INTST_CN8, DTO_COMPRA, COSTE_BRUTO, DTO_MATERIALREP, LITROS, PORDTO_MAXIMO, ORDART, "
        "EXTRASAUTO, AFECTA_STOCK, CANJEABLE, PUNTOS_CANJE, MARCA_, FORMULASTOCK, ARTWEB) VALUES ('" +
        codigo +
        "', 'KG', 1, 2, 'CAMI', 'ROP', 'Camiseta', 'Alias', '2024-01-15 09:30:00', "
        "'2025-06-30', 10, 12.1, 9, 10.89, 8, 9.68, 12.5, 5.5, 0.1, 1, 1.1, 1.2, 1.3, 1.4, 1.5, "
        "1.6, 2.1, 2.2, 2.3, 2.4, 2.5, 2.6, 2, 3, 'Corto', '700001', '600001', 'PRV1', 'R-9', "
        "'BEB', 12, 'cam.png', 255, 'Verdana', 65280, 9, 1, 7, 1.5, 0.25, '705', '605', "
        "'Texto largo', 0.2, 3.5, 1.25, 'ASOC', 'S', '2024-02-01 10:00:00', 61091000, 4.5, "
        "6.75, 2.5, 0.33, 20, 3, 0, 'N', 'S', 250, 'ACME', 'p1*2', 1)");
  }

  static std::string SelectCompleto(const std::string& codigo) {
    // IVA is joined four times under different aliases: for the article's sale and purchase tax
    // and for the two taxes of its surcharge. The outer joins keep the article when a code is
    // NULL, which the NULL-rule test needs. COALESCE prefers the group and position from
    // ART_PERFIL and otherwise takes the article's own, so FULL reads BEB and 12.
    return "SELECT COALESCE(AP.GRUPO_,A.GRUPO_) AS GRUPO_,COALESCE(AP.POSICION,A.POSICION) AS "
           "POSICION, A.*,I.*,IC.*,M.*,T.*,ICT.*,IVT.* FROM ARTICULO A "
           "LEFT OUTER JOIN IVA I ON A.IVA_=I.IVA_ "
           "LEFT OUTER JOIN IVA IC ON A.IVACOMPRA_=IC.IVA_ "
           "LEFT OUTER JOIN magnitud m on a.magnitud_ = m. magnitud_ "
           "LEFT OUTER JOIN TASAS T ON T.TASA_=A.TASA_ "
           "LEFT OUTER JOIN IVA ICT ON ICT.IVA_=T.IVACOMPRA_TASA_ "
           "LEFT OUTER JOIN IVA IVT ON IVT.IVA_=T.IVAVENTA_TASA_ "
           "LEFT OUTER JOIN ART_PERFIL AP ON A.ARTICULO_=AP.ARTICULO_ AND AP.PERFIL_='' "
           "WHERE A.articulo_ = '" +
           codigo + "'";
  }
};

// Reads one row in which each column has a value and compares the fields one by one. The article
// is reset first, so nothing found afterwards can be left over from an earlier state.
TEST_F(ArticuloDbTest, LeerCamposReadsEveryColumnOfAFullRow) {
  InsertarCompleto("FULL");
  Referencias r;
  TArticulo a;
  r.Adjuntar(a);
  a.Limpiar();
  a.LeerCampos(&Abrir(SelectCompleto("FULL")));

  EXPECT_EQ(a.Codigo, "FULL");
  EXPECT_EQ(a.Nombre, "Camiseta");
  EXPECT_EQ(a.ArtAlias, "Alias");
  EXPECT_DOUBLE_EQ(a.FechaAlta, qv::EncodeDateTime(2024, 1, 15, 9, 30, 0));
  EXPECT_DOUBLE_EQ(a.FechaBaja, qv::EncodeDate(2025, 6, 30));
  EXPECT_EQ(r.magnitud->Codigo, "KG");
  EXPECT_EQ(r.magnitud->Descripcion, "Kilos");
  EXPECT_EQ(r.iva->Codigo, 1);
  // Both tax joins return columns called IVA and REC. Expecting 21 here and 10 with 1.4 for the
  // purchase tax shows that the reader keeps the two sets apart.
  EXPECT_EQ(r.iva->Iva, 21);
  EXPECT_EQ(a.IvaCompra->Codigo, 2);
  EXPECT_EQ(a.IvaCompra->Iva, 10);
  EXPECT_EQ(a.IvaCompra->Recargo, 1.4);
  EXPECT_EQ(r.subfamilia->Codigo, "CAMI");
  EXPECT_EQ(r.familia->Codigo, "ROP");
  // The subfamily had no family: it now shares the article's.
  EXPECT_EQ(r.subfamilia->Familia, r.familia.get());

  const std::vector<std::pair<double, double>> reales = {
      {a.Tarifa1, 10},       {a.Tarifa1s, 12.1},    {a.Tarifa2, 9},        {a.Tarifa2s, 10.89},
      {a.Tarifa3, 8},        {a.Tarifa3s, 9.68},    {a.MargenT1, 1.1},     {a.MargenT2, 1.2},
      {a.MargenT3, 1.3},     {a.MargenT1s, 1.4},    {a.MargenT2s, 1.5},    {a.MargenT3s, 1.6},
      {a.MargenComT1, 2.1},  {a.MargenComT2, 2.2},  {a.MargenComT3, 2.3},  {a.MargenComT1s, 2.4},
      {a.MargenComT2s, 2.5}, {a.MargenComT3s, 2.6}, {a.Ptp, 12.5},         {a.PrecioCoste, 5.5},
      {a.PuntoVerde, 0.1},   {a.Factor, 2},         {a.FactorCompra, 3},   {a.PorTasa, 1.5},
      {a.ImpTasa, 0.25},     {a.Peso, 0.2},         {a.Portes, 3.5},       {a.Fianza, 1.25},
      {a.DtoCompra, 4.5},    {a.CosteBruto, 6.75},  {a.DtoMaterialRep, 2.5}, {a.Litros, 0.33},
      {a.PorDtoMaximo, 20}};
  // The index printed on a failure is the position in the list above, counted from 0: 18 is Ptp,
  // for instance.
  for (size_t i = 0; i < reales.size(); ++i) EXPECT_DOUBLE_EQ(reales[i].first, reales[i].second) << i;
  EXPECT_TRUE(a.MargenFijo);
  EXPECT_EQ(a.Texto, "Corto");
  EXPECT_EQ(a.CtaConVen, "700001");
  EXPECT_EQ(a.CtaConCom, "600001");
  EXPECT_EQ(r.proveedor->PROVEEDOR_, "PRV1");
  EXPECT_EQ(a.RefProveedor, "R-9");
  EXPECT_EQ(a.Imagen, "cam.png");
  EXPECT_EQ(a.GrupoTPV, "BEB");
  EXPECT_EQ(a.Posicion, 12);
  EXPECT_EQ(a.ColorBoton, 255);
  EXPECT_EQ(a.Font.Name, "Verdana");
  EXPECT_EQ(a.Font.Color, 65280);
  EXPECT_EQ(a.Font.Size, 9);
  // The stored style is the position of a single style, not a set of bits: 1 gives italic alone,
  // and 3 gives strike-out alone in the next test.
  EXPECT_EQ(a.Font.Style, qv::TFontStyles({TFontStyle::fsItalic}));
  ASSERT_NE(a.Tasa, nullptr);
  EXPECT_EQ(a.Tasa->Codigo, 7);
  EXPECT_EQ(a.Tasa->Nombre, "Ecotasa");
  // These codes come from the surcharge row, not from the article, whose own sale tax is 1.
  EXPECT_EQ(a.Tasa->IvaVenta->Codigo, 3);
  EXPECT_EQ(a.Tasa->IvaCompra->Codigo, 2);
  EXPECT_EQ(a.CtaConTasaVen, "705");
  EXPECT_EQ(a.CtaConTasaCom, "605");
  EXPECT_EQ(a.TextoAmpliado, "Texto largo");
  EXPECT_EQ(a.ArtAsociado, "ASOC");
  EXPECT_TRUE(a.Sincronizado);
  EXPECT_DOUBLE_EQ(a.TimeUpdate, qv::EncodeDateTime(2024, 2, 1, 10, 0, 0));
  EXPECT_EQ(a.IntstCn8, 61091000);
  EXPECT_EQ(a.OrdArt, 3);
  // EXTRASAUTO is stored as a number, 0 here, while SINCRONIZADO, AFECTA_STOCK and CANJEABLE are
  // stored as the letters S and N.
  EXPECT_FALSE(a.ExtrasAuto);
  EXPECT_FALSE(a.AfectaStock);
  EXPECT_TRUE(a.Canjeable);
  EXPECT_EQ(a.PuntosCanje, 250);
  EXPECT_EQ(a.Marca->Codigo, "ACME");
  EXPECT_EQ(a.FormulaStock, "p1*2");
  EXPECT_TRUE(a.ArtWeb);
  EXPECT_EQ(a.Actualizado, 1);
  EXPECT_EQ(a.Nuevo, 0);
  EXPECT_EQ(a.Modificado, 0);
}

// Runs the reader over nearly empty rows to fix what it does with NULL, with odd style numbers and
// with lower-case flags. Each case lists the complete expected result, so a rule that changes
// shows in the cases that depend on it.
TEST_F(ArticuloDbTest, LeerCamposNullAndEncodingRules) {
  struct Caso {
    std::string codigo;
    std::string columnas;  // extra columns of the insert
    std::string valores;
    int32_t color;
    std::string fuente;
    int32_t tamano;
    qv::TFontStyles estilo;
    double dtoMaximo;
    std::string marca;
    bool sincronizado, afectaStock, canjeable, conTasa;
  };
  const qv::TFontStyles ninguno;
  // The style rules apply only if a font name is present. With a name, NULL counts as 0 and gives
  // bold, and 5 is past the last style and gives none; without a name, the style is empty. MINUSC
  // shows that a lower-case s is not true, and that a stored 0 for colour or maximum discount is
  // kept instead of being replaced by its NULL value.
  const std::vector<Caso> casos = {
      // Only the key: every NULL rule at once (no font name: Arial 7).
      {"NULOS", "", "", 6266376, "Arial", 7, ninguno, -1, "", false, false, false, false},
      {"STRIKE", ", FONTNAME, FONTSIZE, FONTSTYLE", ", 'Tahoma', 8, 3", 6266376, "Tahoma", 8,
       qv::TFontStyles({TFontStyle::fsStrikeOut}), -1, "", false, false, false, false},
      {"ESTILO5", ", FONTNAME, FONTSIZE, FONTSTYLE", ", 'Tahoma', 8, 5", 6266376, "Tahoma", 8,
       ninguno, -1, "", false, false, false, false},
      // The low byte of 256 is 0: bold.
      {"ESTILO256", ", FONTNAME, FONTSIZE, FONTSTYLE", ", 'Tahoma', 8, 256", 6266376, "Tahoma", 8,
       qv::TFontStyles({TFontStyle::fsBold}), -1, "", false, false, false, false},
      {"ESTILONULL", ", FONTNAME, FONTSIZE", ", 'Tahoma', 10", 6266376, "Tahoma", 10,
       qv::TFontStyles({TFontStyle::fsBold}), -1, "", false, false, false, false},
      {"MINUSC", ", SINCRONIZADO, AFECTA_STOCK, CANJEABLE, COLORBOTON, PORDTO_MAXIMO, MARCA_",
       ", 's', 's', 's', 0, 0, 'M1'", 0, "Arial", 7, ninguno, 0, "M1", false, false, false, false},
      {"TASA", ", TASA_", ", 7", 6266376, "Arial", 7, ninguno, -1, "", false, false, false, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.codigo);
    // Explicit NULLs over the table's defaults.
    db.Exec("INSERT INTO ARTICULO (ARTICULO_, FACTOR, FACTORCOMPRA, SINCRONIZADO, AFECTA_STOCK, "
            "CANJEABLE) VALUES ('" + c.codigo + "', NULL, NULL, NULL, NULL, NULL)");
    if (!c.columnas.empty()) {
      // Apply the case's values with an update of the named columns.
      std::string cols = c.columnas.substr(2), vals = c.valores.substr(2), set;
      while (!cols.empty()) {
        // Names and values are cut at the same separator and paired by position, so a value that
        // itself contains a comma and a space would shift the pairs.
        const size_t pc = cols.find(", "), pv = vals.find(", ");
        if (!set.empty()) set += ", ";
        set += cols.substr(0, pc) + " = " + vals.substr(0, pv);
        // At the last pair find returns npos: substr(0, npos) has taken the whole rest, and the
        // empty string set here ends the loop.
        cols = pc == std::string::npos ? "" : cols.substr(pc + 2);
        vals = pv == std::string::npos ? "" : vals.substr(pv + 2);
      }
      db.Exec("UPDATE ARTICULO SET " + set + " WHERE ARTICULO_ = '" + c.codigo + "'");
    }
    Referencias r;
    TArticulo a;
    r.Adjuntar(a);
    a.Font.Color = 4242;           // kept when the row has no font name
    a.Tasa = std::make_unique<TTasa>();  // freed by a row without tax
    // An old brand code is planted so that a NULL MARCA_ must clear it; a reader that merely
    // skipped NULL would leave OLD.
    a.Marca->SetCodigo("OLD");
    a.LeerCampos(&Abrir(SelectCompleto(c.codigo)));
    EXPECT_EQ(a.ColorBoton, c.color);
    EXPECT_EQ(a.Font.Name, c.fuente);
    EXPECT_EQ(a.Font.Size, c.tamano);
    EXPECT_EQ(a.Font.Style, c.estilo);
    // In the table, Arial is expected exactly where the row has no font name, so it serves as the
    // test for a colour that must be left alone.
    if (c.fuente == "Arial") {
      EXPECT_EQ(a.Font.Color, 4242);
    }
    EXPECT_EQ(a.PorDtoMaximo, c.dtoMaximo);
    EXPECT_EQ(a.Marca->Codigo, c.marca);
    EXPECT_EQ(a.Sincronizado, c.sincronizado);
    // A new article affects stock by default, yet a NULL column reads as false. The default
    // therefore does not survive a read when the column is present.
    EXPECT_EQ(a.AfectaStock, c.afectaStock);
    EXPECT_EQ(a.Canjeable, c.canjeable);
    EXPECT_EQ(a.Tasa != nullptr, c.conTasa);
    // This also differs from the default: a new article has factor 1, but a NULL factor reads as
    // 0, which matters to code that divides by it.
    EXPECT_EQ(a.Factor, 0);  // a NULL real reads as 0
    EXPECT_EQ(r.iva->Codigo, 0);
  }
}

// Separates columns the reader may miss, whose fields keep their values, from those it insists on,
// whose absence raises an exception.
TEST_F(ArticuloDbTest, OptionalColumnsKeepTheFieldsAndMandatoryOnesRaise) {
  InsertarCompleto("OPC");
  Referencias r;
  TArticulo a;
  r.Adjuntar(a);
  auto* familiaSub = new TFamilia();  // the subfamily's own family
  r.subfamilia->Familia = familiaSub;
  // These fields get values that differ from the OPC row, which holds Alias, 2.5, 3, 0, N, S, 250
  // and p1*2. Finding the values below afterwards shows that the fields were not touched.
  a.ArtAlias = "antes";
  a.DtoMaterialRep = 9;
  a.SetOrdArt(7);
  a.SetExtrasAuto(true);
  a.SetAfectaStock(true);
  a.Canjeable = false;
  a.PuntosCanje = 5;
  a.FormulaStock = "f";
  // The ARTICULO columns that the reader needs, without any optional one.
  const std::string obligatorias =
      "A.ARTICULO_, A.NOMBRE, A.FECHAALTA, A.FECHABAJA, A.MAGNITUD_, A.IVA_, A.IVACOMPRA_, "
      "A.SUBFAMILIA_, A.FAMILIA_, A.TARIFA1, A.TARIFA2, A.TARIFA3, A.TARIFA1S, A.TARIFA2S, "
      "A.TARIFA3S, A.MARGENFIJO, A.MARGENT1, A.MARGENT2, A.MARGENT3, A.MARGENT1S, A.MARGENT2S, "
      "A.MARGENT3S, A.MARGENCOMT1, A.MARGENCOMT2, A.MARGENCOMT3, A.MARGENCOMT1S, A.MARGENCOMT2S, "
      "A.MARGENCOMT3S, A.PTP, A.PRECIOCOSTE, A.PUNTOVERDE, A.FACTOR, A.FACTORCOMPRA, A.TEXTO, "
      "A.CTACONVEN, A.CTACONCOM, A.ULTPROVEEDOR, A.REFPROVEEDOR, A.IMAGEN, A.GRUPO_, A.POSICION, "
      "A.COLORBOTON, A.FONTNAME, A.FONTCOLOR, A.FONTSIZE, A.FONTSTYLE, A.TASA_, A.IMPTASA, "
      "A.PORTASA, A.CTACONTASAVEN, A.CTACONTASACOM, A.TEXTOAMPLIADO, A.PESO, A.PORTES, A.FIANZA, "
      "A.ART_ASOCIADO_, A.LITROS, A.PORDTO_MAXIMO, A.SINCRONIZADO, A.TIMEUPDATE, A.INTST_CN8, "
      "A.DTO_COMPRA, A.COSTE_BRUTO, A.MARCA_, I.IVA, I.REC, IC.IVA, IC.REC, T.TASA_";
  // ARTWEB is added outside the common list so that the second query can leave out just this one
  // column.
  a.LeerCampos(&Abrir("SELECT " + obligatorias +
                      ", A.ARTWEB FROM ARTICULO A LEFT JOIN IVA I ON I.IVA_ = A.IVA_ "
                      "LEFT JOIN IVA IC ON IC.IVA_ = A.IVACOMPRA_ "
                      "LEFT JOIN TASAS T ON T.TASA_ = A.TASA_ WHERE A.ARTICULO_ = 'OPC'"));
  EXPECT_EQ(a.Codigo, "OPC");
  EXPECT_EQ(a.ArtAlias, "antes");
  EXPECT_EQ(a.DtoMaterialRep, 9);
  EXPECT_EQ(a.OrdArt, 7);
  EXPECT_TRUE(a.ExtrasAuto);
  EXPECT_TRUE(a.AfectaStock);
  EXPECT_FALSE(a.Canjeable);
  EXPECT_EQ(a.PuntosCanje, 5);
  EXPECT_EQ(a.FormulaStock, "f");
  // The subfamily keeps its own family, which takes the family code.
  EXPECT_EQ(r.subfamilia->Familia, familiaSub);
  // With a family of its own the subfamily is not made to share the article's. Both objects
  // receive the code ROP separately.
  EXPECT_EQ(familiaSub->Codigo, "ROP");
  EXPECT_EQ(r.familia->Codigo, "ROP");

  TArticulo b;
  Referencias rb;
  rb.Adjuntar(b);
  // The only difference from the query that worked is the missing ARTWEB, so the exception can be
  // put down to that column.
  EXPECT_THROW(b.LeerCampos(&Abrir("SELECT " + obligatorias +
                                   " FROM ARTICULO A LEFT JOIN IVA I ON I.IVA_ = A.IVA_ "
                                   "LEFT JOIN IVA IC ON IC.IVA_ = A.IVACOMPRA_ "
                                   "LEFT JOIN TASAS T ON T.TASA_ = A.TASA_ "
                                   "WHERE A.ARTICULO_ = 'OPC'")),
               qv::Exception);
}

}  // namespace
}  // namespace qv::business::testing
