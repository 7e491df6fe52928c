/*
 * Reads and writes a loyalty card that has no table of its own but lives in columns of its
 * customer's CLIENTE row. Consulta finds that row by card number, joined with the card type, and
 * LeerCampos fills both the card and the type it owns. Update and Eliminar first ask
 * CodigoClienteDestino which customer row to write, and both mark that row as not synchronised.
 */
#include "business/commercial/TarjetaFidelizacion.h"

#include "business/commercial/TipoTarjetaFidelizacion.h"
#include "business/customers/Cliente.h"
#include "business/framework/Sentencia.h"
#include "business/commercial/Carga.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

TTarjetaFidelizacion::TTarjetaFidelizacion()
    : TipoTarjeta(std::make_unique<TTipoTarjetaFidelizacion>()) {
  NombreObjeto = "Tarjeta fidelización";
  CodigoObjeto = "TARFID";
  Tabla = "CLIENTE";
  CamposClave = "TFIDE_NUMERO_";
  ClaveNumerica = 0;
  LongitudCodigo = 15;
}

TTarjetaFidelizacion::~TTarjetaFidelizacion() { TipoTarjeta.reset(); }

// The link to the customer is not copied, so a card that already has one keeps writing to that
// customer's row, whatever code it has just received.
void TTarjetaFidelizacion::operator=(const TTarjetaFidelizacion& o) {
  if (this == &o) return;
  Numero = o.Numero;
  Saldo = o.Saldo;
  SaldoConsol = o.SaldoConsol;
  FechaConsol = o.FechaConsol;
  Activa = o.Activa;
  CodigoCliente = o.CodigoCliente;
  *TipoTarjeta = *o.TipoTarjeta;
}

void TTarjetaFidelizacion::Limpiar() {
  Numero.clear();
  Saldo = 0;
  SaldoConsol = 0;
  FechaConsol = 0;
  Activa = true;
  CodigoCliente = 0;
  TipoTarjeta->Limpiar();
  FijarEstados(*this, 1, 0, 0);
}

void TTarjetaFidelizacion::LeerCampos(TDataSet* dataset) {
  try {
    if (auto* f = dataset->FindField("TFIDE_NUMERO_")) Numero = f->AsString();
    if (auto* f = dataset->FindField("TFIDE_SALDO")) Saldo = f->AsInteger();
    if (auto* f = dataset->FindField("TFIDE_SALDO_CONSOL")) SaldoConsol = f->AsInteger();
    if (auto* f = dataset->FindField("TFIDE_FECHA_CONSOL")) FechaConsol = f->AsDateTime();
    // Only 'S' makes the card active; a NULL flag, as Eliminar leaves it, reads as inactive.
    if (auto* f = dataset->FindField("TFIDE_ACTIVA")) Activa = !f->IsNull() && f->AsString() == "S";
    if (auto* f = dataset->FindField("CLIENTE_")) CodigoCliente = f->AsInteger();
    if (auto* f = dataset->FindField("TFIDE_TIPO_")) {
      // Taken from the card's own column first, so the code is known even when the dataset lacks
      // the columns of the type.
      TipoTarjeta->Codigo = f->AsInteger();
      // The type reads its own columns of the joined row; a joined
      // FIDE_TT_TIPO_ (0 when no type row matched) replaces the code.
      TipoTarjeta->LeerCampos(dataset);
    }
  } catch (const qv::Exception&) {
    // A row the data layer cannot convert keeps what was read; flags stay.
    return;
  }
  FijarEstados(*this, 0, 0, 1);
}

int32_t TTarjetaFidelizacion::Save(TIBSQL* /*sql*/) { return 0; }

