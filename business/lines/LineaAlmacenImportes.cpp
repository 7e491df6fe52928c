// A warehouse line's amounts: base, discounts, VAT, surcharge, extra-tax
// amounts, withholding and total; its units and boxes; its extra tax.
#include <cmath>
#include <limits>
#include <memory>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/customers/Cliente.h"
#include "business/documents/EntradaAlmacen.h"
#include "business/documents/RoundingGuard.h"
#include "business/documents/SalidaAlmacen.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/ClaveLinea.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "business/purchases/Proveedor.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

namespace {

// The quantity the document type counts: a quote its CANTIDAD, an order
// its ordered quantity and a delivery note its served quantity when they are
// above 0 (else CANTIDAD); other types and a line without owner 0. The
// purchase owner decides when both are set.
double CantidadDocumento(const TLineaAlmacen& l) {
  int32_t tipo = -1;
  if (l.SalidaAlmacen != nullptr) tipo = l.SalidaAlmacen->TIPO_;
  if (l.EntradaAlmacen != nullptr) tipo = l.EntradaAlmacen->GetTipo();
  switch (tipo) {
    case 8:
      return l.CANTIDAD;
    case 9:
      return l.CANT_PEDIDA > 0 ? l.CANT_PEDIDA : l.CANTIDAD;
    case 10:
      // The fallback covers negative counts as well as 0: with CANT_SERVIDA -2 and CANTIDAD -3 the
      // result is -3.
      return l.CANT_SERVIDA > 0 ? l.CANT_SERVIDA : l.CANTIDAD;
    default:
      return 0;
  }
}

struct Tipos {
  double iva = 0;
  double recargo = 0;
};

// The purchase owner is tested first, as in CantidadDocumento, so quantity and rates come from the
// same side when both owners are set.
Tipos TiposDe(const TLineaAlmacen& l) {
  const TArticulo& a = *l.Articulo;
  if (l.EntradaAlmacen != nullptr) return {a.IvaCompra->Iva, a.IvaCompra->Recargo};
  if (l.SalidaAlmacen != nullptr) return {a.Iva->Iva, a.Iva->Recargo};
  return {};
}

// The box factor of a unit sold by boxes.
double FactorCajas(const TLineaAlmacen& l) {
  const TArticulo& a = *l.Articulo;
  const TDesglose* d = a.Desgloses->GetPrimerSeleccionado();
  if (l.EntradaAlmacen != nullptr) return d != nullptr ? d->FactorCompra : a.FactorCompra;
  if (l.SalidaAlmacen != nullptr) return d != nullptr ? d->Factor : a.Factor;
  return 1;
}

double FactorFormula(const TLineaAlmacen& l) {
  const TDesglose* d = l.Articulo->Desgloses->GetPrimerSeleccionado();
  return d != nullptr ? d->CalcularFormulaStock() : 1;
}

// Two decimals, halves away from zero, the way the ERP writes it.
double R2(double x) {
  // Half a step is added before the cut: 1.236 gives trunc(124.1) = 124, so 1.24, and -1.236 gives
  // -1.24.
  return x >= 0 ? 0.01 * std::trunc(x / 0.01 + 0.5) : 0.01 * std::trunc(x / 0.01 - 0.5);
}

bool PorCajas(const TLineaAlmacen& l) { return l.Articulo->Magnitud->PorCajas; }

}  // namespace

// Starts from CANTIDAD, not from the ordered or served quantity. The selected variant's formula
// applies if the article has one, then the box factor of the owner's side: 3 with formula 1.5 and
// factor 12 gives 54. Only the box step rounds to two decimals.
double TLineaAlmacen::CalcularUnidades() const {
  double u = CANTIDAD;
  const TArticulo& a = *Articulo;
  const TDesglose* d = a.Desgloses->GetPrimerSeleccionado();
  if (!a.FormulaStock.empty() && d != nullptr) u = d->CalcularFormulaStock() * CANTIDAD;
  if (PorCajas(*this)) {
    if (EntradaAlmacen != nullptr) {
      u = R2(u * (d != nullptr ? d->FactorCompra : a.FactorCompra));
    } else if (SalidaAlmacen != nullptr) {
      u = R2(u * (d != nullptr ? d->Factor : a.Factor));
    }
  }
  return u;
}

