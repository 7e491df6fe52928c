/*
 * Keeps one row of the SERIE table in memory: builds and clears the object, copies it field by
 * field and fills it from a dataset. Three tables of column name and member pointer drive both
 * LeerCampos and the binding of the writes, so one entry serves both sides, and its place in the
 * table matters. LeerCampos reads the fixed columns first, raising when one is missing, and then
 * runs of optional columns, each through its own GrupoOpcional that stops at the first gap. The
 * private mark filaCargada_ ties these methods to the loads by code: copying, clearing or reading
 * a row drops it, and only a load by code or CopiarCarga sets it again.
 */
#include "business/lines/Serie.h"

#include "business/lines/SerieColumnas.h"

#include "business/catalogue/Pais.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

namespace {

// Reads a run of columns that older databases may lack: the first column
// that the row does not have (or that cannot be read) ends the run, and
// every later read of the run leaves its field as it was.
class GrupoOpcional {
 public:
  explicit GrupoOpcional(TDataSet* ds) : ds_(ds) {}

  // AsString runs before the assignment, so a column that exists but cannot be read leaves destino
  // with its former value and ends the run.
  void Texto(const char* columna, std::string& destino) {
    if (const auto* f = Campo(columna)) Leer([&] { destino = f->AsString(); });
  }
  // True when the column was read.
  bool Entero(const char* columna, int32_t& destino) {
    bool leido = false;
    if (const auto* f = Campo(columna)) Leer([&] {
        destino = f->AsInteger();
        leido = true;
      });
    return leido;
  }
  void Marca(const char* columna, bool& destino) {
    if (const auto* f = Campo(columna)) Leer([&] { destino = LeerSN(*f); });
  }

 private:
  // Once the run has ended this answers null without asking the dataset, so a later column is
  // skipped even when the row has it.
  const qv::db::TField* Campo(const char* columna) {
    if (parado_) return nullptr;
    const auto* f = ds_->FindField(columna);
    if (f == nullptr) parado_ = true;
    return f;
  }
  // Turns a failed read into the end of the run instead of an error for the whole load. Only
  // qv::Exception is caught; any other exception still leaves LeerCampos.
  template <typename F>
  void Leer(F&& leer) {
    try {
      leer();
    } catch (const qv::Exception&) {
      parado_ = true;
    }
  }

  // Borrowed from the caller, so the dataset must outlive the group.
  TDataSet* ds_;
  // Nothing sets this back to false: a run that must not depend on an earlier one needs a new
  // GrupoOpcional.
  bool parado_ = false;
};

}  // namespace

// These open the first optional run, so a table without CTACON_COMPRAS gets nothing from that run
// at all. The list is built on the first call and the reference stays valid afterwards, so callers
// may iterate over it without a copy.
const std::vector<std::pair<const char*, std::string TSerie::*>>& CuentasCompraSerie() {
  static const std::vector<std::pair<const char*, std::string TSerie::*>> t = {
      {"CTACON_COMPRAS", &TSerie::CTACON_COMPRAS},
      {"CTACON_IVA_SOP", &TSerie::CTACON_IVA_SOP},
      {"CTACON_RETEN_COMPRAS", &TSerie::CTACON_RETEN_COMPRAS},
  };
  return t;
}

