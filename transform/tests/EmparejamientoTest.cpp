// One shop element, one pairing, whatever imports run at once: two writers,
// each with a connection of its own to one company database on the
// database server (two threads of this process, or this process and a
// second one), import the same shop elements at the same moment, many
// rounds: a manufacturer, a product, a customer (by itself and through two
// orders), a category, an attribute group, an attribute value (the same one,
// and two of one property) and a combination (the same one, and two of one
// article). Each round ends with one pairing of each element; both imports
// succeed, or one is told in Spanish that the element is already paired.
// The shop stand-in holds the two writers' requests of a round until both
// have made theirs, so that they overlap.
//
// Rounds per case: QV_RONDAS_EMPAREJAMIENTO (4 by default, for CI; the
// imports run for real, about a second a round under AddressSanitizer).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/db/IBX.h"
#include "platform/runtime/ErrorReport.h"
#include "platform/runtime/IniFile.h"
#include "service/schema/LinkSchema.h"
#include "standins/erp/testing/ErpTestDb.h"
#include "standins/shop/ShopServer.h"
#include "transform/tests/EscritorImport.h"

namespace qv::transform::test {
namespace {

namespace fs = std::filesystem;
using qv::shop::Store;

constexpr const char* kClave = "QVPAIRS0123456789QVPAIRS01234567";

enum class TModo { Hilos, Procesos };

int Rondas() {
  const char* v = std::getenv("QV_RONDAS_EMPAREJAMIENTO");
  const int n = v && *v ? std::atoi(v) : 4;
  return n > 0 ? n : 4;
}

// Holds the first `n` requests it is put on until all of them have come
// (or a while has passed: a writer that found the pairing makes none).
struct Encuentro {
  explicit Encuentro(int n) : n(n) {}
  void Llegar() {
    std::unique_lock<std::mutex> l(m);
    ++llegados;
    cv.notify_all();
    cv.wait_for(l, std::chrono::seconds(10), [&] { return llegados >= n; });
  }
  int n;
  int llegados = 0;
  std::mutex m;
  std::condition_variable cv;
};

class EmparejamientoTest : public ::testing::TestWithParam<TModo> {
 protected:
  void SetUp() override {
    const char* servidor = std::getenv("QV_FB_SERVER");
    if (!servidor || !*servidor) GTEST_SKIP() << "QV_FB_SERVER not set";
    const char* usuario = std::getenv("QV_FB_USER");
    const char* clave = std::getenv("QV_FB_PASSWORD");
    usuario_ = usuario && *usuario ? usuario : "SYSDBA";
    clave_ = clave ? clave : "";
    std::string host = servidor, puerto = "3050";
    if (const size_t barra = host.find('/'); barra != std::string::npos) {
      puerto = host.substr(barra + 1);
      host = host.substr(0, barra);
    }
    // A copy of the demo company database where the server's account
    // reaches it, served to both writers by the server.
    char plantilla[] = "/tmp/qv_emparejamiento_XXXXXX";
    ASSERT_NE(::mkdtemp(plantilla), nullptr);
    dir_ = plantilla;
    fs::permissions(dir_, fs::perms::all);
    const std::string archivo = dir_ + "/EMPRESA.FDB";
    fs::copy_file(qv::testing::ErpTemplatePath(true), archivo);
    fs::permissions(archivo, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                 fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
    conexion_ = host + "/" + puerto + ":" + archivo;
    db_.SetDatabaseName(conexion_);
    db_.SetUser(usuario_);
    db_.SetPassword(clave_);
    db_.Open();
    tr_.SetDefaultDatabase(&db_);
    tr_.SetParams({"read_committed", "rec_version", "nowait"});
    qv::schema::RunSchemaScript(qv::schema::AppVersionScript(), db_, tr_);
    for (const auto& s : qv::schema::SchemaScripts()) qv::schema::RunSchemaScript(s, db_, tr_);
    for (const char* sql : {
             "INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA) VALUES (31, 'GOR001', '2020-01-01')",
             "INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA) VALUES (32, 'CAM001', '2020-01-01')",
             "INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_) VALUES (45, 2, 'CAM001')",
             "INSERT INTO PS_IVA (ID_IVA, IVA_) VALUES (1, 1)",
             "INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION) VALUES (7, 'Transferencia')",
             "INSERT INTO PS_FORMAPAGO (MODULE, FORMAPAGO_) VALUES ('ps_wirepayment', 7)",
             // The attribute groups and values of the combinations.
             "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('QTA', 'Talla')",
             "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('QCO', 'Color')",
             "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('QTA', 'S', 1)",
             "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('QTA', 'M', 2)",
             "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('QCO', 'ROJO', 1)",
             "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('QCO', 'AZUL', 2)",
             "INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_) VALUES (901, 'QTA')",
             "INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_) VALUES (902, 'QCO')",
             "INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (9011, 'QTA', 'S')",
             "INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (9012, 'QTA', 'M')",
             "INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (9021, 'QCO', 'ROJO')",
             "INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (9022, 'QCO', 'AZUL')"})
      Exec(sql);
    tr_.Commit();

    qv::shop::ShopOptions options;
    options.key = kClave;
    options.dataSet = "empty";
    options.threads = 8;
    shop_ = std::make_unique<qv::shop::ShopServer>(options);
    shop_->Start(0);
    shop_->WithStore([&](Store& s) {
      s.Insert("product_options", {{"group_type", "select"}, {"name@1", "Talla"}, {"public_name@1", "Talla"}}, 901);
      s.Insert("product_options", {{"group_type", "select"}, {"name@1", "Color"}, {"public_name@1", "Color"}}, 902);
      for (const auto& [id, grupo] : std::vector<std::pair<long long, const char*>>{
               {9011, "901"}, {9012, "901"}, {9021, "902"}, {9022, "902"}})
        s.Insert("product_option_values", {{"id_attribute_group", grupo}, {"name@1", std::to_string(id)}}, id);
    });
    ini_ = dir_ + "/Quiventa.ini";
    {
      qv::IniFile ini(ini_);
      ini.WriteString("PrestaShop", "URL PrestaShop", shop_->BaseUrl());
      ini.WriteString("PrestaShop", "Webservice API Key", kClave);
      ini.WriteString("PrestaShop", "Serie PrestaShop", "2");
      ini.WriteString("PrestaShop", "Almacen PrestaShop", "001");
    }
    // The business objects' reports of the refused imports stay here.
    informes_ = std::make_shared<qv::RecordingErrorSink>();
    previo_ = qv::SetErrorSink(informes_);
    a_ = std::make_unique<TEscritorImport>(conexion_, usuario_, clave_, ini_);
    if (GetParam() == TModo::Hilos) {
      b_ = std::make_unique<TEscritorImport>(conexion_, usuario_, clave_, ini_);
    } else {
      proceso_ = std::make_unique<TProcesoEscritor>(
          std::vector<std::string>{QV_ESCRITOR_IMPORT, conexion_, usuario_, clave_, ini_});
      ASSERT_EQ(proceso_->Linea(), "listo");
    }
  }

  void TearDown() override {
    proceso_.reset();
    a_.reset();
    b_.reset();
    if (shop_) shop_->Stop();
    if (tr_.InTransaction()) tr_.Rollback();
    if (db_.Connected()) db_.Close();
    if (informes_) qv::SetErrorSink(previo_);
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  void Exec(const std::string& sql) {
    if (!tr_.InTransaction()) tr_.StartTransaction();
    qv::db::TIBSQL s(&db_, &tr_);
    s.SQL().Add(sql);
    s.ExecQuery();
    s.Close();
  }
  void Commit() {
    if (tr_.InTransaction()) tr_.Commit();
  }
  // The first column of the first row as text, read afresh.
  std::string One(const std::string& sql) {
    Commit();
    tr_.StartTransaction();
    qv::db::TIBQuery q(&db_, &tr_);
    q.SQL().Add(sql);
    q.Open();
    const std::string v = q.IsEmpty() ? "<none>" : q.Fields(0).IsNull() ? "<null>" : q.Fields(0).AsString();
    q.Close();
    tr_.Commit();
    return v;
  }
  int Count(const std::string& sql) { return std::stoi(One(sql)); }

  // The two writers run their imports at the same moment; their outcomes.
  std::pair<std::string, std::string> Ronda(const std::string& ordenA, const std::string& ordenB) {
    std::string ra, rb;
    if (b_) {
      std::thread otro([&] { rb = b_->Ejecutar(ordenB); });
      ra = a_->Ejecutar(ordenA);
      otro.join();
    } else {
      proceso_->Enviar(ordenB);
      ra = a_->Ejecutar(ordenA);
      rb = proceso_->Linea();
    }
    return {ra, rb};
  }
  // Holds the next two requests of the shop whose path starts so until both came.
  void Encontrar(const std::string& ruta) {
    auto e = std::make_shared<Encuentro>(2);
    qv::shop::Fault f;
    f.method = "GET";
    f.pathPrefix = ruta;
    f.times = 2;
    f.hold = [e] { e->Llegar(); };
    shop_->ClearFaults();
    shop_->AddFault(f);
  }
  // Exactly one of the two went through; the other was told, naming the
  // element, that it is paired already.
  void UnoYElOtroAvisado(const std::pair<std::string, std::string>& r, const std::string& aviso) {
    const bool a = r.first.rfind("ok", 0) == 0, b = r.second.rfind("ok", 0) == 0;
    EXPECT_NE(a, b) << r.first << " | " << r.second;
    const std::string& otro = a ? r.second : r.first;
    EXPECT_EQ(otro.rfind("error: " + aviso, 0), 0u) << otro;
  }
  static bool Ok(const std::string& r) { return r.rfind("ok", 0) == 0; }

  long long Fabricante(int ronda) {
    long long id = 0;
    shop_->WithStore([&](Store& s) {
      id = s.Insert("manufacturers",
                    {{"active", "1"}, {"name", "Fabricante " + std::to_string(ronda)}, {"description@1", "De prueba"}});
    });
    return id;
  }
  long long Producto(long long fabricante, const std::string& referencia) {
    long long id = 0;
    shop_->WithStore([&](Store& s) {
      id = s.Insert("products", {{"id_tax_rules_group", "1"}, {"id_category_default", "0"},
                                 {"reference", referencia}, {"name@1", "Producto " + referencia}, {"price", "10"},
                                 {"ecotax", "0"}, {"weight", "0.5"}, {"id_manufacturer", std::to_string(fabricante)},
                                 {"active", "1"}},
                   ++producto_);  // above the shop ids the set-up links
    });
    return id;
  }
  long long ClienteTienda(int ronda) {
    long long id = 0;
    shop_->WithStore([&](Store& s) {
      id = s.Insert("customers", {{"firstname", "Cliente"}, {"lastname", std::to_string(ronda)},
                                  {"email", "c" + std::to_string(ronda) + "@example.com"}, {"id_lang", "1"},
                                  {"active", "1"}, {"passwd", "x"}});
      direccion_ = s.Insert("addresses", {{"id_customer", std::to_string(id)}, {"id_country", "6"},
                                          {"alias", "Casa"}, {"firstname", "A"}, {"lastname", "B"},
                                          {"address1", "Calle Mayor 1"}, {"postcode", "28013"},
                                          {"city", "Madrid"}, {"phone", "600111222"}});
    });
    return id;
  }
  // A file with an order of the shop customer of one product row.
  std::string Pedido(int id, long long cliente, int producto, int combinacion) {
    const std::string xml =
        "<prestashop><order><id>" + std::to_string(id) + "</id><id_customer>" + std::to_string(cliente) +
        "</id_customer><id_address_delivery>" + std::to_string(direccion_) +
        "</id_address_delivery><id_carrier>2</id_carrier><module>ps_wirepayment</module>"
        "<reference>PAREJAS</reference><date_add>2099-03-05 10:20:30</date_add>"
        "<total_discounts_tax_incl>0</total_discounts_tax_incl><total_paid_tax_incl>12.1</total_paid_tax_incl>"
        "<total_paid_tax_excl>10</total_paid_tax_excl><total_shipping_tax_incl>0</total_shipping_tax_incl>"
        "<total_shipping_tax_excl>0</total_shipping_tax_excl><associations><order_rows><order_row><product_id>" +
        std::to_string(producto) + "</product_id><product_attribute_id>" + std::to_string(combinacion) +
        "</product_attribute_id><product_quantity>1</product_quantity><product_name>Fila</product_name>"
        "<product_price>10</product_price><unit_price_tax_incl>12.1</unit_price_tax_incl>"
        "<unit_price_tax_excl>10</unit_price_tax_excl></order_row></order_rows></associations></order></prestashop>";
    const std::string archivo = dir_ + "/pedido" + std::to_string(id) + ".xml";
    std::ofstream(archivo) << xml;
    fs::permissions(archivo, fs::perms::all);
    return archivo;
  }
  // A file with a combination of the shop product of one or two values.
  std::string Combinacion(int id, int producto, const std::vector<int>& valores) {
    std::string v;
    for (int x : valores) v += "<product_option_value><id>" + std::to_string(x) + "</id></product_option_value>";
    const std::string xml = "<prestashop><combination><id>" + std::to_string(id) + "</id><id_product>" +
                            std::to_string(producto) +
                            "</id_product><price>2</price><quantity>3</quantity><associations>"
                            "<product_option_values>" + v +
                            "</product_option_values></associations></combination></prestashop>";
    const std::string archivo = dir_ + "/combinacion" + std::to_string(id) + ".xml";
    std::ofstream(archivo) << xml;
    fs::permissions(archivo, fs::perms::all);
    return archivo;
  }

  std::string dir_, conexion_, usuario_, clave_, ini_;
  qv::db::TIBDatabase db_;
  qv::db::TIBTransaction tr_;
  std::unique_ptr<qv::shop::ShopServer> shop_;
  std::shared_ptr<qv::RecordingErrorSink> informes_;
  std::shared_ptr<qv::ErrorSink> previo_;
  std::unique_ptr<TEscritorImport> a_, b_;
  std::unique_ptr<TProcesoEscritor> proceso_;
  long long direccion_ = 0;
  long long producto_ = 2000;
};

// Two products of one new manufacturer at once: one brand for it, which
// both articles take; both imports succeed.
TEST_P(EmparejamientoTest, TwoProductsOfANewManufacturerGiveItOneBrand) {
  for (int r = 1; r <= Rondas(); ++r) {
    SCOPED_TRACE("ronda " + std::to_string(r));
    const long long m = Fabricante(r);
    const long long p1 = Producto(m, "M" + std::to_string(r) + "A"), p2 = Producto(m, "M" + std::to_string(r) + "B");
    const int marcas = Count("SELECT COUNT(*) FROM MARCA");
    Encontrar("/api/manufacturers/");
    const auto res = Ronda("producto " + std::to_string(p1), "producto " + std::to_string(p2));
    EXPECT_TRUE(Ok(res.first)) << res.first;
    EXPECT_TRUE(Ok(res.second)) << res.second;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PS_MARCA WHERE ID_MANUFACTURER = " + std::to_string(m)), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM MARCA"), marcas + 1);
    EXPECT_EQ(One("SELECT COUNT(DISTINCT A.MARCA_) FROM ARTICULO A JOIN PS_ARTICULO P ON P.ARTICULO_ = A.ARTICULO_ "
                  "WHERE P.ID_PRODUCT IN (" + std::to_string(p1) + ", " + std::to_string(p2) + ")"),
              "1");
    EXPECT_EQ(One("SELECT MIN(A.MARCA_) FROM ARTICULO A JOIN PS_ARTICULO P ON P.ARTICULO_ = A.ARTICULO_ "
                  "WHERE P.ID_PRODUCT = " + std::to_string(p1)),
              One("SELECT MARCA_ FROM PS_MARCA WHERE ID_MANUFACTURER = " + std::to_string(m)));
  }
}

// One product twice at once: one article; the other import is told.
TEST_P(EmparejamientoTest, OneProductTwiceGivesOneArticle) {
  for (int r = 1; r <= Rondas(); ++r) {
    SCOPED_TRACE("ronda " + std::to_string(r));
    const long long p = Producto(Fabricante(r), "P" + std::to_string(r));
    const int articulos = Count("SELECT COUNT(*) FROM ARTICULO");
    Encontrar("/api/manufacturers/");
    const auto res = Ronda("producto " + std::to_string(p), "producto " + std::to_string(p));
    UnoYElOtroAvisado(res, "Error al importar el producto: el producto ya existe en Ordalis ERP.");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PS_ARTICULO WHERE ID_PRODUCT = " + std::to_string(p)), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ARTICULO"), articulos + 1);
  }
}

