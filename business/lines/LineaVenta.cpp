/*
 * Builds, copies, destroys and prices a sales line, and runs a few of its database statements. The
 * line owns the reference objects that its article points at by plain pointer, so construction and
 * destruction have to agree on who frees what and in which order. Calcular takes the rates and the
 * box factor from the article and the tax treatment from the customer of DocumentoVenta;
 * CalcularComision then works on the BASE it leaves.
 */
#include "business/lines/LineaVenta.h"

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Bono.h"
#include "business/catalogue/Combinado.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Kit.h"
#include "business/catalogue/GrupoExtra.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/Desglose.h"
#include "business/customers/Cliente.h"
#include "business/documents/DocumentoVenta.h"
#include "business/documents/SalidaAlmacen.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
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
  // The article receives plain pointers while the line's unique_ptr members keep ownership, so
  // these objects must outlive the article.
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
  // Left to themselves, members are destroyed in reverse order of declaration, the private
  // reference objects before Articulo. The explicit resets let the article go while its pointers
  // still lead to live objects.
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
  // familia_ is declared after subFamilia_ and so is destroyed before it; clearing the pointer
  // keeps the subfamily from holding a dead family.
  subFamilia_->Familia = nullptr;
}

TLineaVenta& TLineaVenta::operator=(const TLineaVenta& o) {
  // Without this test, assigning a line to itself would reset Oferta below and lose the offer
  // before it could be copied.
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

  // Reset first, so that an origin without an offer leaves the target without one too.
  Oferta.reset();
  if (o.Oferta) Oferta = CopiarOferta(*o.Oferta);
  TFIDE_PUNTOS_CANJEADOS = o.TFIDE_PUNTOS_CANJEADOS;
  CITA_ = o.CITA_;
  return *this;
}

namespace {

// The customer of the line's sales document: a point-of-sale document's or
// a warehouse document's; null when there is none.
const TCliente* ClienteDe(TDocumento* documento) {
  // The customer stays owned by the document, so the pointer must not be kept beyond it. A
  // dynamic_cast of a null document yields null, which falls through to the last return.
  if (auto* venta = dynamic_cast<TDocumentoVenta*>(documento)) return venta->Cliente.get();
  if (auto* salida = dynamic_cast<TSalidaAlmacen*>(documento)) return salida->Cliente.get();
  return nullptr;
}

}  // namespace

void TLineaVenta::Calcular() {
  if (Articulo->Codigo.empty()) return;
  IVA = Articulo->Iva->Iva;
  RECARGO = Articulo->Iva->Recargo;
  const TDesglose* d = Articulo->Desgloses->GetPrimerSeleccionado();
  const double multiplicador = d != nullptr ? d->CalcularFormulaStock() : 1;
  double unidades = CANTIDAD;
  if (Articulo->Magnitud->PorCajas) {
    unidades = CANTIDAD * (d != nullptr ? d->Factor : Articulo->Factor);
  }
  BASE = multiplicador * unidades * PRECIO;
  // The discount per unit is multiplied by the units but not by the formula. With formula 1, 2
  // boxes of 6, PRECIO 1.50 and IMPDTO 0.10 there are 12 units: 18 less 1.20 leaves BASE 16.80.
  IMPORTEDTO = unidades * IMPDTO;
  BASE = BASE - IMPORTEDTO;
  IMPORTEIVA = 0;
  IMPORTERECARGO = 0;
  if (DocumentoVenta == nullptr) return;
  // When no customer is found, the tax amounts stay 0 and the article's rates remain, but the
  // total is still set.
  if (const TCliente* cliente = ClienteDe(DocumentoVenta)) {
    if (cliente->EXENTOIVA) {
      IVA = 0;
      RECARGO = 0;
    } else {
      IMPORTEIVA = BASE * IVA / 100;
      if (cliente->CONRECARGO) {
        IMPORTERECARGO = BASE * RECARGO / 100;
      } else {
        RECARGO = 0;
      }
    }
  }
  // VAT is held apart: a BASE of 16.80 at 10 % gives IMPORTEIVA 1.68 and a total of 16.80.
  IMPORTETOTAL = BASE;
}

// Uses BASE as last calculated, so Calcular has to run first after a change of price, quantity or
// discount: 16.80 at 5 % gives 0.84.
double TLineaVenta::CalcularComision() {
  IMPCOMI = BASE * PORCOMI / 100;
  return IMPCOMI;
}

int32_t TLineaVenta::ConsultaComentarios(TIBQuery* query) {
  const bool conFamilia = !Articulo->Familia->Codigo.empty();
  ResetSQL(query);
  query->SQL().Add("SELECT DISTINCT COMENTARIO");
  query->SQL().Add("FROM LINEAVENTA");
  query->SQL().Add("WHERE");
  if (conFamilia) query->SQL().Add("FAMILIA_=:FAMILIA_ AND");
  query->SQL().Add("(COMENTARIO <> '') AND COMENTARIO IS NOT NULL");
  query->SQL().Add("ORDER BY COMENTARIO ASC;");
  // Bound under the same condition that put it in the text, because the unfiltered statement has
  // no such parameter.
  if (conFamilia) query->ParamByName("FAMILIA_").SetString(Articulo->Familia->Codigo);
  return Abrir(query);
}

int32_t TLineaVenta::AgregarExtra(TDataSet* extra, TArticulo* articulo) {
  const bool esArticulo = !extra->FieldByName("ARTICULO_").IsNull();
  if (!esArticulo && extra->FieldByName("CONCEPTO").IsNull()) return 1;
  // ARTICULO_ alone decides the kind, so a row with both columns becomes an article extra. The
  // extra is appended before its columns are read: an error in the three reads below reaches the
  // caller with the extra already added.
  TExtraArticulo* e = esArticulo ? articulo->AnadirExtraArticulo() : articulo->AnadirExtraComentario();
  e->Factor = extra->FieldByName("FACTORV").AsFloat();
  e->Incremento = extra->FieldByName("INCEXTRA").AsFloat();
  e->GrupoExtra = extra->FieldByName("GRUPOEXTRA_").AsString();
  if (!esArticulo) {
    e->Comentario->Texto = extra->FieldByName("CONCEPTO").AsString();
    return 1;
  }
  try {
    e->GetArticulo()->LeerCampos(extra);
  } catch (const qv::Exception&) {
    // An extra whose article cannot be read from the row keeps what it read.
  }
  return 1;
}

// The key comes from the line's own NUM_TICKET, SERIE_TICKET and NUM_LIN, not from DocumentoVenta,
// so they must already hold the stored row's values.
int32_t TLineaVenta::ActualizarRapel(TIBSQL* sql) {
  SetSQL(sql, {"UPDATE LINEAVENTA SET RAPEL_GENERADO=:RAPEL_GENERADO, RAPEL_CODIGO=:RAPEL_CODIGO WHERE TICKET_=:TICKET_ AND SERIE_=:SERIE_ AND NUM_LIN=:NUM_LIN"});
  sql->ParamByName("TICKET_").SetInteger(NUM_TICKET);
  sql->ParamByName("SERIE_").SetInteger(SERIE_TICKET);
  sql->ParamByName("NUM_LIN").SetInteger(NUM_LIN);
  sql->ParamByName("RAPEL_GENERADO").SetDouble(RAPEL_GENERADO);
  sql->ParamByName("RAPEL_CODIGO").SetInteger(RAPEL_CODIGO);
  return Ejecutar(sql);
}

}  // namespace qv::business
