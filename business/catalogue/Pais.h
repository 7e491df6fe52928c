// TPais (a country, a row of PAIS, with its provinces once loaded) and
// TProvincia (a province, a row of PROVINCIA, with a country object of its
// own). Both are read-only: they set no table or key on the base and never
// touch the state flags.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/framework/ObjectList.h"
#include "business/framework/ObjetoGestion.h"

namespace qv::business {

class TProvincia;

class TPais : public TObjetoGestion {
 public:
  TPais();
  // Frees the provinces.
  ~TPais() override;
  TPais(const TPais&) = delete;
  // Copies the code and the name only (not the ISO codes, not the provinces).
  TPais& operator=(const TPais& o);

  int32_t Codigo = 724;            // PAIS_
  std::string Iso3166_3 = "ESP";   // ISO3166_3
  std::string Iso3166_2 = "ES";    // ISO3166_2
  std::string Nombre = "España";   // PAIS
  // The provinces; the country owns them.
  TObjectList<TProvincia> Provincias;

  // A country is not browsed: these change nothing and answer false.
  void Localizar() override;
  bool BuscarPrimero() override;
  bool Siguiente() override;
  bool Anterior() override;
  bool Primero() override;
  bool Ultimo() override;

  // Back to country 724 "España" ("ES", "ESP"), without provinces.
  void Limpiar() override;
  // Reads the country from the current row (pais_, pais, iso3166_2 and
  // iso3166_3 required), then walks the following rows of the same pais_,
  // adding one province for each; leaves the cursor past them.
  void LeerCampos(TDataSet* dataset) override;
  // Loads the country of the code with its provinces (ordered by province
  // code); the record count, one row per province. A code without a row
  // gives 0 and leaves country 724 "España" ("ES", "ESP") with the province
  // list as it was.
  int32_t Consulta(TIBQuery* query) override;
  // Loads the country of the code alone (code, name and ISO codes), for a
  // holder that needs no province of it: the provinces are freed, none is
  // read. A code without a row gives 0 and leaves country 724 "España"
  // ("ES", "ESP"), as Consulta does; a found one gives 1.
  int32_t ConsultaSinProvincias(TIBQuery* query);

  // A new code drops the name held for the old one (the reset name is
  // Spain's): the name belongs to the code, and a writer that finds none
  // looks the code's own up.
  void SetCodigo(int32_t v);
  void SetNombre(const std::string& v) { Nombre = v; }
  // The name the country is written under: the one held, or, when none is
  // held, the name PAIS gives the code (kept from then on); empty for code
  // 0 or a code PAIS does not hold. Database errors reach the caller.
  const std::string& NombreDeSuCodigo(TIBQuery* query);
  // The same for a writer: the look-up, when one is needed, runs on a query
  // of its own on the statement's database and transaction.
  const std::string& NombreDeSuCodigo(TIBSQL* sql);

  // Frees every province and empties the list.
  void LimpiarProvincias();
};

class TProvincia : public TObjetoGestion {
 public:
  TProvincia();
  // Frees the country object.
  ~TProvincia() override;
  TProvincia(const TProvincia&) = delete;
  // Copies code, name, region code and NUTS 3 code; not the country.
  TProvincia& operator=(const TProvincia& o);

  int32_t Codigo = 0;     // PROVINCIA_
  int32_t Autonomia = 0;  // AUTONOMIA_
  std::string Nombre;     // PROVINCIA
  std::string NutIII;     // NUT_III
  // Owned; created by the constructor, never null. Its code says in which
  // country the province is looked up.
  std::unique_ptr<TPais> Pais;

  // A province is not browsed: these change nothing and answer false.
  void Localizar() override;
  bool BuscarPrimero() override;
  bool Siguiente() override;
  bool Anterior() override;
  bool Primero() override;
  bool Ultimo() override;

  // Empties the fields and resets the country.
  void Limpiar() override;
  // Resets, then reads PROVINCIA_, PROVINCIA, NUT_III, AUTONOMIA_, and the
  // country's PAIS_ and PAIS (all required; NULL reads as 0 or empty).
  void LeerCampos(TDataSet* dataset) override;
  // Loads the province of the code within its country object's code; the
  // country's code and name then come from the province's region. Record
  // count; 0 clears the province's own fields and leaves the country.
  int32_t Consulta(TIBQuery* query) override;

  void SetCodigo(int32_t v) { Codigo = v; }
};

}  // namespace qv::business
