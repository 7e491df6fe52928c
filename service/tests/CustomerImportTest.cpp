// The service's own customer import: the customer, its shipping addresses
// and its link written from a shop customer id, its records, and a failed
// save reported as false with nothing left for a later commit.
#include <gtest/gtest.h>

#include "platform/db/IBX.h"
#include "service/CustomerImport.h"
#include "service/tests/ClientesOcupados.h"
#include "service/tests/SweepTestSupport.h"

namespace qv::service::testing {
namespace {

class CustomerImportTest : public OrderEnv {
 protected:
  void SetUp() override {
    OrderEnv::SetUp();
    PrepararPedidos(false);
  }
  // ImportarCliente on a connection of its own, in a transaction as the
  // service's sessions have it; an exception's text in `error`.
  bool Importar(const std::string& id, std::string* error = nullptr,
                qv::transform::TTransaccionImport transaccion = qv::transform::TTransaccionImport::Propia,
                int32_t* codigo = nullptr) {
    qv::db::TIBDatabase db;
    AbrirEmpresa(db);
    qv::db::TIBTransaction tr(&db);
    tr.SetParams({"read_committed", "rec_version", "nowait"});
    qv::db::TIBQuery q(&db, &tr);
    tr.StartTransaction();
    qv::http::HttpClient cliente = qv::core::CrearClientePreautenticado();
    bool r = false;
    try {
      r = ImportarCliente(modulo_.datos->Tienda(), cliente, q, id, transaccion, codigo);
    } catch (const std::exception& e) {
      if (error) *error = e.what();
    }
    if (tr.InTransaction()) tr.Commit();  // what a later commit would store
    db.Close();
    return r;
  }
  void Direccion(long long cliente, long long pais, const std::string& linea, const std::string& cp) {
    shop_->WithStore([&](qv::shop::Store& s) {
      s.Insert("addresses", {{"id_customer", std::to_string(cliente)}, {"id_country", std::to_string(pais)},
                             {"alias", "Casa"}, {"firstname", "A"}, {"lastname", "B"}, {"address1", linea},
                             {"postcode", cp}, {"city", "Madrid"}, {"phone", "600111222"}});
    });
  }
};

TEST_F(CustomerImportTest, ACustomerWithItsAddressesAndLinkAndTheServicesOwnValues) {
  const long long id = ClienteTienda();
  Direccion(id, 6, "Calle Mayor 1", "28013");
  Direccion(id, 6, "Gran Vía 3", "28014");
  Direccion(id, 6, "Calle Feria 88", "41003");
  const std::string antes = Clientes();
  ASSERT_TRUE(Importar(std::to_string(id))) << MainLog();
  EXPECT_EQ(Clientes(), std::to_string(std::stoi(antes) + 1));
  const std::string codigo = One("SELECT CLIENTE_ FROM PS_CLIENTE WHERE ID_CLIENT = " + std::to_string(id));
  ASSERT_NE(codigo, "<none>");
  EXPECT_LE(std::stoi(codigo), 9999);
  const std::string fila = " FROM CLIENTE WHERE CLIENTE_ = " + codigo;
  EXPECT_EQ(One("SELECT NOMBRE" + fila), "María Núñez");
  EXPECT_EQ(One("SELECT OBSERVACIONES" + fila), "Cliente importado desde PrestaShop");
  // The province's code from the postcode, without its text.
  EXPECT_EQ(One("SELECT PROVINCIA_" + fila), "28");
  EXPECT_EQ(One("SELECT COALESCE(PROVINCIA, '')" + fila), "");
  EXPECT_EQ(One("SELECT COUNT(*) FROM DIRECCIONENVIO WHERE CLIENTE_ = " + codigo), "2");
  EXPECT_EQ(One("SELECT LIST(NUMERO) FROM (SELECT NUMERO FROM DIRECCIONENVIO WHERE CLIENTE_ = " + codigo +
                " ORDER BY NUMERO)"),
            "1,2");
  // Written after the commit, with the new ERP code (not the shop's id).
  EXPECT_EQ(Registros(", 3, Sistema, AlmacenDB, Cliente añadido a Ordalis ERP con el ID " + codigo + " "), 1)
      << MainLog();
  EXPECT_NE(UserLog().find("Cliente añadido a Ordalis ERP con el ID " + codigo + " "), std::string::npos);
}

// Another import paired the shop customer after the caller found it
// unlinked (its link row is there when this one writes its own): this one
// finds that pairing, writes nothing and answers true with no new code.
// (It used to fail on the link's key and report the customer not imported.)
TEST_F(CustomerImportTest, ACustomerPairedMeanwhileIsFoundAndNothingIsWritten) {
  const long long id = ClienteTienda();
  Direccion(id, 6, "Calle Mayor 1", "28013");
  ExecCompany("INSERT INTO PS_CLIENTE (ID_CLIENT, CLIENTE_, ENLAZADO) VALUES (" + std::to_string(id) + ", 1, 'S')");
  const std::string antes = Clientes();
  int32_t codigo = -1;
  EXPECT_TRUE(Importar(std::to_string(id), nullptr, qv::transform::TTransaccionImport::DelLlamador, &codigo));
  EXPECT_EQ(codigo, 0);
  EXPECT_EQ(Clientes(), antes);
  EXPECT_EQ(One("SELECT LIST(CLIENTE_) FROM PS_CLIENTE WHERE ID_CLIENT = " + std::to_string(id)), "1");
  EXPECT_EQ(Registros(", 0, Sistema, -, Error al importar el cliente"), 0) << MainLog();
  EXPECT_EQ(Registros("Cliente añadido a Ordalis ERP"), 0) << MainLog();
}

// A customer the shop does not know: the function raises, nothing written.
TEST_F(CustomerImportTest, AnUnknownCustomerRaises) {
  const std::string antes = Clientes();
  std::string error;
  EXPECT_FALSE(Importar("9999", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(Clientes(), antes);
  EXPECT_EQ(Registros(", 0, Sistema, -, Error al importar el cliente"), 0);

  // An id from the order that is no plain number never reaches a URL.
  shop_->ResetCounts();
  error.clear();
  EXPECT_FALSE(Importar("3/../../addresses", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(shop_->TotalCount(), 0);
  EXPECT_EQ(Clientes(), antes);
}

// The customer's save fails for a cause that may pass (another connection
// holds a row its insert writes): the function raises for its caller to
// try again, instead of answering that the customer was not imported;
// nothing is written and no refusal is recorded.
TEST_F(CustomerImportTest, AFailureWhileSavingRaisesAndLeavesNothing) {
  const long long id = ClienteTienda();
  Direccion(id, 6, "Calle Mayor 1", "28013");
  const std::string antes = Clientes();
  ClientesRetenidos retenidos(*this);
  std::string error;
  EXPECT_FALSE(Importar(std::to_string(id), &error));
  EXPECT_NE(error.find("update conflicts with concurrent update"), std::string::npos) << error;
  retenidos.Soltar();
  EXPECT_EQ(Clientes(), antes);
  EXPECT_EQ(One("SELECT COUNT(*) FROM PS_CLIENTE WHERE ID_CLIENT = " + std::to_string(id)), "0");
  EXPECT_EQ(Registros(", 0, Sistema, -, Error al importar el cliente"), 0) << MainLog();
  EXPECT_EQ(Registros("no se ha importado correctamente"), 0) << MainLog();
  // Once the other connection lets go, the same call imports it.
  EXPECT_TRUE(Importar(std::to_string(id)));
  EXPECT_EQ(std::stoi(Clientes()), std::stoi(antes) + 1);
}

// With every code from 1 to 9999 taken the customer cannot be saved, which
// waiting will not change: false, with the record, and nothing written.
TEST_F(CustomerImportTest, NoFreeCodeIsFalseWithItsRecord) {
  ExecCompany(kOcuparCodigosDeCliente);
  const long long id = ClienteTienda();
  Direccion(id, 6, "Calle Mayor 1", "28013");
  const std::string antes = Clientes();
  std::string error;
  EXPECT_FALSE(Importar(std::to_string(id), &error));
  EXPECT_EQ(error, "");
  EXPECT_EQ(Clientes(), antes);
  EXPECT_EQ(Registros(", 0, Sistema, -, El cliente no se ha importado correctamente."), 1) << MainLog();
}

}  // namespace
}  // namespace qv::service::testing
