// The series' writes: insert and update (long statements when the SERIE
// table has the optional columns, short ones otherwise), the load by key
// and the counter write-backs.
#include <string>
#include <utility>
#include <vector>

#include "business/catalogue/Pais.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/Relanzar.h"
#include "business/lines/Serie.h"
#include "business/lines/SerieColumnas.h"
#include "platform/runtime/Exception.h"

#include <ibase.h>

namespace qv::business {

namespace {

// The pieces are added as successive lines of one statement, and the commas at their edges belong
// to the syntax: the piece ending in CRITERIOCAJA has none because the next one begins with it.
// Column list and VALUES must keep the same order and count. SIGMOVIMIENTOCAJA is not named, so a
// new row gets whatever the table gives it by default. Some parameters differ in letter case from
// the names Guardar binds (Provincia_ and PROVINCIA_), so the binding relies on a lookup that
// ignores case.
constexpr const char* kInsertLargo[] = {
    "INSERT INTO SERIE ( SERIE_, PREFIJO, SUFIJO, DESCRIPCION, NIF, NOMBRE_FISCAL, NOMBRE_COMERCIAL, DIRECCION, POBLACION, PROVINCIA, CPOSTAL, TELEFONO1, TELEFONO2, FAX, EMAIL, WWW, CTACON_VENTAS, CTACON_IVA_REP, CTACON_RETENCIONES, CTACON_COMPRAS, CTACON_IVA_SOP, CTACON_RETEN_COMPRAS, SIGUIENTETICKET, SIGUIENTEFACTURA, SIGFACTURACOMPRA, SIGALBARANVENTA, SIGALBARANCOMPRA, SIGPEDIDOVENTA, SIGPEDIDOCOMPRA, SIGPRESUPUESTOVENTA, SIGPRESUPUESTOCOMPRA, SIGPARTEENTRADA, SIGPARTESALIDA, SIGPARTETRANSFERENCIA, SIGPARTEINVENTARIO, SIGPARTEFABRICACION, INIFACTURAVENTA, INIFACTURACOMPRA, INIALBARANVENTA, INIALBARANCOMPRA, INIPEDIDOCLI, INIPEDIDOCOM, INIOFERTACLI, INIOFERTACOM, REG_MERCANTIL, SIGORDENREPARACION, SIGNUMCOMANDA,",
    "FmtAlbaranVenta,FmtAlbaranCompra,FmtFacturaVenta,FmtFacturaCompra,FmtParteInventario,FmtParteSalida,FmtParteEntrada,FmtPedidoProveedor,FmtPedidoCliente,FmtPresupuestoVenta,FmtPropuestaCompra,FmtParteTransferencia,FmtFormulaFabricacion,FmtParteFabricacion,FmtOrdenReparacion,FmtUdsClienteArticulo,",
    "PrinterFmtAlbaranVenta,PrinterFmtAlbaranCompra,PrinterFmtFacturaVenta,PrinterFmtFacturaCompra,PrinterFmtParteInventario,PrinterFmtParteSalida,PrinterFmtParteEntrada,PrinterFmtPedidoProveedor,PrinterFmtPedidoCliente,PrinterFmtPresupuestoVenta,PrinterFmtPropuestaCompra,PrinterFmtParteTransferencia,PrinterFmtFormulaFabricacion,PrinterFmtParteFabricacion,PrinterFmtOrdenReparacion,PrinterFmtUdsClienteArticulo,RECTIFICATIVA,RETENCIONES,TASAS, IMPESPECIALES, EAN13, CRITERIOCAJA",
    ", PrinterFmtRecibo, PrinterFmtPagare, FmtRecibo, FmtPagare, Provincia_, Pais_, FIELDORA, IDDISPOSITIVO, RetSobreTotal, TEXTORGPD)",
    "VALUES (:SERIE_,:PREFIJO,:SUFIJO,:DESCRIPCION,:NIF,:NOMBRE_FISCAL,:NOMBRE_COMERCIAL,:DIRECCION,:POBLACION,:PROVINCIA,:CPOSTAL,:TELEFONO1,:TELEFONO2,:FAX,:EMAIL,:WWW,:CTACON_VENTAS,:CTACON_IVA_REP,:CTACON_RETENCIONES,:CTACON_COMPRAS,:CTACON_IVA_SOP,:CTACON_RETEN_COMPRAS,:SIGUIENTETICKET,:SIGUIENTEFACTURA,:SIGFACTURACOMPRA,:SIGALBARANVENTA,:SIGALBARANCOMPRA,:SIGPEDIDOVENTA,:SIGPEDIDOCOMPRA,:SIGPRESUPUESTOVENTA,:SIGPRESUPUESTOCOMPRA,:SIGPARTEENTRADA,:SIGPARTESALIDA,:SIGPARTETRANSFERENCIA,:SIGPARTEINVENTARIO,:SIGPARTEFABRICACION,:INIFACTURAVENTA,:INIFACTURACOMPRA,:INIALBARANVENTA,:INIALBARANCOMPRA, :INIPEDIDOCLI, :INIPEDIDOCOM,  :INIOFERTACLI, :INIOFERTACOM, :REG_MERCANTIL, :SIGORDENREPARACION, :SIGNUMCOMANDA,",
    ":FmtAlbaranVenta,:FmtAlbaranCompra,:FmtFacturaVenta,:FmtFacturaCompra,:FmtParteInventario,:FmtParteSalida,:FmtParteEntrada,:FmtPedidoProveedor,:FmtPedidoCliente,:FmtPresupuestoVenta,:FmtPropuestaCompra,:FmtParteTransferencia,:FmtFormulaFabricacion,:FmtParteFabricacion,:FmtOrdenReparacion,:FmtUdsClienteArticulo,",
    ":PrinterFmtAlbaranVenta,:PrinterFmtAlbaranCompra,:PrinterFmtFacturaVenta,:PrinterFmtFacturaCompra,:PrinterFmtParteInventario,:PrinterFmtParteSalida,:PrinterFmtParteEntrada,:PrinterFmtPedidoProveedor,:PrinterFmtPedidoCliente,:PrinterFmtPresupuestoVenta,:PrinterFmtPropuestaCompra,:PrinterFmtParteTransferencia,:PrinterFmtFormulaFabricacion,:PrinterFmtParteFabricacion,:PrinterFmtOrdenReparacion,:PrinterFmtUdsClienteArticulo,:RECTIFICATIVA,:RETENCIONES,:TASAS, :IMPESPECIALES, :EAN13, :CRITERIOCAJA",
    ", :PrinterFmtRecibo, :PrinterFmtPagare, :FmtRecibo, :FmtPagare, :Provincia_, :Pais_, :FIELDORA, :IDDISPOSITIVO, :RetSobreTotal, :TEXTORGPD)",
};
// SERIE_ appears only in the WHERE, so an update cannot change the code of a series. Every counter
// named here is overwritten with the value of its field, so the object must hold current numbers
// when it is updated; SIGMOVIMIENTOCAJA is not among them and keeps its stored value.
constexpr const char* kUpdateLargo[] = {
    "UPDATE SERIE SET PREFIJO=:PREFIJO, SUFIJO=:SUFIJO, DESCRIPCION = :DESCRIPCION, NIF = :NIF, NOMBRE_FISCAL = :NOMBRE_FISCAL, NOMBRE_COMERCIAL = :NOMBRE_COMERCIAL, DIRECCION = :DIRECCION, POBLACION = :POBLACION, PROVINCIA = :PROVINCIA, CPOSTAL = :CPOSTAL, TELEFONO1 = :TELEFONO1, TELEFONO2 = :TELEFONO2, FAX = :FAX, EMAIL = :EMAIL, WWW = :WWW, CTACON_VENTAS = :CTACON_VENTAS, CTACON_IVA_REP = :CTACON_IVA_REP, CTACON_RETENCIONES = :CTACON_RETENCIONES, CTACON_COMPRAS = :CTACON_COMPRAS, CTACON_IVA_SOP = :CTACON_IVA_SOP, CTACON_RETEN_COMPRAS = :CTACON_RETEN_COMPRAS, SIGUIENTETICKET = :SIGUIENTETICKET, SIGUIENTEFACTURA = :SIGUIENTEFACTURA",
    ", SIGFACTURACOMPRA=:SIGFACTURACOMPRA, SIGALBARANVENTA=:SIGALBARANVENTA, SIGALBARANCOMPRA=:SIGALBARANCOMPRA, SIGPEDIDOVENTA=:SIGPEDIDOVENTA, SIGPEDIDOCOMPRA=:SIGPEDIDOCOMPRA, SIGPRESUPUESTOVENTA=:SIGPRESUPUESTOVENTA, SIGPRESUPUESTOCOMPRA=:SIGPRESUPUESTOCOMPRA, SIGPARTEENTRADA=:SIGPARTEENTRADA, SIGPARTESALIDA=:SIGPARTESALIDA, SIGPARTETRANSFERENCIA=:SIGPARTETRANSFERENCIA, SIGPARTEINVENTARIO=:SIGPARTEINVENTARIO, SIGPARTEFABRICACION=:SIGPARTEFABRICACION,SIGORDENREPARACION=:SIGORDENREPARACION, SIGNUMCOMANDA=:SIGNUMCOMANDA, INIFACTURAVENTA=:INIFACTURAVENTA, INIFACTURACOMPRA=:INIFACTURACOMPRA, INIALBARANVENTA=:INIALBARANVENTA, INIALBARANCOMPRA=:INIALBARANCOMPRA, INIPEDIDOCLI=:INIPEDIDOCLI, INIPEDIDOCOM=:INIPEDIDOCOM, INIOFERTACLI=:INIOFERTACLI, INIOFERTACOM=:INIOFERTACOM,REG_MERCANTIL=:REG_MERCANTIL,",
    "FmtAlbaranVenta=:FmtAlbaranVenta,FmtAlbaranCompra=:FmtAlbaranCompra,FmtFacturaVenta=:FmtFacturaVenta, FmtFacturaCompra=:FmtFacturaCompra,FmtParteInventario=:FmtParteInventario,FmtParteSalida=:FmtParteSalida,FmtParteEntrada=:FmtParteEntrada,FmtPedidoProveedor=:FmtPedidoProveedor,FmtPedidoCliente=:FmtPedidoCliente,FmtPresupuestoVenta=:FmtPresupuestoVenta,FmtPropuestaCompra=:FmtPropuestaCompra,FmtParteTransferencia=:FmtParteTransferencia,FmtFormulaFabricacion=:FmtFormulaFabricacion,FmtParteFabricacion=:FmtParteFabricacion,FmtOrdenReparacion=:FmtOrdenReparacion,FmtUdsClienteArticulo=:FmtUdsClienteArticulo,",
    "PrinterFmtAlbaranVenta=:PrinterFmtAlbaranVenta,PrinterFmtAlbaranCompra=:PrinterFmtAlbaranCompra,PrinterFmtFacturaVenta=:PrinterFmtFacturaVenta, PrinterFmtFacturaCompra=:PrinterFmtFacturaCompra,PrinterFmtParteInventario=:PrinterFmtParteInventario,PrinterFmtParteSalida=:PrinterFmtParteSalida,PrinterFmtParteEntrada=:PrinterFmtParteEntrada,PrinterFmtPedidoProveedor=:PrinterFmtPedidoProveedor,PrinterFmtPedidoCliente=:PrinterFmtPedidoCliente,PrinterFmtPresupuestoVenta=:PrinterFmtPresupuestoVenta,PrinterFmtPropuestaCompra=:PrinterFmtPropuestaCompra,PrinterFmtParteTransferencia=:PrinterFmtParteTransferencia,PrinterFmtFormulaFabricacion=:PrinterFmtFormulaFabricacion,PrinterFmtParteFabricacion=:PrinterFmtParteFabricacion, PrinterFmtOrdenReparacion=:PrinterFmtOrdenReparacion, PrinterFmtUdsClienteArticulo=:PrinterFmtUdsClienteArticulo, RECTIFICATIVA=:RECTIFICATIVA, RETENCIONES=:RETENCIONES, TASAS=:TASAS, IMPESPECIALES=:IMPESPECIALES, EAN13=:EAN13, CRITERIOCAJA=:CRITERIOCAJA",
    ", FMTRECIBO=:FMTRECIBO, FMTPAGARE=:FMTPAGARE, PRINTERFMTRECIBO=:PRINTERFMTRECIBO, PRINTERFMTPAGARE=:PRINTERFMTPAGARE, PROVINCIA_=:PROVINCIA_, PAIS_=:PAIS_, FIELDORA=:FIELDORA, IDDISPOSITIVO=:IDDISPOSITIVO, RetSobreTotal=:RetSobreTotal, TEXTORGPD=:TEXTORGPD WHERE SERIE_ = :SERIE_",
};
// Names columns that the long insert has and the short one lacks; the database refuses the query
// when one of them does not exist. It does not name SIGNUMCOMANDA, TEXTORGPD or the formats and
// printers, which the long insert also lists, so a table that passes must have those too.
constexpr const char* kSondaInsert = "SELECT CTACON_COMPRAS, CTACON_IVA_SOP, CTACON_RETEN_COMPRAS, SIGFACTURACOMPRA, SIGALBARANVENTA, SIGALBARANCOMPRA, SIGPEDIDOVENTA, SIGPEDIDOCOMPRA, SIGPRESUPUESTOVENTA, SIGPRESUPUESTOCOMPRA, SIGPARTEENTRADA, SIGPARTESALIDA, SIGPARTETRANSFERENCIA, SIGPARTEINVENTARIO, SIGPARTEFABRICACION, INIFACTURAVENTA, INIFACTURACOMPRA, INIALBARANVENTA, INIALBARANCOMPRA, INIPEDIDOCLI, INIPEDIDOCOM, INIOFERTACLI, INIOFERTACOM, REG_MERCANTIL, SIGORDENREPARACION FROM SERIE";
// For tables that fail the probe: it leaves out the purchase accounts, the optional counters and
// first numbers, REG_MERCANTIL, the formats and printers and TEXTORGPD. The values of those fields
// stay in the object and are not stored.
constexpr const char* kInsertCorto[] = {
    "INSERT INTO SERIE ( SERIE_, PREFIJO, SUFIJO, DESCRIPCION, NIF, NOMBRE_FISCAL, NOMBRE_COMERCIAL, DIRECCION, POBLACION, PROVINCIA, CPOSTAL, TELEFONO1, TELEFONO2, FAX, EMAIL, WWW, CTACON_VENTAS, CTACON_IVA_REP, CTACON_RETENCIONES, SIGUIENTETICKET, SIGUIENTEFACTURA,RECTIFICATIVA,RETENCIONES,TASAS, IMPESPECIALES, EAN13, PROVINCIA_, PAIS_, FIELDORA, IDDISPOSITIVO, RetSobreTotal, CRITERIOCAJA)",
    "VALUES            (:SERIE_,:PREFIJO, :SUFIJO, :DESCRIPCION,:NIF,:NOMBRE_FISCAL,:NOMBRE_COMERCIAL,:DIRECCION,:POBLACION,:PROVINCIA,:CPOSTAL,:TELEFONO1,:TELEFONO2,:FAX,:EMAIL,:WWW,:CTACON_VENTAS,:CTACON_IVA_REP,:CTACON_RETENCIONES,:SIGUIENTETICKET,:SIGUIENTEFACTURA,:RECTIFICATIVA,:RETENCIONES,:TASAS, :IMPESPECIALES, :EAN13, :PROVINCIA_, :PAIS_, :FIELDORA, :IDDISPOSITIVO, :RetSobreTotal, :CRITERIOCAJA)",
};
// Asks for the same columns as kSondaInsert; only the place of SIGORDENREPARACION differs, which
// has no effect on the outcome. A column added to one probe belongs in the other as well.
constexpr const char* kSondaUpdate = "SELECT CTACON_COMPRAS, CTACON_IVA_SOP, CTACON_RETEN_COMPRAS, SIGFACTURACOMPRA, SIGALBARANVENTA, SIGALBARANCOMPRA, SIGPEDIDOVENTA, SIGPEDIDOCOMPRA, SIGPRESUPUESTOVENTA, SIGPRESUPUESTOCOMPRA, SIGPARTEENTRADA, SIGPARTESALIDA, SIGPARTETRANSFERENCIA, SIGPARTEINVENTARIO, SIGPARTEFABRICACION,SIGORDENREPARACION, INIFACTURAVENTA, INIFACTURACOMPRA, INIALBARANVENTA, INIALBARANCOMPRA, INIPEDIDOCLI, INIPEDIDOCOM, INIOFERTACLI, INIOFERTACOM, REG_MERCANTIL FROM SERIE";
// Unlike the short insert, this one does not set CRITERIOCAJA, which is why Guardar looks that
// parameter up with FindParam before binding it. The WHERE piece starts without a space, so the
// two pieces need the line break between them: joined directly, the last parameter would read
// RetSobreTotalWHERE.
constexpr const char* kUpdateCorto[] = {
    "UPDATE SERIE SET PREFIJO=:PREFIJO, SUFIJO=:SUFIJO, DESCRIPCION = :DESCRIPCION, NIF = :NIF, NOMBRE_FISCAL = :NOMBRE_FISCAL, NOMBRE_COMERCIAL = :NOMBRE_COMERCIAL, DIRECCION = :DIRECCION, POBLACION = :POBLACION, PROVINCIA = :PROVINCIA, CPOSTAL = :CPOSTAL, TELEFONO1 = :TELEFONO1, TELEFONO2 = :TELEFONO2, FAX = :FAX, EMAIL = :EMAIL, WWW = :WWW, CTACON_VENTAS = :CTACON_VENTAS, CTACON_IVA_REP = :CTACON_IVA_REP, CTACON_RETENCIONES = :CTACON_RETENCIONES, SIGUIENTETICKET = :SIGUIENTETICKET, SIGUIENTEFACTURA = :SIGUIENTEFACTURA, RECTIFICATIVA=:RECTIFICATIVA, RETENCIONES=:RETENCIONES, TASAS=:TASAS, IMPESPECIALES=:IMPESPECIALES, EAN13=:EAN13, PROVINCIA_=:PROVINCIA_, PAIS_=:PAIS_, FIELDORA=:FIELDORA, IDDISPOSITIVO=:IDDISPOSITIVO, RetSobreTotal=:RetSobreTotal",
    "WHERE SERIE_ = :SERIE_",
};

// N is deduced from the array, so a piece can be added to a statement without keeping a count
// anywhere.
template <size_t N>
void PonerSQL(qv::db::TSQLText& sql, const char* const (&lineas)[N]) {
  // The same statement object serves one write after another; without this the new text would be
  // appended to the previous one.
  sql.Clear();
  for (const char* l : lineas) sql.Add(l);
}

// Binds the parameters of a guarded group in order; the first one that the
// statement does not hold ends the group.
class GrupoParametros {
 public:
  // The counterpart of GrupoOpcional for the writes, with one difference: it catches nothing, so
  // an error while a value is being set reaches Guardar's handler.
  explicit GrupoParametros(TIBSQL* sql) : sql_(sql) {}
  void Texto(const char* nombre, const std::string& valor) {
    if (auto* p = Param(nombre)) p->SetString(valor);
  }
  void Entero(const char* nombre, int32_t valor) {
    if (auto* p = Param(nombre)) p->SetInteger(valor);
  }

