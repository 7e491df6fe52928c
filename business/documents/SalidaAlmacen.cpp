#include "business/documents/SalidaAlmacen.h"

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Iva.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "business/treasury/FormaPago.h"
#include "business/treasury/VtoAnticipo.h"
#include "business/catalogue/Articulo.h"
#include "business/framework/Sentencia.h"
#include "platform/runtime/DateTime.h"

#include <algorithm>
#include <initializer_list>
#include <limits>

namespace qv::business {

TSalidaAlmacen::TSalidaAlmacen()
    : Almacen(std::make_unique<TAlmacen>()),
      Cliente(std::make_unique<TCliente>()),
      Vendedor(std::make_unique<TVendedor>()),
      FECHA(qv::Now()),
      IvaPortes(std::make_unique<TIva>()),
      FormaPago(std::make_unique<TFormaPago>()) {
  COBRADO = false;
  MueveStock = true;
  EsAlbaran = true;
  NombreClase = "TSalidaAlmacen";
}

TSalidaAlmacen::~TSalidaAlmacen() {
  LimpiarAnticipos();
  LimpiarAnticiposAplicados();
  Cliente.reset();
  Almacen.reset();
  Vendedor.reset();
  IvaPortes.reset();
  // Inside the destructor this class's own LimpiarLineas runs; a subclass
  // that keeps lines elsewhere frees them in its own destructor.
  LimpiarLineas();
  FormaPago.reset();
}

TSalidaAlmacen& TSalidaAlmacen::operator=(const TSalidaAlmacen& o) {
  if (this == &o) return *this;
  *Almacen = *o.Almacen;
  *Cliente = *o.Cliente;
  *Serie = *o.Serie;
  *IvaPortes = *o.IvaPortes;
  *Vendedor = *o.Vendedor;
  BASE1 = o.BASE1;
  BASE2 = o.BASE2;
  BASE3 = o.BASE3;
  BASEEXENTA = o.BASEEXENTA;
  VENDEDOR_ = o.VENDEDOR_;
  TOTALBASE = o.TOTALBASE;
  TOTALIVA = o.TOTALIVA;
  TOTALRECARGO = o.TOTALRECARGO;
  FECHA = o.FECHA;
  IMPORTEDTO = o.IMPORTEDTO;
  IMPORTERECFINANCIERO = o.IMPORTERECFINANCIERO;
  IVA1 = o.IVA1;
  IVA2 = o.IVA2;
  IVA3 = o.IVA3;
  TOTAL = o.TOTAL;
  NOMCLI = o.NOMCLI;
  NUMBULTOS = o.NUMBULTOS;
  TIPO_ = o.TIPO_;
  Numero = o.Numero;
  NUMLINEAS = o.NUMLINEAS;
  PORDTO = o.PORDTO;
  PORRECFINANCIERO = o.PORRECFINANCIERO;
  PORTES = o.PORTES;
  IVAPORTES = o.IVAPORTES;
  RECPORTES = o.RECPORTES;
  RECARGO1 = o.RECARGO1;
  RECARGO2 = o.RECARGO2;
  RECARGO3 = o.RECARGO3;
  REFERENCIA = o.REFERENCIA;
  SUBTOTAL = o.SUBTOTAL;
  FACTURADO = o.FACTURADO;
  FINALIZADO = o.FINALIZADO;
  STOCK = o.STOCK;
  COBRADO = o.COBRADO;
  OnCambio = o.OnCambio;
  OnAntesCalcular = o.OnAntesCalcular;
  LimpiarLineas();
  for (const TLineaAlmacen* origen : o.Lineas) {
    auto linea = std::make_unique<TLineaAlmacen>();
    *linea = *origen;
    linea->SalidaAlmacen = this;
    linea->EntradaAlmacen = nullptr;
    Lineas.Add(linea.release());
  }
  *FormaPago = *o.FormaPago;
  OBSERVACIONES = o.OBSERVACIONES;
  IMPRETENCION = o.IMPRETENCION;
  TOTALTASAS = o.TOTALTASAS;
  TOTALIVA_TASAS = o.TOTALIVA_TASAS;
  TOTALRECARGO_TASAS = o.TOTALRECARGO_TASAS;
  return *this;
}

void TSalidaAlmacen::LimpiarLineas() { Lineas.Clear(); }

std::string TSalidaAlmacen::GetDescripcion() { return Titulo("Albarán de Venta"); }

void TSalidaAlmacen::LimpiarAnticipos() { Anticipos.Clear(); }

void TSalidaAlmacen::LimpiarAnticiposAplicados() { AnticiposAplicados.Clear(); }

}  // namespace qv::business

