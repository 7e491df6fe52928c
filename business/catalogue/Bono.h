// TBono: the prepaid voucher, a pack of articles with units each, sold at
// once and consumed over later visits. One object plays two roles: the
// voucher type (BONO with its components in ARTBONO, days to expiry) and a
// customer voucher sold from it (CLIBONO, numbered by IDCLIBONO_, with its
// selling document, dates and remarks; its components' units in ARTCLIBONO).
#pragma once

#include <cstdint>
#include <string>

#include "business/commercial/Pack.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

class TBono : public TPack {
 public:
  // The pack, then table BONO, key BONO_ (text, 14 characters), display name
  // "Bono", object code "BONO" and the article defaults (family and
  // subfamily empty, VAT and purchase VAT 21, unit "U").
  TBono();
  ~TBono() override;
  TBono(const TBono&) = delete;
  // The pack part through TPack::Copiar (code, name, price, article and
  // components), then the days to expiry; the customer-voucher members stay.
  TBono& operator=(const TBono& o);

  int32_t DiasCaducidad = 0;           // DIASCADUCIDAD of BONO
  int32_t IdCliBono = 0;               // IDCLIBONO_ of CLIBONO
  qv::TDateTime FechaCaducidad = 0;    // FECHACADUCIDAD, 0 = none
  qv::TDateTime Fecha = 0;             // FECHA, the issue date, 0 = none
  bool Consumido = false;              // CONSUMIDO, true when not 0
  // For an insert the CLIBONO column that takes the selling document's
  // number ("ticket_" or "factura_"); after a load the document's kind
  // ("TICKET", "FACTURA" or empty).
  std::string CampoDocumento;
  int32_t Serie = 0;                   // SERIE_
  int32_t NumeroDocumento = 0;         // TICKET_ or FACTURA_
  std::string Observaciones;           // OBSERVACIONES
  int32_t Delegacion = 0;              // DELEGACION

  // The pack's reset, the article's own reset and the voucher's article
  // defaults, then every voucher member to 0, false or empty except the
  // remarks and the delegation.
  void Limpiar() override;
  // The code from BBONO_ or else BONO_, the name from BNOMBRE or else NOMBRE
  // (kit and article), the days from BDIASCADUCIDAD or else DIASCADUCIDAD
  // when present; then, each when present, FECHACADUCIDAD, CONSUMIDO, FECHA,
  // DOCVENTA, SERIE_, NUMDOC, DELEGACION and OBSERVACIONES. Flags new 0,
  // modified 0, updated 1.
  void LeerCampos(TDataSet* dataset) override;
  // BONO_ and NOMBRE into the voucher's own code and name (the article
  // stays) and DIASCADUCIDAD; the flags stay.
  void LeerCabecera(TDataSet* dataset) override;

  // Inserts the voucher type: the cost price from the components, the kit
  // article when ARTICULO has no row of its code, the BONO row and one
  // ARTBONO row per component. Flags all 0; returns the BONO rows inserted.
  // Database errors reach the caller, whatever was written before them
  // stays in the caller's transaction.
  int32_t Save(TIBSQL* sql) override;
  // Rewrites the voucher type: the cost price; the kit article inserted
  // when ARTICULO has no row of its code, else fully updated (without
  // stock); the BONO row; the ARTBONO rows deleted and inserted again from
  // the components. Flags new 0, modified 0, updated 1; returns the BONO
  // rows updated.
  int32_t Update(TIBSQL* sql) override;
  // Full load of the voucher type by its code: the kit article (with its
  // warehouses), the header and every component with its article columns
  // and its factor. Returns the rows found; 0 leaves the components empty.
  int32_t Consulta(TIBQuery* query) override;
  // Full load of a customer voucher by its number (0: IdCliBono): the kit
  // article by its current code (with its warehouses), the CLIBONO row
  // (the selling document's kind into CampoDocumento and its number into
  // NumeroDocumento) and every ARTCLIBONO row as a component with its
  // article columns, its units as factor and its consumed units. Returns
  // the rows found; 0 leaves the components empty.
  int32_t ConsultaCliBono(TIBQuery* query, int32_t idCliBono);
  // Deletes the voucher type's BONO row (its ARTBONO rows and its article
  // stay), empties the components; flags new 0, modified 0, updated 1.
  // Returns the rows deleted.
  int32_t Eliminar(TIBSQL* sql) override;
  // Light load of the components (ARTBONO joined with BONO and ARTICULO, in
  // component code order): every row gives the voucher's name and days to
  // expiry and one component with its code, factor and affects-stock flag.
  // A voucher without components keeps its name and days.
  void CargarComponentes(TIBQuery* query) override;

  // The first free customer-voucher number. A delegation other than 0 and
  // -1 numbers inside its block, from block × 1,000,000 + 1 to
  // block × 1,000,000 + 999,999 (never beyond the 32-bit range); otherwise
  // the numbering is global, from 1. The number is stored as IdCliBono and
  // returned; a range without a free number raises qv::Exception ("No hay
  // ningún código libre en CLIBONO"). The statement is left closed.
  int32_t GenerarIdCliBono(TIBSQL* sql, int32_t bloque, int32_t delegacion);
  // Deletes the CLIBONO row of the number (0: IdCliBono), then resets the
  // whole voucher (Limpiar). Returns the rows deleted.
  int32_t EliminarCliBono(TIBSQL* sql, int32_t idCliBono);
  // One CONSUMO_ARTCLIBONO row per component, in list order: the number
  // (0: IdCliBono), the salesperson, the component's code and its
  // UdsConsumidas.
  void InsertarConsumo(TIBSQL* sql, const std::string& vendedor, int32_t idCliBono);
  // Issues the customer voucher: the CLIBONO row (the document number into
  // the column CampoDocumento names, which must be ticket_ or factura_,
  // else qv::Exception and nothing is written; an expiry date without a
  // day part as NULL; an issue date without a day part as now), then one
  // ARTCLIBONO row per component with its factor as the units. Returns the
  // number of components.
  int32_t InsertarCliBono(TIBSQL* sql, int32_t cliente);

  void SetDiasCaducidad(int32_t v) { DiasCaducidad = v; }
  void SetIdCliBono(int32_t v) { IdCliBono = v; }
  void SetFechaCaducidad(qv::TDateTime v) { FechaCaducidad = v; }
  void SetCampoDocumento(const std::string& v) { CampoDocumento = v; }
  void SetSerie(int32_t v) { Serie = v; }
  void SetNumeroDocumento(int32_t v) { NumeroDocumento = v; }
  void SetObservaciones(const std::string& v) { Observaciones = v; }
  void SetDelegacion(int32_t v) { Delegacion = v; }

 protected:
  // The walk behind GenerarIdCliBono over the numbers from `primero` to
  // `ultimo`: the block select (numbers from `primero` on) when `enBloque`,
  // else the global one (numbers above 0). Stores and returns the first
  // number the rows do not hold; raises qv::Exception when the range is
  // full. The statement is left closed.
  int32_t GenerarIdCliBonoEnRango(TIBSQL* sql, int64_t primero, int64_t ultimo, bool enBloque);

 private:
  void PonerDefectosArticulo();
  // Computes the cost price, then inserts the kit article when ARTICULO has
  // no row of its code, or (when `actualizar`) fully updates it otherwise,
  // on a query of the statement's own connection and transaction.
  void GuardarArticulo(TIBSQL* sql, bool actualizar);
};

}  // namespace qv::business
