// TIva (a VAT type, a row of IVA: the VAT rate and the equivalence surcharge
// as percentages) and TTasa (an extra tax, a row of TASAS, with its own sales
// and purchase VAT types).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/framework/ObjetoGestion.h"

namespace qv::business {

class TIva : public TObjetoGestion {
 public:
  TIva();
  ~TIva() override;
  TIva(const TIva&) = delete;
  // Copies code, rate and surcharge; not the base state.
  TIva& operator=(const TIva& o);

  int32_t Codigo = -1;   // IVA_; -1 until set, loaded or reset
  double Iva = 0;        // IVA, a percentage (21 means 21 %)
  double Recargo = 0;    // REC, a percentage

  // Browse-dataset moves by the iva_ column; apart from BuscarPrimero (the
  // base's, which reads the whole row) they take only the code.
  void Localizar() override;
  bool Siguiente() override;
  bool Anterior() override;
  bool Primero() override;
  bool Ultimo() override;

  // Code, rate and surcharge to 0.
  void Limpiar() override;
  // The lowest free code from 1 to 99; raises qv::Exception when all 99 are
  // taken. The object is not changed.
  Variant NuevoCodigo(TIBQuery* query) override;
  // The code from iva_ (required); the rate from iva and the surcharge from
  // rec when the dataset has them. A NULL code reads as 0.
  void LeerCampos(TDataSet* dataset) override;
  // An article row's purchase VAT: ivacompra_ (required), iva1, rec1.
  void LeerCamposCompra(TDataSet* dataset);
  // The extra tax's purchase VAT of a joined row: ivacompra_tasa_, iva2, rec2.
  void LeerCamposCompraTasa(TDataSet* dataset);
  // The extra tax's sales VAT of a joined row: ivaventa_tasa_, iva3, rec3.
  void LeerCamposVentaTasa(TDataSet* dataset);
  // Inserts code, rate and surcharge; rows affected.
  int32_t Save(TIBSQL* sql) override;
  // Loads the VAT type of the code; record count (0: the object unchanged).
  int32_t Consulta(TIBQuery* query) override;
  // Deletes the VAT type's row; rows affected. Failures reach the caller.
  int32_t Eliminar(TIBSQL* sql) override;
  // Rewrites rate and surcharge; rows affected.
  int32_t Update(TIBSQL* sql) override;
  Variant GetClave() override;
  // The rate as "21%", "10.5%", "4.25%": at most two decimals, trailing
  // zeros dropped.
  std::string GetDescripcion() override;

  void SetCodigo(int32_t v) { Codigo = v; }
  void SetIva(double v) { Iva = v; }
  void SetRecargo(double v) { Recargo = v; }

 private:
  void Leer(TDataSet* dataset, const char* codigo, bool codigoObligatorio, const char* iva,
            const char* rec);
};

class TTasa : public TObjetoGestion {
 public:
  TTasa();
  // Frees both VAT objects.
  ~TTasa() override;
  TTasa(const TTasa&) = delete;
  // Copies every field; the VAT types into the receiver's own VAT objects.
  TTasa& operator=(const TTasa& o);

  int32_t Codigo = 0;          // TASA_
  std::string Nombre;          // NOMBRE_TASA
  double Porcentaje = 0;       // PORCENTAJE_TASA
  double Importe = 0;          // IMPORTE_TASA
  bool Incluida = false;       // TASA_INCLUIDA, 'S'/'N': included in the price
  std::string CtaConVenta;     // CCVENTA_TASA
  std::string CtaConCompra;    // CCCOMPRA_TASA
  // Owned; created by the constructor, never null. A code of 0 or below
  // stands for no VAT type.
  std::unique_ptr<TIva> IvaVenta;   // IVAVENTA_TASA_
  std::unique_ptr<TIva> IvaCompra;  // IVACOMPRA_TASA_

  // Empties the fields and resets both VAT objects.
  void Limpiar() override;
  // The code from TASA_ (required); every other column only when present;
  // the VAT objects through LeerCamposVentaTasa / LeerCamposCompraTasa.
  void LeerCampos(TDataSet* dataset) override;
  // Inserts the tax; a VAT code of 0 or below is written as NULL. Rows
  // affected.
  int32_t Save(TIBSQL* sql) override;
  // Loads the plain TASAS row: the VAT objects take the codes, not the rates.
  // Record count (0: the object unchanged).
  int32_t Consulta(TIBQuery* query) override;
  // Deletes the tax's row; rows affected. Failures reach the caller.
  int32_t Eliminar(TIBSQL* sql) override;
  // Rewrites every column of the tax's row; rows affected.
  int32_t Update(TIBSQL* sql) override;
  Variant GetClave() override;
  void SetClave(Variant clave) override;
  // The name.
  std::string GetDescripcion() override;

  void SetCodigo(int32_t v) { Codigo = v; }
  void SetNombre(const std::string& v) { Nombre = v; }
  void SetImporte(double v) { Importe = v; }
  void SetIncluida(bool v) { Incluida = v; }
};

}  // namespace qv::business
