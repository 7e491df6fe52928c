#include "business/commercial/Oferta.h"

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Marca.h"
#include "business/framework/Sentencia.h"

namespace qv::business {

namespace {

qv::TDateTime FinDelDia() { return qv::EncodeTime(23, 59, 59); }

}  // namespace

TOferta::TOferta() : FechaIni(qv::Now()), FechaFin(FechaIni), HoraFin(FinDelDia()) {
  Tabla = "OFERTA";
  CamposClave = "OFERTA_";
  ClaveNumerica = 1;
}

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
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

Variant TOferta::GetClave() { return Variant(Codigo); }

void TOferta::SetClave(Variant clave) { Codigo = clave.ToInt(); }

std::string TOferta::GetDiaSemana() const {
  std::string dias;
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
    Horarios.Add(h);
    h->Desde = query->FieldByName("DESDE").AsDateTime();
    h->Hasta = query->FieldByName("HASTA").AsDateTime();
    query->Next();
  }
  const int32_t filas = query->RecordCount();
  query->Close();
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

  LimpiarSubfamilias();
  LimpiarMarcas();
  LimpiarArticulos();
  LimpiarHorario();

  query->SQL().Clear();
  query->SQL().Add(std::string("SELECT O.OFERTA_, O.TIPO, O.SUBFAMILIA, S.NOMBRE AS SUBFNOM, "
                               "O.ARTICULO, A.NOMBRE AS NOMART, O.MARCA_, M.MARCA AS NOMBRE_MARCA") +
                   (conAplicaDto ? ", O.APLICADTO" : ""));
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
  Tipo = tipoDeLaClase;
  if (auto* f = dataset->FindField("TIPO_")) Tipo = f->AsInteger();
  if (auto* f = dataset->FindField("FECHAINI")) FechaIni = f->AsDateTime();
  if (auto* f = dataset->FindField("HORAINI")) HoraIni = f->AsDateTime();
  if (auto* f = dataset->FindField("FECHAFIN")) FechaFin = f->AsDateTime();
  if (auto* f = dataset->FindField("HORAFIN")) HoraFin = f->AsDateTime();
  if (auto* f = dataset->FindField("CODIGO_PROMOCION")) CodigoPromocion = f->AsString();
}

void TOferta::LeerIndicadores(TDataSet* dataset) {
  if (auto* f = dataset->FindField("SINCRONIZADO")) Sincronizado = LeerSN(*f);
  if (auto* f = dataset->FindField("ACUMULA_POR_ART")) AcumulaPorArt = LeerSN(*f);
  if (auto* f = dataset->FindField("TEXTO_MAILING")) TextoMailing = f->AsString();
  if (auto* f = dataset->FindField("ENVIADA")) Enviada = LeerSN(*f);
}

void TOferta::LeerDiasSemana(TDataSet* dataset) {
  if (auto* f = dataset->FindField("DIASEMANA")) SetDiaSemana(f->AsString());
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

}  // namespace qv::business
