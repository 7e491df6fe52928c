/*
 * Stores, loads and checks what the offer kinds have in common. A kind's insert runs through
 * GuardarOferta: conflict test, OFERTA row, time windows, kind row, scope rows. A rewrite runs
 * through ActualizarOferta, which first asks whether document lines carry the offer, and a load
 * through ConsultarOferta, which hands the joined row to the kind's LeerCampos. The statements
 * share the caller's TIBSQL or TIBQuery, so each step closes it and replaces its text before
 * binding. Codigo ties the rows of the tables together and must be set before any of these calls.
 */
#include "business/commercial/Oferta.h"

#include <cmath>
#include <utility>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Marca.h"
#include "business/commercial/NumeroLibre.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/commercial/Carga.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

namespace {

// A TDateTime counts in days, so this is 86399/86400 of a day, one second short of the next
// midnight.
qv::TDateTime FinDelDia() { return qv::EncodeTime(23, 59, 59); }

}  // namespace

// FechaFin copies FechaIni instead of reading the clock again, so both hold the same instant. This
// relies on FechaIni being declared before FechaFin in the class, as members are initialised in
// that order.
TOferta::TOferta() : FechaIni(qv::Now()), FechaFin(FechaIni), HoraFin(FinDelDia()) {
  Tabla = "OFERTA";
  CamposClave = "OFERTA_";
  ClaveNumerica = 1;
}

// Defaulted here and not in the header, where the article, brand and subfamily classes are only
// declared: destroying the lists that own them needs the full types included above.
TOferta::~TOferta() = default;

void TOferta::Limpiar() {
  Codigo = 0;
  FechaIni = qv::Now();
  FechaFin = FechaIni;
  HoraIni = 0;
  HoraFin = FinDelDia();
  CodigoPromocion.clear();
  DiaSemana.fill(true);
  LimpiarArticulos();
  LimpiarSubfamilias();
  LimpiarMarcas();
  LimpiarHorario();
  TextoMailing.clear();
  Enviada = false;
  AcumulaPorArt = true;
  Sincronizado = false;
  FijarEstados(*this, 1, 0, 0);
}

Variant TOferta::GetClave() { return Variant(Codigo); }

void TOferta::SetClave(Variant clave) { Codigo = clave.ToInt(); }

std::string TOferta::GetDiaSemana() const {
  std::string dias;
  // Index 0 is Monday, so an offer that rests at the weekend gives "1111100". SetDiaSemana reads
  // the same layout back.
  for (bool d : DiaSemana) dias += d ? '1' : '0';
  return dias;
}

void TOferta::SetDiaSemana(const std::string& dias) {
  for (size_t i = 0; i < DiaSemana.size() && i < dias.size(); ++i) DiaSemana[i] = dias[i] == '1';
}

void TOferta::LimpiarArticulos() { Articulos.Clear(); }
void TOferta::LimpiarSubfamilias() { Subfamilias.Clear(); }
void TOferta::LimpiarMarcas() { Marcas.Clear(); }
void TOferta::LimpiarHorario() { Horarios.Clear(); }

int32_t TOferta::CargarHorario(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT *");
  query->SQL().Add("FROM OFERTAHORARIO");
  query->SQL().Add("WHERE oferta_ = :OFERTA_");
  query->SQL().Add("ORDER BY DESDE,HASTA");
  query->ParamByName("OFERTA_").SetString(std::to_string(Codigo));
  Abrir(query);
  query->First();
  while (!query->Eof()) {
    auto* h = new THorarioOferta;
    // The window joins the owning list before its fields are read, so an exception while reading
    // does not leak it.
    Horarios.Add(h);
    h->Desde = query->FieldByName("DESDE").AsDateTime();
    h->Hasta = query->FieldByName("HASTA").AsDateTime();
    query->Next();
  }
  const int32_t filas = query->RecordCount();
  query->Close();
  return filas;
}

