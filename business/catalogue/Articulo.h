// TArticulo: one ERP article, a row of ARTICULO with everything that hangs
// off it: the warehouses with their stock, the variants, the properties, the
// barcodes, the supplier references, the extras and extra groups, the
// printers, the kitchen monitors and the offers in force. The article owns
// those lists, its brand, its purchase VAT type, its extra tax and its
// button font; its usual supplier, family, subfamily, unit and sales VAT
// type are attached (and freed) by whoever creates the article.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "business/framework/ObjectList.h"
#include "platform/db/IBX.h"
#include "business/framework/ObjetoGestion.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Font.h"

namespace qv::business {

class TAlmacen;
class TCodigoBarras;
class TConjuntoDesgloses;
class TConjuntoPropiedades;
class TStocksLeidos;
class TDesglose;
class TExtraArticulo;
class TFamilia;
class TGrupo;
class TGrupoExtraArticulo;
class TImpresora;
class TIva;
class TMagnitud;
class TMarca;
class TMonitorCocina;
class TOferta;
class TProveedor;
class TRefProveedor;
class TSubFamilia;
class TTasa;

class TArticulo : public TObjetoGestion {
 public:
  // Colour of a new article's button, and of a loaded one whose colorboton
  // is NULL.
  static constexpr int32_t kColorBotonNuevo = 6671237;     // 0x65CB85
  static constexpr int32_t kColorBotonSinValor = 6266376;  // 0x5F9E08

  // Table ARTICULO, text key ARTICULO_ of at most 14 characters; creates the
  // brand, the purchase VAT type, the lists, the variant collection (whose
  // article is this one), the font and the property collection. The five
  // references start empty.
  TArticulo();
  // Frees every owned list with its items, the variant and property
  // collections, the font, the purchase VAT type, the extra tax and the
  // brand; never the five attached references.
  ~TArticulo() override;
  TArticulo(const TArticulo&) = delete;
  // Deep copy. This article must have its own five references attached:
  // the source's are copied into them (or, where the source has none, the
  // reference is emptied without freeing what it pointed to). Not copied:
  // the base flags, barcodes, supplier references, offers, profile code,
  // price increment and course.
  TArticulo& operator=(const TArticulo& o);

