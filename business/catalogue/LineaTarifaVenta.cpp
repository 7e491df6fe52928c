/*
 * Reads and writes the lines of two kinds of list: sales tariffs (TARIFASVENTA) and sellers'
 * commission tables (COMISIONVENDEDOR). A line points at an article, a family and a subfamily by
 * code, and Save turns blank codes into NULL. It takes the code of its list from the Tarifa or
 * Tabla pointer, which must be set beforehand for the row to belong to a list. Reading a tariff
 * line does more than copy columns: it runs further queries for the article's variants, so that
 * the stored one can be selected.
 */
#include "business/catalogue/LineaTarifaVenta.h"

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "business/commercial/TarifaVenta.h"
#include "business/commercial/Vendedor.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "platform/runtime/StrUtils.h"

namespace qv::business {

// ---- TLineaTarifaVenta ----

TLineaTarifaVenta::TLineaTarifaVenta()
    : articulo_(std::make_unique<TArticuloPropio>(TArticuloPropio::TFamiliaSubfamilia::Ninguna)),
      familiaSubFamilia_(std::make_unique<TFamilia>()),
      Articulo(articulo_->Articulo()) {
  // The subfamily only points at its family; the object itself is owned by familiaSubFamilia_ and
  // is separate from the line's own Familia.
  SubFamilia.Familia = familiaSubFamilia_.get();
}

// The link is cleared before the family is freed, because SubFamilia is a member and is destroyed
// only after this body; it must not be left pointing at a freed object.
TLineaTarifaVenta::~TLineaTarifaVenta() {
  articulo_.reset();
  SubFamilia.Familia = nullptr;
  familiaSubFamilia_.reset();
}

// Tarifa and the flags are not copied, so the copy still saves under the receiver's own tariff.
// The article is copied by value into the receiver's own article object.
TLineaTarifaVenta& TLineaTarifaVenta::operator=(const TLineaTarifaVenta& o) {
  if (this == &o) return *this;
  *Articulo = *o.Articulo;
  Familia = o.Familia;
  SubFamilia = o.SubFamilia;
  Iva = o.Iva;
  NumLinea = o.NumLinea;
  Ptv = o.Ptv;
  Dto = o.Dto;
  ImpDto = o.ImpDto;
  FechaAlta = o.FechaAlta;
  FechaInicial = o.FechaInicial;
  FechaFinal = o.FechaFinal;
  PeriodoActivo = o.PeriodoActivo;
  Concepto = o.Concepto;
  return *this;
}

int32_t TLineaTarifaVenta::Save(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("INSERT INTO TARIFASVENTA");
  sql->SQL().Add(
      "( TARIFA_,  ARTICULO_, FAMILIA_, SUBFAMILIA_,  NUMLIN_,  PTV,  DTO,  IMPDTO,  FECHAALTA,  "
      "FECHAINICIAL,  FECHAFINAL,  PERIODOACTIVO,  DESGLOSE_,  CONCEPTO, IVA_)");
  sql->SQL().Add("VALUES");
  sql->SQL().Add(
      "(:TARIFA_, :ARTICULO_, :FAMILIA_, :SUBFAMILIA_, :NUMLIN_, :PTV, :DTO, :IMPDTO, :FECHAALTA, "
      ":FECHAINICIAL, :FECHAFINAL, :PERIODOACTIVO, :DESGLOSE_, :CONCEPTO, :IVA_)");
  // A line outside a tariff is sent with a NULL tariff code; whether that is accepted is up to the
  // table.
  if (Tarifa != nullptr) {
    sql->ParamByName("TARIFA_").SetInteger(Tarifa->Codigo);
  } else {
    sql->ParamByName("TARIFA_").SetNull();
  }
  BindNullIfBlank(sql->ParamByName("ARTICULO_"), Articulo->Codigo);
  BindNullIfBlank(sql->ParamByName("FAMILIA_"), Familia.Codigo);
  BindNullIfBlank(sql->ParamByName("SUBFAMILIA_"), SubFamilia.Codigo);
  sql->ParamByName("NUMLIN_").SetInteger(NumLinea);
  // Stores the code of the variant now selected in the article; LeerCampos selects it again from
  // the same column.
  sql->ParamByName("DESGLOSE_").SetInteger(Articulo->Desgloses->GetCodigoSeleccionado());
  sql->ParamByName("PTV").SetDouble(Ptv);
  sql->ParamByName("DTO").SetDouble(Dto);
  sql->ParamByName("IMPDTO").SetDouble(ImpDto);
  // A given date is stored without its time of day, while a missing one (0) becomes the current
  // date and time.
  sql->ParamByName("FECHAALTA").SetDateTime(FechaAlta != 0 ? qv::DateOf(FechaAlta) : qv::Now());
  BindNullIfNoDateTime(sql->ParamByName("FECHAINICIAL"), FechaInicial);
  BindNullIfNoDateTime(sql->ParamByName("FECHAFINAL"), FechaFinal);
  sql->ParamByName("PERIODOACTIVO").SetString(EscribirSN(PeriodoActivo));
  sql->ParamByName("CONCEPTO").SetString(Concepto);
  if (Iva.Codigo > 0) {
    sql->ParamByName("IVA_").SetInteger(Iva.Codigo);
  } else {
    sql->ParamByName("IVA_").SetNull();
  }
  const int32_t filas = Ejecutar(sql);
  Actualizado = 0;
  Nuevo = 0;
  Modificado = 0;
  return filas;
}

// Needs every column it names, since FieldByName raises when one is missing; an error halfway
// leaves the members read so far changed. The order matters at the end: article code, properties,
// variants, then the selection.
void TLineaTarifaVenta::LeerCampos(TDataSet* dataset) {
  // The flags of a loaded line, also when a step below fails.
  struct FlagsAlSalir {
    // The destructor runs on every way out, exceptions included, which is why the object is
    // created before the first read.
    TLineaTarifaVenta& linea;
    ~FlagsAlSalir() {
      linea.Actualizado = 1;
      linea.Nuevo = 0;
      linea.Modificado = 0;
    }
  } flags{*this};

  // The dataset's own connection and transaction, when it is a query.
  auto* origen = dynamic_cast<qv::db::TIBCustomSQL*>(dataset);
  // A separate query is used for the variants, so the caller's dataset stays open on its current
  // row and can go on being walked. Sharing the transaction lets it see the same data.
  TIBQuery consulta(origen != nullptr ? origen->Database() : nullptr,
                    origen != nullptr ? origen->Transaction() : nullptr);

  NumLinea = dataset->FieldByName("NUMLIN_").AsInteger();
  Articulo->SetCodigo(dataset->FieldByName("ARTICULO_").AsString());
  Familia.SetCodigo(dataset->FieldByName("FAMILIA_").AsString());
  SubFamilia.SetCodigo(dataset->FieldByName("SUBFAMILIA_").AsString());
  Ptv = dataset->FieldByName("PTV").AsFloat();
  Dto = dataset->FieldByName("DTO").AsFloat();
  ImpDto = dataset->FieldByName("IMPDTO").AsFloat();
  FechaAlta = dataset->FieldByName("FECHAALTA").AsDateTime();
  FechaInicial = dataset->FieldByName("FECHAINICIAL").AsDateTime();
  FechaFinal = dataset->FieldByName("FECHAFINAL").AsDateTime();
  PeriodoActivo = LeerSN(dataset->FieldByName("PERIODOACTIVO"));
  Concepto = dataset->FieldByName("CONCEPTO").AsString();

  // A reused line must not keep the VAT type of the row before it. Save writes NULL again for a
  // code of 0 or below.
  if (dataset->FieldByName("IVA_").IsNull()) {
    Iva.Limpiar();
  } else {
    Iva.LeerCampos(dataset);
  }

  const int32_t desglose = dataset->FieldByName("DESGLOSE_").AsInteger();
  TConjuntoDesgloses& desgloses = *Articulo->Desgloses;
  // The variant load needs the article's properties (an article without
  // them has no variants); the line's article carries only its code, so
  // they are loaded first, else the line's variant would be lost.
  Articulo->CargarPropiedades(&consulta);
  desgloses.Cargar(&consulta, false);
  // A line can name variant 1 when the load brings none; a bare variant with code 1 is added so
  // that the selection below has something to find.
  if (desglose == 1 && desgloses.NumDesgloses() == 0) {
    auto d = std::make_unique<TDesglose>();
    d->SetCodigo(1);
    // release gives up this function's ownership, so the list has to take over the object.
    desgloses.Anadir(d.release());
  }
  // Comes last, because the selection works on the list filled above.
  desgloses.Seleccionar(desglose);
}

// ---- TLineaTablaComision ----

TLineaTablaComision::TLineaTablaComision() : Articulo(std::make_unique<TArticulo>()) {}

TLineaTablaComision::~TLineaTablaComision() = default;

// Tabla and NumLinea keep the receiver's values, and Save writes both, so they have to be set on
// the copy separately.
TLineaTablaComision& TLineaTablaComision::operator=(const TLineaTablaComision& o) {
  if (this == &o) return *this;
  *Articulo = *o.Articulo;
  Familia = o.Familia;
  SubFamilia = o.SubFamilia;
  Comision = o.Comision;
  return *this;
}

// Every column is optional: a missing one leaves its member as it was, so a select without the
// name columns still works. NUM_LIN and the table's code are not read here.
void TLineaTablaComision::LeerCampos(TDataSet* dataset) {
  if (auto* f = dataset->FindField("ARTICULO_")) Articulo->SetCodigo(f->AsString());
  if (auto* f = dataset->FindField("NOMART")) Articulo->SetNombre(f->AsString());
  if (auto* f = dataset->FindField("SUBFAMILIA_")) SubFamilia.SetCodigo(f->AsString());
  if (auto* f = dataset->FindField("NOMSUBF")) SubFamilia.SetNombre(f->AsString());
  if (auto* f = dataset->FindField("FAMILIA_")) Familia.SetCodigo(f->AsString());
  if (auto* f = dataset->FindField("NOMFAM")) Familia.SetNombre(f->AsString());
  if (auto* f = dataset->FindField("COMISION")) Comision = f->AsDouble();
}

int32_t TLineaTablaComision::Save(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "INSERT INTO COMISIONVENDEDOR (TABLACOMISION_, NUM_LIN, ARTICULO_, SUBFAMILIA_, FAMILIA_, "
      "COMISION) VALUES (:TABLACOMISION_, :NUM_LIN, :ARTICULO_, :SUBFAMILIA_, :FAMILIA_, "
      ":COMISION)");
  if (Tabla != nullptr) {
    // Bound as a 16-bit value, so the table's code has to lie between -32768 and 32767.
    sql->ParamByName("TABLACOMISION_").SetSmallInt(Tabla->Codigo);
  } else {
    sql->ParamByName("TABLACOMISION_").SetNull();
  }
  sql->ParamByName("NUM_LIN").SetInteger(NumLinea);
  // Blank codes go in as NULL rather than as empty text, the same rule as for tariff lines.
  BindNullIfBlank(sql->ParamByName("ARTICULO_"), Articulo->Codigo);
  BindNullIfBlank(sql->ParamByName("SUBFAMILIA_"), SubFamilia.Codigo);
  BindNullIfBlank(sql->ParamByName("FAMILIA_"), Familia.Codigo);
  sql->ParamByName("COMISION").SetDouble(Comision);
  const int32_t filas = Ejecutar(sql);
  return filas;
}

}  // namespace qv::business
