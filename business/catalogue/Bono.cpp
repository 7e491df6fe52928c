/*
 * Keeps vouchers made of articles in two forms: the definition in BONO with its components in
 * ARTBONO, and the copy given to a customer in CLIBONO with its units in ARTCLIBONO. Save and
 * Update store the voucher's own article first, then the BONO row, then the components. To issue
 * one, GenerarIdCliBono finds a number and leaves it in IdCliBono, and InsertarCliBono then writes
 * the row and its articles under it. ConsultaCliBono loads an issued voucher back and
 * InsertarConsumo records units used. The component list inherited from TPack serves both forms.
 */
#include "business/catalogue/Bono.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/framework/Sentencia.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/StrUtils.h"

namespace qv::business {

TBono::TBono() {
  Tabla = "BONO";
  CamposClave = "BONO_";
  ClaveNumerica = 0;
  LongitudCodigo = 14;
  NombreObjeto = "Bono";
  CodigoObjeto = "BONO";
  PonerDefectosArticulo();
}

TBono::~TBono() = default;

TBono& TBono::operator=(const TBono& o) {
  if (this == &o) return *this;
  // The days of validity are added to whatever Copiar takes. The data of an issued voucher, such
  // as IdCliBono, the dates and the document, is not assigned here.
  Copiar(o);
  DiasCaducidad = o.DiasCaducidad;
  return *this;
}

// Gives the voucher's own article its starting codes. The constructor and Limpiar both call it, so
// a new voucher and a reset one begin alike; without an article it does nothing.
void TBono::PonerDefectosArticulo() {
  TArticulo* a = GetArticulo();
  if (a == nullptr) return;
  a->SetCodigo("");
  a->SetNombre("");
  a->Familia->SetCodigo("");
  a->SubFamilia->SetCodigo("");
  a->Iva->SetCodigo(21);
  a->IvaCompra->SetCodigo(21);
  a->Magnitud->SetCodigo("U");
}

void TBono::Limpiar() {
  TPack::Limpiar();
  if (TArticulo* a = GetArticulo()) a->Limpiar();
  // Must follow the article's own Limpiar, so that these defaults are the values that remain.
  PonerDefectosArticulo();
  DiasCaducidad = 0;
  FechaCaducidad = 0;
  IdCliBono = 0;
  Consumido = false;
  Fecha = 0;
  Serie = 0;
  NumeroDocumento = 0;
  CampoDocumento.clear();
}

void TBono::LeerCampos(TDataSet* dataset) {
  // Consulta and ConsultaCliBono alias the voucher's code and name as BBONO_ and BNOMBRE because
  // the same row also carries article columns. A plain BONO row has the bare names instead. The
  // fallback is used without a null test, so the dataset must offer one of the two.
  if (auto* f = dataset->FindField("BBONO_")) {
    SetCodigo(f->AsString());
  } else {
    SetCodigo(dataset->FieldByName("BONO_").AsString());
  }
  if (auto* f = dataset->FindField("BNOMBRE")) {
    SetNombre(f->AsString());
  } else {
    SetNombre(dataset->FieldByName("NOMBRE").AsString());
  }
  // With neither column present, as in the row ConsultaCliBono reads, the days already held stay.
  if (auto* f = dataset->FindField("BDIASCADUCIDAD")) {
    DiasCaducidad = f->AsInteger();
  } else if (auto* g = dataset->FindField("DIASCADUCIDAD")) {
    DiasCaducidad = g->AsInteger();
  }
  if (auto* f = dataset->FindField("FECHACADUCIDAD")) FechaCaducidad = f->AsDateTime();
  if (auto* f = dataset->FindField("CONSUMIDO")) Consumido = f->AsInteger() != 0;
  if (auto* f = dataset->FindField("FECHA")) Fecha = f->AsDateTime();
  // The kind comes from a CASE of fixed-width texts: "TICKET" arrives padded.
  if (auto* f = dataset->FindField("DOCVENTA")) CampoDocumento = qv::TrimRight(f->AsString());
  if (auto* f = dataset->FindField("SERIE_")) Serie = f->AsInteger();
  if (auto* f = dataset->FindField("NUMDOC")) NumeroDocumento = f->AsInteger();
  if (auto* f = dataset->FindField("DELEGACION")) Delegacion = f->AsInteger();
  if (auto* f = dataset->FindField("OBSERVACIONES")) Observaciones = f->AsString();
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 1;
}

// Reads just the three columns of a BONO row, all of them required, and leaves the components and
// the state flags alone.
void TBono::LeerCabecera(TDataSet* dataset) {
  Codigo = dataset->FieldByName("BONO_").AsString();
  Nombre = dataset->FieldByName("NOMBRE").AsString();
  DiasCaducidad = dataset->FieldByName("DIASCADUCIDAD").AsInteger();
}

namespace {

// The CLIBONO columns that take the selling document's number.
std::string ColumnaDocumento(const std::string& campo) {
  std::string c;
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // accented letters can give where char is signed.
  for (char ch : campo) c += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (c != "ticket_" && c != "factura_") {
    throw qv::Exception("Columna de documento no válida en CLIBONO: '" + campo + "'");
  }
  return c;
}

[[noreturn]] void SinIdLibre() { throw qv::Exception("No hay ningún código libre en CLIBONO"); }

}  // namespace

int32_t TBono::Eliminar(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("DELETE FROM BONO WHERE bono_ = :bono_");
  sql->ParamByName("bono_").SetString(Codigo);
  const int32_t filas = Ejecutar(sql);
  // The components in memory go even when no row matched, while Codigo and Nombre remain.
  LimpiarComponentes();
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 1;
  return filas;
}

// Inserts the voucher's article when its code is not yet stored. An existing one is rewritten only
// if actualizar is true, so Save leaves it as it is and Update brings it up to date.
void TBono::GuardarArticulo(TIBSQL* sql, bool actualizar) {
  // A second statement on the same database and transaction, so the lookup also sees rows this
  // transaction has not committed, and sql stays free for the write.
  TIBQuery consulta(sql->Database(), sql->Transaction());
  // Runs before the article is written, so that the stored row can carry the recalculated cost.
  CalcularPrecioCoste();
  TArticulo* a = GetArticulo();
  if (a == nullptr) return;
  // The lookup runs on a throwaway article holding only the code, so nothing it does to its object
  // can reach the one about to be saved.
  TArticulo temporal;
  temporal.SetCodigo(a->Codigo);
  if (!temporal.Existe(&consulta)) {
    a->Save(sql);
  } else if (actualizar) {
    a->ModificarCompleto(sql, &consulta, false);
  }
}

int32_t TBono::Save(TIBSQL* sql) {
  GuardarArticulo(sql, false);

  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "INSERT INTO BONO (bono_, nombre, diascaducidad) VALUES (:bono_, :nombre, "
      ":diascaducidad)");
  sql->ParamByName("bono_").SetString(Codigo);
  sql->ParamByName("nombre").SetString(Nombre);
  sql->ParamByName("diascaducidad").SetInteger(DiasCaducidad);
  const int32_t filas = Ejecutar(sql);

