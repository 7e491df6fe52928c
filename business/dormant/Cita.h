// A salesperson's appointments with customers: TEstadoCita (a state an
// appointment can be in, a row of ESTADOCITA with a name, a description and
// a display colour) and TCita (one appointment, a row of CITA with its
// customer, salesperson, contact, times, state, external-calendar event and
// the articles booked for it in ARTCITA).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/catalogue/ArticuloPropio.h"
#include "business/framework/ObjetoGestion.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

class TArticulo;
class TCliente;
class TVendedor;

class TEstadoCita : public TObjetoGestion {
 public:
  // Display name "Estado Cita", object code "ESTCIT", table ESTADOCITA,
  // integer key ESTADO_; code 0, texts empty, colour 0.
  TEstadoCita();
  ~TEstadoCita() override;
  TEstadoCita(const TEstadoCita&) = delete;
  TEstadoCita& operator=(const TEstadoCita&) = delete;

  std::string Nombre;       // NOMBRE
  std::string Descripcion;  // DESCRIPCION
  int32_t Color = 0;        // COLOR
  int32_t Codigo = 0;       // ESTADO_

  // Code 0, name and description empty, colour 0; flags new 1, modified 0,
  // updated 0.
  void Limpiar() override;
  // estado_ (integer), nombre, descripcion, color (all required); flags of a
  // read.
  void LeerCampos(TDataSet* dataset) override;
  // The code as an integer variant.
  Variant GetClave() override;
  // Changes nothing: the code is set with SetEstado.
  void SetClave(Variant clave) override;
  // The description.
  std::string GetDescripcion() override;
  // Always empty.
  std::string GetImagen() override;

  void SetEstado(int32_t v) { Codigo = v; }
  void SetColor(int32_t v) { Color = v; }

  // The lowest free state code from 1 (raises qv::Exception when every code
  // up to 99999999 is taken).
  Variant NuevoCodigo(TIBQuery* query) override;
  // Insert, load by code, delete and rewrite of the ESTADOCITA row with the
  // business objects' flags; rows affected or the record count.
  int32_t Save(TIBSQL* sql) override;
  int32_t Consulta(TIBQuery* query) override;
  int32_t Eliminar(TIBSQL* sql) override;
  int32_t Update(TIBSQL* sql) override;
};

class TCita : public TObjetoGestion {
 public:
  // Display name "Cita", object code "CITA", table CITA, integer key CITA_;
  // a new customer, salesperson and state, no service lines.
  TCita();
  // Frees the customer, the salesperson, the state and the service lines.
  ~TCita() override;
  TCita(const TCita&) = delete;
  TCita& operator=(const TCita&) = delete;

  int32_t Codigo = 0;               // cita_
  std::string Contacto;             // contacto
  std::string Telefono;             // telefono
  qv::TDateTime FechaIni = 0;       // fecha_ini
  qv::TDateTime FechaFin = 0;       // fecha_fin
  std::string EventId;              // eventid
  std::string EventCalendarId;      // eventcalendarid
  int32_t EventSequence = 0;        // eventsequence
  bool Enviada = false;             // enviada, 'S'/'N'
  std::string Email;                // email
  // cliente_ (its code); owned.
  std::unique_ptr<TCliente> Cliente;
  // vendedor_ (its code); owned.
  std::unique_ptr<TVendedor> Vendedor;
  // The articles booked (ARTCITA), each with its own subfamily, family (also
  // the subfamily's), unit, VAT type and supplier; the duration in minutes
  // travels in the article's sales factor.
  TListaArticulosPropios Articulos;
  // estado_ (its code, and its colour when the row carries one); owned.
  std::unique_ptr<TEstadoCita> Estado;

  // Code 0, texts empty, times 0, customer, salesperson and state reset,
  // service lines freed, event sequence 0, not sent; flags new 1, modified
  // 0, updated 0.
  void Limpiar() override;
  // cita_, cliente_, vendedor_, contacto, telefono, fecha_ini, fecha_fin,
  // ESTADO_, COLORESTADO (when present and the state's code is not 0),
  // EventId, EventCalendarId, EventSequence, enviada ("S" is true), email;
  // flags of a read.
  void LeerCampos(TDataSet* dataset) override;
  // The code as an integer variant.
  Variant GetClave() override;

  // Frees every service line with its objects and empties the list.
  void LimpiarArticulos();

  // The lowest free appointment code from 1 (raises qv::Exception when every
  // code up to 99999999 is taken).
  Variant NuevoCodigo(TIBQuery* query) override;
  // The CITA row (NULL state for none or code 0), then one ARTCITA row per
  // service line; every flag 0; rows of the CITA insert.
  int32_t Save(TIBSQL* sql) override;
  // The CITA row when there is one, then the service lines stored under the
  // code; the record count of the CITA query.
  int32_t Consulta(TIBQuery* query) override;
  // The service lines, then the CITA row; every flag 0; rows of the CITA
  // delete.
  int32_t Eliminar(TIBSQL* sql) override;
  // The CITA row rewritten and the service lines replaced; updated 1, new
  // and modified 0; rows of the update.
  int32_t Update(TIBSQL* sql) override;
  // Stores the sent flag alone; the object's field and flags stay.
  virtual int32_t ActualizarEnviada(TIBSQL* sql, bool enviada);

  // The service lines in ORDEN, then article order, each article loaded,
  // with its concept, its minutes as its factor and the variant whose code
  // the line stored marked selected. The record count.
  int32_t CargarArticulos(TIBQuery* query);
  // One ARTCITA row per line (desglose_ the code of its first selected
  // variant, NULL for none); the rows affected summed.
  int32_t InsertarArticulos(TIBSQL* sql);
  // Deletes the appointment's ARTCITA rows; rows affected.
  int32_t EliminarArticulos(TIBSQL* sql);
};

}  // namespace qv::business
