// TObjetoGestion: the base of the ERP's master-data business objects. One
// object stands for one row of one table; it knows its table, its key
// column(s), whether the key is numeric and the longest code it accepts.
// Objects never own a connection: loads take the caller's TIBQuery, writes
// the caller's TIBSQL, and nothing here starts, commits or rolls back.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/IBX.h"
#include "platform/runtime/Variant.h"

namespace qv::business {

using qv::Variant;
using qv::db::TDataSet;
using qv::db::TIBQuery;
using qv::db::TIBSQL;

class TObjetoGestion {
 public:
  TObjetoGestion();
  virtual ~TObjetoGestion();
  TObjetoGestion(const TObjetoGestion&) = default;
  TObjetoGestion& operator=(const TObjetoGestion&) = default;

  // Browse dataset over which the navigation operations move; not owned.
  TDataSet* DataSetNavegacion = nullptr;
  uint8_t Nuevo = 1;
  uint8_t Modificado = 0;
  uint8_t Actualizado = 0;
  uint32_t Dato1 = 0;
  int32_t Dato2 = 0;
  std::string Tabla;
  std::string CamposClave;  // key column, or key columns joined by ';'
  uint8_t ClaveNumerica = 0;
  uint16_t LongitudCodigo = 0;
  std::string NombreObjeto;
  std::string CodigoObjeto;

  void SetNuevo(uint8_t v) { Nuevo = v; }
  void SetModificado(uint8_t v) { Modificado = v; }
  void SetActualizado(uint8_t v) { Actualizado = v; }

  // Navigation over DataSetNavegacion; each does nothing (and answers false
  // where it answers) while no browse dataset is set.
  virtual void Localizar();
  virtual bool BuscarPrimero();
  virtual bool Siguiente();
  virtual bool Anterior();
  virtual bool Primero();
  virtual bool Ultimo();

  virtual void Limpiar() = 0;
  // The code a new record of the table should take: null for a composite
  // key, an integer for a numeric key, a text otherwise.
  virtual Variant NuevoCodigo(TIBQuery* query);
  virtual void LeerCampos(TDataSet* dataset) = 0;
  // Existe and Consulta report a failure ("Existe - " / "Consulta - " and
  // the display name) and then let it reach the caller; Eliminar reports
  // and answers 0.
  virtual bool Existe(TIBQuery* query);
  virtual int32_t Save(TIBSQL* sql);
  virtual int32_t Consulta(TIBQuery* query);
  virtual int32_t Eliminar(TIBSQL* sql);
  virtual int32_t Update(TIBSQL* sql);
  virtual Variant GetClave();
  virtual void SetClave(Variant clave);
  virtual std::string GetDescripcion();
  virtual std::string GetImagen();

 protected:
  // The key's text form as Existe, Consulta and Eliminar bind it.
  std::string ClaveTexto();
  // Sends an "Error" report through the error-report sink.
  void InformarError(const std::string& text) const;
};

// Yes/no column encodings of the ERP tables.
inline bool LeerSN(const qv::db::TField& f) { return f.AsString() == "S"; }
inline const char* EscribirSN(bool v) { return v ? "S" : "N"; }

}  // namespace qv::business
