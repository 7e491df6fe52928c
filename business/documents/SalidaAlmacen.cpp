/*
 * Builds, copies and frees the sales-side warehouse document, picks its number, and stores its
 * lines, e-mail flag and advance references. Line work is passed to helper functions along with
 * the document key and guardadas_, the record of which number each line is stored under, so line
 * inserts, saves and deletes all depend on that one record. Statements written here go through
 * Preparar, then parameter binding, then Ejecutar, in that order. Loading the header is left to
 * derived documents.
 */
#include "business/documents/SalidaAlmacen.h"
#include "business/documents/CopiaCabeceraAlmacen.h"

#include "business/documents/MovimientoAnticipo.h"

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Iva.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "business/treasury/FormaPago.h"
#include "business/treasury/VtoAnticipo.h"
#include "business/catalogue/Articulo.h"
#include "business/framework/Sentencia.h"
#include "platform/runtime/DateTime.h"

#include <algorithm>
#include <initializer_list>
#include <limits>

namespace qv::business {

TSalidaAlmacen::TSalidaAlmacen()
    : Almacen(std::make_unique<TAlmacen>()),
      Cliente(std::make_unique<TCliente>()),
      Vendedor(std::make_unique<TVendedor>()),
      FECHA(qv::Now()),
      IvaPortes(std::make_unique<TIva>()),
      FormaPago(std::make_unique<TFormaPago>()) {
  // These are inherited members, so they are assigned in the body instead of the initialiser list.
  // A derived constructor runs afterwards and can replace them, as the quote does to stop moving
  // stock.
  COBRADO = false;
  MueveStock = true;
  EsAlbaran = true;
  NombreClase = "TSalidaAlmacen";
}

TSalidaAlmacen::~TSalidaAlmacen() {
  LimpiarAnticipos();
  LimpiarAnticiposAplicados();
  Cliente.reset();
  Almacen.reset();
  Vendedor.reset();
  IvaPortes.reset();
  // Inside the destructor this class's own LimpiarLineas runs; a subclass
  // that keeps lines elsewhere frees them in its own destructor.
  LimpiarLineas();
  FormaPago.reset();
}

TSalidaAlmacen& TSalidaAlmacen::operator=(const TSalidaAlmacen& o) {
  if (this == &o) return *this;
  *Cliente = *o.Cliente;
  // The callback re-parents each copied line: without it the copies would still point at the
  // source document. EntradaAlmacen is cleared because the line now belongs to a sales document.
  CopiarCabeceraAlmacen(*this, o, [this](TLineaAlmacen& l) {
    l.SalidaAlmacen = this;
    l.EntradaAlmacen = nullptr;
  });
  NOMCLI = o.NOMCLI;
  OBSERVACIONES = o.OBSERVACIONES;
  return *this;
}

void TSalidaAlmacen::LimpiarLineas() { Lineas.Clear(); }

std::string TSalidaAlmacen::GetDescripcion() { return Titulo("Albarán de Venta"); }

void TSalidaAlmacen::LimpiarAnticipos() { Anticipos.Clear(); }

void TSalidaAlmacen::LimpiarAnticiposAplicados() { AnticiposAplicados.Clear(); }

}  // namespace qv::business

