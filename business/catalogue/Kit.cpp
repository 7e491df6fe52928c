/*
 * Gives sellable bundles their common machinery: a kit keeps its own code, name and price in step
 * with the article that stands for it, and owns a list of component articles. A concrete kit loads
 * in two steps, ConsultarArticulo first, which empties the list and loads the article, then
 * AbrirConComponentes, which reads the header and appends one component per row. To store, it
 * passes its table and key names to EliminarComponentes and InsertarComponentes. Once the kit's
 * article is freed, the setters still work but change only the kit.
 */
#include "business/catalogue/Kit.h"

#include "business/catalogue/Articulo.h"
#include "business/framework/Sentencia.h"

namespace qv::business {

TKit::TKit() : ArticuloKit(std::make_unique<TArticuloPropio>()) {
  TArticulo* a = ArticuloKit->Articulo();
  a->SetCodigo(Codigo);
  a->SetNombre(Nombre);
  a->SetPtp(0);
  a->SetTarifa1(0);
  a->SetTarifa2(0);
  a->SetTarifa3(0);
  a->SetPuntoVerde(0);
}

TKit::~TKit() {
  LiberarSubobjetosArticulo();
  LimpiarComponentes();
}

void TKit::Limpiar() {
  Codigo.clear();
  Nombre.clear();
  Precio = 0;
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

Variant TKit::GetClave() { return Variant(Codigo); }
// The article keeps its old code, and ConsultarArticulo loads through the article; SetCodigo
// changes both.
void TKit::SetClave(Variant clave) { Codigo = clave.ToString(); }
std::string TKit::GetDescripcion() { return Nombre; }

void TKit::CargarComponentes(TIBQuery* /*query*/) {}

void TKit::LeerCabecera(TDataSet* /*dataset*/) {}

double TKit::CalcularPrecioCoste() {
  double suma = 0;
  for (int32_t i = 0; i < Componentes.Count(); ++i) {
    const TArticulo* c = Componentes.Items(i);
    // The factor is the quantity in one kit: two units at 1.50 and one at 4.00 give 7.00.
    if (c != nullptr) suma += c->PrecioCoste * c->Factor;
  }
  if (TArticulo* a = GetArticulo()) a->SetPrecioCoste(suma);
  return suma;
}

void TKit::SetCodigo(const std::string& v) {
  Codigo = v;
  if (TArticulo* a = GetArticulo()) a->SetCodigo(v);
}

void TKit::SetNombre(const std::string& v) {
  Nombre = v;
  if (TArticulo* a = GetArticulo()) a->SetNombre(v);
}

void TKit::SetPrecio(double v) {
  Precio = v;
  if (TArticulo* a = GetArticulo()) a->SetTarifa1(v);
}

// Can differ from Precio: loading the article may change its Tarifa1, while Precio changes only in
// SetPrecio and Limpiar.
double TKit::GetPrecio() const {
  const TArticulo* a = GetArticulo();
  return a != nullptr ? a->Tarifa1 : 0;
}

TArticulo* TKit::GetComponente(int32_t index) const { return Componentes.Items(index); }

TArticulo* TKit::NuevoComponente() { return Componentes.Nuevo(); }

void TKit::LimpiarComponentes() { Componentes.Clear(); }

void TKit::LiberarSubobjetosArticulo() { ArticuloKit.reset(); }

std::string TKit::CodigoArticulo() const {
  const TArticulo* a = GetArticulo();
  return a != nullptr ? a->Codigo : std::string();
}

void TKit::ConsultarArticulo(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  // Without this, a second load of the same kit would append its components to the old ones.
  LimpiarComponentes();
  if (TArticulo* a = GetArticulo()) {
    a->Consulta(query);
    a->CargarAlmacenes(query);
  }
  query->Close();
  query->SQL().Clear();
}

void TKit::InsertarComponentes(TIBSQL* sql, const char* tabla, const char* clave) {
  // Table and column names cannot be bound as parameters, so they are joined into the text; the
  // values are bound. With table T and key K_ it reads INSERT INTO T (K_, articulo_, factor)
  // VALUES (:K_, :articulo_, :factor).
  const std::string texto = std::string("INSERT INTO ") + tabla + " (" + clave +
                            ", articulo_, factor) VALUES (:" + clave + ", :articulo_, :factor)";
  for (int32_t i = 0; i < NumComponentes(); ++i) {
    const TArticulo* c = GetComponente(i);
    sql->Close();
    sql->SQL().Clear();
    sql->SQL().Add(texto);
    sql->ParamByName(clave).SetString(Codigo);
    sql->ParamByName("articulo_").SetString(c->Codigo);
    sql->ParamByName("factor").SetDouble(c->Factor);
    Ejecutar(sql);
  }
}

int32_t TKit::AbrirConComponentes(TIBQuery* query, const char* articulo, const char* factor) {
  const int32_t n = Abrir(query);
  if (n > 0) {
    query->First();
    // TKit does not define LeerCampos, so the header is read by the concrete kit's version, once,
    // from the first row.
    LeerCampos(query);
    while (!query->Eof()) {
      // A kit without components can still yield one row, with its header and a NULL article; it
      // then counts in the result but adds no component.
      if (!query->FieldByName(articulo).IsNull()) {
        TArticulo* c = NuevoComponente();
        c->LeerCampos(query);
        // Must follow LeerCampos: the article columns include the article's own FACTOR, and the
        // kit's quantity has to win.
        c->SetFactor(query->FieldByName(factor).AsFloat());
      }
      query->Next();
    }
  }
  query->Close();
  return n;
}

void TKit::EliminarComponentes(TIBSQL* sql, const char* tabla, const char* clave) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(std::string("DELETE FROM ") + tabla + " WHERE " + clave + " = :" + clave);
  sql->ParamByName(clave).SetString(Codigo);
  Ejecutar(sql);
}

// The caller's select must name the tables A and I, and add its own commas around the fragment,
// which has none at either end.
const char* TKit::ColumnasArticulo() {
  return "A.ARTICULO_, A.MAGNITUD_, A.IVA_, A.IVACOMPRA_, A.SUBFAMILIA_, A.FAMILIA_, A.NOMBRE, "
         "A.TARIFA1, A.TARIFA1S, A.TARIFA2, A.TARIFA2S, A.TARIFA3, A.TARIFA3S, A.PTP, "
         "A.PRECIOCOSTE, A.PUNTOVERDE, A.FACTOR, A.FACTORCOMPRA, A.IMPTASA, A.portasa, "
         "A.desc_tasa, A.tasa_inc, A.ctacontasaven, A.ctacontasacom, A.DESCRIPCION2N, A.TIPO2N, "
         "A.TEXTO, A.CTACONVEN, A.CTACONCOM, A.ULTPROVEEDOR, A.REFPROVEEDOR, A.IMAGEN, "
         "A.PROVEEDOR_, A.GRUPO_, A.POSICION, I.IVA, I.REC, A.COLORBOTON, A.FONTNAME, "
         "A.FONTCOLOR, A.FONTSIZE, A.FONTSTYLE, A.FECHAALTA, A.FECHABAJA, A.textoampliado, "
         "A.peso, A.portes, A.fianza, A.art_asociado_, A.sincronizado, A.timeupdate, "
         "A.intst_cn8, A.dto_compra, A.coste_bruto, A.pordto_maximo, A.litros, A.ordart, "
         "A.extrasauto, A.tasa_, A.marca_, A.AFECTA_STOCK, A.CANJEABLE, A.PUNTOS_CANJE, "
         "A.ARTWEB, A.MARGENT1, A.MARGENT2, A.MARGENT3, A.MARGENT1S, A.MARGENT2S, A.MARGENT3S, "
         "A.MARGENCOMT1, A.MARGENCOMT2, A.MARGENCOMT3, A.MARGENCOMT1S, A.MARGENCOMT2S, "
         "A.MARGENCOMT3S, A.MARGENFIJO";
}

}  // namespace qv::business