// Called once the OFERTA row has been written, since the windows belong to it. An empty list
// writes nothing.
void TOferta::InsertarHorario(TIBSQL* sql) {
  for (const THorarioOferta* h : Horarios) {
    sql->Close();
    sql->SQL().Clear();
    sql->SQL().Add("INSERT INTO OFERTAHORARIO (OFERTA_, DESDE, HASTA) VALUES (:OFERTA_, :DESDE, :HASTA)");
    sql->ParamByName("OFERTA_").SetInteger(Codigo);
    sql->ParamByName("DESDE").SetTime(h->Desde);
    sql->ParamByName("HASTA").SetTime(h->Hasta);
    Ejecutar(sql);
  }
}

void TOferta::EliminarHorario(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("DELETE FROM OFERTAHORARIO WHERE OFERTA_ = :OFERTA_");
  sql->ParamByName("OFERTA_").SetInteger(Codigo);
  Ejecutar(sql);
}

// UNION merges the numbers of the three tables and drops repeats, and ORDER BY 1 gives the
// ascending order that PrimerNumeroLibre depends on. With 1 and 3 in one table, 2 in another and 5
// in the third, the result is 4.
Variant TOferta::NuevoCodigo(TIBQuery* query) {
  static constexpr int32_t kMaximo = 9999;
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT OFERTA_XY.oferta_ FROM OFERTA_XY");
  query->SQL().Add("UNION");
  query->SQL().Add("SELECT OFERTA_VOL.oferta_");
  query->SQL().Add("FROM OFERTA_VOL");
  query->SQL().Add("UNION");
  query->SQL().Add("SELECT OFERTA_DTO.oferta_");
  query->SQL().Add("FROM OFERTA_DTO");
  query->SQL().Add("ORDER BY 1");
  return Variant(PrimerNumeroLibre(query, kMaximo, "oferta"));
}

namespace {

// An empty list answers false for any code. An offer without scope entries therefore includes
// nothing by these tests, and a caller that takes it as unrestricted has to check for empty lists
// itself.
template <typename T>
bool TieneCodigo(const TObjectList<T>& lista, const std::string& codigo) {
  for (const T* e : lista) {
    if (e->Codigo == codigo) return true;
  }
  return false;
}

}  // namespace

bool TOferta::IncluyeArticulo(const std::string& codigo) const { return TieneCodigo(Articulos, codigo); }
bool TOferta::IncluyeSubfamilia(const std::string& codigo) const {
  return TieneCodigo(Subfamilias, codigo);
}
bool TOferta::IncluyeMarca(const std::string& codigo) const { return TieneCodigo(Marcas, codigo); }

bool TOferta::EnHorario(qv::TDateTime momento) const {
  if (Horarios.Empty()) return true;
  // The whole part is the day and the fraction the time: 45000.75 leaves 0.75, which is 18:00.
  const qv::TDateTime hora = momento - std::floor(momento);
  // Times compare at the millisecond, as the database stores them.
  const auto ms = [](qv::TDateTime t) { return std::llround((t - std::floor(t)) * 86400000.0); };
  for (const THorarioOferta* h : Horarios) {
    // Rounding to whole milliseconds absorbs the floating-point residue left by removing the day.
    // A window ending at 18:00 becomes 64800000 ms, which still accepts 18:00:00.000 and rejects
    // one millisecond later.
    if (ms(h->Desde) <= ms(hora) && ms(hora) <= ms(h->Hasta)) return true;
  }
  return false;
}

