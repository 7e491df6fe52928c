/*
 * Keeps the stored lines of warehouse documents in step with the lines in memory, for the outgoing
 * and the incoming side alike. A TLadoAlmacen supplies the table names that are built into the
 * SQL, and a TClaveAlmacen supplies the key bound to it. TLineasGuardadas links both worlds:
 * inserting or storing the lines refreshes it, deleting them empties it, and the next store reads
 * it to tell moved, new and removed lines apart. The reading half rebuilds a line's variant from
 * several consecutive rows, so those helpers depend on where the cursor stands and leave it on a
 * row of the same line.
 */
#include "business/documents/DocumentoAlmacenComun.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include <limits>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Propiedad.h"
#include "business/commercial/Pack.h"
#include "business/catalogue/Iva.h"
#include "business/documents/Documento.h"
#include "business/framework/Sentencia.h"
#include "business/lines/LineaAlmacen.h"
#include "business/treasury/Comun.h"
#include "platform/runtime/StrUtils.h"

namespace qv::business {

// The tables in the braces are moved and deleted together with the line. A table that is keyed by
// line but left out of that list would keep its rows under the old number when lines are
// renumbered.
const TLadoAlmacen kLadoSalida = {"salidaalmacen",
                                  "numerosalida_",
                                  "salidaIni",
                                  "LINEASALIDA",
                                  {"VAL_PROP_LIN_SAL", "TEXTOS_SALIDA", "FACE_AMP_LIN_FAC"},
                                  "REFERENCIASSALIDA",
                                  "S"};

const TLadoAlmacen kLadoEntrada = {"entradaalmacen",
                                   "numeroentrada_",
                                   "entradaIni",
                                   "LINEAENTRADA",
                                   {"VAL_PROP_LIN_ENT", "TEXTOS_ENTRADA"},
                                   "REFERENCIASENTRADA",
                                   "E"};

// Replaces the whole record, so lines no longer in the list are forgotten. List and mark are
// written together because Numero accepts a line only when both agree.
void TLineasGuardadas::Recordar(const TObjectList<TLineaAlmacen>& lineas) {
  guardadas_.clear();
  for (TLineaAlmacen* l : lineas) {
    l->NumLinGuardada = l->NUM_LIN;
    guardadas_.push_back({l, l->NUM_LIN});
  }
}

int32_t TLineasGuardadas::Numero(const TLineaAlmacen* linea) const {
  // The line's own mark tells a stored line from a new one that took a
  // freed line's address; the list tells it from a line of another document.
  for (const Guardada& g : guardadas_) {
    // The address is compared first, so the mark is read only from a line whose address is in the
    // record.
    if (g.linea == linea && linea->NumLinGuardada == g.numLin) return g.numLin;
  }
  return -1;
}

// Walks the used numbers in ascending order beside a counter and stops at the first mismatch. With
// inicio 5 and stored numbers 5, 6 and 8, the counter reaches 7 while the row says 8, so 7 is
// returned.
int32_t NuevoNumeroAlmacen(qv::db::TIBQuery* query, const TLadoAlmacen& lado, const TClaveAlmacen& clave,
                           int32_t inicio) {
  const std::string numero = lado.columnaNumero;
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT " + numero + " FROM " + lado.cabecera + " WHERE tipo_=:tipo_ AND serie_=:serie_ AND " +
                   numero + " >= :" + lado.parametroInicio + " ORDER BY " + numero + " ASC;");
  query->ParamByName("tipo_").SetInteger(clave.tipo);
  query->ParamByName("serie_").SetInteger(clave.serie);
  query->ParamByName(lado.parametroInicio).SetInteger(inicio);
  Abrir(query);
  query->First();
  // On an empty result the current number reads as 0. Eof turns true only
  // after a Next past the last row, the cursor staying on it.
  int32_t s = inicio;
  // After the last match the cursor stays on the last row, whose number is then one below s, so
  // the scan also ends there. With 5 and 6 stored, s becomes 7 while the row still reads 6.
  auto usado = [&] { return query->IsEmpty() ? 0 : query->FieldByName(numero).AsInteger(); };
  while (s < std::numeric_limits<int32_t>::max()) {
    if (usado() != s || query->Eof()) break;
    query->Next();
    ++s;
  }
  // The loop stops before testing the largest number, because ++s beyond it would overflow. That
  // number is tested here: it is taken only if the cursor really stands on a row that carries it.
  if (s == std::numeric_limits<int32_t>::max() && !query->Eof() && usado() == s) {
    throw ESinNumeroLibre("No hay ningún número libre en " + std::string(lado.cabecera) + " (tipo " +
                          std::to_string(clave.tipo) + ", serie " + std::to_string(clave.serie) + ")");
  }
  return s;
}

