/*
 * Loads, stores, numbers and deletes portfolio movements, the debit and credit entries of a due
 * date. Rows are found by the code of Vencimiento and by Numero, so the caller sets both first;
 * NuevoNumero only returns a number to put into Numero before Save. Save and Update share
 * PonerParametros, which takes the kind from the virtual GetTipo and uses the due date to derive
 * the subtype and, on insert, a missing salesperson. The subclasses supply the kind and the
 * concept object, without which SetImporte does nothing.
 */
#include "business/treasury/MovimientoCartera.h"

#include "business/commercial/Vendedor.h"
#include "business/dormant/MovimientoCaja.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/Serie.h"
#include "business/pos/Caja.h"
#include "business/pos/Turno.h"
#include "business/treasury/Comun.h"
#include "business/treasury/ConceptoCartera.h"
#include "business/treasury/Vencimiento.h"
#include "business/treasury/VencimientoFactura.h"
#include "platform/runtime/ErrorReport.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

// LeerCampos and PonerParametros use Vendedor without a null check, so it is created here.
// ConceptoCartera stays null until a subclass constructor fills it.
TMovimientoCartera::TMovimientoCartera() : Vendedor(std::make_unique<TVendedor>()) {}

TMovimientoCartera::~TMovimientoCartera() {
  ConceptoCartera.reset();
  Vendedor.reset();
}

char TMovimientoCartera::GetTipo() const { return '\0'; }

void TMovimientoCartera::Limpiar() {
  Fecha = 0;
  Concepto.clear();
  Numero = 0;
  Debe = 0;
  Haber = 0;
  Contrapartida.clear();
  Contabilizado = false;
  Usado = 0;
  VtoRef = 0;
  NumRef = 0;
  Subtipo = SinSubtipo;
  Remesa = 0;
  if (ConceptoCartera) ConceptoCartera->Limpiar();
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 0;
}