  // Comes after the BONO row because the component rows refer to it by its code. The returned
  // count covers the BONO row alone.
  InsertarComponentes(sql, "ARTBONO", "bono_");
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 0;
  return filas;
}

int32_t TBono::Update(TIBSQL* sql) {
  GuardarArticulo(sql, true);

  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "UPDATE BONO SET nombre = :nombre, diascaducidad=:diascaducidad WHERE bono_ = :bono_");
  sql->ParamByName("nombre").SetString(Nombre);
  sql->ParamByName("diascaducidad").SetInteger(DiasCaducidad);
  sql->ParamByName("bono_").SetString(Codigo);
  const int32_t filas = Ejecutar(sql);

  // The list is replaced as a whole, which covers added, removed and changed components alike:
  // going from A and B to B and C removes both old rows and inserts two. The removal has to come
  // first, or it would take the new rows too.
  EliminarComponentes(sql, "ARTBONO", "bono_");

  InsertarComponentes(sql, "ARTBONO", "bono_");
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 1;
  return filas;
}

int32_t TBono::Consulta(TIBQuery* query) {
  // Has to run first: the text below is appended without a Clear of its own.
  ConsultarArticulo(query);
  query->SQL().Add(std::string("SELECT B.BONO_ AS BBONO_, B.NOMBRE AS BNOMBRE, B.DIASCADUCIDAD, "
                               "AB.ARTICULO_ AS ABARTICULO_, AB.FACTOR AS ABFACTOR, ") +
                   ColumnasArticulo());
  // The outer joins keep a voucher without components: it still gives one row, with ABARTICULO_
  // NULL.
  query->SQL().Add(
      "FROM BONO B LEFT OUTER JOIN ARTBONO AB ON B.BONO_=AB.BONO_ LEFT OUTER JOIN ARTICULO A ON "
      "A.ARTICULO_=AB.ARTICULO_ LEFT OUTER JOIN IVA I ON A.IVA_=I.IVA_");
  query->SQL().Add("WHERE B.BONO_ = :bono_");
  query->ParamByName("bono_").SetString(Codigo);
  return AbrirConComponentes(query, "ABARTICULO_", "ABFACTOR");
}

