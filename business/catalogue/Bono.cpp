#include "business/catalogue/Bono.h"

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"

namespace qv::business {

TBono::TBono() {
  Tabla = "BONO";
  CamposClave = "BONO_";
  ClaveNumerica = 0;
  LongitudCodigo = 14;
  NombreObjeto = "Bono";
  CodigoObjeto = "BONO";
  PonerDefectosArticulo();
}

TBono::~TBono() = default;

TBono& TBono::operator=(const TBono& o) {
  if (this == &o) return *this;
  Copiar(o);
  DiasCaducidad = o.DiasCaducidad;
  return *this;
}

void TBono::PonerDefectosArticulo() {
  TArticulo* a = GetArticulo();
  if (a == nullptr) return;
  a->SetCodigo("");
  a->SetNombre("");
  a->Familia->SetCodigo("");
  a->SubFamilia->SetCodigo("");
  a->Iva->SetCodigo(21);
  a->IvaCompra->SetCodigo(21);
  a->Magnitud->SetCodigo("U");
}

void TBono::Limpiar() {
  TPack::Limpiar();
  if (TArticulo* a = GetArticulo()) a->Limpiar();
  PonerDefectosArticulo();
  DiasCaducidad = 0;
  FechaCaducidad = 0;
  IdCliBono = 0;
  Consumido = false;
  Fecha = 0;
  Serie = 0;
  NumeroDocumento = 0;
  CampoDocumento.clear();
}

void TBono::LeerCampos(TDataSet* dataset) {
  if (auto* f = dataset->FindField("BBONO_")) {
    SetCodigo(f->AsString());
  } else {
    SetCodigo(dataset->FieldByName("BONO_").AsString());
  }
  if (auto* f = dataset->FindField("BNOMBRE")) {
    SetNombre(f->AsString());
  } else {
    SetNombre(dataset->FieldByName("NOMBRE").AsString());
  }
  if (auto* f = dataset->FindField("BDIASCADUCIDAD")) {
    DiasCaducidad = f->AsInteger();
  } else if (auto* g = dataset->FindField("DIASCADUCIDAD")) {
    DiasCaducidad = g->AsInteger();
  }
  if (auto* f = dataset->FindField("FECHACADUCIDAD")) FechaCaducidad = f->AsDateTime();
  if (auto* f = dataset->FindField("CONSUMIDO")) Consumido = f->AsInteger() != 0;
  if (auto* f = dataset->FindField("FECHA")) Fecha = f->AsDateTime();
  if (auto* f = dataset->FindField("DOCVENTA")) CampoDocumento = f->AsString();
  if (auto* f = dataset->FindField("SERIE_")) Serie = f->AsInteger();
  if (auto* f = dataset->FindField("NUMDOC")) NumeroDocumento = f->AsInteger();
  if (auto* f = dataset->FindField("DELEGACION")) Delegacion = f->AsInteger();
  if (auto* f = dataset->FindField("OBSERVACIONES")) Observaciones = f->AsString();
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 1;
}

void TBono::LeerCabecera(TDataSet* dataset) {
  Codigo = dataset->FieldByName("BONO_").AsString();
  Nombre = dataset->FieldByName("NOMBRE").AsString();
  DiasCaducidad = dataset->FieldByName("DIASCADUCIDAD").AsInteger();
}

}  // namespace qv::business
