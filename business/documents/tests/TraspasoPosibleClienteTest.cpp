// Serving the order of a prospect makes the prospect a customer: a prospect
// abroad, whose country the row gives by its code, is stored as a customer
// of that country under the country's own name, and the prospect keeps
// what it was stored with besides the customer it now points at.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "business/catalogue/Pais.h"
#include "business/catalogue/PosibleCliente.h"
#include "business/customers/Cliente.h"
#include "business/documents/AlbaranVenta.h"
#include "business/documents/PedidoCliente.h"
#include "business/documents/tests/DocumentosVentaFixture.h"

namespace qv::business::testing {
namespace {

class TraspasoPosibleClienteTest : public DocumentosVentaTest {};

TEST_F(TraspasoPosibleClienteTest, AProspectAbroadBecomesACustomerUnderItsCountrysOwnName) {
  db_.Exec("UPDATE OR INSERT INTO PAIS (PAIS_, ISO3166_3, ISO3166_2, PAIS) VALUES (724, 'ESP', 'ES', 'España')");
  db_.Exec("UPDATE OR INSERT INTO PAIS (PAIS_, ISO3166_3, ISO3166_2, PAIS) VALUES (250, 'FRA', 'FR', 'Francia')");
  struct Caso {
    int32_t pais;
    const char* texto;     // the prospect's PAIS as stored
    int32_t movido;        // a country given to the prospect by code after it was read, 0 for none
    const char* cliente;   // PAIS_ and PAIS of the new customer
    const char* posible;   // PAIS_ and PAIS of the prospect afterwards
  };
  const Caso casos[] = {
      {250, "Francia", 0, "250 Francia", "250 Francia"},
      {250, "", 0, "250 Francia", "250 "},
      {250, "España", 0, "250 Francia", "250 España"},
      {724, "España", 250, "250 Francia", "250 Francia"},
  };
  int32_t codigo = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.pais) + " '" + c.texto + "' " + std::to_string(c.movido));
    const std::string n = std::to_string(++codigo);
    db_.Exec("INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_, NOMBRE, PAIS, PAIS_) VALUES (" + n + ", 'Claire', '" +
             c.texto + "', " + std::to_string(c.pais) + ")");
    TPedidoCliente pedido;
    pedido.PosibleCliente->Codigo = codigo;
    ASSERT_EQ(pedido.PosibleCliente->Consulta(q_.get()), 1);
    if (c.movido != 0) pedido.PosibleCliente->Pais.SetCodigo(c.movido);
    TAlbaranVenta nota;
    TraspasarPosibleCliente(nota, pedido, q_.get(), sql_.get());
    const int32_t cliente = nota.Cliente->CLIENTE_;
    ASSERT_GT(cliente, 0);
    EXPECT_EQ(Valor("SELECT PAIS_ || ' ' || PAIS FROM CLIENTE WHERE CLIENTE_ = " + std::to_string(cliente)).ToString(),
              c.cliente);
    EXPECT_EQ(Valor("SELECT PAIS_ || ' ' || PAIS FROM POSIBLECLIENTE WHERE POSIBLECLIENTE_ = " + n).ToString(),
              c.posible);
    EXPECT_EQ(Entero("SELECT CLIENTE_ FROM POSIBLECLIENTE WHERE POSIBLECLIENTE_ = " + n), cliente);
    EXPECT_EQ(nota.Cliente->Pais->Nombre, "Francia");
  }
}

}  // namespace
}  // namespace qv::business::testing