namespace qv::business {

int32_t ContadorSerie(const TSerie& serie, int32_t tipo) {
  switch (tipo) {
    case kTipoPresupuesto: return serie.SIGPRESUPUESTOVENTA;
    case kTipoPedido: return serie.SIGPEDIDOVENTA;
    // A series whose first number was raised above its counter starts there: counter 3 and first
    // number 100 give 100, while counter 120 gives 120.
    case kTipoAlbaran: return std::max(serie.SIGALBARANVENTA, serie.INIALBARANVENTA);
    case 20: return serie.SIGPARTETRANSFERENCIA;
    case 21: return serie.SIGPARTEINVENTARIO;
    case 22: return serie.SIGPARTEFABRICACION;
    default: return 1;
  }
}

namespace {

// Binds the document key under the names the statement uses.
void ClaveDocumento(qv::db::TIBCustomSQL& s, const TSalidaAlmacen& d, const char* tipo, const char* serie,
                    const char* numero) {
  s.ParamByName(tipo).SetInteger(d.TIPO_);
  s.ParamByName(serie).SetInteger(d.Serie->SERIE_);
  s.ParamByName(numero).SetInteger(d.Numero);
}

void Preparar(qv::db::TIBSQL* sql, std::initializer_list<const char*> lineas) {
  // The statement is closed before its text is replaced, and parameters can be bound only after
  // this, since their names come from the new text.
  sql->Close();
  sql->SQL().Clear();
  for (const char* l : lineas) sql->SQL().Add(l);
}

}  // namespace

int32_t TSalidaAlmacen::SetDatos(qv::db::TDataSet*) { return 0; }
int32_t TSalidaAlmacen::RecargarCabecera(qv::db::TIBQuery*) { return 0; }
int32_t TSalidaAlmacen::UpdateServido(qv::db::TIBSQL*, TObjectList<TSalidaAlmacen>*) { return 0; }
int32_t TSalidaAlmacen::ConsultaReferencias(qv::db::TIBSQL*, TObjectList<TSalidaAlmacen>*) { return 0; }
int32_t TSalidaAlmacen::CargarLineas(qv::db::TIBQuery*) { return 0; }

int32_t TSalidaAlmacen::UpdateEnviadoEmail(qv::db::TIBSQL* sql) {
  Preparar(sql, {"UPDATE SALIDAALMACEN SET ENVIADO_EMAIL=:ENVIADO_EMAIL WHERE TIPO_=:TIPO_ AND "
                 "SERIE_=:SERIE_ AND NUMEROSALIDA_=:NUMEROSALIDA_"});
  sql->ParamByName("ENVIADO_EMAIL").SetString(EscribirSN(ENVIADO_EMAIL));
  ClaveDocumento(*sql, *this, "TIPO_", "SERIE_", "NUMEROSALIDA_");
  return Ejecutar(sql);
}

TClaveAlmacen TSalidaAlmacen::Clave() const { return {TIPO_, Serie->SERIE_, Numero}; }

int32_t TSalidaAlmacen::NuevoNumero(qv::db::TIBQuery* query) {
  // The series counter is only the lower bound of the search. Moving it past the number taken is a
  // separate step, which ServirPedido does with EscribirContadorSerie.
  Numero = NuevoNumeroAlmacen(query, kLadoSalida, Clave(), ContadorSerie(*Serie, TIPO_));
  return Numero;
}

int32_t TSalidaAlmacen::CalcularServido() const { return EstadoDeLineas(Lineas, &TLineaAlmacen::SERVIDO); }

int32_t TSalidaAlmacen::CalcularPedido() const { return EstadoDeLineas(Lineas, &TLineaAlmacen::PEDIDO); }

int32_t TSalidaAlmacen::CalcularComprado() const {
  bool todos2 = true, alguno1 = false;
  for (const TLineaAlmacen* l : Lineas) {
    todos2 = todos2 && l->COMPRADO == 2;
    alguno1 = alguno1 || l->COMPRADO == 1;
  }
  return todos2 ? 2 : (alguno1 ? 1 : 0);
}

int32_t TSalidaAlmacen::InsertarLineas(qv::db::TIBSQL* sql) {
  return InsertarLineasAlmacen(sql, Lineas, *Almacen, guardadas_);
}

int32_t TSalidaAlmacen::GuardarLineas(qv::db::TIBSQL* sql) {
  return GuardarLineasAlmacen(sql, kLadoSalida, Clave(), Lineas, *Almacen, guardadas_);
}

int32_t TSalidaAlmacen::EliminarLineas(qv::db::TIBSQL* sql) {
  return EliminarLineasAlmacen(sql, kLadoSalida, Clave(), guardadas_);
}

int32_t TSalidaAlmacen::EliminarAnticipos(qv::db::TIBSQL* sql) {
  // The due dates are found through VTOANTICOBRO by the document key. The references are deleted
  // afterwards, and their count is left out of the result, which covers VENCIMIENTO rows only.
  Preparar(sql, {"DELETE FROM VENCIMIENTO WHERE VENCIMIENTO_ IN (",
                 "SELECT V.VENCIMIENTO_ FROM VENCIMIENTO V JOIN VTOANTICOBRO C ON C.VENCIMIENTO_=V.VENCIMIENTO_ ",
                 "WHERE C.TIPO_=:TIPO_ AND C.SERIE_=:SERIE_ AND C.NUMEROSALIDA_=:NUMEROSALIDA_)"});
  ClaveDocumento(*sql, *this, "TIPO_", "SERIE_", "NUMEROSALIDA_");
  const int32_t filas = Ejecutar(sql);
  EliminarReferenciasVto(sql);
  return filas;
}

int32_t TSalidaAlmacen::EliminarReferenciasVto(qv::db::TIBSQL* sql) {
  // A reference row can name this document at either end, so two deletes are needed: first by the
  // _REF columns, then by the document's own columns. A row matching both is gone after the first
  // and is counted once. ES='S' keeps rows of the other side with the same numbers.
  Preparar(sql, {"DELETE FROM REFERENCIASVTO ",
                 "WHERE TIPO_REF=:TIPO AND SERIE_REF=:SERIE AND NUMDOC_REF=:DOC AND ES='S'"});
  ClaveDocumento(*sql, *this, "TIPO", "SERIE", "DOC");
  int32_t filas = Ejecutar(sql);
  Preparar(sql, {"DELETE FROM REFERENCIASVTO ",
                 "WHERE TIPODOC_=:TIPO AND SERIE_=:SERIE AND NUMERODOC_=:DOC AND ES='S'"});
  ClaveDocumento(*sql, *this, "TIPO", "SERIE", "DOC");
  filas += Ejecutar(sql);
  return filas;
}

int32_t TSalidaAlmacen::InsertarReferenciasVto(qv::db::TIBSQL* sql) {
  // Only the advances applied from other documents are passed on; the document's own Anticipos are
  // not written here.
  return InsertarReferenciasAnticipo(AnticiposAplicados, this, sql, kAnticiposCobro.es,
                                     [](const TSalidaAlmacen& d) { return d.TIPO_; });
}

}  // namespace qv::business