void TMovimientoCartera::LeerCampos(TDataSet* dataset) {
  // FieldByName raises an error when the column is missing, so the columns read with it must be in
  // the dataset; those read with FindField are optional.
  auto& concepto = dataset->FieldByName("CONCEPTO_");
  if (!concepto.IsNull() && ConceptoCartera) {
    ConceptoCartera->SetCodigo(concepto.AsInteger());
    if (auto* f = dataset->FindField("PARTIDA")) {
      const std::string partida = f->AsString();
      ConceptoCartera->SetPartida(partida.empty() ? '\0' : partida[0]);
    }
    if (auto* f = dataset->FindField("DESCRIPCION")) ConceptoCartera->SetDescripcion(f->AsString());
  }
  Fecha = dataset->FieldByName("FECHA").AsDateTime();
  Numero = static_cast<uint16_t>(dataset->FieldByName("NUMERO").AsInteger());
  Concepto = dataset->FieldByName("CONCEPTO").AsString();
  Debe = dataset->FieldByName("DEBE").AsDouble();
  Haber = dataset->FieldByName("HABER").AsDouble();
  Contrapartida = dataset->FieldByName("CONTRAPARTIDA").AsString();
  Contabilizado = dataset->FieldByName("CONTABILIZADO").AsString() == "S";
  const std::string subtipo = dataset->FieldByName("SUBTIPO").AsString();
  Subtipo = subtipo.empty() ? '\0' : subtipo[0];
  Usado = dataset->FieldByName("USADO").AsDouble();
  auto& vtoRef = dataset->FieldByName("VTO_REF");
  // A NULL keeps the earlier value, so an object reused for another row needs Limpiar first to
  // drop the old references.
  if (!vtoRef.IsNull()) VtoRef = vtoRef.AsInteger();
  auto& numRef = dataset->FieldByName("NUM_REF");
  if (!numRef.IsNull()) NumRef = numRef.AsInteger();
  auto& vendedor = dataset->FieldByName("VENDEDOR_");
  if (!vendedor.IsNull()) Vendedor->SetVendedor(vendedor.AsString());
  auto* remesa = dataset->FindField("Remesa_");
  Remesa = remesa != nullptr ? remesa->AsInteger() : 0;
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

void TMovimientoCartera::SetImporte(double importe) {
  if (!ConceptoCartera) return;
  if (ConceptoCartera->Partida == 'D') {
    // Only one side is written: with 'D' and 150, Debe becomes 150 and Haber keeps what it had.
    Debe = importe;
  } else if (ConceptoCartera->Partida == 'H') {
    Haber = importe;
  } else {
    // Storing the movement as 0/0 would lose the amount without a word.
    throw qv::Exception("El concepto de cartera " + std::to_string(ConceptoCartera->Codigo) +
                        " no tiene partida");
  }
}

namespace {

int32_t CodigoVencimiento(const TVencimiento* v) { return v != nullptr ? v->Codigo : 0; }

// The series of the till whose shift holds the cash movement; 0 when the
// chain is incomplete.
int32_t SerieMovimientoCaja(const TMovimientoCaja* m) {
  if (m == nullptr || m->Propietario == nullptr || m->Propietario->Turno == nullptr) return 0;
  const TTurno* t = m->Propietario->Turno;
  if (!t->Caja || !t->Caja->Serie) return 0;
  return t->Caja->Serie->SERIE_;
}

}  // namespace

void TMovimientoCartera::PonerParametros(TIBSQL* sql, bool alta) {
  sql->ParamByName("FECHA").SetDate(Fecha);
  sql->ParamByName("TIPO_").SetString(std::string(1, GetTipo()));
  BindNullIfZero(sql->ParamByName("CONCEPTO_"), ConceptoCartera ? ConceptoCartera->Codigo : 0);
  sql->ParamByName("VENCIMIENTO_").SetInteger(CodigoVencimiento(Vencimiento));
  sql->ParamByName("NUMERO").SetInteger(Numero);
  sql->ParamByName("CONCEPTO").SetString(Concepto);
  sql->ParamByName("DEBE").SetDouble(Debe);
  sql->ParamByName("HABER").SetDouble(Haber);
  sql->ParamByName("CONTABILIZADO").SetString(EscribirSN(Contabilizado));
  BindNullIfEmpty(sql->ParamByName("CONTRAPARTIDA"), Contrapartida);
  const char tipoVto = Vencimiento != nullptr ? Vencimiento->GetTipo() : '\0';
  auto& subtipo = sql->ParamByName("SUBTIPO");
  // The due date's kind decides before the member does: customer with 'T' gives T, customer with
  // 'A' or supplier with 'B' gives A. Of the values in Subtipo only 'F' is written by itself, so
  // an 'A' read earlier is stored as NULL if no due date is attached. ActualizarUsado finds its
  // row by this stored A.
  if (GetTipo() == 'C' && tipoVto == 'T') {
    subtipo.SetString("T");
  } else if ((GetTipo() == 'C' && tipoVto == 'A') || (GetTipo() == 'P' && tipoVto == 'B')) {
    subtipo.SetString("A");
  } else if (Subtipo == 'F') {
    subtipo.SetString("F");
  } else {
    subtipo.SetNull();
  }
  sql->ParamByName("USADO").SetDouble(Usado);
  BindNullIfNotAboveZero(sql->ParamByName("VTO_REF"), VtoRef);
  BindNullIfNotAboveZero(sql->ParamByName("NUM_REF"), NumRef);
  // Works on a copy, so the inherited code reaches the row but not this object's Vendedor. The due
  // date's salesperson is used only on insert; an Update with an empty one writes NULL.
  std::string vendedor = Vendedor->Vendedor;
  if (alta && vendedor.empty() && Vencimiento != nullptr)
    vendedor = Vencimiento->Vendedor->Vendedor;
  BindNullIfEmpty(sql->ParamByName("VENDEDOR_"), vendedor);
  if (alta) {
    BindNullIfZero(sql->ParamByName("serie_mov_"), SerieMovimientoCaja(MovimientoCaja));
    auto& caja = sql->ParamByName("MOVIMIENTOCAJA_");
    if (MovimientoCaja != nullptr) {
      caja.SetInteger(MovimientoCaja->Movimiento);
    } else {
      caja.SetNull();
    }
    if (MovimientoCaja == nullptr) sql->ParamByName("serie_mov_").SetNull();
  }
  BindNullIfNotAboveZero(sql->ParamByName("REMESA_"), Remesa);
}

int32_t TMovimientoCartera::Save(TIBSQL* sql) {
  sql->Close();
  SetSQL(sql, {"INSERT INTO MOVIMIENTOCARTERA (FECHA,TIPO_,CONCEPTO_,VENCIMIENTO_,NUMERO,CONCEPTO,"
               "DEBE,HABER,CONTABILIZADO,CONTRAPARTIDA, SUBTIPO, USADO, VTO_REF, NUM_REF, "
               "VENDEDOR_, ",
               "serie_mov_, MOVIMIENTOCAJA_, REMESA_)",
               " VALUES (:FECHA,:TIPO_,:CONCEPTO_,:VENCIMIENTO_,:NUMERO,:CONCEPTO,:DEBE,:HABER,"
               ":CONTABILIZADO,:CONTRAPARTIDA,:SUBTIPO,:USADO, :VTO_REF, :NUM_REF, :VENDEDOR_, ",
               ":serie_mov_, :MOVIMIENTOCAJA_, :REMESA_)"});
  PonerParametros(sql, true);
  return EjecutarEscritura(*this, sql, 0);
}

int32_t TMovimientoCartera::Update(TIBSQL* sql) {
  sql->Close();
  SetSQL(sql, {"UPDATE MOVIMIENTOCARTERA SET FECHA=:FECHA,TIPO_=:TIPO_,CONCEPTO_=:CONCEPTO_,"
               "CONCEPTO=:CONCEPTO,DEBE=:DEBE,HABER=:HABER,CONTABILIZADO=:CONTABILIZADO,"
               "CONTRAPARTIDA=:CONTRAPARTIDA,SUBTIPO=:SUBTIPO, USADO=:USADO, VTO_REF=:VTO_REF, "
               "NUM_REF=:NUM_REF, VENDEDOR_=:VENDEDOR_, REMESA_=:REMESA_ WHERE "
               "VENCIMIENTO_=:VENCIMIENTO_ AND NUMERO=:NUMERO"});
  PonerParametros(sql, false);
  return EjecutarEscritura(*this, sql, 1);
}

int32_t TMovimientoCartera::Consulta(TIBQuery* query) {
  query->Close();
  // Outer joins keep a movement that has no cash movement; inner joins would make it look as if it
  // were not stored.
  SetSQL(query, {"SELECT *", "FROM MOVIMIENTOCARTERA M ",
                 "left outer join movimientocaja caj on caj.movimiento_=m.movimientocaja_",
                 "left outer join conceptomovimientocaja cm on caj.concepto_=cm.concepto_",
                 "WHERE m.tipo_=:tipo_ AND m.vencimiento_=:vencimiento_ AND m.numero=:numero"});
  query->ParamByName("tipo_").SetString(std::string(1, GetTipo()));
  query->ParamByName("vencimiento_").SetInteger(CodigoVencimiento(Vencimiento));
  query->ParamByName("numero").SetInteger(Numero);
  return ConsultarFila(*this, query);
}

int32_t TMovimientoCartera::Eliminar(TIBSQL* sql) {
  std::string rechazo;
  // Only movement 1 is tied to the collected or paid state; movement 2 of the same due date skips
  // this check and goes on to the next ones. The casts pick the customer or supplier class, since
  // each has its own flag.
  if (Vencimiento != nullptr && Numero == 1) {
    const std::string numero = ConCeros(Vencimiento->Codigo, 7);
    if (auto* c = dynamic_cast<const TVencimientoCobro*>(Vencimiento);
        c != nullptr && c->Cobrado == 'S') {
      rechazo = "No se puede eliminar un movimiento de un vencimiento cobrado (" + numero + ")";
    } else if (auto* p = dynamic_cast<const TVencimientoPago*>(Vencimiento);
               p != nullptr && p->Pagado == 'S') {
      rechazo = "No se puede eliminar un movimiento de un vencimiento pagado (" + numero + ")";
    }
  }
  // Each later rule runs only while no refusal has been found, so the first reason is the one
  // reported. A movement whose concept has a code other than 0 passes this rule.
  if (rechazo.empty() && Vencimiento != nullptr && Vencimiento->Remesado &&
      (!ConceptoCartera || ConceptoCartera->Codigo == 0)) {
    rechazo = "No se puede eliminar un movimiento de un vencimiento remesado (" +
              ConCeros(Vencimiento->Codigo, 7) + ")";
  }
  if (rechazo.empty() && Contabilizado)
    rechazo = "No se puede eliminar un movimiento contabilizado";
  if (!rechazo.empty()) {
    // The DELETE has not been sent and the state flags stay as they were. The caller sees the same
    // 0 as when no row matches.
    qv::ReportError("Eliminar movimiento", rechazo);
    return 0;
  }
  sql->Close();
  SetSQL(sql,
         {"DELETE FROM MOVIMIENTOCARTERA WHERE vencimiento_ = :vencimiento_ AND numero=:numero"});
  sql->ParamByName("vencimiento_").SetInteger(CodigoVencimiento(Vencimiento));
  sql->ParamByName("numero").SetInteger(Numero);
  return EjecutarEscritura(*this, sql, 0);
}

int32_t TMovimientoCartera::NuevoNumero(TIBQuery* query) {
  query->Close();
  SetSQL(query, {"SELECT numero FROM movimientocartera WHERE vencimiento_=:vencimiento_ "
                 "ORDER BY numero ASC;"});
  query->ParamByName("vencimiento_").SetInteger(CodigoVencimiento(Vencimiento));
  Abrir(query);
  // UINT16_MAX, 65535, is the largest number Numero can hold. The result is not reserved: until a
  // row with it is saved, another call can return the same one.
  const int32_t numero = PrimerNumeroLibre(query, UINT16_MAX, "MOVIMIENTOCARTERA");
  query->Close();
  return numero;
}

// With 100 stored and an importe of 25 the row holds 125; a stored NULL counts as 0 and gives 25.
// A negative importe lowers the total.
int32_t TMovimientoCartera::ActualizarUsado(TIBSQL* sql, double importe) {
  sql->Close();
  // The increment is added in the statement itself: the stored total may
  // have grown since this object was loaded (another document using the
  // same advance), and rewriting it from memory would lose that use.
  SetSQL(sql, {"UPDATE MOVIMIENTOCARTERA SET USADO = COALESCE(USADO, 0) + :IMPORTE ",
               "WHERE VENCIMIENTO_=:VENCIMIENTO_ AND NUMERO = 2 AND SUBTIPO ='A'"});
  sql->ParamByName("VENCIMIENTO_").SetInteger(CodigoVencimiento(Vencimiento));
  sql->ParamByName("IMPORTE").SetDouble(importe);
  // Ejecutar is not given this object, so Usado and the state flags stay as they were.
  return Ejecutar(sql);
}

// The base constructor runs first and leaves the concept null. The class made here has to match
// the 'C' of GetTipo, because CONCEPTO_ and TIPO_ are stored together.
TMvtoCarteraCobro::TMvtoCarteraCobro() {
  NombreObjeto = "Mvto Cartera Cliente";
  CodigoObjeto = "CARCLI";
  ConceptoCartera = std::make_unique<TConceptoCarteraCliente>();
}

// The supplier pair: this concept goes with the 'P' of GetTipo, which also makes a due date of
// kind 'B' yield subtype A.
TMvtoCarteraPago::TMvtoCarteraPago() {
  NombreObjeto = "Mvto Cartera Proveedor";
  CodigoObjeto = "CARPRV";
  ConceptoCartera = std::make_unique<TConceptoCarteraProveedor>();
}

}  // namespace qv::business
