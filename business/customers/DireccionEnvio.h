// TDireccionEnvio: one delivery address (texts, telephones, e-mail and site
// name) with its province and country as embedded reference objects. A
// customer keeps a list of them (rows of DIRECCIONENVIO); a sales delivery
// note owns one as its delivery address. The address never frees the
// customer it points to.
#pragma once

#include <memory>
#include <string>

#include "platform/db/IBX.h"

namespace qv::business {

class TCliente;
class TPais;
class TProvincia;

class TDireccionEnvio {
 public:
  // Empty texts; a province (code 0) and a country (724) of its own.
  TDireccionEnvio();
  virtual ~TDireccionEnvio();
  TDireccionEnvio(const TDireccionEnvio&) = delete;
  // Copies the ten texts, the province (not its own country) and the
  // country; the customer pointer stays.
  TDireccionEnvio& operator=(const TDireccionEnvio& o);

  std::string ENVIO_Direccion;
  std::string ENVIO_Poblacion;
  std::string ENVIO_Provincia;  // province name as stored with the address
  std::string ENVIO_CPostal;
  std::string ENVIO_Pais;  // country name as stored with the address
  std::string ENVIO_Telefono1;
  std::string ENVIO_Telefono2;
  std::string ENVIO_Fax;
  std::string ENVIO_Email;
  std::string ENVIO_Obra;
  // Provincia_ is its code; it owns a country of its own. Never null.
  std::unique_ptr<TProvincia> Provincia;
  // Pais_ is its code. Never null.
  std::unique_ptr<TPais> Pais;
  // The customer the address belongs to; not owned.
  TCliente* Cliente = nullptr;

  // Reads each column the row has (a missing one leaves its field): the
  // texts, Provincia_ into the province's code and Pais_ into the country's
  // and the province's country's codes. Names are not read; conversion
  // errors reach the caller.
  void LeerCampos(qv::db::TDataSet* dataset);
  // Empties the texts and clears the province and the country; the
  // customer pointer stays.
  void Limpiar();

  // Gives the province and country objects the names that go with their
  // codes, so that an address read by LeerCampos (codes only) can be
  // stored again without losing its names; see CargarNombresReferencia.
  void CargarNombres(qv::db::TIBQuery* query);

  void SetDireccion(const std::string& v) { ENVIO_Direccion = v; }
  void SetPoblacion(const std::string& v) { ENVIO_Poblacion = v; }
  void SetCPostal(const std::string& v) { ENVIO_CPostal = v; }
  void SetTelefono1(const std::string& v) { ENVIO_Telefono1 = v; }
  void SetTelefono2(const std::string& v) { ENVIO_Telefono2 = v; }
};

// Names a province and a country by their codes: the province's from
// PROVINCIA (its code within the code of its own country object), the
// country's from PAIS. A province code of 0, or a code without a row, takes
// the name stored with the record instead (provinciaGuardada,
// paisGuardado), so that what was stored is written back unchanged. Codes
// are never changed. The query is left closed; database errors reach the
// caller.
void CargarNombresReferencia(qv::db::TIBQuery* query, TProvincia& provincia, TPais& pais,
                             const std::string& provinciaGuardada,
                             const std::string& paisGuardado);

// The same names read from the row itself, for loads that join them in:
// the joined columns NOMBRE_PROVINCIA_REF and NOMBRE_PAIS_REF (NULL when no
// row matched) that the lines of JoinNombresReferencia give. Same rules as
// CargarNombresReferencia, without a statement of its own.
void LeerNombresReferencia(qv::db::TDataSet* dataset, TProvincia& provincia, TPais& pais,
                           const std::string& provinciaGuardada, const std::string& paisGuardado);
// Select-list and join lines for a table aliased `alias` with columns
// PROVINCIA_ and PAIS_: ", PR.PROVINCIA AS NOMBRE_PROVINCIA_REF, ..." and
// the two outer joins, to follow "SELECT alias.*" and "FROM table alias".
std::string ColumnasNombresReferencia();
std::string JoinNombresReferencia(const std::string& alias);

}  // namespace qv::business
