// A contact person at a customer or a supplier: TContacto holds the data and
// reads it from a row; TContactoCliente is a customer's contact (a row of
// CONTACTOCLI) and TContactoProveedor a supplier's (a row of CONTACTOPROV).
// Their owners load, number and store the rows; a contact only reads a row
// handed to it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/db/IBX.h"

namespace qv::business {

class TPais;
class TProvincia;

class TContacto {
 public:
  // Number 0, empty texts, province and country cleared.
  TContacto();
  virtual ~TContacto();
  TContacto(const TContacto&) = delete;
  // Copies the number, the eleven texts, the province (not its own country)
  // and the country; never the owner code of a derived contact.
  TContacto& operator=(const TContacto& o);

  int32_t NUMEROCONT_ = 0;  // number within its owner
  std::string CONTACTO_NOMBRE;
  std::string CONTACTO_NIF;
  std::string CONTACTO_CPOSTAL;
  std::string CONTACTO_DIRECCION;
  std::string CONTACTO_POBLACION;
  std::string CONTACTO_PROVINCIA;  // province name as stored
  std::string CONTACTO_PAIS;       // country name as stored
  std::string CONTACTO_TELEFONO1;
  std::string CONTACTO_TELEFONO2;
  std::string CONTACTO_EMAIL;
  std::string CONTACTO_FAX;
  // PROVINCIA_ is its code; it owns a country of its own. Never null.
  std::unique_ptr<TProvincia> Provincia;
  // PAIS_ is its code. Never null.
  std::unique_ptr<TPais> Pais;

  // Reads each column the row has (a missing one leaves its field):
  // NUMEROCONT_, the CONTACTO_ texts, PROVINCIA_ into the province's code and
  // PAIS_ into the province's country's and the country's codes. Names are
  // not read; conversion errors reach the caller.
  virtual void LeerCampos(qv::db::TDataSet* dataset);

  // Gives the province and country objects the names that go with their
  // codes, so that a contact read by LeerCampos (codes only) can be stored
  // again without losing its names: a code of 0 for the province, or a code
  // without a row, takes the stored text (CONTACTO_PROVINCIA, CONTACTO_PAIS)
  // instead. Codes are never changed; the query is left closed; database
  // errors reach the caller.
  void CargarNombres(qv::db::TIBQuery* query);

  // Binds the columns every contact row stores, under the parameter names
  // both contact inserts use (:Nombre, :CONTACTO_NIF, :Direccion,
  // :Poblacion, :Provincia, :CPostal, :Pais, :Telefono1, :Telefono2, :Fax,
  // :Email, :Provincia_ and :Pais_; the two codes NULL when 0). The owner
  // binds its own key and the contact's number.
  void BindColumnas(qv::db::TIBSQL* sql) const;
};

class TContactoCliente : public TContacto {
 public:
  TContactoCliente();
  ~TContactoCliente() override;
  TContactoCliente(const TContactoCliente&) = delete;
  // The contact's data only; the customer code stays.
  TContactoCliente& operator=(const TContactoCliente& o) {
    TContacto::operator=(o);
    return *this;
  }
  using TContacto::operator=;

  int32_t CLIENTE_ = 0;  // set by no operation: the owner writes its own code
};

class TContactoProveedor : public TContacto {
 public:
  TContactoProveedor();
  ~TContactoProveedor() override;
  TContactoProveedor(const TContactoProveedor&) = delete;
  // The contact's data only; the supplier code stays.
  TContactoProveedor& operator=(const TContactoProveedor& o) {
    TContacto::operator=(o);
    return *this;
  }
  using TContacto::operator=;

  int32_t PROVEEDOR_ = 0;  // set by no operation: the owner writes its own code
};

}  // namespace qv::business
