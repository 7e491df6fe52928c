/*
 * Reads and writes kitchen displays as rows of MONITORCOCINA. LeerCampos first returns the object
 * to its defaults through Limpiar and then lays the row over them, so what the row leaves blank
 * falls back to a default. Save and Update take their SQL from one column list and their values
 * from one binding function, EnlazarMonitor. A new column therefore has to enter the list, the
 * binding and LeerCampos together. Both writes end in EjecutarEscritura.
 */
#include "business/pos/MonitorCocina.h"

#include <span>
#include <utility>

#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/pos/OperacionesTPV.h"
#include "business/treasury/Comun.h"

namespace qv::business {

namespace {

// Limpiar runs this on both fonts, and LeerCampos depends on it: a font stored without a name
// keeps exactly these values.
void FuentePorDefecto(qv::TFont& f) {
  f.Name = TMonitorCocina::kFuenteNombre;
  f.Size = TMonitorCocina::kFuenteTamano;
  f.Color = TMonitorCocina::kColorTextoVentana;
  f.Style.Clear();
}

}  // namespace

TMonitorCocina::TMonitorCocina() {
  Tabla = "MONITORCOCINA";
  CamposClave = "CODMON_";
  ClaveNumerica = 0;
  NombreObjeto = "Monitor Cocina";
  CodigoObjeto = "MONCOC";
  TablaRutas = "ARTMONITOR";
  // Limpiar gives the fonts their defaults and marks the monitor new. Called
  // here the override runs: the monitor part is already built.
  TMonitorCocina::Limpiar();
}

TMonitorCocina::~TMonitorCocina() = default;

TMonitorCocina& TMonitorCocina::operator=(const TMonitorCocina& o) {
  // Assigning a monitor to itself must stop here, because LimpiarArticulos below would free its
  // own routed articles.
  if (this == &o) return *this;
  Codigo = o.Codigo;
  Descripcion = o.Descripcion;
  Modo = o.Modo;
  AnchoComanda = o.AnchoComanda;
  TipoAviso = o.TipoAviso;
  PathSonidoAviso = o.PathSonidoAviso;
  TextoTtsAviso = o.TextoTtsAviso;
  UltHoraFinal = o.UltHoraFinal;
  FuenteCabecera.Assign(o.FuenteCabecera);
  FuenteContenido.Assign(o.FuenteContenido);
  LimpiarArticulos();
  return *this;
}

void TMonitorCocina::Limpiar() {
  Modo = 0;
  TipoAviso = 1;
  PathSonidoAviso.clear();
  TextoTtsAviso.clear();
  UltHoraFinal = 4;
  FuentePorDefecto(FuenteCabecera);
  FuentePorDefecto(FuenteContenido);
  TDispositivoSalida::Limpiar();
}

// Order width, preparation time and voice survive Limpiar, so the row has to set them here. The
// flags come last because Limpiar marks the monitor as new.
void TMonitorCocina::LeerCampos(TDataSet* dataset) {
  Limpiar();
  // The integer columns are narrowed to 16 bits to fit the fields, so their values have to stay
  // within -32768 to 32767.
  auto entero = [dataset](const char* columna) {
    return static_cast<int16_t>(dataset->FieldByName(columna).AsInteger());
  };
  Codigo = dataset->FieldByName("CODMON_").AsString();
  Descripcion = dataset->FieldByName("DESCMON").AsString();
  Modo = entero("MODO");
  AnchoComanda = entero("ANCHOCOMANDA");
  TipoAviso = entero("TIPOAVISO");
  PathSonidoAviso = dataset->FieldByName("PATHSONIDOAVISO").AsString();
  TextoTtsAviso = dataset->FieldByName("TEXTOTTSAVISO").AsString();
  MaxTiempoPreparacion = entero("MAXTIEMPOPREPARACION");
  IdxVoice = entero("IDXVOICE");
  UltHoraFinal = entero("ULTHORAFINAL");
  if (UltHoraFinal < 1) UltHoraFinal = 4;
  // The name column decides for the whole font: when it is empty, the stored colour and size are
  // ignored too.
  auto fuente = [dataset](qv::TFont& f, const char* nombre, const char* color, const char* tamano) {
    const std::string n = dataset->FieldByName(nombre).AsString();
    if (n.empty()) return;
    f.Name = n;
    f.Color = dataset->FieldByName(color).AsInteger();
    f.Size = dataset->FieldByName(tamano).AsInteger();
    f.Style.Clear();
  };
  fuente(FuenteCabecera, "HEADERFONTNAME", "HEADERFONTCOLOR", "HEADERFONTSIZE");
  fuente(FuenteContenido, "CONTENTFONTNAME", "CONTENTFONTCOLOR", "CONTENTFONTSIZE");
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

namespace {

// Serves both Save and Update, whose parameters carry the column names. Each entry of
// kColumnasMonitor needs its value set here.
void EnlazarMonitor(TIBSQL* sql, const TMonitorCocina& m) {
  sql->ParamByName("CODMON_").SetString(m.Codigo);
  sql->ParamByName("DESCMON").SetString(m.Descripcion);
  sql->ParamByName("MODO").SetSmallInt(m.Modo);
  sql->ParamByName("ANCHOCOMANDA").SetSmallInt(m.AnchoComanda);
  sql->ParamByName("TIPOAVISO").SetSmallInt(m.TipoAviso);
  sql->ParamByName("PATHSONIDOAVISO").SetString(m.PathSonidoAviso);
  sql->ParamByName("TEXTOTTSAVISO").SetString(m.TextoTtsAviso);
  sql->ParamByName("MAXTIEMPOPREPARACION").SetSmallInt(m.MaxTiempoPreparacion);
  sql->ParamByName("IDXVOICE").SetSmallInt(m.IdxVoice);
  sql->ParamByName("ULTHORAFINAL").SetSmallInt(m.UltHoraFinal);
  // Prefix and suffix make up the parameter name: HEADERFONT and SIZE give HEADERFONTSIZE.
  for (auto [prefijo, fuente] : {std::pair<const char*, const qv::TFont*>{"HEADERFONT", &m.FuenteCabecera},
                                 {"CONTENTFONT", &m.FuenteContenido}}) {
    const std::string p = prefijo;
    sql->ParamByName(p + "NAME").SetString(fuente->Name);
    sql->ParamByName(p + "COLOR").SetInteger(static_cast<int32_t>(fuente->Color));
    sql->ParamByName(p + "SIZE").SetSmallInt(static_cast<int16_t>(fuente->Size));
  }
}

// The key first, then the columns an update rewrites.
constexpr const char* kColumnasMonitor[] = {
    "CODMON_", "DESCMON", "MODO", "ANCHOCOMANDA", "TIPOAVISO", "PATHSONIDOAVISO", "TEXTOTTSAVISO",
    "MAXTIEMPOPREPARACION", "IDXVOICE", "ULTHORAFINAL", "HEADERFONTNAME", "HEADERFONTCOLOR", "HEADERFONTSIZE",
    "CONTENTFONTNAME", "CONTENTFONTCOLOR", "CONTENTFONTSIZE"};

}  // namespace

int32_t TMonitorCocina::Save(TIBSQL* sql) {
  const auto texto = TextoInsertTPV("MONITORCOCINA", kColumnasMonitor);
  SetSQL(sql, {texto[0] + " " + texto[1]});
  EnlazarMonitor(sql, *this);
  return EjecutarEscritura(*this, sql, 0);
}

int32_t TMonitorCocina::Update(TIBSQL* sql) {
  // subspan(1) drops CODMON_, the first entry, from the SET list. The key serves only to find the
  // row, so an update cannot rename a monitor.
  SetSQL(sql, {"UPDATE MONITORCOCINA SET " + ListaSetTPV(std::span(kColumnasMonitor).subspan(1)) +
               " WHERE CODMON_ = :CODMON_"});
  EnlazarMonitor(sql, *this);
  return EjecutarEscritura(*this, sql, 1);
}

bool TMonitorCocina::BuscarCodigo(TIBQuery* query, bool porDescripcion) {
  return porDescripcion ? BuscarCodigoEn(query, "MONITORCOCINA", "CODMON_", "DESCMON", Descripcion)
                        : BuscarCodigoEn(query, "MONITORCOCINA", "CODMON_", "CODMON_", Codigo);
}

}  // namespace qv::business
