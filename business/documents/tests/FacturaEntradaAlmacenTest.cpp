// The purchase invoice: defaults, setters, caption and the ownership of its
// receipts, due dates, advances and paying account.
#include "business/documents/FacturaEntradaAlmacen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "business/catalogue/Iva.h"
#include "business/documents/EntradaAlmacen.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "business/treasury/Banco.h"
#include "business/treasury/CuentaBancaria.h"
#include "business/treasury/VencimientoFactura.h"
#include "business/treasury/VtoAnticipo.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {
namespace {

// The clock is read before construction and again in the check, so FECHA_CONTABLE must be the
// moment the invoice was built. FECHA, in contrast, starts at 0 and has to be set by the caller.
TEST(FacturaEntradaAlmacenTest, NewInvoiceHasTheDefaults) {
  const TDateTime antes = qv::Now();
  TFacturaEntradaAlmacen f;
  EXPECT_EQ(f.NombreClase, "TFacturaEntradaAlmacen");
  EXPECT_EQ(f.NombreDocumento, "Factura Compra");
  EXPECT_EQ(f.CodigoTipo, "FACTC");
  EXPECT_FALSE(f.COBRADO);
  EXPECT_TRUE(f.EsFactura);
  EXPECT_TRUE(f.Nuevo);
  EXPECT_EQ(f.CRITERIOCAJA, 'N');
  EXPECT_GE(f.FECHA_CONTABLE, antes);
  EXPECT_LE(f.FECHA_CONTABLE, qv::Now());
  EXPECT_EQ(f.FECHA, 0);
  // ASSERT stops the test here on a null pointer, because the next lines dereference all four
  // objects.
  ASSERT_TRUE(f.IvaPortes && f.IvaImpEspecial && f.CuentaPago && f.BancoPago);
  EXPECT_EQ(f.IvaPortes->Codigo, -1);
  EXPECT_EQ(f.IvaImpEspecial->Codigo, -1);
  // The account refers to the same bank object that BancoPago holds, not to a second one, so a
  // change to the bank is seen through both.
  EXPECT_EQ(f.CuentaPago->Banco, f.BancoPago.get());
  EXPECT_EQ(f.CuentaPago->Cuenta, 0);
  EXPECT_TRUE(f.Albaranes.Empty() && f.Vencimientos.Empty() && f.Anticipos.Empty() &&
              f.AnticiposAlbaranes.empty());
  const std::vector<double> ceros = {f.TOTALBASE, f.PORTES, f.PORRETENCION, f.IMPRETENCION,
                                     f.TOTALTASAS, f.TOTALIMPESPECIAL, f.IMPIVAIMPESPECIAL,
                                     f.RECIMPESPECIAL, f.ANTICIPOFAC, f.ANTICIPOTOTAL,
                                     f.TOTALIVA_TASAS, f.TOTALRECARGO_TASAS};
  // A double carries no name, so the index identifies the culprit: amount #3, for instance, is
  // IMPRETENCION.
  for (size_t i = 0; i < ceros.size(); ++i) EXPECT_EQ(ceros[i], 0) << "amount #" << i;
  EXPECT_EQ(f.CCARTANTICIPO, 0);
  EXPECT_TRUE(f.REFERENCIA.empty() && f.OBSERVACIONES.empty());
}

TEST(FacturaEntradaAlmacenTest, SettersAndCaption) {
  TFacturaEntradaAlmacen f;
  using Setter = void (TFacturaEntradaAlmacen::*)(double);
  // Each row ties a setter to the field it must write through member pointers. The text is used
  // only in the failure message.
  const std::vector<std::tuple<const char*, Setter, double TFacturaEntradaAlmacen::*>> casos = {
      {"FECHA", &TFacturaEntradaAlmacen::SetFecha, &TFacturaEntradaAlmacen::FECHA},
      {"TOTALBASE", &TFacturaEntradaAlmacen::SetTotalBase, &TFacturaEntradaAlmacen::TOTALBASE},
      {"PORTES", &TFacturaEntradaAlmacen::SetPortes, &TFacturaEntradaAlmacen::PORTES},
      {"PORRETENCION", &TFacturaEntradaAlmacen::SetPorRetencion, &TFacturaEntradaAlmacen::PORRETENCION},
      {"IMPRETENCION", &TFacturaEntradaAlmacen::SetImpRetencion, &TFacturaEntradaAlmacen::IMPRETENCION},
      {"TOTALTASAS", &TFacturaEntradaAlmacen::SetTotalTasas, &TFacturaEntradaAlmacen::TOTALTASAS},
      {"TOTALIMPESPECIAL", &TFacturaEntradaAlmacen::SetTotalImpEspecial,
       &TFacturaEntradaAlmacen::TOTALIMPESPECIAL},
      {"IMPIVAIMPESPECIAL", &TFacturaEntradaAlmacen::SetImpIvaImpEspecial,
       &TFacturaEntradaAlmacen::IMPIVAIMPESPECIAL},
      {"RECIMPESPECIAL", &TFacturaEntradaAlmacen::SetRecImpEspecial,
       &TFacturaEntradaAlmacen::RECIMPESPECIAL},
      {"ANTICIPOTOTAL", &TFacturaEntradaAlmacen::SetAnticipoTotal, &TFacturaEntradaAlmacen::ANTICIPOTOTAL},
      {"TOTALIVA_TASAS", &TFacturaEntradaAlmacen::SetTotalIvaTasas,
       &TFacturaEntradaAlmacen::TOTALIVA_TASAS},
      {"TOTALRECARGO_TASAS", &TFacturaEntradaAlmacen::SetTotalRecargoTasas,
       &TFacturaEntradaAlmacen::TOTALRECARGO_TASAS},
      {"FECHA_CONTABLE", &TFacturaEntradaAlmacen::SetFechaContable,
       &TFacturaEntradaAlmacen::FECHA_CONTABLE},
  };
  // The setters receive 0.5, 1.5 and so on up to 12.5 for the thirteenth row. All of them run
  // before any field is read, so a setter that writes a neighbour's field leaves a wrong value
  // behind. Halves are exact in binary, which allows EXPECT_EQ.
  double valor = 0.5;
  for (const auto& [nombre, setter, campo] : casos) (f.*setter)(valor++);
  valor = 0.5;
  for (const auto& [nombre, setter, campo] : casos) EXPECT_EQ(f.*campo, valor++) << nombre;
  EXPECT_EQ(f.GetFechaContable(), f.FECHA_CONTABLE);
  f.SetFacRef("FRA-7");
  f.SetObservaciones("Notas");
  EXPECT_EQ(f.REFERENCIA, "FRA-7");
  EXPECT_EQ(f.OBSERVACIONES, "Notas");
  f.Serie->SERIE_ = 1;
  f.Numero = 25;
  // The caption pads the series to four digits and the number to seven: 1 becomes 0001 and 25
  // becomes 0000025.
  EXPECT_EQ(f.GetDescripcion(), "Factura de Compra : 0001/0000025");
}

TEST(FacturaEntradaAlmacenTest, FreesWhatItOwnsAndNotTheGatheredAdvances) {
  // Advances gathered from receipts belong to someone else.
  auto ajeno = std::make_unique<TVtoAnticipoPago>();
  {
    // The invoice is held through its base class, so the reset below destroys it through
    // TDocumento and relies on a virtual destructor to reach the invoice's own members.
    std::unique_ptr<TDocumento> doc = std::make_unique<TFacturaEntradaAlmacen>();
    auto& f = static_cast<TFacturaEntradaAlmacen&>(*doc);
    for (int i = 0; i < 2; ++i) {
      auto* r = new TEntradaAlmacen();
      r->Factura = &f;
      auto* l = new TLineaAlmacen();
      l->EntradaAlmacen = r;
      r->Lineas.Add(l);
      r->Anticipos.Add(new TVtoAnticipoPago());
      // From here the invoice answers for the receipt, and the receipt for its line and its
      // advance. The test deletes none of them.
      f.Albaranes.Add(r);
    }
    // A due date refers back to its invoice without owning it.
    auto* vto = new TVencimientoPago();
    vto->Factura = &f;
    f.Vencimientos.Add(vto);
    f.Anticipos.Add(new TVtoAnticipoPago());
    // Only a raw pointer is lent. If the invoice deleted it, the unique_ptr would free the same
    // advance a second time.
    f.AnticiposAlbaranes.push_back(ajeno.get());
    f.Firma = std::make_unique<std::vector<uint8_t>>(2, uint8_t{0});

    // Both lists are emptied and then filled again, so release is exercised in the clearing
    // methods as well as in the destructor.
    f.LimpiarVencimientos();
    EXPECT_TRUE(f.Vencimientos.Empty());
    f.Vencimientos.Add(new TVencimientoPago());
    f.LimpiarAnticipos();
    EXPECT_TRUE(f.Anticipos.Empty());
    f.Anticipos.Add(new TVtoAnticipoPago());
    // After this the reference f dangles and must not be used.
    doc.reset();
  }
  // Writing and reading touch the advance's memory, so a memory checker would report it if the
  // invoice had freed it.
  ajeno->Importe = 5;  // still alive
  EXPECT_EQ(ajeno->Importe, 5);
}

// A receipt that tells which invoice it still pointed to when it was freed.
class TReciboEspia : public TEntradaAlmacen {
 public:
  // The address belongs to the test and must outlive the receipt, since the destructor writes
  // through it.
  explicit TReciboEspia(TFacturaEntradaAlmacen** visto) : visto_(visto) {}
  // A derived destructor body runs before the base part is destroyed, so Factura can still be read
  // here.
  ~TReciboEspia() override { *visto_ = Factura; }

 private:
  TFacturaEntradaAlmacen** visto_;
};

TEST(FacturaEntradaAlmacenTest, LimpiarLineasUnlinksThenFreesTheReceipts) {
  TFacturaEntradaAlmacen f;
  // It starts as the invoice's address, so a null at the end proves two things: the receipt was
  // destroyed, and its link had been cleared before that.
  TFacturaEntradaAlmacen* visto = &f;
  auto* r = new TReciboEspia(&visto);
  r->Factura = &f;
  f.Albaranes.Add(r);
  // A null entry in the list must be passed over, not dereferenced.
  f.Albaranes.Add(nullptr);
  f.LimpiarLineas();
  EXPECT_TRUE(f.Albaranes.Empty());
  EXPECT_EQ(visto, nullptr);
  // Clearing an already empty list must be harmless.
  f.LimpiarLineas();
  EXPECT_TRUE(f.Albaranes.Empty());
}

}  // namespace
}  // namespace qv::business
