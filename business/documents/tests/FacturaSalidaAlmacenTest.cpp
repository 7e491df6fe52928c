// The sales invoice and the corrective invoice: defaults, setters, caption
// and the ownership of notes, due dates, advances, account, contact, sale
// type and corrective invoices.
#include "business/documents/FacturaSalidaAlmacen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "business/catalogue/Iva.h"
#include "business/customers/Contacto.h"
#include "business/documents/FacturaSalidaRectificativa.h"
#include "business/documents/SalidaAlmacen.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "business/pos/TipoVenta.h"
#include "business/treasury/Banco.h"
#include "business/treasury/CuentaBancaria.h"
#include "business/treasury/VencimientoFactura.h"
#include "business/treasury/VtoAnticipo.h"

namespace qv::business {
namespace {

// A fresh invoice is read without calling a setter or a load, so these values come from
// construction alone. Most checks are EXPECT and carry on after a mismatch; ASSERT guards the
// pointers that later lines dereference.
TEST(FacturaSalidaAlmacenTest, NewInvoiceHasTheDefaults) {
  TFacturaSalidaAlmacen f;
  EXPECT_EQ(f.NombreClase, "TFacturaSalidaAlmacen");
  EXPECT_EQ(f.NombreDocumento, "Factura Venta");
  EXPECT_EQ(f.CodigoTipo, "FACTV");
  EXPECT_FALSE(f.COBRADO);
  EXPECT_TRUE(f.EsFactura);
  EXPECT_TRUE(f.Nuevo);
  EXPECT_EQ(f.CRITERIOCAJA, 'N');
  EXPECT_FALSE(f.FRARECTIFICADA);
  EXPECT_FALSE(f.FRARECTIFICATIVA);
  EXPECT_EQ(f.Rectificativa, nullptr);
  // Must stop the test on failure: the next lines go through these pointers, and a null one would
  // crash instead of reporting.
  ASSERT_TRUE(f.IvaPortes && f.TipoVenta && f.CuentaCobro && f.BancoCobro);
  EXPECT_EQ(f.IvaPortes->Codigo, -1);
  EXPECT_TRUE(f.TipoVenta->Codigo.empty());
  // The account refers to its bank by plain pointer. It has to be the very object held in
  // BancoCobro, otherwise a bank set on the invoice would not be the one the account sees.
  EXPECT_EQ(f.CuentaCobro->Banco, f.BancoCobro.get());
  EXPECT_EQ(f.BancoCobro->Entidad, 0);
  // The contact is a customer contact numbered 0.
  ASSERT_NE(f.Contacto, nullptr);
  // The member can point to different contact classes, so the cast checks the runtime type; it
  // gives null for a contact that is not a TContactoCliente.
  EXPECT_NE(dynamic_cast<TContactoCliente*>(f.Contacto), nullptr);
  EXPECT_EQ(f.Contacto->NUMEROCONT_, 0);
  EXPECT_TRUE(f.Albaranes.Empty() && f.Vencimientos.Empty() && f.Anticipos.Empty() &&
              f.AnticiposAlbaranes.empty());
  // Dates are doubles like the amounts, so 0 stands for an unset date as well. The vector copies
  // the values, which is why a failure can name only a position: "amount #3" is PORRETENCION,
  // counting from 0.
  const std::vector<double> ceros = {f.FECHACIERRE, f.BASE, f.PORTES, f.PORRETENCION, f.IMPRETENCION,
                                     f.TOTALTASAS, f.ANTICIPOFAC, f.ANTICIPOTOTAL, f.TOTALIVA_TASAS,
                                     f.TOTALRECARGO_TASAS, f.FECHA_OPERACION, f.PERIODO_FAC_INI,
                                     f.PERIODO_FAC_FIN, f.FECHA_RECEP_FACE};
  for (size_t i = 0; i < ceros.size(); ++i) EXPECT_EQ(ceros[i], 0) << "amount #" << i;
  EXPECT_EQ(f.CCARTANTICIPO, 0);
  EXPECT_TRUE(f.REFERENCIA.empty() && f.OBSERVACIONES.empty() && f.LITERAL_LEGAL.empty() &&
              f.NUM_REG_FACE.empty() && f.ERROR_ENVIO_FACE.empty());
}

TEST(FacturaSalidaAlmacenTest, SettersAndCaption) {
  TFacturaSalidaAlmacen f;
  using Setter = void (TFacturaSalidaAlmacen::*)(double);
  // Each row ties a setter to the one field it must write. A new double setter is covered by
  // adding a row; the name serves only the failure message.
  const std::vector<std::tuple<const char*, Setter, double TFacturaSalidaAlmacen::*>> casos = {
      {"FECHACIERRE", &TFacturaSalidaAlmacen::SetFechaCierre, &TFacturaSalidaAlmacen::FECHACIERRE},
      {"BASE", &TFacturaSalidaAlmacen::SetBase, &TFacturaSalidaAlmacen::BASE},
      {"PORTES", &TFacturaSalidaAlmacen::SetPortes, &TFacturaSalidaAlmacen::PORTES},
      {"PORRETENCION", &TFacturaSalidaAlmacen::SetPorRetencion, &TFacturaSalidaAlmacen::PORRETENCION},
      {"IMPRETENCION", &TFacturaSalidaAlmacen::SetImpRetencion, &TFacturaSalidaAlmacen::IMPRETENCION},
      {"TOTALTASAS", &TFacturaSalidaAlmacen::SetTotalTasas, &TFacturaSalidaAlmacen::TOTALTASAS},
      {"ANTICIPOTOTAL", &TFacturaSalidaAlmacen::SetAnticipoTotal, &TFacturaSalidaAlmacen::ANTICIPOTOTAL},
      {"TOTALIVA_TASAS", &TFacturaSalidaAlmacen::SetTotalIvaTasas, &TFacturaSalidaAlmacen::TOTALIVA_TASAS},
      {"TOTALRECARGO_TASAS", &TFacturaSalidaAlmacen::SetTotalRecargoTasas,
       &TFacturaSalidaAlmacen::TOTALRECARGO_TASAS},
      {"FECHA_OPERACION", &TFacturaSalidaAlmacen::SetFechaOperacion, &TFacturaSalidaAlmacen::FECHA_OPERACION},
      {"PERIODO_FAC_INI", &TFacturaSalidaAlmacen::SetPeriodoFacIni, &TFacturaSalidaAlmacen::PERIODO_FAC_INI},
      {"PERIODO_FAC_FIN", &TFacturaSalidaAlmacen::SetPeriodoFacFin, &TFacturaSalidaAlmacen::PERIODO_FAC_FIN},
  };
  // Every row gets its own value: 0.25, 1.25 and so on up to 11.25 for the twelfth. Quarters are
  // exact in binary, so EXPECT_EQ can compare them, and the fraction would expose a setter that
  // cuts to an integer.
  double valor = 0.25;
  for (const auto& [nombre, setter, campo] : casos) (f.*setter)(valor++);
  // The second pass restarts the count and must walk the rows in the same order. Reading only
  // after all setters have run also catches one that writes into another row's field.
  valor = 0.25;
  for (const auto& [nombre, setter, campo] : casos) EXPECT_EQ(f.*campo, valor++) << nombre;
  // The invoice's own date and notes, not the till sale's fields of the
  // same names.
  EXPECT_EQ(f.TDocumentoVenta::FECHACIERRE, 0);
  f.SetObservaciones("Notas");
  EXPECT_EQ(f.OBSERVACIONES, "Notas");
  EXPECT_TRUE(f.TDocumentoVenta::OBSERVACIONES.empty());
  f.SetReferencia("R-1");
  f.SetLiteralLegal("Exenta");
  f.SetFraRectificada(true);
  f.SetFraRectificativa(true);
  EXPECT_EQ(f.REFERENCIA, "R-1");
  EXPECT_EQ(f.LITERAL_LEGAL, "Exenta");
  EXPECT_TRUE(f.FRARECTIFICADA && f.FRARECTIFICATIVA);
  f.Serie->SERIE_ = 2;
  f.Numero = 4567;
  // The series is padded to four digits and the number to seven: 2 gives 0002 and 4567 gives
  // 0004567.
  EXPECT_EQ(f.GetDescripcion(), "Factura de Venta : 0002/0004567");
}

// A note that tells which invoice it still pointed to when it was freed.
class TAlbaranEspia : public TSalidaAlmacen {
 public:
  // Takes the address of the caller's pointer, which must still exist when the note is destroyed.
  explicit TAlbaranEspia(TFacturaSalidaAlmacen** visto) : visto_(visto) {}
  // Factura is still readable here because a destructor body runs before the base class part is
  // torn down.
  ~TAlbaranEspia() override { *visto_ = Factura; }