// One shop customer imported twice at once: one ERP customer; the other is told.
TEST_P(EmparejamientoTest, OneCustomerTwiceGivesOneErpCustomer) {
  for (int r = 1; r <= Rondas(); ++r) {
    SCOPED_TRACE("ronda " + std::to_string(r));
    const long long c = ClienteTienda(r);
    const int clientes = Count("SELECT COUNT(*) FROM CLIENTE");
    Encontrar("/api/addresses/");
    const auto res = Ronda("cliente " + std::to_string(c), "cliente " + std::to_string(c));
    UnoYElOtroAvisado(res, "El cliente ya existe en Ordalis ERP");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PS_CLIENTE WHERE ID_CLIENT = " + std::to_string(c)), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CLIENTE"), clientes + 1);
  }
}

// Two orders of one new shop customer at once: one ERP customer, which both
// orders take; both are imported.
TEST_P(EmparejamientoTest, TwoOrdersOfANewCustomerGiveItOneErpCustomer) {
  for (int r = 1; r <= Rondas(); ++r) {
    SCOPED_TRACE("ronda " + std::to_string(r));
    const long long c = ClienteTienda(r);
    const int clientes = Count("SELECT COUNT(*) FROM CLIENTE");
    const int o1 = 1000 + 2 * r, o2 = 1001 + 2 * r;
    const std::string f1 = Pedido(o1, c, 31, 0), f2 = Pedido(o2, c, 32, 45);
    Encontrar("/api/addresses/");
    const auto res = Ronda("pedido " + f1, "pedido " + f2);
    EXPECT_TRUE(Ok(res.first)) << res.first;
    EXPECT_TRUE(Ok(res.second)) << res.second;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PS_CLIENTE WHERE ID_CLIENT = " + std::to_string(c)), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CLIENTE"), clientes + 1);
    EXPECT_EQ(One("SELECT COUNT(DISTINCT S.CLIENTE_) || ' ' || COUNT(*) FROM SALIDAALMACEN S JOIN PS_PEDIDO P ON "
                  "P.TIPO = S.TIPO_ AND P.SERIE_ = S.SERIE_ AND P.NUMERO_ = S.NUMEROSALIDA_ WHERE P.ID_ORDER IN (" +
                  std::to_string(o1) + ", " + std::to_string(o2) + ") AND S.CLIENTE_ = (SELECT CLIENTE_ FROM "
                  "PS_CLIENTE WHERE ID_CLIENT = " + std::to_string(c) + ")"),
              "1 2");
  }
}

