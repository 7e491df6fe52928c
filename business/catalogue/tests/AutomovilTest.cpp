/*
 * Checks vehicles, the customer sub-accounts they may belong to, and routes: their defaults,
 * copies, row reading and the statements that save, load, change and delete them. The rule that
 * links these tests is that a vehicle has one owner at a time. When it belongs to a sub-account,
 * the customer code sits in that sub-account and the vehicle's own customer stays 0; otherwise the
 * vehicle's customer holds it and there is no sub-account. The helpers fill or check objects in
 * memory, and the AutomovilDbTest fixture supplies one stored vehicle for each kind of owner.
 */
#include "business/catalogue/Automovil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/customers/Cliente.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exception.h"

namespace qv::business::testing {
namespace {

void LlenarSubcuenta(TSubcuenta& s) {
  s.SetNumero(4);
  s.Nif = "B1";
  s.Descripcion = "Tienda";
  s.Direccion = "Calle";
  s.Poblacion = "Pueblo";
  // The province and country texts are separate from the Provincia and Pais records set further
  // down, so they get different words to show any mix-up.
  s.NomProvincia = "Prov";
  s.CPostal = "28001";
  s.NomPais = "Pais";
  s.TlfFijo = "91";
  s.TlfMovil = "60";
  s.Fax = "92";
  s.Email = "a@b";
  s.Observaciones = "obs";
  s.Ean13 = "8400000000001";
  s.Referencia = "REF";
  s.Provincia.SetCodigo(28);
  s.Provincia.Nombre = "Madrid";
  // The country code must differ from 724, which a new sub-account already has, or the copy test
  // could not see that it was copied.
  s.Pais.SetCodigo(250);
  s.Pais.Nombre = "Francia";
  s.Longitud = -3.7;
  s.Latitud = 40.4;
  s.Cliente->SetCliente(25);
  s.Ruta->SetCodigo("R1");
  // The route gets a name as well as a code because the copy test expects the name to be left
  // behind.
  s.Ruta->Nombre = "Norte";
}

void LlenarAutomovil(TAutomovil& v) {
  v.Matricula = "1234ABC";
  v.Modelo = "Modelo";
  v.Bastidor = "VIN";
  // Three consecutive days make a swap between the purchase date and the two warranty dates
  // visible.
  v.FechaCompra = 45000;
  v.FechaIniGarantia = 45001;
  v.FechaFinGarantia = 45002;
  v.TextoGarantia = "dos anos";
  v.Aseguradora = "Seguros";
  v.AgenteSeg = "Agente";
  v.TlfSeg = "900";
  v.FaxSeg = "901";
  v.EmailSeg = "s@s";
  // Customer 8 appears nowhere in the fixture's rows, so tests can tell this value from one that
  // was loaded. The sub-account is left for the caller to attach.
  v.Cliente->SetCliente(8);
}

void ExpectAutomovilVacio(const TAutomovil& v) {
  for (const std::string* t : {&v.Matricula, &v.Modelo, &v.Bastidor, &v.TextoGarantia,
                               &v.Aseguradora, &v.AgenteSeg, &v.TlfSeg, &v.FaxSeg, &v.EmailSeg}) {
    EXPECT_EQ(*t, "");
  }
  EXPECT_EQ(v.FechaCompra, 0);
  EXPECT_EQ(v.FechaIniGarantia, 0);
  EXPECT_EQ(v.FechaFinGarantia, 0);
  // An empty vehicle has no sub-account object at all, while its customer object always exists and
  // only its code is 0.
  EXPECT_EQ(v.Subcuenta, nullptr);
  // ASSERT leaves only this helper, not the test that called it. It is here to stop the next line
  // from following a null pointer.
  ASSERT_NE(v.Cliente, nullptr);
  EXPECT_EQ(v.Cliente->CLIENTE_, 0);
}

TEST(RutaTest, NewRouteLimpiarKeyAndCopy) {
  TRuta r;
  EXPECT_EQ(r.Tabla, "RUTA");
  EXPECT_EQ(r.CamposClave, "RUTA_");
  EXPECT_EQ(r.LongitudCodigo, 5);
  EXPECT_EQ(r.NombreObjeto, "Ruta");
  EXPECT_EQ(r.CodigoObjeto, "RUTA");
  EXPECT_EQ(r.Codigo, "");
  EXPECT_EQ(r.Nombre, "");
  r.SetCodigo("R1");
  r.Nombre = "Norte";
  EXPECT_EQ(r.GetClave().ToString(), "R1");
  EXPECT_EQ(r.GetDescripcion(), "Norte");
  TRuta copia;
  // Assigning after default construction makes this use the assignment operator; writing it as one
  // declaration would call the copy constructor instead.
  copia = r;
  EXPECT_EQ(copia.Codigo, "R1");
  EXPECT_EQ(copia.Nombre, "Norte");
  // Cleared first so that the Nuevo 1 expected after Limpiar is a real change.
  r.SetNuevo(0);
  r.Limpiar();
  EXPECT_EQ(r.Codigo, "");
  EXPECT_EQ(r.Nombre, "");
  EXPECT_EQ(r.Nuevo, 1);
}

TEST(SubcuentaTest, NewSubAccountAndCopyLeavesTheCustomer) {
  TSubcuenta s;
  EXPECT_EQ(s.Numero, 0);
  EXPECT_EQ(s.Descripcion, "");
  EXPECT_EQ(s.Longitud, 0);
  EXPECT_EQ(s.Provincia.Codigo, 0);
  // A new sub-account starts with country 724, not 0, while its province starts at 0.
  EXPECT_EQ(s.Pais.Codigo, 724);
  ASSERT_NE(s.Cliente, nullptr);
  EXPECT_EQ(s.Cliente->CLIENTE_, 0);
  ASSERT_NE(s.Ruta, nullptr);
  EXPECT_EQ(s.Ruta->Codigo, "");

  LlenarSubcuenta(s);
  TSubcuenta c;
  c = s;
  EXPECT_EQ(c.Numero, 4);
  EXPECT_EQ(c.Nif, "B1");
  EXPECT_EQ(c.Descripcion, "Tienda");
  EXPECT_EQ(c.Observaciones, "obs");
  EXPECT_EQ(c.Ean13, "8400000000001");
  EXPECT_EQ(c.Referencia, "REF");
  EXPECT_EQ(c.Provincia.Codigo, 28);
  EXPECT_EQ(c.Provincia.Nombre, "Madrid");
  EXPECT_EQ(c.Pais.Codigo, 250);
  EXPECT_EQ(c.Longitud, -3.7);
  EXPECT_EQ(c.Latitud, 40.4);
  EXPECT_EQ(c.Ruta->Codigo, "R1");
  EXPECT_EQ(c.Ruta->Nombre, "");  // only the route's code travels
  // The source belongs to customer 25, yet the copy stays at 0. Whoever copies a sub-account has
  // to set the owner separately.
  EXPECT_EQ(c.Cliente->CLIENTE_, 0);
  EXPECT_NE(c.Ruta.get(), s.Ruta.get());
}

// Goes from a new vehicle to a filled one and back through Limpiar, using the same emptiness check
// at both ends.
TEST(AutomovilTest, NewVehicleLimpiarAndKey) {
  TAutomovil v;
  EXPECT_EQ(v.Tabla, "AUTOMOVIL");
  EXPECT_EQ(v.CamposClave, "MATRICULA_");
  EXPECT_EQ(v.ClaveNumerica, 0);
  EXPECT_EQ(v.LongitudCodigo, 18);
  EXPECT_EQ(v.NombreObjeto, "Automóvil");
  EXPECT_EQ(v.CodigoObjeto, "AUTOM");
  EXPECT_EQ(v.Nuevo, 1);
  ExpectAutomovilVacio(v);

  LlenarAutomovil(v);
  // Attached so that Limpiar has something to drop; the emptiness check then expects a null
  // pointer again.
  v.Subcuenta = std::make_unique<TSubcuenta>();
  EXPECT_EQ(v.GetClave().ToString(), "1234ABC");
  EXPECT_EQ(v.GetDescripcion(), "Modelo");
  v.SetClave(Variant("9999ZZZ"));
  EXPECT_EQ(v.Matricula, "9999ZZZ");
  v.SetNuevo(0);
  v.SetActualizado(1);
  v.Limpiar();
  ExpectAutomovilVacio(v);
  EXPECT_EQ(v.Nuevo, 1);
  EXPECT_EQ(v.Actualizado, 0);
}

TEST(AutomovilTest, CopyGivesANewSubAccountWithOnlyItsKey) {
  TAutomovil origen;
  LlenarAutomovil(origen);
  TAutomovil destino;
  // The target starts with a recognisable sub-account, so the first assignment shows that it is
  // kept and the second that it is replaced by a new one.
  destino.Subcuenta = std::make_unique<TSubcuenta>();
  destino.Subcuenta->Descripcion = "vieja";

  // Without a source sub-account the target keeps its own.
  destino = origen;
  ASSERT_NE(destino.Subcuenta, nullptr);
  EXPECT_EQ(destino.Subcuenta->Descripcion, "vieja");
  EXPECT_EQ(destino.Matricula, "1234ABC");
  EXPECT_EQ(destino.TextoGarantia, "dos anos");
  EXPECT_EQ(destino.FechaFinGarantia, 45002);
  EXPECT_EQ(destino.EmailSeg, "s@s");
  EXPECT_EQ(destino.Cliente->CLIENTE_, 8);

  origen.Subcuenta = std::make_unique<TSubcuenta>();
  LlenarSubcuenta(*origen.Subcuenta);
  destino = origen;
  ASSERT_NE(destino.Subcuenta, nullptr);
  EXPECT_NE(destino.Subcuenta.get(), origen.Subcuenta.get());
  EXPECT_EQ(destino.Subcuenta->Cliente->CLIENTE_, 25);
  EXPECT_EQ(destino.Subcuenta->Numero, 4);
  // Only customer and number travel with the vehicle. The description is neither the source's
  // "Tienda" nor the old "vieja", so code that needs the details must load them by that key.
  EXPECT_EQ(destino.Subcuenta->Descripcion, "");
  EXPECT_EQ(destino.Subcuenta->Ruta->Codigo, "");
}

// Vehicle 1111AAA belongs to sub-account 3 of customer 25, 2222BBB to the customer directly, and
// 3333CCC to nobody. Sub-account 4 leaves nearly everything NULL for the reader's NULL rules.
// Later tests count on exactly three vehicles and on no stored routes.
class AutomovilDbTest : public CatalogueDbTest {
 protected:
  void SetUp() override {
    db.Exec(
        "INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, REFERENCIA, DESCRIPCION, NIF, DIRECCION, "
        "POBLACION, CPOSTAL, PROVINCIA, PAIS, PROVINCIA_, PAIS_, TLFFIJO, TLFMOVIL, FAX, EMAIL, "
        "OBSERVACIONES, EAN13, RUTA_, SCLONGITUD, SCLATITUD) VALUES (25, 3, 'REF3', 'Tienda 3', "
        "'B25', 'Calle 3', 'Getafe', '28901', 'Madrid', 'España', 28, 7, '911', '611', '912', "
        "'t3@x.es', 'Abre a las 9', '8412345678905', 'R2', -3.73, 40.3)");
    db.Exec(
        "INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, DESCRIPCION) VALUES (25, 4, 'Sin datos')");
    db.Exec(
        "INSERT INTO AUTOMOVIL (MATRICULA_, CLIENTE_, NUMERO, MODELO, BASTIDOR, FECHACOMPRA, "
        "FECHA_INI_GARANTIA, FECHA_FIN_GARANTIA, TEXTO_GARANTIA, ASEGURADORA, AGENTE_SEG, TLF_SEG, "
        "FAX_SEG, EMAIL_SEG) VALUES ('1111AAA', 25, 3, 'Furgoneta', 'VF1', '2024-01-15', "
        "'2024-01-15', '2026-01-15', 'Dos años', 'Mapfre', 'Ana', '900', '901', 'seg@x.es')");
    db.Exec(
        "INSERT INTO AUTOMOVIL (MATRICULA_, CLIENTE_, MODELO) VALUES ('2222BBB', 25, 'Turismo')");
    db.Exec("INSERT INTO AUTOMOVIL (MATRICULA_, MODELO) VALUES ('3333CCC', 'Moto')");
  }
};

TEST_F(AutomovilDbTest, SubcuentaLeerCamposReadsEveryColumnItFinds) {
  TSubcuenta s;
  s.Ruta->SetCodigo("PREV");
  s.Referencia = "prev";
  // The reader takes the coordinates from columns called LONGITUD and LATITUD, while the table
  // names them SCLONGITUD and SCLATITUD. Without these aliases the coordinates are left as they
  // were, as the second read shows.
  s.LeerCampos(&Abrir(
      "SELECT S.*, S.SCLONGITUD AS LONGITUD, S.SCLATITUD AS LATITUD FROM SUBCUENTA S "
      "WHERE NUMERO = 3"));
  EXPECT_EQ(s.Cliente->CLIENTE_, 25);
  EXPECT_EQ(s.Numero, 3);
  EXPECT_EQ(s.Referencia, "REF3");
  EXPECT_EQ(s.Descripcion, "Tienda 3");
  EXPECT_EQ(s.Nif, "B25");
  EXPECT_EQ(s.Direccion, "Calle 3");
  EXPECT_EQ(s.Poblacion, "Getafe");
  EXPECT_EQ(s.CPostal, "28901");
  EXPECT_EQ(s.NomProvincia, "Madrid");
  EXPECT_EQ(s.NomPais, "España");
  EXPECT_EQ(s.Provincia.Codigo, 28);
  // The single country code of the row goes to two places: the sub-account's country and the
  // country of its province.
  EXPECT_EQ(s.Provincia.Pais->Codigo, 7);
  EXPECT_EQ(s.Pais.Codigo, 7);
  EXPECT_EQ(s.TlfFijo, "911");
  EXPECT_EQ(s.TlfMovil, "611");
  EXPECT_EQ(s.Fax, "912");
  EXPECT_EQ(s.Email, "t3@x.es");
  EXPECT_EQ(s.Observaciones, "Abre a las 9");
  EXPECT_EQ(s.Ean13, "8412345678905");
  EXPECT_EQ(s.Ruta->Codigo, "R2");
  EXPECT_DOUBLE_EQ(s.Longitud, -3.73);
  EXPECT_DOUBLE_EQ(s.Latitud, 40.3);

  // NULL route keeps the route code, NULL reference gives an empty text,
  // missing coordinate columns keep their values.
  s.LeerCampos(&Abrir("SELECT * FROM SUBCUENTA WHERE NUMERO = 4"));
  EXPECT_EQ(s.Numero, 4);
  EXPECT_EQ(s.Ruta->Codigo, "R2");
  EXPECT_EQ(s.Referencia, "");
  EXPECT_EQ(s.Observaciones, "");
  EXPECT_DOUBLE_EQ(s.Longitud, -3.73);
}

// The number decides the owner: a row with NUMERO puts customer 25 in a new sub-account and leaves
// the vehicle's customer at 0, and a row without it puts 25 in the vehicle.
TEST_F(AutomovilDbTest, AutomovilLeerCamposSplitsCustomerAndSubAccount) {
  struct Caso {
    std::string sql;
    bool conSubcuenta;
    int32_t clienteVehiculo;
    std::string modelo;
  };
  const std::vector<Caso> casos = {
      {"SELECT A.*, S.DESCRIPCION, S.RUTA_ FROM AUTOMOVIL A JOIN SUBCUENTA S ON "
       "S.CLIENTE_ = A.CLIENTE_ AND S.NUMERO = A.NUMERO WHERE MATRICULA_ = '1111AAA'",
       true, 0, "Furgoneta"},
      {"SELECT * FROM AUTOMOVIL WHERE MATRICULA_ = '2222BBB'", false, 25, "Turismo"},
      {"SELECT * FROM AUTOMOVIL WHERE MATRICULA_ = '3333CCC'", false, 0, "Moto"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.sql);
    TAutomovil v;
    v.Subcuenta = std::make_unique<TSubcuenta>();  // freed by every read
    // Customer 99 must disappear in all three cases, including the row whose customer is NULL, so
    // the reader has to write 0 and not skip the field.
    v.Cliente->SetCliente(99);
    v.LeerCampos(&Abrir(caso.sql));
    EXPECT_EQ(v.Modelo, caso.modelo);
    EXPECT_EQ(v.Cliente->CLIENTE_, caso.clienteVehiculo);
    EXPECT_EQ(v.Subcuenta != nullptr, caso.conSubcuenta);
    EXPECT_EQ(v.Nuevo, 0);
    EXPECT_EQ(v.Actualizado, 1);
    if (v.Subcuenta) {
      EXPECT_EQ(v.Subcuenta->Cliente->CLIENTE_, 25);
      EXPECT_EQ(v.Subcuenta->Numero, 3);
      EXPECT_EQ(v.Subcuenta->Descripcion, "Tienda 3");
      EXPECT_EQ(v.Subcuenta->Ruta->Codigo, "R2");
      EXPECT_EQ(v.Matricula, "1111AAA");
      EXPECT_EQ(v.Bastidor, "VF1");
      EXPECT_EQ(v.FechaCompra, qv::EncodeDate(2024, 1, 15));
      EXPECT_EQ(v.FechaFinGarantia, qv::EncodeDate(2026, 1, 15));
      EXPECT_EQ(v.TextoGarantia, "Dos años");
      EXPECT_EQ(v.Aseguradora, "Mapfre");
      EXPECT_EQ(v.AgenteSeg, "Ana");
      EXPECT_EQ(v.TlfSeg, "900");
      EXPECT_EQ(v.FaxSeg, "901");
      EXPECT_EQ(v.EmailSeg, "seg@x.es");
    }
  }
}

TEST_F(AutomovilDbTest, AutomovilLeerCamposKeepsWhatTheRowLacks) {
  TAutomovil v;
  LlenarAutomovil(v);
  v.Subcuenta = std::make_unique<TSubcuenta>();
  v.LeerCampos(&Abrir("SELECT MATRICULA_, MODELO FROM AUTOMOVIL WHERE MATRICULA_ = '3333CCC'"));
  EXPECT_EQ(v.Matricula, "3333CCC");
  EXPECT_EQ(v.Modelo, "Moto");
  EXPECT_EQ(v.Subcuenta, nullptr);
  // The owner is an exception to keeping what the row lacks. Without the owner columns the
  // customer goes to 0 and the sub-account is freed, while fields such as Bastidor and FechaCompra
  // stay.
  EXPECT_EQ(v.Cliente->CLIENTE_, 0);
  EXPECT_EQ(v.Bastidor, "VIN");
  EXPECT_EQ(v.FechaCompra, 45000);
  EXPECT_EQ(v.Aseguradora, "Seguros");
}

TEST_F(AutomovilDbTest, RutaLeerCamposReadsWhatThereIs) {
  db.Exec("INSERT INTO RUTA (RUTA_, DESCRIPCION_RUTA) VALUES ('R9', 'Sur')");
  TRuta r;
  r.LeerCampos(&Abrir("SELECT * FROM RUTA"));
  EXPECT_EQ(r.Codigo, "R9");
  EXPECT_EQ(r.Nombre, "Sur");
  EXPECT_EQ(r.Actualizado, 1);
  EXPECT_EQ(r.Nuevo, 0);
  // A customer row carries the route code alone.
  r.LeerCampos(&Abrir("SELECT RUTA_ FROM SUBCUENTA WHERE NUMERO = 3"));
  EXPECT_EQ(r.Codigo, "R2");
  // The code is now R2 but the name still belongs to R9. After reading a row that carries the code
  // alone, the name cannot be relied on.
  EXPECT_EQ(r.Nombre, "Sur");
}


// Saves one vehicle for each mix of owner and date, then reads the row back to see which columns
// were bound as NULL.
TEST_F(AutomovilDbTest, SaveBindsTheOwnerAndTheDatesByTheirRules) {
  struct Caso {
    std::string matricula;
    bool conSubcuenta;
    int32_t cliente;       // vehicle's customer, or the sub-account's
    double fechaCompra;
    bool clienteNulo;
    bool numeroNulo;
    bool fechaNula;
  };
  // The purchase date loses its time of day, and a result of 0 is stored as NULL. So 45000.5 is
  // stored as 45000, while 0.75 and -0.5 both come down to 0 and are stored as NULL.
  const std::vector<Caso> casos = {
      {"A1", true, 25, 45000.5, false, false, false},
      {"A2", true, 0, 0, false, false, true},  // a sub-account binds its codes also when 0
      {"A3", false, 25, 0.75, false, true, true},
      {"A4", false, 0, -0.5, true, true, true},
  };
  auto sql = db.NewSQL();
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.matricula);
    TAutomovil v;
    // This also sets the vehicle's own customer to 8. With a sub-account the stored code must be
    // the sub-account's, 25 or 0, and never this 8.
    LlenarAutomovil(v);
    v.Matricula = caso.matricula;
    v.FechaCompra = caso.fechaCompra;
    if (caso.conSubcuenta) {
      v.Subcuenta = std::make_unique<TSubcuenta>();
      v.Subcuenta->Cliente->SetCliente(caso.cliente);
      v.Subcuenta->SetNumero(3);
    } else {
      v.Cliente->SetCliente(caso.cliente);
    }
    EXPECT_EQ(v.Save(sql.get()), 1);
    EXPECT_EQ(v.Nuevo, 0);
    // Save leaves Actualizado at 0, whereas Consulta and Update leave it at 1, so the flag does
    // not simply mean "stored".
    EXPECT_EQ(v.Actualizado, 0);
    EXPECT_FALSE(sql->Open());
    auto& fila = Abrir("SELECT * FROM AUTOMOVIL WHERE MATRICULA_ = '" + caso.matricula + "'");
    EXPECT_EQ(fila.FieldByName("CLIENTE_").IsNull(), caso.clienteNulo);
    if (!caso.clienteNulo) {
      EXPECT_EQ(fila.FieldByName("CLIENTE_").AsInteger(), caso.cliente);
    }
    EXPECT_EQ(fila.FieldByName("NUMERO").IsNull(), caso.numeroNulo);
    if (!caso.numeroNulo) {
      EXPECT_EQ(fila.FieldByName("NUMERO").AsInteger(), 3);
    }
    EXPECT_EQ(fila.FieldByName("FECHACOMPRA").IsNull(), caso.fechaNula);
    if (!caso.fechaNula) {
      EXPECT_EQ(fila.FieldByName("FECHACOMPRA").AsDateTime(), 45000);
    }
    EXPECT_EQ(fila.FieldByName("FECHA_FIN_GARANTIA").AsDateTime(), 45002);
    EXPECT_EQ(fila.FieldByName("TEXTO_GARANTIA").AsString(), "dos anos");
    EXPECT_EQ(fila.FieldByName("EMAIL_SEG").AsString(), "s@s");
  }
  // Plate A1 was stored by the first case, so a second insert breaks the key and must raise
  // instead of returning 0.
  TAutomovil repetido;
  repetido.Matricula = "A1";
  EXPECT_THROW(repetido.Save(sql.get()), qv::Exception);
}