bool TOferta::EstaAplicada(TIBQuery* query) {
  static constexpr const char* kTablas[] = {"LINEASALIDA",         "LINEAVENTA",
                                            "LINEAFACTURA",        "LINEAVENTA_APARCADO",
                                            "LINEAVENTA_RESERVADO", "LINEAVENTA_TEMP",
                                            "LINEACOMANDA"};
  for (const char* tabla : kTablas) {
    query->Close();
    query->SQL().Clear();
    query->SQL().Add(std::string("SELECT COUNT(*) AS VECES_APLICADA FROM ") + tabla +
                     " WHERE OFERTA_=:OFERTA_");
    query->ParamByName("OFERTA_").SetString(std::to_string(Codigo));
    bool usada = false;
    if (Abrir(query) > 0) {
      query->First();
      // COUNT(*) returns a row even when nothing matches, so the value has to be read; the record
      // count alone would report every offer as applied.
      usada = query->FieldByName("VECES_APLICADA").AsInteger() > 0;
    }
    query->Close();
    if (usada) return true;
  }
  return false;
}

// Builds one statement over the three kind tables and asks whether it returns any row. Codes are
// compared column by column, so an offer on an article does not match one on that article's brand.
// Another offer whose scope row names nothing has NULL in these columns and does not match either.
bool TOferta::EntraEnConflicto(TIBQuery* query) {
  // Without this return the filter below would become "AND ()", which is not valid SQL.
  if (Articulos.Empty() && Marcas.Empty() && Subfamilias.Empty()) return false;
  std::vector<std::pair<std::string, std::string>> valores;  // parameter, code
  std::string filtro;
  // Adds one IN list to the filter and notes each parameter with its code for later binding. Two
  // articles give "D.ARTICULO IN (:ART0, :ART1)"; an empty list adds nothing. The prefixes differ
  // so that the names of the three lists cannot collide.
  const auto lista = [&](const char* columna, const char* prefijo, const auto& entradas) {
    if (entradas.Empty()) return;
    std::string nombres;
    int n = 0;
    for (const auto* e : entradas) {
      const std::string nombre = std::string(prefijo) + std::to_string(n++);
      nombres += (nombres.empty() ? ":" : ", :") + nombre;
      valores.emplace_back(nombre, e->Codigo);
    }
    if (!filtro.empty()) filtro += " OR ";
    filtro += std::string(columna) + " IN (" + nombres + ")";
  };
  lista("D.ARTICULO", "ART", Articulos);
  lista("D.MARCA_", "MAR", Marcas);
  lista("D.SUBFAMILIA", "SUB", Subfamilias);
  // The parentheses keep the ORs together; without them a brand or subfamily match would bypass
  // the join, the validity dates and the exclusion of the offer itself.
  filtro = "AND (" + filtro + ")";

  query->Close();
  query->SQL().Clear();
  bool primera = true;
  for (const char* tabla : {"OFERTA_DTO", "OFERTA_VOL", "OFERTA_XY"}) {
    if (!primera) query->SQL().Add("UNION");
    primera = false;
    query->SQL().Add(std::string("SELECT O.OFERTA_ FROM ") + tabla +
                     " O JOIN OFERTADETALLE D ON D.OFERTA_=O.OFERTA_ AND D.TIPO_=O.TIPO_ ");
    // Leaving out the offer's own number lets a stored offer be updated without conflicting with
    // itself. For a validity from day 10 to day 20, an offer from 5 to 15 matches the first date
    // test and one from 12 to 30 the second.
    query->SQL().Add(
        "WHERE O.OFERTA_<>:OFERTA_ AND ((O.FECHAINI<:INICIO AND O.FECHAFIN>:INICIO) OR "
        "(O.FECHAINI>=:INICIO AND O.FECHAINI<=:FIN)) ");
    query->SQL().Add(filtro);
  }
  query->ParamByName("OFERTA_").SetString(std::to_string(Codigo));
  query->ParamByName("INICIO").SetDate(FechaIni);
  query->ParamByName("FIN").SetDate(FechaFin);
  // Binding waits until the text is complete, because the parameters come from it. The filter
  // appears in each of the three SELECTs, yet a name is bound once.
  for (const auto& [nombre, codigo] : valores) query->ParamByName(nombre).SetString(codigo);
  const bool conflicto = Abrir(query) > 0;
  query->Close();
  return conflicto;
}

