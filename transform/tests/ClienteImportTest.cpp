// The customer import: the ERP customer, its shipping addresses and its
// link row read back from the database; refusals, damaged shop replies and
// failures leave nothing behind.
#include <memory>

#include "business/catalogue/Pais.h"
#include "business/customers/Cliente.h"
#include "platform/runtime/StrUtils.h"
#include "transform/ClienteImport.h"
#include "transform/tests/TransformTestSupport.h"

namespace qv::transform::test {
namespace {

using qv::business::TCliente;
using qv::shop::Store;

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

class ClienteImportTest : public TransformTest {
 protected:
  void SetUp() override {
    TransformTest::SetUp();
    Exec("INSERT INTO PAIS (PAIS_, ISO3166_3, ISO3166_2, PAIS) VALUES (724, 'ESP', 'ES', 'España')");
    Exec("INSERT INTO PAIS (PAIS_, ISO3166_3, ISO3166_2, PAIS) VALUES (250, 'FRA', 'FR', 'Francia')");
    Exec("INSERT INTO PROVINCIA (PROVINCIA_, PAIS_, PROVINCIA) VALUES (28, 724, 'Madrid')");
    Exec("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('A3', 'LongCtaCon', '10')");
    db_.Tr().Commit();
  }

  long long Customer(const std::string& first, const std::string& last, const std::string& email) {
    long long id = 0;
    server_->WithStore([&](Store& s) {
      id = s.Insert("customers", {{"firstname", first}, {"lastname", last}, {"email", email}, {"id_lang", "1"},
                                  {"active", "1"}, {"passwd", "x"}});
    });
    return id;
  }
  void Address(long long customer, long long country, const std::string& a1, const std::string& a2,
               const std::string& cp, const std::string& city, const std::string& phone, const std::string& dni) {
    server_->WithStore([&](Store& s) {
      s.Insert("addresses", {{"id_customer", std::to_string(customer)}, {"id_country", std::to_string(country)},
                             {"alias", "Casa"}, {"firstname", "A"}, {"lastname", "B"}, {"address1", a1},
                             {"address2", a2}, {"postcode", cp}, {"city", city}, {"phone", phone}, {"dni", dni}});
    });
  }
  // The shop's customer element as the callers fetch it.
  qv::XmlDocument CustomerDoc(long long id) { return Fetch("/api/customers/" + std::to_string(id)); }