int32_t TBono::ConsultaCliBono(TIBQuery* query, int32_t idCliBono) {
  // Zero means the voucher held in this object; any other value picks that number and leaves
  // IdCliBono alone until a row is found.
  const int32_t numero = idCliBono == 0 ? IdCliBono : idCliBono;
  ConsultarArticulo(query);
  // TICKET_ is tested before FACTURA_ in both the CASE and the COALESCE, so kind and number come
  // from the same column: ticket 120 with no invoice reads as 'TICKET' and 120.
  query->SQL().Add(
      std::string("SELECT B.IDCLIBONO_, B.BONO_ AS BBONO_, B.NOMBRE AS BNOMBRE, "
                  "B.FECHACADUCIDAD, B.CONSUMIDO, B.FECHA, CASE WHEN B.TICKET_ IS NOT NULL THEN "
                  "'TICKET' WHEN B.FACTURA_ IS NOT NULL THEN 'FACTURA' ELSE '' END AS DOCVENTA, "
                  "B.SERIE_, COALESCE(B.TICKET_,B.FACTURA_) AS NUMDOC, B.DELEGACION, "
                  "B.OBSERVACIONES, AB.ARTICULO_ AS ABARTICULO_, AB.UDS AS ABUDS, "
                  "AB.UDS_CONSUMIDAS AS ABUDS_CONSUMIDAS, ") +
      ColumnasArticulo());
  query->SQL().Add(
      "FROM CLIBONO B LEFT OUTER JOIN ARTCLIBONO AB ON B.IDCLIBONO_=AB.IDCLIBONO_ LEFT OUTER "
      "JOIN ARTICULO A ON A.ARTICULO_=AB.ARTICULO_ LEFT OUTER JOIN IVA I ON A.IVA_=I.IVA_");
  query->SQL().Add("WHERE B.IDCLIBONO_ = :bono_");
  query->ParamByName("bono_").SetInteger(numero);
  const int32_t n = Abrir(query);
  if (n > 0) {
    query->First();
    // The voucher's columns repeat on each joined row, so they are read once; the loop then takes
    // one article per row.
    LeerCampos(query);
    while (!query->Eof()) {
      IdCliBono = query->FieldByName("IDCLIBONO_").AsInteger();
      // A voucher without articles still yields one row, which must not become an empty component.
      if (!query->FieldByName("ABARTICULO_").IsNull()) {
        TArticulo* c = NuevoComponente();
        c->LeerCampos(query);
        // Set after the article has read the row, so its own reading cannot overwrite them. Factor
        // holds the units issued, the same field InsertarCliBono writes to UDS.
        c->SetFactor(query->FieldByName("ABUDS").AsFloat());
        c->UdsConsumidas = query->FieldByName("ABUDS_CONSUMIDAS").AsFloat();
      }
      query->Next();
    }
  }
  query->Close();
  return n;
}