void TOferta::ComprobarConflicto(TIBSQL* sql) {
  // Uses the statement's own transaction, so the test also sees changes made there and not yet
  // committed.
  TIBQuery query(sql->Database(), sql->Transaction());
  if (EntraEnConflicto(&query)) {
    throw qv::Exception(
        "ESTA OFERTA ENTRA EN CONFLICTO CON ALGUNA OTRA.\n"
        "REVISE CONFIGURACIÓN DE ARTÍCULOS, MARCAS, SUBFAMILIAS Y VALIDEZ!");
  }
}

// Shared by Save and Update, so both statements have to name the same six parameters.
void TOferta::EnlazarOferta(TIBSQL* sql) const {
  sql->ParamByName("OFERTA_").SetInteger(Codigo);
  sql->ParamByName("TIPO_").SetInteger(Tipo);
  BindNullIfEmpty(sql->ParamByName("CODIGO_PROMOCION"), CodigoPromocion);
  sql->ParamByName("ACUMULA_POR_ART").SetString(EscribirSN(AcumulaPorArt));
  sql->ParamByName("TEXTO_MAILING").SetString(TextoMailing);
  sql->ParamByName("ENVIADA").SetString(EscribirSN(Enviada));
}

int32_t TOferta::Save(TIBSQL* sql) {
  ComprobarConflicto(sql);
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("INSERT INTO OFERTA (OFERTA_, TIPO_, CODIGO_PROMOCION, ACUMULA_POR_ART, TEXTO_MAILING, ENVIADA) ");
  sql->SQL().Add("VALUES (:OFERTA_, :TIPO_, :CODIGO_PROMOCION, :ACUMULA_POR_ART, :TEXTO_MAILING, :ENVIADA)");
  EnlazarOferta(sql);
  // The count is taken here, before the same statement object is reused for the windows.
  const int32_t filas = Ejecutar(sql);
  InsertarHorario(sql);
  return filas;
}

int32_t TOferta::Update(TIBSQL* sql) {
  ComprobarConflicto(sql);
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("UPDATE OFERTA SET TIPO_=:TIPO_, CODIGO_PROMOCION=:CODIGO_PROMOCION, ACUMULA_POR_ART=:ACUMULA_POR_ART, ");
  sql->SQL().Add("TEXTO_MAILING=:TEXTO_MAILING, ENVIADA=:ENVIADA WHERE OFERTA_=:OFERTA_");
  EnlazarOferta(sql);
  const int32_t filas = Ejecutar(sql);
  // The stored windows are replaced by the list, not compared with it. Horarios must hold the
  // complete set before an update, as a window missing from the list is lost.
  EliminarHorario(sql);
  InsertarHorario(sql);
  return filas;
}

int32_t TOferta::Eliminar(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("DELETE FROM OFERTA WHERE oferta_ = :oferta_");
  sql->ParamByName("oferta_").SetInteger(Codigo);
  const int32_t filas = Ejecutar(sql);
  FijarEstados(*this, 0, 0, 1);
  return filas;
}

int32_t TOferta::EliminarDetalle(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("DELETE FROM OFERTADETALLE WHERE OFERTA_ = :OFERTA_");
  sql->ParamByName("OFERTA_").SetInteger(Codigo);
  const int32_t filas = Ejecutar(sql);
  FijarEstados(*this, 0, 0, 1);
  return filas;
}

std::string TOferta::TextoTipo() const {
  switch (Tipo) {
    case kTipoDto:
      return "DTO";
    case kTipoXY:
      return "XY";
    case kTipoVol:
      return "VOL";
    default:
      return std::string();
  }
}

