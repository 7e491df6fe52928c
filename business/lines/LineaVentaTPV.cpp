// The sales line's point-of-sale writes: the line's row in one of the ticket
// tables with its variant's property values, the course rows of a set menu,
// the extra rows, the customer vouchers it sells, and the kitchen-order rows
// of a parked ticket.
#include <string>
#include <utility>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Bono.h"
#include "business/catalogue/Combinado.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/GrupoExtra.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/Propiedad.h"
#include "business/commercial/Oferta.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/documents/DocumentoVenta.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/LineaVenta.h"
#include "business/lines/Serie.h"
#include "business/pos/Caja.h"
#include "business/pos/FacturaTPV.h"
#include "business/pos/MenuTPV.h"
#include "business/pos/Ticket.h"
#include "business/pos/Turno.h"
#include "business/purchases/Proveedor.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

namespace {

using qv::db::TIBSQL;

// One row to insert: its columns in order, each with the value it takes.
// Every value travels as a parameter of the column's name; only the
// generator expressions of the kitchen rows are written into the text.
class Fila {
 public:
  // The setters return the row itself, so columns can be chained. Entero and Corto share one field
  // of Valor and differ only in the width of the parameter that Insertar binds.
  Fila& Entero(const char* columna, int32_t v) { return Poner(columna, {Tipo::Entero, v, 0, {}}); }
  Fila& Corto(const char* columna, int32_t v) { return Poner(columna, {Tipo::Corto, v, 0, {}}); }
  Fila& Real(const char* columna, double v) { return Poner(columna, {Tipo::Real, 0, v, {}}); }
  Fila& Texto(const char* columna, const std::string& v) {
    return Poner(columna, {Tipo::Texto, 0, 0, v});
  }
  // An empty text is stored as NULL.
  Fila& TextoONulo(const char* columna, const std::string& v) {
    return v.empty() ? Nulo(columna) : Texto(columna, v);
  }
  Fila& SiNo(const char* columna, bool v) { return Texto(columna, v ? "S" : "N"); }
  // The date-time is kept in the field for reals, and the type tag makes Insertar bind it with
  // SetDateTime instead of SetDouble.
  Fila& Hora(const char* columna, qv::TDateTime v) {
    return Poner(columna, {Tipo::Hora, 0, v, {}});
  }
  Fila& Nulo(const char* columna) { return Poner(columna, {Tipo::Nulo, 0, 0, {}}); }
  // The text goes into the VALUES list as it stands, with no parameter, so pass only SQL fixed in
  // the code and never data.
  Fila& Expresion(const char* columna, const char* sqlTexto) {
    return Poner(columna, {Tipo::Expresion, 0, 0, sqlTexto});
  }

  // The other row's value of the column, put in place of this row's.
  Fila& TomarDe(const Fila& otra, const std::string& columna) {
    // A column that the other row lacks leaves this row as it was. One that is found goes through
    // Poner, so it replaces this row's value in place or is added at the end.
    for (const auto& [c, v] : otra.columnas_) {
      if (c == columna) return Poner(c, v);
    }
    return *this;
  }

  // Starts the statement afresh with this row's insert, binds and runs it;
  // the rows affected.
  int32_t Insertar(TIBSQL* sql, const std::string& tabla) const {
    std::string columnas;
    std::string valores;
    // Both lists are built in one pass so that names and values stay aligned. A row with CAJA_ = 1
    // and an expression for IDLIN_COMANDA gives "(CAJA_, IDLIN_COMANDA)" and "(:CAJA_,
    // gen_id(IDLIN_COMANDA,1))".
    for (const auto& [c, v] : columnas_) {
      columnas += (columnas.empty() ? "" : ", ") + c;
      valores += (valores.empty() ? "" : ", ") + (v.tipo == Tipo::Expresion ? v.texto : ":" + c);
    }
    SetSQL(sql, {"INSERT INTO " + tabla + " (" + columnas + ") ", "VALUES (" + valores + ")"});
    for (const auto& [c, v] : columnas_) {
      // An expression left no parameter in the text, so it has to be skipped before ParamByName
      // looks for one.
      if (v.tipo == Tipo::Expresion) continue;
      qv::db::TParam& p = sql->ParamByName(c);
      switch (v.tipo) {
        case Tipo::Nulo: p.SetNull(); break;
        case Tipo::Entero: p.SetInteger(v.entero); break;
        // The value must lie between -32768 and 32767, because the cast narrows it without
        // checking.
        case Tipo::Corto: p.SetSmallInt(static_cast<int16_t>(v.entero)); break;
        case Tipo::Real: p.SetDouble(v.real); break;
        case Tipo::Texto: p.SetString(v.texto); break;
        case Tipo::Hora: p.SetDateTime(v.real); break;
        case Tipo::Expresion: break;
      }
    }
    return Ejecutar(sql);
  }