// For a line with an owner the units already include the box factor, so the division brings back
// the quantity in boxes and drops a part box: 2.5 boxes of 12 are 30 units, 30 / 12 = 2.5, CAJAS
// 2.
double TLineaAlmacen::CalcularCajas() {
  CAJAS = 0;
  if (PorCajas(*this)) {
    const double k = FactorCajas(*this);
    // A box factor of 0 (or a count beyond 32 bits) leaves no boxes.
    if (k != 0) {
      const double cajas = std::trunc(CalcularUnidades() / k);
      // Converting a NaN, an infinity or an out-of-range double to int32_t is undefined in C++, so
      // the test must precede the cast.
      if (std::isfinite(cajas) && std::fabs(cajas) <= std::numeric_limits<int32_t>::max()) {
        CAJAS = static_cast<int32_t>(cajas);
      }
    }
  }
  return CAJAS;
}

void TLineaAlmacen::Calcular() {
  double q = CantidadDocumento(*this);
  const Tipos tipos = TiposDe(*this);
  // The ERP computes a line rounding toward minus infinity for a return and
  // toward plus infinity otherwise; the thread gets its own direction back
  // on the way out.
  RoundingGuard redondeo(DireccionRedondeoLinea(q));

  IVA = tipos.iva;
  RECARGO = tipos.recargo;
  // q passes from boxes to units here because PRECIO is per unit: 2 boxes of 12 at 1.50 give 24 x
  // 1.50 = 36.
  if (PorCajas(*this)) q = q * FactorCajas(*this);
  CalcularCajas();
  BASE = FactorFormula(*this) * q * PRECIO;

  const double bruto = CalcularUnidades() * PRECIO;
  // The discounts cascade, each on what the earlier ones leave: on 100 with 10 % and 5 % they are
  // 10 and 4.50, so IMPORTEDTO is 14.50. The gross rests on CANTIDAD through CalcularUnidades, not
  // on q.
  IMPDTO = bruto * DTO / 100;
  IMPDTO2 = (bruto - IMPDTO) * DTO2 / 100;
  IMPDTO3 = (bruto - IMPDTO - IMPDTO2) * DTO3 / 100;
  IMPDTO4 = (bruto - IMPDTO - IMPDTO2 - IMPDTO3) * DTO4 / 100;
  IMPORTEDTO = IMPDTO + IMPDTO2 + IMPDTO3 + IMPDTO4;
  BASE = BASE - IMPORTEDTO;

  // Cleared up front because the exempt and no-surcharge branches below reset only the rates and
  // rely on these amounts being 0 already.
  IMPORTEIVA = 0;
  IMPORTERECARGO = 0;
  IMPIVA_TASAS = 0;
  IMPRECARGO_TASAS = 0;

  if (SalidaAlmacen != nullptr) {
    const TCliente& cliente = *SalidaAlmacen->Cliente;
    if (cliente.EXENTOIVA) {
      IVA = RECARGO = IVA_TASAS = RECARGO_TASAS = 0;
    } else {
      if (IVA_TASAS > 0) IMPIVA_TASAS = IMPORTETASAS * IVA_TASAS / 100;
      IMPORTEIVA = BASE * IVA / 100;
      if (cliente.CONRECARGO) {
        // The ERP takes the line's own surcharge rate for the extra tax.
        if (RECARGO_TASAS > 0) IMPRECARGO_TASAS = IMPORTETASAS * RECARGO / 100;
        IMPORTERECARGO = BASE * RECARGO / 100;
      } else {
        RECARGO = RECARGO_TASAS = 0;
      }
    }
    // With RetSobreTotal the withholding also bears on the VAT: on a base of 100 with 21 of VAT,
    // 15 % is 18.15 instead of 15. The total leaves VAT and surcharge out.
    IMPRETENCION = SalidaAlmacen->Serie->RetSobreTotal ? (BASE + IMPORTEIVA) * PORRETENCION / 100
                                                       : BASE * PORRETENCION / 100;
    IMPORTETOTAL = BASE - IMPRETENCION + IMPORTETASAS;
  }

  if (EntradaAlmacen != nullptr) {
    const TProveedor& proveedor = *EntradaAlmacen->Proveedor;
    IMPORTETASAS = 0;
    if (proveedor.TIPOIVA == 2) {
      IVA = RECARGO = IVA_TASAS = RECARGO_TASAS = 0;
    } else {
      if (IVA_TASAS > 0) IMPIVA_TASAS = IMPORTETASAS * IVA_TASAS / 100;
      IMPORTEIVA = BASE * IVA / 100;
      if (proveedor.TIPOIVA == 3) {
        if (RECARGO_TASAS > 0) IMPRECARGO_TASAS = IMPORTETASAS * RECARGO_TASAS / 100;
        IMPORTERECARGO = BASE * RECARGO / 100;
      } else {
        RECARGO = RECARGO_TASAS = 0;
      }
    }
    // For TIPORETENCION 5 the withholding is worked out but not taken off the total. TIPOOPER
    // picks its basis: base plus VAT and surcharge, or for "01" PRECIO x CANTIDAD before
    // discounts.
    if (proveedor.TIPORETENCION == 5 && proveedor.TIPOOPER != "01") {
      IMPRETENCION = (BASE + IMPORTEIVA + IMPORTERECARGO) * PORRETENCION / 100;
      IMPORTETOTAL = BASE + IMPORTETASAS;
    } else if (proveedor.TIPORETENCION == 5) {
      IMPRETENCION = PRECIO * CANTIDAD * PORRETENCION / 100;
      IMPORTETOTAL = BASE + IMPORTETASAS;
    } else {
      IMPRETENCION = PRECIO * CANTIDAD * PORRETENCION / 100;
      IMPORTETOTAL = BASE - IMPRETENCION + IMPORTETASAS;
    }
  }
}