// The lambda comienzo prepares a row and binds what the rows have in common; fila adds the one
// code that the row names. A subfamily with conAplicaDto ends in "VALUES (:OFERTA_, :TIPO,
// :SUBFAMILIA, NULL, NULL, :TIPO_, :APLICADTO)".
void TOferta::InsertarFilasDetalle(TIBSQL* sql, const std::string& tipoTexto, bool conAplicaDto) {
  const auto comienzo = [&](const std::string& sqlFila) {
    sql->Close();
    sql->SQL().Clear();
    sql->SQL().Add(sqlFila);
    sql->ParamByName("OFERTA_").SetInteger(Codigo);
    sql->ParamByName("TIPO").SetString(tipoTexto);
    sql->ParamByName("TIPO_").SetInteger(Tipo);
  };
  if (Subfamilias.Empty() && Marcas.Empty() && Articulos.Empty()) {
    // This row leaves APLICADTO out whatever conAplicaDto says, so the column takes its default.
    // The three loops below then have nothing to write.
    comienzo("INSERT INTO OFERTADETALLE (OFERTA_, TIPO, SUBFAMILIA, ARTICULO, MARCA_, TIPO_) "
             "VALUES (:OFERTA_, :TIPO, NULL, NULL, NULL, :TIPO_)");
    Ejecutar(sql);
  }
  const std::string columnas = conAplicaDto ? ", TIPO_, APLICADTO) VALUES (:OFERTA_, :TIPO, "
                                            : ", TIPO_) VALUES (:OFERTA_, :TIPO, ";
  const std::string fin = conAplicaDto ? ", :TIPO_, :APLICADTO)" : ", :TIPO_)";
  const std::string inicio = "INSERT INTO OFERTADETALLE (OFERTA_, TIPO, SUBFAMILIA, ARTICULO, MARCA_";
  const auto fila = [&](const std::string& valores, const char* parametro, const TObjetoGestion& e,
                        const std::string& codigo) {
    comienzo(inicio + columnas + valores + fin);
    sql->ParamByName(parametro).SetString(codigo);
    // Dato1 is reduced to a mark of 1 or 0, so a value of 5 is stored as 1.
    if (conAplicaDto) sql->ParamByName("APLICADTO").SetSmallInt(e.Dato1 > 0 ? 1 : 0);
    Ejecutar(sql);
  };
  // The three fragments follow the column order SUBFAMILIA, ARTICULO, MARCA_; a change to the
  // order in inicio has to be made in each of them.
  for (const TSubFamilia* e : Subfamilias) fila(":SUBFAMILIA, NULL, NULL", "SUBFAMILIA", *e, e->Codigo);
  for (const TMarca* e : Marcas) fila("NULL, NULL, :MARCA_", "MARCA_", *e, e->Codigo);
  for (const TArticulo* e : Articulos) fila("NULL, :ARTICULO, NULL", "ARTICULO", *e, e->Codigo);
}

void TOferta::InsertarDetalle(TIBSQL* sql) { InsertarFilasDetalle(sql, TextoTipo(), true); }

// Touches one column and skips the conflict test. As the member Enviada stays as it was, a later
// Update from this object writes the member's value over the column.
int32_t TOferta::MarcarEnviada(TIBSQL* sql, bool enviada) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("UPDATE OFERTA SET ENVIADA=:ENVIADA");
  sql->SQL().Add("WHERE OFERTA_=:OFERTA_");
  sql->ParamByName("OFERTA_").SetInteger(Codigo);
  sql->ParamByName("ENVIADA").SetString(EscribirSN(enviada));
  return Ejecutar(sql);
}

