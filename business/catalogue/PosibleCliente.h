// Leads: a would-be customer (TPosibleCliente, a row of POSIBLECLIENTE,
// integer key) or supplier (TPosibleProveedor, a row of POSIBLEPROVEEDOR,
// text key) recorded before it has an account. Both carry the same identity,
// address and contact fields, a salesperson, a province and a country, and
// an account object (customer or supplier) that holds the code of the
// account the lead became once it was converted.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "business/catalogue/Pais.h"
#include "business/framework/ObjetoGestion.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

class TCliente;
class TProveedor;
class TVendedor;

class TPosibleCliente : public TObjetoGestion {
 public:
  // Table POSIBLECLIENTE, integer key POSIBLECLIENTE_, display name
  // "Posible Cliente", object code "POSCLI"; code 0, texts empty, FECHAALTA 0,
  // a new salesperson and customer, province and country reset.
  TPosibleCliente();
  // Frees the salesperson and the customer.
  ~TPosibleCliente() override;
  TPosibleCliente(const TPosibleCliente&) = delete;
  // Copies every field; salesperson, customer (deep), province and country
  // through their own copies.
  TPosibleCliente& operator=(const TPosibleCliente& o);

  int32_t Codigo = 0;         // POSIBLECLIENTE_
  std::string Nombre;         // NOMBRE
  std::string Nif;            // NIF
  std::string Direccion;      // DIRECCION
  std::string Poblacion;      // POBLACION
  std::string NomProvincia;   // PROVINCIA (the name as typed)
  std::string CPostal;        // CPOSTAL
  std::string NomPais;        // PAIS (the name as typed)
  std::string Email;          // EMAIL
  std::string NomComercial;   // NOMCOMERCIAL
  std::string TlfFijo;        // TLFFIJO
  std::string TlfMovil;       // TLFMOVIL
  std::string Fax;            // FAX
  std::string Observaciones;  // OBSERVACIONES
  // VENDEDOR_CLI (its code); owned.
  std::unique_ptr<TVendedor> Vendedor;
  qv::TDateTime FechaAlta = 0;  // FECHAALTA
  // CLIENTE_: the account the lead became (code 0 until converted);
  // owned.
  std::unique_ptr<TCliente> Cliente;
  TProvincia Provincia;  // PROVINCIA_ (its code)
  TPais Pais;            // PAIS_ (its code)

  // Code 0, texts empty, province, country, salesperson and customer reset,
  // FECHAALTA now; flags new 1, modified 0, updated 0.
  void Limpiar() override;
  // Reads POSIBLECLIENTE_, NIF, NOMBRE, DIRECCION, POBLACION, CPOSTAL,
  // PROVINCIA, PAIS, PROVINCIA_, PAIS_ (the province's country and the
  // country), EMAIL, NOMCOMERCIAL, TLFFIJO, TLFMOVIL, FAX, OBSERVACIONES,
  // VENDEDOR_CLI, FECHAALTA and CLIENTE_ (only when not NULL), then sets the
  // flags of a read. A read that fails (a missing column, a bad value) ends
  // it quietly: what was read stays, the flags do not change.
  void LeerCampos(TDataSet* dataset) override;
  // The code as an integer variant.
  Variant GetClave() override;
  // The code from the variant as an integer.
  void SetClave(Variant clave) override;
  // The name.
  std::string GetDescripcion() override;

  // The first free number: the first gap in the stored codes walked in
  // order, and no further than 9999. Raises qv::Exception ("No hay ningún
  // código libre en POSIBLECLIENTE") when the walk reaches 9999 and 9999 is
  // taken. The object's own code is not changed.
  Variant NuevoCodigo(TIBQuery* query) override;
  // Whether a row with this code exists; the object does not change.
  bool Existe(TIBQuery* query) override;
  // Loads the lead of this code: the customer object reset, then the
  // row read; returns the rows found (0: nothing changes).
  int32_t Consulta(TIBQuery* query) override;
  // Inserts the lead; a FECHAALTA of 0 becomes now first (kept in the
  // object). Returns the rows affected.
  int32_t Save(TIBSQL* sql) override;
  // Rewrites the row of this code (FECHAALTA as held, 0 as NULL). Returns
  // the rows affected.
  int32_t Update(TIBSQL* sql) override;
  // Deletes the row of this code; returns the rows affected.
  int32_t Eliminar(TIBSQL* sql) override;