 private:
  // The tag decides which field of Valor counts: entero for Entero and Corto, real for Real and
  // Hora, texto for Texto and Expresion, none for Nulo.
  enum class Tipo { Nulo, Entero, Corto, Real, Texto, Hora, Expresion };
  struct Valor {
    Tipo tipo;
    int32_t entero;
    double real;
    std::string texto;
  };
  // A column given twice keeps its place and takes the later value.
  Fila& Poner(const std::string& columna, Valor v) {
    // The search keeps each column unique, since an INSERT that names a column twice is rejected.
    // InsertarComanda relies on it: it sets ARTICULO_ itself and Codigos then sets it again, which
    // still gives one column.
    for (auto& [c, actual] : columnas_) {
      if (c == columna) {
        actual = std::move(v);
        return *this;
      }
    }
    columnas_.emplace_back(columna, std::move(v));
    return *this;
  }
  // Kept in the order of first assignment, which is the order of the columns in the statement.
  std::vector<std::pair<std::string, Valor>> columnas_;
};

// What the five ticket tables hold beyond the columns they share.
struct TablaTPV {
  // Matched exactly, case included, and also used as the suffix of the property-value table:
  // LINEAVENTA goes with VAL_PROP_LINEAVENTA.
  const char* nombre;
  const char* clave;        // the document's number: TICKET_ or FACTURA_
  bool serie;               // SERIE_ (all but the reserved lines)
  bool udsComanda;          // UDS_COMANDA (all but the reserved lines)
  bool cocina;              // COMANDAIMPRESA and ORDENVIADO (scratch, parked)
  bool fidelizacion;        // TFIDE_PUNTOS_CANJEADOS and CITA_ (stored)
  bool ticketOrigen;        // SERIE_TICKET and NUM_TICKET (invoice)
  bool temporal;            // LINEAVENTA_TEMP
  bool aparcado;            // LINEAVENTA_APARCADO: BASE and CUANTIAIVA in course rows
};

// The flags are positional. A field added to or moved in TablaTPV needs the same change in every
// row here, because two swapped booleans would still compile and write the wrong columns.
constexpr TablaTPV kTablas[] = {
    {"LINEAVENTA", "TICKET_", true, true, false, true, false, false, false},
    {"LINEAFACTURA", "FACTURA_", true, true, false, true, true, false, false},
    {"LINEAVENTA_TEMP", "TICKET_", true, true, true, false, false, true, false},
    {"LINEAVENTA_APARCADO", "TICKET_", true, true, true, false, false, false, true},
    {"LINEAVENTA_RESERVADO", "TICKET_", false, false, false, false, false, false, false},
};

// An unknown name throws, so the table name that the ticket writers join into their SQL text is
// one of those listed in kTablas.
const TablaTPV& TablaDe(const std::string& nombre) {
  for (const TablaTPV& t : kTablas) {
    if (nombre == t.nombre) return t;
  }
  throw qv::Exception("Tabla de líneas de venta desconocida: " + nombre);
}

// The owning document and the key its rows carry.
struct Dueno {
  // Borrowed from the line, not owned. The writers advance its ContadorLineas through this
  // pointer, so the numbering is shared by all the rows of the document.
  TDocumentoVenta* doc = nullptr;
  int32_t numero = 0;
  int32_t caja = 0;
  int32_t serie = 0;
};

Dueno DuenoDe(const TLineaVenta& l) {
  // The cast gives null both for a missing document and for one of another kind. The shift and its
  // till are checked too because the row's key is read through them.
  auto* doc = dynamic_cast<TDocumentoVenta*>(l.DocumentoVenta);
  if (doc == nullptr || !doc->Turno || !doc->Turno->Caja) {
    throw qv::Exception("La línea no pertenece a ningún documento de punto de venta");
  }
  const TCaja& caja = *doc->Turno->Caja;
  // A till without a series gives series 0 instead of an error.
  return {doc, doc->Numero, caja.Codigo, caja.Serie ? caja.Serie->SERIE_ : 0};
}

// The document's key columns, as the table has them.
void Clave(Fila& f, const TablaTPV& t, const Dueno& d) {
  // For LINEAFACTURA this writes FACTURA_, CAJA_ and SERIE_; for LINEAVENTA_RESERVADO just TICKET_
  // and CAJA_.
  f.Entero(t.clave, d.numero).Entero("CAJA_", d.caja);
  if (t.serie) f.Entero("SERIE_", d.serie);
}

// The codes of an article and of its unit, VAT type (when asked), subfamily,
// family and supplier (when asked); a missing reference stores NULL.
void Codigos(Fila& f, const TArticulo* a, bool conIva, bool conProveedor) {
  // The article must not be null; CodigosNulos serves the extras that have none. With conIva or
  // conProveedor false the column is left out altogether, not set to NULL, so the course and extra
  // rows can put their own IVA_ in it.
  f.Texto("ARTICULO_", a->Codigo);
  if (a->Magnitud) {
    f.Texto("MAGNITUD_", a->Magnitud->Codigo);
  } else {
    f.Nulo("MAGNITUD_");
  }
  if (conIva) {
    if (a->Iva) {
      f.Entero("IVA_", a->Iva->Codigo);
    } else {
      f.Nulo("IVA_");
    }
  }
  if (a->SubFamilia) {
    f.Texto("SUBFAMILIA_", a->SubFamilia->Codigo);
  } else {
    f.Nulo("SUBFAMILIA_");
  }
  if (a->Familia) {
    f.Texto("FAMILIA_", a->Familia->Codigo);
  } else {
    f.Nulo("FAMILIA_");
  }
  if (conProveedor) {
    if (a->Proveedor) {
      f.Texto("PROVEEDOR_", a->Proveedor->PROVEEDOR_);
    } else {
      f.Nulo("PROVEEDOR_");
    }
  }
}

// Stands in for Codigos when an extra has no article. It leaves IVA_ alone, so the caller has to
// set that column itself.
void CodigosNulos(Fila& f, bool conProveedor) {
  f.Nulo("ARTICULO_").Nulo("MAGNITUD_").Nulo("SUBFAMILIA_").Nulo("FAMILIA_");
  if (conProveedor) f.Nulo("PROVEEDOR_");
}

void OfertaONula(Fila& f, const TLineaVenta& l) {
  if (l.Oferta) {
    f.Entero("OFERTA_", l.Oferta->Codigo);
  } else {
    f.Nulo("OFERTA_");
  }
}

// The sales factor of the article's selected variant, else the article's.
double FactorVenta(const TArticulo& a) {
  // Without a selected variant the pointer is null and the article's own factor is used.
  const TDesglose* d = a.Desgloses->GetPrimerSeleccionado();
  return d != nullptr ? d->Factor : a.Factor;
}

// One property-value row per value of the variant, in list order, keyed by
// the document and the row numLin.
void InsertarValores(TIBSQL* sql, const std::string& tabla, const char* clave, const Dueno& d,
                     const TDesglose& desglose, const std::string& articulo, int32_t numLin) {
  // DESGLOSE_ takes the variant's code only when SinValoresVariables() holds. Otherwise it is 0,
  // and the row is told apart by its property and value.
  const int32_t codigo = desglose.SinValoresVariables() ? desglose.Codigo : 0;
  for (const TValorPropiedad* v : desglose.Valores) {
    Fila f;
    f.Entero("CAJA_", d.caja).Entero("SERIE_", d.serie).Entero(clave, d.numero);
    f.Entero("NUM_LIN", numLin);
    // A value with no property stores an empty text here, not NULL.
    f.Texto("PROPIEDAD_", v->Propiedad ? v->Propiedad->Codigo : std::string());
    f.Entero("DESGLOSE_", codigo).Texto("ARTICULO_", articulo);
    f.Texto("VALOR_", v->Valor).Texto("VALOR_LIN", v->Descripcion);
    f.Insertar(sql, tabla);
  }
}

// The parked key of a kitchen-order row.
struct Aparcado {
  int32_t ticket = 0;
  int32_t serie = 0;
  int32_t caja = 0;
};

// Only a TTicket has the parked key, so a line of any other document, an invoice for instance,
// throws before a kitchen row is written.
Aparcado AparcadoDe(const Dueno& d) {
  auto* t = dynamic_cast<TTicket*>(d.doc);
  if (t == nullptr) {
    throw qv::Exception("Las comandas de cocina sólo se escriben para tickets aparcados");
  }
  return {t->TicketAparcado, t->SerieAparcado, t->CajaAparcado};
}

// The parked ticket's number fills both IDCOMANDA and TICKET_APARCADO. idLinea is SQL text: gen_id
// with step 1 takes a new identifier, and with step 0 it reads the current one. If the generator
// stands at 41, a dish gets 42 and its extras, inserted right after it, get 42 as well.
void ClaveComanda(Fila& f, const Aparcado& a, int32_t envio, const char* idLinea) {
  f.Entero("IDCOMANDA", a.ticket).Entero("IDENVIO_COMANDA", envio);
  f.Expresion("IDLIN_COMANDA", idLinea);
  f.Entero("TICKET_APARCADO", a.ticket).Entero("SERIE_APARCADO", a.serie);
  f.Entero("CAJA_APARCADO", a.caja);
}

}  // namespace