// The dates may carry a time of day, as Now() sets them, and are bound as dates; the hours are
// bound apart as times. Each kind's insert and update text must name all eight parameters.
void TOferta::EnlazarComunes(TIBSQL* sql) const {
  sql->ParamByName("OFERTA_").SetInteger(Codigo);
  sql->ParamByName("FECHAINI").SetDate(FechaIni);
  sql->ParamByName("HORAINI").SetTime(HoraIni);
  sql->ParamByName("FECHAFIN").SetDate(FechaFin);
  sql->ParamByName("HORAFIN").SetTime(HoraFin);
  sql->ParamByName("SINCRONIZADO").SetString(EscribirSN(Sincronizado));
  sql->ParamByName("TIPO_").SetInteger(Tipo);
  sql->ParamByName("DIASEMANA").SetString(GetDiaSemana());
}

int32_t TOferta::GuardarOferta(TIBSQL* sql, const std::string& sqlInsert,
                               void (*enlazar)(TIBSQL*, const TOferta&), bool conAplicaDto) {
  // The qualified name bypasses virtual dispatch: a kind's Save that calls this method would
  // otherwise call itself without end.
  TOferta::Save(sql);
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(sqlInsert);
  EnlazarComunes(sql);
  // A plain function pointer carries no state, so the offer travels as an argument. It binds the
  // columns that EnlazarComunes does not know.
  enlazar(sql, *this);
  const int32_t filas = Ejecutar(sql);
  InsertarFilasDetalle(sql, TextoTipo(), conAplicaDto);
  FijarEstados(*this, 0, 0, 0);
  return filas;
}

int32_t TOferta::ActualizarOferta(TIBSQL* sql, const std::string& sqlUpdate,
                                  void (*enlazar)(TIBSQL*, const TOferta&)) {
  bool aplicada;
  {
    // The inner block destroys the query before any of the writes below begin.
    TIBQuery query(sql->Database(), sql->Transaction());
    aplicada = EstaAplicada(&query);
  }
  int32_t filas = 0;
  if (aplicada) {
    // On this path the OFERTA row that the document lines name is never deleted.
    TOferta::Update(sql);
    sql->Close();
    sql->SQL().Clear();
    sql->SQL().Add(sqlUpdate);
    EnlazarComunes(sql);
    enlazar(sql, *this);
    filas = Ejecutar(sql);
    // Both calls are virtual, so a kind can decide how its scope rows are removed and written. The
    // scope lists must be complete here, since they replace the stored rows.
    EliminarDetalle(sql);
    InsertarDetalle(sql);
  } else {
    Eliminar(sql);
    // Dispatches to the kind's Save, so the kind row and scope rows are stored again after the
    // deletion.
    filas = Save(sql);
  }
  FijarEstados(*this, 0, 0, 1);
  return filas;
}

