// The ticket's offers: the offers in force applied line by line (discount or
// fixed price, X for Y with the split of the line whose units are partly
// free, volume), their removal, and the VAT and surcharge of each line for
// prices that include them or not.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/commercial/Oferta.h"
#include "business/commercial/OfertaDto.h"
#include "business/customers/Cliente.h"
#include "business/lines/LineaVenta.h"
#include "business/pos/Ticket.h"
#include "business/pos/Turno.h"
#include "business/treasury/Comun.h"

namespace qv::business {

using qv::db::TIBQuery;

namespace {

// The mark an X-for-Y application leaves on the article of the lines whose
// units it took as free or as paid units of the offer.
constexpr int32_t kMarcaXY = 101;

// A line can take an offer only while no offer has touched it, it has no discount of its own and
// no points were redeemed on it. The functions below test this for each line they gather, so a
// discount typed by hand is never overwritten by an offer.
bool Abierta(const TLineaVenta* l) {
  return l != nullptr && !l->AfectadaOferta && l->DTO == 0 && l->TFIDE_PUNTOS_CANJEADOS == 0;
}

// An article without a brand gives an empty code, which lets the callers compare and look up
// without testing for null; Subfamilia does the same.
std::string Marca(const TLineaVenta& l) { return l.Articulo->Marca ? l.Articulo->Marca->Codigo : std::string(); }
std::string Subfamilia(const TLineaVenta& l) {
  return l.Articulo->SubFamilia != nullptr ? l.Articulo->SubFamilia->Codigo : std::string();
}

// The line keeps a new offer of the applied one's kind, number and
// promotion code, and the mark that the ticket applied it.
void DarOferta(TLineaVenta& l, const TOferta& o) {
  // The line owns its offer, so it gets an object of its own and does not share the one in the
  // article's list. Only the three identifying values are carried over; prices, percentages and
  // ranges stay with the original.
  std::unique_ptr<TOferta> nueva;
  switch (o.Tipo) {
    case 1:
      nueva = std::make_unique<TOfertaDto>();
      break;
    case 2:
      nueva = std::make_unique<TOfertaXY>();
      break;
    default:
      nueva = std::make_unique<TOfertaVol>();
      break;
  }
  nueva->SetCodigo(o.Codigo);
  nueva->SetTipo(o.Tipo);
  nueva->SetCodigoPromocion(o.CodigoPromocion);
  l.Oferta = std::move(nueva);
  l.AfectadaOferta = true;
}

// Inserts a copy of the line right after it, with the units the line no
// longer keeps.
TLineaVenta* Partir(TTicket& t, TLineaVenta* l, double resto) {
  auto* copia = new TLineaVenta();
  *copia = *l;
  // Both callers split before they discount, mark or shorten the line, so the copy starts from a
  // line the offer has not yet changed. The caller sets the reduced quantity of the original
  // itself.
  copia->CANTIDAD = resto;
  copia->Calcular();
  for (int32_t i = 0; i < t.Lineas->Count(); ++i) {
    if (t.Lineas->Items(static_cast<size_t>(i)) == l) {
      t.Lineas->Insert(static_cast<size_t>(i + 1), copia);
      return copia;
    }
  }
  // A line that is not in the ticket's list still gets its remainder stored, at the end.
  t.Lineas->Add(copia);
  return copia;
}

// With scope 'A' the offer also reaches the other open lines of the same article; with any other
// scope only the given line changes.
void AplicarDto(TTicket& t, TLineaVenta& l, const TOfertaDto& o, char alcance) {
  auto otras = [&](auto&& aplicar) {
    if (alcance != 'A') return;
    for (TLineaVenta* x : *t.Lineas) {
      if (x != &l && Abierta(x) && x->Articulo->Codigo == l.Articulo->Codigo) aplicar(*x);
    }
  };
  if (o.Precio > 0) {
    // A fixed price takes precedence over a percentage. When it would raise the line's price the
    // offer is dropped, and its percentage is not tried either.
    if (o.Precio > l.PRECIO) return;
    auto precio = [&](TLineaVenta& x) {
      x.PRECIO = o.Precio;
      x.Calcular();
      DarOferta(x, o);
    };
    precio(l);
    otras(precio);
  } else if (o.Dto > 0) {
    auto dto = [&](TLineaVenta& x) {
      x.DTO = o.Dto;
      // IMPDTO is the discount per unit: a price of 20 at 15 per cent gives 3.
      x.IMPDTO = x.PRECIO * o.Dto / 100;
      x.Calcular();
      DarOferta(x, o);
    };
    dto(l);
    otras(dto);
  }
}

// Works in three steps: gather the open lines that count, cheapest first; find how many times the
// offer fits; then give away the free units and mark the paid ones. With 3 for 2 and lines of 1
// unit at 5 and 6 units at 8, it fits twice. The unit at 5 and one unit at 8 become free, four
// more at 8 are marked as paid, and the last one stays open for another offer.
void AplicarXY(TTicket& t, TLineaVenta& l, const TOfertaXY& o, char alcance) {
  const std::string codigo = l.Articulo->Codigo;
  auto cuenta = [&](const TLineaVenta& x) {
    if (o.AcumulaPorArt) return x.Articulo->Codigo == codigo;
    return (alcance == 'A' && o.IncluyeArticulo(x.Articulo->Codigo, false)) ||
           (alcance == 'M' && o.IncluyeMarca(Marca(x), false)) ||
           (alcance == 'S' && o.IncluyeSubfamilia(Subfamilia(x), false));
  };
  // In the 2x1 variant these are the lines whose units can go free; the other counted lines supply
  // the paid units.
  auto restringida = [&](const TLineaVenta& x) {
    return o.IncluyeSubfamilia(Subfamilia(x), true) || o.IncluyeMarca(Marca(x), true) ||
           o.IncluyeArticulo(x.Articulo->Codigo, true);
  };
  const bool t2x1 = o.Tipo2x1DtoArt;
  std::vector<TLineaVenta*> orden;  // by price, equal prices in walking order
  double q = 0, qa = 0, qn = 0;
  for (TLineaVenta* x : *t.Lineas) {
    if (!Abierta(x) || !cuenta(*x)) continue;
    q += x->CANTIDAD;
    if (t2x1) (restringida(*x) ? qa : qn) += x->CANTIDAD;
    auto pos = orden.begin();
    while (pos != orden.end() && (*pos)->PRECIO <= x->PRECIO) ++pos;
    // Inserting in ascending price makes the loops below start with the cheapest line, so the free
    // units are the ones worth least.
    orden.insert(pos, x);
  }
  if (t2x1) {
    bool todas = true, marcada = false;
    for (const TLineaVenta* x : orden) {
      todas = todas && restringida(*x);
      marcada = marcada || x->Articulo->Dato2 == kMarcaXY;
    }
    // With restricted lines alone there is no paid unit to earn a free one: qn is 0.
    if (todas && !marcada) return;
  }
  // Too few units for a single application. The test on X also protects the division below from
  // zero.
  if (o.X > q || o.X <= 0) return;
  int64_t k = 0;
  if (t2x1) {
    // Pairs each paid unit with one restricted unit while any remain: qn 3 and qa 2 give k = 2.
    for (int64_t n = 0; n < qn; ++n) {
      if (qa > 0) {
        ++k;
        qa -= 1;
      }
    }
  } else {
    k = static_cast<int64_t>(std::trunc(q / o.X));
  }
  // For 3 for 2 over 7 units, k is 2, so 2 units are free and 6 are covered by the offer, the free
  // ones included.
  double libres = static_cast<double>((o.X - o.Y) * k);
  double cubiertas = static_cast<double>(o.X * k);
  for (size_t i = 0; i < orden.size() && libres > 0; ++i) {
    TLineaVenta* n = orden[i];
    if (t2x1 && !restringida(*n)) continue;
    if (n->CANTIDAD <= libres) {
      n->DTO = 100;
      n->IMPDTO = n->PRECIO;
      libres = std::trunc(libres - n->CANTIDAD);
      n->Calcular();
      DarOferta(*n, o);
      n->Articulo->Dato2 = kMarcaXY;
    } else {
      // The remainder is computed from the line's quantity, so the split has to come before that
      // quantity is cut to the free units.
      TLineaVenta* copia = Partir(t, n, n->CANTIDAD - libres);
      n->DTO = 100;
      n->IMPDTO = n->PRECIO;
      n->CANTIDAD = libres;
      n->Calcular();
      DarOferta(*n, o);
      orden.push_back(copia);
      libres = 0;
    }
    // In both branches CANTIDAD is now the number of units given away, which leaves in cubiertas
    // the units still to be marked as paid.
    cubiertas = std::trunc(cubiertas - n->CANTIDAD);
  }
  // The size is read on each pass because split remainders were appended; a remainder of the first
  // loop can supply paid units here.
  for (size_t i = 0; i < orden.size() && cubiertas > 0; ++i) {
    TLineaVenta* n = orden[i];
    if (n->AfectadaOferta || (t2x1 && restringida(*n))) continue;
    if (n->CANTIDAD <= cubiertas) {
      DarOferta(*n, o);
      n->Articulo->Dato2 = kMarcaXY;
      cubiertas = std::trunc(cubiertas - n->CANTIDAD);
    } else {
      // Only the covered units are marked, at their normal price. The remainder goes back to the
      // ticket as an open line.
      TLineaVenta* copia = Partir(t, n, n->CANTIDAD - cubiertas);
      orden.push_back(copia);
      n->CANTIDAD = cubiertas;
      n->Calcular();
      DarOferta(*n, o);
      cubiertas = 0;
    }
  }
}

void AplicarVol(TTicket& t, TLineaVenta& l, const TOfertaVol& o, char alcance) {
  const std::string codigo = l.Articulo->Codigo, marca = Marca(l), subfamilia = Subfamilia(l);
  // Lines are compared with the given line's own article, brand or subfamily, whereas AplicarXY
  // asks the offer which ones it includes.
  auto cuenta = [&](const TLineaVenta& x) {
    if (o.AcumulaPorArt) return x.Articulo->Codigo == codigo;
    return (alcance == 'A' && x.Articulo->Codigo == codigo) || (alcance == 'M' && Marca(x) == marca) ||
           (alcance == 'S' && Subfamilia(x) == subfamilia);
  };
  std::vector<TLineaVenta*> lineas;
  int64_t volumen = 0;
  for (TLineaVenta* x : *t.Lineas) {
    if (!Abierta(x) || !cuenta(*x)) continue;
    lineas.push_back(x);
    volumen = static_cast<int64_t>(std::trunc(static_cast<double>(volumen) + x->CANTIDAD));
  }
  const double v = static_cast<double>(volumen);
  // Both limits are inclusive and a maximum of 0 means no upper limit: with 10 to 20, a volume of
  // 10 or 20 qualifies and 21 does not.
  if (v < o.VolVentaMin || (o.VolVentaMax > 0 && v > o.VolVentaMax)) return;
  for (TLineaVenta* x : lineas) {
    if (o.Precio > 0) {
      // A line already cheaper than the offer price is left as it is and stays open.
      if (x->PRECIO < o.Precio) continue;
      x->PRECIO = o.Precio;
    } else if (o.Dto > 0) {
      x->DTO = o.Dto;
      x->IMPDTO = x->PRECIO * o.Dto / 100;
    } else {
      return;
    }
    x->Calcular();
    DarOferta(*x, o);
  }
}

}  // namespace

// Returns the number of lines cleared. Lines without an offer are skipped, so a discount given by
// hand survives. An offer without the flag counts as well, because lines loaded from storage get
// only the offer object.
int32_t TTicket::QuitarOfertas() {
  int32_t n = 0;
  for (TLineaVenta* l : *Lineas) {
    if (l == nullptr || (!l->AfectadaOferta && !l->Oferta)) continue;
    l->Oferta.reset();
    l->DTO = l->IMPDTO = l->IMPORTEDTO = 0;
    l->Calcular();
    l->AfectadaOferta = false;
    ++n;
  }
  return n;
}

void TTicket::AplicarOfertasLineas(TIBQuery* query) {
  // The moment of the offers: the shift's opening day at the shift's time.
  const qv::TDateTime momento =
      std::trunc(Turno->FechaApertura) + (Turno->HoraTurno - std::trunc(Turno->HoraTurno));
  // Walks by index and reads the count on each pass, since AplicarXY can insert lines into the
  // list during the walk.
  for (int32_t i = 0; i < Lineas->Count(); ++i) {
    TLineaVenta* l = Lineas->Items(static_cast<size_t>(i));
    if (!Abierta(l)) continue;
    TArticulo& art = *l->Articulo;
    art.CargarOfertasVigentes(query, momento);
    for (TOferta* o : art.Ofertas) {
      // The first offer that takes the line ends the search, so the order of the article's offers
      // decides between competing ones.
      if (l->AfectadaOferta || l->TFIDE_PUNTOS_CANJEADOS != 0) break;
      if (o == nullptr || !o->EnHorario(l->HORA)) continue;
      // The narrowest match wins: article, then brand, then subfamily. With a blank scope a
      // discount offer touches this line alone, and the other two kinds count lines only when they
      // accumulate by article.
      const char alcance = o->IncluyeArticulo(art.Codigo)   ? 'A'
                           : o->IncluyeMarca(Marca(*l))     ? 'M'
                           : o->IncluyeSubfamilia(Subfamilia(*l)) ? 'S'
                                                                  : ' ';
      // Class and stored kind must agree; an offer where they differ is passed over.
      if (auto* dto = dynamic_cast<TOfertaDto*>(o); dto != nullptr && o->Tipo == 1) {
        AplicarDto(*this, *l, *dto, alcance);
      } else if (auto* xy = dynamic_cast<TOfertaXY*>(o); xy != nullptr && o->Tipo == 2) {
        AplicarXY(*this, *l, *xy, alcance);
      } else if (auto* vol = dynamic_cast<TOfertaVol*>(o); vol != nullptr && o->Tipo == 3) {
        AplicarVol(*this, *l, *vol, alcance);
      }
    }
  }
}

// Offers are reapplied only on request and on a new or modified ticket, but the taxes and totals
// are worked out again on each call. conIva and conRecargo tell whether the prices already hold
// the VAT and the surcharge.
void TTicket::AplicarOfertas(bool conIva, bool conRecargo, bool aplicar, TIBQuery* query) {
  MARVINO = 0;
  HABITACION_MARVINO.clear();
  if (aplicar && (Nuevo || Modificado)) {
    // Removing the old offers first reopens their lines; otherwise Abierta would refuse them and a
    // changed quantity would keep an outdated offer.
    QuitarOfertas();
    AplicarOfertasLineas(query);
  }
  const bool exento = Cliente->EXENTOIVA, recargo = Cliente->CONRECARGO;
  SUBTOTAL = CUANTIAIVA = CUANTIARECARGO = 0;
  for (TLineaVenta* l : *Lineas) {
    if (l == nullptr) continue;
    const TArticulo& art = *l->Articulo;
    const TDesglose* v = art.Desgloses->GetPrimerSeleccionado();
    const double f = v != nullptr ? v->CalcularFormulaStock() : 1;
    const double g = (l->PRECIO - l->IMPDTO) * f * l->CANTIDAD;
    const double i = art.Iva != nullptr ? art.Iva->Iva : 0;
    const double r = art.Iva != nullptr ? art.Iva->Recargo : 0;
    l->RECARGO = l->IMPORTERECARGO = 0;
    bool repartido = false;  // both taxes already taken from the base
    if (!conIva && !exento) {
      // A price that holds the surcharge but not the VAT: the surcharge
      // comes out of it first, and the VAT is the share of that base.
      const bool conSuRecargo = conRecargo && recargo;
      repartido = conSuRecargo;
      // With a surcharge of 5.2 and VAT of 21, an amount of 105.20 gives a base of 100, VAT of 21
      // and a surcharge of 5.20.
      l->BASE = conSuRecargo ? g / (1 + r / 100) : g;
      l->IVA = i;
      l->IMPORTEIVA = l->BASE * i / 100;
      if (conSuRecargo) {
        l->RECARGO = r;
        l->IMPORTERECARGO = l->BASE * r / 100;
      }
    } else {
      // A price that holds the surcharge as well is divided once by both
      // rates; each tax is then that base's share.
      const bool ambos = conRecargo && recargo;
      repartido = ambos;
      const double tasa = (exento ? 0 : i) + (ambos ? r : 0);
      // With both taxes inside, 126.20 at 21 and 5.2 gives a base of 100. An exempt customer
      // contributes no VAT rate to the divisor.
      l->BASE = g / (1 + tasa / 100);
      l->IVA = l->IMPORTEIVA = 0;
      if (!exento) {
        l->IVA = i;
        // When VAT is the only tax inside, it is the difference, so base and VAT add up to the
        // amount: 121 gives 100 and 21.
        l->IMPORTEIVA = ambos ? l->BASE * i / 100 : g - l->BASE;
      }
      if (ambos) {
        l->RECARGO = r;
        l->IMPORTERECARGO = l->BASE * r / 100;
      }
    }
    if (recargo && !repartido) {
      if (!conRecargo) {
        // The price does not hold the surcharge, so it is added on top of the base found above:
        // 5.20 on a base of 100 at 5.2.
        l->RECARGO = r;
        l->IMPORTERECARGO = r * l->BASE / 100;
      } else {
        const double b = l->BASE;
        l->BASE = b / (r / 100 + 1);
        l->RECARGO = r;
        l->IMPORTERECARGO = b - l->BASE;
      }
    }
    l->IMPORTETOTAL = l->CANTIDAD * l->PRECIO - l->CANTIDAD * l->IMPDTO;
    if (!exento) CUANTIAIVA += l->IMPORTEIVA;
    SUBTOTAL += l->BASE;
    if (recargo) CUANTIARECARGO += l->IMPORTERECARGO;
  }
  AplicarDescuentoCliente();
  // TOTAL is read only after the customer's discount has run on the fresh sums.
  APAGAR = TOTAL;
  BONIFICACION = 0;
}

}  // namespace qv::business
