// TTipoVenta: the sale type of a sales document, a row of TIPOVENTA (a short
// text code and a description). Sales delivery notes and invoices own one and
// compare sale types with the equality operators.
#pragma once

#include <string>

#include "business/framework/ObjetoGestion.h"

namespace qv::business {

class TTipoVenta : public TObjetoGestion {
 public:
  TTipoVenta();
  ~TTipoVenta() override;
  TTipoVenta(const TTipoVenta&) = delete;
  // Copies code and description; the base part (flags, names) stays.
  TTipoVenta& operator=(const TTipoVenta& o);
  // Different when the codes differ (exactly, case and blanks included) or
  // else when the descriptions differ once trimmed of blanks and controls.
  bool operator!=(const TTipoVenta& o) const;
  bool operator==(const TTipoVenta& o) const { return !(*this != o); }

  std::string Codigo;       // TIPOVENTA_
  std::string Descripcion;  // DESCTIPOVENTA

  // Both texts empty; new 1, modified 0, updated 0.
  void Limpiar() override;
  // TIPOVENTA_ and DESCTIPOVENTA as text; updated 1, new and modified 0.
  void LeerCampos(TDataSet* dataset) override;
  Variant GetClave() override;
  // The variant's text, case untouched.
  void SetClave(Variant clave) override;
  // The description.
  std::string GetDescripcion() override;
  // Inserts the row, its code upper-cased in the table (the object keeps
  // its own text); flags cleared. Rows affected.
  int32_t Save(TIBSQL* sql) override;
  // Loads the row of the code (as the object holds it); the rows found,
  // nothing changed when there is none.
  int32_t Consulta(TIBQuery* query) override;
  // Deletes the row of the code; flags cleared. Rows affected.
  int32_t Eliminar(TIBSQL* sql) override;
  // Rewrites the description; updated 1. Rows affected.
  int32_t Update(TIBSQL* sql) override;
};

}  // namespace qv::business