// Unlike Calcular, it applies no box factor or rounding direction, and takes IMPRETENCION as
// already set. The IMPDTO fields go in as amounts per unit and come out as amounts for the line,
// so the per-unit values must be loaded again before another call.
void TLineaAlmacen::CalcularImportes(bool conservarImpDto) {
  const double q = CantidadDocumento(*this);
  const Tipos tipos = TiposDe(*this);
  IVA = tipos.iva;
  RECARGO = tipos.recargo;
  const double b = FactorFormula(*this) * q * PRECIO;
  BASE = b;
  auto importe = [&](double tanto, double porUnidad) {
    // The per-unit amount comes off first and the percentage applies to the rest, each discount
    // starting from the full b: b 100, q 10, 1 per unit and 10 % give (100 - 10) x 10 / 100 + 10 =
    // 19.
    return (b - q * porUnidad) * tanto / 100 + q * porUnidad;
  };
  // When kept, IMPDTO enters IMPORTEDTO as it stands, so it must already be the amount for the
  // whole line.
  if (!conservarImpDto) IMPDTO = importe(DTO, IMPDTO);
  IMPDTO2 = importe(DTO2, IMPDTO2);
  IMPDTO3 = importe(DTO3, IMPDTO3);
  IMPDTO4 = importe(DTO4, IMPDTO4);
  IMPORTEDTO = IMPDTO + IMPDTO2 + IMPDTO3 + IMPDTO4;
  BASE = b - IMPORTEDTO;
  IMPORTEIVA = 0;
  IMPORTERECARGO = 0;
  if (SalidaAlmacen != nullptr) {
    const TCliente& cliente = *SalidaAlmacen->Cliente;
    if (cliente.EXENTOIVA) {
      IVA = RECARGO = 0;
    } else {
      IMPORTEIVA = BASE * IVA / 100;
      if (cliente.CONRECARGO) {
        IMPORTERECARGO = BASE * RECARGO / 100;
      } else {
        RECARGO = 0;
      }
    }
    IMPORTETOTAL = BASE - IMPRETENCION;
  }
  if (EntradaAlmacen != nullptr) {
    const TProveedor& proveedor = *EntradaAlmacen->Proveedor;
    if (proveedor.TIPOIVA == 2) {
      IVA = RECARGO = 0;
    } else {
      IMPORTEIVA = BASE * IVA / 100;
      if (proveedor.TIPOIVA == 3) {
        IMPORTERECARGO = BASE * RECARGO / 100;
      } else {
        RECARGO = 0;
      }
    }
    IMPORTETOTAL = BASE - IMPRETENCION;
  }
}

