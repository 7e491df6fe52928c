/*
 * Gives the master-data objects their browsing, existence test, load and delete, built on the
 * virtual GetClave, SetClave and LeerCampos that a subclass supplies. The step methods move the
 * browse dataset and copy only the key of the row they land on into the object; BuscarPrimero
 * reads the row's fields instead. The statement methods put Tabla and CamposClave into the SQL
 * text and bind the key as :CLAVE, so both names must be set before any of them runs. They take
 * over the caller's component, whose earlier SQL text is lost.
 */
#include "business/framework/ObjetoGestion.h"

#include "business/framework/Sentencia.h"
#include "platform/runtime/ErrorReport.h"

namespace qv::business {

TObjetoGestion::TObjetoGestion() = default;
TObjetoGestion::~TObjetoGestion() = default;

std::string TObjetoGestion::ClaveTexto() { return GetClave().ToString(); }

void TObjetoGestion::InformarError(const std::string& text) const { qv::ReportError("Error", text); }

namespace {

// Closes a component after a failure without letting a second failure out.
template <typename C>
void CerrarSinErrores(C* component) {
  // Called from catch blocks: an exception leaving Close here would take the place of the one
  // being handled, and the caller would see the wrong failure.
  try {
    component->Close();
  } catch (const qv::Exception&) {
  }
}

}  // namespace

void TObjetoGestion::Localizar() {
  if (DataSetNavegacion == nullptr) return;
  DataSetNavegacion->Locate(CamposClave, GetClave());
}

bool TObjetoGestion::BuscarPrimero() {
  if (DataSetNavegacion == nullptr) return false;
  DataSetNavegacion->First();
  if (DataSetNavegacion->IsEmpty()) return false;
  LeerCampos(DataSetNavegacion);
  return true;
}

bool TObjetoGestion::Siguiente() {
  if (DataSetNavegacion == nullptr) return true;
  // The dataset may stand on another row than this object's, so the cursor goes to the object's
  // key first. With rows A, B, C, the cursor on A and the key B, Next then lands on C and not on
  // B.
  Localizar();
  DataSetNavegacion->Next();
  if (!DataSetNavegacion->IsEmpty()) {
    SetClave(Variant(DataSetNavegacion->FieldByName(CamposClave).AsString()));
  }
  return true;
}

bool TObjetoGestion::Anterior() {
  if (DataSetNavegacion == nullptr) return true;
  Localizar();
  DataSetNavegacion->Prior();
  if (!DataSetNavegacion->IsEmpty()) {
    SetClave(Variant(DataSetNavegacion->FieldByName(CamposClave).AsString()));
  }
  return true;
}

bool TObjetoGestion::Primero() {
  // Emptiness is tested before the move, so an empty dataset leaves the key as it was.
  if (DataSetNavegacion == nullptr || DataSetNavegacion->IsEmpty()) return false;
  DataSetNavegacion->First();
  SetClave(Variant(DataSetNavegacion->FieldByName(CamposClave).AsString()));
  return true;
}

bool TObjetoGestion::Ultimo() {
  if (DataSetNavegacion == nullptr || DataSetNavegacion->IsEmpty()) return false;
  DataSetNavegacion->Last();
  SetClave(Variant(DataSetNavegacion->FieldByName(CamposClave).AsString()));
  return true;
}

bool TObjetoGestion::Existe(TIBQuery* query) {
  bool encontrado = false;
  try {
    query->Close();
    query->SQL().Clear();
    query->SQL().Add("SELECT " + CamposClave + " FROM " + Tabla + " WHERE " + CamposClave +
                     " = :CLAVE");
    query->ParamByName("CLAVE").SetString(ClaveTexto());
    query->Open();
    encontrado = query->RecordCount() > 0;
    if (encontrado) {
      query->First();
      // A hit also rewrites the object's key with the column's own value, so from here on its type
      // is the column's and not that of the text bound above.
      SetClave(query->FieldByName(CamposClave).AsVariant());
    }
    query->Close();
  } catch (const qv::Exception&) {
    // Reported, then passed on: a failed test is no "absent", or a caller
    // that creates what is absent would write a duplicate.
    CerrarSinErrores(query);
    InformarError("Existe - " + NombreObjeto + "\n\n");
    throw;
  }
  return encontrado;
}

int32_t TObjetoGestion::Consulta(TIBQuery* query) {
  int32_t resultado = 0;
  try {
    query->Close();
    query->SQL().Clear();
    query->SQL().Add("SELECT * FROM " + Tabla + " WHERE " + CamposClave + " = :CLAVE");
    query->ParamByName("CLAVE").SetString(ClaveTexto());
    Abrir(query);
    if (query->RecordCount() > 0) {
      query->First();
      LeerCampos(query);
      // What was just read equals the stored row, so it is neither new nor modified. When no row
      // matches, the fields and both flags stay as they were and the answer is 0.
      SetNuevo(0);
      SetModificado(0);
    }
    resultado = query->RecordCount();
    query->Close();
  } catch (const qv::Exception&) {
    // Reported, then passed on: a failed load is no "absent".
    CerrarSinErrores(query);
    InformarError("Consulta - " + NombreObjeto + "\n\n");
    throw;
  }
  return resultado;
}

int32_t TObjetoGestion::Eliminar(TIBSQL* sql) {
  int32_t resultado = 0;
  try {
    sql->Close();
    sql->SQL().Clear();
    sql->SQL().Add("DELETE FROM " + Tabla + " WHERE " + CamposClave + " = :CLAVE");
    sql->ParamByName("CLAVE").SetString(ClaveTexto());
    resultado = Ejecutar(sql);
  } catch (const qv::Exception& e) {
    CerrarSinErrores(sql);
    InformarError("Eliminar - " + NombreObjeto + "\n\n" + e.Message());
    // A caller can't tell this 0 from a delete that matched no row; only the report differs. The
    // flags below keep their values on this path.
    return 0;
  }
  SetNuevo(0);
  SetModificado(0);
  SetActualizado(0);
  return resultado;
}

int32_t TObjetoGestion::Save(TIBSQL*) { return 0; }
int32_t TObjetoGestion::Update(TIBSQL*) { return 0; }
Variant TObjetoGestion::GetClave() { return Variant(); }
// Without an override the key is dropped here, so the step methods move the dataset and leave the
// object unchanged.
void TObjetoGestion::SetClave(Variant) {}
std::string TObjetoGestion::GetDescripcion() { return std::string(); }
std::string TObjetoGestion::GetImagen() { return std::string(); }

}  // namespace qv::business
