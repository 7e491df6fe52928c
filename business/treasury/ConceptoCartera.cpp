/*
 * Stores and loads portfolio concepts of two kinds that share one table, told apart by the letter
 * GetTipo returns. The base class holds all the SQL and puts that letter in every statement, so
 * equal numbers of different kinds never mix. The concrete classes add only their names, key
 * settings and default side. Writes go through Escribir and loads through ConsultarFila, which
 * calls back into LeerCampos of the concrete class.
 */
#include "business/treasury/ConceptoCartera.h"

#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/treasury/Comun.h"

namespace qv::business {

TConceptoCartera::TConceptoCartera() { NombreObjeto = "Concepto Cartera"; }

TConceptoCartera::~TConceptoCartera() = default;

Variant TConceptoCartera::GetClave() { return Variant(Codigo); }
void TConceptoCartera::SetClave(Variant clave) { Codigo = clave.ToInt(); }
std::string TConceptoCartera::GetDescripcion() { return Descripcion; }

// Numbers run separately for each kind: if one kind holds 1 and 2 and the other only 1, they get 3
// and 2. The result is only returned; Codigo stays unchanged until the caller sets it, which must
// happen before Save.
Variant TConceptoCartera::NuevoCodigo(TIBQuery* query) {
  query->Close();
  // PrimerNumeroLibre stops at the first gap, so it depends on this ascending order and on
  // concepto_ being the first column.
  SetSQL(query,
         {"SELECT concepto_ FROM conceptocartera WHERE tipo_=:tipo_ ORDER BY concepto_ ASC;"});
  query->ParamByName("tipo_").SetString(std::string(1, GetTipo()));
  Abrir(query);
  return Variant(PrimerNumeroLibre(query, 9999, "CONCEPTOCARTERA"));
}

int32_t TConceptoCartera::Consulta(TIBQuery* query) {
  query->Close();
  SetSQL(query, {"SELECT concepto_,tipo_,descripcion,partida,contrapartida", "FROM CONCEPTOCARTERA",
                 "WHERE concepto_=:concepto_ AND tipo_=:tipo_"});
  query->ParamByName("concepto_").SetInteger(Codigo);
  query->ParamByName("tipo_").SetString(std::string(1, GetTipo()));
  return ConsultarFila(*this, query);
}

// Serves insert, update and delete with one set of bindings. The two key parameters must be in
// every text, while the others are looked up with FindParam because the delete has none of them.
int32_t TConceptoCartera::Escribir(TIBSQL* sql, const char* texto, uint8_t actualizado) {
  sql->Close();
  SetSQL(sql, {texto});
  sql->ParamByName("CONCEPTO_").SetInteger(Codigo);
  sql->ParamByName("TIPO_").SetString(std::string(1, GetTipo()));
  if (auto* p = sql->FindParam("DESCRIPCION")) p->SetString(Descripcion);
  if (auto* p = sql->FindParam("PARTIDA")) {
    // A side that was never set is written as an empty text, not as a zero character; LeerConcepto
    // turns it back into zero.
    p->SetString(TextoLetra(Partida));
  }
  if (auto* p = sql->FindParam("CONTRAPARTIDA")) p->SetString(Contrapartida);
  return EjecutarEscritura(*this, sql, actualizado);
}

int32_t TConceptoCartera::Save(TIBSQL* sql) {
  return Escribir(
      sql,
      "INSERT INTO CONCEPTOCARTERA (CONCEPTO_,TIPO_,DESCRIPCION,PARTIDA,CONTRAPARTIDA) VALUES "
      "(:CONCEPTO_,:TIPO_,:DESCRIPCION,:PARTIDA,:CONTRAPARTIDA)",
      0);
}

int32_t TConceptoCartera::Update(TIBSQL* sql) {
  return Escribir(sql,
                  "UPDATE CONCEPTOCARTERA SET DESCRIPCION=:DESCRIPCION,PARTIDA=:PARTIDA,"
                  "CONTRAPARTIDA=:CONTRAPARTIDA WHERE CONCEPTO_=:CONCEPTO_ AND TIPO_=:TIPO_",
                  1);
}

int32_t TConceptoCartera::Eliminar(TIBSQL* sql) {
  return Escribir(sql, "DELETE FROM CONCEPTOCARTERA WHERE concepto_ = :CONCEPTO_ AND tipo_=:TIPO_",
                  0);
}

// The side comes as an argument because each kind has its own default, so a cleared concept is
// ready for entry on its usual side.
void TConceptoCartera::LimpiarConcepto(char partidaDefecto) {
  Codigo = 0;
  Descripcion.clear();
  Contrapartida.clear();
  Partida = partidaDefecto;
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TConceptoCartera::LeerConcepto(TDataSet* dataset) {
  Codigo = dataset->FieldByName("concepto_").AsInteger();
  Descripcion = dataset->FieldByName("descripcion").AsString();
  const std::string partida = dataset->FieldByName("partida").AsString();
  Partida = partida.empty() ? '\0' : partida[0];
  Contrapartida = dataset->FieldByName("contrapartida").AsString();
  // This flag survives a load through Consulta, since ConsultarFila afterwards resets only the
  // other two.
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

TConceptoCarteraCliente::TConceptoCarteraCliente() {
  NombreObjeto = "Concepto Cartera Cliente";
  CodigoObjeto = "CCARCL";
  Tabla = "CONCEPTOCARTERA";
  CamposClave = "CONCEPTO_";
  ClaveNumerica = 1;
  // A concept that is only given a number books on its kind's side.
  Partida = PartidaDefecto;
}

// Clearing restores the same side the constructor sets, so a reused object behaves like a fresh
// one.
void TConceptoCarteraCliente::Limpiar() { LimpiarConcepto(PartidaDefecto); }
void TConceptoCarteraCliente::LeerCampos(TDataSet* dataset) { LeerConcepto(dataset); }

TConceptoCarteraProveedor::TConceptoCarteraProveedor() {
  NombreObjeto = "Concepto Cartera Proveedor";
  CodigoObjeto = "CCARPR";
  Tabla = "CONCEPTOCARTERA";
  CamposClave = "CONCEPTO_";
  ClaveNumerica = 1;
  Partida = PartidaDefecto;
}

void TConceptoCarteraProveedor::Limpiar() { LimpiarConcepto(PartidaDefecto); }
void TConceptoCarteraProveedor::LeerCampos(TDataSet* dataset) { LeerConcepto(dataset); }

}  // namespace qv::business
