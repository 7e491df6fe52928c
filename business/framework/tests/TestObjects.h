// Small concrete business objects over tables the tests create, so that the
// base's behaviour can be checked on its own.
#pragma once

#include <string>

#include "business/framework/ObjetoGestion.h"
#include "standins/erp/testing/ErpTestDb.h"

namespace qv::business::testing {

// A text-keyed object over a table with columns CODIGO and NOMBRE.
class TObjetoTexto : public TObjetoGestion {
 public:
  explicit TObjetoTexto(const std::string& tabla = "T_TEXTO", uint16_t longitud = 8) {
    Tabla = tabla;
    CamposClave = "CODIGO";
    LongitudCodigo = longitud;
    NombreObjeto = "Objeto de prueba";
    CodigoObjeto = "PRUEBA";
  }
  std::string Codigo;
  std::string Nombre;
  int Lecturas = 0;

  void Limpiar() override {
    Codigo.clear();
    Nombre.clear();
    SetNuevo(1);
    SetModificado(0);
    SetActualizado(0);
  }
  void LeerCampos(TDataSet* ds) override {
    ++Lecturas;
    if (auto* f = ds->FindField("CODIGO")) Codigo = f->AsString();
    if (auto* f = ds->FindField("NOMBRE")) Nombre = f->AsString();
    SetNuevo(0);
    SetModificado(0);
    SetActualizado(1);
  }
  Variant GetClave() override { return Variant(Codigo); }
  void SetClave(Variant v) override { Codigo = v.ToString(); }
  std::string GetDescripcion() override { return Nombre; }
};

// An integer-keyed object over a table with columns ID and NOMBRE.
class TObjetoNumerico : public TObjetoGestion {
 public:
  explicit TObjetoNumerico(const std::string& tabla = "T_NUM") {
    Tabla = tabla;
    CamposClave = "ID";
    ClaveNumerica = 1;
    NombreObjeto = "Numerado";
    CodigoObjeto = "NUM";
  }
  int32_t Id = 0;
  std::string Nombre;
  Variant UltimaClave;

  void Limpiar() override { Id = 0; Nombre.clear(); }
  void LeerCampos(TDataSet* ds) override {
    Id = ds->FieldByName("ID").AsInteger();
    Nombre = ds->FieldByName("NOMBRE").AsString();
    SetActualizado(1);
  }
  Variant GetClave() override { return Variant(Id); }
  void SetClave(Variant v) override {
    UltimaClave = v;
    Id = v.ToInt();
  }
};

// Keeps every slot of the base, the key included.
class TObjetoBase : public TObjetoGestion {
 public:
  TObjetoBase() {
    Tabla = "T_TEXTO";
    CamposClave = "CODIGO";
    NombreObjeto = "Base";
  }
  int Lecturas = 0;
  void Limpiar() override {}
  void LeerCampos(TDataSet*) override { ++Lecturas; }
};

// Creates a table and commits, so the test's transaction can use it.
inline void CrearTabla(qv::testing::ErpTestDb& db, const std::string& ddl) {
  db.Exec(ddl);
  db.Tr().Commit();
  db.Tr().StartTransaction();
}

}  // namespace qv::business::testing
