// The line classes of two header-and-lines master records: TLineaTarifaVenta
// (one line of a sales price list, a row of TARIFASVENTA: what it applies
// to, price, discount, validity and VAT type) and TLineaTablaComision (one
// line of a salesperson's commission table, a row of COMISIONVENDEDOR).
// Their headers own, number, store and load them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/catalogue/ArticuloPropio.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/framework/ObjetoGestion.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

class TArticulo;
class TTablaComision;
class TTarifaVenta;

class TLineaTarifaVenta {
 public:
  // Its own article (with its own unit, VAT type, subfamily, family and
  // supplier), VAT type (code -1), subfamily (with a family of its own
  // attached) and family.
  TLineaTarifaVenta();
  virtual ~TLineaTarifaVenta();
  TLineaTarifaVenta(const TLineaTarifaVenta&) = delete;
  // Copies article, family, subfamily and VAT type through their own copies,
  // and line number, price, discounts, the three dates, the period flag and
  // the concept. The price list and the flags stay.
  TLineaTarifaVenta& operator=(const TLineaTarifaVenta& o);

  double Ptv = 0;                   // PTV
  double Dto = 0;                   // DTO
  double ImpDto = 0;                // IMPDTO
  qv::TDateTime FechaAlta = 0;      // FECHAALTA, 0 = not set
  qv::TDateTime FechaInicial = 0;   // FECHAINICIAL, 0 = not set
  qv::TDateTime FechaFinal = 0;     // FECHAFINAL, 0 = not set
  bool PeriodoActivo = false;       // PERIODOACTIVO, 'S'/'N'
  std::string Concepto;             // CONCEPTO
  int32_t NumLinea = 0;             // NUMLIN_
  uint8_t Nuevo = 1;
  uint8_t Actualizado = 0;
  uint8_t Modificado = 0;
  // The owning price list (its code is TARIFA_); set by it, not owned.
  TTarifaVenta* Tarifa = nullptr;

 private:
  // Declared ahead of the public objects that refer to them.
  std::unique_ptr<TArticuloPropio> articulo_;
  std::unique_ptr<TFamilia> familiaSubFamilia_;

 public:
  // ARTICULO_ (its selected variant gives DESGLOSE_); owned, never null.
  TArticulo* const Articulo;
  TIva Iva;                // IVA_
  TSubFamilia SubFamilia;  // SUBFAMILIA_; its family is its own
  TFamilia Familia;        // FAMILIA_

  void SetNumLinea(int32_t v) { NumLinea = v; }

  // Reads the line from the row the dataset stands on (the price list's
  // query: TARIFAVENTA joined with TARIFASVENTA and IVA): NUMLIN_,
  // ARTICULO_, FAMILIA_, SUBFAMILIA_, PTV, DTO, IMPDTO, FECHAALTA,
  // FECHAINICIAL, FECHAFINAL, PERIODOACTIVO ('S' is true), CONCEPTO and
  // IVA_ must all be there (else EIBFieldNotFound); a NULL IVA_ resets the
  // VAT type, any other reads it from the row. Then the article's
  // properties and variants are loaded on a query of the dataset's own
  // connection and transaction (a dataset that is no query has none, and
  // the load fails); a DESGLOSE_
  // of 1 for an article without variants gives it a variant numbered 1; the
  // variant numbered DESGLOSE_ is selected, every other one unselected.
  // Whatever happens, the flags end as those of a loaded line (new 0,
  // modified 0, updated 1); database errors reach the caller.
  void LeerCampos(TDataSet* dataset);

  // Inserts the line into TARIFASVENTA under its price list's code (NULL,
  // refused by the table, without a price list): article, family and
  // subfamily codes NULL when empty; DESGLOSE_ the number of the article's
  // first selected variant, 0 when none; FECHAALTA the date part of the
  // date of entry, or the current date and time when it is not set; start
  // and end dates NULL when 0; IVA_ NULL unless above 0. Flags all 0;
  // returns the rows affected.
  int32_t Save(TIBSQL* sql);
};

class TLineaTablaComision {
 public:
  // Line number -1, commission 0, a new family, subfamily (no family
  // attached) and article (no sub-objects attached).
  TLineaTablaComision();
  virtual ~TLineaTablaComision();
  TLineaTablaComision(const TLineaTablaComision&) = delete;
  // Copies the article's, family's and subfamily's codes and names through
  // their own copies, and the commission; line number and table stay.
  TLineaTablaComision& operator=(const TLineaTablaComision& o);

  int32_t NumLinea = -1;    // NUM_LIN
  double Comision = 0;      // COMISION
  TFamilia Familia;         // FAMILIA_
  TSubFamilia SubFamilia;   // SUBFAMILIA_
  // ARTICULO_; owned, never null, without sub-objects.
  const std::unique_ptr<TArticulo> Articulo;
  // The owning table (its code is TABLACOMISION_); set by it, not owned.
  TTablaComision* Tabla = nullptr;

  // Each only when the dataset has the column: ARTICULO_ and NOMART into the
  // article's code and name, SUBFAMILIA_ and NOMSUBF, FAMILIA_ and NOMFAM,
  // COMISION. The line number is not read.
  void LeerCampos(TDataSet* dataset);

  // Inserts the line into COMISIONVENDEDOR under its table's code (NULL,
  // refused by the table, without a table): the article's, subfamily's and
  // family's codes, each NULL when empty. Returns the rows affected.
  int32_t Save(TIBSQL* sql);

  void SetNumLinea(int32_t v) { NumLinea = v; }
  void SetComision(double v) { Comision = v; }
};

}  // namespace qv::business