  std::string Codigo;           // articulo_, at most 14 characters
  std::string Nombre;           // nombre
  std::string ArtAlias;         // ARTALIAS
  double Tarifa1 = 0;           // tarifa1
  double Tarifa2 = 0;           // tarifa2
  double Tarifa3 = 0;           // tarifa3
  double Tarifa1s = 0;          // tarifa1s (with tax)
  double Tarifa2s = 0;          // tarifa2s
  double Tarifa3s = 0;          // tarifa3s
  bool MargenFijo = false;      // MARGENFIJO, stored 0/1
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
  double Ptp = 0;               // ptp, public price
  double PrecioCoste = 0;       // preciocoste
  double PuntoVerde = 0;        // puntoverde
  double Factor = 1;            // factor
  double FactorCompra = 1;      // factorcompra
  // A text and two amounts that travel with copies and resets only; no
  // statement reads or writes them.
  std::string TextoAuxiliar;
  double ImporteAuxiliar1 = 0;
  double ImporteAuxiliar2 = 0;
  std::string Texto;            // texto
  std::string CtaConVen;        // ctaconven
  std::string CtaConCom;        // ctaconcom
  std::string RefProveedor;     // refproveedor
  std::string Comentario;       // comment of an extra line; not stored
  std::string Imagen;           // imagen, an image file path
  std::string GrupoTPV;         // grupo_, the point-of-sale group
  int32_t Posicion = 0;         // posicion in that group
  // Usual supplier (its code is ultproveedor); attached by the owner.
  TProveedor* Proveedor = nullptr;
  // Family (familia_); attached by the owner.
  TFamilia* Familia = nullptr;
  int32_t ColorBoton = kColorBotonNuevo;  // colorboton, 0x00BBGGRR
  // Button font (fontname, fontcolor, fontsize, fontstyle).
  qv::TFont Font;
  qv::TDateTime FechaAlta = 0;  // fechaalta; now at construction and reset
  qv::TDateTime FechaBaja = 0;  // fechabaja, 0 = none
  double PorTasa = 0;           // portasa, extra-tax percentage
  double ImpTasa = 0;           // imptasa, extra-tax amount
  std::string CtaConTasaVen;    // ctacontasaven
  std::string CtaConTasaCom;    // ctacontasacom
  std::string TextoAmpliado;    // textoampliado
  double Peso = 0;              // peso
  double Fianza = 0;            // fianza
  double Portes = 0;            // portes
  std::string ArtAsociado;      // art_asociado_, an article code
  qv::TDateTime TimeUpdate = 0; // timeupdate; now after a reset
  bool Sincronizado = false;    // sincronizado, 'S'/'N'
  int32_t IntstCn8 = 0;         // intst_cn8, 0 = none
  double DtoCompra = 0;         // dto_compra
  double CosteBruto = 0;        // coste_bruto
  double DtoMaterialRep = 0;    // DTO_MATERIALREP
  double Litros = 0;            // litros
  double PorDtoMaximo = -1;     // pordto_maximo, -1 = none
  int16_t OrdArt = 1;           // ordart, display order
  bool OrdenEnviado = false;    // kitchen lines: order sent; not stored
  bool ComandaImpresa = false;  // kitchen order printed; not stored
  double ImporteExtras = 0;     // amount of the selected extras; not stored
  // Price increment of a set-menu course's dish (INCPRECIO of the course);
  // a reset keeps it.
  double IncPrecio = 0;
  bool ExtrasAuto = true;       // extrasauto, stored 0/1
  bool AfectaStock = true;      // AFECTA_STOCK, 'S'/'N'
  bool Canjeable = false;       // CANJEABLE, 'S'/'N'
  int32_t PuntosCanje = 0;      // puntos_canje
  // Units of a voucher component already consumed (ABUDS_CONSUMIDAS of a
  // customer voucher); not stored here.
  double UdsConsumidas = 0;
  std::string FormulaStock;     // FORMULASTOCK
  // Point-of-sale profile whose ART_PERFIL row gives group and position; a
  // reset keeps it.
  std::string CodigoPerfil;
  bool ArtWeb = false;          // ARTWEB, stored 0/1, published on the shop
  // Warehouses with this article's stock (ARTALMACEN); owned, each pointing
  // back at this article.
  TObjectList<TAlmacen> Almacenes;
  // Unit (magnitud_); attached by the owner.
  TMagnitud* Magnitud = nullptr;
  // Sales VAT type (iva_); attached by the owner.
  TIva* Iva = nullptr;
  // The variants (DESGLOSE); owned, its article is this one. Never null.
  const std::unique_ptr<TConjuntoDesgloses> Desgloses;
  // The set-menu course whose dish this article is; set by the course, not
  // owned.
  TGrupo* Grupo = nullptr;
  // Supplier references (REFSPROVEEDOR); owned.
  TObjectList<TRefProveedor> RefsProveedor;
  // Subfamily (subfamilia_); attached by the owner.
  TSubFamilia* SubFamilia = nullptr;
  // Offers in force (TOfertaXY, TOfertaVol, TOfertaDto); owned.
  TObjectList<TOferta> Ofertas;
  // Barcodes (CODIGOBARRAS); owned.
  TObjectList<TCodigoBarras> CodigosBarras;
  // Purchase VAT type (ivacompra_); owned, never null.
  const std::unique_ptr<TIva> IvaCompra;
  // Extras (article extras and comments); owned.
  TObjectList<TExtraArticulo> Extras;
  // Extra groups (ARTGRUPOEXTRA); owned.
  TObjectList<TGrupoExtraArticulo> GruposExtra;
  // Printers (ARTIMPRE); owned.
  TObjectList<TImpresora> Impresoras;
  // Extra tax (tasa_); owned, null when the article has none.
  std::unique_ptr<TTasa> Tasa;
  // Kitchen monitors (ARTMONITOR); owned.
  TObjectList<TMonitorCocina> Monitores;
  // Brand (marca_); owned, never null.
  const std::unique_ptr<TMarca> Marca;
  // Properties (ART_PROP); owned, never null.
  const std::unique_ptr<TConjuntoPropiedades> Propiedades;

