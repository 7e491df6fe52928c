/*
 * Loads, stores and clears a point-of-sale till and frees what it owns. Textos pairs each text
 * column with its field; Save and Update build their SQL from that list and Enlazar binds from it,
 * so statement and parameters stay in step. LeerCampos goes the other way and names its columns by
 * hand. Nuevo, Modificado and Actualizado tell whether the object is still to be inserted or
 * agrees with its row.
 */
#include "business/pos/Caja.h"

#include <utility>
#include <vector>

#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"

#include "business/catalogue/Almacen.h"
#include "business/commercial/Vendedor.h"
#include "business/dormant/MovimientoCaja.h"
#include "business/lines/Serie.h"
#include "business/pos/Turno.h"
#include "business/treasury/ImportesFP.h"
#include "business/treasury/Comun.h"

namespace qv::business {

// ---- TConjuntoMovimientosCaja ----

TConjuntoMovimientosCaja::TConjuntoMovimientosCaja() = default;

TConjuntoMovimientosCaja::~TConjuntoMovimientosCaja() { Limpiar(); }

void TConjuntoMovimientosCaja::Limpiar() {
  // Freeing the movements first leaves the pointers in the two working lists dangling until they
  // are cleared. Clearing a vector of pointers does not touch the items, so the order does no
  // harm.
  Movimientos.Clear();
  Lista3.clear();
  Lista2.clear();
}

// ---- TCaja ----

TCaja::TCaja()
    : Serie(std::make_unique<TSerie>()),
      Almacen(std::make_unique<TAlmacen>()),
      Vendedor(std::make_unique<TVendedor>()),
      MovimientosCaja(std::make_unique<TConjuntoMovimientosCaja>()),
      ImportesFP1(std::make_unique<TConjuntoImportesFP>()),
      ImportesFP2(std::make_unique<TConjuntoImportesFP>()),
      ImportesFP3(std::make_unique<TConjuntoImportesFP>()),
      ImportesFP4(std::make_unique<TConjuntoImportesFP>()) {
  // The key is declared numeric to agree with GetClave and SetClave, which carry the till number
  // as an integer.
  NombreObjeto = "Caja";
  CodigoObjeto = "CAJA";
  Tabla = "CAJA";
  CamposClave = "CAJA_";
  ClaveNumerica = 1;
}

TCaja::~TCaja() {
  // Releases the parts in a fixed order instead of the reverse order of declaration: the shifts go
  // first, while the till's other parts still exist, and the series goes last.
  LimpiarTurnos();
  MovimientosCaja.reset();
  ImportesFP1.reset();
  ImportesFP2.reset();
  ImportesFP3.reset();
  ImportesFP4.reset();
  Vendedor.reset();
  Almacen.reset();
  Serie.reset();
}

void TCaja::Limpiar() {
  Codigo = 0;
  Nombre.clear();
  Activo = true;
  Serie->Limpiar();
  Almacen->Limpiar();
  CtaContable.clear();
  // These are the 18 account and format fields. With Nombre and CtaContable they make up the 20
  // texts of Textos, so a new text column needs an entry here too.
  for (std::string* s : {&CCContado_Fac, &CCTarjeta_Fac, &CCContado_Tic, &CCTarjeta_Tic,
                         &CCContado_Ing, &CCTarjeta_Ing, &CCContado_Ret, &FmtTicket,
                         &FmtTicketBorrador, &FmtTicketRegalo, &FmtResumenTicket, &FmtResumenCierre,
                         &FmtResumenCierreTurno, &FmtVale, &FmtFactura, &FmtComanda, &FmtResumenIVA,
                         &FmtCita}) {
    s->clear();
  }
  NumIniCierre = 1;
  ImportesFP1->Limpiar();
  ImportesFP2->Limpiar();
  ImportesFP3->Limpiar();
  ImportesFP4->Limpiar();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

namespace {

// The columns of a till after its number, each with its field.
std::vector<std::pair<const char*, const std::string*>> Textos(const TCaja& c) {
  // Holds pointers into the till, not copies, so the result is valid only while that till lives.
  // The column names double as parameter names: CTACONTABLE is bound as :CTACONTABLE.
  return {{"NOMBRE", &c.Nombre},
          {"CTACONTABLE", &c.CtaContable},
          {"FMTTICKET", &c.FmtTicket},
          {"FMTTICKETBORRADOR", &c.FmtTicketBorrador},
          {"FMTTICKETREGALO", &c.FmtTicketRegalo},
          {"FMTRESUMENTICKET", &c.FmtResumenTicket},
          {"FMTRESUMENCIERRE", &c.FmtResumenCierre},
          {"FMTRESUMENCIERRETURNO", &c.FmtResumenCierreTurno},
          {"FMTVALE", &c.FmtVale},
          {"FMTFACTURA", &c.FmtFactura},
          {"FMTCOMANDA", &c.FmtComanda},
          {"FMTRESUMENIVA", &c.FmtResumenIVA},
          {"FMTCITA", &c.FmtCita},
          {"CCCONTADO_FAC", &c.CCContado_Fac},
          {"CCTARJETA_FAC", &c.CCTarjeta_Fac},
          {"CCCONTADO_TIC", &c.CCContado_Tic},
          {"CCTARJETA_TIC", &c.CCTarjeta_Tic},
          {"CCCONTADO_ING", &c.CCContado_Ing},
          {"CCTARJETA_ING", &c.CCTarjeta_Ing},
          {"CCCONTADO_RET", &c.CCContado_Ret}};
}

// Serves both the insert and the update, which is why each of those statements has to name all of
// these parameters.
void Enlazar(TIBSQL* sql, const TCaja& c) {
  sql->ParamByName("CAJA_").SetInteger(c.Codigo);
  sql->ParamByName("ALMACEN_").SetString(c.Almacen->GetCodigo());
  sql->ParamByName("SERIE_").SetInteger(c.Serie->SERIE_);
  sql->ParamByName("NUMINICIERRE").SetInteger(c.NumIniCierre);
  for (const auto& [columna, valor] : Textos(c)) sql->ParamByName(columna).SetString(*valor);
  sql->ParamByName("ACTIVO").SetSmallInt(c.Activo ? 1 : 0);
}

}  // namespace

int32_t TCaja::Save(TIBSQL* sql) {
  // Five columns are written by hand and the 20 of Textos appended, 25 in all. Both strings grow
  // in the same loop because SQL matches columns and values by position.
  std::string columnas = "CAJA_, ALMACEN_, SERIE_, NUMINICIERRE, ACTIVO";
  std::string parametros = ":CAJA_, :ALMACEN_, :SERIE_, :NUMINICIERRE, :ACTIVO";
  for (const auto& [columna, valor] : Textos(*this)) {
    columnas += std::string(", ") + columna;
    parametros += std::string(", :") + columna;
  }
  SetSQL(sql, {"INSERT INTO CAJA (" + columnas + ") VALUES (" + parametros + ")"});
  Enlazar(sql, *this);
  return EjecutarEscritura(*this, sql, 0);
}

int32_t TCaja::Update(TIBSQL* sql) {
  // CAJA_ is left out of the SET list because it picks the row: if the number changes after
  // loading, the update goes to the row of the new number, or to none.
  std::string lista = "ALMACEN_=:ALMACEN_, SERIE_=:SERIE_, NUMINICIERRE=:NUMINICIERRE, ACTIVO=:ACTIVO";
  for (const auto& [columna, valor] : Textos(*this)) lista += std::string(", ") + columna + "=:" + columna;
  SetSQL(sql, {"UPDATE CAJA SET " + lista + " WHERE CAJA_=:CAJA_"});
  Enlazar(sql, *this);
  return EjecutarEscritura(*this, sql, 1);
}

void TCaja::LeerCampos(TDataSet* dataset) {
  auto texto = [dataset](const char* columna) { return dataset->FieldByName(columna).AsString(); };
  Codigo = dataset->FieldByName("CAJA_").AsInteger();
  Almacen->SetCodigo(texto("ALMACEN_"));
  Serie->SetSerie(dataset->FieldByName("SERIE_").AsInteger());
  Nombre = texto("NOMBRE");
  CtaContable = texto("CTACONTABLE");
  CCContado_Fac = texto("CCContado_Fac");
  CCTarjeta_Fac = texto("CCTarjeta_Fac");
  CCContado_Tic = texto("CCContado_Tic");
  CCTarjeta_Tic = texto("CCTarjeta_Tic");
  CCContado_Ing = texto("CCContado_Ing");
  CCTarjeta_Ing = texto("CCTarjeta_Ing");
  CCContado_Ret = texto("CCContado_Ret");
  NumIniCierre = dataset->FieldByName("NUMINICIERRE").AsInteger();
  FmtTicket = texto("FmtTicket");
  FmtTicketBorrador = texto("FmtTicketBorrador");
  FmtTicketRegalo = texto("FmtTicketRegalo");
  FmtResumenTicket = texto("FmtResumenTicket");
  FmtResumenCierre = texto("FmtResumenCierre");
  FmtResumenCierreTurno = texto("FmtResumenCierreTurno");
  FmtVale = texto("FmtVale");
  FmtFactura = texto("FmtFactura");
  FmtComanda = texto("FmtComanda");
  FmtResumenIVA = texto("FmtResumenIVA");
  FmtCita = texto("FmtCita");
  // Save writes 1 or 0; on reading, 0 and negative values both mean inactive.
  Activo = dataset->FieldByName("ACTIVO").AsInteger() > 0;
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TCaja::GetClave() { return Variant(Codigo); }
void TCaja::SetClave(Variant clave) { Codigo = clave.ToInt(); }
std::string TCaja::GetDescripcion() { return Nombre; }
std::string TCaja::GetImagen() { return std::string(); }

void TCaja::LimpiarTurnos() { Turnos.Clear(); }

}  // namespace qv::business
