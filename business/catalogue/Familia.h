// Article classification in two levels: TFamilia (a row of FAMILIA, also the
// collection of subfamilies) and TSubFamilia (a row of SUBFAMILIA, with the
// family it belongs to attached by whoever builds it).
#pragma once

#include <cstdint>
#include <string>

#include "business/catalogue/Propiedad.h"
#include "business/framework/ConjuntoBase.h"
#include "business/framework/ObjectList.h"
#include "business/framework/ObjetoGestion.h"

namespace qv::business {

class TArticulo;
class TFamilia;

class TSubFamilia : public TObjetoGestion {
 public:
  TSubFamilia();
  // Frees the articles of its list (with their objects, see
  // LimpiarArticulos) and its property collection; never frees the attached
  // family.
  ~TSubFamilia() override;
  TSubFamilia(const TSubFamilia&) = delete;
  // Copies code, name, both accounts, a deep copy of the properties and the
  // stock formula, then the family's fields into the receiver's own family
  // (only when both sides have one attached), then Dato1 and Dato2.
  TSubFamilia& operator=(const TSubFamilia& o);

  std::string Codigo;         // SUBFAMILIA_
  std::string Nombre;         // NOMBRE
  std::string CtaConVentas;   // CTACON
  std::string CtaConCompras;  // CTACON_COMPRAS
  std::string FormulaStock;   // FORMULASTOCK
  // The family the subfamily belongs to (its code is the row's FAMILIA_);
  // not owned: whoever attaches it frees it.
  TFamilia* Familia = nullptr;
  // Articles of the subfamily; owned, each with its subfamily, family, unit,
  // VAT type and supplier objects (freed by LimpiarArticulos). Nothing loads
  // it: whoever appends an article hands all of these over.
  TObjectList<TArticulo> Articulos;
  // The properties that articles of the subfamily offer (SUBF_PROP); created
  // by the constructor, owned with its properties.
  TConjuntoPropiedades* const Propiedades;

  // Frees the articles, empties the fields, Dato1/Dato2 to 0, resets the
  // attached family and frees the properties.
  void Limpiar() override;
  // Reads the subfamily's aliased columns (NOMSF, CTACONSF_VENTAS,
  // CTACONSF_COMPRAS) or else the plain ones; the attached family reads the
  // same row (its failures are ignored); FORMULASTOCK only when present.
  void LeerCampos(TDataSet* dataset) override;
  // Inserts the row (the code as set, the attached family's code as
  // FAMILIA_), then its property links; returns the row's rows affected.
  int32_t Save(TIBSQL* sql) override;
  // Loads the row joined with its family (the attached family reads the
  // family's columns), then its property links into Propiedades (codes and
  // property rows, no values). Returns the record count of the subfamily;
  // 0 leaves the object as it was.
  int32_t Consulta(TIBQuery* query) override;
  // Updates the row; the property links are rewritten from Propiedades when
  // they were loaded or saved here, or when the collection holds
  // properties, and left alone otherwise. Returns the row's rows affected;
  // a failure of any step reaches the caller.
  int32_t Update(TIBSQL* sql) override;
  Variant GetClave() override;
  void SetClave(Variant clave) override;
  // The name.
  std::string GetDescripcion() override;

  // One SUBF_PROP row per property of the collection; returns how many.
  int32_t InsertarPropiedades(TIBSQL* sql);
  // Deletes the subfamily's SUBF_PROP rows; returns the rows affected.
  int32_t EliminarPropiedades(TIBSQL* sql);

  void SetCodigo(const std::string& v) { Codigo = v; }
  void SetNombre(const std::string& v) { Nombre = v; }
  void SetCtaConVentas(const std::string& v) { CtaConVentas = v; }
  void SetCtaConCompras(const std::string& v) { CtaConCompras = v; }

  // For each article of the list: frees the family of the article's
  // subfamily, then the article's subfamily, family, unit, VAT type and
  // supplier (an object two of them share is freed once), then the article;
  // empties the list.
  void LimpiarArticulos();

 private:
  // Replaces Propiedades by the properties that SUBF_PROP links to the code.
  void CargarPropiedades(TIBQuery* query);

  // Propiedades holds the stored links (loaded or saved by this object), so
  // an update may rewrite them even when the collection is empty.
  bool PropiedadesCargadas = false;
};

class TFamilia : public TObjetoGestion, public TConjuntoBaseClass {
 public:
  TFamilia();
  // Frees every subfamily of the list.
  ~TFamilia() override;
  TFamilia(const TFamilia&) = delete;
  // Copies code, name and both accounts; not the subfamilies, not the base.
  TFamilia& operator=(const TFamilia& o);

  std::string Codigo;         // FAMILIA_
  std::string Nombre;         // NOMBRE
  std::string CtaConVentas;   // CTACON
  std::string CtaConCompras;  // CTACON_COMPRAS
  // The subfamilies; the family owns them.
  TObjectList<TSubFamilia> Subfamilias;

  // Frees the subfamilies and empties the fields.
  void Limpiar() override;
  // Reads FAMILIA_ and the aliased columns NOMFAM, CTACONF_VENTAS and
  // CTACONF_COMPRAS, or else NOMBRE, CTACON and CTACON_COMPRAS.
  void LeerCampos(TDataSet* dataset) override;
  // Inserts the row; the database keeps the code in upper case, the object
  // as it was set. Returns the rows affected.
  int32_t Save(TIBSQL* sql) override;
  // Loads the row by code (exact); returns the record count.
  int32_t Consulta(TIBQuery* query) override;
  // Updates name and accounts of the row with the code as set; returns the
  // rows affected.
  int32_t Update(TIBSQL* sql) override;
  Variant GetClave() override;
  void SetClave(Variant clave) override;
  // The name.
  std::string GetDescripcion() override;

  // The collection of subfamilies: Cargar appends every subfamily of the
  // table; Vaciar frees the subfamilies only, the fields stay.
  int32_t Cargar(TIBQuery* query) override;
  int32_t Vaciar() override;
  TObjetoGestion* GetElemento(int32_t index) override;
  int32_t NumElementos() override;
  TSubFamilia* GetSubFamilia(int32_t index);

  void SetCodigo(const std::string& v) { Codigo = v; }
  void SetNombre(const std::string& v) { Nombre = v; }
  void SetCtaConVentas(const std::string& v) { CtaConVentas = v; }
  void SetCtaConCompras(const std::string& v) { CtaConCompras = v; }

  // Frees every subfamily and empties the list.
  void LimpiarSubfamilias();
  // Appends every subfamily of SUBFAMILIA, ordered by code, without a family
  // attached and without formula; the list is not emptied first. Returns the
  // record count.
  int32_t CargarSubfamilias(TIBQuery* query);
};

}  // namespace qv::business