TEST_F(AutomovilDbTest, ConsultaLoadsThePlateAndAMissChangesNothing) {
  auto q = db.NewQuery();
  TAutomovil v;
  v.Matricula = "1111AAA";
  // A leftover customer has to be cleared by the load, because the plate found belongs to a
  // sub-account.
  v.Cliente->SetCliente(99);
  ASSERT_EQ(v.Consulta(q.get()), 1);
  // The query is closed again once the vehicle is loaded, so the caller can use it for the next
  // statement straight away.
  EXPECT_FALSE(q->Active());
  EXPECT_EQ(v.Modelo, "Furgoneta");
  EXPECT_EQ(v.TextoGarantia, "Dos años");
  EXPECT_EQ(v.FechaIniGarantia, qv::EncodeDate(2024, 1, 15));
  ASSERT_NE(v.Subcuenta, nullptr);
  EXPECT_EQ(v.Subcuenta->Cliente->CLIENTE_, 25);
  EXPECT_EQ(v.Subcuenta->Numero, 3);
  EXPECT_EQ(v.Cliente->CLIENTE_, 0);
  EXPECT_EQ(v.Nuevo, 0);
  EXPECT_EQ(v.Actualizado, 1);

  // Filled beforehand so that a miss can be seen to leave model, customer and the Nuevo flag
  // alone.
  TAutomovil falta;
  LlenarAutomovil(falta);
  falta.Matricula = "NO";
  EXPECT_EQ(falta.Consulta(q.get()), 0);
  EXPECT_EQ(falta.Modelo, "Modelo");
  EXPECT_EQ(falta.Cliente->CLIENTE_, 8);
  EXPECT_EQ(falta.Nuevo, 1);
}