// Writes the line's own row first and then what hangs from it: property values, courses, extras
// and vouchers. They all reuse the one statement object, which each insert starts afresh, so
// nothing may depend on its earlier content. Articulo and Vendedor must be set, as they are used
// unchecked. The result counts the line's own row only.
int32_t TLineaVenta::InsertarLineaVenta(TIBSQL* sql, const std::string& tabla) {
  const TablaTPV& t = TablaDe(tabla);
  const Dueno d = DuenoDe(*this);
  TArticulo& a = *Articulo;
  ResetSQL(sql);

  Fila f;
  Clave(f, t, d);
  f.Texto("VENDEDOR_", Vendedor->Vendedor);
  Codigos(f, &a, true, true);
  f.Texto("COMENTARIO", COMENTARIO).SiNo("PARTEDEMENU", PARTEDEMENU).Nulo("GRUPO");
  // A menu line carries its own article's code. InsertarLineasMenu and InsertarExtras repeat that
  // code in their rows, which ties them to the menu; a line without a menu stores "0".
  f.Texto("CODIGOMENU", MenuTPV ? a.Codigo : std::string("0"));
  f.Texto("CONCEPTO", CONCEPTO).Real("DTO", DTO).Real("CANTIDAD", CANTIDAD);
  f.SiNo("INVITACION", INVITACION).Real("PRECIO", PRECIO).Real("BASE", BASE);
  f.Real("PRECIOCOSTE", a.PrecioCoste).Real("IVA", IVA).Real("CUANTIAIVA", IMPORTEIVA);
  f.Hora("HORA", HORA).Real("RECARGO", IMPORTERECARGO).SiNo("ENOFERTA", ENOFERTA);
  f.Real("CUANTIADTO", IMPORTEDTO).Real("COMISION", CalcularComision());
  if (t.cocina) f.SiNo("COMANDAIMPRESA", COMANDAIMPRESA);
  // The number is kept in a local because the courses and extras below advance the counter
  // further. With the counter at 7, this row is 7 and two courses take 8 and 9, yet the property
  // values and the line's extras must still refer to 7.
  const int32_t numLin = d.doc->ContadorLineas++;
  f.Entero("NUM_LIN", numLin).Real("PORCOMISION", PORCOMI);
  if (t.temporal) {
    // In the scratch table this column holds the article's code, not the line's bar code.
    f.Texto("CODBARRAS", a.Codigo);
  } else {
    f.TextoONulo("CODBARRAS", CODBARRAS);
  }
  f.Real("CAJAS", CAJAS);
  if (t.ticketOrigen) {
    if (TieneTicket) {
      f.Entero("SERIE_TICKET", SERIE_TICKET).Entero("NUM_TICKET", NUM_TICKET);
    } else {
      f.Nulo("SERIE_TICKET").Nulo("NUM_TICKET");
    }
  }
  f.Corto("LORDART", a.OrdArt);
  if (t.cocina) f.Corto("ORDENVIADO", ORDENVIADO);
  f.Real("FACTORV", FactorVenta(a)).Corto("LIN_ANULADA", LIN_ANULADA);
  // Refers to the cancelled line by its NUM_LIN member, not by a number taken from the document's
  // counter.
  if (LineaAnulada != nullptr) {
    f.Entero("NUM_LIN_ANULADA", LineaAnulada->NUM_LIN);
  } else {
    f.Nulo("NUM_LIN_ANULADA");
  }
  // The cast gives null both for a line without a kit and for a kit of another kind, a voucher for
  // instance, so both store NULL.
  if (const auto* c = dynamic_cast<const TCombinado*>(Kit.get())) {
    f.Texto("COMBINADO_", c->Codigo);
  } else {
    f.Nulo("COMBINADO_");
  }
  if (t.udsComanda) f.Real("UDS_COMANDA", UDS_COMANDA);
  // NUM_LIN_ART holds the line's own NUM_LIN and is the same in its course and extra rows, whereas
  // the NUM_LIN column takes a new counter value in each row. It is what groups the rows of one
  // line.
  f.Entero("NUM_LIN_ART", NUM_LIN).TextoONulo("ID_TERMINAL_LIN", ID_TERMINAL_LIN);
  OfertaONula(f, *this);
  if (t.fidelizacion) {
    f.Entero("TFIDE_PUNTOS_CANJEADOS", TFIDE_PUNTOS_CANJEADOS);
    // Only values from 1 upwards are stored; zero and negative ones become NULL.
    if (CITA_ >= 1) {
      f.Entero("CITA_", CITA_);
    } else {
      f.Nulo("CITA_");
    }
  }
  const int32_t filas = f.Insertar(sql, t.nombre);

  if (TDesglose* desglose = a.Desgloses->GetPrimerSeleccionado()) {
    // A new variant is saved before its values are written, because InsertarValores reads the
    // variant's code. Save gets the same statement object, which is free again once the line's row
    // has been inserted.
    if (desglose->Nuevo) desglose->Save(sql);
    InsertarValores(sql, std::string("VAL_PROP_") + t.nombre, t.clave, d, *desglose, a.Codigo,
                    numLin);
  }
  // The courses are numbered before the line's own extras. The empty group passed to
  // InsertarExtras marks extras of the line itself, while those of a course carry the group's
  // name.
  if (MenuTPV) InsertarLineasMenu(sql, tabla);
  if (a.Extras.Count() > 0) InsertarExtras(sql, tabla, &a, numLin, std::string());
  const bool almacenada = t.fidelizacion;  // LINEAVENTA and LINEAFACTURA
  // Vouchers are created only when a new document is written to a stored table with a positive
  // quantity. Saving the scratch or parked copy, or a return, therefore issues none. A quantity of
  // 3 calls GenerarBonoCliente three times.
  if (d.doc->Nuevo && CANTIDAD > 0 && almacenada && dynamic_cast<TBono*>(Kit.get()) != nullptr) {
    for (int32_t i = 0; i < CANTIDAD; ++i) GenerarBonoCliente(sql);
  }
  sql->Close();
  return filas;
}