int32_t InsertarLineasAlmacen(qv::db::TIBSQL* sql, TObjectList<TLineaAlmacen>& lineas, const TAlmacen& almacen,
                              TLineasGuardadas& guardadas) {
  // The rows hanging on each line go on a second statement, so that the
  // line insert stays prepared for the next line.
  qv::db::TIBSQL dependientes(sql->Database(), sql->Transaction());
  for (int i = 0; i < lineas.Count(); ++i) {
    TLineaAlmacen* l = lineas[static_cast<size_t>(i)];
    // The number is set before Save, so the line already carries its position in the list when it
    // is written.
    l->NUM_LIN = i;
    *l->Almacen = almacen;
    l->Save(sql, &dependientes, true);
  }
  // Runs only after every Save has returned. If one throws, the record keeps its previous content.
  guardadas.Recordar(lineas);
  return lineas.Count();
}

namespace {

// Loads a statement and binds the document key; the caller binds the remaining parameters and
// executes it. Each text passed in has to contain :TIPO_, :SERIE_ and :NUMERO_, also where they
// are compared with the _REF columns.
void Texto(qv::db::TIBSQL* sql, const std::string& texto, const TClaveAlmacen& c) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(texto);
  sql->ParamByName("TIPO_").SetInteger(c.tipo);
  sql->ParamByName("SERIE_").SetInteger(c.serie);
  sql->ParamByName("NUMERO_").SetInteger(c.numero);
}

// Moves every row stored under one line's number to another number: the
// line, what hangs from it and both directions of its links.
void MoverFilasLinea(qv::db::TIBSQL* sql, const TLadoAlmacen& lado, const TClaveAlmacen& c, int32_t de,
                     int32_t a) {
  const std::string es = lado.es;
  // Each statement run through here must use both :DE and :A, since both are bound every time.
  auto mover = [&](const std::string& texto) {
    Texto(sql, texto, c);
    sql->ParamByName("DE").SetInteger(de);
    sql->ParamByName("A").SetInteger(a);
    Ejecutar(sql);
  };
  const std::string clave = " WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_ AND NUM_LIN=:DE";
  mover(std::string("UPDATE ") + lado.lineas + " SET NUM_LIN=:A" + clave);
  for (const char* t : lado.tablasDeLinea) mover(std::string("UPDATE ") + t + " SET NUM_LIN=:A" + clave);
  // This table is shared by both sides, so the ES letter is needed to leave alone a line of the
  // other side with the same key.
  mover("UPDATE INTST_DECLARACION SET NUM_LIN=:A" + clave + " AND ES='" + es + "'");
  mover(std::string("UPDATE ") + lado.referencias + " SET NUM_LIN=:A" + clave + " AND ES='" + es + "'");
  // A line can be the target of links held in either side's table, so both are searched for
  // references to it. Without this step those links would still point at the old line number.
  for (const char* t : {"REFERENCIASSALIDA", "REFERENCIASENTRADA"}) {
    mover(std::string("UPDATE ") + t +
          " SET NUM_LIN_REF=:A WHERE TIPO_REF=:TIPO_ AND SERIE_REF=:SERIE_ AND NUMERO_REF=:NUMERO_ "
          "AND NUM_LIN_REF=:DE AND ES_REF='" + es + "'");
  }
}