  void Import(const qv::XmlNode& customer, TCliente& destino) {
    auto q = Q();
    const qv::core::ShopContext tienda = Tienda();
    ImportarClienteXML(customer, get_, *q, destino, tienda);
  }
  std::string Message(const qv::XmlNode& customer) {
    TCliente destino;
    try {
      Import(customer, destino);
    } catch (const qv::Exception& e) {
      return e.what();
    }
    return "<no error>";
  }
  int Rows(const std::string& table) {
    if (db_.Tr().InTransaction()) db_.Tr().Commit();
    return db_.Count(table);
  }
};

// Another import (a pushed order's) has taken the next free codes 1 and 2
// and not committed yet: this one's insert is refused on the key, so the
// customer takes code 3, with the accounts of that code; both commit.
TEST_F(ClienteImportTest, ACodeTakenByAConcurrentImportGivesWayToTheNextFreeOne) {
  TOtraConexion otra(db_.Path());
  otra.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (1, 'Del servicio')");
  otra.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (2, 'Del servicio')");
  const long long id = Customer("Ana", "Gil", "ana@example.com");
  Address(id, 6, "Calle Mayor 1", "", "28013", "Madrid", "600111222", "12345678Z");
  Address(id, 8, "Rue de Rivoli 2", "", "75001", "Paris", "0611", "");
  qv::XmlDocument doc = CustomerDoc(id);
  TCliente destino;
  ASSERT_NO_THROW(Import(doc.DocumentElement().FindNode("customer"), destino));
  EXPECT_EQ(destino.CLIENTE_, 3);
  otra.tr.Commit();
  EXPECT_EQ(One("SELECT CTACONTABLE || ' ' || CTACONANTICIPOS FROM CLIENTE WHERE CLIENTE_ = 3"),
            "4300000003 4380000003");
  EXPECT_EQ(One("SELECT LIST(DISTINCT CLIENTE_) FROM DIRECCIONENVIO"), "3");
  EXPECT_EQ(One("SELECT CLIENTE_ FROM PS_CLIENTE WHERE ID_CLIENT = " + std::to_string(id)), "3");
  EXPECT_EQ(Rows("CLIENTE"), 3);
}

// Another import (a pushed order's, a second panel's) has paired the shop
// customer with an ERP customer of its own and not committed yet: this one
// waits for it. When the other commits, the panel's import is refused
// naming both customers and an order's import takes the other's customer
// (nothing of this one written, its code 0); when the other rolls back,
// this one imports the customer.
TEST_F(ClienteImportTest, ACustomerBeingPairedElsewhereIsWaitedForAndItsPairingFound) {
  struct Caso {
    const char* nombre;
    bool confirma;
    TTransaccionImport transaccion;
  };
  int n = 0;
  for (const Caso& c : {Caso{"panel, the other commits", true, TTransaccionImport::Propia},
                        Caso{"order, the other commits", true, TTransaccionImport::DelLlamador},
                        Caso{"panel, the other rolls back", false, TTransaccionImport::Propia}}) {
    SCOPED_TRACE(c.nombre);
    ++n;
    const long long id = Customer("Ana", "Gil " + std::to_string(n), "ana@example.com");
    Address(id, 6, "Calle Mayor 1", "", "28013", "Madrid", "600111222", "12345678Z");
    qv::XmlDocument doc = CustomerDoc(id);
    const int suyo = 500 + n;
    TOtraConexion otra(db_.Path());
    otra.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (" + std::to_string(suyo) + ", 'De la otra')");
    otra.Exec("INSERT INTO PS_CLIENTE (ID_CLIENT, CLIENTE_, ENLAZADO) VALUES (" + std::to_string(id) + ", " +
              std::to_string(suyo) + ", 'S')");
    const int antes = Rows("CLIENTE");
    TCliente destino;
    std::string error;
    bool creado = false;
    EXPECT_TRUE(EsperaAlOtro(
        [&] {
          auto q = Q();
          const qv::core::ShopContext tienda = Tienda();
          try {
            creado = ImportarClienteXML(doc.DocumentElement().FindNode("customer"), get_, *q, destino, tienda,
                                        c.transaccion);
            if (q->Transaction()->InTransaction()) q->Transaction()->Commit();  // the order's commit
          } catch (const qv::Exception& e) {
            error = e.what();
          }
        },
        [&] { c.confirma ? otra.tr.Commit() : otra.tr.Rollback(); }));
    const std::string enlace = One("SELECT LIST(CLIENTE_) FROM PS_CLIENTE WHERE ID_CLIENT = " + std::to_string(id));
    if (!c.confirma) {
      EXPECT_EQ(error, "");
      EXPECT_TRUE(creado);
      EXPECT_EQ(enlace, std::to_string(destino.CLIENTE_));
      EXPECT_EQ(Rows("CLIENTE"), antes + 1);
      continue;
    }
    EXPECT_EQ(enlace, std::to_string(suyo));
    EXPECT_EQ(Rows("CLIENTE"), antes + 1);  // the other's only
    EXPECT_FALSE(creado);
    if (c.transaccion == TTransaccionImport::Propia)
      EXPECT_EQ(error, "El cliente ya existe en Ordalis ERP: el cliente " + std::to_string(id) +
                           " de la tienda lo ha importado a la vez otra importación, como cliente " +
                           std::to_string(suyo) + " de Ordalis ERP.");
    else
      EXPECT_EQ(error + "|" + std::to_string(destino.CLIENTE_), "|0");
  }
}

TEST_F(ClienteImportTest, ACustomerWithThreeAddressesBecomesACustomerWithTwoShippingAddressesAndItsLink) {
  Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (1, 'Uno')");
  Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (2, 'Dos')");
  Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (4, 'Cuatro')");
  db_.Tr().Commit();
  const long long id = Customer("María", "Núñez", "maria@example.com");
  Address(id, 6, "Calle Mayor 1", "", "28013", "Madrid", "600111222", "12345678Z");
  Address(id, 8, "Rue de Rivoli 2", "Bis", "75001", "Paris", "0611", "X");
  Address(id, 6, "Gran Vía 3", "2º", "99999", "Ninguna", "600333444", "");
  qv::XmlDocument doc = CustomerDoc(id);
  TCliente destino;
  Import(doc.DocumentElement().FindNode("customer"), destino);
  EXPECT_EQ(destino.CLIENTE_, 3);

  auto q = Q();
  q->SQL().Add("SELECT * FROM CLIENTE WHERE CLIENTE_ = 3");
  q->Open();
  ASSERT_FALSE(q->IsEmpty());
  const std::pair<const char*, const char*> columnas[] = {
      {"NOMBRE", "María Núñez"}, {"EMAIL", "maria@example.com"}, {"DIRECCION", "Calle Mayor 1 "},
      {"CPOSTAL", "28013"}, {"TLFMOVIL", "600111222"}, {"NIF", "12345678Z"}, {"POBLACION", "Madrid"},
      {"PROVINCIA", "Madrid"}, {"PROVINCIA_", "28"}, {"PAIS_", "724"},
      {"CTACONTABLE", "4300000003"}, {"CTACONANTICIPOS", "4380000003"},
      {"OBSERVACIONES", "Cliente importado desde PrestaShop."}};
  for (const auto& [columna, valor] : columnas) EXPECT_EQ(q->FieldByName(columna).AsString(), valor) << columna;
  q->Close();

  q->SQL().Clear();
  q->SQL().Add("SELECT * FROM DIRECCIONENVIO WHERE CLIENTE_ = 3 ORDER BY NUMERO");
  q->Open();
  ASSERT_EQ(q->RecordCount(), 2);
  EXPECT_EQ(q->FieldByName("ENVIO_DIRECCION").AsString(), "Rue de Rivoli 2 Bis");
  EXPECT_EQ(q->FieldByName("ENVIO_PAIS").AsString(), "Francia");
  EXPECT_TRUE(q->FieldByName("PROVINCIA_").IsNull());
  q->Next();
  EXPECT_EQ(q->FieldByName("ENVIO_DIRECCION").AsString(), "Gran Vía 3 2º");
  EXPECT_EQ(q->FieldByName("ENVIO_CPOSTAL").AsString(), "99999");
  q->Close();
  EXPECT_EQ(One("SELECT CLIENTE_ || ' ' || ENLAZADO FROM PS_CLIENTE WHERE ID_CLIENT = " + std::to_string(id)), "3 S");

  // A second import of the same customer is refused before any request.
  server_->ResetCounts();
  EXPECT_EQ(Message(doc.DocumentElement().FindNode("customer")), "El cliente ya existe en Ordalis ERP");
  EXPECT_EQ(server_->TotalCount(), 0);
}

// The customer's own country is the looked-up one, code and name, as its
// shipping addresses' are: a first address in France is not "España".
TEST_F(ClienteImportTest, TheCustomersCountryIsTheLookedUpOneCodeAndName) {
  const long long id = Customer("Jean", "Dupont", "jean@example.com");
  Address(id, 8, "Rue de Rivoli 2", "", "75001", "Paris", "0611", "X");
  Address(id, 6, "Calle Mayor 1", "", "28013", "Madrid", "600111222", "");
  qv::XmlDocument doc = CustomerDoc(id);
  TCliente destino;
  Import(doc.DocumentElement().FindNode("customer"), destino);
  const std::string cliente = " FROM CLIENTE WHERE CLIENTE_ = " + std::to_string(destino.CLIENTE_);
  EXPECT_EQ(One("SELECT PAIS_ || ' ' || PAIS" + cliente), "250 Francia");
  EXPECT_EQ(One("SELECT COALESCE(PROVINCIA_ || '', '<null>')" + cliente), "<null>");  // no province outside Spain
  EXPECT_EQ(One("SELECT PAIS_ || ' ' || ENVIO_PAIS FROM DIRECCIONENVIO WHERE CLIENTE_ = " +
                std::to_string(destino.CLIENTE_)),
            "724 España");
}

TEST_F(ClienteImportTest, ACustomerWithoutAddressesGetsItsNameAndNoteOnly) {
  const long long id = Customer("Ana", "Sin Casa", "ana@example.com");
  qv::XmlDocument doc = CustomerDoc(id);
  TCliente destino;
  Import(doc.DocumentElement().FindNode("customer"), destino);
  EXPECT_EQ(One("SELECT NOMBRE FROM CLIENTE WHERE CLIENTE_ = 1"), "Ana Sin Casa");
  EXPECT_EQ(One("SELECT COALESCE(CTACONTABLE, '') || '|' || COALESCE(CPOSTAL, '') FROM CLIENTE WHERE CLIENTE_ = 1"),
            "|");
  EXPECT_EQ(Rows("DIRECCIONENVIO"), 0);
}

TEST_F(ClienteImportTest, LongNamesAreCutAndTheKeyTravelsInTheUrlWhenAsked) {
  const long long id = Customer(std::string(50, 'N'), std::string(50, 'A'), "largo@example.com");
  qv::XmlDocument doc = CustomerDoc(id);
  Set("Url webservice", "1");
  server_->ResetCounts();
  TCliente destino;
  Import(doc.DocumentElement().FindNode("customer"), destino);
  EXPECT_EQ(One("SELECT CHAR_LENGTH(NOMBRE) FROM CLIENTE"), "80");
  const auto journal = server_->Requests();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].target, "/api/addresses/?display=full&filter[id_customer]=" + std::to_string(id) + "&ws_key=***");
  EXPECT_TRUE(journal[0].keyValid);
}