// Creates one customer voucher per call. The data is first set on the kit object itself and then
// inserted from it. That object is shared by all the calls for the line, so each call must set
// every field again, above all the identifier.
int32_t TLineaVenta::GenerarBonoCliente(TIBSQL* sql) {
  auto* bono = dynamic_cast<TBono*>(Kit.get());
  if (bono == nullptr) return 0;
  const Dueno d = DuenoDe(*this);
  // A TDateTime counts in days, so 30 days of validity give today's date plus 30. Zero or fewer
  // days give the zero date.
  const qv::TDateTime caducidad =
      bono->DiasCaducidad > 0 ? qv::Date() + bono->DiasCaducidad : qv::TDateTime(0);
  std::string campo;
  std::string observaciones;
  int32_t bloque = 0;
  int32_t delegacion = -1;
  const std::string numero = std::to_string(d.serie) + "/" + std::to_string(d.numero);
  // Chooses the document column and the remark by class name: ticket 125 of series 3 gives
  // "ticket_" and "Ticket 3/125". Any other class leaves both texts empty, with bloque 0 and
  // delegacion -1.
  if (d.doc->NombreClase == "TTicket") {
    campo = "ticket_";
    observaciones = "Ticket " + numero;
    if (const auto* t = dynamic_cast<const TTicket*>(d.doc)) {
      bloque = t->DelegacionBono;
      delegacion = t->SwitchBono;
    }
  } else if (d.doc->NombreClase == "TFacturaTPV") {
    campo = "factura_";
    observaciones = "Factura " + numero;
    if (const auto* f = dynamic_cast<const TFacturaTPV*>(d.doc)) {
      bloque = f->DelegacionBono;
      delegacion = f->SwitchBono;
    }
  }
  bono->SetIdCliBono(bono->GenerarIdCliBono(sql, bloque, delegacion));
  bono->SetCampoDocumento(campo);
  bono->SetFechaCaducidad(caducidad);
  bono->SetSerie(d.serie);
  bono->SetNumeroDocumento(d.numero);
  bono->SetDelegacion(delegacion);
  bono->SetObservaciones(observaciones);
  // A document without a customer passes customer code 0.
  return bono->InsertarCliBono(sql, d.doc->Cliente ? d.doc->Cliente->CLIENTE_ : 0);
}