  void SetCodigo(int32_t v) { Codigo = v; }
  void SetFechaAlta(qv::TDateTime v) { FechaAlta = v; }

 private:
  // The names that the province and country objects held right after a row
  // was read (a read sets only their codes). While an object still holds
  // that name, nobody has loaded or named it since, and the writes store the
  // lead's own text read from the row in its place, so that an update
  // never blanks the stored names.
  std::optional<std::string> provinciaLeida_;
  std::optional<std::string> paisLeido_;
  std::string TextoProvincia() const;
  std::string TextoPais(TIBSQL* sql) const;
  void EnlazarCampos(TIBSQL* sql) const;
};

class TPosibleProveedor : public TObjetoGestion {
 public:
  // Table POSIBLEPROVEEDOR, text key POSIBLEPROVEEDOR_ of 8 characters,
  // display name "Posible Proveedor", object code "POSPRV"; code and texts
  // empty, FECHAALTA 0, a new salesperson and supplier, province and country
  // reset.
  TPosibleProveedor();
  // Frees the salesperson and the supplier.
  ~TPosibleProveedor() override;
  TPosibleProveedor(const TPosibleProveedor&) = delete;
  // Copies every field; salesperson, supplier, province and country through
  // their own copies.
  TPosibleProveedor& operator=(const TPosibleProveedor& o);

  std::string Codigo;         // POSIBLEPROVEEDOR_, at most 8 characters
  std::string Nombre;         // NOMBRE
  std::string Nif;            // NIF
  std::string Direccion;      // DIRECCION
  std::string Poblacion;      // POBLACION
  std::string NomProvincia;   // PROVINCIA (the name as typed)
  std::string CPostal;        // CPOSTAL
  std::string NomPais;        // PAIS (the name as typed)
  std::string Email;          // EMAIL
  std::string TlfFijo;        // TLFFIJO
  std::string TlfMovil;       // TLFMOVIL
  std::string Fax;            // FAX
  std::string Observaciones;  // OBSERVACIONES
  // VENDEDOR_PRO (its code); owned.
  std::unique_ptr<TVendedor> Vendedor;
  qv::TDateTime FechaAlta = 0;  // FECHAALTA
  // PROVEEDOR_: the account the lead became (empty code until
  // converted); owned.
  std::unique_ptr<TProveedor> Proveedor;
  TProvincia Provincia;  // PROVINCIA_ (its code)
  TPais Pais;            // PAIS_ (its code)

  // Code and texts empty, province, country, salesperson and supplier reset,
  // FECHAALTA now; flags new 1, modified 0, updated 0.
  void Limpiar() override;
  // Reads POSIBLEPROVEEDOR_, NOMBRE, NIF, DIRECCION, POBLACION, CPOSTAL,
  // PROVINCIA, PAIS, PROVINCIA_, PAIS_, TLFFIJO, TLFMOVIL, FAX, EMAIL,
  // OBSERVACIONES, VENDEDOR_PRO, FECHAALTA and PROVEEDOR_ (only when not
  // NULL), then sets the flags of a read; any failure reaches the caller.
  void LeerCampos(TDataSet* dataset) override;
  // The code as a text variant.
  Variant GetClave() override;
  void SetClave(Variant clave) override;
  // The name.
  std::string GetDescripcion() override;

  // Whether a row with this code exists; the object does not change.
  bool Existe(TIBQuery* query) override;
  // Loads the lead of this code: the supplier object reset, then the
  // row read; returns the rows found (0: nothing changes).
  int32_t Consulta(TIBQuery* query) override;
  // Inserts the lead with FECHAALTA set to now first (kept in the
  // object). Returns the rows affected.
  int32_t Save(TIBSQL* sql) override;
  // Rewrites the row of this code (FECHAALTA as held, 0 as NULL). Returns
  // the rows affected.
  int32_t Update(TIBSQL* sql) override;
  // Deletes the row of this code; returns the rows affected.
  int32_t Eliminar(TIBSQL* sql) override;

  void SetCodigo(const std::string& v) { Codigo = v; }
  void SetFechaAlta(qv::TDateTime v) { FechaAlta = v; }

 private:
  void EnlazarCampos(TIBSQL* sql) const;
};

}  // namespace qv::business