// The order decides what an older table still yields, because the load stops at the first missing
// column. A column added here must also be a parameter of both long statements in the writes:
// GrupoParametros stops at the first name it cannot find and would leave the following ones
// unbound. SIGUIENTETICKET and SIGUIENTEFACTURA are not listed because they belong to the fixed
// columns, nor is SIGMOVIMIENTOCAJA, which the insert and the update do not store.
const std::vector<std::pair<const char*, int32_t TSerie::*>>& ContadoresSerie() {
  static const std::vector<std::pair<const char*, int32_t TSerie::*>> t = {
      {"SIGFACTURACOMPRA", &TSerie::SIGFACTURACOMPRA},
      {"SIGALBARANVENTA", &TSerie::SIGALBARANVENTA},
      {"SIGALBARANCOMPRA", &TSerie::SIGALBARANCOMPRA},
      {"SIGPEDIDOVENTA", &TSerie::SIGPEDIDOVENTA},
      {"SIGPEDIDOCOMPRA", &TSerie::SIGPEDIDOCOMPRA},
      {"SIGPRESUPUESTOVENTA", &TSerie::SIGPRESUPUESTOVENTA},
      {"SIGPRESUPUESTOCOMPRA", &TSerie::SIGPRESUPUESTOCOMPRA},
      {"SIGPARTEENTRADA", &TSerie::SIGPARTEENTRADA},
      {"SIGPARTESALIDA", &TSerie::SIGPARTESALIDA},
      {"SIGPARTETRANSFERENCIA", &TSerie::SIGPARTETRANSFERENCIA},
      {"SIGPARTEINVENTARIO", &TSerie::SIGPARTEINVENTARIO},
      {"SIGPARTEFABRICACION", &TSerie::SIGPARTEFABRICACION},
      {"SIGORDENREPARACION", &TSerie::SIGORDENREPARACION},
      {"SIGNUMCOMANDA", &TSerie::SIGNUMCOMANDA},
      {"INIFACTURAVENTA", &TSerie::INIFACTURAVENTA},
      {"INIFACTURACOMPRA", &TSerie::INIFACTURACOMPRA},
      {"INIALBARANVENTA", &TSerie::INIALBARANVENTA},
      {"INIALBARANCOMPRA", &TSerie::INIALBARANCOMPRA},
      {"INIPEDIDOCLI", &TSerie::INIPEDIDOCLI},
      {"INIPEDIDOCOM", &TSerie::INIPEDIDOCOM},
  };
  return t;
}

// The formats come first, then their printers, then the four entries for receipts and promissory
// notes. A table that lacks only those last four therefore still loads the 32 entries before them.
const std::vector<std::pair<const char*, std::string TSerie::*>>& FormatosSerie() {
  static const std::vector<std::pair<const char*, std::string TSerie::*>> t = {
      {"FmtAlbaranVenta", &TSerie::FmtAlbaranVenta},
      {"FmtAlbaranCompra", &TSerie::FmtAlbaranCompra},
      {"FmtFacturaVenta", &TSerie::FmtFacturaVenta},
      {"FmtFacturaCompra", &TSerie::FmtFacturaCompra},
      {"FmtParteInventario", &TSerie::FmtParteInventario},
      {"FmtParteSalida", &TSerie::FmtParteSalida},
      {"FmtParteEntrada", &TSerie::FmtParteEntrada},
      {"FmtPedidoProveedor", &TSerie::FmtPedidoProveedor},
      {"FmtPedidoCliente", &TSerie::FmtPedidoCliente},
      {"FmtPresupuestoVenta", &TSerie::FmtPresupuestoVenta},
      {"FmtPropuestaCompra", &TSerie::FmtPropuestaCompra},
      {"FmtParteTransferencia", &TSerie::FmtParteTransferencia},
      {"FmtFormulaFabricacion", &TSerie::FmtFormulaFabricacion},
      {"FmtParteFabricacion", &TSerie::FmtParteFabricacion},
      {"FmtOrdenReparacion", &TSerie::FmtOrdenReparacion},
      {"FmtUdsClienteArticulo", &TSerie::FmtUdsClienteArticulo},
      {"PrinterFmtAlbaranVenta", &TSerie::PrinterFmtAlbaranVenta},
      {"PrinterFmtAlbaranCompra", &TSerie::PrinterFmtAlbaranCompra},
      {"PrinterFmtFacturaVenta", &TSerie::PrinterFmtFacturaVenta},
      {"PrinterFmtFacturaCompra", &TSerie::PrinterFmtFacturaCompra},
      {"PrinterFmtParteInventario", &TSerie::PrinterFmtParteInventario},
      {"PrinterFmtParteSalida", &TSerie::PrinterFmtParteSalida},
      {"PrinterFmtParteEntrada", &TSerie::PrinterFmtParteEntrada},
      {"PrinterFmtPedidoProveedor", &TSerie::PrinterFmtPedidoProveedor},
      {"PrinterFmtPedidoCliente", &TSerie::PrinterFmtPedidoCliente},
      {"PrinterFmtPresupuestoVenta", &TSerie::PrinterFmtPresupuestoVenta},
      {"PrinterFmtPropuestaCompra", &TSerie::PrinterFmtPropuestaCompra},
      {"PrinterFmtParteTransferencia", &TSerie::PrinterFmtParteTransferencia},
      {"PrinterFmtFormulaFabricacion", &TSerie::PrinterFmtFormulaFabricacion},
      {"PrinterFmtParteFabricacion", &TSerie::PrinterFmtParteFabricacion},
      {"PrinterFmtOrdenReparacion", &TSerie::PrinterFmtOrdenReparacion},
      {"PrinterFmtUdsClienteArticulo", &TSerie::PrinterFmtUdsClienteArticulo},
      {"FmtRecibo", &TSerie::FmtRecibo},
      {"FmtPagare", &TSerie::FmtPagare},
      {"PrinterFmtRecibo", &TSerie::PrinterFmtRecibo},
      {"PrinterFmtPagare", &TSerie::PrinterFmtPagare},
  };
  return t;
}