// Writes one row per course, group by group. Price, discount and tax are zero because the menu's
// own row already carries the amounts. The result is the count of the last insert, not a sum, and
// 0 when there is no menu or no course.
int32_t TLineaVenta::InsertarLineasMenu(TIBSQL* sql, const std::string& tabla) {
  if (!MenuTPV) return 0;
  const TablaTPV& t = TablaDe(tabla);
  const Dueno d = DuenoDe(*this);
  int32_t filas = 0;
  int32_t escritas = 0;  // course rows of this call, the CAJAS of a scratch row
  for (const TGrupo* g : MenuTPV->Grupos) {
    for (int32_t i = 0; i < g->Articulos.Count(); ++i) {
      TArticulo* plato = g->Articulos[i];
      Fila f;
      Clave(f, t, d);
      f.Texto("VENDEDOR_", Vendedor->Vendedor);
      Codigos(f, plato, false, true);
      f.Entero("IVA_", 0);
      f.Texto("COMENTARIO", plato->Comentario).Texto("PARTEDEMENU", "S");
      f.Texto("GRUPO", g->Nombre).Texto("CODIGOMENU", Articulo->Codigo);
      // Only the sign of the line's quantity is kept: 3 menus give 1 and -2 give -1.
      f.Texto("CONCEPTO", plato->Nombre).Real("DTO", 0).Real("CANTIDAD", CANTIDAD < 0 ? -1 : 1);
      f.Nulo("INVITACION").Real("PRECIO", 0);
      if (t.aparcado) f.Real("BASE", 0).Real("CUANTIAIVA", 0);
      f.Real("PRECIOCOSTE", plato->PrecioCoste).Real("IVA", 0).Hora("HORA", HORA);
      f.Real("RECARGO", 0).Texto("ENOFERTA", "0").Real("CUANTIADTO", 0).Real("COMISION", 0);
      if (t.cocina) {
        f.SiNo("COMANDAIMPRESA", plato->ComandaImpresa);
        f.Corto("ORDENVIADO", plato->OrdenEnviado ? 1 : 0);
      }
      // Each course takes its own number. It is held in numLin because the course's property
      // values and extras refer to it, and those extras advance the counter again.
      const int32_t numLin = d.doc->ContadorLineas++;
      f.Entero("NUM_LIN", numLin);
      // The count runs on across the groups: groups of two and one courses store 0, 1 and 2 in
      // CAJAS.
      if (t.temporal) f.Real("CAJAS", escritas).Texto("CODBARRAS", plato->Codigo);
      f.Corto("LORDART", plato->OrdArt).Real("INCEXTRA", plato->IncPrecio);
      f.Real("FACTORV", plato->Factor);
      // The line's kitchen units count only for a course whose order is already printed; the
      // others store 0.
      if (t.udsComanda) f.Real("UDS_COMANDA", plato->ComandaImpresa ? UDS_COMANDA : 0);
      f.Entero("NUM_LIN_ART", NUM_LIN);
      OfertaONula(f, *this);
      if (t.fidelizacion) f.Entero("TFIDE_PUNTOS_CANJEADOS", TFIDE_PUNTOS_CANJEADOS);
      filas = f.Insertar(sql, t.nombre);
      ++escritas;
      if (const TDesglose* desglose = plato->Desgloses->GetPrimerSeleccionado()) {
        InsertarValores(sql, std::string("VAL_PROP_") + t.nombre, t.clave, d, *desglose,
                        plato->Codigo, numLin);
      }
      if (plato->Extras.Count() > 0) InsertarExtras(sql, tabla, plato, numLin, g->Nombre);
    }
  }
  return filas;
}