 private:
  // With a short statement the first name of each group is already missing, so the whole group
  // binds nothing and no separate test for long or short is needed.
  qv::db::TParam* Param(const char* nombre) {
    if (parado_) return nullptr;
    auto* p = sql_->FindParam(nombre);
    if (p == nullptr) parado_ = true;
    return p;
  }
  // Borrowed from Guardar. Its text must be in place before a group is built, as the parameters
  // are looked up in it.
  TIBSQL* sql_;
  bool parado_ = false;
};

// True when the SERIE table has every column of the probe.
bool SondaCorrecta(TIBSQL* sql, const char* sonda) {
  // A query of its own on the caller's database and transaction, so the probe does not disturb the
  // statement that is about to be prepared.
  TIBQuery consulta(sql->Database(), sql->Transaction());
  try {
    consulta.SQL().Add(sonda);
    // Opening is enough, because an unknown column already fails here. No row is read, so an empty
    // table passes too. Any qv::Exception counts as a failed probe, not just that of a missing
    // column.
    consulta.Open();
    consulta.Close();
    return true;
  } catch (const qv::Exception&) {
    return false;
  }
}

}  // namespace

// The mark goes off before anything is read and comes back only after the row and the country have
// both loaded. A raise in either step, or a code with no row, therefore leaves the series
// unmarked, and the next ConsultaContadores loads it whole.
int32_t TSerie::Consulta(TIBQuery* query) {
  filaCargada_ = false;
  const int32_t filas = TObjetoGestion::Consulta(query);
  if (filas > 0) {
    Pais->ConsultaSinProvincias(query);  // a series needs its country, not the provinces
    filaCargada_ = true;
    // Keeps the code next to the mark because SERIE_ is public and can change later without a
    // load; comparing the two shows whether the fields still belong to the current code.
    claveCargada_ = SERIE_;
  }
  return filas;
}

namespace {

// The counters and first numbers as the load reads them.
std::vector<std::pair<const char*, int32_t TSerie::*>> ColumnasContadores() {
  // Starts with the two fixed counters, adds the 20 of ContadoresSerie and ends with
  // SIGMOVIMIENTOCAJA, 23 columns in all. INIOFERTACLI and INIOFERTACOM are not among them, so
  // ConsultaContadores leaves those two as the whole load read them.
  std::vector<std::pair<const char*, int32_t TSerie::*>> c = {
      {"SIGUIENTETICKET", &TSerie::SIGUIENTETICKET}, {"SIGUIENTEFACTURA", &TSerie::SIGUIENTEFACTURA}};
  for (const auto& e : ContadoresSerie()) c.push_back(e);
  c.emplace_back("SIGMOVIMIENTOCAJA", &TSerie::SIGMOVIMIENTOCAJA);
  return c;
}

}  // namespace

// Lets one series take over another's load without a query. The new, modified and updated flags
// are not copied, since the assignment leaves them out and nothing here sets them.
bool TSerie::CopiarCarga(const TSerie& o) {
  // The mark alone is not enough: a series loaded as 3 and then given code 5 still has it on, but
  // its fields are those of 3. It is refused before anything is changed.
  if (!o.filaCargada_ || o.claveCargada_ != o.SERIE_) return false;
  // Comes after the test above, so a series copied onto itself still answers whether it holds a
  // load.
  if (this == &o) return true;
  *this = o;
  // The assignment skips these three. They have to be taken before the mark is set, because a
  // marked series must match the whole row and a later ConsultaContadores would not read the two
  // format fields again.
  SIGMOVIMIENTOCAJA = o.SIGMOVIMIENTOCAJA;
  FmtUdsClienteArticulo = o.FmtUdsClienteArticulo;
  PrinterFmtUdsClienteArticulo = o.PrinterFmtUdsClienteArticulo;
  // A country's copy leaves its codes, and a province's its country.
  const auto pais = [](TPais& a, const TPais& b) {
    a = b;
    a.Iso3166_2 = b.Iso3166_2;
    a.Iso3166_3 = b.Iso3166_3;
  };
  // The assignment has already copied the country once; the lambda repeats that and adds the two
  // codes it leaves out.
  pais(*Pais, *o.Pais);
  // The province's country is a separate object from that of the series and needs the same
  // treatment. It is skipped when either side has none.
  if (Provincia->Pais != nullptr && o.Provincia->Pais != nullptr) pais(*Provincia->Pais, *o.Provincia->Pais);
  // Has to follow the assignment, which switches the mark off.
  filaCargada_ = true;
  claveCargada_ = o.claveCargada_;
  return true;
}

// Cuts the repeated load of a series to one short select. It falls back to Consulta in two cases:
// when the fields do not hold the row of the current code, and when the select fails.
int32_t TSerie::ConsultaContadores(TIBQuery* query) {
  if (!filaCargada_ || claveCargada_ != SERIE_) return Consulta(query);
  // Built once and shared by all series. The text below and the reading loop both walk this list,
  // so each selected column has its field.
  static const auto columnas = ColumnasContadores();
  static const std::string texto = [] {
    std::string t;
    // The text is empty only on the first turn, which gives "SELECT SIGUIENTETICKET"; each later
    // turn adds a comma and a name, as in "SELECT SIGUIENTETICKET, SIGUIENTEFACTURA,
    // SIGFACTURACOMPRA".
    for (const auto& [columna, campo] : columnas) t += (t.empty() ? "SELECT " : ", ") + std::string(columna);
    return t + " FROM SERIE WHERE SERIE_ = :SERIE_";
  }();
  try {
    // The caller's query may still be open from earlier use, so it is closed before its text is
    // replaced.
    query->Close();
    query->SQL().Clear();
    query->SQL().Add(texto);
    query->ParamByName("SERIE_").SetInteger(SERIE_);
    query->Open();
  } catch (const qv::Exception&) {
    // A table without one of the counter columns: the whole load reads
    // what it has.
    try {
      // Closing after a failed open may raise in its turn. That error is dropped, because Consulta
      // follows and reports its own if the trouble persists.
      query->Close();
    } catch (const qv::Exception&) {
    }
    return Consulta(query);
  }
  // The select goes by key, so the answer is one row or none, and Eof right after opening tells
  // which.
  const int32_t filas = query->Eof() ? 0 : 1;
  if (filas > 0) {
    for (const auto& [columna, campo] : columnas) this->*campo = query->FieldByName(columna).AsInteger();
    // Only these two flags change; Actualizado stays as it was, unlike after a whole load.
    Nuevo = 0;
    Modificado = 0;
  } else {
    // The row is no longer there. The fields keep their last values, but without the mark the next
    // call goes through Consulta instead of relying on them.
    filaCargada_ = false;
  }
  query->Close();
  return filas;
}

// Both go through Guardar; the flag picks the probe, the statement, the state flags and the text
// put before an error.
int32_t TSerie::Save(TIBSQL* sql) { return Guardar(sql, true); }
int32_t TSerie::Update(TIBSQL* sql) { return Guardar(sql, false); }

// Probes the table, chooses the long or short statement, binds the parameters by name, runs it and
// settles the flags. The four statements share one binding sequence: names found in all of them
// are bound directly, the others only where the statement has them. The loaded mark is not
// touched, so a series saved for the first time is still read whole by its next
// ConsultaContadores.
int32_t TSerie::Guardar(TIBSQL* sql, bool nueva) {
  try {
    // Asked again on each write, so the choice follows the table of the connection in use and
    // nothing is remembered between databases.
    const bool largo = SondaCorrecta(sql, nueva ? kSondaInsert : kSondaUpdate);
    sql->Close();
    if (nueva) {
      largo ? PonerSQL(sql->SQL(), kInsertLargo) : PonerSQL(sql->SQL(), kInsertCorto);
      // Set before the insert runs, so that if it fails the series still counts as new and can be
      // saved again.
      Nuevo = 1;
    } else {
      largo ? PonerSQL(sql->SQL(), kUpdateLargo) : PonerSQL(sql->SQL(), kUpdateCorto);
      Nuevo = 0;
    }
    Modificado = 0;

    // From here to PAIS_, each name is a parameter of all four statements. A column added to this
    // block must be added to each of them; one that only some have belongs with the groups or the
    // FindParam tests below.
    sql->ParamByName("SERIE_").SetInteger(SERIE_);
    sql->ParamByName("PREFIJO").SetString(PREFIJO);
    sql->ParamByName("SUFIJO").SetString(SUFIJO);
    sql->ParamByName("DESCRIPCION").SetString(DESCRIPCION);
    sql->ParamByName("NIF").SetString(NIF);
    sql->ParamByName("NOMBRE_FISCAL").SetString(NOMBRE_FISCAL);
    sql->ParamByName("NOMBRE_COMERCIAL").SetString(NOMBRE_COMERCIAL);
    sql->ParamByName("DIRECCION").SetString(DIRECCION);
    sql->ParamByName("POBLACION").SetString(POBLACION);
    // The name comes from the province object, so a change made to the PROVINCIA field alone is
    // not stored.
    sql->ParamByName("PROVINCIA").SetString(Provincia->Nombre);
    sql->ParamByName("CPOSTAL").SetString(CPOSTAL);
    sql->ParamByName("TELEFONO1").SetString(TELEFONO1);
    sql->ParamByName("TELEFONO2").SetString(TELEFONO2);
    sql->ParamByName("FAX").SetString(FAX);
    sql->ParamByName("EMAIL").SetString(EMAIL);
    sql->ParamByName("WWW").SetString(WWW);
    sql->ParamByName("CTACON_VENTAS").SetString(CTACON_VENTAS);
    sql->ParamByName("CTACON_IVA_REP").SetString(CTACON_IVA_REP);
    sql->ParamByName("CTACON_RETENCIONES").SetString(CTACON_RETENCIONES);
    sql->ParamByName("SIGUIENTETICKET").SetInteger(SIGUIENTETICKET);
    sql->ParamByName("SIGUIENTEFACTURA").SetInteger(SIGUIENTEFACTURA);
    sql->ParamByName("RECTIFICATIVA").SetString(EscribirSN(RECTIFICATIVA));
    sql->ParamByName("RETENCIONES").SetString(EscribirSN(RETENCIONES));
    sql->ParamByName("RetSobreTotal").SetString(EscribirSN(RetSobreTotal));
    sql->ParamByName("TASAS").SetString(EscribirSN(TASAS));
    sql->ParamByName("IMPESPECIALES").SetString(EscribirSN(IMPESPECIALES));
    sql->ParamByName("EAN13").SetString(EAN13);
    sql->ParamByName("FIELDORA").SetString(EscribirSN(FIELDORA));
    sql->ParamByName("IDDISPOSITIVO").SetString(IDDISPOSITIVO);
    // A code of 0 stands for no province or no country and is stored as null, not as a number 0.
    BindNullIfZero(sql->ParamByName("PROVINCIA_"), Provincia->Codigo);
    BindNullIfZero(sql->ParamByName("PAIS_"), Pais->Codigo);

    {
      // The long statements hold all these names and the short ones none, so the group binds
      // everything or nothing. The two offer numbers are bound by hand because ContadoresSerie
      // does not list them.
      GrupoParametros g(sql);
      for (const auto& [columna, campo] : CuentasCompraSerie()) g.Texto(columna, this->*campo);
      for (const auto& [columna, campo] : ContadoresSerie()) g.Entero(columna, this->*campo);
      g.Entero("INIOFERTACLI", INIOFERTACLI);
      g.Entero("INIOFERTACOM", INIOFERTACOM);
      g.Texto("REG_MERCANTIL", REG_MERCANTIL);
    }
    {
      // A second object, so that the end of the first group does not decide whether the formats
      // are bound.
      GrupoParametros g(sql);
      for (const auto& [columna, campo] : FormatosSerie()) g.Texto(columna, this->*campo);
    }
    // An empty criterion (the zero character) goes back as an empty text,
    // which loads as the zero character again.
    if (auto* p = sql->FindParam("CRITERIOCAJA")) {
      p->SetString(CRITERIOCAJA == '\0' ? std::string() : std::string(1, CRITERIOCAJA));
    }
    // Only the long statements have this parameter; with a short one the text is not stored.
    if (auto* p = sql->FindParam("TEXTORGPD")) p->SetString(TEXTORGPD);

    // Returns the rows changed. An update whose code has no row gives 0 without raising and still
    // sets the flags below, so a caller who needs the row to exist must look at the count.
    const int32_t filas = Ejecutar(sql);
    if (nueva) {
      // Actualizado tells the two writes apart afterwards: 0 after an insert, 1 after an update.
      // These lines run only when the statement succeeded.
      Actualizado = 0;
    } else {
      Actualizado = 1;
    }
    Nuevo = 0;
    Modificado = 0;
    return filas;
  } catch (const qv::Exception&) {
    // Works on the exception being handled, so it has to be called inside the catch. It must not
    // return, since the function has no row count to give after it.
    RelanzarConTexto(nueva ? "Save - Series de facturación: " : "Update - Series de facturación: ");
  }
}

// Writes a single counter without touching the rest of the row. The column name is joined into the
// text because SQL takes no parameter for a name, so callers must pass a fixed column name, never
// input. For SIGPEDIDOVENTA the text is "UPDATE SERIE SET SIGPEDIDOVENTA = :SIGPEDIDOVENTA WHERE
// SERIE_ = :SERIE_". The value is not compared with the stored one, so a lower number is accepted
// too.
int32_t TSerie::ActualizarContador(TIBSQL* sql, const char* columna, int32_t valor,
                                   int32_t& campo) {
  const std::string col(columna);
  SetSQL(sql, {"UPDATE SERIE SET " + col + " = :" + col + " WHERE SERIE_ = :SERIE_"});
  sql->ParamByName("SERIE_").SetInteger(SERIE_);
  sql->ParamByName(col).SetInteger(valor);
  int32_t filas = 0;
  try {
    filas = Ejecutar(sql);
  } catch (const qv::db::EIBError& e) {
    // Closed before the error leaves, so the caller gets the statement back ready for other use.
    sql->Close();
    // Errors other than a lock go on unchanged, with their own type and codes.
    if (!EsBloqueo(e)) throw;
    // The separate type lets a caller recognise a busy counter and handle it apart from other
    // database errors; the original message and both codes go with it.
    throw ESerieBloqueada("El contador " + col + " de la serie " + std::to_string(SERIE_) +
                              " lo está escribiendo otra transacción; el documento no se ha "
                              "numerado.\n\n" + e.what(),
                          e.ErrorCode(), e.SQLCode());
  }
  // The field follows the table only once a row has changed. With 41 in the field and 42 given,
  // one changed row leaves 42; a code with no row leaves 41 and returns 0, and an error also
  // leaves 41.
  if (filas > 0) campo = valor;
  return filas;
}

// In this and the following methods the column name and the field must be the same counter; the
// compiler cannot check the pair, and a mismatch would store one number and advance another in
// memory. Counters without such a method, such as SIGUIENTETICKET or SIGPARTEENTRADA, are stored
// in this class only by Guardar.
int32_t TSerie::UpdateSiguienteFactura(TIBSQL* sql, int32_t v) {
  return ActualizarContador(sql, "SIGUIENTEFACTURA", v, SIGUIENTEFACTURA);
}
// Unlike SIGUIENTEFACTURA, this counter and those of the methods below are optional columns. On a
// table without the column the statement fails with a database error, where a load would merely
// skip it.
int32_t TSerie::UpdateSigFacturaCompra(TIBSQL* sql, int32_t v) {
  return ActualizarContador(sql, "SIGFACTURACOMPRA", v, SIGFACTURACOMPRA);
}
int32_t TSerie::UpdateSigAlbaranVenta(TIBSQL* sql, int32_t v) {
  return ActualizarContador(sql, "SIGALBARANVENTA", v, SIGALBARANVENTA);
}
int32_t TSerie::UpdateSigAlbaranCompra(TIBSQL* sql, int32_t v) {
  return ActualizarContador(sql, "SIGALBARANCOMPRA", v, SIGALBARANCOMPRA);
}
int32_t TSerie::UpdateSigPedidoCompra(TIBSQL* sql, int32_t v) {
  return ActualizarContador(sql, "SIGPEDIDOCOMPRA", v, SIGPEDIDOCOMPRA);
}
// The one write of SIGMOVIMIENTOCAJA in this class, since both inserts and both updates leave it
// out. A changed field that does not pass through here is lost at the next load.
int32_t TSerie::UpdateSigMovimientoCaja(TIBSQL* sql, int32_t v) {
  return ActualizarContador(sql, "SIGMOVIMIENTOCAJA", v, SIGMOVIMIENTOCAJA);
}
int32_t TSerie::UpdateSigPedidoVenta(TIBSQL* sql, int32_t v) {
  return ActualizarContador(sql, "SIGPEDIDOVENTA", v, SIGPEDIDOVENTA);
}
int32_t TSerie::UpdateSigPresupuestoVenta(TIBSQL* sql, int32_t v) {
  return ActualizarContador(sql, "SIGPRESUPUESTOVENTA", v, SIGPRESUPUESTOVENTA);
}
int32_t TSerie::UpdateSigPresupuestoCompra(TIBSQL* sql, int32_t v) {
  return ActualizarContador(sql, "SIGPRESUPUESTOCOMPRA", v, SIGPRESUPUESTOCOMPRA);
}

}  // namespace qv::business