// Loads the stored discounts and total into the line. When no row matches, the fields stay as they
// were. A qv::Exception gives 0, and one raised midway leaves the fields read so far changed.
int32_t TLineaAlmacen::ConsultaDescuentos(TIBQuery* query) {
  try {
    const ClaveLinea c = ClaveDe(*this);
    SetSQL(query, {"SELECT DTO,DTO2,DTO3,DTO4, ", "IMPDTO,IMPDTO2,IMPDTO3,IMPDTO4,IMPORTEDTO, ", "IMPORTETOTAL ",
                   c.venta ? "FROM LINEASALIDA " : "FROM LINEAENTRADA ", "WHERE NUMERO_=:NUMERO_ AND SERIE_=:SERIE_ ",
                   "AND TIPO_=:TIPO_ AND NUM_LIN=:NUM_LIN"});
    c.Enlazar(*query);
    Abrir(query);
    if (!query->IsEmpty()) {
      query->First();
      DTO = query->FieldByName("DTO").AsFloat();
      IMPDTO = query->FieldByName("IMPDTO").AsFloat();
      DTO2 = query->FieldByName("DTO2").AsFloat();
      IMPDTO2 = query->FieldByName("IMPDTO2").AsFloat();
      DTO3 = query->FieldByName("DTO3").AsFloat();
      IMPDTO3 = query->FieldByName("IMPDTO3").AsFloat();
      DTO4 = query->FieldByName("DTO4").AsFloat();
      IMPDTO4 = query->FieldByName("IMPDTO4").AsFloat();
      IMPORTEDTO = query->FieldByName("IMPORTEDTO").AsFloat();
      IMPORTETOTAL = query->FieldByName("IMPORTETOTAL").AsFloat();
    }
    const int32_t n = query->RecordCount();
    query->Close();
    return n;
  } catch (const qv::Exception&) {
    try {
      query->Close();
    } catch (const qv::Exception&) {
    }
    return 0;
  }
}

void TLineaAlmacen::AplicarTasa(TIBQuery* /*query*/) {
  const TArticulo& a = *Articulo;
  const TDesglose* d = a.Desgloses->GetPrimerSeleccionado();
  double p = a.PorTasa;
  double importe = a.ImpTasa;
  if (d != nullptr && a.SinPropiedadesVariables() && !a.TienePropiedadesDinamicas()) {
    // A 0 in the variant means not set, and rate and amount fall back to the article's
    // independently of each other.
    p = d->PorTasa != 0 ? d->PorTasa : a.PorTasa;
    importe = d->ImpTasa != 0 ? d->ImpTasa : a.ImpTasa;
  }
  Tasa.reset();
  double precio = PRECIO;
  if (a.Tasa) {
    Tasa = std::make_unique<TTasa>();
    *Tasa = *a.Tasa;
    descripcion_tasa = Tasa->Nombre;
    porcentaje_tasa = p;
    importe_tasa = importe;
    if (Tasa->Incluida) {
      IVA_TASAS = a.Iva->Iva;
      RECARGO_TASAS = a.Iva->Recargo;
      if (p != 0) {
        // The price is derived from PrecioConTasa, not from PRECIO, so repeating the call does not
        // take the tax off twice: 110 with 10 % gives 100. A percentage wins over a fixed amount,
        // and with both 0 PRECIO stays.
        precio = PrecioConTasa * 100 / (100 + p);
      } else if (importe != 0) {
        precio = PrecioConTasa - importe;
      }
    } else {
      // A tax not included in the price leaves PRECIO alone and brings its own sales VAT type,
      // where an included one uses the article's.
      IVA_TASAS = Tasa->IvaVenta->Iva;
      RECARGO_TASAS = Tasa->IvaVenta->Recargo;
    }
  } else {
    descripcion_tasa.clear();
    porcentaje_tasa = 0;
    importe_tasa = 0;
    IVA_TASAS = 0;
    RECARGO_TASAS = 0;
  }
  PRECIO = precio;
}

}  // namespace qv::business