// Serves both the line's own article and each course of a menu: articulo is the article the extras
// belong to and numLinRef the row written for it, which ends up in NUM_LIN_REF. That row must be
// inserted first so that its number is known.
int32_t TLineaVenta::InsertarExtras(TIBSQL* sql, const std::string& tabla, TArticulo* articulo,
                                    int32_t numLinRef, const std::string& grupo) {
  const TablaTPV& t = TablaDe(tabla);
  const Dueno d = DuenoDe(*this);
  int32_t filas = 0;
  int32_t escritas = 0;  // extra rows of this call, the CAJAS of a scratch row
  for (const TExtraArticulo* e : articulo->Extras) {
    Fila f;
    Clave(f, t, d);
    f.Texto("VENDEDOR_", Vendedor->Vendedor);
    // An extra may have no article behind it. Its codes and cost are then NULL, while text, factor
    // and increment still come from the extra itself.
    const TArticulo* extra = e->GetArticulo();
    if (extra != nullptr) {
      Codigos(f, extra, false, true);
    } else {
      CodigosNulos(f, true);
    }
    f.Entero("IVA_", 0).Nulo("COMENTARIO").Texto("PARTEDEMENU", "N").Texto("GRUPO", grupo);
    f.Texto("CODIGOMENU", MenuTPV ? Articulo->Codigo : std::string());
    f.Texto("CONCEPTO", e->GetDescripcion()).Real("DTO", 0).Real("CANTIDAD", CANTIDAD);
    f.Nulo("INVITACION").Real("PRECIO", 0);
    if (t.aparcado) f.Real("BASE", 0).Real("CUANTIAIVA", 0);
    if (extra != nullptr) {
      f.Real("PRECIOCOSTE", extra->PrecioCoste);
    } else {
      f.Nulo("PRECIOCOSTE");
    }
    f.Real("IVA", 0).Hora("HORA", HORA).Real("RECARGO", 0).Texto("ENOFERTA", "0");
    f.Real("CUANTIADTO", 0).Real("COMISION", 0);
    if (t.cocina) {
      // In a menu each article has its own printed mark, so the owner's is used; outside a menu
      // the line's mark applies.
      f.SiNo("COMANDAIMPRESA", MenuTPV ? articulo->ComandaImpresa : COMANDAIMPRESA);
      f.Corto("ORDENVIADO", articulo->OrdenEnviado ? 1 : 0);
    }
    f.Entero("NUM_LIN", d.doc->ContadorLineas++);
    if (t.temporal) f.Real("CAJAS", escritas).Texto("CODBARRAS", articulo->Codigo);
    f.Corto("LORDART", articulo->OrdArt).Entero("NUM_LIN_REF", numLinRef).Corto("ESEXTRA", 1);
    f.Real("FACTORV", e->Factor).Real("INCEXTRA", e->Incremento);
    if (t.udsComanda) {
      // Read as "not a menu, or the owner is printed": a plain line's extras always take the
      // line's units, those of an unprinted course take 0.
      f.Real("UDS_COMANDA", !MenuTPV || articulo->ComandaImpresa ? UDS_COMANDA : 0);
    }
    f.Entero("NUM_LIN_ART", NUM_LIN).Texto("GRUPOEXTRA_", e->GrupoExtra);
    OfertaONula(f, *this);
    if (t.temporal) {
      // A scratch row carries the subfamily and family of the article the
      // extras belong to.
      Fila propio;
      Codigos(propio, articulo, false, false);
      // This must come after the extra's own codes are set, since it overwrites two of them. The
      // article, unit and supplier stay those of the extra.
      f.TomarDe(propio, "SUBFAMILIA_").TomarDe(propio, "FAMILIA_");
    }
    filas = f.Insertar(sql, t.nombre);
    ++escritas;
  }
  return filas;
}

