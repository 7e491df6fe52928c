// Reading a sales invoice back: the header row with its joined e-invoice
// extension and collection account, the summary of a list row, the
// existence test, the invoiced delivery notes, and the two one-column
// updates (validated, e-mailed).
#include <cstdlib>
#include <memory>
#include <string>

#include "business/catalogue/Iva.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/customers/Contacto.h"
#include "business/documents/AlbaranVenta.h"
#include "business/documents/FacturaComun.h"
#include "business/documents/FacturaSalidaAlmacen.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/Serie.h"
#include "business/pos/Caja.h"
#include "business/pos/TicketBai.h"
#include "business/pos/TipoVenta.h"
#include "business/pos/Turno.h"
#include "business/treasury/Banco.h"
#include "business/treasury/CuentaBancaria.h"

namespace qv::business {

using qv::db::TDataSet;
using qv::db::TIBQuery;
using qv::db::TIBSQL;

namespace {

// The customer's texts as the invoice row keeps them (the NIF under the
// name the select gives it).
void LeerTextosCliente(TDataSet* ds, TCliente& c, const char* nif) {
  // The caller names the NIF column because the two reads differ: SetDatos passes NIF,
  // SetDatosResumen passes NIFCLI. The other six columns have the same name in both.
  c.SetNIF(ds->FieldByName(nif).AsString());
  c.SetNombre(ds->FieldByName("nomcli").AsString());
  c.SetNomComercial(ds->FieldByName("nomcomercialcli").AsString());
  c.SetDireccion(ds->FieldByName("direccioncli").AsString());
  c.SetCPostal(ds->FieldByName("cpostalcli").AsString());
  c.SetPoblacion(ds->FieldByName("poblacioncli").AsString());
  c.SetProvincia(ds->FieldByName("provinciacli").AsString());
}

// The guarded group of the e-invoice extension: a row without those
// columns leaves the rest of the group unread.
void LeerFace(TDataSet* ds, TFacturaSalidaAlmacen& f) {
  // FieldByName throws on a column the select lacks, and the first one missing ends the group.
  // With fecha_operacion present and periodo_fac_ini absent, FECHA_OPERACION is written and the
  // other three keep their earlier values.
  try {
    f.FECHA_OPERACION = ds->FieldByName("fecha_operacion").AsDateTime();
    f.PERIODO_FAC_INI = ds->FieldByName("periodo_fac_ini").AsDateTime();
    f.PERIODO_FAC_FIN = ds->FieldByName("periodo_fac_fin").AsDateTime();
    f.LITERAL_LEGAL = ds->FieldByName("literal_legal").AsString();
  } catch (const qv::Exception&) {
  }
}

}  // namespace

int32_t TFacturaSalidaAlmacen::LeerCabecera(TIBQuery* query) {
  // The self join finds an invoice F2 whose corrected key points at this one, which makes
  // FRARECTIFICADA 1; a corrected key on F itself makes FRARECTIFICATIVA 1. The outer joins keep
  // the invoice's row when it has no extension or collection account. Two corrective invoices for
  // the same original give two rows, and the first is the one read.
  SetSQL(query, {"SELECT F.*,iif(F2.SERIEFRA_RECTIFICADA_ IS NULL,0,1) AS FRARECTIFICADA, "
                 "iif(F.SERIEFRA_RECTIFICADA_ is null,0,1) AS FRARECTIFICATIVA",
                 ", A.*, C.*",
                 "FROM FACTURA F LEFT JOIN FACTURA F2 on F2.SERIEFRA_RECTIFICADA_=F.SERIE_ and "
                 "F2.NUMFRA_RECTIFICADA_=F.FACTURA_",
                 "LEFT OUTER JOIN FACE_AMP_CABE_FAC A ON A.SERIE_=F.SERIE_ AND A.FACTURA_=F.FACTURA_ ",
                 "LEFT OUTER JOIN CUENTABANCARIA C ON C.ENTIDAD=F.ENTIDAD_COBRO AND C.SUCURSAL=F.SUCURSAL_COBRO AND "
                 "C.CUENTA_=F.CUENTA_COBRO ",
                 "WHERE F.SERIE_=:SERIE_ AND F.FACTURA_=:FACTURA_"});
  query->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
  query->ParamByName("FACTURA_").SetInteger(Numero);
  const int32_t filas = Abrir(query);
  // Nothing has been assigned yet, so an invoice that is not found leaves the object as it was.
  if (filas == 0) return 0;
  query->First();
  FRARECTIFICADA = query->FieldByName("FRARECTIFICADA").AsInteger() != 0;
  FRARECTIFICATIVA = query->FieldByName("FRARECTIFICATIVA").AsInteger() != 0;
  // This call is virtual: on a corrective invoice it reaches the override, which also rebuilds the
  // corrected invoice from the same row.
  SetDatos(query);
  // Reads the same row again, so the query must still be open and on its first record here.
  TipoVenta->LeerCampos(query);
  return filas;
}

int32_t TFacturaSalidaAlmacen::SetDatos(TDataSet* ds) {
  auto f = [&](const char* n) -> qv::db::TField& { return ds->FieldByName(n); };
  auto* origen = dynamic_cast<TIBQuery*>(ds);
  // The lookups below run on this second query, because reusing ds would lose the row still being
  // read. It shares the database and transaction of ds when ds is a TIBQuery; for another kind of
  // dataset both are null.
  TIBQuery q(origen != nullptr ? origen->Database() : nullptr, origen != nullptr ? origen->Transaction() : nullptr);
  LeerClaveCabecera(ds, *this, kLadoVenta, &q);
  // The code has to be set before Consulta looks the customer up. The texts stored with the
  // invoice are applied after the lookup, or today's name and address would replace those it was
  // issued with.
  Cliente->SetCliente(f("CLIENTE_").AsInteger());
  Cliente->Consulta(&q);
  // The matching contact is assigned into Contacto, so the pointer itself does not change. A NULL
  // number, or one not in the customer's list, leaves the contact as it was.
  if (auto& c = f("NUMEROCONT_"); !c.IsNull() && Contacto != nullptr) {
    for (const TContactoCliente* k : Cliente->Contactos) {
      if (k != nullptr && k->NUMEROCONT_ == c.AsInteger()) *Contacto = *k;
    }
  }
  // The invoice shows the customer as it was issued to.
  LeerTextosCliente(ds, *Cliente, "NIF");
  NOMCLI = f("NOMCLI").AsString();
  Vendedor->Vendedor = f("VENDEDOR_").AsString();
  Vendedor->Nombre = f("NOMVENDEDOR").AsString();
  FECHACIERRE = f("FECHACIERRE").AsDateTime();
  LeerImportesCabecera(ds, *this, kLadoVenta);
  // FindField returns null for a column the select lacks, where FieldByName throws, so these five
  // are optional and keep their values when absent.
  if (auto* c = ds->FindField("Entidad_cobro")) BancoCobro->Entidad = c->AsInteger();
  if (auto* c = ds->FindField("Sucursal_cobro")) BancoCobro->Sucursal = c->AsInteger();
  // A ten-digit account number such as 9876543210 exceeds a 32-bit integer (2147483647) but is
  // exact in a double.
  if (auto* c = ds->FindField("Cuenta_cobro")) CuentaCobro->Cuenta = c->AsDouble();
  if (auto* c = ds->FindField("DC")) CuentaCobro->DC = c->AsInteger();
  if (auto* c = ds->FindField("IBAN")) CuentaCobro->IBAN = c->AsString();
  EFACTURADO = LeerSN(f("EFACTURADO"));
  EFAC_ENVIADA = LeerSN(f("EFAC_ENVIADA"));
  NUM_REG_FACE = f("num_reg_face").AsString();
  FECHA_RECEP_FACE = f("fecha_recep_face").AsDateTime();
  ERROR_ENVIO_FACE = f("error_envio_face").AsString();
  if (IvaPortes->Codigo > 0) IvaPortes->Consulta(&q);
  if (Turno && Turno->Caja) Turno->Caja->SetCodigo(f("CAJA_").AsInteger());
  LeerRetencionCabecera(ds, *this);
  // The terminal is read too, so that a load and an update keep it.
  if (auto* c = ds->FindField("ID_TERMINAL")) ID_TERMINAL = c->AsString();
  LeerAnticiposCabecera(ds, *this, &q);
  // LeerFace catches its own missing columns, so the e-mail mark and the signature are still read
  // after it.
  LeerFace(ds, *this);
  ENVIADO_EMAIL = LeerSN(f("ENVIADO_EMAIL"));
  LeerFirma(ds, kLadoVenta.firma, kLadoVenta.fechaFirma);
  try {
    if (auto* c = ds->FindField("TICKETBAI_ID")) TICKETBAI_ID = c->AsInteger();
    // The plain pointer is cleared before its owner ticketBai_ frees the object, so it does not
    // dangle when the id is 0 or a later step throws.
    TicketBai = nullptr;
    ticketBai_.reset();
    if (TICKETBAI_ID > 0) {
      ticketBai_ = std::make_unique<TTicketBai>();
      ticketBai_->SetId(TICKETBAI_ID);
      // Published before the lookup: if Consulta throws, the catch ends the group and TicketBai
      // still points at an object that carries its id.
      TicketBai = ticketBai_.get();
      ticketBai_->Consulta(&q);
    }
  } catch (const qv::Exception&) {
  }
  // Not a row count; LeerCabecera ignores it and returns its own.
  return 0;
}

// Fills the invoice from one list row and, unlike SetDatos, calls no Consulta. Of the amounts it
// assigns TOTAL alone, so an object filled here is not a full invoice.
int32_t TFacturaSalidaAlmacen::SetDatosResumen(TDataSet* ds) {
  auto f = [&](const char* n) -> qv::db::TField& { return ds->FieldByName(n); };
  Serie->SERIE_ = f("SERIE_").AsInteger();
  Numero = f("FACTURA_").AsInteger();
  if (Turno && Turno->Caja) Turno->Caja->SetCodigo(f("CAJA_").AsInteger());
  Cliente->SetCliente(f("CLIENTE_").AsInteger());
  NOMCLI = f("NOMCLI").AsString();
  Vendedor->Vendedor = f("VENDEDOR_").AsString();
  Vendedor->Nombre = f("NOMVENDEDOR").AsString();
  FECHACIERRE = f("FECHACIERRE").AsDateTime();
  REFERENCIA = f("REFERENCIA").AsString();
  VALIDADO = LeerSN(f("VALIDADO"));
  COBRADO = LeerSN(f("COBRADO"));
  TOTAL = f("IMPORTETOTAL").AsDouble();
  OBSERVACIONES = f("OBSERVACIONES").AsString();
  EFACTURADO = LeerSN(f("EFACTURADO"));
  EFAC_ENVIADA = LeerSN(f("EFAC_ENVIADA"));
  NUM_REG_FACE = f("num_reg_face").AsString();
  FECHA_RECEP_FACE = f("fecha_recep_face").AsDateTime();
  ERROR_ENVIO_FACE = f("error_envio_face").AsString();
  const std::string criterio = f("CRITERIOCAJA").AsString();
  LeerFace(ds, *this);
  CRITERIOCAJA = PrimerCaracter(criterio);
  // The customer's own fields go first so that the texts kept by the invoice overwrite them.
  Cliente->LeerCampos(ds);
  try {
    // NIFCLI is the first column asked for, so a select without it skips the whole group,
    // efacturable included.
    LeerTextosCliente(ds, *Cliente, "NIFCLI");
    Cliente->SetEFacturable(LeerSN(f("efacturable")));
  } catch (const qv::Exception&) {
  }
  ENVIADO_EMAIL = LeerSN(f("ENVIADO_EMAIL"));
  return 1;
}

// Needs only the series and number and changes no field, which is why the corrective invoice can
// call it on a corrected invoice that holds nothing but its key.
bool TFacturaSalidaAlmacen::ConsultaCabecera(TIBQuery* query) {
  SetSQL(query, {"SELECT * FROM FACTURA WHERE FACTURA_ = :FACTURA_ AND SERIE_ = :SERIE_"});
  query->ParamByName("FACTURA_").SetInteger(Numero);
  query->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
  const int32_t filas = Abrir(query);
  query->Close();
  return filas == 1;
}

int32_t TFacturaSalidaAlmacen::CargarLineas(TIBQuery* query) {
  // CargarAlbaranesFactura calls this to create a document of the given type: TAlbaranVenta for
  // kTipoAlbaran, the plain TSalidaAlmacen for the rest. The lambda keeps no pointer to it.
  return CargarAlbaranesFactura(*this, kLadoVenta, query, [](int32_t tipo) {
    TSalidaAlmacen* a = tipo == kTipoAlbaran ? new TAlbaranVenta() : new TSalidaAlmacen();
    a->TIPO_ = tipo;
    return a;
  });
}

// Works on the notes already in Albaranes and passes the same query to each in turn. The result is
// the length of the list, not the rows found.
int32_t TFacturaSalidaAlmacen::ConsultaAlbaranes(TIBQuery* query) {
  for (TSalidaAlmacen* a : Albaranes) a->Consulta(query);
  return Albaranes.Count();
}

int32_t TFacturaSalidaAlmacen::Validar(TIBSQL* sql) { return ValidarFactura(*this, kLadoVenta, sql); }

// Stores the current ENVIADO_EMAIL, so the caller sets the field first. No other column is
// written, and an invoice that is not stored gives 0.
int32_t TFacturaSalidaAlmacen::UpdateEnviadoEmail(TIBSQL* sql) {
  SetSQL(sql, {"UPDATE FACTURA SET ENVIADO_EMAIL=:ENVIADO_EMAIL WHERE FACTURA_=:FACTURA_ AND SERIE_=:SERIE_"});
  sql->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
  sql->ParamByName("FACTURA_").SetInteger(Numero);
  sql->ParamByName("ENVIADO_EMAIL").SetString(EscribirSN(ENVIADO_EMAIL));
  return Ejecutar(sql);
}

}  // namespace qv::business