// One category twice at once: one subfamily; the other import is told.
TEST_P(EmparejamientoTest, OneCategoryTwiceGivesOneSubfamily) {
  for (int r = 1; r <= Rondas(); ++r) {
    SCOPED_TRACE("ronda " + std::to_string(r));
    long long cat = 0;
    shop_->WithStore([&](Store& s) {
      cat = s.Insert("categories", {{"id_parent", "2"}, {"active", "1"}, {"name@1", "Categoría " + std::to_string(r)},
                                    {"link_rewrite@1", "categoria-" + std::to_string(r)}});
    });
    const int subfamilias = Count("SELECT COUNT(*) FROM SUBFAMILIA");
    Encontrar("/api/categories/");
    const auto res = Ronda("categoria " + std::to_string(cat), "categoria " + std::to_string(cat));
    UnoYElOtroAvisado(res, "La categoría " + std::to_string(cat) + " ya existe en Ordalis ERP");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PS_CATEGORIA WHERE ID_CATEGORIA = " + std::to_string(cat)), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SUBFAMILIA"), subfamilias + 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FAMILIA WHERE NOMBRE = 'Prestashop'"), 1);
  }
}

// One attribute group twice at once: one property; the other import is told.
TEST_P(EmparejamientoTest, OneAttributeGroupTwiceGivesOneProperty) {
  for (int r = 1; r <= Rondas(); ++r) {
    SCOPED_TRACE("ronda " + std::to_string(r));
    long long g = 0;
    shop_->WithStore([&](Store& s) {
      g = s.Insert("product_options", {{"group_type", "select"}, {"name@1", "Grupo " + std::to_string(r)},
                                       {"public_name@1", "Grupo " + std::to_string(r)}});
    });
    const int propiedades = Count("SELECT COUNT(*) FROM PROPIEDAD");
    Encontrar("/api/product_options/");
    const auto res = Ronda("grupo " + std::to_string(g), "grupo " + std::to_string(g));
    UnoYElOtroAvisado(res, "La propiedad " + std::to_string(g) + " ya existe en Ordalis ERP");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PS_PROPIEDAD WHERE ID_PRODUCT_OPTION = " + std::to_string(g)), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PROPIEDAD"), propiedades + 1);
  }
}

