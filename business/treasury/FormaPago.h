// TFormaPago: payment terms, one row of FORMAPAGO. A numbered way of
// collecting or paying a document: description, payment kind, up to six
// instalments (days and percentages), three one-letter flags of the ERP, a
// point-of-sale flag, a ledger account, and the collection and payment bank
// accounts, each with its own bank; the payment terms own all four objects.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "business/framework/ObjetoGestion.h"

namespace qv::business {

class TBanco;
class TCuentaBancaria;

class TFormaPago : public TObjetoGestion {
 public:
  // Every field zero, false or empty (the flags the zero character); the
  // defaults of Limpiar come only with Limpiar. Creates the collection
  // account and its bank, then the payment account and its bank.
  TFormaPago();
  // Frees the payment bank, the payment account, the collection bank and the
  // collection account, in that order.
  ~TFormaPago() override;
  TFormaPago(const TFormaPago&) = delete;
  // Copies code, description, due-date count, payment kind, the three flags,
  // days and percentages, both accounts (the account's own copy: the banks
  // stay as they are) and the ledger account. Not the point-of-sale flag,
  // not the state flags.
  TFormaPago& operator=(const TFormaPago& o);

  int16_t Codigo = 0;                    // FORMAPAGO_
  std::string Descripcion;               // DESCRIPCION
  int16_t NVencimientos = 0;             // NVENCIMIENTOS
  std::string TipoPago;                  // TIPOPAGO
  char TipoImportes = '\0';              // TIPOIMPORTES
  char VtosAlFra = '\0';                 // VTOS_AL_FRA
  char EstadoRecibos = '\0';             // ESTADORECIBOS
  std::array<int16_t, 6> Dias{};         // DIA1 .. DIA6
  std::array<int16_t, 6> Porcentajes{};  // POR1 .. POR6
  bool TPV = false;                      // TPV (0/1)
  std::string CtaContable;               // CTACONTABLE
  // Collection account (ENTIDAD_COBRO, SUCURSAL_COBRO, CUENTA_COBRO) and its
  // bank; never null. The account points to the bank; both are owned here.
  std::unique_ptr<TCuentaBancaria> CuentaCobro;
  std::unique_ptr<TBanco> BancoCobro;
  // Payment account (ENTIDAD_PAGO, SUCURSAL_PAGO, CUENTA_PAGO) and its bank.
  std::unique_ptr<TCuentaBancaria> CuentaPago;
  std::unique_ptr<TBanco> BancoPago;

  // Payment kind "CH", flags 'I', 'F', 'N', days and percentages 0, both
  // accounts and banks cleared, point-of-sale flag false, ledger account
  // empty; new = 1, modified = 0, updated = 0.
  void Limpiar() override;
  // Reads each column only when the dataset has it; the bank entity and
  // account number columns, when absent or NULL, clear the bank or the
  // account, a NULL branch leaves the branch as it was. A point-of-sale row
  // has no due dates.
  void LeerCampos(TDataSet* dataset) override;
  // Loads the row of the code; the rows found (0 leaves the object as it
  // was). new = 0, modified = 0 after a row.
  int32_t Consulta(TIBQuery* query) override;
  // Inserts the terms under the code they hold; accounts whose entity,
  // branch or number is 0 and a blank ledger account are written as NULL.
  // All three flags 0. Rows affected.
  int32_t Save(TIBSQL* sql) override;
  // Rewrites every column of the row of the code; updated = 1. Rows
  // affected.
  int32_t Update(TIBSQL* sql) override;
  // The code as a 16-bit integer.
  Variant GetClave() override;
  void SetClave(Variant clave) override;
  std::string GetDescripcion() override;

  int16_t GetCodigo() const { return Codigo; }
  // Sets the code and nothing else.
  void SetCodigo(int16_t v) { Codigo = v; }
  const std::string& GetCuentaContable() const { return CtaContable; }
  TCuentaBancaria* GetCuentaCobro() const { return CuentaCobro.get(); }
  TCuentaBancaria* GetCuentaPago() const { return CuentaPago.get(); }

 private:
  void PonerParametros(TIBSQL* sql);
};

}  // namespace qv::business