// A failure after the customer row was written must not leave it in the
// caller's transaction, where a later commit would store a customer without
// its link (and the next try a second one).
TEST_F(ClienteImportTest, AFailedImportLeavesNothingForALaterCommit) {
  const long long id = Customer("Luis", "Dup", "luis@example.com");
  Address(id, 6, "Calle 1", "", "28001", "Madrid", "1", "");
  Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (900, 'Otro')");
  Exec("INSERT INTO PS_CLIENTE (ID_CLIENT, CLIENTE_) VALUES (555, 900)");
  db_.Tr().Commit();
  // The link insert fails: the shop id is taken by a row the look-up does not see.
  Exec("ALTER TABLE PS_CLIENTE ADD CONSTRAINT CHK_TEST CHECK (ID_CLIENT <> " + std::to_string(id) + ")");
  db_.Tr().Commit();
  qv::XmlDocument doc = CustomerDoc(id);
  const std::string message = Message(doc.DocumentElement().FindNode("customer"));
  EXPECT_EQ(message.rfind("Error al insertar el cliente: ", 0), 0u) << message;
  db_.Exec("SELECT 1 FROM RDB$DATABASE");  // the caller's transaction goes on and commits
  db_.Tr().Commit();
  EXPECT_EQ(Rows("CLIENTE"), 1);
  EXPECT_EQ(Rows("PS_CLIENTE"), 1);
  EXPECT_EQ(Rows("DIRECCIONENVIO"), 0);
}

