#include "business/catalogue/Combinado.h"

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/framework/Sentencia.h"

namespace qv::business {

TCombinado::TCombinado() {
  Tabla = "COMBINADO";
  CamposClave = "COMBINADO_";
  ClaveNumerica = 0;
  LongitudCodigo = 14;
  NombreObjeto = "Combinado";
  CodigoObjeto = "COMBI";
  PonerDefectosArticulo();
  ValorPropiedad.Propiedad = &Propiedad;
}

TCombinado::~TCombinado() {
  LiberarSubobjetosArticulo();
  LimpiarComponentes();
}

void TCombinado::PonerDefectosArticulo() {
  TArticulo* a = GetArticulo();
  if (a == nullptr) return;
  a->SetCodigo("");
  a->SetNombre("");
  a->Familia->SetCodigo("COM");
  a->SubFamilia->SetCodigo("COMB");
  a->Iva->SetCodigo(10);
  a->IvaCompra->SetCodigo(10);
  a->Magnitud->SetCodigo("U");
}

void TCombinado::Limpiar() {
  if (TArticulo* a = GetArticulo()) a->Limpiar();
  PonerDefectosArticulo();
  Propiedad.Limpiar();
  ValorPropiedad.SetValor("");
  LimpiarComponentes();
  TKit::Limpiar();
}

void TCombinado::LeerCampos(TDataSet* dataset) {
  if (auto* f = dataset->FindField("CCOMBINADO_")) {
    SetCodigo(f->AsString());
  } else {
    SetCodigo(dataset->FieldByName("COMBINADO_").AsString());
  }
  if (auto* f = dataset->FindField("CNOMBRE")) {
    SetNombre(f->AsString());
  } else {
    SetNombre(dataset->FieldByName("NOMBRE").AsString());
  }
  if (auto* f = dataset->FindField("CODARTBASE"); f != nullptr && GetArticulo() != nullptr) {
    GetArticulo()->SetCodigo(f->AsString());
  }
  if (auto* f = dataset->FindField("PROPIEDAD_")) Propiedad.SetCodigo(f->AsString());
  if (auto* f = dataset->FindField("VALOR_PROP")) ValorPropiedad.SetValor(f->AsString());
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 1;
}

bool TCombinado::Existe(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT * FROM COMBINADO WHERE COMBINADO_ = :combinado_");
  query->ParamByName("combinado_").SetString(Codigo);
  if (!query->Prepared()) query->Prepare();
  query->Open();
  const bool encontrado = query->RecordCount() > 0;
  query->Close();
  return encontrado;
}

int32_t TCombinado::Eliminar(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("DELETE FROM ARTCOMBINADO WHERE combinado_ = :combinado_");
  sql->ParamByName("combinado_").SetString(Codigo);
  if (!sql->Prepared()) sql->Prepare();
  sql->ExecQuery();
  sql->Close();

  sql->SQL().Clear();
  sql->SQL().Add("DELETE FROM COMBINADO WHERE combinado_ = :combinado_");
  sql->ParamByName("combinado_").SetString(Codigo);
  const int32_t filas = Ejecutar(sql);

  LimpiarComponentes();
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 1;
  return filas;
}

void TCombinado::CargarComponentes(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  LimpiarComponentes();
  query->SQL().Add(
      "SELECT C.ARTICULO_ AS CODARTBASE, C.NOMBRE, AC.*, A.AFECTA_STOCK FROM ARTCOMBINADO AC "
      "JOIN COMBINADO C ON C.COMBINADO_=AC.COMBINADO_ JOIN ARTICULO A ON "
      "AC.ARTICULO_=A.ARTICULO_ WHERE AC.COMBINADO_ = :combinado_ ORDER BY AC.combinado_, "
      "AC.articulo_");
  query->ParamByName("combinado_").SetString(Codigo);
  if (!query->Prepared()) query->Prepare();
  query->Open();
  if (query->RecordCount() > 0) {
    query->First();
    if (TArticulo* a = GetArticulo()) a->SetCodigo(query->FieldByName("CODARTBASE").AsString());
    SetNombre(query->FieldByName("NOMBRE").AsString());
    while (!query->Eof()) {
      TArticulo* c = NuevoComponente();
      c->SetCodigo(query->FieldByName("ARTICULO_").AsString());
      c->SetFactor(query->FieldByName("FACTOR").AsFloat());
      c->SetAfectaStock(query->FieldByName("AFECTA_STOCK").AsString() == "S");
      query->Next();
    }
  }
  query->Close();
}

void TCombinado::LeerCabecera(TDataSet* dataset) {
  Codigo = dataset->FieldByName("COMBINADO_").AsString();
  Nombre = dataset->FieldByName("NOMBRE").AsString();
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 1;
}

TCombinado* TCombinado::Copiar(const TCombinado& o) {
  if (this == &o) return this;
  SetCodigo(o.Codigo);
  SetNombre(o.Nombre);
  SetPrecio(o.GetPrecio());
  TArticulo* a = GetArticulo();
  const TArticulo* oa = o.GetArticulo();
  if (a != nullptr && oa != nullptr) *a = *oa;
  LimpiarComponentes();
  for (int32_t i = 0; i < o.NumComponentes(); ++i) *NuevoComponente() = *o.GetComponente(i);
  ValorPropiedad = o.ValorPropiedad;
  Propiedad = o.Propiedad;
  return this;
}

}  // namespace qv::business
