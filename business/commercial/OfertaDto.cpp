/*
 * Puts three kinds of offer into effect on a sale document and ties each kind to its own table.
 * The discount and volume kinds change the document's last line in place through the same helpers,
 * while the X-for-Y kind sums the matching lines, builds paid and free ones and swaps them for the
 * originals. Loading and storing go through shared base routines, which are given the kind's SQL
 * and, when storing, a function that binds the kind's own parameters. The binder, both statements
 * and the field reader of a kind must therefore agree on its columns.
 */
#include "business/commercial/OfertaDto.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Marca.h"
#include "business/documents/DocumentoVenta.h"
#include "business/lines/LineaVenta.h"
#include "platform/runtime/Format.h"

namespace qv::business {

namespace {

// ---- Discount or fixed price on the document's last line (both kinds) ----

TLineaVenta* UltimaLinea(TDocumentoVenta* documento) {
  // Null stands for no document, no list or an empty list, so Count() - 1 below cannot go under 0
  // and wrap round in the cast to size_t.
  if (documento == nullptr || documento->Lineas == nullptr || documento->Lineas->Empty()) {
    return nullptr;
  }
  return (*documento->Lineas)[static_cast<size_t>(documento->Lineas->Count() - 1)];
}

// Discounts the whole line and takes the same amount off the document's subtotal. Each further
// call takes it off and appends the text again, so a line should get it once.
void DescuentoEnUltimaLinea(TDocumentoVenta* documento, double dto) {
  TLineaVenta* l = UltimaLinea(documento);
  if (l == nullptr) return;
  // With PRECIO 10, CANTIDAD 3 and dto 20 this is 6: IMPORTEDTO becomes 6, IMPDTO 2, and the
  // subtotal drops by 6.
  const double importe = l->PRECIO * l->CANTIDAD * dto / 100;
  // Built before any field changes, so a failure to format leaves the line and the subtotal
  // untouched.
  const std::string texto = " " + FormatFloat("###0.00", dto, TFormatSettings{}) + "%";
  l->DTO = dto;
  // Without units there is no discount per unit to give.
  l->IMPDTO = l->CANTIDAD != 0 ? importe / l->CANTIDAD : 0;
  l->IMPORTEDTO = importe;
  l->ENOFERTA = true;
  // Comes after the discount fields are set, so that it sees the new values. The subtotal below
  // still uses the amount worked out before this call.
  l->Calcular();
  documento->SetSubtotal(documento->SUBTOTAL - importe);
  // The text names the discount only once it is in the amounts.
  l->CONCEPTO += texto;
}

void PrecioEnUltimaLinea(TDocumentoVenta* documento, double precio) {
  TLineaVenta* l = UltimaLinea(documento);
  if (l == nullptr) return;
  documento->SetSubtotal(documento->SUBTOTAL - l->PRECIO);
  l->PRECIO = precio;
  documento->SetSubtotal(documento->SUBTOTAL + l->PRECIO);
  l->ENOFERTA = true;
}

// Shared by the discount and volume kinds. A price wins over a discount: with precio 5 and dto 10
// the line gets price 5 and the 10 is ignored. With both at 0 nothing changes.
void AplicarDtoOPrecio(TDocumentoVenta* documento, double dto, double precio) {
  try {
    if (UltimaLinea(documento) == nullptr) return;
    if (precio > 0) {
      PrecioEnUltimaLinea(documento, precio);
    } else if (dto > 0) {
      DescuentoEnUltimaLinea(documento, dto);
    }
  } catch (const std::exception&) {
    // An offer that cannot apply leaves the sale as it stands.
  }
}

// ---- Kind rows ----

void EnlazarDto(TIBSQL* sql, const TOferta& o) {
  // The cast is unchecked, so this function may only go along with a TOfertaDto, as in its Save
  // and Update. Shared parameters such as FECHAINI are not set here.
  const auto& d = static_cast<const TOfertaDto&>(o);
  // The members are doubles but go out in single precision, about seven significant digits.
  sql->ParamByName("DTO").SetFloat(static_cast<float>(d.Dto));
  sql->ParamByName("PRECIO").SetFloat(static_cast<float>(d.Precio));
}

// The INSERT and the UPDATE of OFERTA_VOL use the same names for these four parameters, so that
// one binder serves both.
void EnlazarVol(TIBSQL* sql, const TOferta& o) {
  const auto& v = static_cast<const TOfertaVol&>(o);
  sql->ParamByName("VOLVENTAMIN").SetFloat(static_cast<float>(v.VolVentaMin));
  sql->ParamByName("VOLVENTAMAX").SetFloat(static_cast<float>(v.VolVentaMax));
  sql->ParamByName("DTO").SetFloat(static_cast<float>(v.Dto));
  sql->ParamByName("PRECIO").SetFloat(static_cast<float>(v.Precio));
}

void EnlazarXY(TIBSQL* sql, const TOferta& o) {
  const auto& xy = static_cast<const TOfertaXY&>(o);
  sql->ParamByName("X").SetInteger(xy.X);
  sql->ParamByName("Y").SetInteger(xy.Y);
  // Written as 1 or 0; LeerCampos takes any value other than 0 as on.
  sql->ParamByName("TIPO2X1DTOARTCHECKED").SetSmallInt(xy.Tipo2x1DtoArt ? 1 : 0);
}

}  // namespace

// ---- TOfertaDto ----

TOfertaDto::TOfertaDto() {
  NombreObjeto = "Oferta Descuento";
  CodigoObjeto = "OFEDTO";
  Tipo = kTipoDto;
}

TOfertaDto::~TOfertaDto() = default;

void TOfertaDto::Limpiar() {
  Dto = 0;
  Precio = 0;
  Tipo = kTipoDto;
  TOferta::Limpiar();
}

// A column that the row lacks leaves its member as it was, not at 0, so an object that is used
// again needs Limpiar first if old amounts must not survive.
void TOfertaDto::LeerCampos(TDataSet* dataset) {
  LeerInicio(dataset, kTipoDto);
  if (auto* f = dataset->FindField("DTO")) Dto = f->AsFloat();
  if (auto* f = dataset->FindField("PRECIO")) Precio = f->AsFloat();
  LeerIndicadores(dataset);
  LeerDiasSemana(dataset);
}

// The outer join still returns an offer that has no OFERTA_DTO row, so a missing kind row is not
// mistaken for a missing offer. The final false leaves out the APLICADTO marks, in step with Save.
int32_t TOfertaDto::Consulta(TIBQuery* query) {
  return ConsultarOferta(query,
                         "SELECT * FROM OFERTA O LEFT OUTER JOIN OFERTA_DTO OD ON "
                         "OD.OFERTA_=O.OFERTA_ WHERE O.OFERTA_=:OFERTA_",
                         false);
}

// A new column of this kind has to go into the INSERT, the UPDATE, EnlazarDto, LeerCampos and
// Limpiar together, or it is lost on one of those paths.
int32_t TOfertaDto::Save(TIBSQL* sql) {
  return GuardarOferta(sql,
                       "INSERT INTO OFERTA_DTO (OFERTA_, FECHAINI, HORAINI, FECHAFIN, HORAFIN, DTO, "
                       "PRECIO, SINCRONIZADO, TIPO_, DIASEMANA) VALUES (:OFERTA_, :FECHAINI, "
                       ":HORAINI, :FECHAFIN, :HORAFIN, :DTO, :PRECIO, :SINCRONIZADO, :TIPO_, "
                       ":DIASEMANA)",
                       EnlazarDto, false);
}

int32_t TOfertaDto::Update(TIBSQL* sql) {
  return ActualizarOferta(sql,
                          "UPDATE OFERTA_DTO SET TIPO_=:TIPO_, FECHAINI=:FECHAINI, "
                          "HORAINI=:HORAINI, FECHAFIN=:FECHAFIN, HORAFIN=:HORAFIN, DTO=:DTO, "
                          "PRECIO=:PRECIO, SINCRONIZADO=:SINCRONIZADO, DIASEMANA=:DIASEMANA "
                          "WHERE OFERTA_=:OFERTA_",
                          EnlazarDto);
}

// Holds no SQL for OFERTA_DTO: what happens to the kind's row is decided in the base.
int32_t TOfertaDto::Eliminar(TIBSQL* sql) { return TOferta::Eliminar(sql); }

void TOfertaDto::Aplicar(TDocumentoVenta* documento) { AplicarDtoOPrecio(documento, Dto, Precio); }
// Skips the checks of Aplicar: a Dto of 0 still marks the line as on offer and appends the text,
// and exceptions reach the caller.
void TOfertaDto::AplicarDescuento(TDocumentoVenta* documento) {
  DescuentoEnUltimaLinea(documento, Dto);
}
void TOfertaDto::AplicarPrecio(TDocumentoVenta* documento) {
  PrecioEnUltimaLinea(documento, Precio);
}

// ---- TOfertaVol ----

TOfertaVol::TOfertaVol() {
  NombreObjeto = "Oferta Volumen";
  CodigoObjeto = "OFEVOL";
  Tipo = kTipoVol;
}

TOfertaVol::~TOfertaVol() = default;

void TOfertaVol::Limpiar() {
  VolVentaMin = 0;
  VolVentaMax = 0;
  Dto = 0;
  Precio = 0;
  Tipo = kTipoVol;
  TOferta::Limpiar();
}

void TOfertaVol::LeerCampos(TDataSet* dataset) {
  LeerInicio(dataset, kTipoVol);
  if (auto* f = dataset->FindField("VOLVENTAMIN")) VolVentaMin = f->AsFloat();
  if (auto* f = dataset->FindField("VOLVENTAMAX")) VolVentaMax = f->AsFloat();
  if (auto* f = dataset->FindField("DTO")) Dto = f->AsFloat();
  if (auto* f = dataset->FindField("PRECIO")) Precio = f->AsFloat();
  LeerIndicadores(dataset);
  LeerDiasSemana(dataset);
}

int32_t TOfertaVol::Consulta(TIBQuery* query) {
  return ConsultarOferta(query,
                         "SELECT * FROM OFERTA O LEFT OUTER JOIN OFERTA_VOL OV ON "
                         "OV.OFERTA_=O.OFERTA_ WHERE O.OFERTA_=:OFERTA_",
                         false);
}

int32_t TOfertaVol::Save(TIBSQL* sql) {
  return GuardarOferta(sql,
                       "INSERT INTO OFERTA_VOL (OFERTA_, FECHAINI, HORAINI, FECHAFIN, HORAFIN, "
                       "VOLVENTAMIN, VOLVENTAMAX, DTO, PRECIO, SINCRONIZADO, TIPO_, DIASEMANA) "
                       "VALUES (:OFERTA_, :FECHAINI, :HORAINI, :FECHAFIN, :HORAFIN, :VOLVENTAMIN, "
                       ":VOLVENTAMAX, :DTO, :PRECIO, :SINCRONIZADO, :TIPO_, :DIASEMANA)",
                       EnlazarVol, false);
}

int32_t TOfertaVol::Update(TIBSQL* sql) {
  return ActualizarOferta(sql,
                          "UPDATE OFERTA_VOL SET TIPO_=:TIPO_, FECHAINI=:FECHAINI, "
                          "HORAINI=:HORAINI, FECHAFIN=:FECHAFIN, HORAFIN=:HORAFIN, "
                          "VOLVENTAMIN=:VOLVENTAMIN, VOLVENTAMAX=:VOLVENTAMAX, DTO=:DTO, "
                          "PRECIO=:PRECIO, SINCRONIZADO=:SINCRONIZADO, DIASEMANA=:DIASEMANA "
                          "WHERE OFERTA_=:OFERTA_",
                          EnlazarVol);
}

int32_t TOfertaVol::Eliminar(TIBSQL* sql) { return TOferta::Eliminar(sql); }

// The bounds are not looked at here: with VolVentaMin 10 and a last line of 4 units the discount
// is still given, so the caller has to compare the quantity first.
void TOfertaVol::Aplicar(TDocumentoVenta* documento) { AplicarDtoOPrecio(documento, Dto, Precio); }
void TOfertaVol::AplicarDescuento(TDocumentoVenta* documento) {
  DescuentoEnUltimaLinea(documento, Dto);
}
void TOfertaVol::AplicarPrecio(TDocumentoVenta* documento) {
  PrecioEnUltimaLinea(documento, Precio);
}

// ---- TOfertaXY ----

TOfertaXY::TOfertaXY() {
  NombreObjeto = "Oferta X por Y";
  CodigoObjeto = "OFEXY";
  Tipo = kTipoXY;
}

TOfertaXY::~TOfertaXY() = default;

void TOfertaXY::Limpiar() {
  X = 0;
  Y = 0;
  Tipo = kTipoXY;
  Tipo2x1DtoArt = false;
  TOferta::Limpiar();
}

void TOfertaXY::LeerCampos(TDataSet* dataset) {
  LeerInicio(dataset, kTipoXY);
  if (auto* f = dataset->FindField("X")) X = f->AsInteger();
  if (auto* f = dataset->FindField("Y")) Y = f->AsInteger();
  LeerIndicadores(dataset);
  if (auto* f = dataset->FindField("TIPO2X1DTOARTCHECKED")) Tipo2x1DtoArt = f->AsInteger() != 0;
  // Has to follow the reads of X and Y in order to override them: a row with X 3, Y 2 and the
  // switch on is loaded as 2 and 1, and a later Update writes 2 and 1 back.
  if (Tipo2x1DtoArt) {
    X = 2;
    Y = 1;
  }
  LeerDiasSemana(dataset);
}

// The final true, as in Save, brings in the APLICADTO marks, which the Incluye methods below test
// through Dato1.
int32_t TOfertaXY::Consulta(TIBQuery* query) {
  return ConsultarOferta(query,
                         "SELECT * FROM OFERTA O LEFT OUTER JOIN OFERTA_XY OXY ON "
                         "OXY.OFERTA_=O.OFERTA_ WHERE O.OFERTA_=:OFERTA_",
                         true);
}

int32_t TOfertaXY::Save(TIBSQL* sql) {
  return GuardarOferta(sql,
                       "INSERT INTO OFERTA_XY (OFERTA_, FECHAINI, HORAINI, FECHAFIN, HORAFIN, X, Y, "
                       "SINCRONIZADO, TIPO_, TIPO2X1DTOARTCHECKED, DIASEMANA) VALUES (:OFERTA_, "
                       ":FECHAINI, :HORAINI, :FECHAFIN, :HORAFIN, :X, :Y, :SINCRONIZADO, :TIPO_, "
                       ":TIPO2X1DTOARTCHECKED, :DIASEMANA)",
                       EnlazarXY, true);
}

int32_t TOfertaXY::Update(TIBSQL* sql) {
  return ActualizarOferta(sql,
                          "UPDATE OFERTA_XY SET TIPO_=:TIPO_, FECHAINI=:FECHAINI, "
                          "HORAINI=:HORAINI, FECHAFIN=:FECHAFIN, HORAFIN=:HORAFIN, X=:X, Y=:Y, "
                          "SINCRONIZADO=:SINCRONIZADO, "
                          "TIPO2X1DTOARTCHECKED=:TIPO2X1DTOARTCHECKED, DIASEMANA=:DIASEMANA "
                          "WHERE OFERTA_=:OFERTA_",
                          EnlazarXY);
}

int32_t TOfertaXY::Eliminar(TIBSQL* sql) { return TOferta::Eliminar(sql); }

// Only complete groups of X earn free units. For 3x2, 7 units hold 2 groups and give 2 free, while
// 2 units give none. The test for 0 avoids a division by zero in an offer that is not filled in.
double TOfertaXY::UnidadesGratis(double cantidad) const {
  if (X == 0) return 0;
  return std::trunc(cantidad / X) * (X - Y);
}

namespace {

// Uses just Codigo and Dato1, so one template serves the article, subfamily and brand lists. A
// second entry with the same code is not reached even when the first one's mark is 0, and an empty
// list includes nothing.
template <typename T>
bool IncluyeConMarca(const TObjectList<T>& lista, const std::string& codigo, bool conAplicaDto) {
  for (const T* e : lista) {
    if (e->Codigo == codigo) return !conAplicaDto || e->Dato1 > 0;
  }
  return false;
}

}  // namespace

bool TOfertaXY::IncluyeArticulo(const std::string& codigo, bool conAplicaDto) const {
  return IncluyeConMarca(Articulos, codigo, conAplicaDto);
}
bool TOfertaXY::IncluyeSubfamilia(const std::string& codigo, bool conAplicaDto) const {
  return IncluyeConMarca(Subfamilias, codigo, conAplicaDto);
}
bool TOfertaXY::IncluyeMarca(const std::string& codigo, bool conAplicaDto) const {
  return IncluyeConMarca(Marcas, codigo, conAplicaDto);
}

namespace {

// A new line of the document, a copy of the source line.
TLineaVenta* CopiaLinea(const TLineaVenta& origen, TDocumentoVenta* documento) {
  // The new line belongs to the caller until it is added to the document's list.
  auto* l = new TLineaVenta();
  *l = origen;
  // Set after the assignment, so that the copy points at this document whatever the source pointed
  // at.
  l->DocumentoVenta = documento;
  return l;
}

// The paid line of q units copied from the model, and the free line of the
// free units at price 0 (null when there are none).
void LineasPagadaYGratis(const TOfertaXY& o, const TLineaVenta& modelo, double q,
                         TDocumentoVenta* documento, std::vector<TLineaVenta*>& destino) {
  // For 3x2 and q 7 this is 2, which gives a paid line of 5 and a free line of 2 whose text ends
  // in 3x2. For q 2 only the paid line results.
  const double gratis = o.UnidadesGratis(q);
  TLineaVenta* pagada = CopiaLinea(modelo, documento);
  pagada->CANTIDAD = q - gratis;
  destino.push_back(pagada);
  if (gratis > 0) {
    TLineaVenta* libre = CopiaLinea(*pagada, documento);
    libre->CANTIDAD = gratis;
    libre->CONCEPTO = pagada->CONCEPTO + " " + std::to_string(o.X) + "x" + std::to_string(o.Y);
    libre->PRECIO = 0;
    destino.push_back(libre);
  }
}

// Takes every line out of the document (the caller owns them then).
std::vector<TLineaVenta*> SacarLineas(TDocumentoVenta* documento) {
  // Extracting from the front keeps the original order. Null entries come out too, so callers have
  // to test for them.
  std::vector<TLineaVenta*> lineas;
  while (!documento->Lineas->Empty()) lineas.push_back(documento->Lineas->Extract(0));
  return lineas;
}

// Hands the lines back to the document in the order of the vector; the caller must not delete them
// afterwards.
void Reponer(TDocumentoVenta* documento, const std::vector<TLineaVenta*>& lineas) {
  for (TLineaVenta* l : lineas) documento->Lineas->Add(l);
}

}  // namespace

void TOfertaXY::Aplicar(TDocumentoVenta* documento) {
  try {
    // With both targets set only the subfamily counts; with neither, the document stays as it is.
    if (SubfamiliaAplicar != nullptr) {
      AplicarSubfamilia(documento);
    } else if (ArticuloAplicar != nullptr) {
      AplicarArticulo(documento);
    }
  } catch (const std::exception&) {
    // An offer that cannot apply leaves the sale as it stands.
  }
}

// For 3x2 and the lines A 2, B 1, A 5, the result is B 1, A 5 paid and A 2 free. Other lines keep
// their order and the new ones go to the end. Called directly, it lets exceptions through to the
// caller.
void TOfertaXY::AplicarArticulo(TDocumentoVenta* documento) {
  if (documento == nullptr || documento->Lineas == nullptr || ArticuloAplicar == nullptr) return;
  const std::string& codigo = ArticuloAplicar->Codigo;
  // The lines of the article are merged into the paid and free lines; a
  // document without such lines stays as it is.
  const TLineaVenta* modelo = nullptr;
  double q = 0;
  for (const TLineaVenta* l : *documento->Lineas) {
    if (l != nullptr && l->Articulo->Codigo == codigo) {
      q += l->CANTIDAD;
      // The last matching line ends up as the model, so its price and text are the ones carried
      // over.
      modelo = l;
    }
  }
  if (modelo == nullptr) return;
  std::vector<TLineaVenta*> resultado;
  std::vector<TLineaVenta*> nuevas;
  // Built while the document still holds its lines, so that an exception here leaves them in place
  // and modelo still points at a live line.
  LineasPagadaYGratis(*this, *modelo, q, documento, nuevas);
  std::vector<TLineaVenta*> sueltas;
  for (TLineaVenta* l : SacarLineas(documento)) {
    if (l != nullptr && l->Articulo->Codigo == codigo) {
      sueltas.push_back(l);
    } else {
      resultado.push_back(l);
    }
  }
  resultado.insert(resultado.end(), nuevas.begin(), nuevas.end());
  Reponer(documento, resultado);
  // These lines were extracted and not put back, so nothing else frees them.
  for (TLineaVenta* l : sueltas) delete l;
}

// Groups by article, so units of different articles do not add up: for 3x2, A 2 and B 1 give
// nothing free, while A 1, B 1, A 2 give one free A. Even without free units the lines are merged
// per article and moved to the end.
void TOfertaXY::AplicarSubfamilia(TDocumentoVenta* documento) {
  if (documento == nullptr || documento->Lineas == nullptr || SubfamiliaAplicar == nullptr) return;
  const std::string& codigo = SubfamiliaAplicar->Codigo;
  // An article without a subfamily does not match, and a null line counts as outside, so it is
  // carried over as it is.
  const auto enSubfamilia = [&codigo](const TLineaVenta* l) {
    return l != nullptr && l->Articulo->SubFamilia != nullptr &&
           l->Articulo->SubFamilia->Codigo == codigo;
  };
  // Leaving early keeps a document with no line of the subfamily from being taken apart for
  // nothing.
  bool alguna = false;
  for (const TLineaVenta* l : *documento->Lineas) alguna = alguna || enSubfamilia(l);
  if (!alguna) return;

  // Build the new lines first, so that a failure leaves the document whole.
  std::vector<const TLineaVenta*> pendientes;
  for (const TLineaVenta* l : *documento->Lineas) {
    if (enSubfamilia(l)) pendientes.push_back(l);
  }
  std::vector<TLineaVenta*> nuevas;
  // Each pass takes the first pending line as the model, adds the quantities of the same article
  // and leaves the rest for the next pass. The first line always drops out, so the loop ends. The
  // pointers refer to lines still in the document, so none may be deleted before it does.
  while (!pendientes.empty()) {
    const TLineaVenta* f = pendientes.front();
    double q = f->CANTIDAD;
    std::vector<const TLineaVenta*> resto;
    for (size_t i = 1; i < pendientes.size(); ++i) {
      if (pendientes[i]->Articulo->Codigo == f->Articulo->Codigo) {
        q += pendientes[i]->CANTIDAD;
      } else {
        resto.push_back(pendientes[i]);
      }
    }
    LineasPagadaYGratis(*this, *f, q, documento, nuevas);
    pendientes.swap(resto);
  }
  std::vector<TLineaVenta*> resultado;
  std::vector<TLineaVenta*> sueltas;
  for (TLineaVenta* l : SacarLineas(documento)) {
    (enSubfamilia(l) ? sueltas : resultado).push_back(l);
  }
  resultado.insert(resultado.end(), nuevas.begin(), nuevas.end());
  Reponer(documento, resultado);
  for (TLineaVenta* l : sueltas) delete l;
}

}  // namespace qv::business