int32_t TTarjetaFidelizacion::Consulta(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add(
      "SELECT * FROM CLIENTE C LEFT OUTER JOIN FIDE_TIPO_TARJETA TT ON "
      "TT.FIDE_TT_TIPO_=C.TFIDE_TIPO_");
  query->SQL().Add("WHERE C.TFIDE_NUMERO_=:NUMERO_");
  query->ParamByName("NUMERO_").SetString(Numero);
  // The type's Consulta closes and refills this same query, so the card's fields must have been
  // read by then, among them the type code it searches for.
  return CargarPrimeraFila(*this, query, true, [&] { TipoTarjeta->Consulta(query); });
}

int32_t TTarjetaFidelizacion::CodigoClienteDestino() const {
  // The linked customer wins over the code read with the card: with a linked customer 25 and a
  // stored code 7, row 25 is written.
  if (Cliente != nullptr) return Cliente->CLIENTE_;
  if (CodigoCliente > 0) return CodigoCliente;
  throw qv::Exception("La tarjeta de fidelización " + Numero + " no tiene cliente");
}

int32_t TTarjetaFidelizacion::Eliminar(TIBSQL* sql) {
  // Resolved before the statement is touched, so a card without a customer raises while the
  // statement is still as the caller left it.
  const int32_t cliente = CodigoClienteDestino();
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "UPDATE CLIENTE SET TFIDE_NUMERO_=NULL, TFIDE_TIPO_=NULL, TFIDE_SALDO=NULL, "
      "TFIDE_SALDO_CONSOL=NULL, TFIDE_FECHA_CONSOL=NULL, TFIDE_ACTIVA=NULL, SINCRONIZADO='N' "
      "WHERE CLIENTE_=:CLIENTE_");
  sql->ParamByName("CLIENTE_").SetInteger(cliente);
  const int32_t filas = Ejecutar(sql);
  FijarEstados(*this, 0, 0, 0);
  return filas;
}

int32_t TTarjetaFidelizacion::Update(TIBSQL* sql) {
  const int32_t cliente = CodigoClienteDestino();
  sql->Close();
  sql->SQL().Clear();
  // The number is a condition and not an assignment: if the customer's row now holds another card,
  // no row matches and the result is 0.
  sql->SQL().Add(
      "UPDATE CLIENTE SET TFIDE_TIPO_=:TFIDE_TIPO_, TFIDE_SALDO=:TFIDE_SALDO, "
      "TFIDE_SALDO_CONSOL=:TFIDE_SALDO_CONSOL, TFIDE_FECHA_CONSOL=:TFIDE_FECHA_CONSOL, "
      "TFIDE_ACTIVA=:TFIDE_ACTIVA, SINCRONIZADO='N' WHERE CLIENTE_=:CLIENTE_ AND "
      "TFIDE_NUMERO_=:TFIDE_NUMERO_");
  sql->ParamByName("CLIENTE_").SetInteger(cliente);
  sql->ParamByName("TFIDE_NUMERO_").SetString(Numero);
  sql->ParamByName("TFIDE_TIPO_").SetInteger(TipoTarjeta->Codigo);
  sql->ParamByName("TFIDE_SALDO").SetInteger(Saldo);
  sql->ParamByName("TFIDE_SALDO_CONSOL").SetInteger(SaldoConsol);
  // Date 0 means no consolidation date and is stored as NULL.
  if (static_cast<int64_t>(FechaConsol) != 0) {
    sql->ParamByName("TFIDE_FECHA_CONSOL").SetDateTime(FechaConsol);
  } else {
    sql->ParamByName("TFIDE_FECHA_CONSOL").SetNull();
  }
  sql->ParamByName("TFIDE_ACTIVA").SetString(EscribirSN(Activa));
  const int32_t filas = Ejecutar(sql);
  // The flags change even when no row matched, so only the returned count tells whether the card
  // was written.
  FijarEstados(*this, 0, 0, 1);
  return filas;
}

Variant TTarjetaFidelizacion::GetClave() { return Variant(Numero); }
void TTarjetaFidelizacion::SetClave(Variant clave) { Numero = clave.ToString(); }

}  // namespace qv::business