TEST_F(AutomovilDbTest, UpdateRewritesAllButThePlateAndSendsDatesAsTheyAre) {
  auto q = db.NewQuery();
  auto sql = db.NewSQL();
  TAutomovil v;
  v.Matricula = "1111AAA";
  ASSERT_EQ(v.Consulta(q.get()), 1);
  // The vehicle moves from the sub-account to the customer alone.
  v.Subcuenta.reset();
  v.Cliente->SetCliente(25);
  v.Modelo = "Camion";
  v.FechaCompra = 0;
  v.TextoGarantia = "Tres años";
  EXPECT_EQ(v.Update(sql.get()), 1);
  EXPECT_EQ(v.Actualizado, 1);
  EXPECT_EQ(v.Nuevo, 0);
  auto& fila = Abrir("SELECT * FROM AUTOMOVIL WHERE MATRICULA_ = '1111AAA'");
  EXPECT_EQ(fila.FieldByName("MODELO").AsString(), "Camion");
  EXPECT_EQ(fila.FieldByName("CLIENTE_").AsInteger(), 25);
  EXPECT_TRUE(fila.FieldByName("NUMERO").IsNull());
  // Unlike Save, Update does not turn a zero date into NULL: the column ends up holding day 0.
  EXPECT_FALSE(fila.FieldByName("FECHACOMPRA").IsNull());
  EXPECT_EQ(fila.FieldByName("FECHACOMPRA").AsDateTime(), 0);
  EXPECT_EQ(fila.FieldByName("FECHA_FIN_GARANTIA").AsDateTime(), qv::EncodeDate(2026, 1, 15));
  EXPECT_EQ(fila.FieldByName("TEXTO_GARANTIA").AsString(), "Tres años");
  EXPECT_EQ(fila.FieldByName("ASEGURADORA").AsString(), "Mapfre");

  TAutomovil nadie;
  nadie.Matricula = "NO";
  // An unknown plate changes no rows and returns 0. The count of 3 shows that Update does not
  // insert the missing vehicle.
  EXPECT_EQ(nadie.Update(sql.get()), 0);
  EXPECT_EQ(db.Count("AUTOMOVIL"), 3);
}

