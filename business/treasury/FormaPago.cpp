/*
 * Loads, saves and copies one row of FORMAPAGO together with the two bank accounts the row names
 * by entity, branch and number. A row comes in through LeerCampos, which clears a bank or account
 * whose entity or number is missing or NULL, and goes out through PonerParametros, which Save and
 * Update share and which turns zeros back into NULL. Codigo picks the row for Consulta and Update,
 * so it has to be set before either call. A new column needs a place in the SELECT, the INSERT,
 * the UPDATE, LeerCampos and PonerParametros alike.
 */
#include "business/treasury/FormaPago.h"

#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/treasury/Banco.h"
#include "business/treasury/Comun.h"
#include "business/treasury/CuentaBancaria.h"

namespace qv::business {

namespace {

// Reads an integer column into a 16-bit field when the dataset has it.
void LeerInt16(TDataSet* ds, const std::string& nombre, int16_t& destino) {
  // The cast keeps 16 bits, so the column has to stay within -32768 to 32767.
  if (auto* f = ds->FindField(nombre)) destino = static_cast<int16_t>(f->AsInteger());
}

// Entity, branch and number of one account of the row: a missing or NULL
// entity clears the bank, a missing or NULL number clears the account, a
// missing or NULL branch leaves the branch.
void LeerCuenta(TDataSet* ds, const std::string& sufijo, TBanco& banco, TCuentaBancaria& cuenta) {
  auto* entidad = ds->FindField("entidad_" + sufijo);
  if (entidad != nullptr && !entidad->IsNull()) {
    banco.Entidad = entidad->AsInteger();
  } else {
    // The branch is read after this clearing, so a row with no entity but branch 12 ends with
    // Sucursal 12.
    banco.Limpiar();
  }
  auto* sucursal = ds->FindField("sucursal_" + sufijo);
  if (sucursal != nullptr && !sucursal->IsNull()) banco.Sucursal = sucursal->AsInteger();
  auto* numero = ds->FindField("cuenta_" + sufijo);
  if (numero != nullptr && !numero->IsNull()) {
    // Only the number changes here: check digits, IBAN and ledger account keep what the object
    // held before.
    cuenta.Cuenta = numero->AsDouble();
  } else {
    cuenta.Limpiar();
  }
}

}  // namespace

TFormaPago::TFormaPago() {
  Tabla = "FORMAPAGO";
  CamposClave = "FORMAPAGO_";
  ClaveNumerica = 1;
  NombreObjeto = "Forma Pago";
  CodigoObjeto = "FRMPAG";
  CuentaCobro = std::make_unique<TCuentaBancaria>();
  BancoCobro = std::make_unique<TBanco>();
  // The account keeps a raw pointer to this bank. Replacing BancoCobro later would leave that
  // pointer dangling unless Banco is set again, so Limpiar and LeerCampos change the bank in
  // place.
  CuentaCobro->Banco = BancoCobro.get();
  CuentaPago = std::make_unique<TCuentaBancaria>();
  BancoPago = std::make_unique<TBanco>();
  CuentaPago->Banco = BancoPago.get();
}

TFormaPago::~TFormaPago() {
  // Each bank goes before the account that points to it, so the account's destructor must not read
  // through Banco.
  BancoPago.reset();
  CuentaPago.reset();
  BancoCobro.reset();
  CuentaCobro.reset();
}

TFormaPago& TFormaPago::operator=(const TFormaPago& o) {
  if (this == &o) return *this;
  Codigo = o.Codigo;
  Descripcion = o.Descripcion;
  NVencimientos = o.NVencimientos;
  TipoPago = o.TipoPago;
  TipoImportes = o.TipoImportes;
  VtosAlFra = o.VtosAlFra;
  EstadoRecibos = o.EstadoRecibos;
  Dias = o.Dias;
  Porcentajes = o.Porcentajes;
  *CuentaPago = *o.CuentaPago;
  *CuentaCobro = *o.CuentaCobro;
  CtaContable = o.CtaContable;
  return *this;
}

void TFormaPago::Limpiar() {
  Codigo = 0;
  Descripcion.clear();
  NVencimientos = 0;
  TipoPago = "CH";
  TipoImportes = 'I';
  VtosAlFra = 'F';
  EstadoRecibos = 'N';
  Dias.fill(0);
  Porcentajes.fill(0);
  CuentaPago->Limpiar();
  BancoPago->Limpiar();
  CuentaCobro->Limpiar();
  BancoCobro->Limpiar();
  TPV = false;
  CtaContable.clear();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TFormaPago::LeerCampos(TDataSet* dataset) {
  LeerInt16(dataset, "formapago_", Codigo);
  if (auto* f = dataset->FindField("descripcion")) Descripcion = f->AsString();
  LeerInt16(dataset, "nvencimientos", NVencimientos);
  if (auto* f = dataset->FindField("tipopago")) TipoPago = f->AsString();
  if (auto* f = dataset->FindField("tipoimportes")) TipoImportes = PrimeraLetra(*f);
  if (auto* f = dataset->FindField("vtos_al_fra")) VtosAlFra = PrimeraLetra(*f);
  if (auto* f = dataset->FindField("estadorecibos")) EstadoRecibos = PrimeraLetra(*f);
  for (size_t i = 0; i < Dias.size(); ++i) {
    // The columns count from 1 and the arrays from 0: Dias[0] comes from dia1, Porcentajes[5] from
    // por6.
    LeerInt16(dataset, "dia" + std::to_string(i + 1), Dias[i]);
    LeerInt16(dataset, "por" + std::to_string(i + 1), Porcentajes[i]);
  }
  LeerCuenta(dataset, "pago", *BancoPago, *CuentaPago);
  LeerCuenta(dataset, "cobro", *BancoCobro, *CuentaCobro);
  if (auto* f = dataset->FindField("TPV")) TPV = f->AsInteger() != 0;
  if (auto* f = dataset->FindField("CTACONTABLE")) CtaContable = f->AsString();
  // This has to follow the reading of both columns: a row with TPV 1 and nvencimientos 3 ends with
  // 0, and the next Update stores that 0. Days and percentages stay as read.
  if (TPV) NVencimientos = 0;
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

int32_t TFormaPago::Consulta(TIBQuery* query) {
  query->Close();
  SetSQL(query,
         {"SELECT formapago_,descripcion,nvencimientos,tipopago,tipoimportes,vtos_al_fra,"
          "estadorecibos,dia1,dia2,dia3,dia4,dia5,dia6,por1,por2,por3,por4,por5,por6",
          ",entidad_pago,sucursal_pago,cuenta_pago,entidad_cobro,sucursal_cobro,cuenta_cobro,"
          "TPV,CTACONTABLE",
          "FROM FORMAPAGO", "WHERE formapago_=:formapago_"});
  query->ParamByName("formapago_").SetInteger(Codigo);
  return ConsultarFila(*this, query);
}

namespace {}  // namespace

void TFormaPago::PonerParametros(TIBSQL* sql) {
  sql->ParamByName("FORMAPAGO_").SetInteger(Codigo);
  sql->ParamByName("DESCRIPCION").SetString(Descripcion);
  sql->ParamByName("NVENCIMIENTOS").SetInteger(NVencimientos);
  sql->ParamByName("TIPOPAGO").SetString(TipoPago);
  sql->ParamByName("TIPOIMPORTES").SetString(TextoLetra(TipoImportes));
  sql->ParamByName("VTOS_AL_FRA").SetString(TextoLetra(VtosAlFra));
  sql->ParamByName("ESTADORECIBOS").SetString(TextoLetra(EstadoRecibos));
  for (size_t i = 0; i < Dias.size(); ++i) {
    sql->ParamByName("DIA" + std::to_string(i + 1)).SetInteger(Dias[i]);
    sql->ParamByName("POR" + std::to_string(i + 1)).SetInteger(Porcentajes[i]);
  }
  // Zero means no value in memory and NULL means it in the table. Each of the six is judged alone,
  // so an account number can be stored beside a NULL entity.
  BindNullIfZero(sql->ParamByName("ENTIDAD_PAGO"), BancoPago->Entidad);
  BindNullIfZero(sql->ParamByName("SUCURSAL_PAGO"), BancoPago->Sucursal);
  // The number goes through 64 bits because ten digits, up to 9999999999, do not fit a 32-bit
  // integer; the cast drops any fraction.
  BindNullIfZero(sql->ParamByName("CUENTA_PAGO"), static_cast<int64_t>(CuentaPago->Cuenta));
  BindNullIfZero(sql->ParamByName("ENTIDAD_COBRO"), BancoCobro->Entidad);
  BindNullIfZero(sql->ParamByName("SUCURSAL_COBRO"), BancoCobro->Sucursal);
  BindNullIfZero(sql->ParamByName("CUENTA_COBRO"), static_cast<int64_t>(CuentaCobro->Cuenta));
  sql->ParamByName("TPV").SetSmallInt(TPV ? 1 : 0);
  BindNullIfBlank(sql->ParamByName("CTACONTABLE"), CtaContable);
}

int32_t TFormaPago::Save(TIBSQL* sql) {
  sql->Close();
  // Names and values pair by position, so a column added to one list needs its parameter at the
  // same place in the other.
  SetSQL(sql, {"INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION, NVENCIMIENTOS, TIPOPAGO, "
               "TIPOIMPORTES, VTOS_AL_FRA, ESTADORECIBOS, DIA1, DIA2, DIA3, DIA4, DIA5, DIA6, "
               "POR1, POR2, POR3, POR4, POR5, POR6, ENTIDAD_PAGO, SUCURSAL_PAGO, CUENTA_PAGO, "
               "ENTIDAD_COBRO, SUCURSAL_COBRO, CUENTA_COBRO, TPV, CTACONTABLE) ",
               "VALUES (:FORMAPAGO_, :DESCRIPCION, :NVENCIMIENTOS, :TIPOPAGO, :TIPOIMPORTES, "
               ":VTOS_AL_FRA, :ESTADORECIBOS, :DIA1, :DIA2, :DIA3, :DIA4, :DIA5, :DIA6, :POR1, "
               ":POR2, :POR3, :POR4, :POR5, :POR6, :ENTIDAD_PAGO, :SUCURSAL_PAGO, :CUENTA_PAGO, "
               ":ENTIDAD_COBRO, :SUCURSAL_COBRO, :CUENTA_COBRO, :TPV, :CTACONTABLE)"});
  PonerParametros(sql);
  return EjecutarEscritura(*this, sql, 0);
}

int32_t TFormaPago::Update(TIBSQL* sql) {
  sql->Close();
  // The code appears only in the WHERE, so a row cannot be renumbered here: changing Codigo first
  // aims the statement at the row of the new code, or at none.
  SetSQL(sql, {"UPDATE FORMAPAGO SET DESCRIPCION=:DESCRIPCION, NVENCIMIENTOS=:NVENCIMIENTOS, "
               "TIPOPAGO=:TIPOPAGO, TIPOIMPORTES=:TIPOIMPORTES, VTOS_AL_FRA=:VTOS_AL_FRA, "
               "ESTADORECIBOS=:ESTADORECIBOS, DIA1=:DIA1, DIA2=:DIA2, DIA3=:DIA3, DIA4=:DIA4, "
               "DIA5=:DIA5, DIA6=:DIA6, POR1=:POR1, POR2=:POR2, POR3=:POR3, POR4=:POR4, "
               "POR5=:POR5, POR6=:POR6, ENTIDAD_PAGO=:ENTIDAD_PAGO, SUCURSAL_PAGO=:SUCURSAL_PAGO, "
               "CUENTA_PAGO=:CUENTA_PAGO, ENTIDAD_COBRO=:ENTIDAD_COBRO, "
               "SUCURSAL_COBRO=:SUCURSAL_COBRO, CUENTA_COBRO=:CUENTA_COBRO, TPV=:TPV, "
               "CTACONTABLE=:CTACONTABLE ",
               "WHERE FORMAPAGO_ = :FORMAPAGO_"});
  PonerParametros(sql);
  // The last argument is what Actualizado becomes: 1 here, 0 after Save.
  return EjecutarEscritura(*this, sql, 1);
}

Variant TFormaPago::GetClave() { return Variant(Codigo); }
void TFormaPago::SetClave(Variant clave) { Codigo = static_cast<int16_t>(clave.ToInt()); }
std::string TFormaPago::GetDescripcion() { return Descripcion; }

}  // namespace qv::business
