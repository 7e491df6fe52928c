// Three small records that hang off a customer: TRuta (a delivery route, a
// row of RUTA), TSubcuenta (a customer's sub-account or delivery point, a
// row of SUBCUENTA keyed by the customer's code and a number) and
// TAutomovil (a customer's vehicle, a row of AUTOMOVIL keyed by its plate,
// belonging to a customer or to one of its sub-accounts). The customer
// writes its sub-accounts and vehicles itself when it updates its row.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/catalogue/Pais.h"
#include "business/framework/ObjetoGestion.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

class TCliente;

class TRuta : public TObjetoGestion {
 public:
  TRuta();
  ~TRuta() override;
  TRuta(const TRuta&) = delete;
  // Copies the code and the name.
  TRuta& operator=(const TRuta& o);

  std::string Codigo;  // RUTA_, at most 5 characters
  std::string Nombre;  // DESCRIPCION_RUTA

  // Code and name empty; flags new 1, modified 0, updated 0.
  void Limpiar() override;
  // RUTA_ and DESCRIPCION_RUTA, each only when the dataset has the column.
  void LeerCampos(TDataSet* dataset) override;
  Variant GetClave() override;
  void SetClave(Variant clave) override;
  // The name.
  std::string GetDescripcion() override;

  // Loads the route of this code; returns the rows found (0: nothing
  // changes).
  int32_t Consulta(TIBQuery* query) override;
  // Inserts the route (code and name); returns the rows affected.
  int32_t Save(TIBSQL* sql) override;
  // Rewrites the name of the route of this code; returns the rows affected.
  int32_t Update(TIBSQL* sql) override;
  // Deletes the route of this code; returns the rows affected.
  int32_t Eliminar(TIBSQL* sql) override;

  void SetCodigo(const std::string& v) { Codigo = v; }
};

class TSubcuenta {
 public:
  // Province and country reset, a new customer (code 0) and a new route.
  TSubcuenta();
  // Frees the route and the customer.
  virtual ~TSubcuenta();
  TSubcuenta(const TSubcuenta&) = delete;
  // Copies the number, every text, the province and the country, the route's
  // code and both coordinates; not the customer (the caller sets its code).
  TSubcuenta& operator=(const TSubcuenta& o);

  int32_t Numero = 0;          // NUMERO
  std::string Nif;             // NIF
  std::string Descripcion;     // DESCRIPCION
  std::string Direccion;       // DIRECCION
  std::string Poblacion;       // POBLACION
  std::string NomProvincia;    // PROVINCIA (the province's name as typed)
  std::string CPostal;         // CPOSTAL
  std::string NomPais;         // PAIS (the country's name as typed)
  std::string TlfFijo;         // TLFFIJO
  std::string TlfMovil;        // TLFMOVIL
  std::string Fax;             // FAX
  std::string Email;           // EMAIL
  std::string Observaciones;   // OBSERVACIONES
  std::string Ean13;           // EAN13
  std::string Referencia;      // REFERENCIA
  TProvincia Provincia;        // PROVINCIA_ (its code)
  TPais Pais;                  // PAIS_ (its code)
  double Longitud = 0;         // LONGITUD
  double Latitud = 0;          // LATITUD
  // Owned; its code is the first half of the key (CLIENTE_).
  std::unique_ptr<TCliente> Cliente;
  // Owned; only its code (RUTA_) is used.
  std::unique_ptr<TRuta> Ruta;

  // Reads each column only when the dataset has it: CLIENTE_ into the
  // customer's code, NUMERO, REFERENCIA, DESCRIPCION, NIF, DIRECCION,
  // POBLACION, CPOSTAL, PROVINCIA, PAIS, PROVINCIA_ (province code), PAIS_
  // (the province's country and the country), TLFFIJO, TLFMOVIL, FAX, EMAIL,
  // OBSERVACIONES, EAN13, RUTA_ (only when not NULL), LONGITUD, LATITUD.
  void LeerCampos(TDataSet* dataset);
  // Loads the sub-account of the customer's code and this number, then the
  // whole customer with the same query. Returns the rows found (0: neither
  // changes); the query ends closed.
  int32_t Consulta(TIBQuery* query);

  void SetNumero(int32_t v) { Numero = v; }
};

class TAutomovil : public TObjetoGestion {
 public:
  // Empty texts, dates 0, no sub-account, a new customer (code 0).
  TAutomovil();
  // Frees the sub-account (when there is one), then the customer.
  ~TAutomovil() override;
  TAutomovil(const TAutomovil&) = delete;
  // Copies plate, model, chassis, the three dates, the warranty text and the
  // insurer texts, and the customer's code. When the source has a
  // sub-account the target gets a new one holding only its customer code
  // and number; otherwise the target keeps the sub-account it had.
  TAutomovil& operator=(const TAutomovil& o);

  std::string Matricula;              // MATRICULA_, at most 18 characters
  std::string Modelo;                 // MODELO
  std::string Bastidor;               // BASTIDOR
  qv::TDateTime FechaCompra = 0;      // FECHACOMPRA
  qv::TDateTime FechaIniGarantia = 0; // FECHA_INI_GARANTIA
  qv::TDateTime FechaFinGarantia = 0; // FECHA_FIN_GARANTIA
  std::string TextoGarantia;          // TEXTO_GARANTIA
  std::string Aseguradora;            // ASEGURADORA
  std::string AgenteSeg;              // AGENTE_SEG
  std::string TlfSeg;                 // TLF_SEG
  std::string FaxSeg;                 // FAX_SEG
  std::string EmailSeg;               // EMAIL_SEG
  // Present only for a vehicle that belongs to a sub-account (CLIENTE_ and
  // NUMERO); owned.
  std::unique_ptr<TSubcuenta> Subcuenta;
  // Owned; only its code (CLIENTE_) is used.
  std::unique_ptr<TCliente> Cliente;

  // Empty texts, dates 0, the customer reset, no sub-account; flags new 1,
  // modified 0, updated 0.
  void Limpiar() override;
  // Reads each column only when the dataset has it. A row whose NUMERO is
  // not NULL gives a new sub-account (customer code from CLIENTE_, its own
  // columns read from the same row) and leaves the vehicle's customer code
  // 0; otherwise CLIENTE_ (when not NULL) is the vehicle's customer code.
  void LeerCampos(TDataSet* dataset) override;
  Variant GetClave() override;
  void SetClave(Variant clave) override;
  // The model.
  std::string GetDescripcion() override;

  // Loads the vehicle of this plate (the customer object is not reset
  // first); returns the rows found (0: nothing changes).
  int32_t Consulta(TIBQuery* query) override;
  // Inserts the vehicle. With a sub-account CLIENTE_ and NUMERO are its
  // customer code and number; without one NUMERO is NULL and CLIENTE_ the
  // vehicle's customer code (NULL when not above 0). A date whose whole-day
  // part is 0 is stored as NULL. Returns the rows affected.
  int32_t Save(TIBSQL* sql) override;
  // Rewrites every column but the plate, CLIENTE_ and NUMERO as Save binds
  // them and the dates as they are (0 included). Returns the rows affected.
  int32_t Update(TIBSQL* sql) override;

 private:
  void EnlazarCampos(TIBSQL* sql) const;
};

}  // namespace qv::business
