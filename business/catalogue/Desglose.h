// Article variants: TDesglose (one row of DESGLOSE, the article broken down
// by one value of each of its properties, with its values, its stock per
// warehouse and its barcodes) and TConjuntoDesgloses (all variants of one
// article, as the article owns them).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "business/framework/ObjectList.h"
#include "business/framework/ObjetoGestion.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

class TAlmacen;
class TArticulo;
class TCodigoBarras;
class TLineaVenta;
class TStock;
class TValorPropiedad;

class TDesglose : public TObjetoGestion {
 public:
  // Number 1, factors 1, everything else 0 or empty, three empty lists; the
  // base's table and key stay empty.
  TDesglose();
  // Frees the values (each with its property object), the stock entries and
  // the barcodes; never the article.
  ~TDesglose() override;
  TDesglose(const TDesglose&) = delete;
  // Copies the number, rates, factors, image, Generado, Seleccionado,
  // CantidadSeleccionada, cost fields, extra tax, margins, Articulo, expiry
  // date and the base's three flags; replaces the values by copies without
  // property object and the stock entries by copies, both pointing back at
  // this variant. The barcodes are left alone.
  TDesglose& operator=(const TDesglose& o);

  int32_t Codigo = 1;           // DESGLOSE_
  double Tarifa1 = 0;           // TARIFA1
  double Tarifa2 = 0;           // TARIFA2
  double Tarifa3 = 0;           // TARIFA3
  double Tarifa1s = 0;          // TARIFA1S
  double Tarifa2s = 0;          // TARIFA2S
  double Tarifa3s = 0;          // TARIFA3S
  double MargenT1 = 0;          // MARGENT1
  double MargenT2 = 0;          // MARGENT2
  double MargenT3 = 0;          // MARGENT3
  double MargenT1s = 0;         // MARGENT1S
  double MargenT2s = 0;         // MARGENT2S
  double MargenT3s = 0;         // MARGENT3S
  double MargenComT1 = 0;       // MARGENCOMT1
  double MargenComT2 = 0;       // MARGENCOMT2
  double MargenComT3 = 0;       // MARGENCOMT3
  double MargenComT1s = 0;      // MARGENCOMT1S
  double MargenComT2s = 0;      // MARGENCOMT2S
  double MargenComT3s = 0;      // MARGENCOMT3S
  double Factor = 1;            // FACTOR
  double FactorCompra = 1;      // FACTORCOMPRA
  // Made by combination generation (or a documents' dialog); still to be
  // numbered and stored.
  bool Generado = false;
  // The article (ARTICULO_); not owned.
  TArticulo* Articulo = nullptr;
  bool Seleccionado = false;    // chosen by a document line
  std::string Imagen;           // IMAGEN
  double CantidadSeleccionada = 0;
  double PrecioCoste = 0;       // PRECIOCOSTE
  double ImpTasa = 0;           // IMPTASA
  double PorTasa = 0;           // PORTASA
  double DtoCompra = 0;         // DTO_COMPRA
  double CosteBruto = 0;        // COSTE_BRUTO
  qv::TDateTime FechaCaducidad = 0;  // FECHACAD, 0 = none
  // Property values (DESG_PROP_VAL) in the order of the article's
  // properties; owned, and each value's property object is owned too.
  TObjectList<TValorPropiedad> Valores;
  // Stock per warehouse (DESG_ALMACEN); owned, each pointing back here.
  TObjectList<TStock> Stocks;
  // Barcodes of this variant (CODIGOBARRAS); owned.
  TObjectList<TCodigoBarras> CodigosBarras;
  // The barcode list mirrors the database (set by the collection's barcode
  // load and by Save; cleared by Limpiar). Update rewrites the variant's
  // barcode rows only when the list has items or this is set, so a variant
  // loaded without its barcodes keeps them.
  bool CodigosBarrasCargados = false;

  // Frees the barcodes, sets the twelve margins and the expiry date to 0;
  // flags of a new object. Everything else stays.
  void Limpiar() override;
  // Reads the variant's group of rows (one per value and warehouse, ordered
  // by number, warehouse and property) from the current row on, and leaves
  // the dataset on the next variant's first row or at its end.
  void LeerCampos(TDataSet* dataset) override;

  // Every statement binds ARTICULO_ from Articulo, which must be set. Nothing
  // here commits and database errors reach the caller.

  // True when DESGLOSE holds the row of the article and this number.
  bool Existe(TIBQuery* query) override;
  // Inserts the DESGLOSE row, then the values, the stock entries and the
  // barcodes not yet known, on the same statement; a variant holding a value
  // of a property with variable values is not written (result 0). Returns
  // the rows affected by the DESGLOSE insert; flags all 0 afterwards.
  int32_t Save(TIBSQL* sql) override;
  // Deletes nothing; returns 0.
  int32_t Eliminar(TIBSQL* sql) override;
  // Rewrites the DESGLOSE row, then the stock rows (ActualizarStocks) and
  // the barcodes (ActualizarCodigosBarras); the values stay. Returns the rows
  // affected by the DESGLOSE update; flags of an updated object.
  int32_t Update(TIBSQL* sql) override;
  // Rewrites the six rates only; flags of an updated object.
  virtual int32_t ModificarPrecios(TIBSQL* sql);