// Deletes every row stored under the line numbers of the document that the
// condition on NUM_LIN (or NUM_LIN_REF, written $) selects; returns the line
// rows deleted.
int32_t BorrarFilasLineas(qv::db::TIBSQL* sql, const TLadoAlmacen& lado, const TClaveAlmacen& c,
                          const std::string& condicion, const std::vector<int32_t>& numeros) {
  const std::string es = lado.es;
  // Binds :NL0, :NL1 and so on for every statement, so each text has to include the condition
  // through con whenever numeros is not empty.
  auto borrar = [&](const std::string& texto) {
    Texto(sql, texto, c);
    for (size_t i = 0; i < numeros.size(); ++i) {
      sql->ParamByName("NL" + std::to_string(i)).SetInteger(numeros[i]);
    }
    return Ejecutar(sql);
  };
  // Writes the condition for one column: " AND $ NOT IN (:NL0)" becomes " AND NUM_LIN NOT IN
  // (:NL0)". The column name must not contain $, or the replacement would never end.
  auto con = [&](const char* columna) {
    std::string s = condicion;
    for (size_t p = s.find('$'); p != std::string::npos; p = s.find('$')) s.replace(p, 1, columna);
    return s;
  };
  const std::string clave = " WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_";
  for (const char* t : lado.tablasDeLinea) borrar(std::string("DELETE FROM ") + t + clave + con("NUM_LIN"));
  borrar(std::string("DELETE FROM ") + lado.referencias + clave + " AND ES='" + es + "'" + con("NUM_LIN"));
  for (const char* t : {"REFERENCIASSALIDA", "REFERENCIASENTRADA"}) {
    borrar(std::string("DELETE FROM ") + t +
           " WHERE TIPO_REF=:TIPO_ AND SERIE_REF=:SERIE_ AND NUMERO_REF=:NUMERO_ AND ES_REF='" + es + "'" +
           con("NUM_LIN_REF"));
  }
  borrar("DELETE FROM INTST_DECLARACION" + clave + " AND ES='" + es + "'" + con("NUM_LIN"));
  // The line rows go last, after everything hanging from them, and their count is the one
  // returned; the counts of the other deletes are dropped.
  return borrar(std::string("DELETE FROM ") + lado.lineas + clave + con("NUM_LIN"));
}

// " AND $ NOT IN (:NL0, :NL1...)" over the kept numbers, or nothing to keep.
std::string NoEntre(size_t n) {
  // With nothing to keep, the empty condition makes the delete cover every line of the document.
  // It also avoids an empty IN list, which is not valid SQL.
  if (n == 0) return "";
  std::string c = " AND $ NOT IN (";
  // For n = 2 the result is " AND $ NOT IN (:NL0, :NL1)"; the names match those bound in
  // BorrarFilasLineas.
  for (size_t i = 0; i < n; ++i) c += (i ? ", :NL" : ":NL") + std::to_string(i);
  return c + ")";
}

}  // namespace

