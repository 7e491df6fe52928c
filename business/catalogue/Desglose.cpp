#include "business/catalogue/Desglose.h"

#include "business/catalogue/Almacen.h"
#include "business/catalogue/CodigoBarras.h"
#include "business/catalogue/Propiedad.h"
#include "business/catalogue/Stock.h"

namespace qv::business {

namespace {

[[noreturn]] void FueraDeRango(int32_t index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace

// ---- TDesglose ----

TDesglose::TDesglose() = default;

TDesglose::~TDesglose() {
  LimpiarValores();
  LimpiarStocks();
  LimpiarCodigosBarras();
}

TDesglose& TDesglose::operator=(const TDesglose& o) {
  if (this == &o) return *this;
  Codigo = o.Codigo;
  Tarifa1 = o.Tarifa1;
  Tarifa2 = o.Tarifa2;
  Tarifa3 = o.Tarifa3;
  Tarifa1s = o.Tarifa1s;
  Tarifa2s = o.Tarifa2s;
  Tarifa3s = o.Tarifa3s;
  Factor = o.Factor;
  FactorCompra = o.FactorCompra;
  Imagen = o.Imagen;
  Generado = o.Generado;
  Seleccionado = o.Seleccionado;
  CantidadSeleccionada = o.CantidadSeleccionada;
  PrecioCoste = o.PrecioCoste;
  ImpTasa = o.ImpTasa;
  PorTasa = o.PorTasa;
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
  Articulo = o.Articulo;
  DtoCompra = o.DtoCompra;
  CosteBruto = o.CosteBruto;
  FechaCaducidad = o.FechaCaducidad;
  Nuevo = o.Nuevo;
  Modificado = o.Modificado;
  Actualizado = o.Actualizado;

  LimpiarValores();
  for (const TValorPropiedad* v : o.Valores) {
    auto* copia = new TValorPropiedad();
    Valores.Add(copia);
    if (v != nullptr) *copia = *v;
    copia->Desglose = this;
  }
  LimpiarStocks();
  for (const TStock* s : o.Stocks) {
    auto* copia = new TStock();
    Stocks.Add(copia);
    if (s != nullptr) *copia = *s;
    copia->Desglose = this;
  }
  return *this;
}

void TDesglose::Limpiar() {
  LimpiarCodigosBarras();
  MargenT1 = MargenT2 = MargenT3 = 0;
  MargenT1s = MargenT2s = MargenT3s = 0;
  MargenComT1 = MargenComT2 = MargenComT3 = 0;
  MargenComT1s = MargenComT2s = MargenComT3s = 0;
  FechaCaducidad = 0;
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TDesglose::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("DESGLOSE_").AsInteger();
  Tarifa1 = dataset->FieldByName("TARIFA1").AsFloat();
  Tarifa1s = dataset->FieldByName("TARIFA1S").AsFloat();
  Tarifa2 = dataset->FieldByName("TARIFA2").AsFloat();
  Tarifa2s = dataset->FieldByName("TARIFA2S").AsFloat();
  Tarifa3 = dataset->FieldByName("TARIFA3").AsFloat();
  Tarifa3s = dataset->FieldByName("TARIFA3S").AsFloat();
  Factor = dataset->FieldByName("FACTOR").AsFloat();
  FactorCompra = dataset->FieldByName("FACTORCOMPRA").AsFloat();
  Imagen = dataset->FieldByName("IMAGEN").AsString();
  PrecioCoste = dataset->FieldByName("PRECIOCOSTE").AsFloat();
  DtoCompra = dataset->FieldByName("dto_compra").AsFloat();
  CosteBruto = dataset->FieldByName("coste_bruto").AsFloat();
  PorTasa = dataset->FieldByName("PORTASA").AsFloat();
  ImpTasa = dataset->FieldByName("IMPTASA").AsFloat();
  MargenT1 = dataset->FieldByName("MARGENT1").AsFloat();
  MargenT2 = dataset->FieldByName("MARGENT2").AsFloat();
  MargenT3 = dataset->FieldByName("MARGENT3").AsFloat();
  MargenT1s = dataset->FieldByName("MARGENT1S").AsFloat();
  MargenT2s = dataset->FieldByName("MARGENT2S").AsFloat();
  MargenT3s = dataset->FieldByName("MARGENT3S").AsFloat();
  MargenComT1 = dataset->FieldByName("MARGENCOMT1").AsFloat();
  MargenComT2 = dataset->FieldByName("MARGENCOMT2").AsFloat();
  MargenComT3 = dataset->FieldByName("MARGENCOMT3").AsFloat();
  MargenComT1s = dataset->FieldByName("MARGENCOMT1S").AsFloat();
  MargenComT2s = dataset->FieldByName("MARGENCOMT2S").AsFloat();
  MargenComT3s = dataset->FieldByName("MARGENCOMT3S").AsFloat();
  if (auto* f = dataset->FindField("FECHACAD")) FechaCaducidad = f->AsDateTime();

  // One row per value and warehouse: the first warehouse's rows carry the
  // values, the first row of each warehouse its stock.
  const std::string primerAlmacen = dataset->FieldByName("ALMACEN_").AsString();
  std::string ultimoAlmacen;
  int32_t sinAlmacen = 0;
  while (!dataset->Eof() && dataset->FieldByName("DESGLOSE_").AsInteger() == Codigo) {
    const qv::db::TField& almacen = dataset->FieldByName("ALMACEN_");
    const std::string codigoAlmacen = almacen.AsString();
    if (codigoAlmacen == primerAlmacen) {
      auto* valor = new TValorPropiedad();
      Valores.Add(valor);
      valor->LeerCampos(dataset);
      valor->Propiedad = new TPropiedad();
      valor->Propiedad->SetCodigo(dataset->FieldByName("PROPIEDAD_").AsString());
      valor->Desglose = this;
    }
    if (!almacen.IsNull() && sinAlmacen == 0) {
      if (codigoAlmacen != ultimoAlmacen) {
        auto* stock = new TStock();
        Stocks.Add(stock);
        stock->Almacen->SetCodigo(codigoAlmacen);
        stock->SetStock(dataset->FieldByName("STOCK").AsFloat());
        stock->SetExMin(dataset->FieldByName("EXMIN").AsFloat());
        stock->SetExMax(dataset->FieldByName("EXMAX").AsFloat());
        stock->Desglose = this;
        ultimoAlmacen = codigoAlmacen;
        sinAlmacen = 0;
      }
    } else {
      ++sinAlmacen;
    }
    dataset->Next();
  }
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

int32_t TDesglose::LimpiarValores() {
  // Each value owns the property object it refers to.
  for (TValorPropiedad* v : Valores) {
    if (v == nullptr) continue;
    delete v->Propiedad;
    v->Propiedad = nullptr;
  }
  return Valores.Clear();
}

int32_t TDesglose::LimpiarStocks() { return Stocks.Clear(); }

int32_t TDesglose::LimpiarCodigosBarras() { return CodigosBarras.Clear(); }

TValorPropiedad* TDesglose::GetValorPropiedad(int32_t index) const {
  if (index < 0) FueraDeRango(index);
  return Valores.Items(static_cast<size_t>(index));
}

TStock* TDesglose::GetStock(int32_t index) const {
  if (index < 0) FueraDeRango(index);
  return Stocks.Items(static_cast<size_t>(index));
}

// ---- TConjuntoDesgloses ----

TConjuntoDesgloses::TConjuntoDesgloses() = default;

TConjuntoDesgloses::~TConjuntoDesgloses() { Limpiar(); }

TConjuntoDesgloses& TConjuntoDesgloses::operator=(const TConjuntoDesgloses& o) {
  if (this == &o) return *this;
  Limpiar();
  for (const TDesglose* origen : o.Desgloses) {
    auto* d = new TDesglose();
    Desgloses.Add(d);
    if (origen == nullptr) continue;
    *d = *origen;
    // The copied values come without property object: each gets its own,
    // like the one of the source's value.
    for (int32_t k = 0; k < d->Valores.Count() && k < origen->Valores.Count(); ++k) {
      const TValorPropiedad* vo = origen->Valores[static_cast<size_t>(k)];
      if (vo == nullptr || vo->Propiedad == nullptr) continue;
      auto* p = new TPropiedad();
      p->SetCodigo(vo->Propiedad->Codigo);
      p->SetNombre(vo->Propiedad->Nombre);
      p->SetDescripcion(vo->Propiedad->Descripcion);
      p->SetValoresVariables(vo->Propiedad->ValoresVariables);
      d->Valores[static_cast<size_t>(k)]->Propiedad = p;
    }
  }
  Articulo = o.Articulo;
  return *this;
}

int32_t TConjuntoDesgloses::Limpiar() {
  Generado = false;
  return Desgloses.Clear();
}

void TConjuntoDesgloses::Anadir(TDesglose* desglose) {
  Desgloses.Add(desglose);
  if (desglose != nullptr) desglose->Articulo = Articulo;
}

TDesglose* TConjuntoDesgloses::GetDesglose(int32_t index) const {
  if (index < 0) FueraDeRango(index);
  return Desgloses.Items(static_cast<size_t>(index));
}

}  // namespace qv::business