  // Replaces the stock list with the variant's DESG_ALMACEN rows; returns
  // how many were read.
  int32_t CargarStock(TIBQuery* query);
  // The highest stored number of the article's variants plus 1 (1 when it
  // has none).
  int32_t GetMaxCodigo(TIBQuery* query);
  // True when DESG_ALMACEN holds a row of this variant in the warehouse.
  bool ExisteEnAlmacen(TIBQuery* query, const TAlmacen* almacen);
  // Position of the first stock entry of that warehouse code, or -1.
  int32_t BuscarStock(const TAlmacen* almacen) const;
  // True when no value belongs to a property with variable values (a value
  // without property object counts as not variable).
  bool SinValoresVariables() const;
  // Subtracts the quantity (a negative one puts stock back): from the
  // variant's own DESG_ALMACEN row when it has no variable values, else from
  // the article's ARTALMACEN row converted by the stock formula. True when
  // done (or when the article does not affect stock); false, writing
  // nothing, when the warehouse has no row to take it from. A malformed
  // stock formula raises qv::calc::ECalcExpressError.
  bool RestarStock(TIBSQL* sql, TAlmacen* almacen, double cantidad);
  // Article units per unit of this variant: the article's stock formula over
  // p1..pN (N the article's property count), value k's description giving
  // p(k+1) (0 when it is no number); 1 for an empty formula. A formula that
  // cannot be read or evaluated raises qv::calc::ECalcExpressError.
  double CalcularFormulaStock() const;
  // "Talla: M, Color: Rojo 2025/03/31": each value's description behind its
  // property's name, then the expiry date when there is one; empty without
  // values.
  std::string GetDescripcionValores() const;
  // The descriptions joined with ", ", then the expiry date when set.
  std::string GetTextoValores() const;

  // Satellite writes; each returns the rows affected by its last statement
  // (EliminarStocks and EliminarCodigosBarras the rows deleted).
  int32_t InsertarValores(TIBSQL* sql);
  int32_t InsertarStocks(TIBSQL* sql);
  // Deletes the variant's DESG_ALMACEN rows of warehouses not in the list
  // (all of them when the list is empty).
  int32_t EliminarStocks(TIBSQL* sql);
  // EliminarStocks; then each entry changes the limits of its existing row,
  // or inserts its row when it has none.
  void ActualizarStocks(TIBSQL* sql);
  // Inserts the barcodes whose text no CODIGOBARRAS row holds yet; 0 when
  // the list is empty or nothing was inserted.
  int32_t GuardarCodigosBarras(TIBSQL* sql);
  // Deletes the variant's CODIGOBARRAS rows whose code is not in the list
  // (all of them when the list is empty).
  int32_t EliminarCodigosBarras(TIBSQL* sql);
  // EliminarCodigosBarras, then GuardarCodigosBarras (its result).
  int32_t ActualizarCodigosBarras(TIBSQL* sql);

  // Differ in number, rates, sales factor, image, cost price, extra tax,
  // values (trimmed VALOR texts), gross cost or purchase discount; a null
  // other always differs. Purchase factor, margins, expiry date, stock,
  // barcodes and flags take no part.
  bool operator!=(const TDesglose* o) const;
  bool operator!=(const TDesglose& o) const { return *this != &o; }
  bool operator==(const TDesglose& o) const { return !(*this != &o); }

  // Each frees every item of its list (values with their property objects),
  // empties it and returns how many items there were.
  int32_t LimpiarValores();
  int32_t LimpiarStocks();
  int32_t LimpiarCodigosBarras();

  // Item i of a list; an index outside it raises EListError.
  TValorPropiedad* GetValorPropiedad(int32_t index) const;
  TStock* GetStock(int32_t index) const;

  void SetCodigo(int32_t v) { Codigo = v; }
  void SetTarifa1(double v) { Tarifa1 = v; }
  void SetTarifa2(double v) { Tarifa2 = v; }
  void SetTarifa3(double v) { Tarifa3 = v; }
  void SetTarifa1s(double v) { Tarifa1s = v; }
  void SetTarifa2s(double v) { Tarifa2s = v; }
  void SetTarifa3s(double v) { Tarifa3s = v; }
  void SetFactor(double v) { Factor = v; }
  void SetFactorCompra(double v) { FactorCompra = v; }
  void SetImpTasa(double v) { ImpTasa = v; }
  void SetPorTasa(double v) { PorTasa = v; }
  void SetDtoCompra(double v) { DtoCompra = v; }
  void SetCosteBruto(double v) { CosteBruto = v; }
  void SetFechaCaducidad(qv::TDateTime v) { FechaCaducidad = v; }
};

