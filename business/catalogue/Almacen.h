// TAlmacen: one warehouse of the ERP (a row of ALMACEN) that also carries
// one article's stock row in it (ARTALMACEN: stock, minimum, maximum and the
// synchronised mark). The warehouse owns its embedded province and country;
// the article whose stock row it carries is only referred to.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Pais.h"
#include "business/framework/ObjetoGestion.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

class TArticulo;
class TArticuloPropio;
class TDesglose;

class TAlmacen : public TObjetoGestion {
 public:
  // Table ALMACEN, text key ALMACEN_ of at most 3 characters; every field
  // at its default, no article, no article list, the country cleared.
  TAlmacen();
  // Frees the province and the country (and the articles its copy created
  // for Articulos); never Articulo nor the Articulos list.
  ~TAlmacen() override;
  TAlmacen(const TAlmacen&) = delete;
  // Copies the texts, stock row, province, country, device and mobile-sales
  // mark; copies the source's article into this warehouse's own article
  // when both have one; refills Articulos (when both have a list) with new
  // copies of the source's articles. The base fields are not copied.
  TAlmacen& operator=(const TAlmacen& o);

  std::string Codigo;     // ALMACEN_, at most 3 characters
  std::string Nombre;     // NOMBRE
  std::string Direccion;  // DIRECCION
  std::string Poblacion;  // POBLACION
  std::string CPostal;    // CPOSTAL
  std::string Provincia;  // PROVINCIA, the province name as loaded
  std::string Pais;       // PAIS, the country name as loaded
  std::string Telefono1;  // TELEFONO1
  std::string Telefono2;  // TELEFONO2
  std::string Fax;        // FAX
  std::string Email;      // EMAIL
  // The stock row of Articulo in this warehouse (ARTALMACEN).
  double Stock = 0;            // stock
  double ExMin = 0;            // exmin
  double ExMax = 0;            // exmax
  bool Sincronizado = false;   // SINCRONIZADO_ARTALM, 'S'/'N'
  // Embedded province (PROVINCIA_), with a country object of its own.
  TProvincia ObjProvincia;
  // Embedded country (PAIS_).
  TPais ObjPais;
  bool VentaMovil = false;     // FIELDORA, true exactly when "S"
  std::string IdDispositivo;   // IDDISPOSITIVO
  // A list of articles that belongs to whoever sets it; only the copy
  // refills it, with articles the warehouse owns (see below), so the list
  // must not be used after the warehouse is gone. Null when none.
  std::vector<TArticulo*>* Articulos = nullptr;
  // The article whose stock row the warehouse carries; not owned.
  TArticulo* Articulo = nullptr;

  // Texts empty, stock row 0 and not synchronised, province and country
  // reset, mobile-sales mark off, device empty; flags of a new object.
  // Articulo and Articulos stay.
  void Limpiar() override;
  // Reads an ALMACEN row; the stock row and the province and country names
  // of the embedded objects are not touched.
  void LeerCampos(TDataSet* dataset) override;
  // Inserts the warehouse into ALMACEN (the province and country names are
  // those of the embedded objects; a province or country code of 0 goes as
  // NULL); clears the three flags. Rows affected; errors reach the caller.
  int32_t Save(TIBSQL* sql) override;
  // ConsultaAlmacen with every warehouse allowed.
  int32_t Consulta(TIBQuery* query) override;
  // Loads the warehouse of the code; with todos false only one without the
  // mobile-sales mark is found. The record count; 0 leaves every field as it
  // was.
  int32_t ConsultaAlmacen(TIBQuery* query, bool todos);
  // Updates the ALMACEN row of the code with the values of the insert, but
  // the province and country names are the warehouse's own texts (as loaded
  // or set), so a load followed by an update keeps the stored names. Flags
  // of an updated object; rows affected.
  int32_t Update(TIBSQL* sql) override;

  // The stock row of Articulo in this warehouse (ARTALMACEN). Articulo must
  // be set (qv::Exception otherwise, before anything runs); a missing
  // subfamily, family, VAT type or unit object binds NULL for its column.
  // Inserts the row; no existence test precedes it. Rows affected.
  int32_t InsertarArtAlmacen(TIBSQL* sql);
  // Updates the row's classification, minimum, maximum and synchronised
  // mark, and the stock only when conStock. Rows affected.
  int32_t ModificarArtAlmacen(TIBSQL* sql, bool conStock);
  // True when the row exists.
  bool ExisteArtAlmacen(TIBQuery* query);
  // Subtracts the quantity from the row's stock (a negative quantity adds)
  // and writes the synchronised mark. Runs nothing and returns 0 when there
  // is no Articulo or it does not affect stock; a missing row is not
  // created (0 rows affected).
  int32_t RestarStock(TIBSQL* sql, double cantidad);
  // Stock of the article (of the one variant when given) in this warehouse
  // at the date: stocked entries minus stocked exits dated up to and
  // including it. Also stored into Stock.
  double CalcularStockAFecha(TIBQuery* query, const std::string& articulo, TDateTime fecha,
                             TDesglose* desglose);

  // The code as a text variant.
  Variant GetClave() override;
  // The code from the variant's text.
  void SetClave(Variant clave) override;
  // The name.
  std::string GetDescripcion() override;
  // Always empty.
  std::string GetImagen() override;

  std::string GetCodigo() const { return Codigo; }
  void SetCodigo(const std::string& v) { Codigo = v; }
  void SetNombre(const std::string& v) { Nombre = v; }
  void SetDireccion(const std::string& v) { Direccion = v; }
  void SetPoblacion(const std::string& v) { Poblacion = v; }
  void SetCPostal(const std::string& v) { CPostal = v; }
  void SetProvincia(const std::string& v) { Provincia = v; }
  void SetPais(const std::string& v) { Pais = v; }
  void SetTelefono1(const std::string& v) { Telefono1 = v; }
  void SetTelefono2(const std::string& v) { Telefono2 = v; }
  void SetFax(const std::string& v) { Fax = v; }
  void SetEmail(const std::string& v) { Email = v; }
  void SetStock(double v) { Stock = v; }
  void SetExMin(double v) { ExMin = v; }
  void SetExMax(double v) { ExMax = v; }
  void SetSincronizado(bool v) { Sincronizado = v; }

 private:
  // The articles (each with its own five objects) that copies put into
  // Articulos; the warehouse frees them when the next copy replaces them
  // and on destruction.
  std::vector<std::unique_ptr<TArticuloPropio>> articulosCopiados_;
};

}  // namespace qv::business
