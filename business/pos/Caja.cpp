#include "business/pos/Caja.h"

#include "business/catalogue/Almacen.h"
#include "business/commercial/Vendedor.h"
#include "business/dormant/MovimientoCaja.h"
#include "business/lines/Serie.h"
#include "business/pos/Turno.h"
#include "business/treasury/ImportesFP.h"

namespace qv::business {

// ---- TConjuntoMovimientosCaja ----

TConjuntoMovimientosCaja::TConjuntoMovimientosCaja() = default;

TConjuntoMovimientosCaja::~TConjuntoMovimientosCaja() { Limpiar(); }

void TConjuntoMovimientosCaja::Limpiar() {
  Movimientos.Clear();
  Lista3.clear();
  Lista2.clear();
}

// ---- TCaja ----

TCaja::TCaja()
    : Serie(std::make_unique<TSerie>()),
      Almacen(std::make_unique<TAlmacen>()),
      Vendedor(std::make_unique<TVendedor>()),
      MovimientosCaja(std::make_unique<TConjuntoMovimientosCaja>()),
      ImportesFP1(std::make_unique<TConjuntoImportesFP>()),
      ImportesFP2(std::make_unique<TConjuntoImportesFP>()),
      ImportesFP3(std::make_unique<TConjuntoImportesFP>()),
      ImportesFP4(std::make_unique<TConjuntoImportesFP>()) {
  NombreObjeto = "Caja";
  CodigoObjeto = "CAJA";
  Tabla = "CAJA";
  CamposClave = "CAJA_";
  ClaveNumerica = 1;
}

TCaja::~TCaja() {
  LimpiarTurnos();
  MovimientosCaja.reset();
  ImportesFP1.reset();
  ImportesFP2.reset();
  ImportesFP3.reset();
  ImportesFP4.reset();
  Vendedor.reset();
  Almacen.reset();
  Serie.reset();
}

void TCaja::Limpiar() {
  Codigo = 0;
  Nombre.clear();
  Activo = true;
  Serie->Limpiar();
  Almacen->Limpiar();
  CtaContable.clear();
  for (std::string* s : {&CCContado_Fac, &CCTarjeta_Fac, &CCContado_Tic, &CCTarjeta_Tic,
                         &CCContado_Ing, &CCTarjeta_Ing, &CCContado_Ret, &FmtTicket,
                         &FmtTicketBorrador, &FmtTicketRegalo, &FmtResumenTicket, &FmtResumenCierre,
                         &FmtResumenCierreTurno, &FmtVale, &FmtFactura, &FmtComanda, &FmtResumenIVA,
                         &FmtCita}) {
    s->clear();
  }
  NumIniCierre = 1;
  ImportesFP1->Limpiar();
  ImportesFP2->Limpiar();
  ImportesFP3->Limpiar();
  ImportesFP4->Limpiar();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TCaja::LeerCampos(TDataSet* dataset) {
  auto texto = [dataset](const char* columna) { return dataset->FieldByName(columna).AsString(); };
  Codigo = dataset->FieldByName("CAJA_").AsInteger();
  Almacen->SetCodigo(texto("ALMACEN_"));
  Serie->SetSerie(dataset->FieldByName("SERIE_").AsInteger());
  Nombre = texto("NOMBRE");
  CtaContable = texto("CTACONTABLE");
  CCContado_Fac = texto("CCContado_Fac");
  CCTarjeta_Fac = texto("CCTarjeta_Fac");
  CCContado_Tic = texto("CCContado_Tic");
  CCTarjeta_Tic = texto("CCTarjeta_Tic");
  CCContado_Ing = texto("CCContado_Ing");
  CCTarjeta_Ing = texto("CCTarjeta_Ing");
  CCContado_Ret = texto("CCContado_Ret");
  NumIniCierre = dataset->FieldByName("NUMINICIERRE").AsInteger();
  FmtTicket = texto("FmtTicket");
  FmtTicketBorrador = texto("FmtTicketBorrador");
  FmtTicketRegalo = texto("FmtTicketRegalo");
  FmtResumenTicket = texto("FmtResumenTicket");
  FmtResumenCierre = texto("FmtResumenCierre");
  FmtResumenCierreTurno = texto("FmtResumenCierreTurno");
  FmtVale = texto("FmtVale");
  FmtFactura = texto("FmtFactura");
  FmtComanda = texto("FmtComanda");
  FmtResumenIVA = texto("FmtResumenIVA");
  FmtCita = texto("FmtCita");
  Activo = dataset->FieldByName("ACTIVO").AsInteger() > 0;
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TCaja::GetClave() { return Variant(Codigo); }
void TCaja::SetClave(Variant clave) { Codigo = clave.ToInt(); }
std::string TCaja::GetDescripcion() { return Nombre; }
std::string TCaja::GetImagen() { return std::string(); }

void TCaja::LimpiarTurnos() { Turnos.Clear(); }

}  // namespace qv::business
