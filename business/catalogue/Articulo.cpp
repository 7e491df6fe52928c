#include "business/catalogue/Articulo.h"

#include "business/catalogue/Almacen.h"
#include "business/catalogue/CodigoBarras.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/GrupoExtra.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/Propiedad.h"
#include "business/commercial/Oferta.h"
#include "business/pos/DispositivoSalida.h"
#include "business/pos/MonitorCocina.h"
#include "business/purchases/Proveedor.h"

namespace qv::business {

namespace {

[[noreturn]] void FueraDeRango(int32_t index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

template <typename T>
T* Elemento(const TObjectList<T>& lista, int32_t index) {
  if (index < 0) FueraDeRango(index);
  return lista.Items(static_cast<size_t>(index));
}

// Empties dst and refills it with new copies of src's items.
template <typename T>
void CopiarLista(TObjectList<T>& dst, const TObjectList<T>& src) {
  dst.Clear();
  for (const T* item : src) {
    auto* copia = new T();
    dst.Add(copia);
    if (item != nullptr) *copia = *item;
  }
}

}  // namespace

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
  Desgloses->Articulo = this;
}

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
    copia->Articulo = this;
  }

  *Desgloses = *o.Desgloses;
  Desgloses->Articulo = this;
  for (TDesglose* d : Desgloses->Desgloses) {
    if (d != nullptr) d->Articulo = this;
  }

  Tasa.reset();
  if (o.Tasa) {
    Tasa = std::make_unique<TTasa>();
    *Tasa = *o.Tasa;
  }

  CopiarLista(Extras, o.Extras);
  CopiarLista(GruposExtra, o.GruposExtra);
  CopiarLista(Impresoras, o.Impresoras);
  CopiarLista(Monitores, o.Monitores);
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

  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TArticulo::LeerCampos(TDataSet* ds) {
  Codigo = ds->FieldByName("articulo_").AsString();
  Nombre = ds->FieldByName("nombre").AsString();
  if (auto* f = ds->FindField("ARTALIAS")) ArtAlias = f->AsString();
  FechaAlta = ds->FieldByName("fechaalta").AsDateTime();
  FechaBaja = ds->FieldByName("fechabaja").AsDateTime();

  if (Magnitud != nullptr) Magnitud->LeerCampos(ds);
  if (Iva != nullptr) Iva->LeerCampos(ds);
  IvaCompra->LeerCamposCompra(ds);

  const std::string subfamilia = ds->FieldByName("subfamilia_").AsString();
  const std::string familia = ds->FieldByName("familia_").AsString();
  if (SubFamilia != nullptr) SubFamilia->SetCodigo(subfamilia);
  if (Familia != nullptr) Familia->SetCodigo(familia);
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
  ColorBoton = color.IsNull() ? kColorBotonSinValor : color.AsInteger();

  const std::string fontName = ds->FieldByName("fontname").AsString();
  if (fontName.empty()) {
    Font.Name = "Arial";
    Font.Size = 7;
    Font.Style.Clear();
  } else {
    Font.Name = fontName;
    Font.Color = ds->FieldByName("fontcolor").AsInteger();
    Font.Size = ds->FieldByName("fontsize").AsInteger();
    const int32_t estilo = ds->FieldByName("fontstyle").AsInteger() & 0xFF;
    Font.Style.Clear();
    if (estilo >= 0 && estilo <= 3) Font.Style.Include(static_cast<qv::TFontStyle>(estilo));
  }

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

}  // namespace qv::business

// TEMPORARY (to be replaced by the article operations being built now).
namespace qv::business {
int32_t TArticulo::Consulta(qv::db::TIBQuery* q) { return TObjetoGestion::Consulta(q); }
bool TArticulo::Existe(qv::db::TIBQuery* q) { return TObjetoGestion::Existe(q); }
int32_t TArticulo::Eliminar(qv::db::TIBSQL* s) { return TObjetoGestion::Eliminar(s); }
int32_t TArticulo::Save(qv::db::TIBSQL* s) { return TObjetoGestion::Save(s); }
int32_t TArticulo::Update(qv::db::TIBSQL* s) { return TObjetoGestion::Update(s); }
int32_t TArticulo::ModificarCompleto(qv::db::TIBSQL*, qv::db::TIBQuery*, bool) { throw qv::Exception("not built"); }
int32_t TArticulo::ModificarPrecios(qv::db::TIBSQL*) { throw qv::Exception("not built"); }
}  // namespace qv::business