TEST_F(ClienteImportTest, DamagedShopRepliesAreRefusedByNameAndLeaveNothingBehind) {
  const long long id = Customer("Eva", "Mal", "eva@example.com");
  Address(id, 6, "Calle 1", "", "28001", "Madrid", "1", "");
  qv::XmlDocument doc = CustomerDoc(id);
  const std::string good = qv::core::CuerpoXml(doc);
  struct Caso {
    const char* nombre;
    std::string customer;          // the customer element's document
    qv::shop::Fault fault;         // a damaged addresses reply
    const char* texto;             // part of the message
  };
  const auto fault = [](int status, const std::string& body) {
    qv::shop::Fault f;
    f.method = "GET";
    f.pathPrefix = "/api/addresses";
    f.status = status;
    f.body = body;
    return f;
  };
  const std::string idText = "<id><![CDATA[" + std::to_string(id) + "]]></id>";
  const std::vector<Caso> casos = {
      {"no id", ReplaceAll(good, idText, ""), {}, "El elemento id de customer"},
      {"empty id", ReplaceAll(good, idText, "<id></id>"), {}, "El elemento id de customer"},
      {"id not a number", ReplaceAll(good, idText, "<id>12a</id>"), {}, "'12a'"},
      {"addresses refused", good, fault(500, "oops"), "Error obteniendo las direcciones del cliente"},
      {"addresses truncated", good, fault(200, "<?xml version=\"1.0\"?><prestashop><addresses><address><id>1"), ""},
      {"address without country", good,
       fault(200, "<prestashop><addresses><address><address1>X</address1></address></addresses></prestashop>"),
       "El elemento id_country de address"},
      {"unknown country", good,
       fault(200, "<prestashop><addresses><address><id_country>1</id_country></address></addresses></prestashop>"),
       "código ISO 'DE'"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    server_->ClearFaults();
    if (!c.fault.pathPrefix.empty()) server_->AddFault(c.fault);
    qv::XmlDocument d = qv::core::LeerRespuestaXml(c.customer);
    const std::string message = Message(d.DocumentElement().FindNode("customer"));
    EXPECT_NE(message, "<no error>");
    EXPECT_NE(message.find(c.texto), std::string::npos) << message;
    EXPECT_EQ(Rows("CLIENTE"), 0);
    EXPECT_EQ(Rows("PS_CLIENTE"), 0);
  }
}

}  // namespace
}  // namespace qv::transform::test