// The stock rows of several variants read with one statement, for each
// variant's CargarStock to take instead of reading its own (while its
// article's StocksLeidos points here).
class TStocksLeidos {
 public:
  struct Fila {
    std::string Almacen;
    double Stock = 0;
    double ExMin = 0;
    double ExMax = 0;
  };
  // Reads the DESG_ALMACEN rows of each variant that `variantes` names: a
  // select of the columns ARTICULO_ and DESGLOSE_ whose parameters
  // `enlazar` sets.
  void Leer(qv::db::TIBQuery* query, const std::string& variantes,
            const std::function<void(qv::db::TIBQuery&)>& enlazar);
  // A variant's rows, in the order its own read gives them; null when the
  // variant was not among those read.
  const std::vector<Fila>* De(const std::string& articulo, int32_t desglose) const;

 private:
  std::map<std::pair<std::string, int32_t>, std::vector<Fila>> filas_;
};

class TConjuntoDesgloses {
 public:
  // Empty, no article, not generated.
  TConjuntoDesgloses();
  // Frees every variant.
  virtual ~TConjuntoDesgloses();
  TConjuntoDesgloses(const TConjuntoDesgloses&) = delete;
  // Frees its variants, then holds a copy of each of the other's variants
  // whose values carry their own property objects (code, name, description
  // and variable-values mark of the other's); takes the other's article.
  // Generado stays false.
  TConjuntoDesgloses& operator=(const TConjuntoDesgloses& o);

  // The variants; owned.
  TObjectList<TDesglose> Desgloses;
  // The article whose variants these are; not owned.
  TArticulo* Articulo = nullptr;
  // Set by combination generation.
  bool Generado = false;

  // Frees every variant, empties the list, Generado false; returns how many
  // variants there were.
  int32_t Limpiar();
  // Appends the variant (owned from now on) and points it at the article.
  void Anadir(TDesglose* desglose);
  int32_t NumDesgloses() const { return Desgloses.Count(); }
  // The variant at index (from 0); raises EListError outside the list.
  TDesglose* GetDesglose(int32_t index) const;

  // Loads the article's stored variants (ascending number) with their
  // values, stock per warehouse and barcodes; unless soloGuardados, adds the
  // combinations of property values not stored yet under the first free
  // numbers (flagging the article modified). No variants without
  // properties; nothing without article. For the combinations each of the
  // article's properties is read again with its values, or only its values
  // when `propiedadesLeidas` says the caller has just read the properties'
  // rows (CargarPropiedades).
  void Cargar(TIBQuery* query, bool soloGuardados, bool propiedadesLeidas = false);
  // Gives each variant its CODIGOBARRAS rows, found by variant number;
  // returns the rows read (0 without article).
  int32_t CargarCodigosBarras(TIBQuery* query);
  // Replaces the list with every combination of the article's property
  // values (first property slowest), numbered from 1, flagged new and
  // Generado; returns how many. 0 and the list kept without article or
  // subfamily; 0 and an empty list when a property has variable values.
  int32_t GenerarCombinaciones();
  // Position of the first variant with the same values as the given one
  // (trimmed VALOR and property code at each position), or -1; the search
  // stops at the first variant with another number of values.
  int32_t BuscarDesglose(const TDesglose* desglose) const;
  // Position of the first variant with that number, or -1.
  int32_t BuscarCodigo(int32_t codigo) const;
  // Save of every variant; nothing (0) without article or while the article
  // is flagged new. Returns the sum of rows affected.
  int32_t Insertar(TIBSQL* sql);
  // Save of each variant flagged new and modified, Update of each one only
  // modified; returns the sum of rows affected (0 without article).
  int32_t Guardar(TIBSQL* sql);
  // The first selected variant, or null.
  TDesglose* GetPrimerSeleccionado() const;
  // Its number, 0 when none is selected.
  int32_t GetCodigoSeleccionado() const;
  // Selects exactly the variants of that number.
  void Seleccionar(int32_t codigo);
  // Clears every selection, and with tambienCantidades every quantity.
  void Deseleccionar(bool tambienCantidades);
  // Sum of the quantities of the selected variants.
  double GetCantidadSeleccionada() const;
  // Spreads the quantity over the variants with stock in the warehouse, by
  // expiry date (else entry date): orden 1 oldest first, 2 newest first.
  // Quantities that the given document lines already take of a variant
  // count as used. Selects each variant it gives a quantity; returns the
  // quantity assigned (below the asked one when the stock falls short).
  double AsignarCantidadStock(TIBQuery* query, const TAlmacen* almacen, double cantidad,
                              int16_t orden, const TObjectList<TLineaVenta>* lineas);
  // Sort order by number: -1, 0 or 1.
  static int32_t CompararDesgloses(const TDesglose* a, const TDesglose* b);

 private:
  // Sorts the list by number (stable).
  void Ordenar();
};

}  // namespace qv::business
