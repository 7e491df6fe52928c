// TBanco: one branch of one bank, a row of BANCO keyed by entity and branch,
// with names, address, phones, two contact persons, remittance identifiers,
// BIC and ABA code, a province and a country, and the list of its accounts
// (rows of CUENTABANCARIA), which it owns and which point back to it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/framework/ObjectList.h"
#include "business/framework/ObjetoGestion.h"
#include "business/treasury/Comun.h"

namespace qv::business {

class TCuentaBancaria;
class TPais;
class TProvincia;

class TBanco : public TObjetoGestion {
 public:
  // Every field zero or empty, no accounts, the country at its cleared
  // default.
  TBanco();
  // Frees the accounts, the province and the country.
  ~TBanco() override;
  TBanco(const TBanco&) = delete;
  TBanco& operator=(const TBanco&) = delete;

  int32_t Entidad = 0;              // ENTIDAD (first half of the key)
  int32_t Sucursal = 0;             // SUCURSAL (second half of the key)
  std::string NombreEntidad;        // NOMBREENTIDAD
  std::string NombreSucursal;       // NOMBRESUCURSAL
  std::string Direccion;            // DIRECCION
  std::string Poblacion;            // POBLACION
  std::string Provincia;            // PROVINCIA (the province's name as text)
  std::string Telefono;             // TELEFONO
  std::string Fax;                  // FAX
  std::string Email;                // EMAIL
  std::string NombreContacto1;      // NOMBRECONTACTO1
  std::string CargoContacto1;       // CARGOCONTACTO1
  std::string TelefonoContacto1;    // TELEFONOCONTACTO1
  std::string EmailContacto1;       // EMAILCONTACTO1
  std::string NombreContacto2;      // NOMBRECONTACTO2
  std::string CargoContacto2;       // CARGOCONTACTO2
  std::string TelefonoContacto2;    // TELEFONOCONTACTO2
  std::string EmailContacto2;       // EMAILCONTACTO2
  int32_t IdCedenteCuaderno32 = 0;  // IDCEDENTECUADERNO32
  std::string SufijoCuaderno19;     // SUFIJOCUADERNO19
  std::string SufijoCuaderno58;     // SUFIJOCUADERNO58
  std::string CtaContable;          // CTACONTABLE
  std::string BIC;                  // BIC
  int32_t CodigoABA = 0;            // CODIGO_ABA
  // PROVINCIA_ (its own country takes PAIS_); owned, never null.
  std::unique_ptr<TProvincia> ObjProvincia;
  // PAIS_; owned, never null.
  std::unique_ptr<TPais> ObjPais;
  // The bank's accounts; owned, each pointing back to this bank.
  TObjectList<TCuentaBancaria> Cuentas;

  // Frees every account and empties the list.
  void LimpiarCuentas();

  // Frees the accounts; every number 0, every text empty, province and
  // country cleared; new = 1, modified = 0, updated = 0.
  // Browse moves over DataSetNavegacion by the key; they change the key
  // alone.
  void Localizar() override;
  bool Siguiente() override;
  bool Anterior() override;
  bool Primero() override;
  bool Ultimo() override;
  void Limpiar() override;
  // Reads each column only when the dataset has it; PAIS_ goes both to the
  // bank's country and to the province's country. The accounts are not read.
  void LeerCampos(TDataSet* dataset) override;
  // Loads the bank of this entity and branch with every one of its
  // accounts, its province and its country; the rows found (0 changes
  // nothing, the accounts included). new = 0, modified = 0 after a row.
  int32_t Consulta(TIBQuery* query) override;
  // Replaces the account list by the stored accounts of this bank, ordered
  // by number, each pointing to this bank; the rows read.
  int32_t CargarCuentas(TIBQuery* query);
  // Makes the stored accounts match the list: deletes those the list does
  // not hold, then inserts the new ones and updates the modified ones.
  void GuardarCuentas(TIBSQL* sql);
  // Inserts the bank, then writes its accounts; all three flags 0. The
  // rows of the bank insert.
  int32_t Save(TIBSQL* sql) override;
  // Rewrites the bank row, then writes its accounts; updated = 1. The rows
  // of the bank update.
  int32_t Update(TIBSQL* sql) override;
  // Deletes the BANCO row alone (its accounts stay); all flags 0.
  int32_t Eliminar(TIBSQL* sql) override;
  // Writes the BIC alone to the row of this entity and branch; updated = 1,
  // new = 0, modified = 0. Returns the rows affected; database errors reach
  // the caller.
  int32_t ActualizarBIC(TIBSQL* sql);
  // An array of two integers: entity, branch.
  Variant GetClave() override;
  // Entity from the array's first element, branch from its last.
  void SetClave(Variant clave) override;
  // The bank name.
  std::string GetDescripcion() override;

 private:
  bool Mover(TPaso paso);
  void PonerParametros(TIBSQL* sql);
};

}  // namespace qv::business