// Works out where each line is stored now, then deletes, moves and writes, in that order. Deleting
// first frees the numbers that moved lines need, and moving before writing lets each update find
// its row at the final number.
int32_t GuardarLineasAlmacen(qv::db::TIBSQL* sql, const TLadoAlmacen& lado, const TClaveAlmacen& clave,
                             TObjectList<TLineaAlmacen>& lineas, const TAlmacen& almacen,
                             TLineasGuardadas& guardadas) {
  const int n = lineas.Count();
  std::vector<int32_t> origen(static_cast<size_t>(n));
  std::vector<int32_t> conservados;
  // Decided once for the whole list: a single remembered line is enough for the record to be used
  // for all of them, and the database is then not asked about any line.
  const bool recordadas = !guardadas.Vacia();
  qv::db::TIBQuery temporal(sql->Database(), sql->Transaction());
  for (int i = 0; i < n; ++i) {
    TLineaAlmacen* l = lineas[static_cast<size_t>(i)];
    // origen[i] is the number under which line i is stored, or -1 for a new line. It is collected
    // before NUM_LIN is overwritten further down, because the fallback relies on the number the
    // line still carries.
    origen[static_cast<size_t>(i)] = recordadas ? guardadas.Numero(l) : (l->Existe(&temporal) ? l->NUM_LIN : -1);
    if (origen[static_cast<size_t>(i)] >= 0) conservados.push_back(origen[static_cast<size_t>(i)]);
  }
  // 1. Rows of lines that are gone, with all that hangs from them.
  BorrarFilasLineas(sql, lado, clave, NoEntre(conservados.size()), conservados);
  // 2. Lines that moved take their own rows along: first out of the way (to
  // negative numbers), then to their new places.
  std::vector<int> movidas;
  for (int i = 0; i < n; ++i) {
    const int32_t de = origen[static_cast<size_t>(i)];
    if (de >= 0 && de != i) {
      MoverFilasLinea(sql, lado, clave, de, -1 - de);
      movidas.push_back(i);
    }
  }
  // Starts only when every moving line has left its old number, so no target is still held by a
  // line waiting to move.
  for (int i : movidas) MoverFilasLinea(sql, lado, clave, -1 - origen[static_cast<size_t>(i)], i);
  // 3. Every line at its place: updated when stored, inserted otherwise.
  for (int i = 0; i < n; ++i) {
    TLineaAlmacen* l = lineas[static_cast<size_t>(i)];
    l->NUM_LIN = i;
    *l->Almacen = almacen;
    if (origen[static_cast<size_t>(i)] >= 0) {
      l->Update(sql);
    } else {
      // No stored row is left at position i for a new line: kept lines stand at their own index by
      // now and the others were deleted.
      l->Save(sql);
    }
  }
  // From here on the record holds the new numbers, which the next store will take as the origin of
  // each line.
  guardadas.Recordar(lineas);
  return n;
}

int32_t EliminarLineasAlmacen(qv::db::TIBSQL* sql, const TLadoAlmacen& lado, const TClaveAlmacen& clave,
                              TLineasGuardadas& guardadas) {
  // An empty condition and no numbers select all the lines of the document.
  const int32_t filas = BorrarFilasLineas(sql, lado, clave, "", {});
  // With the record empty, a later GuardarLineasAlmacen asks the database whether each line exists
  // instead of trusting numbers that were just deleted.
  guardadas.Olvidar();
  return filas;
}

int32_t EstadoDeLineas(const TObjectList<TLineaAlmacen>& lineas, int32_t TLineaAlmacen::*campo) {
  bool todos0 = true, todos1 = true;
  for (const TLineaAlmacen* l : lineas) {
    todos0 = todos0 && l->*campo == 0;
    todos1 = todos1 && l->*campo == 1;
  }
  return todos0 ? 0 : (todos1 ? 1 : 2);
}

namespace {

// Two variants are the same when every value text of the new one equals
// the other's at the same position (both trimmed).
bool MismosValores(const TDesglose& nuevo, const TDesglose& otro) {
  // Keeps the index below within range of the other variant. Values the other has beyond those of
  // the new one are not compared.
  if (otro.Valores.Count() < nuevo.Valores.Count()) return false;
  for (int i = 0; i < nuevo.Valores.Count(); ++i) {
    if (qv::Trim(nuevo.Valores[static_cast<size_t>(i)]->Valor) !=
        qv::Trim(otro.Valores[static_cast<size_t>(i)]->Valor)) {
      return false;
    }
  }
  return true;
}

}  // namespace

