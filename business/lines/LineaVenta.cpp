#include "business/lines/LineaVenta.h"

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Bono.h"
#include "business/catalogue/Combinado.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Kit.h"
#include "business/catalogue/Marca.h"
#include "business/commercial/OfertaDto.h"
#include "business/commercial/Oferta.h"
#include "business/commercial/Pack.h"
#include "business/commercial/Vendedor.h"
#include "business/pos/MenuTPV.h"
#include "business/purchases/Proveedor.h"

namespace qv::business {

namespace {

// A new kit of the class of the given one, filled from it; null for a kit
// of a class that lines do not sell. A voucher is also a pack, so it is
// recognised first.
std::unique_ptr<TKit> CopiarKit(const TKit& origen) {
  if (const auto* bono = dynamic_cast<const TBono*>(&origen)) {
    auto copia = std::make_unique<TBono>();
    *copia = *bono;
    return copia;
  }
  if (const auto* pack = dynamic_cast<const TPack*>(&origen)) {
    auto copia = std::make_unique<TPack>();
    copia->Copiar(*pack);
    return copia;
  }
  if (const auto* combinado = dynamic_cast<const TCombinado*>(&origen)) {
    auto copia = std::make_unique<TCombinado>();
    copia->Copiar(*combinado);
    return copia;
  }
  return nullptr;
}

// A new offer of the given kind carrying only the code and the promotion
// code of the origin; null for an unknown kind.
std::unique_ptr<TOferta> CopiarOferta(const TOferta& origen) {
  std::unique_ptr<TOferta> copia;
  switch (origen.Tipo) {
    case 1:
      copia = std::make_unique<TOfertaDto>();
      break;
    case 2:
      copia = std::make_unique<TOfertaXY>();
      break;
    case 3:
      copia = std::make_unique<TOfertaVol>();
      break;
    default:
      return nullptr;
  }
  copia->SetCodigo(origen.Codigo);
  copia->SetCodigoPromocion(origen.CodigoPromocion);
  return copia;
}

}  // namespace

TLineaVenta::TLineaVenta()
    : Articulo(std::make_unique<TArticulo>()),
      Vendedor(std::make_unique<TVendedor>()),
      subFamilia_(std::make_unique<TSubFamilia>()),
      familia_(std::make_unique<TFamilia>()),
      iva_(std::make_unique<TIva>()),
      magnitud_(std::make_unique<TMagnitud>()),
      proveedor_(std::make_unique<TProveedor>()) {
  Articulo->SubFamilia = subFamilia_.get();
  Articulo->Familia = familia_.get();
  Articulo->Iva = iva_.get();
  Articulo->Magnitud = magnitud_.get();
  Articulo->Proveedor = proveedor_.get();
  // The subfamily's family is the line's family, so that the article never
  // has to give the subfamily a family object of its own.
  subFamilia_->Familia = familia_.get();
  SetCajas(0);
}

TLineaVenta::~TLineaVenta() {
  MenuTPV.reset();
  Kit.reset();
  Oferta.reset();
  Vendedor.reset();
  // The article goes before the references it points at.
  Articulo.reset();
  // A family that the article's copy gave the subfamily belongs to the line.
  if (subFamilia_->Familia != nullptr && subFamilia_->Familia != familia_.get()) {
    delete subFamilia_->Familia;
  }
  subFamilia_->Familia = nullptr;
}

TLineaVenta& TLineaVenta::operator=(const TLineaVenta& o) {
  if (this == &o) return *this;
  *Articulo = *o.Articulo;
  NUM_LIN = o.NUM_LIN;
  if (o.MenuTPV) {
    MenuTPV = std::make_unique<TMenuTPV>();
    *MenuTPV = *o.MenuTPV;
    EsMenu = true;
  }
  PARTEDEMENU = o.PARTEDEMENU;
  if (o.Kit) Kit = CopiarKit(*o.Kit);
  EsKit = o.EsKit;
  *Vendedor = *o.Vendedor;

  CONCEPTO = o.CONCEPTO;
  CANTIDAD = o.CANTIDAD;
  PRECIO = o.PRECIO;
  BASE = o.BASE;
  COMENTARIO = o.COMENTARIO;
  IMPORTETOTAL = o.IMPORTETOTAL;
  DTO = o.DTO;
  IMPDTO = o.IMPDTO;
  IMPORTEDTO = o.IMPORTEDTO;
  HORA = o.HORA;
  IVA = o.IVA;
  IMPORTEIVA = o.IMPORTEIVA;
  RECARGO = o.RECARGO;
  IMPORTERECARGO = o.IMPORTERECARGO;
  ENOFERTA = o.ENOFERTA;
  INVITACION = o.INVITACION;
  PORCOMI = o.PORCOMI;
  IMPCOMI = o.IMPCOMI;
  BULTOSLIN = o.BULTOSLIN;
  COMANDAIMPRESA = o.COMANDAIMPRESA;
  UDS_COMANDA = o.UDS_COMANDA;
  DocumentoVenta = o.DocumentoVenta;
  DocumentoCompra = o.DocumentoCompra;
  CODBARRAS = o.CODBARRAS;
  CAJAS = o.CAJAS;
  ORDENVIADO = o.ORDENVIADO;
  SERIE_TICKET = o.SERIE_TICKET;
  NUM_TICKET = o.NUM_TICKET;
  TieneTicket = o.TieneTicket;
  Aparcada = o.Aparcada;
  LIN_ANULADA = o.LIN_ANULADA;
  LineaAnulada = o.LineaAnulada;
  ID_TERMINAL_LIN = o.ID_TERMINAL_LIN;

  Oferta.reset();
  if (o.Oferta) Oferta = CopiarOferta(*o.Oferta);
  TFIDE_PUNTOS_CANJEADOS = o.TFIDE_PUNTOS_CANJEADOS;
  CITA_ = o.CITA_;
  return *this;
}

}  // namespace qv::business
