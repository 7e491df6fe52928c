#include "business/commercial/Oferta.h"

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Marca.h"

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