namespace {

// Two texts compared as the database orders them: byte by byte, the shorter
// padded with blanks (trailing blanks do not count).
int CompararComoLaBase(const std::string& a, const std::string& b) {
  const size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Compared as unsigned so that bytes above 127, such as those of accented letters, sort after
    // the ASCII ones even where char is signed.
    const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : ' ');
    const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : ' ');
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// Moves one row on when the next row belongs to line numLin; never past the
// last row, so the query does not turn Eof.
bool SiguienteDeLaLinea(qv::db::TIBQuery* query, int32_t numLin) {
  if (query->RecNo() >= query->RecordCount()) return false;
  query->Next();
  if (query->FieldByName("NUM_LIN").AsInteger() == numLin) return true;
  // Steps back when the next row belongs to another line, so on false the cursor is still on the
  // last row of this one. Callers count their steps and rely on that.
  query->Prior();
  return false;
}

}  // namespace

void SituarEnPrimeraPropiedad(qv::db::TIBQuery* query) {
  if (query->Eof()) return;
  const int32_t numLin = query->FieldByName("NUM_LIN").AsInteger();
  std::string menor = query->FieldByName("PROPIEDAD_").AsString();
  int pasos = 0;
  // Number of steps from the starting row to the smallest property seen so far. The strict
  // comparison below keeps the first row when two are equal.
  int hastaMenor = 0;
  while (SiguienteDeLaLinea(query, numLin)) {
    ++pasos;
    std::string propiedad = query->FieldByName("PROPIEDAD_").AsString();
    if (CompararComoLaBase(propiedad, menor) < 0) {
      menor = std::move(propiedad);
      hastaMenor = pasos;
    }
  }
  // Walks back from the line's last row to the smallest one. For properties C, A, B, pasos ends at
  // 2 and hastaMenor at 1, so one step back lands on A.
  for (; pasos > hastaMenor; --pasos) query->Prior();
}

void LeerDesgloseLinea(qv::db::TIBQuery* query, qv::db::TIBQuery* temporal, TArticulo& art, int32_t numLin,
                       double factorVenta, double factorCompra) {
  auto f = [&](const char* n) -> qv::db::TField& { return query->FieldByName(n); };
  // Read from the row the caller left current, as are the code and the two rates below; all of it
  // has to happen before the cursor moves.
  const bool conValores = f("DESGLOSE_").AsInteger() > 0 || !qv::Trim(f("PROPIEDAD_").AsString()).empty();
  if (art.Propiedades->NumElementos() == 0 || !conValores) {
    // The line's other rows are no lines of their own.
    while (SiguienteDeLaLinea(query, numLin)) {
    }
    return;
  }
  auto nuevo = std::make_unique<TDesglose>();
  nuevo->SetCodigo(f("DESGLOSE_").AsInteger());
  nuevo->Factor = factorVenta;
  nuevo->FactorCompra = factorCompra;
  nuevo->SetPorTasa(f("PORTASA_DESG").AsDouble());
  nuevo->SetImpTasa(f("IMPTASA_DESG").AsDouble());
  // The line's rows, from its first, in property order.
  while (query->RecNo() > 1) {
    query->Prior();
    if (f("NUM_LIN").AsInteger() != numLin) {
      query->Next();
      break;
    }
  }
  struct Fila {
    std::string Propiedad;
    std::string Valor;
    std::string Descripcion;
  };
  std::vector<Fila> filas;
  // The current row always belongs to the line, so at least one value is collected. The loop ends
  // with the cursor on the line's last row, where the caller's own Next continues.
  do {
    filas.push_back({f("PROPIEDAD_").AsString(), f("VALOR_").AsString(), f("VALOR_LIN").AsString()});
  } while (SiguienteDeLaLinea(query, numLin));
  // MismosValores compares by position, so the values must be in property order whatever order the
  // rows came in.
  std::stable_sort(filas.begin(), filas.end(), [](const Fila& a, const Fila& b) {
    return CompararComoLaBase(a.Propiedad, b.Propiedad) < 0;
  });
  for (Fila& fila : filas) {
    auto* valor = new TValorPropiedad();
    nuevo->Valores.Add(valor);
    // The variant's values own their property objects.
    auto* propiedad = new TPropiedad();
    valor->Propiedad = propiedad;
    propiedad->SetCodigo(fila.Propiedad);
    const int32_t idx = art.Propiedades->BuscarPropiedad(*propiedad);
    // A property the article no longer has keeps only its code; the value is still added to the
    // variant.
    if (idx >= 0) {
      const TPropiedad* delArticulo = art.Propiedades->GetPropiedad(idx);
      propiedad->Nombre = delArticulo->Nombre;
      propiedad->Descripcion = delArticulo->Descripcion;
      propiedad->SetValoresVariables(delArticulo->ValoresVariables);
    }
    // A plain pointer back to the variant. It stays valid after the release below, which hands
    // over the same object without moving it.
    valor->Desglose = nuevo.get();
    valor->Valor = std::move(fila.Valor);
    valor->Descripcion = std::move(fila.Descripcion);
  }
  TDesglose* igual = nullptr;
  for (TDesglose* d : art.Desgloses->Desgloses) {
    if (MismosValores(*nuevo, *d)) {
      igual = d;
      break;
    }
  }
  // The first match wins and keeps its own factors and rates; the variant built here is then
  // discarded on return.
  if (igual != nullptr) {
    igual->Seleccionado = true;
  } else {
    nuevo->Seleccionado = true;
    nuevo->Nuevo = 0;
    nuevo->Actualizado = 1;
    nuevo->Articulo = &art;
    if (art.AfectaStock) nuevo->CargarStock(temporal);
    // release passes the variant on to the article's list, so nuevo must not be used after this.
    art.Desgloses->Anadir(nuevo.release());
  }
}