// Sends the line to one kitchen monitor under the given dispatch number. A plain line gives one
// row holding only what is still to be sent: 5 units with 2 already sent order 3. A menu gives no
// row of its own; its courses are written by InsertarComandaMenu instead.
int32_t TLineaVenta::InsertarComanda(TIBSQL* sql, const std::string& monitor, int32_t envio) {
  const Dueno d = DuenoDe(*this);
  const Aparcado ap = AparcadoDe(d);
  TArticulo& a = *Articulo;
  int32_t filas = 0;
  if (!MenuTPV) {
    Fila f;
    ClaveComanda(f, ap, envio, "gen_id(IDLIN_COMANDA,1)");
    f.Entero("NUM_LIN", NUM_LIN).Hora("HORA", HORA).Texto("ARTICULO_", a.Codigo);
    // Only the units not sent to the kitchen yet.
    f.Texto("CONCEPTO", CONCEPTO).Real("CANTIDAD", CANTIDAD - UDS_COMANDA);
    f.Real("FACTORV", FactorVenta(a));
    Codigos(f, &a, true, false);
    f.Texto("VENDEDOR_", Vendedor->Vendedor).SiNo("PARTEDEMENU", PARTEDEMENU);
    f.Texto("GRUPO", "").Texto("CODIGOMENU", "0");
    if (const auto* c = dynamic_cast<const TCombinado*>(Kit.get())) {
      f.Texto("COMBINADO_", c->Codigo);
    } else {
      f.Nulo("COMBINADO_");
    }
    f.Texto("COMENTARIO", COMENTARIO).SiNo("INVITACION", INVITACION).SiNo("ENOFERTA", ENOFERTA);
    f.Real("DTO", DTO).Real("CUANTIADTO", IMPORTEDTO).Real("PRECIO", PRECIO);
    f.Real("PRECIOCOSTE", a.PrecioCoste).Real("BASE", BASE).Real("IVA", IVA);
    f.Real("CUANTIAIVA", IMPORTEIVA).Real("RECARGO", IMPORTERECARGO);
    f.Real("COMISION", CalcularComision()).Real("PORCOMISION", PORCOMI);
    f.TextoONulo("CODBARRAS", CODBARRAS).Real("CAJAS", CAJAS).Corto("LORDART", a.OrdArt);
    f.Corto("LIN_ANULADA", LIN_ANULADA).Nulo("NUM_LIN_REF");
    if (LineaAnulada != nullptr) {
      f.Entero("NUM_LIN_ANULADA", LineaAnulada->NUM_LIN);
    } else {
      f.Nulo("NUM_LIN_ANULADA");
    }
    f.Entero("NUM_LIN_ART", NUM_LIN).TextoONulo("ID_TERMINAL_LIN", ID_TERMINAL_LIN);
    f.Texto("CODMON_", monitor).Nulo("CODIMPRE_");
    OfertaONula(f, *this);
    filas = f.Insertar(sql, "LINEACOMANDA");
    if (TDesglose* desglose = a.Desgloses->GetPrimerSeleccionado()) {
      if (desglose->Nuevo) desglose->Save(sql);
      InsertarValores(sql, "VAL_PROP_LINEACOMANDA", "TICKET_", d, *desglose, a.Codigo,
                      d.doc->ContadorLineas - 1);
    }
  } else {
    filas = InsertarComandaMenu(sql, monitor, envio);
  }
  // Must follow the dish's insert with no other kitchen row between, because the extras read the
  // generator's current value to share its identifier.
  if (a.Extras.Count() > 0) InsertarComandaExtras(sql, monitor, envio, &a, NUM_LIN, std::string());
  sql->Close();
  return filas;
}