  // Which satellite lists hold what the database holds, so that a full
  // update rewrites only those tables: set by the list's load, by Save (all
  // of them), by a full update (those it wrote) and by a copy for the lists
  // it copies (barcodes and supplier references keep their own); a caller
  // that fills or empties a list on purpose sets it too. A list with items
  // is always written, flag or not; an empty one only when flagged.
  // Limpiar clears them.
  struct TSatelitesCargados {
    bool Almacenes = false;       // ARTALMACEN
    bool CodigosBarras = false;   // CODIGOBARRAS of the article itself
    bool RefsProveedor = false;   // REFSPROVEEDOR
    bool GruposExtra = false;     // ARTGRUPOEXTRA
    bool Impresoras = false;      // ARTIMPRE
    bool Monitores = false;       // ARTMONITOR
    bool Propiedades = false;     // ART_PROP
    void Todos(bool v) {
      Almacenes = CodigosBarras = RefsProveedor = GruposExtra = Impresoras =
          Monitores = Propiedades = v;
    }
  };
  TSatelitesCargados Cargados;
  // Stock rows of variants read ahead, which the variants' CargarStock take
  // instead of reading their own; not owned, not copied, null but while a
  // caller that read them loads this article's variants.
  const TStocksLeidos* StocksLeidos = nullptr;

  // Every field back to its reset value (entry date and last update now);
  // the attached references, purchase VAT and brand reset through their own
  // Limpiar; the lists freed and emptied, the variants emptied, the extra
  // tax freed. Keeps button colour, font, profile code and price increment.
  void Limpiar() override;
  // Reads the ARTICULO row (with the joined VAT, unit and tax columns) that
  // the dataset stands on; the unit, sales VAT, subfamily, family and
  // supplier must be attached. Lists are not touched.
  void LeerCampos(TDataSet* dataset) override;
  // The code as a text variant.
  Variant GetClave() override;
  // The code from the variant's text.
  void SetClave(Variant clave) override;
  // The name.
  std::string GetDescripcion() override;
  // The image path.
  std::string GetImagen() override;

  // --- Loads, existence and delete (Articulo.cpp) ---
  // The row by code (or by name when the code is empty and the name is
  // not) with VAT types, unit, extra tax and profile position, then its
  // properties and variants (a failure of any of them reaches the caller).
  // Returns the record count; 0 leaves the object as it was.
  int32_t ConsultaCompleta(qv::db::TIBQuery* query, bool soloGuardados);
  // ConsultaCompleta without the stored-only flag.
  int32_t Consulta(qv::db::TIBQuery* query) override;
  // Loads each of `articulos` (their codes set) as Consulta loads it, with
  // one statement for the articles' rows and one for their properties,
  // then each one's variants; articles of different profile codes, or
  // named only by name, are loaded one by one. Gives each article's record
  // count (0: not in the ERP, the article left as it was).
  static std::vector<int32_t> ConsultaVarios(qv::db::TIBQuery* query, const std::vector<TArticulo*>& articulos);
  // This article as Consulta would leave it, taken from `cargado`, an
  // article that Consulta loaded (with this article's profile code) and
  // nobody changed since, without a statement: the copy (its five references attached, as for the copy),
  // the variants' barcodes, and the flags of the article, its properties
  // and its variants as the load set them. For callers that need the same
  // article in several objects at once (an order's rows of one article).
  void CopiarConsulta(const TArticulo& cargado);
  // True when the code is in ARTICULO (code and name are then taken from
  // the row); a code longer than 14 characters is looked up by its first
  // 14, as the load does. Database errors reach the caller.
  bool Existe(qv::db::TIBQuery* query) override;
  // Removes the warehouse, barcode and supplier-reference rows, then the
  // ARTICULO row through the base delete.
  int32_t Eliminar(qv::db::TIBSQL* sql) override;