// Looks up every column by name on each call. A loop over many rows does that once by keeping a
// TImportesLinea instead.
void LeerImportesLinea(TLineaAlmacen& l, qv::db::TDataSet* fila) { TImportesLinea(fila).Leer(l); }

// Stores references to the dataset's fields, not values, so the object may be used only while
// those fields exist.
TImportesLinea::TImportesLinea(qv::db::TDataSet* fila)
    : importeTasas_(fila->FieldByName("IMPORTETASAS")),
      ivaTasas_(fila->FieldByName("IVA_TASAS")),
      impIvaTasas_(fila->FieldByName("IMPIVA_TASAS")),
      recargoTasas_(fila->FieldByName("RECARGO_TASAS")),
      impRecargoTasas_(fila->FieldByName("IMPRECARGO_TASAS")),
      tasa_(fila->FieldByName("tasa_")),
      descripcionTasa_(fila->FieldByName("descripcion_tasa")),
      porcentajeTasa_(fila->FieldByName("porcentaje_tasa")),
      importeTasa_(fila->FieldByName("importe_tasa")),
      comentario_(fila->FieldByName("COMENTARIO")),
      dto_(fila->FieldByName("DTO")),
      impDto_(fila->FieldByName("IMPDTO")),
      importeDto_(fila->FieldByName("IMPORTEDTO")),
      dto2_(fila->FieldByName("DTO2")),
      impDto2_(fila->FieldByName("IMPDTO2")),
      dto3_(fila->FieldByName("DTO3")),
      impDto3_(fila->FieldByName("IMPDTO3")),
      dto4_(fila->FieldByName("DTO4")),
      impDto4_(fila->FieldByName("IMPDTO4")),
      porRetencion_(fila->FieldByName("PORRETENCION")),
      impRetencion_(fila->FieldByName("IMPRETENCION")),
      precio_(fila->FieldByName("PRECIO")),
      base_(fila->FieldByName("BASE")),
      iva_(fila->FieldByName("IVA")),
      importeIva_(fila->FieldByName("IMPORTEIVA")),
      hora_(fila->FieldByName("HORA")),
      recargo_(fila->FieldByName("RECARGO")),
      importeRecargo_(fila->FieldByName("IMPORTERECARGO")),
      importeTotal_(fila->FieldByName("IMPORTETOTAL")) {}