 private:
  TFacturaSalidaAlmacen** visto_;
};

TEST(FacturaSalidaAlmacenTest, CleanUpsEmptyTheirListsAndCount) {
  TFacturaSalidaAlmacen f;
  // Starts non-null on purpose: it can become null only if the note was destroyed and its Factura
  // had been cleared before that.
  TFacturaSalidaAlmacen* visto = &f;
  auto* a = new TAlbaranEspia(&visto);
  a->Factura = &f;
  f.Albaranes.Add(a);
  // A null entry in the list must be tolerated by the clean-up.
  f.Albaranes.Add(nullptr);
  f.LimpiarLineas();
  EXPECT_TRUE(f.Albaranes.Empty());
  EXPECT_EQ(visto, nullptr);

  for (int i = 0; i < 3; ++i) f.Vencimientos.Add(new TVencimientoCobro());
  EXPECT_EQ(f.LimpiarVencimientos(), 3);
  // The result is the number of due dates removed, so a second call on the emptied list gives 0.
  EXPECT_EQ(f.LimpiarVencimientos(), 0);
  f.Vencimientos.Add(new TVencimientoCobro());
  // Albaranes is already empty here, so the 1 returned counts the due date: this clean-up empties
  // Vencimientos too.
  EXPECT_EQ(f.LimpiarAlbaranes(), 1);
  EXPECT_TRUE(f.Vencimientos.Empty());
  f.Anticipos.Add(new TVtoAnticipoCobro());
  f.Anticipos.Add(new TVtoAnticipoCobro());
  EXPECT_EQ(f.LimpiarAnticipos(), 2);
  EXPECT_TRUE(f.Anticipos.Empty());
}

// Builds an invoice with every kind of attachment and destroys it. The expectations only touch the
// objects that must survive; a leak or double free among the rest needs a memory checker to show
// up.
TEST(FacturaSalidaAlmacenTest, DestroyingFreesEverythingItOwnsOnly) {
  auto ajeno = std::make_unique<TVtoAnticipoCobro>();
  TContactoCliente contactoAjeno;
  {
    // Held through the root class, so the reset below works only with a virtual destructor. The
    // reference f is dead after that reset.
    std::unique_ptr<TDocumento> doc = std::make_unique<TFacturaSalidaAlmacen>();
    auto& f = static_cast<TFacturaSalidaAlmacen&>(*doc);
    for (int i = 0; i < 2; ++i) {
      auto* a = new TSalidaAlmacen();
      // Back references only: the list owns the note and the note owns its line. Deleting along
      // these pointers would free objects twice.
      a->Factura = &f;
      auto* l = new TLineaAlmacen();
      l->SalidaAlmacen = a;
      a->Lineas.Add(l);
      a->Anticipos.Add(new TVtoAnticipoCobro());
      f.Albaranes.Add(a);
    }
    // A due date refers back to its invoice without owning it.
    auto* vto = new TVencimientoCobro();
    vto->Factura = &f;
    f.Vencimientos.Add(vto);
    f.Anticipos.Add(new TVtoAnticipoCobro());
    // Unlike Anticipos, which takes over the objects added to it, this vector only borrows: the
    // unique_ptr outside remains the owner.
    f.AnticiposAlbaranes.push_back(ajeno.get());
    f.Rectificativa = std::make_unique<TFacturaSalidaRectificativa>();
    // A separate invoice, not f itself, since f already owns the corrective one and a cycle of
    // owners would be destroyed twice.
    f.Rectificativa->FacturaRectificada = std::make_unique<TFacturaSalidaAlmacen>();
    f.Firma = std::make_unique<std::vector<uint8_t>>(4, uint8_t{9});
    doc.reset();
  }
  {
    // A contact attached by someone else is never freed by the invoice.
    TFacturaSalidaAlmacen f;
    // The contact lives on the stack and outlives the invoice; deleting it would be undefined
    // behaviour.
    f.Contacto = &contactoAjeno;
  }
  // Writing and reading back touches both outsiders after the invoices are gone.
  ajeno->Importe = 1;
  contactoAjeno.NUMEROCONT_ = 3;
  EXPECT_EQ(ajeno->Importe, 1);
  EXPECT_EQ(contactoAjeno.NUMEROCONT_, 3);
}

TEST(FacturaSalidaRectificativaTest, IsAnInvoiceThatCorrectsAnother) {
  TFacturaSalidaRectificativa r;
  // Set by construction alone, while the document name and type code below stay those of an
  // ordinary sales invoice.
  EXPECT_TRUE(r.FRARECTIFICATIVA);
  EXPECT_FALSE(r.FRARECTIFICADA);
  EXPECT_EQ(r.FacturaRectificada, nullptr);
  EXPECT_EQ(r.NombreDocumento, "Factura Venta");
  EXPECT_EQ(r.CodigoTipo, "FACTV");
  r.Serie->SERIE_ = 7;
  r.Numero = 1;
  EXPECT_EQ(r.GetDescripcion(), "Factura de Venta : 0007/0000001");

  // Replacing the corrected invoice frees the previous one; freeing the
  // corrective invoice through the root class frees the last one.
  std::unique_ptr<TDocumento> doc = std::make_unique<TFacturaSalidaRectificativa>();
  auto& rr = static_cast<TFacturaSalidaRectificativa&>(*doc);
  rr.FacturaRectificada = std::make_unique<TFacturaSalidaAlmacen>();
  rr.FacturaRectificada->Numero = 1;
  rr.FacturaRectificada = std::make_unique<TFacturaSalidaAlmacen>();
  rr.FacturaRectificada->Numero = 2;
  doc.reset();
}

}  // namespace
}  // namespace qv::business