// One attribute value twice at once: one ERP value, the other import told;
// two values of one property at once: both join it.
TEST_P(EmparejamientoTest, AttributeValuesAtOnceEachGetOneErpValue) {
  for (int r = 1; r <= Rondas(); ++r) {
    SCOPED_TRACE("ronda " + std::to_string(r));
    const std::string propiedad = "QV" + std::to_string(r);
    const long long grupo = 800 + r;
    Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('" + propiedad + "', 'Prop')");
    Exec("INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_) VALUES (" + std::to_string(grupo) + ", '" +
         propiedad + "')");
    Commit();
    const long long v1 = 8000 + 10 * r + 1, v2 = v1 + 1, v3 = v1 + 2;
    shop_->WithStore([&](Store& s) {
      for (long long v : {v1, v2, v3})
        s.Insert("product_option_values",
                 {{"id_attribute_group", std::to_string(grupo)}, {"name@1", "Valor " + std::to_string(v)}}, v);
    });
    const std::string deLaPropiedad = " FROM VALOR_PROP WHERE PROPIEDAD_ = '" + propiedad + "'";
    Encontrar("/api/product_option_values/");
    const auto mismo = Ronda("valor " + std::to_string(v1), "valor " + std::to_string(v1));
    UnoYElOtroAvisado(mismo, "El valor de propiedad Valor " + std::to_string(v1));
    EXPECT_EQ(Count("SELECT COUNT(*)" + deLaPropiedad), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PS_VALOR_PROP WHERE ID_PRODUCT_OPTION_VALUE = " + std::to_string(v1)), 1);

    Encontrar("/api/product_option_values/");
    const auto dos = Ronda("valor " + std::to_string(v2), "valor " + std::to_string(v3));
    EXPECT_TRUE(Ok(dos.first)) << dos.first;
    EXPECT_TRUE(Ok(dos.second)) << dos.second;
    EXPECT_EQ(Count("SELECT COUNT(*)" + deLaPropiedad), 3);
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT ORDEN)" + deLaPropiedad), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PS_VALOR_PROP WHERE PROPIEDAD_ = '" + propiedad + "'"), 3);
  }
}

