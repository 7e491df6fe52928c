// Portfolio movements, rows of MOVIMIENTOCARTERA keyed by due date and
// movement number: TMovimientoCartera is the movement (date, text, amounts on
// the debit and credit sides, posting, subtype, used amount, references to a
// settled movement, salesperson, remittance); TMvtoCarteraCobro is a
// customer movement with a customer concept, TMvtoCarteraPago a supplier
// movement with a supplier concept. A movement owns its concept and its
// salesperson; its due date and its cash movement are only referred to.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/framework/ObjetoGestion.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

class TConceptoCartera;
class TMovimientoCaja;
class TVencimiento;
class TVendedor;

class TMovimientoCartera : public TObjetoGestion {
 public:
  // Subtype for "no subtype": matches no letter.
  static constexpr char SinSubtipo = '\0';

  // Every value zero or empty, the salesperson constructed empty, no
  // concept (the subclasses create theirs), no due date, no cash movement.
  TMovimientoCartera();
  // Frees the concept and the salesperson; never the due date or the cash
  // movement.
  ~TMovimientoCartera() override;
  TMovimientoCartera(const TMovimientoCartera&) = delete;
  TMovimientoCartera& operator=(const TMovimientoCartera&) = delete;

  TDateTime Fecha = 0;         // FECHA
  std::string Concepto;        // CONCEPTO (the movement's text)
  uint16_t Numero = 0;         // NUMERO
  double Debe = 0;             // DEBE
  double Haber = 0;            // HABER
  std::string Contrapartida;   // CONTRAPARTIDA
  bool Contabilizado = false;  // CONTABILIZADO = 'S'
  char Subtipo = SinSubtipo;   // SUBTIPO: 'T', 'A', 'F' or none
  double Usado = 0;            // USADO
  int32_t VtoRef = 0;          // VTO_REF; 0 = none
  int32_t NumRef = 0;          // NUM_REF; 0 = none
  // VENDEDOR_ is its code; owned, never null.
  std::unique_ptr<TVendedor> Vendedor;
  int32_t Remesa = 0;  // REMESA_; 0 = none
  // CONCEPTO_ (with TIPO_); owned; null in a plain movement.
  std::unique_ptr<TConceptoCartera> ConceptoCartera;
  // The due date the movement belongs to; not owned.
  TVencimiento* Vencimiento = nullptr;
  // The point-of-sale cash movement that produced it; not owned.
  TMovimientoCaja* MovimientoCaja = nullptr;

  // 'C' for a customer movement, 'P' for a supplier movement; a plain
  // movement has no kind and answers '\0'.
  virtual char GetTipo() const;

  // Values back to zero and empty, subtype none, the concept cleared; all
  // three state flags 0. The salesperson, the due date and the cash movement
  // stay.
  void Limpiar() override;
  // Reads the row; the concept only when CONCEPTO_ is not NULL (with
  // PARTIDA and DESCRIPCION when the row has them), the references and the
  // salesperson only when not NULL, the remittance only when the row has
  // REMESA_ (0 otherwise). updated = 1, new = 0, modified = 0.
  void LeerCampos(TDataSet* dataset) override;

  // Stores the movement (its kind, due date and number); the subtype
  // written follows the due date's kind. All three flags 0. Rows affected.
  int32_t Save(TIBSQL* sql) override;
  // Rewrites the row of its due date and number (not the cash-movement
  // columns); updated = 1. Rows affected.
  int32_t Update(TIBSQL* sql) override;
  // Loads the row of its kind, due date and number; the rows found.
  int32_t Consulta(TIBQuery* query) override;
  // Deletes the row unless a rule refuses (initial movement of a collected
  // or paid invoice due date, a movement without concept of a remitted due
  // date, a posted movement): the refusal is reported under "Eliminar
  // movimiento" and answers 0.
  int32_t Eliminar(TIBSQL* sql) override;

  // The first free movement number of the due date; raises
  // ESinNumeroLibre when none fits the 16-bit number.
  int32_t NuevoNumero(TIBQuery* query);
  // Adds the amount to the stored USADO of movement 2 (subtype 'A') of the
  // due date, in the statement, so uses made meanwhile are kept; this
  // object's own USADO is not changed. Rows affected.
  int32_t ActualizarUsado(TIBSQL* sql, double importe);

  // Puts the amount into debit when the concept's side is 'D', into credit
  // when it is 'H'; raises qv::Exception when the concept has no such side.
  // Without a concept it changes nothing.
  void SetImporte(double importe);

 private:
  void PonerParametros(TIBSQL* sql, bool alta);
};

class TMvtoCarteraCobro : public TMovimientoCartera {
 public:
  // Display name "Mvto Cartera Cliente", code "CARCLI", a customer concept.
  TMvtoCarteraCobro();
  char GetTipo() const override { return 'C'; }
};

class TMvtoCarteraPago : public TMovimientoCartera {
 public:
  // Display name "Mvto Cartera Proveedor", code "CARPRV", a supplier concept.
  TMvtoCarteraPago();
  char GetTipo() const override { return 'P'; }
};

}  // namespace qv::business