// A lighter load than Consulta: each component gets only its code, factor and stock flag. The name
// and days are taken from the rows, so a voucher without components keeps those in memory.
void TBono::CargarComponentes(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  // Emptied before loading, so that calling this twice does not double the list.
  LimpiarComponentes();
  query->SQL().Add(
      "SELECT AB.*, B.*, A.AFECTA_STOCK FROM ARTBONO AB JOIN BONO B ON AB.BONO_=B.BONO_ JOIN "
      "ARTICULO A ON AB.ARTICULO_=A.ARTICULO_ WHERE B.BONO_ = :bono_ ORDER BY AB.bono_, "
      "AB.articulo_");
  query->ParamByName("bono_").SetString(Codigo);
  Abrir(query);
  query->First();
  while (!query->IsEmpty() && !query->Eof()) {
    TArticulo* c = NuevoComponente();
    SetNombre(query->FieldByName("NOMBRE").AsString());
    DiasCaducidad = query->FieldByName("DIASCADUCIDAD").AsInteger();
    c->SetCodigo(query->FieldByName("ARTICULO_").AsString());
    c->SetFactor(query->FieldByName("FACTOR").AsFloat());
    c->SetAfectaStock(query->FieldByName("AFECTA_STOCK").AsString() == "S");
    query->Next();
  }
  query->Close();
}

int32_t TBono::GenerarIdCliBono(TIBSQL* sql, int32_t bloque, int32_t delegacion) {
  if (delegacion != 0 && delegacion != -1) {
    // Block 3 covers 3000001 to 3999999. The product is made in 64 bits because block 2148 would
    // already pass the 32-bit limit; it then starts beyond the capped end and is refused as having
    // no free number.
    const int64_t base = static_cast<int64_t>(bloque) * 1000000;
    // The last block stops at the end of the 32-bit range.
    return GenerarIdCliBonoEnRango(sql, base + 1, std::min<int64_t>(base + 999999, INT32_MAX),
                                   true);
  }
  // A delegacion of 0 or -1 ignores the block and searches all positive numbers.
  return GenerarIdCliBonoEnRango(sql, 1, INT32_MAX, false);
}

// Finds the lowest unused number by walking the stored ones in order until one differs from the
// expected value. With 3000001, 3000002 and 3000004 stored it returns 3000003; with none stored,
// the first of the range. It only reads, so the number is not taken until InsertarCliBono writes
// the row.
int32_t TBono::GenerarIdCliBonoEnRango(TIBSQL* sql, int64_t primero, int64_t ultimo,
                                       bool enBloque) {
  sql->Close();
  sql->SQL().Clear();
  // Checked before the narrowing cast below, which needs primero to fit in 32 bits.
  if (primero < INT32_MIN || primero > ultimo) SinIdLibre();
  if (enBloque) {
    sql->SQL().Add(
        "SELECT IDCLIBONO_ FROM CLIBONO WHERE IDCLIBONO_ >= :MINIMOBONO ORDER BY IDCLIBONO_ ASC;");
    sql->ParamByName("MINIMOBONO").SetInteger(static_cast<int32_t>(primero));
  } else {
    sql->SQL().Add("select IDCLIBONO_ from CLIBONO WHERE IDCLIBONO_>0 ORDER BY IDCLIBONO_ ASC;");
  }
  if (!sql->Prepared()) sql->Prepare();
  sql->ExecQuery();
  int64_t candidato = primero;
  bool libre = true;
  while (!sql->Eof()) {
    const int64_t fila = sql->FieldByName("IDCLIBONO_").AsInteger();
    // A gap, or a number beyond the range, ends the search with candidato free. The query has no
    // upper limit, so rows of later blocks can turn up here.
    if (fila != candidato) break;
    if (candidato == ultimo) {
      // Every number of the range is taken, the last one included.
      libre = false;
      break;
    }
    ++candidato;
    sql->Next();
  }
  // Closed before the possible throw, so the statement is not left open on failure.
  sql->Close();
  if (!libre) SinIdLibre();
  IdCliBono = static_cast<int32_t>(candidato);
  return IdCliBono;
}

int32_t TBono::EliminarCliBono(TIBSQL* sql, int32_t idCliBono) {
  const int32_t numero = idCliBono == 0 ? IdCliBono : idCliBono;
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("DELETE FROM CLIBONO WHERE IDCLIBONO_ = :bono_");
  sql->ParamByName("bono_").SetInteger(numero);
  const int32_t filas = Ejecutar(sql);
  // Resets the whole object whether or not a row was deleted, even when another number was passed.
  // A caller that still needs IdCliBono must keep it beforehand.
  Limpiar();
  return filas;
}

