// TOferta: the common base of the ERP's sales offers (a row of OFERTA with
// its scope entries of OFERTADETALLE, its time windows of OFERTAHORARIO and
// the validity period of its kind table), and THorarioOferta, one time window
// within the day. The concrete kinds (discount, volume, X for Y) are in
// OfertaDto.h; the base itself reads no row.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "business/framework/ObjectList.h"
#include "business/framework/ObjetoGestion.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

class TArticulo;
class TDocumentoVenta;
class TMarca;
class TSubFamilia;

// A time window of an offer: both ends are times of day (OFERTAHORARIO).
struct THorarioOferta {
  qv::TDateTime Desde = 0;  // DESDE
  qv::TDateTime Hasta = 0;  // HASTA
};

class TOferta : public TObjetoGestion {
 public:
  // Offer kinds, as TIPO_ numbers them everywhere.
  static constexpr int32_t kTipoDto = 1;
  static constexpr int32_t kTipoXY = 2;
  static constexpr int32_t kTipoVol = 3;

  TOferta();
  // Frees the scope entries and the time windows.
  ~TOferta() override;
  TOferta(const TOferta&) = delete;
  TOferta& operator=(const TOferta&) = delete;

  bool Sincronizado = false;  // SINCRONIZADO of the kind table, 'S'/'N'
  int32_t Tipo = 0;           // TIPO_: 1 discount, 2 X for Y, 3 volume
  std::string CodigoPromocion;  // CODIGO_PROMOCION
  bool AcumulaPorArt = true;    // ACUMULA_POR_ART, 'S'/'N'
  std::string TextoMailing;     // TEXTO_MAILING
  bool Enviada = false;         // ENVIADA, 'S'/'N'
  // Days of the week on which the offer holds, Monday first (DIASEMANA).
  std::array<bool, 7> DiaSemana{true, true, true, true, true, true, true};
  // Scope entries: each carries its code and name, and its APLICADTO mark
  // in Dato1. The offer owns them.
  TObjectList<TSubFamilia> Subfamilias;
  TObjectList<TArticulo> Articulos;
  TObjectList<TMarca> Marcas;
  // Time windows within the day, owned.
  TObjectList<THorarioOferta> Horarios;
  int32_t Codigo = 0;           // OFERTA_
  qv::TDateTime FechaIni = 0;   // FECHAINI (a date); now after construction
  qv::TDateTime FechaFin = 0;   // FECHAFIN (a date); now after construction
  qv::TDateTime HoraIni = 0;    // HORAINI (a time)
  qv::TDateTime HoraFin = 0;    // HORAFIN (a time); 23:59:59 after construction
  // Grouping references of the X-for-Y application; not owned.
  TArticulo* ArticuloAplicar = nullptr;
  TSubFamilia* SubfamiliaAplicar = nullptr;

  // Back to a new offer: number 0, validity from now to now, 00:00:00 to
  // 23:59:59, every weekday, no scope and no time windows, empty texts,
  // accumulating, not sent, not synchronised. Tipo and the two grouping
  // references stay.
  void Limpiar() override;
  Variant GetClave() override;  // Codigo as an integer
  void SetClave(Variant clave) override;

  void SetCodigo(int32_t v) { Codigo = v; }
  void SetTipo(int32_t v) { Tipo = v; }
  void SetCodigoPromocion(const std::string& v) { CodigoPromocion = v; }
  // Seven characters from Monday, '1' on and '0' off.
  std::string GetDiaSemana() const;
  // Day i takes character i+1 ('1' on, anything else off), up to the
  // seventh; days past the end of a shorter text keep their values.
  void SetDiaSemana(const std::string& dias);

  void LimpiarArticulos();
  void LimpiarSubfamilias();
  void LimpiarMarcas();
  void LimpiarHorario();

  // Appends the offer's time windows (OFERTAHORARIO, by DESDE then HASTA) to
  // Horarios; returns how many rows it read and leaves the query closed.
  int32_t CargarHorario(TIBQuery* query);
  // Writes one OFERTAHORARIO row per window, in list order.
  void InsertarHorario(TIBSQL* sql);
  // Deletes the offer's OFERTAHORARIO rows.
  void EliminarHorario(TIBSQL* sql);

  // The first free offer number from 1 to 9999 over the three kind tables
  // together, as an integer. Raises qv::Exception when every number of the
  // range is taken. The query is left closed.
  Variant NuevoCodigo(TIBQuery* query) override;

