// TCuentaBancaria: a bank account, a row of CUENTABANCARIA keyed by the
// entity and branch of its bank and the account number, with check digits,
// ledger account, own-account flag and IBAN. The entity and branch are those
// of the bank the account points to, which the account never owns.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "business/framework/ObjetoGestion.h"
#include "business/treasury/Comun.h"

namespace qv::business {

class TBanco;

class TCuentaBancaria : public TObjetoGestion {
 public:
  TCuentaBancaria();
  // Never frees the bank.
  ~TCuentaBancaria() override;
  TCuentaBancaria(const TCuentaBancaria&) = delete;
  // Copies number, check digits, ledger account, own-account flag and IBAN;
  // the target keeps its own bank.
  TCuentaBancaria& operator=(const TCuentaBancaria& o);

  int32_t DC = 0;  // DC
  // CUENTA_: a whole number held in a double (ten-digit numbers are exact).
  double Cuenta = 0;
  std::string CtaContable;  // CTACONTABLE
  bool Propia = false;      // PROPIA: "S" true
  std::string IBAN;         // IBAN
  // The bank (ENTIDAD, SUCURSAL); not owned. The holder sets it.
  TBanco* Banco = nullptr;

  // Zero, false and empty; the bank stays. new = 1, modified = 0, updated = 0.
  // Browse moves over DataSetNavegacion by the key; they change the key
  // alone.
  void Localizar() override;
  bool Siguiente() override;
  bool Anterior() override;
  bool Primero() override;
  bool Ultimo() override;
  void Limpiar() override;
  // Each column only when present; the ledger account from "ctacontable1"
  // (the second CTACONTABLE of a join) when there is one, else from
  // "ctacontable". The bank is not touched.
  void LeerCampos(TDataSet* dataset) override;

  // Loads the row of the bank's entity and branch and this number; the
  // rows found (0 leaves the account as it was). new = 0, modified = 0.
  int32_t Consulta(TIBQuery* query) override;
  // Inserts the account under its bank; empty texts stay empty. All three
  // flags 0.
  int32_t Save(TIBSQL* sql) override;
  // Rewrites check digits, ledger account, own flag and IBAN; the key
  // stays. updated = 1.
  int32_t Update(TIBSQL* sql) override;
  // Deletes the row; all three flags 0.
  int32_t Eliminar(TIBSQL* sql) override;
  // Writes the IBAN and the check digits of this account (entity and branch
  // from its bank); updated = 1, new = 0, modified = 0. Returns the rows
  // affected; database errors reach the caller.
  int32_t ActualizarIBAN(TIBSQL* sql);

  double GetCuenta() const { return Cuenta; }

 private:
  bool Mover(TPaso paso);
  // ENTIDAD, SUCURSAL (from the bank) and CUENTA_, and whichever of the
  // other parameters the statement has.
  void PonerParametros(TIBSQL* sql);
  int32_t Escribir(TIBSQL* sql, std::initializer_list<std::string> lineas, uint8_t actualizado);
};

}  // namespace qv::business