  // --- Writes (Articulo.cpp) ---
  // Inserts the ARTICULO row (a font without style stores NULL for
  // fontstyle, which loads back as bold), the profile position, then the
  // warehouses, barcodes, supplier references, extra groups, printers,
  // monitors, properties and variants. Failures reach the caller. Rows
  // inserted into ARTICULO; marks every satellite list loaded.
  int32_t Save(qv::db::TIBSQL* sql) override;
  // ModificarCompleto without stock, on a query of the statement's own.
  int32_t Update(qv::db::TIBSQL* sql) override;
  // Rewrites the ARTICULO row and the profile position, and brings in line
  // with the lists every satellite table whose list has items or is marked
  // loaded (Cargados); existing warehouse rows keep their stock unless
  // conStock. Then stores the variants. Failures reach the caller. Rows
  // updated in ARTICULO.
  virtual int32_t ModificarCompleto(qv::db::TIBSQL* sql, qv::db::TIBQuery* query,
                                    bool conStock);
  // Rewrites the six rates only.
  virtual int32_t ModificarPrecios(qv::db::TIBSQL* sql);
  // Group and position per point-of-sale profile (ART_PERFIL) or in the
  // article's own row.
  int32_t GuardarPerfil(qv::db::TIBSQL* sql);

  // --- Prices and offers (ArticuloPrecios.cpp) ---
  // Sales price for a rate code ("1".."3", "1S".."3S" or a price-list
  // code), of the article or of one variant, plus a percentage.
  double GetPrecioTarifa(qv::db::TIBSQL* sql, const std::string& tarifa,
                         TDesglose* desglose, bool conIva, double porcentaje);
  // Fills Ofertas with the offers in force at the moment given, found by
  // article, brand and subfamily.
  void CargarOfertasVigentes(qv::db::TIBQuery* query, qv::TDateTime fecha);

  // --- Satellites (ArticuloSatelites.cpp) ---
  int32_t CargarAlmacenes(qv::db::TIBQuery* query);
  bool ExisteEnAlmacen(qv::db::TIBQuery* query, const std::string& almacen);
  void SumarStockDesgloses();
  int32_t CargarPropiedades(qv::db::TIBQuery* query);
  // CargarPropiedades for several articles (codes loaded) in one statement.
  static void CargarPropiedadesVarios(qv::db::TIBQuery* query, const std::vector<TArticulo*>& articulos);
  // The property lists, each as CargarPropiedades loads it, of the articles
  // that `articulos` names: a select of one column ARTICULO_ whose
  // parameters `enlazar` sets. One statement; keyed by ClaveDeCodigo of the
  // code that select gives. An article without properties is absent.
  static std::map<std::string, std::unique_ptr<TConjuntoPropiedades>> PropiedadesDe(
      qv::db::TIBQuery* query, const std::string& articulos, const std::function<void(qv::db::TIBQuery&)>& enlazar);
  // This article's properties as CargarPropiedades would load them, taken
  // from a list PropiedadesDe gave (null: the article has none).
  void TomarPropiedades(const TConjuntoPropiedades* cargadas);
  // A code as the database compares it with another (trailing blanks do not
  // count): two codes are the same key when their keys are equal.
  static std::string ClaveDeCodigo(std::string_view codigo);
  int32_t InsertarPropiedades(qv::db::TIBSQL* sql);
  int32_t EliminarPropiedades(qv::db::TIBSQL* sql);
  bool TienePropiedadesDinamicas() const;
  bool SinPropiedadesVariables() const;
  int32_t CargarGruposExtra(qv::db::TIBQuery* query);
  int32_t InsertarGruposExtra(qv::db::TIBSQL* sql);
  int32_t EliminarGruposExtra(qv::db::TIBSQL* sql);
  TExtraArticulo* AnadirExtraArticulo();
  TExtraArticulo* AnadirExtraComentario();
  double GetImporteExtras() const;
  int32_t InsertarImpresoras(qv::db::TIBSQL* sql);
  int32_t EliminarImpresoras(qv::db::TIBSQL* sql);
  int32_t InsertarMonitores(qv::db::TIBSQL* sql);
  int32_t EliminarMonitores(qv::db::TIBSQL* sql);
  bool TieneMonitorCocina(const std::string& monitor) const;

