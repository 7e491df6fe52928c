// TDocumento: the root of every commercial document (quotes, orders and
// delivery notes of both sides, sales and purchase invoices, point-of-sale
// invoices and tickets). It holds what all of them share: the series and the
// number, the stored/changed/paid/invoiced/served/validated flags, the
// financial surcharge and the total, the loyalty-card data, the signature
// and the names by which a document presents itself. Tables, columns and
// SQL belong to the subclasses.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/IBX.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

class TSerie;
class TContacto;
class TTarjetaFidelizacion;

// A notification taking its sender (the documents always pass null).
using TNotifyEvent = std::function<void(void* sender)>;

// TIPO_ of the warehouse documents, alike on both sides.
constexpr int32_t kTipoPresupuesto = 8;
constexpr int32_t kTipoPedido = 9;
constexpr int32_t kTipoAlbaran = 10;

// Served (SERVIDO) and ordered (PEDIDO) states of documents and lines.
constexpr int32_t kEstadoNada = 0;
constexpr int32_t kEstadoTodo = 1;
constexpr int32_t kEstadoParcial = 2;

class TDocumento {
 public:
  // Sets the defaults and creates the owned, empty series.
  TDocumento();
  // Frees the series and the signature. Contacto and whatever a subclass
  // adds are the subclass's to free.
  virtual ~TDocumento();
  TDocumento(const TDocumento&) = delete;
  TDocumento& operator=(const TDocumento&) = delete;

  TNotifyEvent OnCambio;         // fired at the end of a totals calculation, after a store...
  TNotifyEvent OnAntesCalcular;  // fired at the start of a totals calculation
  bool COBRADO = true;           // paid / collected ('S'/'N'; PAGADO on the purchase side)
  // The document's series (its code is the SERIE_ key column); owned.
  std::unique_ptr<TSerie> Serie;
  int32_t Numero = 0;
  bool STOCK = false;
  bool EFACTURADO = false;
  int32_t ValorTPV = 0;        // kept by the point-of-sale documents only
  int32_t ContadorLineas = 0;  // NUM_LIN counter of the point-of-sale line inserts
  double PORRECFINANCIERO = 0;
  double IMPORTERECFINANCIERO = 0;
  double TOTAL = 0;
  bool SINCRONIZADO = false;
  bool EFAC_ENVIADA = false;
  std::string ID_TERMINAL;
  int32_t FDIRECTA = 0;
  int32_t TFIDE_MOV_PUNTOS = 0;
  std::string TFIDE_NUMERO_;
  // The contact person (NUMEROCONT_); not freed here: the subclass that
  // creates it frees it.
  TContacto* Contacto = nullptr;
  std::string NombreClase = "TDocumento";
  std::string NombreDocumento;
  std::string CodigoTipo;
  TDateTime FECHAFIRMA = 0;
  // The signature picture as its graphic saves itself (PNG, JPEG...); owned,
  // null when the document is not signed.
  std::unique_ptr<std::vector<uint8_t>> Firma;
  bool Nuevo = true;
  bool Modificado = false;
  bool MueveStock = false;
  bool EsAlbaran = false;
  bool FACTURADO = false;
  bool EsFactura = false;
  bool VALIDADO = false;
  bool TieneServido = false;
  int32_t SERVIDO = 0;
  bool TienePedido = false;
  int32_t PEDIDO = 0;
  bool ENVIADO_EMAIL = false;
  // When set, the purchase documents' insert and update skip their supplier
  // and prospect-supplier checks (the caller vouches for the party).
  bool SinComprobarTercero = false;
  void SetSinComprobarTercero(bool v) { SinComprobarTercero = v; }

