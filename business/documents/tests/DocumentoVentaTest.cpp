// The sales and purchase document bases: defaults, setters, and what each
// leaves to the subclasses that create it.
#include "business/documents/DocumentoVenta.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/documents/DocumentoCompra.h"
#include "business/lines/LineaVenta.h"
#include "business/pos/Localizador.h"
#include "business/pos/TicketBai.h"
#include "business/pos/Turno.h"
#include "business/purchases/Proveedor.h"
#include "business/treasury/ImportesFP.h"

namespace qv::business {
namespace {

// Checks the sales and purchase document bases in memory, with no database. Each base is reached
// through a minimal subclass whose overrides do nothing, so what a test reads comes from the base
// or from the test itself. Setters are driven from tables that pair a setter with the field it
// must write, using a different value per row so that crossed fields show. One sales test also
// checks that objects attached by pointer outlive the document. Each test builds its own document,
// so their order does not matter.
class TVentaPrueba : public TDocumentoVenta {
 public:
  void LimpiarLineas() override {}
  std::string GetDescripcion() override { return ""; }
  int32_t SetDatos(qv::db::TDataSet*) override { return 0; }
  bool ConsultaCabecera(qv::db::TIBQuery*) override { return false; }
  int32_t CargarLineas(qv::db::TIBQuery*) override { return 0; }
  int32_t EliminarLineas(qv::db::TIBSQL*) override { return 0; }
};

// The purchase counterpart needs no ConsultaCabecera: the class can be created without one, so its
// base leaves none pure.
class TCompraPrueba : public TDocumentoCompra {
 public:
  void LimpiarLineas() override {}
  std::string GetDescripcion() override { return ""; }
  int32_t SetDatos(qv::db::TDataSet*) override { return 0; }
  int32_t CargarLineas(qv::db::TIBQuery*) override { return 0; }
  int32_t EliminarLineas(qv::db::TIBSQL*) override { return 0; }
};

TEST(DocumentoVentaTest, NewSalesDocumentHasTheDefaults) {
  TVentaPrueba d;
  // The subclass sets no name of its own, so the one seen here is what the base constructor wrote.
  EXPECT_EQ(d.NombreClase, "TDocumentoVenta");
  EXPECT_TRUE(d.EsFactura);
  EXPECT_TRUE(d.COBRADO);
  EXPECT_TRUE(d.Turno && d.Vendedor && d.Localizador && d.Cliente);
  EXPECT_EQ(d.Cliente->CLIENTE_, 0);
  // These three are plain pointers that a caller fills in later, unlike the objects checked above,
  // which the document has from the start.
  EXPECT_EQ(d.Lineas, nullptr);
  EXPECT_EQ(d.TicketBai, nullptr);
  EXPECT_EQ(d.ImportesFP, nullptr);
  EXPECT_TRUE(d.NOMCLI.empty() && d.OBSERVACIONES.empty());
  // A failure names only the position in this list, counted from 0: "amount #9" is BASE1.
  // Inserting a field in the middle shifts the positions after it.
  const std::vector<double> ceros = {
      d.BONIFICACION, d.APAGAR, d.FECHACIERRE, d.PORCOMI_VENDEDOR, d.PORDTO, d.IMPORTEDTO,
      d.SUBTOTAL, d.CUANTIAIVA, d.CUANTIARECARGO, d.BASE1, d.BASE2, d.BASE3, d.BASEEXENTA,
      d.IMPORTEIVA1, d.IMPORTEIVA2, d.IMPORTEIVA3, d.RECARGO1, d.RECARGO2, d.RECARGO3,
      d.CONTADO, d.CAMBIO, d.CUENTA, d.TARJETA, d.VALE};
  for (size_t i = 0; i < ceros.size(); ++i) EXPECT_EQ(ceros[i], 0) << "amount #" << i;
  EXPECT_EQ(d.TICKETBAI_ID, 0);
}

TEST(DocumentoVentaTest, SettersWriteTheirField) {
  TVentaPrueba d;
  using Setter = void (TDocumentoVenta::*)(double);
  // A new setter taking a double needs just one more row here. The two text setters have another
  // signature and are checked by hand at the end.
  const std::vector<std::tuple<const char*, Setter, double TDocumentoVenta::*>> casos = {
      {"PORDTO", &TDocumentoVenta::SetPorDto, &TDocumentoVenta::PORDTO},
      {"IMPORTEDTO", &TDocumentoVenta::SetImporteDto, &TDocumentoVenta::IMPORTEDTO},
      {"SUBTOTAL", &TDocumentoVenta::SetSubtotal, &TDocumentoVenta::SUBTOTAL},
      {"CUANTIAIVA", &TDocumentoVenta::SetCuantiaIva, &TDocumentoVenta::CUANTIAIVA},
      {"CUANTIARECARGO", &TDocumentoVenta::SetCuantiaRecargo, &TDocumentoVenta::CUANTIARECARGO},
      {"BASE1", &TDocumentoVenta::SetBase1, &TDocumentoVenta::BASE1},
      {"BASE2", &TDocumentoVenta::SetBase2, &TDocumentoVenta::BASE2},
      {"BASE3", &TDocumentoVenta::SetBase3, &TDocumentoVenta::BASE3},
      {"BASEEXENTA", &TDocumentoVenta::SetBaseExenta, &TDocumentoVenta::BASEEXENTA},
      {"IMPORTEIVA1", &TDocumentoVenta::SetImporteIva1, &TDocumentoVenta::IMPORTEIVA1},
      {"IMPORTEIVA2", &TDocumentoVenta::SetImporteIva2, &TDocumentoVenta::IMPORTEIVA2},
      {"IMPORTEIVA3", &TDocumentoVenta::SetImporteIva3, &TDocumentoVenta::IMPORTEIVA3},
      {"RECARGO1", &TDocumentoVenta::SetRecargo1, &TDocumentoVenta::RECARGO1},
      {"RECARGO2", &TDocumentoVenta::SetRecargo2, &TDocumentoVenta::RECARGO2},
      {"RECARGO3", &TDocumentoVenta::SetRecargo3, &TDocumentoVenta::RECARGO3},
      {"BONIFICACION", &TDocumentoVenta::SetBonificacion, &TDocumentoVenta::BONIFICACION},
      {"APAGAR", &TDocumentoVenta::SetAPagar, &TDocumentoVenta::APAGAR},
      {"FECHACIERRE", &TDocumentoVenta::SetFechaCierre, &TDocumentoVenta::FECHACIERRE},
  };
  // The 18 rows get 1.5, 2.5 and so on up to 18.5. None is 0, so a setter that does nothing cannot
  // pass on the default, and halves are exact in a double, so plain equality is enough.
  double valor = 1.5;
  for (const auto& [nombre, setter, campo] : casos) {
    (d.*setter)(valor);
    EXPECT_EQ(d.*campo, valor) << nombre;
    valor += 1;
  }
  // Each setter wrote only its own field: the values are still distinct.
  valor = 1.5;
  // This second pass catches what the first cannot. If SetBase2 also wrote BASE1, the first loop
  // would already have accepted BASE1 at 6.5, but here it would read 7.5.
  for (const auto& [nombre, setter, campo] : casos) {
    EXPECT_EQ(d.*campo, valor) << nombre;
    valor += 1;
  }
  d.SetNomCli("Cli");
  d.SetObservaciones("Obs");
  EXPECT_EQ(d.NOMCLI, "Cli");
  EXPECT_EQ(d.OBSERVACIONES, "Obs");
}

TEST(DocumentoVentaTest, LinesAmountsAndTicketBaiStayTheirCreatorsOwn) {
  // The three objects live outside the inner block, so they outlast the document. They are also on
  // the stack, so a document that tried to delete them would be freeing memory that never came
  // from the heap.
  TConjuntoImportesFP importes;
  TObjectList<TLineaVenta> lineas;
  lineas.Add(new TLineaVenta());
  TTicketBai ticketBai;
  {
    auto d = std::make_unique<TVentaPrueba>();
    d->SetTotalImportesFP(12.5);  // no amounts attached: nothing happens
    d->ImportesFP = &importes;
    d->Lineas = &lineas;
    d->TicketBai = &ticketBai;
    // The total goes through the document into the attached object, where it is read again after
    // the document has been destroyed.
    d->SetTotalImportesFP(33.25);
    d->Limpiar();  // does nothing in this base
    EXPECT_EQ(d->Lineas, &lineas);
  }
  // Still alive after the document is gone (the sanitizer would object).
  EXPECT_EQ(importes.Total, 33.25);
  // The count shows that neither Limpiar nor the destructor emptied the attached list.
  EXPECT_EQ(lineas.Count(), 1);
}

TEST(DocumentoCompraTest, NewPurchaseDocumentHasTheDefaultsAndSetters) {
  auto d = std::make_unique<TCompraPrueba>();
  EXPECT_EQ(d->NombreClase, "TDocumentoCompra");
  EXPECT_TRUE(d->EsFactura);
  EXPECT_TRUE(d->Turno && d->Vendedor && d->Localizador && d->Proveedor);
  // A supplier's code is text, so its default is the empty string, where a new customer's code is
  // 0.
  EXPECT_TRUE(d->Proveedor->PROVEEDOR_.empty());
  EXPECT_TRUE(d->NOMPROVEEDOR.empty());
  using Setter = void (TDocumentoCompra::*)(double);
  const std::vector<std::tuple<const char*, Setter, double TDocumentoCompra::*>> casos = {
      {"PORDTO", &TDocumentoCompra::SetPorDto, &TDocumentoCompra::PORDTO},
      {"IMPORTEDTO", &TDocumentoCompra::SetImporteDto, &TDocumentoCompra::IMPORTEDTO},
      {"SUBTOTAL", &TDocumentoCompra::SetSubtotal, &TDocumentoCompra::SUBTOTAL},
      {"TOTALIVA", &TDocumentoCompra::SetTotalIva, &TDocumentoCompra::TOTALIVA},
      {"TOTALRECARGO", &TDocumentoCompra::SetTotalRecargo, &TDocumentoCompra::TOTALRECARGO},
      {"BASE1", &TDocumentoCompra::SetBase1, &TDocumentoCompra::BASE1},
      {"BASE2", &TDocumentoCompra::SetBase2, &TDocumentoCompra::BASE2},
      {"BASE3", &TDocumentoCompra::SetBase3, &TDocumentoCompra::BASE3},
      {"BASEEXENTA", &TDocumentoCompra::SetBaseExenta, &TDocumentoCompra::BASEEXENTA},
      {"IVA1", &TDocumentoCompra::SetIva1, &TDocumentoCompra::IVA1},
      {"IVA2", &TDocumentoCompra::SetIva2, &TDocumentoCompra::IVA2},
      {"IVA3", &TDocumentoCompra::SetIva3, &TDocumentoCompra::IVA3},
      {"RECARGO1", &TDocumentoCompra::SetRecargo1, &TDocumentoCompra::RECARGO1},
      {"RECARGO2", &TDocumentoCompra::SetRecargo2, &TDocumentoCompra::RECARGO2},
      {"RECARGO3", &TDocumentoCompra::SetRecargo3, &TDocumentoCompra::RECARGO3},
  };
  // A unique_ptr has no ->* operator, hence the get() before each member pointer.
  for (const auto& [nombre, setter, campo] : casos) EXPECT_EQ(d.get()->*campo, 0) << nombre;
  double valor = 2.5;
  // Every setter runs before any field is read, with 2.5 for PORDTO up to 16.5 for RECARGO3, so a
  // setter that spoils an earlier row's field shows in the loop below.
  for (const auto& [nombre, setter, campo] : casos) (d.get()->*setter)(valor++);
  valor = 2.5;
  // EXPECT_EQ evaluates each argument once, so the increment inside it keeps step with the rows.
  for (const auto& [nombre, setter, campo] : casos) EXPECT_EQ(d.get()->*campo, valor++) << nombre;
  d->SetNomProveedor("Prov");
  EXPECT_EQ(d->NOMPROVEEDOR, "Prov");
  // Freed through the root class, with the supplier it owns.
  std::unique_ptr<TDocumento> raiz = std::move(d);
  // This relies on TDocumento having a virtual destructor; without one, deleting through the root
  // pointer would be undefined behaviour.
  raiz.reset();
}

}  // namespace
}  // namespace qv::business