  // Each frees every item of its list, empties it and returns how many
  // items there were.
  int32_t LimpiarAlmacenes();
  int32_t LimpiarCodigosBarras();
  int32_t LimpiarOfertas();
  int32_t LimpiarRefsProveedor();
  int32_t LimpiarExtras();
  int32_t LimpiarGruposExtra();
  int32_t LimpiarImpresoras();
  int32_t LimpiarMonitores();

  // Item i of a list; an index outside it raises EListError.
  TDesglose* GetDesglose(int32_t index) const;
  TExtraArticulo* GetExtra(int32_t index) const;
  TGrupoExtraArticulo* GetGrupoExtra(int32_t index) const;
  TImpresora* GetImpresora(int32_t index) const;
  TMonitorCocina* GetMonitor(int32_t index) const;

  void SetCodigo(const std::string& v) { Codigo = v; }
  void SetNombre(const std::string& v) { Nombre = v; }
  void SetTarifa1(double v) { Tarifa1 = v; }
  void SetTarifa2(double v) { Tarifa2 = v; }
  void SetTarifa3(double v) { Tarifa3 = v; }
  void SetTarifa1s(double v) { Tarifa1s = v; }
  void SetTarifa2s(double v) { Tarifa2s = v; }
  void SetTarifa3s(double v) { Tarifa3s = v; }
  void SetPtp(double v) { Ptp = v; }
  void SetPrecioCoste(double v) { PrecioCoste = v; }
  void SetPuntoVerde(double v) { PuntoVerde = v; }
  void SetFactor(double v) { Factor = v; }
  void SetFactorCompra(double v) { FactorCompra = v; }
  void SetTexto(const std::string& v) { Texto = v; }
  void SetComentario(const std::string& v) { Comentario = v; }
  void SetColorBoton(int32_t v) { ColorBoton = v; }
  void SetFechaAlta(qv::TDateTime v) { FechaAlta = v; }
  void SetPorTasa(double v) { PorTasa = v; }
  void SetImpTasa(double v) { ImpTasa = v; }
  void SetCtaConTasaVen(const std::string& v) { CtaConTasaVen = v; }
  void SetCtaConTasaCom(const std::string& v) { CtaConTasaCom = v; }
  void SetTextoAmpliado(const std::string& v) { TextoAmpliado = v; }
  void SetPeso(double v) { Peso = v; }
  void SetFianza(double v) { Fianza = v; }
  void SetPortes(double v) { Portes = v; }
  void SetArtAsociado(const std::string& v) { ArtAsociado = v; }
  void SetTimeUpdate(qv::TDateTime v) { TimeUpdate = v; }
  void SetSincronizado(bool v) { Sincronizado = v; }
  void SetIntstCn8(int32_t v) { IntstCn8 = v; }
  void SetDtoCompra(double v) { DtoCompra = v; }
  void SetCosteBruto(double v) { CosteBruto = v; }
  void SetLitros(double v) { Litros = v; }
  void SetPorDtoMaximo(double v) { PorDtoMaximo = v; }
  void SetOrdArt(int16_t v) { OrdArt = v; }
  void SetOrdenEnviado(bool v) { OrdenEnviado = v; }
  void SetComandaImpresa(bool v) { ComandaImpresa = v; }
  void SetImporteExtras(double v) { ImporteExtras = v; }
  void SetExtrasAuto(bool v) { ExtrasAuto = v; }
  void SetAfectaStock(bool v) { AfectaStock = v; }
  void SetArtWeb(bool v) { ArtWeb = v; }
};

}  // namespace qv::business
