/*
 * Loads, copies and stores an article together with what hangs from it: warehouses, barcodes,
 * supplier references, extras, printers, monitors, properties and variants. A load reads one
 * joined row through LeerCampos and then fetches properties and variants with the same query. A
 * save writes the ARTICULO row first, through one binding helper shared by insert and update, and
 * the dependent tables after it. The marks in Cargados say which lists mirror the database; the
 * update rewrites a marked list's table, or one whose list has items. No method here commits, so a
 * failure halfway leaves the decision to the caller.
 */
#include "business/catalogue/Articulo.h"

#include <algorithm>
#include <map>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/CodigoBarras.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/GrupoExtra.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/Propiedad.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/commercial/Oferta.h"
#include "business/pos/DispositivoSalida.h"
#include "business/pos/MonitorCocina.h"
#include "business/purchases/Proveedor.h"
#include "platform/runtime/StrUtils.h"

namespace qv::business {

namespace {

template <typename T>
T* Elemento(const TObjectList<T>& lista, int32_t index) {
  return lista.At(index);
}

// Empties dst and refills it with new copies of src's items.
template <typename T>
void CopiarLista(TObjectList<T>& dst, const TObjectList<T>& src) {
  // The source must be another list, since this one is emptied before it is read; operator= makes
  // sure of it by leaving early on self-assignment.
  dst.Clear();
  for (const T* item : src) {
    auto* copia = new T();
    // The copy joins the list before it is filled, so it already has its place there if the
    // assignment throws. A null item becomes a blank object, which keeps the positions the same as
    // in the source.
    dst.Add(copia);
    if (item != nullptr) *copia = *item;
  }
}

}  // namespace

// These four objects exist from the start, so the reset and the copy use them without a null test.
// Subfamily, family, VAT type, unit and supplier are different: whoever creates the article
// attaches them, so they can be null and are tested before use.
TArticulo::TArticulo()
    : Desgloses(new TConjuntoDesgloses()),
      IvaCompra(new TIva()),
      Marca(new TMarca()),
      Propiedades(new TConjuntoPropiedades()) {
  Tabla = "ARTICULO";
  CamposClave = "ARTICULO_";
  LongitudCodigo = 14;
  NombreObjeto = "Artículo";
  CodigoObjeto = "ARTIC";
  FechaAlta = qv::Now();
  // The variants reach their article through this pointer, so it must name this very object; the
  // copy sets it again for the same reason.
  Desgloses->Articulo = this;
}

// Only the lists and the variants are emptied here. The five attached objects are not freed, as
// they belong to whoever attached them.
TArticulo::~TArticulo() {
  LimpiarAlmacenes();
  LimpiarCodigosBarras();
  LimpiarOfertas();
  LimpiarRefsProveedor();
  Desgloses->Limpiar();
  LimpiarExtras();
  LimpiarGruposExtra();
  LimpiarImpresoras();
  LimpiarMonitores();
}

// Ofertas, CodigoPerfil and the state flags keep their values in the target. A caller that wants a
// double of a loaded article uses CopiarConsulta, which adds the flags and the variants' barcodes.
TArticulo& TArticulo::operator=(const TArticulo& o) {
  if (this == &o) return *this;
  Codigo = o.Codigo;
  Nombre = o.Nombre;
  ArtAlias = o.ArtAlias;
  Tarifa1 = o.Tarifa1;
  Tarifa2 = o.Tarifa2;
  Tarifa3 = o.Tarifa3;
  Tarifa1s = o.Tarifa1s;
  Tarifa2s = o.Tarifa2s;
  Tarifa3s = o.Tarifa3s;
  MargenFijo = o.MargenFijo;
  MargenT1 = o.MargenT1;
  MargenT2 = o.MargenT2;
  MargenT3 = o.MargenT3;
  MargenT1s = o.MargenT1s;
  MargenT2s = o.MargenT2s;
  MargenT3s = o.MargenT3s;
  MargenComT1 = o.MargenComT1;
  MargenComT2 = o.MargenComT2;
  MargenComT3 = o.MargenComT3;
  MargenComT1s = o.MargenComT1s;
  MargenComT2s = o.MargenComT2s;
  MargenComT3s = o.MargenComT3s;
  Ptp = o.Ptp;
  PrecioCoste = o.PrecioCoste;
  PuntoVerde = o.PuntoVerde;
  Factor = o.Factor;
  FactorCompra = o.FactorCompra;
  TextoAuxiliar = o.TextoAuxiliar;
  ImporteAuxiliar1 = o.ImporteAuxiliar1;
  ImporteAuxiliar2 = o.ImporteAuxiliar2;
  Texto = o.Texto;
  CtaConVen = o.CtaConVen;
  CtaConCom = o.CtaConCom;
  RefProveedor = o.RefProveedor;
  Comentario = o.Comentario;
  Imagen = o.Imagen;
  GrupoTPV = o.GrupoTPV;
  Posicion = o.Posicion;
  ColorBoton = o.ColorBoton;
  Font = o.Font;
  FechaAlta = o.FechaAlta;
  FechaBaja = o.FechaBaja;
  PorTasa = o.PorTasa;
  ImpTasa = o.ImpTasa;
  CtaConTasaVen = o.CtaConTasaVen;
  CtaConTasaCom = o.CtaConTasaCom;
  TextoAmpliado = o.TextoAmpliado;
  Peso = o.Peso;
  Fianza = o.Fianza;
  Portes = o.Portes;
  ArtAsociado = o.ArtAsociado;
  TimeUpdate = o.TimeUpdate;
  Sincronizado = o.Sincronizado;
  IntstCn8 = o.IntstCn8;
  DtoCompra = o.DtoCompra;
  CosteBruto = o.CosteBruto;
  DtoMaterialRep = o.DtoMaterialRep;
  Litros = o.Litros;
  PorDtoMaximo = o.PorDtoMaximo;
  OrdArt = o.OrdArt;
  OrdenEnviado = o.OrdenEnviado;
  ComandaImpresa = o.ComandaImpresa;
  ImporteExtras = o.ImporteExtras;
  ExtrasAuto = o.ExtrasAuto;
  AfectaStock = o.AfectaStock;
  Canjeable = o.Canjeable;
  PuntosCanje = o.PuntosCanje;
  UdsConsumidas = o.UdsConsumidas;
  FormulaStock = o.FormulaStock;
  ArtWeb = o.ArtWeb;

  // The five references: the content goes into this article's own objects;
  // a reference the source lacks is emptied here (its object is not freed).
  if (o.SubFamilia == nullptr) {
    // There is a third case without a branch: the source has an object and this article has none.
    // Its content is then left out, so the target needs its objects attached before the copy if
    // they are to be kept.
    SubFamilia = nullptr;
  } else if (SubFamilia != nullptr) {
    *SubFamilia = *o.SubFamilia;
  }
  if (o.Familia == nullptr) {
    Familia = nullptr;
  } else if (Familia != nullptr) {
    *Familia = *o.Familia;
  }
  if (o.Iva == nullptr) {
    Iva = nullptr;
  } else if (Iva != nullptr) {
    *Iva = *o.Iva;
  }
  if (o.Magnitud == nullptr) {
    Magnitud = nullptr;
  } else if (Magnitud != nullptr) {
    *Magnitud = *o.Magnitud;
  }
  if (o.Proveedor == nullptr) {
    Proveedor = nullptr;
  } else if (Proveedor != nullptr) {
    *Proveedor = *o.Proveedor;
  }
  // The family code is written from SubFamilia->Familia and not from Familia, so a copy whose
  // subfamily had no family would be stored with NULL in familia_.
  if (Familia != nullptr && SubFamilia != nullptr && SubFamilia->Familia == nullptr) {
    // The subfamily gets a family object of its own; whoever attached the
    // subfamily frees that family together with it.
    SubFamilia->Familia = new TFamilia();
    if (o.Familia != nullptr) *SubFamilia->Familia = *o.Familia;
  }

  *IvaCompra = *o.IvaCompra;
  *Marca = *o.Marca;
  *Propiedades = *o.Propiedades;

  LimpiarAlmacenes();
  for (const TAlmacen* a : o.Almacenes) {
    auto* copia = new TAlmacen();
    Almacenes.Add(copia);
    if (a != nullptr) *copia = *a;
    // Set after the content is copied, and the order matters. With Articulo already in place, the
    // warehouse's copy would copy the source's article into this one, which would copy its
    // warehouses again, without end. InsertarArtAlmacen needs the pointer too, or it throws.
    copia->Articulo = this;
  }

  *Desgloses = *o.Desgloses;
  Desgloses->Articulo = this;
  // Whatever article the copied variants pointed at, they now belong to this one; a pointer left
  // on the source would dangle once the source is gone.
  for (TDesglose* d : Desgloses->Desgloses) {
    if (d != nullptr) d->Articulo = this;
  }

  // Dropped first so that a source without a tax leaves none here; otherwise AsignarValores would
  // still write values to the tax columns.
  Tasa.reset();
  if (o.Tasa) {
    Tasa = std::make_unique<TTasa>();
    *Tasa = *o.Tasa;
  }

  CopiarLista(Extras, o.Extras);
  CopiarLista(GruposExtra, o.GruposExtra);
  CopiarLista(Impresoras, o.Impresoras);
  CopiarLista(Monitores, o.Monitores);

  // The copied lists hold what the source's held; barcodes and supplier
  // references are not copied, so their marks stay this article's own.
  Cargados.Almacenes = o.Cargados.Almacenes;
  Cargados.GruposExtra = o.Cargados.GruposExtra;
  Cargados.Impresoras = o.Cargados.Impresoras;
  Cargados.Monitores = o.Cargados.Monitores;
  Cargados.Propiedades = o.Cargados.Propiedades;
  Dato1 = o.Dato1;
  Dato2 = o.Dato2;
  return *this;
}

void TArticulo::Limpiar() {
  Codigo.clear();
  Nombre.clear();
  ArtAlias.clear();
  Tarifa1 = Tarifa2 = Tarifa3 = 0;
  Tarifa1s = Tarifa2s = Tarifa3s = 0;
  MargenFijo = false;
  MargenT1 = MargenT2 = MargenT3 = 0;
  MargenT1s = MargenT2s = MargenT3s = 0;
  MargenComT1 = MargenComT2 = MargenComT3 = 0;
  MargenComT1s = MargenComT2s = MargenComT3s = 0;
  Ptp = 0;
  PrecioCoste = 0;
  PuntoVerde = 0;
  Factor = 1;
  FactorCompra = 1;
  TextoAuxiliar.clear();
  ImporteAuxiliar1 = 0;
  ImporteAuxiliar2 = 0;
  Texto.clear();
  CtaConVen.clear();
  CtaConCom.clear();
  RefProveedor.clear();
  Comentario.clear();
  Imagen.clear();
  GrupoTPV.clear();
  Posicion = 0;
  FechaAlta = qv::Now();
  FechaBaja = 0;
  PorTasa = 0;
  ImpTasa = 0;
  CtaConTasaVen.clear();
  CtaConTasaCom.clear();
  TextoAmpliado.clear();
  Peso = 0;
  Fianza = 0;
  Portes = 0;
  ArtAsociado.clear();
  TimeUpdate = qv::Now();
  Sincronizado = false;
  IntstCn8 = 0;
  DtoCompra = 0;
  CosteBruto = 0;
  DtoMaterialRep = 0;
  Litros = 0;
  // -1 stands for no value and is stored as NULL; 0 is a real value and is stored as 0.
  PorDtoMaximo = -1;
  OrdArt = 1;
  OrdenEnviado = false;
  ComandaImpresa = false;
  ImporteExtras = 0;
  ExtrasAuto = true;
  AfectaStock = true;
  Canjeable = false;
  PuntosCanje = 0;
  UdsConsumidas = 0;
  FormulaStock.clear();
  ArtWeb = false;

  // The attached objects are emptied in place and stay attached, so anyone else who holds a
  // pointer to one of them sees it emptied too.
  if (Magnitud != nullptr) Magnitud->Limpiar();
  if (Iva != nullptr) Iva->Limpiar();
  IvaCompra->Limpiar();
  if (Familia != nullptr) Familia->Limpiar();
  if (SubFamilia != nullptr) SubFamilia->Limpiar();
  if (Proveedor != nullptr) Proveedor->Limpiar();
  Marca->Limpiar();

  LimpiarAlmacenes();
  LimpiarCodigosBarras();
  LimpiarOfertas();
  LimpiarRefsProveedor();
  LimpiarExtras();
  LimpiarGruposExtra();
  LimpiarImpresoras();
  LimpiarMonitores();
  Propiedades->Vaciar();
  Desgloses->Limpiar();
  Tasa.reset();
  // The lists emptied here no longer claim to mirror the database, so an update straight after
  // this leaves the dependent rows alone, unlike one after a single LimpiarAlmacenes on a marked
  // list. CodigoPerfil is kept for the next load.
  Cargados.Todos(false);
  Dato1 = 0;
  Dato2 = 0;

  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TArticulo::LeerCampos(TDataSet* ds) {
  Codigo = ds->FieldByName("articulo_").AsString();
  Nombre = ds->FieldByName("nombre").AsString();
  // FindField gives null when the query did not bring the column, and the field then keeps the
  // value it had. That lets queries without these optional columns use this method, but on a
  // reused article the older value survives.
  if (auto* f = ds->FindField("ARTALIAS")) ArtAlias = f->AsString();
  FechaAlta = ds->FieldByName("fechaalta").AsDateTime();
  FechaBaja = ds->FieldByName("fechabaja").AsDateTime();

  if (Magnitud != nullptr) Magnitud->LeerCampos(ds);
  if (Iva != nullptr) Iva->LeerCampos(ds);
  // The joined row brings the IVA table more than once with the same column names, so the purchase
  // VAT has a reader of its own instead of LeerCampos.
  IvaCompra->LeerCamposCompra(ds);

  const std::string subfamilia = ds->FieldByName("subfamilia_").AsString();
  const std::string familia = ds->FieldByName("familia_").AsString();
  if (SubFamilia != nullptr) SubFamilia->SetCodigo(subfamilia);
  if (Familia != nullptr) Familia->SetCodigo(familia);
  // The writes take the family from SubFamilia->Familia, so that object must carry the code too.
  // When the subfamily has no family it borrows the article's, and the two then change together;
  // the borrowed object must not be freed twice.
  if (Familia != nullptr && SubFamilia != nullptr) {
    if (SubFamilia->Familia == nullptr) {
      SubFamilia->Familia = Familia;  // shared, not a copy
    } else {
      SubFamilia->Familia->SetCodigo(familia);
    }
  }

  Tarifa1 = ds->FieldByName("tarifa1").AsFloat();
  Tarifa2 = ds->FieldByName("tarifa2").AsFloat();
  Tarifa3 = ds->FieldByName("tarifa3").AsFloat();
  Tarifa1s = ds->FieldByName("tarifa1s").AsFloat();
  Tarifa2s = ds->FieldByName("tarifa2s").AsFloat();
  Tarifa3s = ds->FieldByName("tarifa3s").AsFloat();
  MargenFijo = ds->FieldByName("MARGENFIJO").AsInteger() != 0;
  MargenT1 = ds->FieldByName("MARGENT1").AsFloat();
  MargenT2 = ds->FieldByName("MARGENT2").AsFloat();
  MargenT3 = ds->FieldByName("MARGENT3").AsFloat();
  MargenT1s = ds->FieldByName("MARGENT1S").AsFloat();
  MargenT2s = ds->FieldByName("MARGENT2S").AsFloat();
  MargenT3s = ds->FieldByName("MARGENT3S").AsFloat();
  MargenComT1 = ds->FieldByName("MARGENCOMT1").AsFloat();
  MargenComT2 = ds->FieldByName("MARGENCOMT2").AsFloat();
  MargenComT3 = ds->FieldByName("MARGENCOMT3").AsFloat();
  MargenComT1s = ds->FieldByName("MARGENCOMT1S").AsFloat();
  MargenComT2s = ds->FieldByName("MARGENCOMT2S").AsFloat();
  MargenComT3s = ds->FieldByName("MARGENCOMT3S").AsFloat();
  Ptp = ds->FieldByName("ptp").AsFloat();
  PrecioCoste = ds->FieldByName("preciocoste").AsFloat();
  PuntoVerde = ds->FieldByName("puntoverde").AsFloat();
  Factor = ds->FieldByName("factor").AsFloat();
  FactorCompra = ds->FieldByName("factorcompra").AsFloat();

  Texto = ds->FieldByName("texto").AsString();
  CtaConVen = ds->FieldByName("ctaconven").AsString();
  CtaConCom = ds->FieldByName("ctaconcom").AsString();
  const std::string proveedor = ds->FieldByName("ultproveedor").AsString();
  if (Proveedor != nullptr) Proveedor->SetCodigo(proveedor);
  RefProveedor = ds->FieldByName("refproveedor").AsString();
  Imagen = ds->FieldByName("imagen").AsString();
  GrupoTPV = ds->FieldByName("grupo_").AsString();
  Posicion = ds->FieldByName("posicion").AsInteger();
  if (auto* f = ds->FindField("DTO_MATERIALREP")) DtoMaterialRep = f->AsFloat();

  const qv::db::TField& color = ds->FieldByName("colorboton");
  // NULL reads as kColorBotonSinValor and not as 0, which is a colour in its own right.
  ColorBoton = color.IsNull() ? kColorBotonSinValor : color.AsInteger();

  const std::string fontName = ds->FieldByName("fontname").AsString();
  // A row without a font name takes a plain Arial 7, and the stored size, style and colour are not
  // looked at; Font.Color keeps what it had.
  if (fontName.empty()) {
    Font.Name = "Arial";
    Font.Size = 7;
    Font.Style.Clear();
  } else {
    Font.Name = fontName;
    Font.Color = ds->FieldByName("fontcolor").AsInteger();
    Font.Size = ds->FieldByName("fontsize").AsInteger();
    // Only the low byte counts, and only 0 to 3 name a style: 258 gives 2, while 4 or -1 (255
    // after the mask) leaves the font plain. One style at most comes back, so a font saved as bold
    // and italic returns as italic.
    const int32_t estilo = ds->FieldByName("fontstyle").AsInteger() & 0xFF;
    Font.Style.Clear();
    if (estilo >= 0 && estilo <= 3) Font.Style.Include(static_cast<qv::TFontStyle>(estilo));
  }

  // The tax object exists only while the row names a tax, and AsignarValores relies on that to
  // decide whether the tax columns get values or NULL. The reset keeps a reused article from
  // holding on to the tax of an earlier row.
  Tasa.reset();
  if (!ds->FieldByName("tasa_").IsNull()) {
    Tasa = std::make_unique<TTasa>();
    Tasa->LeerCampos(ds);
  }

  ImpTasa = ds->FieldByName("imptasa").AsFloat();
  PorTasa = ds->FieldByName("portasa").AsFloat();
  CtaConTasaVen = ds->FieldByName("ctacontasaven").AsString();
  CtaConTasaCom = ds->FieldByName("ctacontasacom").AsString();
  TextoAmpliado = ds->FieldByName("textoampliado").AsString();
  Peso = ds->FieldByName("peso").AsFloat();
  Portes = ds->FieldByName("portes").AsFloat();
  Fianza = ds->FieldByName("fianza").AsFloat();
  ArtAsociado = ds->FieldByName("art_asociado_").AsString();
  Litros = ds->FieldByName("litros").AsFloat();

  const qv::db::TField& dtoMaximo = ds->FieldByName("pordto_maximo");
  PorDtoMaximo = dtoMaximo.IsNull() ? -1 : dtoMaximo.AsFloat();

  if (auto* f = ds->FindField("ordart")) OrdArt = static_cast<int16_t>(f->AsInteger());
  if (auto* f = ds->FindField("extrasauto")) ExtrasAuto = f->AsInteger() != 0;

  Sincronizado = ds->FieldByName("sincronizado").AsString() == "S";
  TimeUpdate = ds->FieldByName("timeupdate").AsDateTime();
  IntstCn8 = ds->FieldByName("intst_cn8").AsInteger();
  DtoCompra = ds->FieldByName("dto_compra").AsFloat();
  CosteBruto = ds->FieldByName("coste_bruto").AsFloat();

  if (auto* f = ds->FindField("AFECTA_STOCK")) AfectaStock = f->AsString() == "S";
  if (auto* f = ds->FindField("CANJEABLE")) Canjeable = f->AsString() == "S";
  if (auto* f = ds->FindField("puntos_canje")) PuntosCanje = f->AsInteger();

  Marca->SetCodigo(ds->FieldByName("MARCA_").AsString());

  if (auto* f = ds->FindField("FORMULASTOCK")) FormulaStock = f->AsString();
  ArtWeb = ds->FieldByName("ARTWEB").AsInteger() != 0;

  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TArticulo::GetClave() { return Variant(Codigo); }
void TArticulo::SetClave(Variant clave) { Codigo = clave.ToString(); }
std::string TArticulo::GetDescripcion() { return Nombre; }
std::string TArticulo::GetImagen() { return Imagen; }

// These helpers empty a list but leave its mark in Cargados. That is how rows are removed on
// purpose: with Cargados.Almacenes true, LimpiarAlmacenes followed by an update deletes the
// article's ARTALMACEN rows; with it false the rows stay.
int32_t TArticulo::LimpiarAlmacenes() { return Almacenes.Clear(); }
int32_t TArticulo::LimpiarCodigosBarras() { return CodigosBarras.Clear(); }
int32_t TArticulo::LimpiarOfertas() { return Ofertas.Clear(); }
int32_t TArticulo::LimpiarRefsProveedor() { return RefsProveedor.Clear(); }
int32_t TArticulo::LimpiarExtras() { return Extras.Clear(); }
int32_t TArticulo::LimpiarGruposExtra() { return GruposExtra.Clear(); }
int32_t TArticulo::LimpiarImpresoras() { return Impresoras.Clear(); }
int32_t TArticulo::LimpiarMonitores() { return Monitores.Clear(); }

TDesglose* TArticulo::GetDesglose(int32_t index) const { return Desgloses->GetDesglose(index); }
TExtraArticulo* TArticulo::GetExtra(int32_t index) const { return Elemento(Extras, index); }
TGrupoExtraArticulo* TArticulo::GetGrupoExtra(int32_t index) const {
  return Elemento(GruposExtra, index);
}
TImpresora* TArticulo::GetImpresora(int32_t index) const { return Elemento(Impresoras, index); }
TMonitorCocina* TArticulo::GetMonitor(int32_t index) const { return Elemento(Monitores, index); }

// ---------------------------------------------------------------------------
// Loads, existence and delete

namespace {

// Profile codes are at most 10 characters in ART_PERFIL.
std::string ClavePerfil(const std::string& perfil) { return qv::Utf8LeftStr(perfil, 10); }

}  // namespace

namespace {

// The article rows' statement up to its WHERE: the row with its VAT types,
// unit, extra tax and the profile's position.
void SentenciaArticulo(qv::db::TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  // The profile's group and position win, each on its own: an article at group A, position 4 with
  // a profile row of group B and no position reads as B, 4. They stand before A.*, which has
  // columns of the same names, so that a lookup by name meets them first.
  query->SQL().Add(
      "SELECT COALESCE(AP.GRUPO_,A.GRUPO_) AS GRUPO_,COALESCE(AP.POSICION,A.POSICION) AS "
      "POSICION, A.*,I.*,IC.*,M.*,T.*,ICT.*,IVT.*");
  query->SQL().Add("FROM ARTICULO A");
  // The joins are outer ones, so an article with no VAT type, unit, tax or profile row is still
  // found, with NULL in the joined columns.
  query->SQL().Add("LEFT OUTER JOIN IVA I ON A.IVA_=I.IVA_");
  query->SQL().Add("LEFT OUTER JOIN IVA IC ON A.IVACOMPRA_=IC.IVA_");
  query->SQL().Add("LEFT OUTER JOIN magnitud m on a.magnitud_ = m. magnitud_");
  query->SQL().Add("LEFT OUTER JOIN TASAS T ON T.TASA_=A.TASA_");
  query->SQL().Add("LEFT OUTER JOIN IVA ICT ON ICT.IVA_=T.IVACOMPRA_TASA_");
  query->SQL().Add("LEFT OUTER JOIN IVA IVT ON IVT.IVA_=T.IVAVENTA_TASA_");
  query->SQL().Add(
      "LEFT OUTER JOIN ART_PERFIL AP ON A.ARTICULO_=AP.ARTICULO_ AND AP.PERFIL_=:PERFIL_");
}

}  // namespace

int32_t TArticulo::ConsultaCompleta(qv::db::TIBQuery* query, bool soloGuardados) {
  SentenciaArticulo(query);
  // The code decides when there is one; the name is tried only without it. Several articles may
  // share a name: the count then tells how many, and the first row is the one loaded.
  const bool porNombre = Codigo.empty() && !Nombre.empty();
  if (porNombre) {
    query->SQL().Add("WHERE UPPER(nombre) = UPPER(:nombre)");
    query->ParamByName("nombre").SetString(qv::Utf8LeftStr(Nombre, 60));
  } else {
    query->SQL().Add("WHERE A.articulo_ = :articulo_");
    // The cut matches LongitudCodigo, so a code of 16 characters is looked up by its first 14.
    query->ParamByName("articulo_").SetString(qv::Utf8LeftStr(Codigo, 14));
  }
  query->ParamByName("PERFIL_").SetString(ClavePerfil(CodigoPerfil));
  const int32_t filas = Abrir(query);
  if (filas > 0) {
    query->First();
    // LeerCampos comes first: it fills Codigo, still empty after a search by name, before the
    // properties and variants are fetched. Those loads get the same query, so nothing of the
    // article's row may be read from it afterwards.
    LeerCampos(query);
    CargarPropiedades(query);
    // A failed variant load reaches the caller: an article that seems
    // loaded without (some of) its variants would be exported or written
    // back as if it had none.
    Desgloses->Cargar(query, soloGuardados, true);
    Actualizado = 1;
    Nuevo = 0;
    Modificado = 0;
  }
  query->Close();
  return filas;
}

std::vector<int32_t> TArticulo::ConsultaVarios(qv::db::TIBQuery* query, const std::vector<TArticulo*>& articulos) {
  // One count for each article, at the same position; the pointers must not be null, as they are
  // used unchecked.
  std::vector<int32_t> filas(articulos.size(), 0);
  if (articulos.empty()) return filas;
  const std::string perfil = ClavePerfil(articulos.front()->CodigoPerfil);
  bool juntos = true;
  // One statement has a single :PERFIL_ and finds articles by code alone, so the batch needs a
  // code in each article and one profile for the lot. A single article that differs sends the
  // whole vector through single loads.
  for (const TArticulo* a : articulos) juntos = juntos && !a->Codigo.empty() && ClavePerfil(a->CodigoPerfil) == perfil;
  if (!juntos) {
    for (size_t i = 0; i < articulos.size(); ++i) filas[i] = articulos[i]->Consulta(query);
    return filas;
  }
  constexpr size_t kLote = 200;  // parameters of one IN list

  // The rows, matched to the articles by code (as the server compares
  // them: trailing blanks do not count).
  std::map<std::string, std::vector<size_t>> porCodigo;
  std::vector<std::string> codigos;
  for (size_t i = 0; i < articulos.size(); ++i) {
    const std::string codigo = qv::Utf8LeftStr(articulos[i]->Codigo, 14);
    // Articles with the same code share one parameter and one row: "A1" and "A1 " meet under the
    // key "A1", the first spelling is sent, and both articles are filled from the row.
    auto& indices = porCodigo[qv::TrimRight(codigo)];
    if (indices.empty()) codigos.push_back(codigo);
    indices.push_back(i);
  }
  // With 450 distinct codes this runs three times, for 200, 200 and 50.
  for (size_t desde = 0; desde < codigos.size(); desde += kLote) {
    const size_t n = std::min(kLote, codigos.size() - desde);
    SentenciaArticulo(query);
    query->SQL().Add("WHERE A.articulo_ IN (" + ParameterList("A", n) + ")");
    // ParameterList must name the parameters bound here, A0 to A(n-1), so prefix and numbering
    // have to stay the same in both.
    for (size_t i = 0; i < n; ++i) query->ParamByName("A" + std::to_string(i)).SetString(codigos[desde + i]);
    query->ParamByName("PERFIL_").SetString(perfil);
    if (Abrir(query) > 0) query->First();
    while (!query->Eof()) {
      // A row whose code matches no key is passed over; the article it was meant for keeps a count
      // of 0 and is loaded singly at the end.
      const auto it = porCodigo.find(qv::TrimRight(query->FieldByName("articulo_").AsString()));
      if (it != porCodigo.end()) {
        for (size_t i : it->second) {
          articulos[i]->LeerCampos(query);
          ++filas[i];
        }
      }
      query->Next();
    }
    query->Close();
  }

  // The properties of the articles found.
  std::vector<TArticulo*> encontrados;
  for (size_t i = 0; i < articulos.size(); ++i)
    if (filas[i] > 0) encontrados.push_back(articulos[i]);
  // Properties and variants wait until the batches are done, because they use the same query and
  // would disturb a result still being walked.
  CargarPropiedadesVarios(query, encontrados);

  // Each article's variants, and an article the batch did not match (a
  // code the server matched otherwise) loaded on its own.
  for (size_t i = 0; i < articulos.size(); ++i) {
    TArticulo* a = articulos[i];
    if (filas[i] < 1) {
      filas[i] = a->Consulta(query);
      continue;
    }
    a->Desgloses->Cargar(query, false, true);
    a->Actualizado = 1;
    a->Nuevo = 0;
    a->Modificado = 0;
  }
  return filas;
}

int32_t TArticulo::Consulta(qv::db::TIBQuery* query) { return ConsultaCompleta(query, false); }

void TArticulo::CopiarConsulta(const TArticulo& cargado) {
  // Without this, emptying a variant's barcodes below would empty the very list about to be read.
  if (this == &cargado) return;
  *this = cargado;
  // The copy leaves the variants' barcodes alone and gives the copied
  // objects the flags of new ones: both as the load left them.
  for (int32_t i = 0; i < Desgloses->NumDesgloses() && i < cargado.Desgloses->NumDesgloses(); ++i) {
    // Variants are paired by position, which relies on the assignment keeping their order; the
    // shorter of the two lists bounds the loop.
    TDesglose* d = Desgloses->GetDesglose(i);
    const TDesglose* o = cargado.Desgloses->GetDesglose(i);
    if (d == nullptr || o == nullptr) continue;
    d->LimpiarCodigosBarras();
    for (const TCodigoBarras* c : o->CodigosBarras) {
      if (c == nullptr) continue;
      auto* cb = new TCodigoBarras();
      d->CodigosBarras.Add(cb);
      cb->SetCodigo(c->Codigo);
      cb->SetTipo(c->Tipo);
      // The new barcode points at the copied variant and its article, not at those of the source,
      // which may be gone sooner.
      cb->Desglose = d;
      cb->Articulo = d->Articulo;
    }
    d->CodigosBarrasCargados = o->CodigosBarrasCargados;
  }
  for (int32_t i = 0; i < Propiedades->NumElementos() && i < cargado.Propiedades->NumElementos(); ++i) {
    TPropiedad* p = Propiedades->GetPropiedad(i);
    const TPropiedad* o = cargado.Propiedades->GetPropiedad(i);
    if (p == nullptr || o == nullptr) continue;
    p->SetNuevo(o->Nuevo);
    p->SetModificado(o->Modificado);
    p->SetActualizado(o->Actualizado);
  }
  Desgloses->Generado = cargado.Desgloses->Generado;
  // The assignment leaves these flags alone, so they are set last; the copy then looks stored or
  // new just as the source does.
  Nuevo = cargado.Nuevo;
  Modificado = cargado.Modificado;
  Actualizado = cargado.Actualizado;
}

bool TArticulo::Existe(qv::db::TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT articulo_,nombre FROM ARTICULO WHERE articulo_ = :articulo_");
  // As the load: a longer code is looked up by what the column can hold.
  query->ParamByName("articulo_").SetString(qv::Utf8LeftStr(Codigo, 14));
  const bool existe = Abrir(query) > 0;
  if (existe) {
    query->First();
    // More than a test: a found article takes the code and the name as stored. A code of 16
    // characters whose first 14 exist becomes those 14.
    Codigo = query->FieldByName("articulo_").AsString();
    Nombre = query->FieldByName("nombre").AsString();
  }
  query->Close();
  return existe;
}

namespace {

// Runs one statement with the article code as its only parameter.
int32_t EjecutarPorArticulo(qv::db::TIBSQL* sql, const std::string& texto,
                            const std::string& codigo) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(texto);
  sql->ParamByName("articulo_").SetString(codigo);
  return Ejecutar(sql);
}

}  // namespace

int32_t TArticulo::Eliminar(qv::db::TIBSQL* sql) {
  // The dependent rows go before the article they refer to. Only the result of the last delete is
  // returned, and a failure midway leaves the earlier deletes to the caller's transaction.
  EjecutarPorArticulo(sql, "DELETE FROM ARTALMACEN WHERE articulo_ = :articulo_", Codigo);
  EjecutarPorArticulo(sql, "DELETE FROM CODIGOBARRAS WHERE articulo_ = :articulo_", Codigo);
  EjecutarPorArticulo(sql, "DELETE FROM REFSPROVEEDOR WHERE articulo_ = :articulo_", Codigo);
  return TObjetoGestion::Eliminar(sql);
}

// ---------------------------------------------------------------------------
// Writes

namespace {

// The date of entry as its text form keeps it: whole seconds at most.
qv::TDateTime SegundosEnteros(qv::TDateTime v) {
  // The milliseconds are dropped, not rounded: 10:15:30.789 becomes 10:15:30.
  const qv::TimeParts t = qv::DecodeTime(v);
  return qv::DateOf(v) + qv::EncodeTime(t.hour, t.minute, t.second, 0);
}

int16_t SiNo(bool v) { return v ? 1 : 0; }

// The style code of the button font: the strongest style wins. A font with
// none of the four leaves the column NULL, which loads back as bold.
void EstiloFuente(qv::db::TParam& p, const qv::TFont& font) {
  // The codes are the ones LeerCampos turns back into a style, so the two must change together.
  // Only one fits the column: bold with underline is stored as 2 and the bold is lost.
  if (font.Style.Contains(qv::TFontStyle::fsStrikeOut)) {
    p.SetSmallInt(3);
  } else if (font.Style.Contains(qv::TFontStyle::fsUnderline)) {
    p.SetSmallInt(2);
  } else if (font.Style.Contains(qv::TFontStyle::fsItalic)) {
    p.SetSmallInt(1);
  } else if (font.Style.Contains(qv::TFontStyle::fsBold)) {
    p.SetSmallInt(0);
  } else {
    p.SetNull();
  }
}

// The column values shared by the insert and the full update.
void AsignarValores(qv::db::TIBSQL& sql, const TArticulo& a) {
  // Each name bound here must appear in both the insert and the update. A new column therefore
  // means three changes: the two statements and this list.
  auto P = [&sql](const char* nombre) -> qv::db::TParam& { return sql.ParamByName(nombre); };
  P("articulo_").SetString(a.Codigo);
  CodigoONulo(P("magnitud_"), a.Magnitud != nullptr ? a.Magnitud->Codigo : std::string());
  BindNullIfNotAboveZero(P("iva_"), a.Iva != nullptr ? a.Iva->Codigo : 0);
  BindNullIfNotAboveZero(P("ivacompra_"), a.IvaCompra != nullptr ? a.IvaCompra->Codigo : 0);
  // familia_ follows the subfamily: Familia of the article itself is not read, so without a
  // subfamily both columns are NULL.
  const TSubFamilia* sf = a.SubFamilia;
  CodigoONulo(P("subfamilia_"), sf != nullptr ? sf->Codigo : std::string());
  CodigoONulo(P("familia_"),
              sf != nullptr && sf->Familia != nullptr ? sf->Familia->Codigo : std::string());
  P("nombre").SetString(a.Nombre);
  P("ARTALIAS").SetString(a.ArtAlias);
  P("fechaalta").SetDateTime(SegundosEnteros(a.FechaAlta));
  // Only the whole days count: 0 means no date and is stored as NULL, and so is 0.5, a time
  // without a day.
  if (static_cast<int64_t>(a.FechaBaja) != 0) {
    P("fechabaja").SetDate(a.FechaBaja);
  } else {
    P("fechabaja").SetNull();
  }
  P("tarifa1").SetDouble(a.Tarifa1);
  P("tarifa1s").SetDouble(a.Tarifa1s);
  P("tarifa2").SetDouble(a.Tarifa2);
  P("tarifa2s").SetDouble(a.Tarifa2s);
  P("tarifa3").SetDouble(a.Tarifa3);
  P("tarifa3s").SetDouble(a.Tarifa3s);
  P("ptp").SetDouble(a.Ptp);
  P("preciocoste").SetDouble(a.PrecioCoste);
  P("puntoverde").SetDouble(a.PuntoVerde);
  P("MARGENFIJO").SetSmallInt(SiNo(a.MargenFijo));
  P("MARGENT1").SetDouble(a.MargenT1);
  P("MARGENT2").SetDouble(a.MargenT2);
  P("MARGENT3").SetDouble(a.MargenT3);
  P("MARGENT1S").SetDouble(a.MargenT1s);
  P("MARGENT2S").SetDouble(a.MargenT2s);
  P("MARGENT3S").SetDouble(a.MargenT3s);
  P("MARGENCOMT1").SetDouble(a.MargenComT1);
  P("MARGENCOMT2").SetDouble(a.MargenComT2);
  P("MARGENCOMT3").SetDouble(a.MargenComT3);
  P("MARGENCOMT1S").SetDouble(a.MargenComT1s);
  P("MARGENCOMT2S").SetDouble(a.MargenComT2s);
  P("MARGENCOMT3S").SetDouble(a.MargenComT3s);
  P("factor").SetDouble(a.Factor);
  P("factorcompra").SetDouble(a.FactorCompra);
  // No field feeds these two columns, so whatever was stored in them is cleared by an update.
  P("descripcion2n").SetNull();
  P("tipo2n").SetNull();
  P("texto").SetString(a.Texto);
  P("ctaconven").SetString(a.CtaConVen);
  P("ctaconcom").SetString(a.CtaConCom);
  const std::string proveedor = a.Proveedor != nullptr ? a.Proveedor->PROVEEDOR_ : std::string();
  P("ultproveedor").SetString(proveedor);
  P("proveedor_").SetString(proveedor);
  P("refproveedor").SetString(a.RefProveedor);
  CodigoONulo(P("grupo_"), a.GrupoTPV);
  P("posicion").SetInteger(a.Posicion);
  P("imagen").SetString(a.Imagen);
  P("colorboton").SetInteger(a.ColorBoton);
  P("fontname").SetString(a.Font.Name);
  P("fontcolor").SetInteger(a.Font.Color);
  P("fontsize").SetSmallInt(static_cast<int16_t>(a.Font.Size));
  EstiloFuente(P("fontstyle"), a.Font);
  // The five tax columns go together: with no tax object all are NULL, even if PorTasa or ImpTasa
  // still hold a figure. With one, a PorTasa or ImpTasa of 0 is stored as NULL as well.
  if (a.Tasa) {
    P("tasa_").SetDouble(static_cast<double>(a.Tasa->Codigo));
    BindNullIfZero(P("portasa"), a.PorTasa);
    BindNullIfZero(P("imptasa"), a.ImpTasa);
    P("ctacontasaven").SetString(a.CtaConTasaVen);
    P("ctacontasacom").SetString(a.CtaConTasaCom);
  } else {
    P("tasa_").SetNull();
    P("portasa").SetNull();
    P("imptasa").SetNull();
    P("ctacontasaven").SetNull();
    P("ctacontasacom").SetNull();
  }
  P("textoampliado").SetString(a.TextoAmpliado);
  P("peso").SetDouble(a.Peso);
  P("portes").SetDouble(a.Portes);
  P("fianza").SetDouble(a.Fianza);
  P("art_asociado_").SetString(a.ArtAsociado);
  P("sincronizado").SetString(EscribirSN(a.Sincronizado));
  P("timeupdate").SetDateTime(a.TimeUpdate);
  if (a.IntstCn8 == 0) {
    P("intst_cn8").SetNull();
  } else {
    P("intst_cn8").SetInteger(a.IntstCn8);
  }
  P("dto_compra").SetDouble(a.DtoCompra);
  P("coste_bruto").SetDouble(a.CosteBruto);
  P("DTO_MATERIALREP").SetDouble(a.DtoMaterialRep);
  P("litros").SetDouble(a.Litros);
  if (a.PorDtoMaximo == -1) {
    P("pordto_maximo").SetNull();
  } else {
    P("pordto_maximo").SetDouble(a.PorDtoMaximo);
  }
  P("ordart").SetSmallInt(a.OrdArt);
  P("extrasauto").SetSmallInt(SiNo(a.ExtrasAuto));
  P("AFECTA_STOCK").SetString(EscribirSN(a.AfectaStock));
  P("CANJEABLE").SetString(EscribirSN(a.Canjeable));
  P("puntos_canje").SetInteger(a.PuntosCanje);
  CodigoONulo(P("marca_"), a.Marca->Codigo);
  P("formulastock").SetString(a.FormulaStock);
  P("artweb").SetSmallInt(SiNo(a.ArtWeb));
}

// Starts the statement's transaction when it is not active.
void Activar(qv::db::TIBSQL* sql) {
  qv::db::TIBTransaction* tr = sql->Transaction();
  // A statement without a transaction of its own falls back on the database's default one, so that
  // is the one to start. One already active is left as it is, and with neither present nothing is
  // done.
  if (tr == nullptr && sql->Database() != nullptr) tr = sql->Database()->DefaultTransaction();
  if (tr != nullptr && !tr->InTransaction()) tr->StartTransaction();
}

}  // namespace

int32_t TArticulo::Save(qv::db::TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "INSERT INTO ARTICULO (articulo_, magnitud_, iva_, ivacompra_, subfamilia_, familia_, "
      "nombre, ARTALIAS, fechaalta, fechabaja, tarifa1, tarifa1s, tarifa2, tarifa2s, tarifa3, "
      "tarifa3s, ptp, preciocoste, puntoverde, MARGENFIJO, MARGENT1, MARGENT2, MARGENT3, "
      "MARGENT1S, MARGENT2S, MARGENT3S, MARGENCOMT1, MARGENCOMT2, MARGENCOMT3, MARGENCOMT1S, "
      "MARGENCOMT2S, MARGENCOMT3S, factor, factorcompra, descripcion2n, tipo2n, texto, "
      "ctaconven, ctaconcom, ultproveedor, refproveedor, grupo_, posicion, imagen, proveedor_, "
      "colorboton, fontname, fontcolor, fontsize, fontstyle, tasa_, portasa, imptasa, "
      "ctacontasaven, ctacontasacom, textoampliado, peso, portes, fianza, art_asociado_, "
      "sincronizado, timeupdate, intst_cn8, dto_compra, coste_bruto, DTO_MATERIALREP, litros, "
      "pordto_maximo, ordart, extrasauto, AFECTA_STOCK, CANJEABLE, puntos_canje, marca_, "
      "formulastock, artweb)");
  sql->SQL().Add(
      "VALUES (:articulo_, :magnitud_, :iva_, :ivacompra_, :subfamilia_, :familia_, :nombre, "
      ":ARTALIAS, :fechaalta, :fechabaja, :tarifa1, :tarifa1s, :tarifa2, :tarifa2s, :tarifa3, "
      ":tarifa3s, :ptp, :preciocoste, :puntoverde, :MARGENFIJO, :MARGENT1, :MARGENT2, "
      ":MARGENT3, :MARGENT1S, :MARGENT2S, :MARGENT3S, :MARGENCOMT1, :MARGENCOMT2, "
      ":MARGENCOMT3, :MARGENCOMT1S, :MARGENCOMT2S, :MARGENCOMT3S, :factor, :factorcompra, "
      ":descripcion2n, :tipo2n, :texto, :ctaconven, :ctaconcom, :ultproveedor, :refproveedor, "
      ":grupo_, :posicion, :imagen, :proveedor_, :colorboton, :fontname, :fontcolor, "
      ":fontsize, :fontstyle, :tasa_, :portasa, :imptasa, :ctacontasaven, :ctacontasacom, "
      ":textoampliado, :peso, :portes, :fianza, :art_asociado_, :sincronizado, :timeupdate, "
      ":intst_cn8, :dto_compra, :coste_bruto, :DTO_MATERIALREP, :litros, :pordto_maximo, "
      ":ordart, :extrasauto, :AFECTA_STOCK, :CANJEABLE, :puntos_canje, :marca_, :formulastock, "
      ":artweb)");
  AsignarValores(*sql, *this);
  // The article's row goes in before the rows that refer to it. The count is kept now, because the
  // same statement object is used for all that follows.
  const int32_t filas = Ejecutar(sql);

  GuardarPerfil(sql);

  if (!Almacenes.Empty()) {
    Activar(sql);
    // Each warehouse must already point at its article: Save does not set it, and
    // InsertarArtAlmacen throws when it is null. The supplier references below do get theirs here.
    for (TAlmacen* almacen : Almacenes) almacen->InsertarArtAlmacen(sql);
  }
  if (!CodigosBarras.Empty()) {
    Activar(sql);
    for (TCodigoBarras* cb : CodigosBarras) cb->Save(sql);
  }
  if (!RefsProveedor.Empty()) {
    Activar(sql);
    for (TRefProveedor* ref : RefsProveedor) {
      ref->SetArticulo(this);
      ref->Save(sql);
    }
  }
  InsertarGruposExtra(sql);
  InsertarImpresoras(sql);
  InsertarMonitores(sql);
  InsertarPropiedades(sql);

  // The variants are stored once the ARTICULO row exists; a failure reaches
  // the caller, whose transaction holds the rest of the insert.
  Nuevo = 0;
  Desgloses->Insertar(sql);

  Actualizado = 0;
  Nuevo = 0;
  Modificado = 0;
  // A new article has no dependent rows but the ones just written, so the marked lists now mirror
  // their tables, the empty ones included. Emptying one later and updating will delete its rows.
  Cargados.Todos(true);
  return filas;
}

int32_t TArticulo::Update(qv::db::TIBSQL* sql) {
  // The existence tests need a query of their own, since the statement is busy with the writes. It
  // shares the statement's transaction, so it sees the rows written there before any commit. The
  // stock is left out; ModificarCompleto can write it.
  qv::db::TIBQuery query(sql->Database(), sql->Transaction());
  return ModificarCompleto(sql, &query, false);
}

int32_t TArticulo::ModificarCompleto(qv::db::TIBSQL* sql, qv::db::TIBQuery* query,
                                     bool conStock) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "UPDATE ARTICULO SET nombre = :nombre, ARTALIAS = :ARTALIAS, fechaalta = :fechaalta, "
      "fechabaja = :fechabaja, magnitud_ = :magnitud_, iva_ = :iva_, ivacompra_ = :ivacompra_, "
      "subfamilia_ = :subfamilia_, familia_ = :familia_, tarifa1 = :tarifa1, "
      "tarifa1s = :tarifa1s, tarifa2 = :tarifa2, tarifa2s = :tarifa2s, tarifa3 = :tarifa3, "
      "tarifa3s = :tarifa3s, ptp = :ptp, preciocoste = :preciocoste, puntoverde = :puntoverde, "
      "factor = :factor, factorcompra = :factorcompra, descripcion2n = :descripcion2n, "
      "tipo2n = :tipo2n, texto = :texto, ctaconven = :ctaconven, ctaconcom = :ctaconcom, "
      "ultproveedor = :ultproveedor, refproveedor = :refproveedor, imagen = :imagen, "
      "proveedor_ = :proveedor_, grupo_ = :grupo_, posicion = :posicion, "
      "colorboton = :colorboton, fontname = :fontname, fontcolor = :fontcolor, "
      "fontsize = :fontsize, fontstyle = :fontstyle, textoampliado = :textoampliado, "
      "peso = :peso, fianza = :fianza, portes = :portes, art_asociado_ = :art_asociado_, "
      "dto_compra = :dto_compra, coste_bruto = :coste_bruto, sincronizado = :sincronizado, "
      "timeupdate = :timeupdate, intst_cn8 = :intst_cn8, tasa_ = :tasa_, portasa = :portasa, "
      "imptasa = :imptasa, ctacontasaven = :ctacontasaven, ctacontasacom = :ctacontasacom, "
      "DTO_MATERIALREP = :DTO_MATERIALREP, LITROS = :LITROS, PORDTO_MAXIMO = :PORDTO_MAXIMO, "
      "ordart = :ordart, extrasauto = :extrasauto, AFECTA_STOCK = :AFECTA_STOCK, "
      "CANJEABLE = :CANJEABLE, puntos_canje = :puntos_canje, MARCA_ = :MARCA_, "
      "formulastock = :formulastock, artweb = :artweb, MARGENFIJO = :MARGENFIJO, "
      "MARGENT1 = :MARGENT1, MARGENT2 = :MARGENT2, MARGENT3 = :MARGENT3, "
      "MARGENT1S = :MARGENT1S, MARGENT2S = :MARGENT2S, MARGENT3S = :MARGENT3S, "
      "MARGENCOMT1 = :MARGENCOMT1, MARGENCOMT2 = :MARGENCOMT2, MARGENCOMT3 = :MARGENCOMT3, "
      "MARGENCOMT1S = :MARGENCOMT1S, MARGENCOMT2S = :MARGENCOMT2S, "
      "MARGENCOMT3S = :MARGENCOMT3S");
  sql->SQL().Add("WHERE articulo_ = :articulo_");
  AsignarValores(*sql, *this);
  // Only the article's own row is counted. A count of 0 does not stop the work below, so the
  // caller must look at it.
  const int32_t filas = Ejecutar(sql);

  GuardarPerfil(sql);
  sql->Close();

  // A satellite table is rewritten only from a list that holds what the
  // database holds (loaded, assigned or emptied on purpose) or that has
  // items: an empty list that was never loaded leaves its rows alone.
  const bool almacenes = !Almacenes.Empty() || Cargados.Almacenes;
  const bool codigos = !CodigosBarras.Empty() || Cargados.CodigosBarras;
  const bool refs = !RefsProveedor.Empty() || Cargados.RefsProveedor;
  const bool grupos = !GruposExtra.Empty() || Cargados.GruposExtra;
  const bool impresoras = !Impresoras.Empty() || Cargados.Impresoras;
  const bool monitores = !Monitores.Empty() || Cargados.Monitores;
  const bool propiedades = !Propiedades->Elementos.Empty() || Cargados.Propiedades;

  if (almacenes) {
    sql->Close();
    sql->SQL().Clear();
    if (Almacenes.Empty()) {
      sql->SQL().Add("DELETE FROM ARTALMACEN WHERE articulo_ = :articulo_");
    } else {
      // Rows are kept where possible instead of deleting all and inserting again, because the
      // stored stock must survive when conStock is false. With A, B and C stored and B and D in
      // the list, A and C are deleted, B is updated and D inserted.
      sql->SQL().Add("DELETE FROM ARTALMACEN WHERE articulo_ = :articulo_ AND almacen_ NOT IN (" +
                     ParameterList("A", static_cast<size_t>(Almacenes.Count())) + ")");
      for (int i = 0; i < Almacenes.Count(); ++i) {
        sql->ParamByName("A" + std::to_string(i)).SetString(Almacenes[i]->Codigo);
      }
    }
    sql->ParamByName("articulo_").SetString(Codigo);
    Ejecutar(sql);
    for (TAlmacen* almacen : Almacenes) {
      if (almacen->ExisteArtAlmacen(query)) {
        almacen->ModificarArtAlmacen(sql, conStock);
      } else {
        almacen->InsertarArtAlmacen(sql);
      }
    }
    sql->Close();
  }

  if (codigos) {
    sql->Close();
    sql->SQL().Clear();
    if (CodigosBarras.Empty()) {
      sql->SQL().Add(
          "DELETE FROM CODIGOBARRAS WHERE articulo_ = :articulo_ AND desglose_=:desglose_");
    } else {
      sql->SQL().Add(
          "DELETE FROM CODIGOBARRAS WHERE articulo_ = :articulo_ AND desglose_=:desglose_ AND "
          "codigo_ NOT IN (" +
          ParameterList("C", static_cast<size_t>(CodigosBarras.Count())) + ")");
      for (int i = 0; i < CodigosBarras.Count(); ++i) {
        sql->ParamByName("C" + std::to_string(i)).SetString(CodigosBarras[i]->Codigo);
      }
    }
    sql->ParamByName("articulo_").SetString(Codigo);
    // 0 limits the delete to the barcodes of the article itself; those with a variant's number in
    // desglose_ are not touched here.
    sql->ParamByName("desglose_").SetInteger(0);
    Ejecutar(sql);
    for (TCodigoBarras* cb : CodigosBarras) {
      if (cb->Existe(query)) {
        cb->Update(sql);
      } else {
        cb->Save(sql);
      }
    }
    sql->Close();
  }

  if (refs) {
    for (TRefProveedor* ref : RefsProveedor) ref->SetArticulo(this);
    sql->Close();
    sql->SQL().Clear();
    if (RefsProveedor.Empty()) {
      sql->SQL().Add("DELETE FROM REFSPROVEEDOR WHERE articulo_ = :articulo_");
    } else {
      // Each kept pair is matched column by column, so no join of the two
      // texts can mistake one pair for another.
      std::string pares;
      for (int i = 0; i < RefsProveedor.Count(); ++i) {
        if (i > 0) pares += " OR ";
        const std::string n = std::to_string(i);
        // Two references give (R0 and P0) OR (R1 and P1), and the loop below binds the same
        // numbers. NOT around the whole keeps those pairs and deletes the rest of the article's
        // rows.
        pares += "(refarticulo_ = :R" + n + " AND PROVEEDOR_ = :P" + n + ")";
      }
      sql->SQL().Add("DELETE FROM REFSPROVEEDOR WHERE articulo_ = :articulo_ AND NOT (" + pares +
                     ")");
      for (int i = 0; i < RefsProveedor.Count(); ++i) {
        const std::string n = std::to_string(i);
        sql->ParamByName("R" + n).SetString(RefsProveedor[i]->REFARTICULO_);
        sql->ParamByName("P" + n).SetString(RefsProveedor[i]->PROVEEDOR_);
      }
    }
    sql->ParamByName("articulo_").SetString(Codigo);
    Ejecutar(sql);
    for (TRefProveedor* ref : RefsProveedor) {
      ref->SetArticulo(this);
      if (!ref->Existe(query)) ref->Save(sql);
    }
  }

  if (grupos) {
    // The groups are rewritten whole, as are the printers and monitors below, so the delete must
    // come first or it would take the new rows too.
    EliminarGruposExtra(sql);
    InsertarGruposExtra(sql);
  }
  if (impresoras) {
    EliminarImpresoras(sql);
    InsertarImpresoras(sql);
  }
  if (monitores) {
    EliminarMonitores(sql);
    InsertarMonitores(sql);
  }
  // Property and variant failures reach the caller: committing after a
  // failed step would keep a half-written article.
  if (propiedades) {
    EliminarPropiedades(sql);
    InsertarPropiedades(sql);
  }
  // The variants have no mark here, so they are handed over on each update.
  Desgloses->Guardar(sql);

  // The lists written now mirror the database; a list left alone still
  // does not.
  Cargados.Almacenes = almacenes;
  Cargados.CodigosBarras = codigos;
  Cargados.RefsProveedor = refs;
  Cargados.GruposExtra = grupos;
  Cargados.Impresoras = impresoras;
  Cargados.Monitores = monitores;
  Cargados.Propiedades = propiedades;
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
  return filas;
}

