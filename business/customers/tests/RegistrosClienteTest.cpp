// Shipping addresses, contacts, customer groups, e-invoice centres and
// loyalty card type details: defaults, clearing, copies and row readers.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/Pais.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/commercial/TipoTarjetaFidelizacion.h"
#include "business/customers/CentrosAdministrativos.h"
#include "business/customers/Cliente.h"
#include "business/customers/Contacto.h"
#include "business/customers/DetalleTjtaFidelizacion.h"
#include "business/customers/DireccionEnvio.h"
#include "business/customers/GrupoCliente.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exception.h"

namespace qv::business::testing {
namespace {

using RegistrosDbTest = CatalogueDbTest;

// ---- shipping addresses ----

void LlenarDireccion(TDireccionEnvio& d, const std::string& s) {
  // Each text joins its own prefix to the suffix, so with "x" the street is "Dir x" and the site
  // is "Obra x". No two fields hold the same value, and a copy or reader that mixes up two of them
  // fails a check.
  d.ENVIO_Direccion = "Dir " + s;
  d.ENVIO_Poblacion = "Pob " + s;
  d.ENVIO_Provincia = "Prov " + s;
  d.ENVIO_CPostal = "CP " + s;
  d.ENVIO_Pais = "Pais " + s;
  d.ENVIO_Telefono1 = "T1 " + s;
  d.ENVIO_Telefono2 = "T2 " + s;
  d.ENVIO_Fax = "Fax " + s;
  d.ENVIO_Email = "Mail " + s;
  d.ENVIO_Obra = "Obra " + s;
  d.Provincia->SetCodigo(28);
  d.Provincia->Nombre = "Madrid";
  d.Provincia->Autonomia = 13;
  d.Provincia->NutIII = "ES300";
  // The province carries a country of its own, apart from the address's country. Giving them 250
  // and 620 lets a test tell which of the two a copy or a reader has touched, and both differ from
  // the default 724.
  d.Provincia->Pais->SetCodigo(250);
  d.Pais->SetCodigo(620);
  d.Pais->SetNombre("Portugal");
}

// Empty does not mean zero throughout: the texts are blank and the province code is 0, but the
// country falls back to 724, España. The province's own country is not looked at here.
void ExpectDireccionVacia(const TDireccionEnvio& d) {
  // Pointers let one loop cover the ten texts without copying them. A failure shows the unexpected
  // value but not the field it came from.
  for (const std::string* s : {&d.ENVIO_Direccion, &d.ENVIO_Poblacion, &d.ENVIO_Provincia,
                               &d.ENVIO_CPostal, &d.ENVIO_Pais, &d.ENVIO_Telefono1,
                               &d.ENVIO_Telefono2, &d.ENVIO_Fax, &d.ENVIO_Email, &d.ENVIO_Obra}) {
    EXPECT_EQ(*s, "");
  }
  EXPECT_EQ(d.Provincia->Codigo, 0);
  EXPECT_EQ(d.Provincia->Nombre, "");
  EXPECT_EQ(d.Pais->Codigo, 724);
  EXPECT_EQ(d.Pais->Nombre, "España");
}

TEST(DireccionEnvioTest, NewAndClearedAddressesAreEmptyAndKeepTheirCustomer) {
  TDireccionEnvio d;
  ExpectDireccionVacia(d);
  EXPECT_EQ(d.Cliente, nullptr);

  TCliente cliente;
  // The customer lives on the test's stack and the address holds a plain pointer to it, so an
  // address must not delete its customer.
  d.Cliente = &cliente;
  // Every checked field is first moved off its default, the country from 724 to 620 included.
  // Otherwise the check after Limpiar would pass even if it did nothing.
  LlenarDireccion(d, "a");
  // The five setters write over the "a" texts of the same fields, so "Dir a" becomes "Calle 1".
  // The checks read the public members directly to show that a setter and its member are the same
  // storage.
  d.SetDireccion("Calle 1");
  d.SetPoblacion("Soria");
  d.SetCPostal("42001");
  d.SetTelefono1("111");
  d.SetTelefono2("222");
  EXPECT_EQ(d.ENVIO_Direccion, "Calle 1");
  EXPECT_EQ(d.ENVIO_Poblacion, "Soria");
  EXPECT_EQ(d.ENVIO_CPostal, "42001");
  EXPECT_EQ(d.ENVIO_Telefono1, "111");
  EXPECT_EQ(d.ENVIO_Telefono2, "222");
  d.Limpiar();
  ExpectDireccionVacia(d);
  // Limpiar empties the contents but keeps the link to the owner, so a cleared address still
  // belongs to its customer.
  EXPECT_EQ(d.Cliente, &cliente);
}

TEST(DireccionEnvioTest, CopyTakesTextsProvinceAndCountryButNotTheCustomer) {
  TCliente a, b;
  TDireccionEnvio origen, destino;
  origen.Cliente = &a;
  destino.Cliente = &b;
  LlenarDireccion(origen, "x");
  // The source's province has country 250 here and the target gets 33, so the value left after the
  // assignment tells whether the nested country was carried over.
  destino.Provincia->Pais->SetCodigo(33);
  destino = origen;
  EXPECT_EQ(destino.ENVIO_Direccion, "Dir x");
  EXPECT_EQ(destino.ENVIO_Obra, "Obra x");
  EXPECT_EQ(destino.ENVIO_Email, "Mail x");
  EXPECT_EQ(destino.Provincia->Codigo, 28);
  EXPECT_EQ(destino.Provincia->Nombre, "Madrid");
  EXPECT_EQ(destino.Provincia->Autonomia, 13);
  EXPECT_EQ(destino.Provincia->NutIII, "ES300");
  EXPECT_EQ(destino.Provincia->Pais->Codigo, 33);  // the province's own country is not copied
  EXPECT_EQ(destino.Pais->Codigo, 620);
  EXPECT_EQ(destino.Pais->Nombre, "Portugal");
  // The owner is part of where an address sits, not of what it says. Assigning one customer's
  // address to another's must leave the target with its own customer.
  EXPECT_EQ(destino.Cliente, &b);
}

TEST_F(RegistrosDbTest, AddressReadsItsRowAndLeavesMissingColumns) {
  // The row holds the province and the country twice, as free text in ENVIO_PROVINCIA and
  // ENVIO_PAIS and as codes in PROVINCIA_ and PAIS_. The reader fills the texts and the linked
  // objects separately.
  db.Exec(
      "INSERT INTO DIRECCIONENVIO (CLIENTE_, NUMERO, ENVIO_DIRECCION, ENVIO_POBLACION, "
      "ENVIO_PROVINCIA, ENVIO_CPOSTAL, ENVIO_PAIS, ENVIO_TELEFONO1, ENVIO_TELEFONO2, ENVIO_FAX, "
      "ENVIO_EMAIL, ENVIO_OBRA, PROVINCIA_, PAIS_) VALUES (2, 4, 'Polígono Sur 3', 'Getafe', "
      "'Madrid', '28901', 'España', '910000001', '910000002', '910000003', 'obra@example.es', "
      "'Nave 7', 28, 724)");
  TDireccionEnvio d;
  // A marker that the row cannot supply: if the reader loaded the province's name along with its
  // code, "kept" would be gone.
  d.Provincia->Nombre = "kept";
  d.LeerCampos(&Abrir("SELECT * FROM DIRECCIONENVIO WHERE CLIENTE_ = 2"));
  EXPECT_EQ(d.ENVIO_Direccion, "Polígono Sur 3");
  EXPECT_EQ(d.ENVIO_Poblacion, "Getafe");
  EXPECT_EQ(d.ENVIO_Provincia, "Madrid");
  EXPECT_EQ(d.ENVIO_CPostal, "28901");
  EXPECT_EQ(d.ENVIO_Pais, "España");
  EXPECT_EQ(d.ENVIO_Telefono1, "910000001");
  EXPECT_EQ(d.ENVIO_Telefono2, "910000002");
  EXPECT_EQ(d.ENVIO_Fax, "910000003");
  EXPECT_EQ(d.ENVIO_Email, "obra@example.es");
  EXPECT_EQ(d.ENVIO_Obra, "Nave 7");
  EXPECT_EQ(d.Provincia->Codigo, 28);
  EXPECT_EQ(d.Provincia->Nombre, "kept");  // names are not read
  // The row has one country code, and the reader gives it to both the address's country and the
  // province's own.
  EXPECT_EQ(d.Provincia->Pais->Codigo, 724);
  EXPECT_EQ(d.Pais->Codigo, 724);
  // The row does hold CLIENTE_ 2, but the reader does not turn it into a customer link; setting
  // the owner is left to the caller.
  EXPECT_EQ(d.Cliente, nullptr);

  // The object starts full and the query returns two columns. Texts and province code have no
  // column and stay, while PAIS_ moves the address's country from 620 to 724 and the province's
  // own from 250 to 724.
  TDireccionEnvio parcial;
  LlenarDireccion(parcial, "p");
  parcial.LeerCampos(&Abrir("SELECT NUMERO, PAIS_ FROM DIRECCIONENVIO WHERE CLIENTE_ = 2"));
  EXPECT_EQ(parcial.ENVIO_Direccion, "Dir p");
  EXPECT_EQ(parcial.ENVIO_Obra, "Obra p");
  EXPECT_EQ(parcial.Provincia->Codigo, 28);
  EXPECT_EQ(parcial.Pais->Codigo, 724);
  EXPECT_EQ(parcial.Provincia->Pais->Codigo, 724);

  // The text 'x' cannot become a province code, so the reader throws. The street is already set by
  // then: a failed read leaves the object partly filled, and a caller that catches the exception
  // must not take it for unchanged. RDB$DATABASE is Firebird's one-row system table, handy for
  // selecting constants.
  TDireccionEnvio mala;
  EXPECT_THROW(mala.LeerCampos(&Abrir("SELECT 'calle' AS ENVIO_DIRECCION, 'x' AS PROVINCIA_ "
                                      "FROM RDB$DATABASE")),
               qv::Exception);
  EXPECT_EQ(mala.ENVIO_Direccion, "calle");
}

// ---- contacts ----

TEST(ContactoTest, NewContactsAndCopiesKeepTheOwnerCode) {
  // A fresh contact has number 0, owner 0 and blank texts, yet its country is already 724, as with
  // addresses.
  TContactoCliente c;
  EXPECT_EQ(c.NUMEROCONT_, 0);
  EXPECT_EQ(c.CLIENTE_, 0);
  EXPECT_EQ(c.CONTACTO_NOMBRE, "");
  EXPECT_EQ(c.Provincia->Codigo, 0);
  EXPECT_EQ(c.Pais->Codigo, 724);
  TContactoProveedor p;
  EXPECT_EQ(p.PROVEEDOR_, 0);

  TContactoCliente origen;
  origen.CLIENTE_ = 99;
  origen.NUMEROCONT_ = 3;
  origen.CONTACTO_NOMBRE = "Ana";
  origen.CONTACTO_NIF = "1A";
  origen.CONTACTO_CPOSTAL = "28001";
  origen.CONTACTO_DIRECCION = "Calle";
  origen.CONTACTO_POBLACION = "Madrid";
  origen.CONTACTO_PROVINCIA = "Madrid";
  // The country text and the country object are set to disagree on purpose, España against
  // Francia. Both must arrive as they are, which shows that neither is derived from the other.
  origen.CONTACTO_PAIS = "España";
  origen.CONTACTO_TELEFONO1 = "1";
  origen.CONTACTO_TELEFONO2 = "2";
  origen.CONTACTO_EMAIL = "a@b";
  origen.CONTACTO_FAX = "3";
  origen.Provincia->SetCodigo(28);
  origen.Provincia->Nombre = "Madrid";
  origen.Pais->SetCodigo(250);
  origen.Pais->SetNombre("Francia");

  TContactoCliente destino;
  // The target's owner 12 differs from the source's 99, so the check after the assignment shows
  // which one survived. The contact number, unlike the owner, does travel: it becomes 3.
  destino.CLIENTE_ = 12;
  destino = origen;
  EXPECT_EQ(destino.CLIENTE_, 12);
  EXPECT_EQ(destino.NUMEROCONT_, 3);
  EXPECT_EQ(destino.CONTACTO_NOMBRE, "Ana");
  EXPECT_EQ(destino.CONTACTO_FAX, "3");
  EXPECT_EQ(destino.CONTACTO_PAIS, "España");
  EXPECT_EQ(destino.Provincia->Nombre, "Madrid");
  EXPECT_EQ(destino.Pais->Nombre, "Francia");

  // A customer's contact copied into a supplier's through the base.
  TContactoProveedor deProveedor;
  deProveedor.PROVEEDOR_ = 5;
  // The cast picks the assignment of the shared base, since the two contact types are different
  // classes. The shared fields cross over and the supplier code 5, which belongs to the derived
  // part, is out of its reach.
  static_cast<TContacto&>(deProveedor) = origen;
  EXPECT_EQ(deProveedor.PROVEEDOR_, 5);
  EXPECT_EQ(deProveedor.CONTACTO_EMAIL, "a@b");
}

TEST_F(RegistrosDbTest, ContactReadsItsRowThroughTheVirtualReader) {
  db.Exec(
      "INSERT INTO CONTACTOCLI (CLIENTE_, NUMEROCONT_, CONTACTO_NOMBRE, CONTACTO_NIF, "
      "CONTACTO_DIRECCION, CONTACTO_POBLACION, CONTACTO_PROVINCIA, CONTACTO_CPOSTAL, "
      "CONTACTO_PAIS, CONTACTO_TELEFONO1, CONTACTO_TELEFONO2, CONTACTO_FAX, CONTACTO_EMAIL, "
      "PROVINCIA_, PAIS_) VALUES (2, 5, 'Marta Ruiz', '11111111H', 'Av. 1', 'Lyon', 'Rhône', "
      "'69001', 'Francia', '600', '601', '602', 'marta@example.fr', 0, 250)");
  // This row leaves most text columns null; the query further down does not select them.
  db.Exec(
      "INSERT INTO CONTACTOPROV (PROVEEDOR_, NUMEROCONT_, CONTACTO_NOMBRE, PROVINCIA_, PAIS_) "
      "VALUES ('P1', 2, 'Luis', 46, 724)");

  // The object is held through its base type, so the call below reaches the reader the way code
  // that knows just TContacto would.
  std::unique_ptr<TContacto> c = std::make_unique<TContactoCliente>();
  c->LeerCampos(&Abrir("SELECT * FROM CONTACTOCLI"));
  EXPECT_EQ(c->NUMEROCONT_, 5);
  EXPECT_EQ(c->CONTACTO_NOMBRE, "Marta Ruiz");
  EXPECT_EQ(c->CONTACTO_NIF, "11111111H");
  EXPECT_EQ(c->CONTACTO_DIRECCION, "Av. 1");
  EXPECT_EQ(c->CONTACTO_POBLACION, "Lyon");
  EXPECT_EQ(c->CONTACTO_PROVINCIA, "Rhône");
  EXPECT_EQ(c->CONTACTO_CPOSTAL, "69001");
  EXPECT_EQ(c->CONTACTO_PAIS, "Francia");
  EXPECT_EQ(c->CONTACTO_TELEFONO1, "600");
  EXPECT_EQ(c->CONTACTO_TELEFONO2, "601");
  EXPECT_EQ(c->CONTACTO_FAX, "602");
  EXPECT_EQ(c->CONTACTO_EMAIL, "marta@example.fr");
  // Province 0 with country 250 is a valid pair: a contact abroad has no province code, and the
  // province's own country still takes the row's country.
  EXPECT_EQ(c->Provincia->Codigo, 0);
  EXPECT_EQ(c->Provincia->Pais->Codigo, 250);
  EXPECT_EQ(c->Pais->Codigo, 250);
  EXPECT_EQ(static_cast<TContactoCliente*>(c.get())->CLIENTE_, 0);  // the owner code is not read

  TContactoProveedor p;
  // The supplier query selects three columns. The stored contact number 2 is not among them, so
  // the member stays at 0, the e-mail keeps its marker and the country keeps the default 724.
  p.CONTACTO_EMAIL = "kept";
  p.LeerCampos(&Abrir("SELECT PROVEEDOR_, CONTACTO_NOMBRE, PROVINCIA_ FROM CONTACTOPROV"));
  EXPECT_EQ(p.NUMEROCONT_, 0);  // no NUMEROCONT_ column
  EXPECT_EQ(p.CONTACTO_NOMBRE, "Luis");
  EXPECT_EQ(p.CONTACTO_EMAIL, "kept");
  EXPECT_EQ(p.Provincia->Codigo, 46);
  EXPECT_EQ(p.Pais->Codigo, 724);
}

// ---- customer groups ----

TEST_F(RegistrosDbTest, GroupDefaultsCopyAndReader) {
  // The first checks fix the table name, the key column and the code length of 8 that the group
  // declares about itself. The key is text, hence ClaveNumerica 0.
  TGrupoCliente g;
  EXPECT_EQ(g.Tabla, "GRUPO_CLIENTE");
  EXPECT_EQ(g.CamposClave, "GRUPO_CLIENTE_");
  EXPECT_EQ(g.ClaveNumerica, 0);
  EXPECT_EQ(g.LongitudCodigo, 8);
  EXPECT_EQ(g.NombreObjeto, "");
  EXPECT_EQ(g.CodigoObjeto, "");
  EXPECT_EQ(g.GetDescripcion(), "");

  // The values are given by position, so this insert depends on the column order of the table:
  // code, description, remarks.
  db.Exec("INSERT INTO GRUPO_CLIENTE VALUES ('MAYOR', 'Mayoristas', 'Pagan a 60 días')");
  g.LeerCampos(&Abrir("SELECT * FROM GRUPO_CLIENTE"));
  EXPECT_EQ(g.GRUPO_CLIENTE_, "MAYOR");
  EXPECT_EQ(g.DESC_GRUPO_CLIENTE, "Mayoristas");
  EXPECT_EQ(g.OBS_GRUPO_CLIENTE, "Pagan a 60 días");
  EXPECT_EQ(g.GetClave().ToString(), "MAYOR");
  EXPECT_EQ(g.GetDescripcion(), "Mayoristas");
  // Reading a row also moves the state flags: the object now counts as stored and up to date, not
  // as new.
  EXPECT_EQ(g.Actualizado, 1);
  EXPECT_EQ(g.Nuevo, 0);

  // With the code column alone, the description and the remarks keep what they had; a missing
  // column does not blank its field.
  TGrupoCliente solo;
  solo.DESC_GRUPO_CLIENTE = "kept";
  solo.OBS_GRUPO_CLIENTE = "kept too";
  solo.LeerCampos(&Abrir("SELECT GRUPO_CLIENTE_ FROM GRUPO_CLIENTE"));
  EXPECT_EQ(solo.GRUPO_CLIENTE_, "MAYOR");
  EXPECT_EQ(solo.DESC_GRUPO_CLIENTE, "kept");
  EXPECT_EQ(solo.OBS_GRUPO_CLIENTE, "kept too");

  TGrupoCliente copia;
  // The target is given the flags of a stored record first, and they still read 0 and 1 after the
  // assignment.
  copia.SetNuevo(0);
  copia.SetActualizado(1);
  copia = g;
  EXPECT_EQ(copia.GRUPO_CLIENTE_, "MAYOR");
  EXPECT_EQ(copia.OBS_GRUPO_CLIENTE, "Pagan a 60 días");
  EXPECT_EQ(copia.Nuevo, 0);
  EXPECT_EQ(copia.Actualizado, 1);

  // The generic key setter takes a Variant and writes it to the group's code, the counterpart of
  // GetClave above.
  copia.SetClave(Variant("OTRO"));
  EXPECT_EQ(copia.GRUPO_CLIENTE_, "OTRO");
  copia.Limpiar();
  EXPECT_EQ(copia.GRUPO_CLIENTE_, "");
  EXPECT_EQ(copia.DESC_GRUPO_CLIENTE, "");
  EXPECT_EQ(copia.OBS_GRUPO_CLIENTE, "");
  // Clearing turns the object back into a new record: Nuevo goes from 0 to 1 and Actualizado from
  // 1 to 0, besides the blank texts.
  EXPECT_EQ(copia.Nuevo, 1);
  EXPECT_EQ(copia.Actualizado, 0);
}

// ---- e-invoice centres ----

TEST_F(RegistrosDbTest, CentresClearCopyAndReadTheirThreeUnits) {
  TCentrosAdministrativos c;
  EXPECT_EQ(c.Tabla, "FACE_CENTROS_ADMINISTRATIVOS");
  // The key is made of three columns, joined with semicolons in one string: a centre is identified
  // by its three unit codes together.
  EXPECT_EQ(c.CamposClave, "OC_CODIGO;OG_CODIGO;UT_CODIGO");
  EXPECT_EQ(c.ClaveNumerica, 0);
  EXPECT_FALSE(c.NombreObjeto.empty());
  EXPECT_EQ(c.CodigoObjeto, "");

  // The values go by position, seven for each unit: code, name, street, town, postcode, province
  // and country. The units differ in every text, so a column read into the wrong unit is caught.
  db.Exec(
      "INSERT INTO FACE_CENTROS_ADMINISTRATIVOS VALUES ("
      "'OC1', 'Oficina contable', 'C/ Uno 1', 'Toledo', '45001', 45, 724, "
      "'OG1', 'Órgano gestor', 'C/ Dos 2', 'Cuenca', '16001', 16, 724, "
      "'UT1', 'Unidad tramitadora', 'C/ Tres 3', 'Lisboa', '1000', 0, 620)");
  c.LeerCampos(&Abrir("SELECT * FROM FACE_CENTROS_ADMINISTRATIVOS"));
  struct Caso {
    const char* nombre;
    // A reference, so the table shows the live member of c and not a copy. It is built after the
    // read and used before c is read again.
    const std::string& valor;
    const char* esperado;
  };
  const Caso casos[] = {
      {"OC_CODIGO", c.OC_CODIGO, "OC1"},         {"OC_NOMBRE", c.OC_NOMBRE, "Oficina contable"},
      {"OC_DIRECCION", c.OC_DIRECCION, "C/ Uno 1"}, {"OC_POBLACION", c.OC_POBLACION, "Toledo"},
      {"OC_CODPOSTAL", c.OC_CODPOSTAL, "45001"},  {"OG_CODIGO", c.OG_CODIGO, "OG1"},
      {"OG_NOMBRE", c.OG_NOMBRE, "Órgano gestor"}, {"OG_DIRECCION", c.OG_DIRECCION, "C/ Dos 2"},
      {"OG_POBLACION", c.OG_POBLACION, "Cuenca"},  {"OG_CODPOSTAL", c.OG_CODPOSTAL, "16001"},
      {"UT_CODIGO", c.UT_CODIGO, "UT1"},         {"UT_NOMBRE", c.UT_NOMBRE, "Unidad tramitadora"},
      {"UT_DIRECCION", c.UT_DIRECCION, "C/ Tres 3"}, {"UT_POBLACION", c.UT_POBLACION, "Lisboa"},
      {"UT_CODPOSTAL", c.UT_CODPOSTAL, "1000"},
  };
  // The column name is added to the message, since the loop would otherwise not say which of the
  // fifteen texts failed.
  for (const auto& k : casos) EXPECT_EQ(k.valor, k.esperado) << k.nombre;
  EXPECT_EQ(c.OC_Provincia->Codigo, 45);
  EXPECT_EQ(c.OG_Provincia->Codigo, 16);
  EXPECT_EQ(c.UT_Provincia->Codigo, 0);
  EXPECT_EQ(c.OC_Pais->Codigo, 724);
  EXPECT_EQ(c.UT_Pais->Codigo, 620);
  EXPECT_EQ(c.Actualizado, 1);
  EXPECT_EQ(c.Nuevo, 0);

  // A customer row carries the three codes only: the rest stays.
  db.Exec("INSERT INTO CLIENTE (CLIENTE_, OC_CODIGO, OG_CODIGO, UT_CODIGO) VALUES (2, 'A', 'B', 'C')");
  // The same reader is run over a row of another table. It finds the three code columns there and
  // replaces OC1, OG1 and UT1 with A, B and C; names, towns and countries have no column in that
  // row and keep their earlier values.
  c.LeerCampos(&Abrir("SELECT * FROM CLIENTE WHERE CLIENTE_ = 2"));
  EXPECT_EQ(c.OC_CODIGO, "A");
  EXPECT_EQ(c.OG_CODIGO, "B");
  EXPECT_EQ(c.UT_CODIGO, "C");
  EXPECT_EQ(c.OC_NOMBRE, "Oficina contable");
  EXPECT_EQ(c.UT_Pais->Codigo, 620);

  TCentrosAdministrativos copia;
  // A value that c does not give to its unit's province, so the check below shows that the
  // assignment skips the country inside a province.
  copia.UT_Provincia->Pais->SetCodigo(1);
  copia = c;
  EXPECT_EQ(copia.OG_NOMBRE, "Órgano gestor");
  EXPECT_EQ(copia.UT_CODPOSTAL, "1000");
  EXPECT_EQ(copia.OG_Provincia->Codigo, 16);
  EXPECT_EQ(copia.UT_Pais->Codigo, 620);
  EXPECT_EQ(copia.UT_Provincia->Pais->Codigo, 1);
  // The source had been read from a row, so its Nuevo is 0, while the target was fresh and stays
  // at 1.
  EXPECT_EQ(copia.Nuevo, 1);  // the base state is not copied

  copia.Limpiar();
  for (const std::string* s :
       {&copia.OC_CODIGO, &copia.OC_NOMBRE, &copia.OC_DIRECCION, &copia.OC_CODPOSTAL,
        &copia.OC_POBLACION, &copia.OG_CODIGO, &copia.OG_NOMBRE, &copia.OG_DIRECCION,
        &copia.OG_CODPOSTAL, &copia.OG_POBLACION, &copia.UT_CODIGO, &copia.UT_NOMBRE,
        &copia.UT_DIRECCION, &copia.UT_CODPOSTAL, &copia.UT_POBLACION}) {
    EXPECT_EQ(*s, "");
  }
  EXPECT_EQ(copia.OG_Provincia->Codigo, 0);
  // The third unit's country was 620 after the copy; clearing returns it to the default 724, not
  // to 0.
  EXPECT_EQ(copia.UT_Pais->Codigo, 724);
  EXPECT_EQ(copia.Nuevo, 1);
}

// ---- loyalty card type details ----

constexpr const char* kDetalles =
    "SELECT T.*, A.NOMBRE AS NOMBRE_ART, S.NOMBRE AS NOMBRE_SUBF, M.MARCA AS NOMBRE_MARCA "
    "FROM FIDE_DETALLE_TIPO_TARJETA T "
    "LEFT OUTER JOIN ARTICULO A ON A.ARTICULO_ = T.FIDE_TT_ARTICULO_ "
    "LEFT OUTER JOIN SUBFAMILIA S ON S.SUBFAMILIA_ = T.FIDE_TT_SUBFAMILIA_ "
    "LEFT OUTER JOIN MARCA M ON M.MARCA_ = T.FIDE_TT_MARCA_ ";

// The query adds three joined names under the aliases NOMBRE_ART, NOMBRE_SUBF and NOMBRE_MARCA.
// Row 1 points at an article, a subfamily and a brand; row 2 has nulls in their place and survives
// because the joins are outer.
TEST_F(RegistrosDbTest, DetailReadsTheCardTypeQueryRow) {
  // The brand's name is taken from the column MARCA, so the object must end up with "Montaraz" and
  // not with the description.
  db.Exec("INSERT INTO MARCA (MARCA_, MARCA, DESCRIPCION) VALUES ('1', 'Montaraz', 'Montaña')");
  db.Exec("INSERT INTO SUBFAMILIA (SUBFAMILIA_, NOMBRE) VALUES ('CAMI', 'Camisetas')");
  db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('CAM001', 'Camiseta técnica')");
  db.Exec(
      "INSERT INTO FIDE_DETALLE_TIPO_TARJETA VALUES (1, 'CAM001', 'CAMI', '1', '2024-03-15', "
      "'2024-04-30', 5, 10.5)");
  db.Exec("INSERT INTO FIDE_DETALLE_TIPO_TARJETA VALUES (2, NULL, NULL, NULL, NULL, NULL, 3, 7)");

  TDetalleTjtaFidelizacion d;
  EXPECT_EQ(d.Tabla, "");
  EXPECT_EQ(d.CamposClave, "");
  EXPECT_EQ(d.NombreObjeto, "");
  // The three linked objects do not exist until a row names them, so code that uses a detail has
  // to test for null first.
  EXPECT_EQ(d.Articulo, nullptr);
  EXPECT_EQ(d.SubFamilia, nullptr);
  EXPECT_EQ(d.Marca, nullptr);
  EXPECT_EQ(d.TipoTarjeta, nullptr);
  EXPECT_EQ(d.FIDE_TT_PTOS_ACUM, 0);
  EXPECT_EQ(d.FIDE_TT_IMP_ACUM, 0);

  d.LeerCampos(&Abrir(std::string(kDetalles) + "WHERE T.FIDE_TT_TIPO_ = 1"));
  // ASSERT instead of EXPECT, here and before the other two objects: the test must stop before the
  // next line follows a null pointer.
  ASSERT_NE(d.Articulo, nullptr);
  EXPECT_EQ(d.Articulo->Codigo, "CAM001");
  EXPECT_EQ(d.Articulo->Nombre, "Camiseta técnica");
  ASSERT_NE(d.SubFamilia, nullptr);
  EXPECT_EQ(d.SubFamilia->Codigo, "CAMI");
  EXPECT_EQ(d.SubFamilia->Nombre, "Camisetas");
  ASSERT_NE(d.Marca, nullptr);
  EXPECT_EQ(d.Marca->Codigo, "1");
  EXPECT_EQ(d.Marca->Nombre, "Montaraz");
  EXPECT_EQ(d.FIDE_TT_PTOS_ACUM, 5);
  EXPECT_DOUBLE_EQ(d.FIDE_TT_IMP_ACUM, 10.5);
  EXPECT_EQ(d.FIDE_TT_INICIO, qv::EncodeDate(2024, 3, 15));
  EXPECT_EQ(d.FIDE_TT_FIN, qv::EncodeDate(2024, 4, 30));
  EXPECT_EQ(d.Nuevo, 1);  // the flags are not touched
  EXPECT_EQ(d.Actualizado, 0);

  // Reading another row over it replaces what that row names and keeps the rest.
  TDetalleTjtaFidelizacion vacio;
  // Both dates start at 9 and 10 so that the 0 found after the read must come from the null
  // columns. A column that is present but null resets its field, unlike a column that is missing.
  vacio.SetInicio(9);
  vacio.SetFin(10);
  vacio.LeerCampos(&Abrir(std::string(kDetalles) + "WHERE T.FIDE_TT_TIPO_ = 2"));
  EXPECT_EQ(vacio.Articulo, nullptr);
  EXPECT_EQ(vacio.SubFamilia, nullptr);
  EXPECT_EQ(vacio.Marca, nullptr);
  EXPECT_EQ(vacio.FIDE_TT_PTOS_ACUM, 3);
  EXPECT_EQ(vacio.FIDE_TT_INICIO, 0);
  EXPECT_EQ(vacio.FIDE_TT_FIN, 0);
  d.LeerCampos(&Abrir(std::string(kDetalles) + "WHERE T.FIDE_TT_TIPO_ = 1"));
  ASSERT_NE(d.Articulo, nullptr);
  EXPECT_EQ(d.Articulo->Codigo, "CAM001");

  // Without NOMBRE_ART the read stops after the article's code.
  TDetalleTjtaFidelizacion corto;
  // The row does contain 5 points and an amount of 10.5. That 77 and 1.5 are still there
  // afterwards shows that the reader left before reaching them, without throwing.
  corto.SetPuntos(77);
  corto.SetImporte(1.5);
  corto.LeerCampos(&Abrir("SELECT * FROM FIDE_DETALLE_TIPO_TARJETA WHERE FIDE_TT_TIPO_ = 1"));
  ASSERT_NE(corto.Articulo, nullptr);
  EXPECT_EQ(corto.Articulo->Codigo, "CAM001");
  EXPECT_EQ(corto.Articulo->Nombre, "");
  EXPECT_EQ(corto.FIDE_TT_PTOS_ACUM, 77);
  EXPECT_DOUBLE_EQ(corto.FIDE_TT_IMP_ACUM, 1.5);
}

TEST(DetalleTjtaFidelizacionTest, CopyIsDeepAndLimpiarKeyAndDescriptionDoNothing) {
  TDetalleTjtaFidelizacion origen;
  origen.Articulo = std::make_unique<TArticulo>();
  origen.Articulo->SetCodigo("A1");
  origen.Articulo->SetNombre("Artículo");
  origen.SubFamilia = std::make_unique<TSubFamilia>();
  origen.SubFamilia->SetCodigo("SF");
  origen.SetPuntos(4);
  origen.SetImporte(20);
  origen.SetInicio(qv::EncodeDate(2024, 1, 1));
  origen.SetFin(qv::EncodeDate(2024, 12, 31));
  TTipoTarjetaFidelizacion tipo;
  // The card type is a plain pointer to an object on the stack: the detail refers to it and does
  // not own it, unlike the article, subfamily and brand.
  origen.TipoTarjeta = &tipo;

  TDetalleTjtaFidelizacion destino;
  // The target starts with a brand and the source has none, so the assignment has to drop the old
  // brand and not just skip it.
  destino.Marca = std::make_unique<TMarca>();
  destino.Marca->SetCodigo("M");
  destino.SetNuevo(0);
  destino = origen;
  ASSERT_NE(destino.Articulo, nullptr);
  // Different addresses with equal contents: the target gets objects of its own, so each detail
  // can be changed or destroyed without touching the other.
  EXPECT_NE(destino.Articulo.get(), origen.Articulo.get());
  EXPECT_EQ(destino.Articulo->Codigo, "A1");
  EXPECT_EQ(destino.Articulo->Nombre, "Artículo");
  ASSERT_NE(destino.SubFamilia, nullptr);
  EXPECT_NE(destino.SubFamilia.get(), origen.SubFamilia.get());
  EXPECT_EQ(destino.SubFamilia->Codigo, "SF");
  EXPECT_EQ(destino.Marca, nullptr);  // the source has no brand
  EXPECT_EQ(destino.FIDE_TT_PTOS_ACUM, 4);
  EXPECT_DOUBLE_EQ(destino.FIDE_TT_IMP_ACUM, 20);
  EXPECT_EQ(destino.FIDE_TT_INICIO, qv::EncodeDate(2024, 1, 1));
  EXPECT_EQ(destino.FIDE_TT_FIN, qv::EncodeDate(2024, 12, 31));
  // The source does have a card type, but the link is left behind, and so is the source's Nuevo:
  // the target keeps its own 0.
  EXPECT_EQ(destino.TipoTarjeta, nullptr);
  EXPECT_EQ(destino.Nuevo, 0);

  // Unlike the other records here, this one ignores the generic record calls. Limpiar leaves
  // article and points in place, the key is empty, and setting a key is accepted without effect on
  // the description.
  destino.Limpiar();
  EXPECT_NE(destino.Articulo, nullptr);
  EXPECT_EQ(destino.FIDE_TT_PTOS_ACUM, 4);
  EXPECT_TRUE(destino.GetClave().IsEmpty());
  destino.SetClave(Variant(5));
  EXPECT_EQ(destino.GetDescripcion(), "");
}

}  // namespace
}  // namespace qv::business::testing