// Provincia and Pais are created in the initialiser list because Limpiar, called at the end of the
// body, already dereferences both. The virtual call resolves to TSerie's own Limpiar here, even
// when a derived class is being built.
TSerie::TSerie() : Provincia(std::make_unique<TProvincia>()), Pais(std::make_unique<TPais>()) {
  Tabla = "SERIE";
  CamposClave = "SERIE_";
  ClaveNumerica = 1;
  NombreObjeto = "Serie";
  CodigoObjeto = "SERIE";
  Limpiar();
}

// Defined here and not in the header because the header only forward-declares TProvincia and
// TPais, and unique_ptr needs the complete types to delete them.
TSerie::~TSerie() = default;

// The list is written out by hand because the owned objects must be copied by content, not by
// pointer. A new field has to be added here and in Limpiar, or it silently keeps the receiver's
// value. The base class part is not assigned, so Nuevo, Modificado and Actualizado stay as the
// receiver had them.
TSerie& TSerie::operator=(const TSerie& o) {
  // Without this test, assigning a series to itself would drop its loaded mark although no field
  // changed.
  if (this == &o) return *this;
  // Three fields are not copied, so the result may match no stored row. Dropping the mark before
  // the first field also covers a copy that fails halfway.
  filaCargada_ = false;
  SERIE_ = o.SERIE_;
  PREFIJO = o.PREFIJO;
  SUFIJO = o.SUFIJO;
  RECTIFICATIVA = o.RECTIFICATIVA;
  RETENCIONES = o.RETENCIONES;
  DESCRIPCION = o.DESCRIPCION;
  NIF = o.NIF;
  NOMBRE_FISCAL = o.NOMBRE_FISCAL;
  NOMBRE_COMERCIAL = o.NOMBRE_COMERCIAL;
  DIRECCION = o.DIRECCION;
  POBLACION = o.POBLACION;
  PROVINCIA = o.PROVINCIA;
  CPOSTAL = o.CPOSTAL;
  EMAIL = o.EMAIL;
  WWW = o.WWW;
  TELEFONO1 = o.TELEFONO1;
  TELEFONO2 = o.TELEFONO2;
  FAX = o.FAX;
  CTACON_VENTAS = o.CTACON_VENTAS;
  CTACON_IVA_REP = o.CTACON_IVA_REP;
  CTACON_RETENCIONES = o.CTACON_RETENCIONES;
  CTACON_COMPRAS = o.CTACON_COMPRAS;
  CTACON_IVA_SOP = o.CTACON_IVA_SOP;
  CTACON_RETEN_COMPRAS = o.CTACON_RETEN_COMPRAS;
  REG_MERCANTIL = o.REG_MERCANTIL;

  SIGUIENTETICKET = o.SIGUIENTETICKET;
  SIGUIENTEFACTURA = o.SIGUIENTEFACTURA;
  SIGFACTURACOMPRA = o.SIGFACTURACOMPRA;
  SIGALBARANVENTA = o.SIGALBARANVENTA;
  SIGALBARANCOMPRA = o.SIGALBARANCOMPRA;
  SIGPEDIDOVENTA = o.SIGPEDIDOVENTA;
  SIGPEDIDOCOMPRA = o.SIGPEDIDOCOMPRA;
  SIGPRESUPUESTOVENTA = o.SIGPRESUPUESTOVENTA;
  SIGPRESUPUESTOCOMPRA = o.SIGPRESUPUESTOCOMPRA;
  SIGPARTEENTRADA = o.SIGPARTEENTRADA;
  SIGPARTESALIDA = o.SIGPARTESALIDA;
  SIGPARTETRANSFERENCIA = o.SIGPARTETRANSFERENCIA;
  SIGPARTEINVENTARIO = o.SIGPARTEINVENTARIO;
  SIGPARTEFABRICACION = o.SIGPARTEFABRICACION;
  INIFACTURAVENTA = o.INIFACTURAVENTA;
  INIFACTURACOMPRA = o.INIFACTURACOMPRA;
  INIALBARANVENTA = o.INIALBARANVENTA;
  INIALBARANCOMPRA = o.INIALBARANCOMPRA;
  // SIGMOVIMIENTOCAJA keeps the receiver's value.
  SIGNUMCOMANDA = o.SIGNUMCOMANDA;
  SIGORDENREPARACION = o.SIGORDENREPARACION;
  INIPEDIDOCLI = o.INIPEDIDOCLI;
  INIPEDIDOCOM = o.INIPEDIDOCOM;
  INIOFERTACOM = o.INIOFERTACOM;
  INIOFERTACLI = o.INIOFERTACLI;

  FmtAlbaranVenta = o.FmtAlbaranVenta;
  FmtAlbaranCompra = o.FmtAlbaranCompra;
  FmtFacturaVenta = o.FmtFacturaVenta;
  FmtFacturaCompra = o.FmtFacturaCompra;
  FmtParteInventario = o.FmtParteInventario;
  FmtParteSalida = o.FmtParteSalida;
  FmtParteEntrada = o.FmtParteEntrada;
  FmtPedidoProveedor = o.FmtPedidoProveedor;
  FmtPedidoCliente = o.FmtPedidoCliente;
  FmtPresupuestoVenta = o.FmtPresupuestoVenta;
  FmtPropuestaCompra = o.FmtPropuestaCompra;
  FmtParteTransferencia = o.FmtParteTransferencia;
  FmtFormulaFabricacion = o.FmtFormulaFabricacion;
  FmtParteFabricacion = o.FmtParteFabricacion;
  FmtOrdenReparacion = o.FmtOrdenReparacion;
  // FmtUdsClienteArticulo keeps the receiver's value.

  PrinterFmtAlbaranVenta = o.PrinterFmtAlbaranVenta;
  PrinterFmtAlbaranCompra = o.PrinterFmtAlbaranCompra;
  PrinterFmtFacturaVenta = o.PrinterFmtFacturaVenta;
  PrinterFmtFacturaCompra = o.PrinterFmtFacturaCompra;
  PrinterFmtParteInventario = o.PrinterFmtParteInventario;
  PrinterFmtParteSalida = o.PrinterFmtParteSalida;
  PrinterFmtParteEntrada = o.PrinterFmtParteEntrada;
  PrinterFmtPedidoProveedor = o.PrinterFmtPedidoProveedor;
  PrinterFmtParteTransferencia = o.PrinterFmtParteTransferencia;
  PrinterFmtFormulaFabricacion = o.PrinterFmtFormulaFabricacion;
  PrinterFmtParteFabricacion = o.PrinterFmtParteFabricacion;
  PrinterFmtPedidoCliente = o.PrinterFmtPedidoCliente;
  PrinterFmtPresupuestoVenta = o.PrinterFmtPresupuestoVenta;
  PrinterFmtPropuestaCompra = o.PrinterFmtPropuestaCompra;
  PrinterFmtOrdenReparacion = o.PrinterFmtOrdenReparacion;
  // PrinterFmtUdsClienteArticulo keeps the receiver's value.

  TASAS = o.TASAS;
  IMPESPECIALES = o.IMPESPECIALES;
  EAN13 = o.EAN13;
  FmtRecibo = o.FmtRecibo;
  PrinterFmtRecibo = o.PrinterFmtRecibo;
  FmtPagare = o.FmtPagare;
  PrinterFmtPagare = o.PrinterFmtPagare;
  *Provincia = *o.Provincia;
  *Pais = *o.Pais;
  FIELDORA = o.FIELDORA;
  IDDISPOSITIVO = o.IDDISPOSITIVO;
  RetSobreTotal = o.RetSobreTotal;
  CRITERIOCAJA = o.CRITERIOCAJA;
  TEXTORGPD = o.TEXTORGPD;
  return *this;
}

