/*
 * Keeps one bank account in step with its row, which is identified by the bank's entity and branch
 * plus the account number. The first two key parts are read from the linked Banco each time they
 * are needed, so that link must be set before loading, writing or browsing. The writes share one
 * path that binds whatever parameters the statement has, and the browse moves change only the
 * account number.
 */
#include "business/treasury/CuentaBancaria.h"

#include <vector>

#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/treasury/Banco.h"
#include "business/treasury/Comun.h"

namespace qv::business {

TCuentaBancaria::TCuentaBancaria() {
  NombreObjeto = "Cuenta Bancaria";
  CodigoObjeto = "CTABAN";
}

TCuentaBancaria::~TCuentaBancaria() = default;

// Copies the account's data only. The bank link and the state flags of the target stay, so the
// copy still belongs to the target's own bank and its key may differ from the source's.
TCuentaBancaria& TCuentaBancaria::operator=(const TCuentaBancaria& o) {
  if (this == &o) return *this;
  Cuenta = o.Cuenta;
  DC = o.DC;
  CtaContable = o.CtaContable;
  Propia = o.Propia;
  IBAN = o.IBAN;
  return *this;
}

// Banco is left in place: a cleared account still belongs to the same bank and can be filled in
// and saved under it.
void TCuentaBancaria::Limpiar() {
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
  Cuenta = 0;
  DC = 0;
  CtaContable.clear();
  IBAN.clear();
  Propia = false;
}

// Each column is optional, so datasets with different column lists can be read; a field whose
// column is missing keeps its earlier value. Call Limpiar first if old values must not remain.
void TCuentaBancaria::LeerCampos(TDataSet* dataset) {
  if (auto* f = dataset->FindField("cuenta_")) Cuenta = f->AsDouble();
  if (auto* f = dataset->FindField("DC")) DC = f->AsInteger();
  // The name ctacontable1 wins when both columns are present; the plain name is used only without
  // it, as in the query of Consulta.
  if (auto* f = dataset->FindField("ctacontable1")) {
    CtaContable = f->AsString();
  } else if (auto* g = dataset->FindField("ctacontable")) {
    CtaContable = g->AsString();
  }
  if (auto* f = dataset->FindField("Propia")) Propia = f->AsString() == "S";
  if (auto* f = dataset->FindField("IBAN")) IBAN = f->AsString();
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

int32_t TCuentaBancaria::Consulta(TIBQuery* query) {
  query->Close();
  SetSQL(query,
         {"SELECT ENTIDAD, SUCURSAL, CUENTA_, DC, CTACONTABLE, PROPIA, IBAN", "FROM CUENTABANCARIA",
          "WHERE ENTIDAD=:ENTIDAD AND SUCURSAL=:SUCURSAL AND CUENTA_=:CUENTA_"});
  // Without a bank, entity and branch are both searched as 0, the same values the writes and
  // Localizar use.
  query->ParamByName("ENTIDAD").SetInteger(Banco != nullptr ? Banco->Entidad : 0);
  query->ParamByName("SUCURSAL").SetInteger(Banco != nullptr ? Banco->Sucursal : 0);
  query->ParamByName("CUENTA_").SetDouble(Cuenta);
  return ConsultarFila(*this, query);
}

void TCuentaBancaria::PonerParametros(TIBSQL* sql) {
  sql->ParamByName("ENTIDAD").SetInteger(Banco != nullptr ? Banco->Entidad : 0);
  sql->ParamByName("SUCURSAL").SetInteger(Banco != nullptr ? Banco->Sucursal : 0);
  // The account is held as a double, which is exact for whole numbers up to 2^53; the cast sends
  // it as an integer and would drop any fraction.
  sql->ParamByName("CUENTA_").SetInt64(static_cast<int64_t>(Cuenta));
  // From here on parameters are optional: the delete has only the key, and ActualizarIBAN adds
  // just IBAN and DC.
  if (auto* p = sql->FindParam("DC")) p->SetInteger(DC);
  if (auto* p = sql->FindParam("CTACONTABLE")) p->SetString(CtaContable);
  if (auto* p = sql->FindParam("PROPIA")) p->SetString(EscribirSN(Propia));
  if (auto* p = sql->FindParam("IBAN")) p->SetString(IBAN);
}

int32_t TCuentaBancaria::Escribir(TIBSQL* sql, std::initializer_list<std::string> lineas,
                                  uint8_t actualizado) {
  sql->Close();
  SetSQL(sql, lineas);
  PonerParametros(sql);
  return EjecutarEscritura(*this, sql, actualizado);
}

int32_t TCuentaBancaria::Save(TIBSQL* sql) {
  return Escribir(
      sql,
      {"INSERT INTO CUENTABANCARIA (ENTIDAD, SUCURSAL, CUENTA_, DC, CTACONTABLE, PROPIA, IBAN) ",
       "VALUES (:ENTIDAD, :SUCURSAL, :CUENTA_, :DC, :CTACONTABLE, :PROPIA, :IBAN)"},
      0);
}

int32_t TCuentaBancaria::Update(TIBSQL* sql) {
  return Escribir(
      sql,
      {"UPDATE CUENTABANCARIA SET DC=:DC, CTACONTABLE=:CTACONTABLE, PROPIA=:PROPIA, IBAN=:IBAN ",
       "WHERE ENTIDAD=:ENTIDAD AND SUCURSAL=:SUCURSAL AND CUENTA_=:CUENTA_"},
      1);
}

int32_t TCuentaBancaria::Eliminar(TIBSQL* sql) {
  return Escribir(sql,
                  {"DELETE FROM CUENTABANCARIA WHERE ENTIDAD=:ENTIDAD AND SUCURSAL=:SUCURSAL AND "
                   "CUENTA_=:CUENTA_"},
                  0);
}

// Leaves CTACONTABLE and PROPIA in the row untouched, even if the object holds other values for
// them.
int32_t TCuentaBancaria::ActualizarIBAN(TIBSQL* sql) {
  return Escribir(sql,
                  {"UPDATE CUENTABANCARIA SET IBAN=:IBAN, DC=:DC ",
                   "WHERE ENTIDAD=:ENTIDAD AND SUCURSAL=:SUCURSAL AND "
                   "CUENTA_=:CUENTA_"},
                  1);
}

void TCuentaBancaria::Localizar() {
  if (DataSetNavegacion == nullptr) return;
  const int32_t entidad = Banco != nullptr ? Banco->Entidad : 0;
  const int32_t sucursal = Banco != nullptr ? Banco->Sucursal : 0;
  // The values must follow the order of the column names in the first argument, since they are
  // matched by position.
  DataSetNavegacion->Locate("entidad;sucursal;cuenta_",
                            Variant(std::vector<Variant>{Variant(entidad), Variant(sucursal),
                                                         Variant(static_cast<int64_t>(Cuenta))}));
}

bool TCuentaBancaria::Siguiente() { return Mover(TPaso::Siguiente); }
bool TCuentaBancaria::Anterior() { return Mover(TPaso::Anterior); }
bool TCuentaBancaria::Primero() { return Mover(TPaso::Primero); }
bool TCuentaBancaria::Ultimo() { return Mover(TPaso::Ultimo); }

// Only the account number is taken from the row reached. The other fields still describe the
// previous account until Consulta loads the new one, using the current bank.
bool TCuentaBancaria::Mover(TPaso paso) {
  return Navegar(
      DataSetNavegacion, paso, [this] { Localizar(); },
      [this](TDataSet* ds) { Cuenta = ds->FieldByName("cuenta_").AsDouble(); });
}

}  // namespace qv::business