namespace qv::transform::test {
namespace {

// Every text the customer import writes is cut to its column on whole
// characters: columns narrower than the import's own cuts (an ERP database
// may declare them so) each take a shop text of two-byte characters one
// character too long for them as its first characters.
TEST_F(ClienteImportTest, EveryTextIsCutToItsColumnOnWholeCharacters) {
  struct Columna {
    const char* tabla;
    const char* columna;
    int ancho;
    const char* esperado;
  };
  const Columna columnas[] = {
      {"CLIENTE", "NOMBRE", 9, "ÑÑÑÑÑ ÑÑÑ"},
      {"CLIENTE", "EMAIL", 9, "abcde@f.e"},
      {"CLIENTE", "DIRECCION", 9, "Ñoño 123 "},
      {"CLIENTE", "CPOSTAL", 4, "2801"},
      {"CLIENTE", "TLFMOVIL", 5, "60011"},
      {"CLIENTE", "NIF", 6, "Ñ23456"},
      {"CLIENTE", "POBLACION", 7, "Cádiz ñ"},
      {"DIRECCIONENVIO", "ENVIO_DIRECCION", 8, "Gran Vía"},
      {"DIRECCIONENVIO", "ENVIO_CPOSTAL", 4, "7500"},
      {"DIRECCIONENVIO", "ENVIO_TELEFONO1", 5, "06112"},
      {"DIRECCIONENVIO", "ENVIO_POBLACION", 6, "Parísé"},
  };
  // The one view on the customer's name goes first (the import does not
  // read it), so that the column can be declared anew.
  Exec("DROP VIEW VIEW_VENCIMIENTOS");
  db_.Tr().Commit();
  for (const Columna& c : columnas) EstrecharColumna(c.tabla, c.columna, c.ancho);
  const long long id = Customer("ÑÑÑÑÑ", "ÑÑÑÑ", "abcde@f.es");
  Address(id, 6, "Ñoño 123", "º", "28013", "Cádiz ñu", "600111", "Ñ234567");
  Address(id, 8, "Gran Vía", "", "75001", "Parísés", "061122", "");
  qv::XmlDocument doc = CustomerDoc(id);
  TCliente destino;
  ASSERT_EQ(Message(doc.DocumentElement().FindNode("customer")), "<no error>");
  const std::string codigo = One("SELECT CLIENTE_ FROM PS_CLIENTE WHERE ID_CLIENT = " + std::to_string(id));
  for (const Columna& c : columnas) {
    SCOPED_TRACE(c.columna);
    EXPECT_EQ(One(std::string("SELECT ") + c.columna + " FROM " + c.tabla + " WHERE CLIENTE_ = " + codigo),
              c.esperado);
  }
}

}  // namespace
}  // namespace qv::transform::test