namespace qv::business {

int32_t ContadorSerie(const TSerie& serie, int32_t tipo) {
  switch (tipo) {
    case kTipoPresupuesto: return serie.SIGPRESUPUESTOVENTA;
    case kTipoPedido: return serie.SIGPEDIDOVENTA;
    case kTipoAlbaran: return std::max(serie.SIGALBARANVENTA, serie.INIALBARANVENTA);
    case 20: return serie.SIGPARTETRANSFERENCIA;
    case 21: return serie.SIGPARTEINVENTARIO;
    case 22: return serie.SIGPARTEFABRICACION;
    default: return 1;
  }
}

namespace {

// Binds the document key under the names the statement uses.
void ClaveDocumento(qv::db::TIBCustomSQL& s, const TSalidaAlmacen& d, const char* tipo, const char* serie,
                    const char* numero) {
  s.ParamByName(tipo).SetInteger(d.TIPO_);
  s.ParamByName(serie).SetInteger(d.Serie->SERIE_);
  s.ParamByName(numero).SetInteger(d.Numero);
}

void Preparar(qv::db::TIBSQL* sql, std::initializer_list<const char*> lineas) {
  sql->Close();
  sql->SQL().Clear();
  for (const char* l : lineas) sql->SQL().Add(l);
}

// The tables that hold rows under a sales line's key besides LINEASALIDA.
constexpr const char* kTablasDeLinea[] = {"VAL_PROP_LIN_SAL", "TEXTOS_SALIDA", "FACE_AMP_LIN_FAC"};

}  // namespace

int32_t TSalidaAlmacen::SetDatos(qv::db::TDataSet*) { return 0; }
int32_t TSalidaAlmacen::RecargarCabecera(qv::db::TIBQuery*) { return 0; }
int32_t TSalidaAlmacen::UpdateServido(qv::db::TIBSQL*, TObjectList<TSalidaAlmacen>*) { return 0; }
int32_t TSalidaAlmacen::ConsultaReferencias(qv::db::TIBSQL*, TObjectList<TSalidaAlmacen>*) { return 0; }
int32_t TSalidaAlmacen::CargarLineas(qv::db::TIBQuery*) { return 0; }

int32_t TSalidaAlmacen::UpdateEnviadoEmail(qv::db::TIBSQL* sql) {
  Preparar(sql, {"UPDATE SALIDAALMACEN SET ENVIADO_EMAIL=:ENVIADO_EMAIL WHERE TIPO_=:TIPO_ AND "
                 "SERIE_=:SERIE_ AND NUMEROSALIDA_=:NUMEROSALIDA_"});
  sql->ParamByName("ENVIADO_EMAIL").SetString(EscribirSN(ENVIADO_EMAIL));
  ClaveDocumento(*sql, *this, "TIPO_", "SERIE_", "NUMEROSALIDA_");
  return Ejecutar(sql);
}

int32_t TSalidaAlmacen::NuevoNumero(qv::db::TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add(
      "SELECT numerosalida_ FROM salidaalmacen WHERE tipo_=:tipo_ AND serie_=:serie_ AND "
      "numerosalida_ >= :salidaIni ORDER BY numerosalida_ ASC;");
  int32_t s = ContadorSerie(*Serie, TIPO_);
  query->ParamByName("tipo_").SetInteger(TIPO_);
  query->ParamByName("serie_").SetInteger(Serie->SERIE_);
  query->ParamByName("salidaIni").SetInteger(s);
  Abrir(query);
  query->First();
  // On an empty result the current number reads as 0. Eof turns true only
  // after a Next past the last row, the cursor staying on it.
  while (s < std::numeric_limits<int32_t>::max()) {
    const int32_t usado = query->IsEmpty() ? 0 : query->FieldByName("numerosalida_").AsInteger();
    if (usado != s || query->Eof()) break;
    query->Next();
    ++s;
  }
  Numero = s;
  return s;
}

int32_t TSalidaAlmacen::CalcularServido() const {
  bool todos0 = true, todos1 = true;
  for (const TLineaAlmacen* l : Lineas) {
    todos0 = todos0 && l->SERVIDO == 0;
    todos1 = todos1 && l->SERVIDO == 1;
  }
  return todos0 ? 0 : (todos1 ? 1 : 2);
}

int32_t TSalidaAlmacen::CalcularPedido() const {
  bool todos0 = true, todos1 = true;
  for (const TLineaAlmacen* l : Lineas) {
    todos0 = todos0 && l->PEDIDO == 0;
    todos1 = todos1 && l->PEDIDO == 1;
  }
  return todos0 ? 0 : (todos1 ? 1 : 2);
}

int32_t TSalidaAlmacen::CalcularComprado() const {
  bool todos2 = true, alguno1 = false;
  for (const TLineaAlmacen* l : Lineas) {
    todos2 = todos2 && l->COMPRADO == 2;
    alguno1 = alguno1 || l->COMPRADO == 1;
  }
  return todos2 ? 2 : (alguno1 ? 1 : 0);
}

void TSalidaAlmacen::RecordarLineasGuardadas() {
  guardadas_.clear();
  for (const TLineaAlmacen* l : Lineas) guardadas_.push_back({l, l->Articulo->Codigo, l->NUM_LIN});
}

int32_t TSalidaAlmacen::NumeroGuardado(const TLineaAlmacen* linea) const {
  for (const LineaGuardada& g : guardadas_) {
    if (g.linea == linea && g.articulo == linea->Articulo->Codigo) return g.numLin;
  }
  return -1;
}

int32_t TSalidaAlmacen::InsertarLineas(qv::db::TIBSQL* sql) {
  // The rows hanging on each line go on a second statement, so that the
  // line insert stays prepared for the next line.
  qv::db::TIBSQL dependientes(sql->Database(), sql->Transaction());
  for (int i = 0; i < Lineas.Count(); ++i) {
    TLineaAlmacen* l = Lineas[static_cast<size_t>(i)];
    l->NUM_LIN = i;
    *l->Almacen = *Almacen;
    l->Save(sql, &dependientes);
  }
  RecordarLineasGuardadas();
  return Lineas.Count();
}

namespace {

// Moves every row stored under one sales line's number to another number:
// the line, what hangs from it and both directions of its links.
void MoverFilasLinea(qv::db::TIBSQL* sql, const TSalidaAlmacen& d, int32_t de, int32_t a) {
  auto mover = [&](const std::string& texto) {
    sql->Close();
    sql->SQL().Clear();
    sql->SQL().Add(texto);
    ClaveDocumento(*sql, d, "TIPO_", "SERIE_", "NUMERO_");
    sql->ParamByName("DE").SetInteger(de);
    sql->ParamByName("A").SetInteger(a);
    Ejecutar(sql);
  };
  const std::string clave = " WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_ AND NUM_LIN=:DE";
  mover("UPDATE LINEASALIDA SET NUM_LIN=:A" + clave);
  for (const char* t : kTablasDeLinea) mover(std::string("UPDATE ") + t + " SET NUM_LIN=:A" + clave);
  mover("UPDATE INTST_DECLARACION SET NUM_LIN=:A" + clave + " AND ES='S'");
  mover("UPDATE REFERENCIASSALIDA SET NUM_LIN=:A" + clave + " AND ES='S'");
  for (const char* t : {"REFERENCIASSALIDA", "REFERENCIASENTRADA"}) {
    mover(std::string("UPDATE ") + t +
          " SET NUM_LIN_REF=:A WHERE TIPO_REF=:TIPO_ AND SERIE_REF=:SERIE_ AND NUMERO_REF=:NUMERO_ "
          "AND NUM_LIN_REF=:DE AND ES_REF='S'");
  }
}

// Deletes every row stored under the line numbers of the document that the
// condition on NUM_LIN (or NUM_LIN_REF) selects.
void BorrarFilasLineas(qv::db::TIBSQL* sql, const TSalidaAlmacen& d, const std::string& condicion,
                       const std::vector<int32_t>& numeros) {
  auto borrar = [&](const std::string& texto) {
    sql->Close();
    sql->SQL().Clear();
    sql->SQL().Add(texto);
    ClaveDocumento(*sql, d, "TIPO_", "SERIE_", "NUMERO_");
    for (size_t i = 0; i < numeros.size(); ++i) {
      sql->ParamByName("NL" + std::to_string(i)).SetInteger(numeros[i]);
    }
    Ejecutar(sql);
  };
  const std::string clave = " WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_";
  auto con = [&](const char* columna) {
    std::string c = condicion;
    for (size_t p = c.find("$"); p != std::string::npos; p = c.find("$")) c.replace(p, 1, columna);
    return c;
  };
  for (const char* t : kTablasDeLinea) borrar(std::string("DELETE FROM ") + t + clave + con("NUM_LIN"));
  borrar("DELETE FROM REFERENCIASSALIDA" + clave + " AND ES='S'" + con("NUM_LIN"));
  for (const char* t : {"REFERENCIASSALIDA", "REFERENCIASENTRADA"}) {
    borrar(std::string("DELETE FROM ") + t +
           " WHERE TIPO_REF=:TIPO_ AND SERIE_REF=:SERIE_ AND NUMERO_REF=:NUMERO_ AND ES_REF='S'" +
           con("NUM_LIN_REF"));
  }
  borrar("DELETE FROM INTST_DECLARACION" + clave + " AND ES='S'" + con("NUM_LIN"));
  borrar("DELETE FROM LINEASALIDA" + clave + con("NUM_LIN"));
}

// " AND $ NOT IN (:NL0, :NL1...)" over the kept numbers, or nothing to keep.
std::string NoEntre(size_t n) {
  if (n == 0) return "";
  std::string c = " AND $ NOT IN (";
  for (size_t i = 0; i < n; ++i) c += (i ? ", :NL" : ":NL") + std::to_string(i);
  return c + ")";
}

}  // namespace

int32_t TSalidaAlmacen::GuardarLineas(qv::db::TIBSQL* sql) {
  const int n = Lineas.Count();
  std::vector<int32_t> origen(static_cast<size_t>(n));
  std::vector<int32_t> conservados;
  for (int i = 0; i < n; ++i) {
    origen[static_cast<size_t>(i)] = NumeroGuardado(Lineas[static_cast<size_t>(i)]);
    if (origen[static_cast<size_t>(i)] >= 0) conservados.push_back(origen[static_cast<size_t>(i)]);
  }
  // 1. Rows of lines that are gone, with all that hangs from them.
  BorrarFilasLineas(sql, *this, NoEntre(conservados.size()), conservados);
  // 2. Lines that moved take their own rows along: first out of the way (to
  // negative numbers), then to their new places.
  std::vector<int> movidas;
  for (int i = 0; i < n; ++i) {
    const int32_t de = origen[static_cast<size_t>(i)];
    if (de >= 0 && de != i) {
      MoverFilasLinea(sql, *this, de, -1 - de);
      movidas.push_back(i);
    }
  }
  for (int i : movidas) MoverFilasLinea(sql, *this, -1 - origen[static_cast<size_t>(i)], i);
  // 3. Every line at its place: updated when stored, inserted otherwise.
  for (int i = 0; i < n; ++i) {
    TLineaAlmacen* l = Lineas[static_cast<size_t>(i)];
    l->NUM_LIN = i;
    *l->Almacen = *Almacen;
    if (origen[static_cast<size_t>(i)] >= 0) {
      l->Update(sql);
    } else {
      l->Save(sql);
    }
  }
  RecordarLineasGuardadas();
  return n;
}

int32_t TSalidaAlmacen::EliminarLineas(qv::db::TIBSQL* sql) {
  BorrarFilasLineas(sql, *this, "", {});
  OlvidarLineasGuardadas();
  return sql->RowsAffected();
}

int32_t TSalidaAlmacen::EliminarAnticipos(qv::db::TIBSQL* sql) {
  Preparar(sql, {"DELETE FROM VENCIMIENTO WHERE VENCIMIENTO_ IN (",
                 "SELECT V.VENCIMIENTO_ FROM VENCIMIENTO V JOIN VTOANTICOBRO C ON C.VENCIMIENTO_=V.VENCIMIENTO_ ",
                 "WHERE C.TIPO_=:TIPO_ AND C.SERIE_=:SERIE_ AND C.NUMEROSALIDA_=:NUMEROSALIDA_)"});
  ClaveDocumento(*sql, *this, "TIPO_", "SERIE_", "NUMEROSALIDA_");
  const int32_t filas = Ejecutar(sql);
  EliminarReferenciasVto(sql);
  return filas;
}

int32_t TSalidaAlmacen::EliminarReferenciasVto(qv::db::TIBSQL* sql) {
  Preparar(sql, {"DELETE FROM REFERENCIASVTO ",
                 "WHERE TIPO_REF=:TIPO AND SERIE_REF=:SERIE AND NUMDOC_REF=:DOC AND ES='S'"});
  ClaveDocumento(*sql, *this, "TIPO", "SERIE", "DOC");
  int32_t filas = Ejecutar(sql);
  Preparar(sql, {"DELETE FROM REFERENCIASVTO ",
                 "WHERE TIPODOC_=:TIPO AND SERIE_=:SERIE AND NUMERODOC_=:DOC AND ES='S'"});
  ClaveDocumento(*sql, *this, "TIPO", "SERIE", "DOC");
  filas += Ejecutar(sql);
  return filas;
}

int32_t TSalidaAlmacen::InsertarReferenciasVto(qv::db::TIBSQL* sql) {
  int32_t filas = 0;
  for (const TVtoAnticipoCobro* a : AnticiposAplicados) {
    if (a->ImporteRef == 0) continue;
    Preparar(sql, {"INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_, ",
                   "NUMERODOC_, TIPODOC_, TIPO_REF, SERIE_REF, NUMDOC_REF, ", "FACTURA_REF, IMPORTE_REF, ES) ",
                   "VALUES (:VENCIMIENTO_, :SERIE_, :NUMERODOC_, :TIPODOC_, ",
                   ":TIPO_REF, :SERIE_REF, :NUMDOC_REF, :FACTURA_REF, :IMPORTE_REF, 'S')"});
    sql->ParamByName("VENCIMIENTO_").SetInteger(a->Codigo);
    const TSalidaAlmacen* propio = a->Documento != nullptr ? a->Documento : this;
    sql->ParamByName("SERIE_").SetInteger(propio->Serie->SERIE_);
    sql->ParamByName("NUMERODOC_").SetInteger(propio->Numero);
    sql->ParamByName("TIPODOC_").SetInteger(propio->TIPO_);
    sql->ParamByName("TIPO_REF").SetInteger(a->TipoRef);
    sql->ParamByName("SERIE_REF").SetInteger(a->SerieRef);
    sql->ParamByName("NUMDOC_REF").SetInteger(a->NumDocRef);
    if (a->FacturaRef > 0) {
      sql->ParamByName("FACTURA_REF").SetInteger(a->FacturaRef);
    } else {
      sql->ParamByName("FACTURA_REF").SetNull();
    }
    sql->ParamByName("IMPORTE_REF").SetDouble(a->ImporteRef);
    filas += Ejecutar(sql);
  }
  return filas;
}

}  // namespace qv::business