// One combination twice at once, on a bare article: one variant and one
// link row, the other import told; two combinations of one bare article at
// once: both join it, each with its own variant.
TEST_P(EmparejamientoTest, CombinationsAtOnceEachGetOneVariant) {
  for (int r = 1; r <= Rondas(); ++r) {
    SCOPED_TRACE("ronda " + std::to_string(r));
    for (int caso = 0; caso < 2; ++caso) {
      const std::string articulo = "QVC" + std::to_string(r) + "_" + std::to_string(caso);
      const int producto = 700 + 2 * r + caso;
      Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, TARIFA1, TARIFA1S) VALUES ('" + articulo +
           "', 'Bare', 1, 10, 20)");
      Exec("INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, PS_SINC) VALUES (" + std::to_string(producto) + ", '" +
           articulo + "', 'S')");
      Commit();
      const int c1 = 5000 + 10 * r + 2 * caso, c2 = c1 + 1;
      shop_->WithStore([&](Store& s) {
        for (int c : {c1, c2})
          s.Insert("stock_availables", {{"id_product", std::to_string(producto)},
                                        {"id_product_attribute", std::to_string(c)}, {"id_shop", "1"},
                                        {"quantity", "4"}});
      });
      Encontrar("/api/product_option_values/");
      if (caso == 0) {
        const std::string f = Combinacion(c1, producto, {9012, 9022});
        UnoYElOtroAvisado(Ronda("combinacion " + f, "combinacion " + f),
                          "La combinación " + std::to_string(c1) + " ya existe en Ordalis ERP");
        EXPECT_EQ(Count("SELECT COUNT(*) FROM PS_COMBINACION WHERE ID_COMBINACION = " + std::to_string(c1)), 1);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM DESGLOSE WHERE ARTICULO_ = '" + articulo + "'"), 1);
      } else {
        const auto res = Ronda("combinacion " + Combinacion(c1, producto, {9011, 9021}),
                               "combinacion " + Combinacion(c2, producto, {9012, 9022}));
        EXPECT_TRUE(Ok(res.first)) << res.first;
        EXPECT_TRUE(Ok(res.second)) << res.second;
        EXPECT_EQ(Count("SELECT COUNT(DISTINCT DESGLOSE_) FROM PS_COMBINACION WHERE ID_COMBINACION IN (" +
                        std::to_string(c1) + ", " + std::to_string(c2) + ")"),
                  2);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM DESGLOSE WHERE ARTICULO_ = '" + articulo + "'"), 2);
      }
      EXPECT_EQ(Count("SELECT COUNT(*) FROM ART_PROP WHERE ARTICULO_ = '" + articulo + "'"), 2);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(DosEscritores, EmparejamientoTest, ::testing::Values(TModo::Hilos, TModo::Procesos),
                         [](const ::testing::TestParamInfo<TModo>& i) {
                           return i.param == TModo::Hilos ? std::string("DosConexiones") : std::string("DosProcesos");
                         });

}  // namespace
}  // namespace qv::transform::test