TEST_F(AutomovilDbTest, VehicleExisteAndEliminarUseThePlate) {
  auto q = db.NewQuery();
  auto sql = db.NewSQL();
  TAutomovil v;
  v.Matricula = "2222BBB";
  EXPECT_TRUE(v.Existe(q.get()));
  EXPECT_EQ(v.Eliminar(sql.get()), 1);
  EXPECT_FALSE(v.Existe(q.get()));
  // Deleting a plate that is already gone is not an error; it returns 0, just as Update does.
  EXPECT_EQ(v.Eliminar(sql.get()), 0);
  EXPECT_EQ(db.Count("AUTOMOVIL"), 2);
}

// Follows one route through insert, load, change and deletion. It uses a second object for the
// load, so the name found there can only come from the table.
TEST_F(AutomovilDbTest, RutaWritesLoadsAndDeletes) {
  auto q = db.NewQuery();
  auto sql = db.NewSQL();
  TRuta r;
  r.SetCodigo("R1");
  r.Nombre = "Norte";
  EXPECT_EQ(r.Save(sql.get()), 1);
  EXPECT_EQ(r.Nuevo, 0);
  EXPECT_EQ(r.Actualizado, 0);
  EXPECT_THROW(r.Save(sql.get()), qv::Exception);

  TRuta l;
  l.SetCodigo("R1");
  ASSERT_EQ(l.Consulta(q.get()), 1);
  EXPECT_FALSE(q->Active());
  EXPECT_EQ(l.Nombre, "Norte");
  EXPECT_EQ(l.Actualizado, 1);
  EXPECT_EQ(l.Nuevo, 0);

  l.Nombre = "Norte y costa";
  EXPECT_EQ(l.Update(sql.get()), 1);
  EXPECT_EQ(l.Actualizado, 1);
  EXPECT_EQ(Abrir("SELECT DESCRIPCION_RUTA FROM RUTA WHERE RUTA_ = 'R1'")
                .FieldByName("DESCRIPCION_RUTA")
                .AsString(),
            "Norte y costa");

  // The next free code comes from the text-key scan.
  TRuta nueva;
  nueva.SetCodigo("R1");
  // R1 is the only stored route, so the next code keeps the letter and raises the number, giving
  // R2.
  EXPECT_EQ(nueva.NuevoCodigo(q.get()).ToString(), "R2");

  TRuta falta;
  falta.SetCodigo("R7");
  falta.Nombre = "previo";
  EXPECT_EQ(falta.Consulta(q.get()), 0);
  // Like a vehicle, a route that is not found keeps the values it had before the call.
  EXPECT_EQ(falta.Nombre, "previo");
  EXPECT_FALSE(falta.Existe(q.get()));
  EXPECT_EQ(falta.Update(sql.get()), 0);
  EXPECT_EQ(falta.Eliminar(sql.get()), 0);

  EXPECT_TRUE(l.Existe(q.get()));
  // Set to 1 on purpose: Eliminar must bring both flags to 0, and Nuevo was already 0 after the
  // load.
  l.SetNuevo(1);
  EXPECT_EQ(l.Eliminar(sql.get()), 1);
  EXPECT_EQ(l.Nuevo, 0);
  EXPECT_EQ(l.Actualizado, 0);
  EXPECT_EQ(db.Count("RUTA"), 0);
}

}  // namespace
}  // namespace qv::business::testing
