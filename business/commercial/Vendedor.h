// TVendedor: the ERP's salesperson (more broadly its employee), a row of
// VENDEDOR that also stores the user part it inherits from TUsuario; it owns
// its commission table, department, two labour units, province and country.
// TTablaComision: a salesperson commission table, rows of COMISIONVENDEDOR
// (one TLineaTablaComision per row), of which the salesperson stores the code.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/commercial/Usuario.h"
#include "business/framework/AlUsar.h"
#include "business/framework/ObjectList.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

class TDepartamento;
class TLineaTablaComision;
class TMagnitud;
class TPais;
class TProvincia;

class TTablaComision : public TObjetoGestion {
 public:
  // Code 0, no lines.
  TTablaComision();
  // Frees the lines.
  ~TTablaComision() override;
  TTablaComision(const TTablaComision&) = delete;
  // Takes the code and a copy of each line of the other table, appended as
  // this table's own lines (numbered by position).
  TTablaComision& operator=(const TTablaComision& o);

  int16_t Codigo = 0;  // TABLACOMISION_
  // Owned; each line's owner table is this one.
  TObjectList<TLineaTablaComision> Lineas;

  // Frees every line; returns how many.
  int32_t LimpiarLineas();
  // Takes the line (nothing for none): owner this table, appended, line
  // number its position.
  void AnadirLinea(TLineaTablaComision* linea);

  // Code 0, no lines; new = 1, others 0.
  void Limpiar() override;
  // The code from tablacomision_; the lines replaced, when the dataset has
  // an ARTICULO_ column, by one line per row from the current one to the
  // end whose NUM_LIN is 0 or more (numbered 0, 1, 2...). The dataset is
  // left after its last row. updated = 1, new = 0, modified = 0.
  void LeerCampos(TDataSet* dataset) override;
  // The first free code from 1 to 32767 among the stored tables, as an
  // integer; raises qv::Exception when every code is taken. The query is
  // left closed.
  Variant NuevoCodigo(TIBQuery* query) override;
  // The lines in order, or one row with NUM_LIN -1 for a table without
  // lines (the answer is then 1); else the number of lines stored. The
  // flags stay.
  int32_t Save(TIBSQL* sql) override;
  // Loads the table of Codigo with its lines in NUM_LIN order; the record
  // count.
  int32_t Consulta(TIBQuery* query) override;
  // Deletes every row of the code, then Save; updated 1, new and modified
  // 0; Save's answer.
  int32_t Update(TIBSQL* sql) override;
  // The code as an integer.
  Variant GetClave() override;
  void SetClave(Variant clave) override;
  std::string GetDescripcion() override;
  std::string GetImagen() override;
};

class TVendedor : public TUsuario {
 public:
  // Every field empty or 0, the registration date now; creates the object
  // list, the commission table, both units and the department.
  TVendedor();
  // Frees the object list, the commission table, both units, the
  // department, the country and the province.
  ~TVendedor() override;
  TVendedor(const TVendedor&) = delete;
  // The user part (profile shared), then every field and the owned objects'
  // own copies (commission table, units, province, country, department);
  // not the object list, the rights or the state flags.
  TVendedor& operator=(const TVendedor& o);

  std::string Nombre;            // NOMBRE
  double Comision = 0;           // COMISION
  std::string Imagen;            // IMAGEN (file path)
  double CosteMO = 0;            // COSTEMO
  std::string Categoria;         // CATEGORIA
  std::string NIF;               // NIF
  std::string NombreCompleto;    // NOMBRE_COMPLETO
  std::string Direccion;         // DIRECCION
  std::string Poblacion;         // POBLACION
  std::string Provincia;         // PROVINCIA (the name as read)
  std::string CPostal;           // CPOSTAL
  std::string Pais;              // PAIS (the name as read)
  std::string TlfFijo;           // TLFFIJO
  std::string TlfMovil;          // TLFMOVIL
  std::string Email;             // EMAIL
  std::string Puesto;            // PUESTO
  double CosteMO2 = 0;           // COSTEMO_2
  double TarifaMO1 = 0;          // TARIFAMO_1
  double TarifaMO2 = 0;          // TARIFAMO_2
  // PROVINCIA_ (its code); owned, never null. This and the other owned
  // objects below are made on first use: most holders of a salesperson
  // read only its code and name.
  TAlUsar<TProvincia> ObjProvincia;
  // PAIS_ (its code); owned, never null.
  TAlUsar<TPais> ObjPais;
  std::string GoogleCalendarId;  // GOOGLE_CALENDAR_ID
  bool AvisoAcciones = false;    // AVISO_ACCIONES 'S'/'N'
  int32_t AvisoAntelacionMin = 0;  // AVISO_ANTELACION_MIN
  std::string EmailCC;           // EMAILCC
  TDateTime FechaAlta = 0;       // FECHAALTA; now after construction
  TDateTime FechaBaja = 0;       // FECHABAJA; 0 = none
  std::string CtaContable;       // CTACONTABLE
  bool Repartidor = false;       // REPARTIDOR (1/0)
  // Objects the salesperson holds; owned, freed with it.
  TObjectList<TObjetoGestion> Lista;
  // TABLACOMISION (its code); owned, never null.
  TAlUsar<TTablaComision> TablaComision;
  // DEPARTAMENTO_ (its code); owned, never null.
  TAlUsar<TDepartamento> Departamento;
  // MAGNITUD_ and MAGNITUD2_ (their codes); owned, never null.
  TAlUsar<TMagnitud> Magnitud;
  TAlUsar<TMagnitud> Magnitud2;

  void SetNombre(const std::string& v) { Nombre = v; }
  void SetComision(double v) { Comision = v; }
  void SetImagen(const std::string& v) { Imagen = v; }
  void SetCosteMO(double v) { CosteMO = v; }
  void SetCosteMO2(double v) { CosteMO2 = v; }
  void SetTarifaMO1(double v) { TarifaMO1 = v; }
  void SetTarifaMO2(double v) { TarifaMO2 = v; }

  // Frees every object of the list.
  void LimpiarLista();

  // Every field back to its default (code, login and password included),
  // the owned objects cleared (the object list kept), the user part's
  // Limpiar; the registration date now; new = 1, others 0.
  void Limpiar() override;
  // Reads the row (see the .cpp for the required and optional columns);
  // updated = 1, new = 0, modified = 0.
  void LeerCampos(TDataSet* dataset) override;
  // Inserts the VENDEDOR row with the user part (empty codes and codes
  // below 1 as NULL, the dates as timestamps, no leaving date as NULL);
  // every flag 0; rows affected.
  int32_t Save(TIBSQL* sql) override;
  // Rewrites the row the same way; a salesperson without a profile code
  // raises qv::Exception "Debe seleccionar un perfil" before anything is
  // written. Updated 1, new and modified 0; rows affected.
  int32_t Update(TIBSQL* sql) override;
  // Loads the salesperson of its code with both units; the record count
  // (0: nothing changes).
  int32_t Consulta(TIBQuery* query) override;
  // Deletes the row; every flag 0; rows affected.
  int32_t Eliminar(TIBSQL* sql) override;
  // The code as text.
  Variant GetClave() override;
  void SetClave(Variant clave) override;
  // The name.
  std::string GetDescripcion() override;
  // The image path.
  std::string GetImagen() override;
};

}  // namespace qv::business