int32_t TOferta::ConsultarOferta(TIBQuery* query, const std::string& sqlOferta,
                                 bool conAplicaDto) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add(sqlOferta);
  query->ParamByName("OFERTA_").SetString(std::to_string(Codigo));
  if (Abrir(query) == 0) {
    query->Close();
    return 0;
  }
  query->First();
  LeerCampos(query);
  int32_t resultado = query->RecordCount();
  query->Close();

  // Cleared only once the offer is known to exist, so a failed lookup leaves the object as it was.
  // CargarHorario appends, so without this a second load would double the windows.
  LimpiarSubfamilias();
  LimpiarMarcas();
  LimpiarArticulos();
  LimpiarHorario();

  query->SQL().Clear();
  query->SQL().Add(std::string("SELECT O.OFERTA_, O.TIPO, O.SUBFAMILIA, S.NOMBRE AS SUBFNOM, "
                               "O.ARTICULO, A.NOMBRE AS NOMART, O.MARCA_, M.MARCA AS NOMBRE_MARCA") +
                   (conAplicaDto ? ", O.APLICADTO" : ""));
  // Outer joins are needed because a scope row leaves at least two of the three codes NULL; inner
  // joins would drop it. They also keep an entry whose catalogue row is gone, with an empty name.
  query->SQL().Add(
      "FROM OFERTADETALLE O LEFT OUTER JOIN SUBFAMILIA S ON O.SUBFAMILIA=S.SUBFAMILIA_ "
      "LEFT OUTER JOIN ARTICULO A ON O.ARTICULO=A.ARTICULO_ "
      "LEFT OUTER JOIN MARCA M ON M.MARCA_=O.MARCA_");
  query->SQL().Add("WHERE O.oferta_ = :OFERTA_");
  query->ParamByName("OFERTA_").SetString(std::to_string(Codigo));
  if (Abrir(query) == 0) {
    query->Close();
    return 1;
  }
  query->First();
  while (!query->Eof()) {
    const uint32_t aplicaDto =
        conAplicaDto ? static_cast<uint32_t>(query->FieldByName("APLICADTO").AsInteger()) : 0;
    const std::string subfamilia = query->FieldByName("SUBFAMILIA").AsString();
    const std::string articulo = query->FieldByName("ARTICULO").AsString();
    const std::string marca = query->FieldByName("MARCA_").AsString();
    // The three tests are independent and add to separate lists. The row that names nothing adds
    // no entry but still counts, so an offer without scope entries gives 1 and three empty lists.
    if (!subfamilia.empty()) {
      auto* e = new TSubFamilia;
      Subfamilias.Add(e);
      e->Codigo = subfamilia;
      e->Nombre = query->FieldByName("SUBFNOM").AsString();
      if (conAplicaDto) e->Dato1 = aplicaDto;
    }
    if (!articulo.empty()) {
      auto* e = new TArticulo;
      Articulos.Add(e);
      e->Codigo = articulo;
      e->Nombre = query->FieldByName("NOMART").AsString();
      if (conAplicaDto) e->Dato1 = aplicaDto;
    }
    if (!marca.empty()) {
      auto* e = new TMarca;
      Marcas.Add(e);
      e->Codigo = marca;
      e->Nombre = query->FieldByName("NOMBRE_MARCA").AsString();
      if (conAplicaDto) e->Dato1 = aplicaDto;
    }
    query->Next();
  }
  resultado = query->RecordCount();
  query->Close();
  CargarHorario(query);
  return resultado;
}

void TOferta::LeerInicio(TDataSet* dataset, int32_t tipoDeLaClase) {
  Codigo = dataset->FieldByName("OFERTA_").AsInteger();
  // The class's number is only the fallback; a TIPO_ column in the row replaces it.
  Tipo = tipoDeLaClase;
  if (auto* f = dataset->FindField("TIPO_")) Tipo = f->AsInteger();
  if (auto* f = dataset->FindField("FECHAINI")) FechaIni = f->AsDateTime();
  if (auto* f = dataset->FindField("HORAINI")) HoraIni = f->AsDateTime();
  if (auto* f = dataset->FindField("FECHAFIN")) FechaFin = f->AsDateTime();
  if (auto* f = dataset->FindField("HORAFIN")) HoraFin = f->AsDateTime();
  if (auto* f = dataset->FindField("CODIGO_PROMOCION")) CodigoPromocion = f->AsString();
}

// A column the row lacks leaves its member untouched, so an object read twice can keep a value
// from the earlier row.
void TOferta::LeerIndicadores(TDataSet* dataset) {
  if (auto* f = dataset->FindField("SINCRONIZADO")) Sincronizado = LeerSN(*f);
  if (auto* f = dataset->FindField("ACUMULA_POR_ART")) AcumulaPorArt = LeerSN(*f);
  if (auto* f = dataset->FindField("TEXTO_MAILING")) TextoMailing = f->AsString();
  if (auto* f = dataset->FindField("ENVIADA")) Enviada = LeerSN(*f);
}

void TOferta::LeerDiasSemana(TDataSet* dataset) {
  if (auto* f = dataset->FindField("DIASEMANA")) SetDiaSemana(f->AsString());
  // Belongs at the end of a kind's row reading, since it marks the object as loaded.
  FijarEstados(*this, 0, 0, 1);
}

}  // namespace qv::business