// Adds one row per component with UdsConsumidas as it stands, zero included. The components must
// be loaded and their units set before the call.
void TBono::InsertarConsumo(TIBSQL* sql, const std::string& vendedor, int32_t idCliBono) {
  const int32_t numero = idCliBono == 0 ? IdCliBono : idCliBono;
  for (int32_t i = 0; i < NumComponentes(); ++i) {
    const TArticulo* c = GetComponente(i);
    sql->Close();
    sql->SQL().Clear();
    sql->SQL().Add(
        "INSERT INTO CONSUMO_ARTCLIBONO (IDCLIBONO_, VENDEDOR_, ARTICULO_, UDS) VALUES "
        "(:IDCLIBONO_, :VENDEDOR_, :ARTICULO_, :UDS)");
    sql->ParamByName("IDCLIBONO_").SetString(std::to_string(numero));
    sql->ParamByName("VENDEDOR_").SetString(vendedor);
    sql->ParamByName("ARTICULO_").SetString(c->Codigo);
    sql->ParamByName("UDS").SetDouble(c->UdsConsumidas);
    if (!sql->Prepared()) sql->Prepare();
    sql->ExecQuery();
    sql->Close();
  }
}

int32_t TBono::InsertarCliBono(TIBSQL* sql, int32_t cliente) {
  // Checked before sql is touched, so an invalid document name throws with the statement
  // unchanged.
  const std::string columna = ColumnaDocumento(CampoDocumento);
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("INSERT INTO CLIBONO (idclibono_, cliente_, bono_, nombre, fecha, fechacaducidad, "
                 "serie_, " +
                 columna + ", delegacion, observaciones)");
  sql->SQL().Add(
      "VALUES (:idclibono_, :cliente_, :bono_, :nombre, :fecha, :fechacaducidad, :serie_, :ndoc_, "
      ":delegacion, :observaciones)");
  sql->ParamByName("idclibono_").SetInteger(IdCliBono);
  sql->ParamByName("cliente_").SetInteger(cliente);
  sql->ParamByName("bono_").SetString(Codigo);
  sql->ParamByName("nombre").SetString(Nombre);
  // A date whose whole-day part is 0 counts as missing: the issue date then becomes the current
  // date and time, and the expiry below becomes NULL. The expiry is not worked out from
  // DiasCaducidad here, so the caller must set it.
  if (std::trunc(Fecha) != 0) {
    sql->ParamByName("fecha").SetDate(Fecha);
  } else {
    sql->ParamByName("fecha").SetDateTime(qv::Now());
  }
  if (std::trunc(FechaCaducidad) != 0) {
    sql->ParamByName("fechacaducidad").SetDate(FechaCaducidad);
  } else {
    sql->ParamByName("fechacaducidad").SetNull();
  }
  sql->ParamByName("serie_").SetInteger(Serie);
  // Goes to whichever column ColumnaDocumento chose; the statement does not name the other one.
  sql->ParamByName("ndoc_").SetInteger(NumeroDocumento);
  sql->ParamByName("delegacion").SetInteger(Delegacion);
  sql->ParamByName("observaciones").SetString(Observaciones);
  if (!sql->Prepared()) sql->Prepare();
  sql->ExecQuery();
  sql->Close();

  // The articles follow the CLIBONO row because they carry its number.
  for (int32_t i = 0; i < NumComponentes(); ++i) {
    const TArticulo* c = GetComponente(i);
    sql->SQL().Clear();
    sql->SQL().Add(
        "INSERT INTO ARTCLIBONO (idclibono_, articulo_, uds) VALUES (:idclibono_, :articulo_, "
        ":uds)");
    sql->ParamByName("idclibono_").SetString(std::to_string(IdCliBono));
    sql->ParamByName("articulo_").SetString(c->Codigo);
    sql->ParamByName("uds").SetDouble(c->Factor);
    if (!sql->Prepared()) sql->Prepare();
    sql->ExecQuery();
    sql->Close();
  }
  // Counts the articles, not the CLIBONO row, so a voucher without components returns 0 although
  // its row was inserted.
  return NumComponentes();
}

}  // namespace qv::business
