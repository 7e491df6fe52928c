#include "business/catalogue/PosibleCliente.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/purchases/Proveedor.h"
#include "platform/runtime/DateTime.h"

namespace qv::business::testing {
namespace {

template <typename T>
void LlenarComun(T& p) {
  p.Nombre = "Nombre";
  p.Nif = "X1";
  p.Direccion = "Dir";
  p.Poblacion = "Pob";
  p.NomProvincia = "Prov";
  p.CPostal = "01001";
  p.NomPais = "Pais";
  p.Email = "e@e";
  p.TlfFijo = "1";
  p.TlfMovil = "2";
  p.Fax = "3";
  p.Observaciones = "obs";
  p.Vendedor->SetVendedor("V1");
  p.FechaAlta = 45000;
  p.Provincia.SetCodigo(1);
  p.Provincia.Nombre = "Alava";
  p.Pais.SetCodigo(250);
  p.Pais.Nombre = "Francia";
}

template <typename T>
void ExpectComunVacio(const T& p) {
  for (const std::string* t : {&p.Nombre, &p.Nif, &p.Direccion, &p.Poblacion, &p.NomProvincia,
                               &p.CPostal, &p.NomPais, &p.Email, &p.TlfFijo, &p.TlfMovil, &p.Fax,
                               &p.Observaciones}) {
    EXPECT_EQ(*t, "");
  }
  ASSERT_NE(p.Vendedor, nullptr);
  EXPECT_EQ(p.Vendedor->Vendedor, "");
  EXPECT_EQ(p.Provincia.Codigo, 0);
  EXPECT_EQ(p.Pais.Codigo, 724);
}

TEST(PosibleClienteTest, NewProspectsCarryTheirSettings) {
  TPosibleCliente c;
  EXPECT_EQ(c.NombreObjeto, "Posible Cliente");
  EXPECT_EQ(c.CodigoObjeto, "POSCLI");
  EXPECT_EQ(c.Tabla, "POSIBLECLIENTE");
  EXPECT_EQ(c.CamposClave, "POSIBLECLIENTE_");
  EXPECT_EQ(c.ClaveNumerica, 1);
  EXPECT_EQ(c.LongitudCodigo, 0);
  EXPECT_EQ(c.Codigo, 0);
  EXPECT_EQ(c.NomComercial, "");
  EXPECT_EQ(c.FechaAlta, 0);
  ASSERT_NE(c.Cliente, nullptr);
  EXPECT_EQ(c.Cliente->CLIENTE_, 0);
  EXPECT_EQ(c.Nuevo, 1);
  ExpectComunVacio(c);

  TPosibleProveedor p;
  EXPECT_EQ(p.NombreObjeto, "Posible Proveedor");
  EXPECT_EQ(p.CodigoObjeto, "POSPRV");
  EXPECT_EQ(p.Tabla, "POSIBLEPROVEEDOR");
  EXPECT_EQ(p.CamposClave, "POSIBLEPROVEEDOR_");
  EXPECT_EQ(p.ClaveNumerica, 0);
  EXPECT_EQ(p.LongitudCodigo, 8);
  EXPECT_EQ(p.Codigo, "");
  EXPECT_EQ(p.FechaAlta, 0);
  ASSERT_NE(p.Proveedor, nullptr);
  EXPECT_EQ(p.Proveedor->PROVEEDOR_, "");
  ExpectComunVacio(p);
}

TEST(PosibleClienteTest, LimpiarResetsEverythingAndStampsTheDate) {
  TPosibleCliente c;
  LlenarComun(c);
  c.SetCodigo(5);
  c.NomComercial = "Comercial";
  c.Cliente->SetCliente(40);
  c.SetNuevo(0);
  c.SetActualizado(1);
  const TDateTime antes = qv::Now();
  c.Limpiar();
  EXPECT_EQ(c.Codigo, 0);
  EXPECT_EQ(c.NomComercial, "");
  EXPECT_EQ(c.Cliente->CLIENTE_, 0);
  EXPECT_GE(c.FechaAlta, antes);
  EXPECT_EQ(c.Nuevo, 1);
  EXPECT_EQ(c.Actualizado, 0);
  ExpectComunVacio(c);

  TPosibleProveedor p;
  LlenarComun(p);
  p.SetCodigo("P1");
  p.Proveedor->SetCodigo("PRV");
  p.Limpiar();
  EXPECT_EQ(p.Codigo, "");
  EXPECT_EQ(p.Proveedor->PROVEEDOR_, "");
  EXPECT_GE(p.FechaAlta, antes);
  ExpectComunVacio(p);
}

TEST(PosibleClienteTest, KeysDescriptionsAndCopies) {
  TPosibleCliente c;
  LlenarComun(c);
  c.SetCodigo(12);
  c.NomComercial = "Comercial";
  c.Cliente->SetCliente(40);
  Variant clave = c.GetClave();
  EXPECT_TRUE(clave.IsInteger());
  EXPECT_EQ(clave.ToInt(), 12);
  EXPECT_EQ(c.GetDescripcion(), "Nombre");
  c.SetClave(Variant("13"));
  EXPECT_EQ(c.Codigo, 13);

  TPosibleCliente cc;
  cc = c;
  EXPECT_EQ(cc.Codigo, 13);
  EXPECT_EQ(cc.NomComercial, "Comercial");
  EXPECT_EQ(cc.Observaciones, "obs");
  EXPECT_EQ(cc.FechaAlta, 45000);
  EXPECT_EQ(cc.Vendedor->Vendedor, "V1");
  EXPECT_NE(cc.Vendedor.get(), c.Vendedor.get());
  EXPECT_EQ(cc.Cliente->CLIENTE_, 40);
  EXPECT_NE(cc.Cliente.get(), c.Cliente.get());
  EXPECT_EQ(cc.Provincia.Codigo, 1);
  EXPECT_EQ(cc.Provincia.Nombre, "Alava");
  EXPECT_EQ(cc.Pais.Codigo, 250);

  TPosibleProveedor p;
  LlenarComun(p);
  p.SetCodigo("P1");
  p.Proveedor->SetCodigo("PRV");
  EXPECT_TRUE(p.GetClave().IsString());
  EXPECT_EQ(p.GetClave().ToString(), "P1");
  TPosibleProveedor pc;
  pc = p;
  EXPECT_EQ(pc.Codigo, "P1");
  EXPECT_EQ(pc.Nif, "X1");
  EXPECT_EQ(pc.Proveedor->PROVEEDOR_, "PRV");
  EXPECT_EQ(pc.Vendedor->Vendedor, "V1");
  EXPECT_EQ(pc.Pais.Nombre, "Francia");
}

class PosibleClienteDbTest : public CatalogueDbTest {
 protected:
  void SetUp() override {
    db.Exec(
        "INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_, NOMBRE, NIF, DIRECCION, POBLACION, "
        "PROVINCIA, CPOSTAL, PAIS, EMAIL, NOMCOMERCIAL, TLFFIJO, TLFMOVIL, FAX, OBSERVACIONES, "
        "VENDEDOR_CLI, FECHAALTA, CLIENTE_, PROVINCIA_, PAIS_) VALUES (3, 'Ana', '111A', 'Sol 1', "
        "'Vigo', 'Pontevedra', '36201', 'España', 'ana@x.es', 'Ana SL', '986', '600', '987', "
        "'Llamar', 'V7', '2025-02-03', 40, 36, 7)");
    db.Exec("INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_, NOMBRE) VALUES (4, 'Sin datos')");
    db.Exec(
        "INSERT INTO POSIBLEPROVEEDOR (POSIBLEPROVEEDOR_, NOMBRE, NIF, DIRECCION, POBLACION, "
        "PROVINCIA, CPOSTAL, PAIS, EMAIL, OBSERVACIONES, VENDEDOR_PRO, TLFFIJO, TLFMOVIL, FAX, "
        "FECHAALTA, PROVEEDOR_, PROVINCIA_, PAIS_) VALUES ('PP1', 'Fab', '222B', 'Luna 2', "
        "'Lugo', 'Lugo', '27001', 'España', 'f@x.es', 'Nota', 'V8', '982', '601', '983', "
        "'2025-02-04', 'PRV1', 27, 7)");
    db.Exec("INSERT INTO POSIBLEPROVEEDOR (POSIBLEPROVEEDOR_, NOMBRE) VALUES ('PP2', 'Nada')");
  }
};

TEST_F(PosibleClienteDbTest, ClienteLeerCamposReadsTheRowAndTheNullRules) {
  TPosibleCliente c;
  c.LeerCampos(&Abrir("SELECT * FROM POSIBLECLIENTE WHERE POSIBLECLIENTE_ = 3"));
  EXPECT_EQ(c.Codigo, 3);
  EXPECT_EQ(c.Nombre, "Ana");
  EXPECT_EQ(c.Nif, "111A");
  EXPECT_EQ(c.Direccion, "Sol 1");
  EXPECT_EQ(c.Poblacion, "Vigo");
  EXPECT_EQ(c.NomProvincia, "Pontevedra");
  EXPECT_EQ(c.CPostal, "36201");
  EXPECT_EQ(c.NomPais, "España");
  EXPECT_EQ(c.Email, "ana@x.es");
  EXPECT_EQ(c.NomComercial, "Ana SL");
  EXPECT_EQ(c.TlfFijo, "986");
  EXPECT_EQ(c.TlfMovil, "600");
  EXPECT_EQ(c.Fax, "987");
  EXPECT_EQ(c.Observaciones, "Llamar");
  EXPECT_EQ(c.Vendedor->Vendedor, "V7");
  EXPECT_EQ(c.FechaAlta, qv::EncodeDate(2025, 2, 3));
  EXPECT_EQ(c.Cliente->CLIENTE_, 40);
  EXPECT_EQ(c.Provincia.Codigo, 36);
  EXPECT_EQ(c.Provincia.Pais->Codigo, 7);
  EXPECT_EQ(c.Pais.Codigo, 7);
  EXPECT_EQ(c.Nuevo, 0);
  EXPECT_EQ(c.Actualizado, 1);

  // NULL columns: empty texts, code 0, and a NULL CLIENTE_ keeps the account.
  c.LeerCampos(&Abrir("SELECT * FROM POSIBLECLIENTE WHERE POSIBLECLIENTE_ = 4"));
  EXPECT_EQ(c.Codigo, 4);
  EXPECT_EQ(c.Nif, "");
  EXPECT_EQ(c.Observaciones, "");
  EXPECT_EQ(c.Vendedor->Vendedor, "");
  EXPECT_EQ(c.FechaAlta, 0);
  EXPECT_EQ(c.Pais.Codigo, 0);
  EXPECT_EQ(c.Cliente->CLIENTE_, 40);
}

TEST_F(PosibleClienteDbTest, ClienteLeerCamposStopsQuietlyAtAMissingColumn) {
  TPosibleCliente c;
  c.Fax = "previo";
  c.SetNuevo(1);
  EXPECT_NO_THROW(c.LeerCampos(&Abrir(
      "SELECT POSIBLECLIENTE_, NIF, NOMBRE, DIRECCION, POBLACION, CPOSTAL, PROVINCIA, PAIS, "
      "PROVINCIA_, PAIS_, EMAIL, NOMCOMERCIAL, TLFFIJO, FAX FROM POSIBLECLIENTE "
      "WHERE POSIBLECLIENTE_ = 3")));
  EXPECT_EQ(c.Codigo, 3);
  EXPECT_EQ(c.Nif, "111A");
  EXPECT_EQ(c.TlfFijo, "986");
  EXPECT_EQ(c.TlfMovil, "");
  EXPECT_EQ(c.Fax, "previo");
  EXPECT_EQ(c.Nuevo, 1);
  EXPECT_EQ(c.Actualizado, 0);
}

TEST_F(PosibleClienteDbTest, ProveedorLeerCamposReadsTheRowAndLetsFailuresPass) {
  TPosibleProveedor p;
  p.LeerCampos(&Abrir("SELECT * FROM POSIBLEPROVEEDOR WHERE POSIBLEPROVEEDOR_ = 'PP1'"));
  EXPECT_EQ(p.Codigo, "PP1");
  EXPECT_EQ(p.Nombre, "Fab");
  EXPECT_EQ(p.Nif, "222B");
  EXPECT_EQ(p.Direccion, "Luna 2");
  EXPECT_EQ(p.Poblacion, "Lugo");
  EXPECT_EQ(p.NomProvincia, "Lugo");
  EXPECT_EQ(p.CPostal, "27001");
  EXPECT_EQ(p.NomPais, "España");
  EXPECT_EQ(p.Email, "f@x.es");
  EXPECT_EQ(p.Observaciones, "Nota");
  EXPECT_EQ(p.Vendedor->Vendedor, "V8");
  EXPECT_EQ(p.TlfFijo, "982");
  EXPECT_EQ(p.TlfMovil, "601");
  EXPECT_EQ(p.Fax, "983");
  EXPECT_EQ(p.FechaAlta, qv::EncodeDate(2025, 2, 4));
  EXPECT_EQ(p.Proveedor->PROVEEDOR_, "PRV1");
  EXPECT_EQ(p.Provincia.Codigo, 27);
  EXPECT_EQ(p.Provincia.Pais->Codigo, 7);
  EXPECT_EQ(p.Pais.Codigo, 7);
  EXPECT_EQ(p.Actualizado, 1);

  p.LeerCampos(&Abrir("SELECT * FROM POSIBLEPROVEEDOR WHERE POSIBLEPROVEEDOR_ = 'PP2'"));
  EXPECT_EQ(p.Codigo, "PP2");
  EXPECT_EQ(p.Nif, "");
  EXPECT_EQ(p.Proveedor->PROVEEDOR_, "PRV1");

  EXPECT_THROW(p.LeerCampos(&Abrir("SELECT POSIBLEPROVEEDOR_, NOMBRE FROM POSIBLEPROVEEDOR")),
               qv::Exception);
}

}  // namespace
}  // namespace qv::business::testing
