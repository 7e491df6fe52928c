// The combination's rate and stock reaching the chosen variant: the rate by
// case and setting, the stock from the combination or from the shop, and
// one entry per warehouse however many times it is transferred.
#include "business/catalogue/Almacen.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Stock.h"
#include "transform/ArticuloCargado.h"
#include "transform/CombinacionTransfer.h"
#include "transform/tests/TransformTestSupport.h"

namespace qv::transform::test {
namespace {

using qv::business::TDesglose;

class CombinacionTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    a_.iva->Iva = 21;
    a_.articulo.Tarifa1 = 100;
    a_.articulo.Tarifa2 = 80;
    a_.articulo.Tarifa3s = 50;
    d_ = new TDesglose();
    d_->Codigo = 1;
    a_.articulo.Desgloses->Anadir(d_);
  }
  // A combination with that price and quantity element (the whole element,
  // empty for none).
  qv::XmlDocument Combinacion(const std::string& price, const std::string& quantity) {
    return qv::core::LeerRespuestaXml("<prestashop><combination><id>45</id><price>" + price + "</price>" + quantity +
                                      "</combination></prestashop>");
  }
  void Transferir(TCasoCombinacion caso, int tarifa, bool ivaIncluido, const std::string& price = "10",
                  const std::string& quantity = "<quantity>3</quantity>") {
    qv::XmlDocument doc = Combinacion(price, quantity);
    TAjustesCombinacion ajustes;
    ajustes.tarifaImportar = tarifa;
    ajustes.almacen = "WEB";
    ajustes.ivaIncluido = ivaIncluido;
    TransferirTarifaYStock(a_.articulo, *d_, doc.DocumentElement().FindNode("combination"), caso, ajustes,
                           [this](const std::string& id) {
                             pedidos_.push_back(id);
                             return stockTienda_;
                           });
  }
  std::string Tarifas() const {
    return qv::core::TextoReal(d_->Tarifa1) + " " + qv::core::TextoReal(d_->Tarifa1s) + " " +
           qv::core::TextoReal(d_->Tarifa2) + " " + qv::core::TextoReal(d_->Tarifa3s);
  }

  TArticuloCargado a_;
  TDesglose* d_ = nullptr;
  std::vector<std::string> pedidos_;
  std::string stockTienda_ = "7";
};

TEST_F(CombinacionTransferTest, TheRateFollowsTheCaseTheVatRuleAndTheChosenColumn) {
  struct Caso {
    const char* nombre;
    TCasoCombinacion caso;
    int tarifa;
    bool iva;
    const char* price;
    const char* tarifas;  // tarifa1 tarifa1s tarifa2 tarifa3s
  };
  const Caso casos[] = {
      {"VAT included, rate 2", TCasoCombinacion::DosValores, 2, true, "10", "112.1 0 92.1 0"},
      {"VAT excluded, rate 2", TCasoCombinacion::DosValores, 2, false, "10", "0 0 90 0"},
      {"VAT excluded, rate 5", TCasoCombinacion::DosValores, 5, false, "10", "0 0 0 60"},
      {"one value, existing property: tarifa1 and the chosen rate", TCasoCombinacion::UnValorPropiedadExistente, 2,
       false, "10", "110 0 90 0"},
      {"one value, existing property, rate 9: tarifa1 only", TCasoCombinacion::UnValorPropiedadExistente, 9, false,
       "10", "110 0 0 0"},
      {"negative impact", TCasoCombinacion::DosValores, 2, false, "-5.5", "0 0 74.5 0"},
      {"rate 9, VAT excluded: nothing", TCasoCombinacion::DosValores, 9, false, "10", "0 0 0 0"},
      {"rate 9, VAT included: tarifa1 only", TCasoCombinacion::UnValorPropiedadNueva, 9, true, "10", "112.1 0 0 0"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    d_->Tarifa1 = d_->Tarifa1s = d_->Tarifa2 = d_->Tarifa3s = 0;
    Transferir(c.caso, c.tarifa, c.iva, c.price);
    EXPECT_EQ(Tarifas(), c.tarifas);
  }
}

TEST_F(CombinacionTransferTest, StockComesFromTheCombinationOrTheShopAndIsCountedOnce) {
  Transferir(TCasoCombinacion::UnValorPropiedadNueva, 1, false);
  EXPECT_TRUE(pedidos_.empty());  // its own quantity: no request
  ASSERT_EQ(d_->Stocks.Count(), 1);
  EXPECT_EQ(d_->Stocks[0]->Almacen->GetCodigo(), "WEB");
  EXPECT_DOUBLE_EQ(d_->Stocks[0]->Stock, 3);
  EXPECT_GT(d_->Stocks[0]->FechaAlta, 0);
  EXPECT_EQ(d_->Modificado, 1);

  // Transferred again from the shop: the warehouse's entry takes the shop's
  // quantity, and the article's total counts it once.
  Transferir(TCasoCombinacion::DosValores, 1, false);
  EXPECT_EQ(pedidos_, (std::vector<std::string>{"45"}));
  ASSERT_EQ(d_->Stocks.Count(), 1);
  EXPECT_DOUBLE_EQ(d_->Stocks[0]->Stock, 7);
  double total = -1;
  for (const auto* al : a_.articulo.Almacenes)
    if (al->GetCodigo() == "WEB") total = al->Stock;
  EXPECT_DOUBLE_EQ(total, 7);

  // A combination of a real shop has no quantity (an older one may send it
  // empty): one new property takes the shop's stock then, as the other
  // cases do; a quantity that is there must be a number.
  struct Caso {
    const char* nombre;
    const char* quantity;
    const char* resultado;  // the stock, or the refusal
    size_t pedidos;
  };
  const Caso casos[] = {
      {"absent", "", "7", 1},
      {"empty", "<quantity></quantity>", "7", 1},
      {"blank", "<quantity> </quantity>", "7", 1},
      {"a number", "<quantity>4</quantity>", "4", 0},
      {"no number", "<quantity>tres</quantity>", "El elemento quantity de combination no es un número: 'tres'", 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    pedidos_.clear();
    std::string resultado;
    try {
      Transferir(TCasoCombinacion::UnValorPropiedadNueva, 1, false, "10", c.quantity);
      resultado = qv::core::TextoReal(d_->Stocks[0]->Stock);
    } catch (const qv::Exception& e) {
      resultado = e.what();
    }
    EXPECT_EQ(resultado, c.resultado);
    EXPECT_EQ(pedidos_.size(), c.pedidos);
  }

  stockTienda_ = "siete";
  try {
    Transferir(TCasoCombinacion::DosValores, 1, false);
    FAIL();
  } catch (const qv::Exception& e) {
    EXPECT_STREQ(e.what(), "El stock de la combinación 45 que da la tienda no es un número: 'siete'");
  }
  try {
    Transferir(TCasoCombinacion::DosValores, 1, false, "");
    FAIL();
  } catch (const qv::Exception& e) {
    EXPECT_STREQ(e.what(), "El elemento price de combination no es un número: ''");
  }
}

}  // namespace
}  // namespace qv::transform::test