// The lists hold the addresses of the fields, so each loop resets the members themselves.
// LeerCampos does not call this first: on a reused object, a field whose column is missing keeps
// whatever it held before.
void TSerie::Limpiar() {
  SERIE_ = 0;
  for (std::string* s :
       {&PREFIJO, &SUFIJO, &DESCRIPCION, &NIF, &NOMBRE_FISCAL, &NOMBRE_COMERCIAL, &DIRECCION,
        &POBLACION, &PROVINCIA, &CPOSTAL, &EMAIL, &WWW, &TELEFONO1, &TELEFONO2, &FAX,
        &CTACON_VENTAS, &CTACON_IVA_REP, &CTACON_RETENCIONES, &CTACON_COMPRAS, &CTACON_IVA_SOP,
        &CTACON_RETEN_COMPRAS, &REG_MERCANTIL, &FmtAlbaranVenta, &FmtAlbaranCompra,
        &FmtFacturaVenta, &FmtFacturaCompra, &FmtParteInventario, &FmtParteSalida,
        &FmtParteEntrada, &FmtPedidoProveedor, &FmtPedidoCliente, &FmtPresupuestoVenta,
        &FmtPropuestaCompra, &FmtParteTransferencia, &FmtFormulaFabricacion,
        &FmtParteFabricacion, &FmtOrdenReparacion, &FmtUdsClienteArticulo,
        &PrinterFmtAlbaranVenta, &PrinterFmtAlbaranCompra, &PrinterFmtFacturaVenta,
        &PrinterFmtFacturaCompra, &PrinterFmtParteInventario, &PrinterFmtParteSalida,
        &PrinterFmtParteEntrada, &PrinterFmtPedidoProveedor, &PrinterFmtParteTransferencia,
        &PrinterFmtFormulaFabricacion, &PrinterFmtParteFabricacion, &PrinterFmtPedidoCliente,
        &PrinterFmtPresupuestoVenta, &PrinterFmtPropuestaCompra, &PrinterFmtOrdenReparacion,
        &PrinterFmtUdsClienteArticulo, &EAN13, &FmtRecibo, &PrinterFmtRecibo, &FmtPagare,
        &PrinterFmtPagare, &IDDISPOSITIVO, &TEXTORGPD}) {
    s->clear();
  }
  for (bool* b : {&RECTIFICATIVA, &RETENCIONES, &TASAS, &IMPESPECIALES, &FIELDORA,
                  &RetSobreTotal}) {
    *b = false;
  }
  // Next numbers start at 1, not 0, so a cleared series numbers its first document 1. A fresh
  // object also keeps 1 for a counter column that its table lacks.
  for (int32_t* n :
       {&SIGUIENTETICKET, &SIGUIENTEFACTURA, &SIGFACTURACOMPRA, &SIGALBARANVENTA,
        &SIGALBARANCOMPRA, &SIGPEDIDOVENTA, &SIGPEDIDOCOMPRA, &SIGPRESUPUESTOVENTA,
        &SIGPRESUPUESTOCOMPRA, &SIGPARTEENTRADA, &SIGPARTESALIDA, &SIGPARTETRANSFERENCIA,
        &SIGPARTEINVENTARIO, &SIGPARTEFABRICACION, &INIFACTURAVENTA, &INIFACTURACOMPRA,
        &INIALBARANVENTA, &INIALBARANCOMPRA, &SIGMOVIMIENTOCAJA, &SIGNUMCOMANDA,
        &SIGORDENREPARACION, &INIPEDIDOCLI, &INIPEDIDOCOM, &INIOFERTACOM, &INIOFERTACLI}) {
    *n = 1;
  }
  CRITERIOCAJA = 'N';
  Provincia->Limpiar();
  Pais->Limpiar();
  // claveCargada_ can keep its old code, since it is only looked at while this mark is on.
  filaCargada_ = false;
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

// Fills the object in the order fixed columns, optional runs, single columns, flags. A raise in
// the middle leaves the fields already read with their new values and the rest with their old
// ones.
void TSerie::LeerCampos(TDataSet* ds) {
  // A row read here from any dataset is no load by code (Consulta marks
  // its own once the row is read).
  filaCargada_ = false;
  // The columns every SERIE table has; a missing one raises.
  SERIE_ = ds->FieldByName("SERIE_").AsInteger();
  // PREFIJO and SUFIJO are each optional on their own: a missing PREFIJO does not stop SUFIJO from
  // being read, as it would within a GrupoOpcional.
  if (const auto* f = ds->FindField("PREFIJO")) PREFIJO = f->AsString();
  if (const auto* f = ds->FindField("SUFIJO")) SUFIJO = f->AsString();
  // LeerSN turns the stored text into a flag; the writes use EscribirSN for the way back.
  RECTIFICATIVA = LeerSN(ds->FieldByName("RECTIFICATIVA"));
  DESCRIPCION = ds->FieldByName("DESCRIPCION").AsString();
  NIF = ds->FieldByName("NIF").AsString();
  NOMBRE_FISCAL = ds->FieldByName("NOMBRE_FISCAL").AsString();
  NOMBRE_COMERCIAL = ds->FieldByName("NOMBRE_COMERCIAL").AsString();
  DIRECCION = ds->FieldByName("DIRECCION").AsString();
  POBLACION = ds->FieldByName("POBLACION").AsString();
  PROVINCIA = ds->FieldByName("PROVINCIA").AsString();
  // The writes take the province's name from the province object: it holds
  // the stored name, so that an update after a load keeps it.
  Provincia->Nombre = PROVINCIA;
  CPOSTAL = ds->FieldByName("CPOSTAL").AsString();
  TELEFONO1 = ds->FieldByName("TELEFONO1").AsString();
  TELEFONO2 = ds->FieldByName("TELEFONO2").AsString();
  FAX = ds->FieldByName("FAX").AsString();
  EMAIL = ds->FieldByName("EMAIL").AsString();
  WWW = ds->FieldByName("WWW").AsString();
  CTACON_VENTAS = ds->FieldByName("CTACON_VENTAS").AsString();
  CTACON_IVA_REP = ds->FieldByName("CTACON_IVA_REP").AsString();
  CTACON_RETENCIONES = ds->FieldByName("CTACON_RETENCIONES").AsString();
  SIGUIENTETICKET = ds->FieldByName("SIGUIENTETICKET").AsInteger();
  SIGUIENTEFACTURA = ds->FieldByName("SIGUIENTEFACTURA").AsInteger();

  // Purchase accounts, the other counters and first numbers, the fiscal
  // flags, province and country.
  {
    // One run for all these columns, so the order of the calls is part of the behaviour. With a
    // table that lacks SIGPEDIDOVENTA, the purchase accounts and the counters up to
    // SIGALBARANCOMPRA are read, while everything from SIGPEDIDOVENTA to IDDISPOSITIVO keeps its
    // former value, PROVINCIA_ and PAIS_ included. New columns are best read after the existing
    // ones.
    GrupoOpcional g(ds);
    for (const auto& [columna, campo] : CuentasCompraSerie()) g.Texto(columna, this->*campo);
    for (const auto& [columna, campo] : ContadoresSerie()) g.Entero(columna, this->*campo);
    g.Texto("REG_MERCANTIL", REG_MERCANTIL);
    // Read here but left out of ContadoresSerie, because Guardar has no parameter for it;
    // UpdateSigMovimientoCaja is what stores it.
    g.Entero("SIGMOVIMIENTOCAJA", SIGMOVIMIENTOCAJA);
    g.Marca("RETENCIONES", RETENCIONES);
    g.Marca("RetSobreTotal", RetSobreTotal);
    g.Marca("TASAS", TASAS);
    g.Marca("IMPESPECIALES", IMPESPECIALES);
    g.Texto("EAN13", EAN13);
    g.Entero("PROVINCIA_", Provincia->Codigo);
    // The province holds a country object of its own besides the one of the series. Reading into a
    // local first gives both the same code, or leaves both untouched when the run has already
    // ended.
    int32_t pais = 0;
    if (g.Entero("PAIS_", pais)) {
      Provincia->Pais->Codigo = pais;
      Pais->Codigo = pais;
    }
    g.Marca("FIELDORA", FIELDORA);
    g.Texto("IDDISPOSITIVO", IDDISPOSITIVO);
  }

  // Report formats and printers.
  {
    // A new object, because the first run may have stopped: a table without SIGORDENREPARACION
    // still gets its formats and printers read.
    GrupoOpcional g(ds);
    for (const auto& [columna, campo] : FormatosSerie()) g.Texto(columna, this->*campo);
  }

  // The first numbers of the customer and supplier offers, which the writes
  // store too: read them, so that an update after a load keeps them.
  {
    // A run of its own, so these two columns are read whether or not the earlier runs reached
    // their end.
    GrupoOpcional g(ds);
    g.Entero("INIOFERTACLI", INIOFERTACLI);
    g.Entero("INIOFERTACOM", INIOFERTACOM);
  }

  // Outside any run: its absence is accepted and affects no other column, but a failure to read it
  // is raised.
  if (const auto* f = ds->FindField("TEXTORGPD")) TEXTORGPD = f->AsString();
  // This column is required, unlike the optional ones just before it. Only the first character is
  // kept, so a stored "SX" would load as 'S' and be written back as "S".
  const std::string criterio = ds->FieldByName("CRITERIOCAJA").AsString();
  CRITERIOCAJA = criterio.empty() ? '\0' : criterio[0];

  // The flags change last, so a load that raised does not pass for a stored, unmodified series.
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TSerie::GetClave() { return Variant(SERIE_); }
// The loaded mark is left alone on purpose of the comparison in ConsultaContadores: after loading
// series 3 and setting the key to 5, claveCargada_ is 3 and SERIE_ is 5, so the next call loads
// the whole row.
void TSerie::SetClave(Variant clave) { SERIE_ = clave.ToInt(); }
std::string TSerie::GetDescripcion() { return DESCRIPCION; }
std::string TSerie::GetImagen() { return std::string(); }

}  // namespace qv::business
