// TCentrosAdministrativos: the three administrative units that an
// electronic invoice to a public administration must name (accounting
// office OC_, managing body OG_, processing unit UT_), one row of
// FACE_CENTROS_ADMINISTRATIVOS keyed by the three unit codes together. Each
// unit has a code, name, address, post code, town, province and country.
// Every customer owns one.
#pragma once

#include <memory>
#include <string>

#include "business/framework/ObjetoGestion.h"

namespace qv::business {

class TPais;
class TProvincia;

class TCentrosAdministrativos : public TObjetoGestion {
 public:
  // Empty texts; six provinces and countries of its own, never null.
  TCentrosAdministrativos();
  ~TCentrosAdministrativos() override;
  TCentrosAdministrativos(const TCentrosAdministrativos&) = delete;
  // Copies, for each unit, the five texts, the province (not its own
  // country) and the country; the base state stays.
  TCentrosAdministrativos& operator=(const TCentrosAdministrativos& o);

  // Accounting office.
  std::string OC_CODIGO;
  std::string OC_NOMBRE;
  std::string OC_DIRECCION;
  std::string OC_CODPOSTAL;
  std::string OC_POBLACION;
  std::unique_ptr<TProvincia> OC_Provincia;  // OC_PROVINCIA is its code
  std::unique_ptr<TPais> OC_Pais;            // OC_PAIS is its code
  // Managing body.
  std::string OG_CODIGO;
  std::string OG_NOMBRE;
  std::string OG_DIRECCION;
  std::string OG_CODPOSTAL;
  std::string OG_POBLACION;
  std::unique_ptr<TProvincia> OG_Provincia;
  std::unique_ptr<TPais> OG_Pais;
  // Processing unit.
  std::string UT_CODIGO;
  std::string UT_NOMBRE;
  std::string UT_DIRECCION;
  std::string UT_CODPOSTAL;
  std::string UT_POBLACION;
  std::unique_ptr<TProvincia> UT_Provincia;
  std::unique_ptr<TPais> UT_Pais;

  // Navigation over the browse dataset by its columns oc_codigo, og_codigo
  // and ut_codigo. Localizar moves to the row of the three codes; the moves
  // take the three codes of the row they reach and nothing else.
  void Localizar() override;
  // First row of the browse dataset read with LeerCampos; false when empty.
  bool BuscarPrimero() override;
  bool Siguiente() override;
  bool Anterior() override;
  // False (and nothing changes) when the browse dataset is empty.
  bool Primero() override;
  bool Ultimo() override;

  // Every text empty, the six provinces and countries cleared; new 1,
  // modified 0, updated 0.
  void Limpiar() override;
  // For each unit, each column the row has (a missing one leaves its
  // member): code, name, address, town, post code as text, then the
  // province and country codes as integers. Updated 1, new 0, modified 0;
  // conversion errors reach the caller.
  void LeerCampos(TDataSet* dataset) override;

  // Inserts the triple's row: the five texts of each unit and its province
  // and country codes (0 stays 0). Rows affected; then every flag 0.
  int32_t Save(TIBSQL* sql) override;
  // Loads the row of the three codes and then the six provinces' and
  // countries' names (their own Consulta, with the same query). The record
  // count; 0 when there is no such row, the object then unchanged. New 0,
  // modified 0 after a load. Leaves the query closed.
  int32_t Consulta(TIBQuery* query) override;
  // Deletes the row of the three codes; rows affected; every flag 0.
  int32_t Eliminar(TIBSQL* sql) override;
  // Rewrites everything but the three codes in the row of the three codes;
  // rows affected; updated 1, new 0, modified 0.
  int32_t Update(TIBSQL* sql) override;

 private:
  // The three codes of the browse dataset's current row.
  void TomarCodigos();
};

}  // namespace qv::business