void TImportesLinea::Leer(TLineaAlmacen& l) const {
  l.SetImporteTasas(importeTasas_.AsDouble());
  l.SetIvaTasas(ivaTasas_.AsDouble());
  l.SetImpIvaTasas(impIvaTasas_.AsDouble());
  l.SetRecargoTasas(recargoTasas_.AsDouble());
  l.SetImpRecargoTasas(impRecargoTasas_.AsDouble());
  // Cleared first so that a line being read again does not keep an earlier tax when tasa_ is null.
  // Otherwise a new object is made with just its code.
  l.Tasa.reset();
  if (!tasa_.IsNull()) {
    l.Tasa = std::make_unique<TTasa>();
    l.Tasa->Codigo = tasa_.AsInteger();
  }
  l.SetDescripcionTasa(descripcionTasa_.AsString());
  l.SetPorcentajeTasa(porcentajeTasa_.AsDouble());
  l.SetImporteTasa(importeTasa_.AsDouble());
  l.SetComentario(comentario_.AsString());
  l.SetDto(dto_.AsDouble());
  l.SetImpDto(impDto_.AsDouble());
  l.SetImporteDto(importeDto_.AsDouble());
  l.SetDto2(dto2_.AsDouble());
  l.SetImpDto2(impDto2_.AsDouble());
  l.SetDto3(dto3_.AsDouble());
  l.SetImpDto3(impDto3_.AsDouble());
  l.SetDto4(dto4_.AsDouble());
  l.SetImpDto4(impDto4_.AsDouble());
  l.SetPorRetencion(porRetencion_.AsDouble());
  l.SetImpRetencion(impRetencion_.AsDouble());
  l.SetPrecio(precio_.AsDouble());
  l.SetBase(base_.AsDouble());
  l.SetIva(iva_.AsDouble());
  l.SetImporteIva(importeIva_.AsDouble());
  l.SetHora(hora_.AsDateTime());
  l.SetRecargo(recargo_.AsDouble());
  l.SetImporteRecargo(importeRecargo_.AsDouble());
  l.SetImporteTotal(importeTotal_.AsDouble());
}

bool CargarPackLinea(TLineaAlmacen& l, qv::db::TIBQuery* temporal) {
  auto pack = std::make_unique<TPack>();
  pack->SetCodigo(l.Articulo->Codigo);
  // When there is no such pack the line is left as it was, including any Kit and EsKit it already
  // had.
  if (!pack->Existe(temporal)) return false;
  pack->Consulta(temporal);
  l.Kit = std::move(pack);
  l.EsKit = true;
  return true;
}

// For a gross of 100 and discounts of 10, 10, 50 and 10 percent, the amounts are 10, then 9 (10%
// of 90), 40.5 (50% of 81) and 4.05 (10% of 40.5). Each line uses the amounts above it, so the
// order matters.
void DescuentosEnCascada(TLineaAlmacen& l) {
  const double bruto = l.PRECIO * l.CANTIDAD;
  l.IMPDTO = bruto * l.DTO / 100;
  l.IMPDTO2 = (bruto - l.IMPDTO) * l.DTO2 / 100;
  l.IMPDTO3 = (bruto - l.IMPDTO - l.IMPDTO2) * l.DTO3 / 100;
  l.IMPDTO4 = (bruto - l.IMPDTO - l.IMPDTO2 - l.IMPDTO3) * l.DTO4 / 100;
}

std::string TextoAnticipo(int32_t tipo, int32_t serie, int32_t numero) {
  std::string texto = "Anticipo ";
  if (tipo == kTipoPedido) texto += "Pedido ";
  if (tipo == kTipoAlbaran) texto += "Albarán ";
  // Two 32-bit numbers with sign and the slash take at most 23 characters, so the buffer holds any
  // key. The widths are minimums that pad with zeros and cut nothing.
  char clave[64];
  std::snprintf(clave, sizeof clave, "%04d/%07d", serie, numero);
  return texto + clave;
}

}  // namespace qv::business