  // The stored document: delete it (header, lines, links), update it, insert
  // it, load it by its key. The concrete documents provide them; here they
  // do nothing and answer 0.
  virtual int32_t Eliminar(qv::db::TIBSQL* sql);
  virtual int32_t Update(qv::db::TIBSQL* sql);
  virtual int32_t Save(qv::db::TIBSQL* sql);
  virtual int32_t Consulta(qv::db::TIBQuery* query);
  // Frees every line object and empties the line list.
  virtual void LimpiarLineas() = 0;
  // Renumbers and recalculates the lines and sums them into the header; the
  // concrete documents provide it.
  virtual void CalcularTotales(qv::db::TIBQuery* query);
  // Applies (or undoes) the stock movement of the lines; the delivery notes
  // provide them. The result is not used by callers.
  virtual int32_t ActualizarStock(qv::db::TIBSQL* sql);
  virtual int32_t DeshacerStock(qv::db::TIBSQL* sql);
  // Stores the document: CalcularTotales on a query of the statement's
  // database and transaction, then Save when new, else Update. Catches
  // nothing and changes no flag itself.
  virtual void Guardar(qv::db::TIBSQL* sql);
  // Writes the stored VALIDADO flag; nothing here.
  virtual int32_t Validar(qv::db::TIBSQL* sql);
  // Serves the document into a new delivery note; nothing here.
  virtual void GenerarAlbaran(qv::db::TIBQuery* query, qv::db::TIBSQL* sql);
  // Frees the signature and clears its date (the date stays when there is
  // no picture).
  virtual void BorrarFirma();
  // Adds the loyalty points the document earns on the card to
  // TFIDE_MOV_PUNTOS (never clearing it first); the query serves the rule
  // look-ups. Only the sales delivery-note family earns points: here
  // nothing is added. Always 0.
  virtual int32_t CalcularPuntosFidelizacion(qv::db::TIBQuery* query, TTarjetaFidelizacion* tarjeta);
  // The document's caption ("Albarán de Venta : 0001/0000025" ...).
  virtual std::string GetDescripcion() = 0;
  // Reads the signature picture and its date from the current row; absent
  // columns are skipped, a NULL picture removes the picture, a NULL date
  // keeps the date.
  virtual void LeerFirma(qv::db::TDataSet* dataset, const std::string& campoFirma,
                         const std::string& campoFecha);
  // Binds the signature picture (NULL without one) and its date (NULL when
  // its whole part is 0 or less) to the two parameters.
  virtual void EscribirFirma(qv::db::TIBSQL* sql, const std::string& paramFirma,
                             const std::string& paramFecha);

  bool GetCobrado() const { return COBRADO; }
  void SetCobrado(bool v) { COBRADO = v; }
  int32_t GetNumero() const { return Numero; }
  void SetNumero(int32_t v) { Numero = v; }
  bool GetNuevo() const { return Nuevo; }
  void SetNuevo(bool v) { Nuevo = v; }
  bool GetModificado() const { return Modificado; }
  void SetModificado(bool v) { Modificado = v; }
  bool GetMueveStock() const { return MueveStock; }
  void SetMueveStock(bool v) { MueveStock = v; }
  bool GetStock() const { return STOCK; }
  void SetStock(bool v) { STOCK = v; }
  void SetEsAlbaran(bool v) { EsAlbaran = v; }
  bool GetFacturado() const { return FACTURADO; }
  void SetFacturado(bool v) { FACTURADO = v; }
  bool GetEFacturado() const { return EFACTURADO; }
  void SetEFacturado(bool v) { EFACTURADO = v; }
  void SetEsFactura(bool v) { EsFactura = v; }
  bool GetValidado() const { return VALIDADO; }
  void SetValidado(bool v) { VALIDADO = v; }
  bool GetTieneServido() const { return TieneServido; }
  void SetTieneServido(bool v) { TieneServido = v; }
  int32_t GetServido() const { return SERVIDO; }
  void SetServido(int32_t v) { SERVIDO = v; }
  double GetPorRecFinanciero() const { return PORRECFINANCIERO; }
  void SetPorRecFinanciero(double v) { PORRECFINANCIERO = v; }
  double GetImporteRecFinanciero() const { return IMPORTERECFINANCIERO; }
  void SetImporteRecFinanciero(double v) { IMPORTERECFINANCIERO = v; }
  void SetTotal(double v) { TOTAL = v; }
  bool GetTienePedido() const { return TienePedido; }
  void SetTienePedido(bool v) { TienePedido = v; }
  int32_t GetPedido() const { return PEDIDO; }
  void SetPedido(int32_t v) { PEDIDO = v; }
  bool GetSincronizado() const { return SINCRONIZADO; }
  void SetSincronizado(bool v) { SINCRONIZADO = v; }
  bool GetEFacEnviada() const { return EFAC_ENVIADA; }
  void SetEFacEnviada(bool v) { EFAC_ENVIADA = v; }
  bool GetEnviadoEmail() const { return ENVIADO_EMAIL; }
  void SetEnviadoEmail(bool v) { ENVIADO_EMAIL = v; }
  void SetIdTerminal(std::string v) { ID_TERMINAL = std::move(v); }
  void SetTFideMovPuntos(int32_t v) { TFIDE_MOV_PUNTOS = v; }
  std::string GetTFideNumero() const { return TFIDE_NUMERO_; }
  void SetTFideNumero(std::string v) { TFIDE_NUMERO_ = std::move(v); }

 protected:
  // "<caption>%0.4d/%0.7d" with the series code and the number.
  std::string Titulo(const char* nombre) const;
};

}  // namespace qv::business