  // Whether a scope entry has exactly that code (bytes compared).
  bool IncluyeArticulo(const std::string& codigo) const;
  bool IncluyeSubfamilia(const std::string& codigo) const;
  bool IncluyeMarca(const std::string& codigo) const;
  // True without time windows; otherwise whether the time of day of the
  // moment lies within one window, both ends included (a window does not
  // cross midnight).
  bool EnHorario(qv::TDateTime momento) const;
  // Whether a document line of any line table carries the offer; stops at
  // the first table that has one. The query is left closed.
  bool EstaAplicada(TIBQuery* query);
  // Whether another offer of any kind shares a scope entry and overlaps the
  // validity: it starts before FechaIni and ends after it, or starts from
  // FechaIni to FechaFin. An offer without scope entries never conflicts.
  bool EntraEnConflicto(TIBQuery* query);

  // The OFERTA row and the time windows, after the conflict test (which
  // raises qv::Exception and writes nothing on a conflict); rows affected by
  // the insert. The flags are the kind's.
  int32_t Save(TIBSQL* sql) override;
  // The same test, then the OFERTA row rewritten and the time windows
  // replaced; rows affected by the update. The flags are the kind's.
  int32_t Update(TIBSQL* sql) override;
  // Deletes the OFERTA row (the database removes what hangs from it); new
  // and modified off, updated on; rows affected.
  int32_t Eliminar(TIBSQL* sql) override;

  // Applies the offer to the sales document's lines (each kind its way).
  virtual void Aplicar(TDocumentoVenta* documento) = 0;
  // Deletes the offer's scope rows; new and modified off, updated on; rows
  // affected.
  virtual int32_t EliminarDetalle(TIBSQL* sql);
  // Writes the scope rows with their APLICADTO marks: subfamilies, brands,
  // articles, or one row naming nothing when the three lists are empty.
  virtual void InsertarDetalle(TIBSQL* sql);
  // Writes the mailing state ('S' when enviada) without changing Enviada;
  // rows affected.
  virtual int32_t MarcarEnviada(TIBSQL* sql, bool enviada);

  // "DTO", "XY" or "VOL" by Tipo (empty for another value).
  std::string TextoTipo() const;

 protected:
  // The kinds' load by Codigo: the OFERTA row joined with the kind table
  // (sqlOferta, with the parameter OFERTA_; read through LeerCampos), then
  // the scope rows of OFERTADETALLE and the time windows. Returns 0 when the
  // offer does not exist (nothing changes), 1 when it has no scope rows (the
  // time windows are then not read), else the number of scope rows. With
  // conAplicaDto each scope entry takes the row's APLICADTO in Dato1.
  int32_t ConsultarOferta(TIBQuery* query, const std::string& sqlOferta, bool conAplicaDto);

  // Row reading shared by the kinds, in the order of the columns: OFERTA_
  // (required) into Codigo; Tipo := the kind's number, then TIPO_ when the
  // row has it; FECHAINI, HORAINI, FECHAFIN, HORAFIN, CODIGO_PROMOCION.
  void LeerInicio(TDataSet* dataset, int32_t tipoDeLaClase);
  // SINCRONIZADO, ACUMULA_POR_ART, TEXTO_MAILING, ENVIADA.
  void LeerIndicadores(TDataSet* dataset);
  // DIASEMANA, then the flags of a loaded object (updated on, new and
  // modified off). Every column here is read only when the row has it.
  void LeerDiasSemana(TDataSet* dataset);
  // Binds OFERTA_, FECHAINI, HORAINI, FECHAFIN, HORAFIN, SINCRONIZADO,
  // TIPO_ and DIASEMANA of a kind-table statement.
  void EnlazarComunes(TIBSQL* sql) const;
  // Writes the scope rows of the kinds' own insert: as InsertarDetalle, with
  // or without the APLICADTO column, TIPO the given text.
  void InsertarFilasDetalle(TIBSQL* sql, const std::string& tipoTexto, bool conAplicaDto);
  // The kinds' rewrite: an offer that document lines carry is updated in
  // place (base row, kind row by sqlUpdate bound through enlazar, scope rows
  // again); one that no line carries is deleted and stored afresh. Flags:
  // updated on, new and modified off.
  int32_t ActualizarOferta(TIBSQL* sql, const std::string& sqlUpdate,
                           void (*enlazar)(TIBSQL*, const TOferta&));
  // The kinds' insert: the base's Save, the kind row by sqlInsert bound
  // through enlazar, the scope rows; every flag off; rows of the kind row.
  int32_t GuardarOferta(TIBSQL* sql, const std::string& sqlInsert,
                        void (*enlazar)(TIBSQL*, const TOferta&), bool conAplicaDto);

 private:
  void ComprobarConflicto(TIBSQL* sql);
  void EnlazarOferta(TIBSQL* sql) const;
};

}  // namespace qv::business
