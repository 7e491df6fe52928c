// Portfolio concepts, rows of CONCEPTOCARTERA keyed by number and kind:
// TConceptoCartera is the abstract concept (number, description,
// counter-account, side 'D' debit or 'H' credit); TConceptoCarteraCliente is
// the customer kind 'C' (default side credit) and TConceptoCarteraProveedor
// the supplier kind 'P' (default side debit).
#pragma once

#include <cstdint>
#include <string>

#include "business/framework/ObjetoGestion.h"

namespace qv::business {

class TConceptoCartera : public TObjetoGestion {
 public:
  // Code 0, texts empty, no side; display name "Concepto Cartera".
  TConceptoCartera();
  ~TConceptoCartera() override;
  TConceptoCartera(const TConceptoCartera&) = delete;
  TConceptoCartera& operator=(const TConceptoCartera&) = delete;

  int32_t Codigo = 0;         // CONCEPTO_; 0 = no concept
  std::string Descripcion;    // DESCRIPCION
  std::string Contrapartida;  // CONTRAPARTIDA
  char Partida = '\0';        // PARTIDA: 'D' or 'H'; zero when empty

  void SetCodigo(int32_t v) { Codigo = v; }
  void SetDescripcion(const std::string& v) { Descripcion = v; }
  void SetPartida(char v) { Partida = v; }

  // The kind letter of the concrete class ('C' or 'P').
  virtual char GetTipo() const = 0;

  // The first free number of this kind (at most 9999); raises
  // ESinNumeroLibre when every number up to 9999 is taken. The query is
  // left open.
  Variant NuevoCodigo(TIBQuery* query) override;
  // Loads the concept of this code and kind; the rows found (0 leaves the
  // object as it was). new = 0, modified = 0 after a row.
  int32_t Consulta(TIBQuery* query) override;
  // Inserts the concept under the code it holds; all three flags 0.
  int32_t Save(TIBSQL* sql) override;
  // Rewrites description, side and counter-account; updated = 1.
  int32_t Update(TIBSQL* sql) override;
  // Deletes this kind's row of the code only; all three flags 0.
  int32_t Eliminar(TIBSQL* sql) override;

  // The code as an integer.
  Variant GetClave() override;
  void SetClave(Variant clave) override;
  std::string GetDescripcion() override;

 protected:
  // Code 0, texts empty, side the given default; new = 1, others 0.
  void LimpiarConcepto(char partidaDefecto);
  // "concepto_", "descripcion", "partida" (first character), "contrapartida";
  // updated = 1, new = 0, modified = 0.
  void LeerConcepto(TDataSet* dataset);

 private:
  int32_t Escribir(TIBSQL* sql, const char* texto, uint8_t actualizado);
};

class TConceptoCarteraCliente : public TConceptoCartera {
 public:
  static constexpr char Tipo = 'C';
  static constexpr char PartidaDefecto = 'H';
  TConceptoCarteraCliente();
  char GetTipo() const override { return Tipo; }
  void Limpiar() override;
  void LeerCampos(TDataSet* dataset) override;
};

class TConceptoCarteraProveedor : public TConceptoCartera {
 public:
  static constexpr char Tipo = 'P';
  static constexpr char PartidaDefecto = 'D';
  TConceptoCarteraProveedor();
  char GetTipo() const override { return Tipo; }
  void Limpiar() override;
  void LeerCampos(TDataSet* dataset) override;
};

}  // namespace qv::business