int32_t TArticulo::ModificarPrecios(qv::db::TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "UPDATE ARTICULO SET tarifa1=:tarifa1, tarifa1s=:tarifa1s, tarifa2=:tarifa2, "
      "tarifa2s=:tarifa2s, tarifa3=:tarifa3, tarifa3s=:tarifa3s WHERE articulo_=:articulo_");
  // Only the six prices reach the database, yet the flags end as after a full update; other
  // pending changes of the article have to be written separately.
  sql->ParamByName("tarifa1").SetDouble(Tarifa1);
  sql->ParamByName("tarifa1s").SetDouble(Tarifa1s);
  sql->ParamByName("tarifa2").SetDouble(Tarifa2);
  sql->ParamByName("tarifa2s").SetDouble(Tarifa2s);
  sql->ParamByName("tarifa3").SetDouble(Tarifa3);
  sql->ParamByName("tarifa3s").SetDouble(Tarifa3s);
  sql->ParamByName("articulo_").SetString(Codigo);
  const int32_t filas = Ejecutar(sql);
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
  return filas;
}

int32_t TArticulo::GuardarPerfil(qv::db::TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  if (!CodigoPerfil.empty()) {
    // A blank group takes the article out of the profile: with the row deleted, the COALESCE of
    // the load falls back to the group and position in ARTICULO.
    if (!qv::Trim(GrupoTPV).empty()) {
      // MATCHING on profile and article makes a repeated save change the same row rather than add
      // a second.
      sql->SQL().Add(
          "UPDATE OR INSERT INTO ART_PERFIL (PERFIL_,ARTICULO_,GRUPO_,POSICION) VALUES "
          "(:PERFIL_,:ARTICULO_,:GRUPO_,:POSICION) MATCHING (PERFIL_,ARTICULO_);");
      sql->ParamByName("GRUPO_").SetString(GrupoTPV);
      sql->ParamByName("POSICION").SetInteger(Posicion);
    } else {
      sql->SQL().Add("DELETE FROM ART_PERFIL WHERE PERFIL_=:PERFIL_ AND ARTICULO_=:ARTICULO_;");
    }
    // Cut to 10 characters as in the loads, or a longer profile would be saved under one code and
    // searched under another.
    sql->ParamByName("PERFIL_").SetString(ClavePerfil(CodigoPerfil));
    sql->ParamByName("ARTICULO_").SetString(Codigo);
  } else {
    // With no profile the position and group go to the article's own row, the values a load falls
    // back to.
    sql->SQL().Add("UPDATE ARTICULO SET POSICION=:POSICION, GRUPO_=:GRUPO_ WHERE ARTICULO_=:ARTICULO_");
    sql->ParamByName("POSICION").SetInteger(Posicion);
    CodigoONulo(sql->ParamByName("GRUPO_"), GrupoTPV);
    sql->ParamByName("ARTICULO_").SetString(Codigo);
  }
  return Ejecutar(sql);
}

}  // namespace qv::business