// Writes the courses meant for this monitor that are not printed yet. It does not set
// ComandaImpresa, so a second call with the same monitor writes them again unless the mark changes
// in between.
int32_t TLineaVenta::InsertarComandaMenu(TIBSQL* sql, const std::string& monitor, int32_t envio) {
  if (!MenuTPV) return 0;
  const Dueno d = DuenoDe(*this);
  const Aparcado ap = AparcadoDe(d);
  int32_t filas = 0;
  for (const TGrupo* g : MenuTPV->Grupos) {
    for (int32_t i = 0; i < g->Articulos.Count(); ++i) {
      TArticulo* plato = g->Articulos[i];
      if (!plato->TieneMonitorCocina(monitor) || plato->ComandaImpresa) continue;
      Fila f;
      ClaveComanda(f, ap, envio, "gen_id(IDLIN_COMANDA,1)");
      // Every course carries the menu line's NUM_LIN, so it is IDLIN_COMANDA that tells the
      // courses apart.
      f.Entero("NUM_LIN", NUM_LIN).Hora("HORA", HORA);
      Codigos(f, plato, false, false);
      // The VAT code is that of the menu's article, or 0 if it has none; the course rows in the
      // ticket tables store 0 here.
      f.Entero("IVA_", Articulo->Iva ? Articulo->Iva->Codigo : 0);
      f.Texto("COMENTARIO", COMENTARIO).Texto("PARTEDEMENU", "S");
      // The row's own CANTIDAD is just 1 or -1, so the menu's text and full quantity travel in
      // these two columns: 3 menus give CANTIDADMENU 3 and CANTIDAD 1.
      f.Texto("CONCEPTOMENU", CONCEPTO).Real("CANTIDADMENU", CANTIDAD);
      f.Texto("VENDEDOR_", Vendedor->Vendedor).Texto("CONCEPTO", plato->Nombre);
      f.Real("CANTIDAD", CANTIDAD < 0 ? -1 : 1).Texto("GRUPO", g->Nombre);
      f.Texto("CODIGOMENU", Articulo->Codigo).Nulo("COMBINADO_").Nulo("INVITACION");
      f.Real("DTO", 0).Real("PRECIO", 0).Real("IVA", 0).Real("RECARGO", 0).Real("CUANTIADTO", 0);
      f.Real("BASE", 0).Real("CUANTIAIVA", 0).Real("COMISION", 0).Real("PORCOMISION", 0);
      f.Texto("ENOFERTA", "0").Real("PRECIOCOSTE", plato->PrecioCoste).Nulo("CODBARRAS");
      f.Real("CAJAS", CAJAS).Corto("LORDART", plato->OrdArt).Corto("LIN_ANULADA", LIN_ANULADA);
      f.Nulo("NUM_LIN_REF").Nulo("NUM_LIN_ANULADA");
      f.Entero("NUM_LIN_ART", NUM_LIN).Real("INCEXTRA", plato->IncPrecio);
      f.Real("FACTORV", plato->Factor).TextoONulo("ID_TERMINAL_LIN", ID_TERMINAL_LIN);
      f.Texto("CODMON_", monitor).Nulo("CODIMPRE_");
      OfertaONula(f, *this);
      filas = f.Insertar(sql, "LINEACOMANDA");
      if (const TDesglose* desglose = plato->Desgloses->GetPrimerSeleccionado()) {
        InsertarValores(sql, "VAL_PROP_LINEACOMANDA", "TICKET_", d, *desglose, plato->Codigo,
                        d.doc->ContadorLineas - 1);
      }
      if (plato->Extras.Count() > 0) {
        // Called inside the loop, before the next course takes a new identifier; later on, the
        // extras would attach to the wrong course.
        InsertarComandaExtras(sql, monitor, envio, plato, NUM_LIN, g->Nombre);
      }
    }
  }
  return filas;
}

// There is no monitor check here: the extras go to the monitor of the article they belong to,
// which the caller has already chosen.
int32_t TLineaVenta::InsertarComandaExtras(TIBSQL* sql, const std::string& monitor, int32_t envio,
                                           TArticulo* articulo, int32_t numLin,
                                           const std::string& grupo) {
  const Dueno d = DuenoDe(*this);
  const Aparcado ap = AparcadoDe(d);
  int32_t filas = 0;
  for (const TExtraArticulo* e : articulo->Extras) {
    Fila f;
    // The extra shares the identifier of the kitchen row written before it.
    ClaveComanda(f, ap, envio, "gen_id(IDLIN_COMANDA,0)");
    f.Entero("NUM_LIN", numLin).Hora("HORA", HORA);
    const TArticulo* extra = e->GetArticulo();
    if (extra != nullptr) {
      Codigos(f, extra, false, false);
      f.Real("PRECIOCOSTE", extra->PrecioCoste);
    } else {
      CodigosNulos(f, false);
      f.Nulo("PRECIOCOSTE");
    }
    // Not given by the kitchen's own rules: what the course rows store.
    f.Entero("IVA_", Articulo->Iva ? Articulo->Iva->Codigo : 0).Real("BASE", 0);
    f.Real("CUANTIAIVA", 0).Real("PORCOMISION", 0).Nulo("CODBARRAS").Real("CAJAS", CAJAS);
    f.Texto("VENDEDOR_", Vendedor->Vendedor).Texto("PARTEDEMENU", "N").Texto("GRUPO", grupo);
    f.Texto("CODIGOMENU", MenuTPV ? Articulo->Codigo : std::string());
    f.Nulo("COMENTARIO").Nulo("INVITACION").Texto("ENOFERTA", "0");
    f.Texto("CONCEPTO", e->GetDescripcion()).Real("CANTIDAD", CANTIDAD);
    f.Real("DTO", 0).Real("PRECIO", 0).Real("IVA", 0).Real("RECARGO", 0).Real("CUANTIADTO", 0);
    f.Real("COMISION", 0).Corto("LORDART", articulo->OrdArt).Corto("LIN_ANULADA", 0);
    f.Corto("ESEXTRA", 1).Texto("GRUPOEXTRA_", e->GrupoExtra).Real("INCEXTRA", e->Incremento);
    f.Real("FACTORV", e->Factor).Nulo("NUM_LIN_REF").Nulo("NUM_LIN_ANULADA");
    // Both line columns hold the same number and NUM_LIN_REF stays NULL, since the shared
    // IDLIN_COMANDA already links the extra to its dish.
    f.Entero("NUM_LIN_ART", numLin).TextoONulo("ID_TERMINAL_LIN", ID_TERMINAL_LIN);
    f.Texto("CODMON_", monitor).Nulo("CODIMPRE_");
    OfertaONula(f, *this);
    filas = f.Insertar(sql, "LINEACOMANDA");
  }
  return filas;
}

}  // namespace qv::business
