// The point-of-sale till: TCaja, a row of CAJA (number, name, warehouse and
// series it sells from, report formats, ledger accounts, first closing
// number, active flag) with its shifts, cash movements and split payments;
// and TConjuntoMovimientosCaja, the list of cash movements that a till and
// a shift each own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/framework/ObjectList.h"
#include "business/framework/ObjetoGestion.h"

namespace qv::business {

class TAlmacen;
class TSerie;
class TVendedor;
class TConjuntoImportesFP;
class TMovimientoCaja;
class TTurno;

class TConjuntoMovimientosCaja {
 public:
  TConjuntoMovimientosCaja();
  // Limpiar, then the lists themselves.
  virtual ~TConjuntoMovimientosCaja();
  TConjuntoMovimientosCaja(const TConjuntoMovimientosCaja&) = delete;
  TConjuntoMovimientosCaja& operator=(const TConjuntoMovimientosCaja&) = delete;

  // The cash movements; the list owns them and frees each through its
  // virtual destructor.
  TObjectList<TMovimientoCaja> Movimientos;
  // The shift whose list this is; not owned. Empty until a shift sets it.
  TTurno* Turno = nullptr;
  // Two working lists that never own their items.
  std::vector<TMovimientoCaja*> Lista2;
  std::vector<TMovimientoCaja*> Lista3;

  // Frees every movement and empties the movement list, then empties the
  // third and the second list without freeing their items.
  void Limpiar();
};

class TCaja : public TObjetoGestion {
 public:
  TCaja();
  // Frees the shifts and their list, the cash movements, the four split
  // payments, the salesperson, the warehouse and the series.
  ~TCaja() override;
  TCaja(const TCaja&) = delete;
  TCaja& operator=(const TCaja&) = delete;

  int32_t Codigo = 0;  // CAJA_
  std::string Nombre;       // NOMBRE
  std::string CtaContable;  // CTACONTABLE
  // The series (SERIE_) and the warehouse (ALMACEN_) the till sells from;
  // only their codes are used. Created with the till, owned.
  std::unique_ptr<TSerie> Serie;
  std::unique_ptr<TAlmacen> Almacen;
  bool Activo = true;  // ACTIVO (1 or 0)
  // Constructed and freed with the till; nothing here reads it.
  std::unique_ptr<TVendedor> Vendedor;
  int32_t NumIniCierre = 1;  // NUMINICIERRE
  std::string FmtTicket;              // FmtTicket
  std::string FmtTicketBorrador;      // FmtTicketBorrador
  std::string FmtTicketRegalo;        // FmtTicketRegalo
  std::string FmtResumenTicket;       // FmtResumenTicket
  std::string FmtResumenCierre;       // FmtResumenCierre
  std::string FmtResumenCierreTurno;  // FmtResumenCierreTurno
  std::string FmtVale;                // FmtVale
  std::string FmtFactura;             // FmtFactura
  std::string FmtComanda;             // FmtComanda
  std::string FmtResumenIVA;          // FmtResumenIVA
  std::string FmtCita;                // FmtCita
  std::string CCContado_Fac;  // CCContado_Fac
  std::string CCTarjeta_Fac;  // CCTarjeta_Fac
  std::string CCContado_Tic;  // CCContado_Tic
  std::string CCTarjeta_Tic;  // CCTarjeta_Tic
  std::string CCContado_Ing;  // CCContado_Ing
  std::string CCTarjeta_Ing;  // CCTarjeta_Ing
  std::string CCContado_Ret;  // CCContado_Ret
  // The till's shifts; owned (LimpiarTurnos frees them).
  TObjectList<TTurno> Turnos;
  // The till's own cash-movement list; its shift back-reference stays empty.
  std::unique_ptr<TConjuntoMovimientosCaja> MovimientosCaja;
  // Four split payments, first to fourth.
  std::unique_ptr<TConjuntoImportesFP> ImportesFP1;
  std::unique_ptr<TConjuntoImportesFP> ImportesFP2;
  std::unique_ptr<TConjuntoImportesFP> ImportesFP3;
  std::unique_ptr<TConjuntoImportesFP> ImportesFP4;

  // Stored fields back to their defaults (the series and the warehouse
  // cleared, the four split payments emptied); the salesperson, the shifts
  // and the cash movements keep their contents.
  void Limpiar() override;
  // Reads CAJA_, ALMACEN_, SERIE_, NOMBRE, CTACONTABLE, the seven accounts,
  // NUMINICIERRE, the eleven formats and ACTIVO (active when above 0); a
  // missing column raises the dataset's error.
  void LeerCampos(TDataSet* dataset) override;
  // Inserts the CAJA row (every column LeerCampos reads); flags cleared.
  // Rows affected.
  int32_t Save(TIBSQL* sql) override;
  // Rewrites the row of the till number; updated 1. Rows affected.
  int32_t Update(TIBSQL* sql) override;
  // The till number as an integer.
  Variant GetClave() override;
  void SetClave(Variant clave) override;
  // The name.
  std::string GetDescripcion() override;
  // A till has no picture: always empty.
  std::string GetImagen() override;

  // Sets the till number and nothing else.
  void SetCodigo(int32_t v) { Codigo = v; }
  // Frees every shift of the list and empties it.
  void LimpiarTurnos();
};

}  // namespace qv::business
