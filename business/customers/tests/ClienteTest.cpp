// The customer record: identity and construction, clearing back to a new
// customer, reading a CLIENTE row (with the group joined) and the copy.
#include "business/customers/Cliente.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "business/catalogue/Automovil.h"
#include "business/catalogue/Pais.h"
#include "business/catalogue/PosibleCliente.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/commercial/TarifaVenta.h"
#include "business/commercial/TarjetaFidelizacion.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/CentrosAdministrativos.h"
#include "business/customers/Contacto.h"
#include "business/customers/DireccionEnvio.h"
#include "business/customers/GrupoCliente.h"
#include "business/documents/Documento.h"
#include "business/framework/Seguimiento.h"
#include "business/purchases/AlbaranCompra.h"
#include "business/treasury/Banco.h"
#include "business/treasury/Cartera.h"
#include "business/treasury/CuentaBancaria.h"
#include "business/treasury/FormaPago.h"
#include "platform/runtime/DateTime.h"

namespace qv::business::testing {
namespace {

using ClienteDbTest = CatalogueDbTest;

// A customer row in which every column the reader knows differs from the
// defaults of a new customer.
constexpr const char* kClienteCompleto =
    "INSERT INTO CLIENTE (CLIENTE_, FECHAALTA, NIF, NOMBRE, APELLIDO1, APELLIDO2, DIRECCION, "
    "POBLACION, PROVINCIA, CPOSTAL, PAIS, PROVINCIA_, PAIS_, EMAIL, CONRECARGO, EXENTOIVA, DTO, "
    "SALDO, DEBE, HABER, WWW, NOMCOMERCIAL, TARIFA, TLFFIJO, TLFMOVIL, FAX, FECHAULTFACTURA, "
    "GRUPO, ACTIVO, OBS_ESTADO, CEE, TIPOOPER, IMPRIESGO, CONTROL_RIESGO, CONTROL_RIESGO_EN, "
    "OBSERVACIONES, CTACONTABLE, RECFINANCIERO, NCOPIASDOCS, DIAPAGO1, DIAPAGO2, DIAPAGO3, "
    "CLIVALIDADO, ORDENRUTA, VENDEDOR_CLI, TABLA_DTOS, PORRETENCION, INCREMENTO, EAN13, "
    "CTACONANTICIPOS, ANTICIPOS, EFACTURABLE, TIPOEFACTURA, AGRUPAR_SCTA, ROMPER_ALB, "
    "TIPOCLIENTE_HEINEKEN, TIPOESTABLECIMIENTO_HEINEKEN, CODIGO_HEINEKEN, CODIGO_ESTRELLAGALICIA, "
    "TIPOCLIENTE_ESTRELLAGALICIA, CATEGORIA_ESTRELLAGALICIA, CODIGO_CLAS, SINCRONIZADO, "
    "TIMEUPDATE, FECHA_NAC, AVISO_CUMPLE, PATH_CARPETA_DOCUMENTACION, ULT_FELICITACION, DTO_MAT, "
    "DTO_MO, DTO_MAQ, DTO_ITEMS, TARIFA_REP, ROMPER_POR_ORDEN, AGRUPAR_POR_MATRICULA, "
    "INTST_CONDICIONES_, INTST_NATURALEZA_, INTST_TRANSPORTE_, INTST_PUERTO_, INTST_REG_, "
    "INTST_TIPO, LONGITUD, LATITUD, OC_CODIGO, OG_CODIGO, UT_CODIGO, ENTIDAD_COBRO, "
    "SUCURSAL_COBRO, CUENTA_COBRO, ENVIO_DOCS_EMAIL, LOPD_FIRMADO, LOPD_FECFIRMA, SEXO, "
    "ENVIO_FELICITACIONES, ENVIO_PROMOCIONES, ENVIO_RECORDCITAS, IDSINQRO) VALUES ("
    "77, '2021-05-06', 'B12345678', 'Talleres Norte', 'Pérez', 'López', 'C/ Real 1', "
    "'Burgos', 'Burgos', '09001', 'España', 9, 724, 'norte@example.es', 'S', 'S', 5.5, "
    "120.25, 300, 179.75, 'www.norte.example', 'Norte', '3', '947000001', '600000001', "
    "'947000002', '2024-02-29', 'MAYOR', 'N', 'Impagos', 'S', '  02 ', 1500, 'S', 'P', "
    "'Cliente antiguo', '430000077', 1.25, 3, 5, 15, 25, 'S', 'R-12', 'V01', 4, 2.5, 3.5, "
    "'8412345678905', '438000077', 50, 'S', 2, 'S', 'S', 'HT', 'HE', 'HC', 'EC', 'ET', 'EK', "
    "'CL', 'S', '2024-03-01 08:00:00', '1980-07-15', 'S', '/docs/77', '2023-12-24', 1, 2, 3, "
    "4, '2', 'S', 'S', 'FOB', 11, 3, 801, 9, 'I', -3.70379, 40.41678, 'OC9', 'OG9', 'UT9', "
    "2100, 38, 1234567890, 'S', 1, '2022-01-10 12:00:00', 'Hombre', 'N', 'S', 'N', 55)";

// Checks a customer straight from the constructor, with no Limpiar and no database. The base-class
// identity (table, key column, numeric key flag) has to be right at this point, and the owned
// objects must exist, because the other methods go through those pointers.
TEST(ClienteTest, ConstructionSetsTheIdentityAndBuildsEveryOwnedObject) {
  TCliente c;
  EXPECT_EQ(c.Tabla, "CLIENTE");
  EXPECT_EQ(c.CamposClave, "CLIENTE_");
  EXPECT_EQ(c.ClaveNumerica, 1);
  EXPECT_EQ(c.NombreObjeto, "Cliente");
  EXPECT_EQ(c.CodigoObjeto, "CLIEN");
  EXPECT_EQ(c.Nuevo, 1);

  // The constructor's values differ from Limpiar's in these.
  EXPECT_EQ(c.FECHAALTA, 0);
  // Both dates stay at zero here, while Limpiar stamps them with the current time. Code that needs
  // a registration date cannot rely on construction alone.
  EXPECT_EQ(c.TIMEUPDATE, 0);
  // Empty after construction but "01" after Limpiar, so the two ways of getting a new customer are
  // not interchangeable.
  EXPECT_EQ(c.TIPOOPER, "");
  EXPECT_EQ(c.INTST_TIPO, 0);
  EXPECT_EQ(c.IDSINQRO, 0);
  // From here down to the country code, the values are the same ones that Limpiar restores. The
  // defaults are therefore expected in two places, and a change to one of them has to be made in
  // both.
  EXPECT_EQ(c.TARIFA, "1");
  EXPECT_EQ(c.NCOPIASDOCS, 1);
  EXPECT_EQ(c.TARIFA_REP, 1);
  EXPECT_EQ(c.CONTROL_RIESGO, 'N');
  EXPECT_EQ(c.CONTROL_RIESGO_EN, 'F');
  EXPECT_TRUE(c.ENVIO_FELICITACIONES);
  EXPECT_TRUE(c.ENVIO_RECORDCITAS);
  EXPECT_FALSE(c.ENVIO_PROMOCIONES);
  EXPECT_EQ(c.Pais->Codigo, 724);

  // The owned objects have unrelated types, so their addresses are turned into plain void pointers
  // to let one loop check them all.
  for (const void* p : {static_cast<const void*>(c.Vendedor.get()),
                        static_cast<const void*>(c.Ruta.get()),
                        static_cast<const void*>(c.CentrosAdministrativos.get()),
                        static_cast<const void*>(c.TarifaVenta.get()),
                        static_cast<const void*>(c.GrupoCliente.get()),
                        static_cast<const void*>(c.TarjetaFidelizacion.get()),
                        static_cast<const void*>(c.FormaPago.get()),
                        static_cast<const void*>(c.CuentaBancaria.get()),
                        static_cast<const void*>(c.BancoCuenta.get()),
                        static_cast<const void*>(c.CarteraCobros.get()),
                        static_cast<const void*>(c.CuentaBancariaCobro.get()),
                        static_cast<const void*>(c.BancoCuentaCobro.get())}) {
    EXPECT_NE(p, nullptr);
  }
  // Each account refers to the bank object held by the same customer, and the collection portfolio
  // refers back to the customer itself. These are plain links between parts of one customer, so
  // clearing or copying must leave them pointing inside that customer.
  EXPECT_EQ(c.CuentaBancaria->Banco, c.BancoCuenta.get());
  EXPECT_EQ(c.CuentaBancariaCobro->Banco, c.BancoCuentaCobro.get());
  EXPECT_EQ(c.CarteraCobros->Cliente, &c);
  // A count cannot be negative, so a sum of zero proves that all six lists are empty.
  EXPECT_EQ(c.DireccionesEnvio.Count() + c.Contactos.Count() + c.Subcuentas.Count() +
                c.Observaciones.Count() + c.Documentos.Count() + c.Automoviles.Count(),
            0);
  EXPECT_FALSE(c.SubcuentasCargadas);
  EXPECT_FALSE(c.AutomovilesCargados);
}

// The setters are plain stores into the matching field. The test then covers the generic key
// interface, through which a customer can be identified without knowing the name of its key field.
TEST(ClienteTest, SettersKeyAndDescription) {
  TCliente c;
  c.SetCliente(12);
  c.SetFechaAlta(100.5);
  c.SetNIF("X1");
  c.SetNombre("Ana");
  c.SetDireccion("D");
  c.SetPoblacion("P");
  c.SetProvincia("Pr");
  c.SetEmail("e@x");
  c.SetNomComercial("NC");
  c.SetCPostal("CP");
  c.SetDto(1.5);
  c.SetSaldo(2.5);
  c.SetTlfMovil("M");
  c.SetObservaciones("O");
  c.SetCtaContable("430");
  c.SetDebe(3.5);
  c.SetCtaConAnticipos("438");
  c.SetEFacturable(true);
  c.SetIntstCondiciones("FOB");
  c.SetIntstNaturaleza(1);
  c.SetIntstTransporte(2);
  c.SetIntstPuerto(3);
  c.SetIntstReg(4);
  c.SetEnvioDocsEmail(true);
  // A surname is present so that the description check below has something to leave out: the
  // result must be "Ana", not "Ana Sur".
  c.APELLIDO1 = "Sur";
  EXPECT_EQ(c.CLIENTE_, 12);
  EXPECT_EQ(c.FECHAALTA, 100.5);
  EXPECT_EQ(c.NIF, "X1");
  EXPECT_EQ(c.DIRECCION, "D");
  EXPECT_EQ(c.POBLACION, "P");
  EXPECT_EQ(c.PROVINCIA, "Pr");
  EXPECT_EQ(c.EMAIL, "e@x");
  EXPECT_EQ(c.NOMCOMERCIAL, "NC");
  EXPECT_EQ(c.CPOSTAL, "CP");
  EXPECT_EQ(c.DTO, 1.5);
  EXPECT_EQ(c.SALDO, 2.5);
  EXPECT_EQ(c.TLFMOVIL, "M");
  EXPECT_EQ(c.OBSERVACIONES, "O");
  EXPECT_EQ(c.CTACONTABLE, "430");
  EXPECT_EQ(c.DEBE, 3.5);
  EXPECT_EQ(c.CTACONANTICIPOS, "438");
  EXPECT_TRUE(c.EFACTURABLE);
  EXPECT_EQ(c.INTST_CONDICIONES_, "FOB");
  // The four codes were set to 1, 2, 3 and 4, which add up to 10.
  EXPECT_EQ(c.INTST_NATURALEZA_ + c.INTST_TRANSPORTE_ + c.INTST_PUERTO_ + c.INTST_REG_, 10);
  EXPECT_TRUE(c.ENVIO_DOCS_EMAIL);
  EXPECT_EQ(c.Nuevo, 1);  // setters touch no flag

  // The key comes back as an integer variant, in line with ClaveNumerica being 1 for this class.
  EXPECT_EQ(c.GetClave().ToInt(), 12);
  EXPECT_TRUE(c.GetClave().IsInteger());
  // A key may also arrive as text: "34" is converted and stored as the number 34.
  c.SetClave(Variant("34"));
  EXPECT_EQ(c.CLIENTE_, 34);
  EXPECT_EQ(c.GetDescripcion(), "Ana");  // the surnames are not added
  EXPECT_EQ(c.GetImagen(), "");
}

// Fields are first moved away from their defaults, so that a check that passes afterwards shows
// Limpiar really wrote the value and did not just find it there.
TEST(ClienteTest, LimpiarRestoresANewCustomerAndFreesTheDependentLists) {
  TCliente c;
  c.SetCliente(9);
  c.SetNombre("X");
  c.APELLIDO2 = "Y";
  c.TARIFA = "5";
  c.TIPOOPER = "09";
  c.ACTIVO = 'N';
  c.CEE = 'S';
  c.CONRECARGO = true;
  c.NCOPIASDOCS = 4;
  c.DIAPAGO2 = 7;
  c.CONTROL_RIESGO = 'S';
  c.CONTROL_RIESGO_EN = 'P';
  c.TARIFA_REP = 8;
  c.LOPD_FIRMADO = true;
  c.ENVIO_FELICITACIONES = false;
  c.ENVIO_RECORDCITAS = false;
  c.ENVIO_PROMOCIONES = true;
  c.ULT_FELICITACION = 5;
  c.SINCRONIZADO = true;
  c.LONGITUD = 3;
  c.IDSINQRO = 44;
  // Limpiar is expected to keep this letter and the IDSINQRO above, so both get values that the
  // constructor would not give.
  c.INTST_TIPO = 'E';
  // These changes are made inside the owned objects. Resetting only the customer's own fields
  // would leave the old province, bank or seller attached to what should be a blank customer.
  c.Provincia->SetCodigo(9);
  c.Pais->SetCodigo(620);
  c.GrupoCliente->GRUPO_CLIENTE_ = "G";
  c.FormaPago->SetCodigo(3);
  c.Ruta->SetCodigo("R1");
  c.Vendedor->SetVendedor("V1");
  c.TarifaVenta->SetCodigo(6);
  c.CentrosAdministrativos->OC_CODIGO = "OC";
  c.CuentaBancaria->Cuenta = 123;
  c.BancoCuenta->Entidad = 2100;
  c.CuentaBancariaCobro->Cuenta = 456;
  c.BancoCuentaCobro->Sucursal = 38;
  c.TarjetaFidelizacion->Numero = "T-1";
  // The lists take over the objects handed to them, which is why the test creates them with new
  // and does not delete them.
  c.DireccionesEnvio.Add(new TDireccionEnvio());
  c.Contactos.Add(new TContactoCliente());
  c.Observaciones.Add(new TObservacionSeguimiento());
  c.Subcuentas.Add(new TSubcuenta());
  c.Automoviles.Add(new TAutomovil());
  // Documentos accepts concrete document types such as this one. It is filled because, unlike the
  // five lists above, it must survive Limpiar.
  c.Documentos.Add(new TAlbaranCompra());
  c.SubcuentasCargadas = true;
  c.AutomovilesCargados = true;
  // The three state flags are set to the opposite of a new record, so that their reset can be seen
  // at the end.
  c.SetNuevo(0);
  c.SetActualizado(1);
  c.SetModificado(1);

  // Limpiar reads the clock itself, so the exact stamp is unknown. Taking the time before and
  // after the call gives the bounds between which both dates must fall.
  const qv::TDateTime antes = qv::Now();
  c.Limpiar();
  const qv::TDateTime despues = qv::Now();

  EXPECT_EQ(c.CLIENTE_, 0);
  EXPECT_EQ(c.NOMBRE, "");
  EXPECT_EQ(c.APELLIDO2, "");
  EXPECT_EQ(c.TARIFA, "1");
  EXPECT_EQ(c.TIPOOPER, "01");
  EXPECT_EQ(c.ACTIVO, 'S');
  EXPECT_EQ(c.CEE, 'N');
  EXPECT_FALSE(c.CONRECARGO);
  EXPECT_EQ(c.NCOPIASDOCS, 1);
  EXPECT_EQ(c.DIAPAGO2, 0);
  EXPECT_EQ(c.CONTROL_RIESGO, 'N');
  EXPECT_EQ(c.CONTROL_RIESGO_EN, 'F');
  EXPECT_EQ(c.TARIFA_REP, 1);
  EXPECT_FALSE(c.LOPD_FIRMADO);
  EXPECT_TRUE(c.ENVIO_FELICITACIONES);
  EXPECT_TRUE(c.ENVIO_RECORDCITAS);
  EXPECT_FALSE(c.ENVIO_PROMOCIONES);
  EXPECT_EQ(c.ULT_FELICITACION, 0);
  EXPECT_FALSE(c.SINCRONIZADO);
  EXPECT_EQ(c.LONGITUD, 0);
  EXPECT_GE(c.FECHAALTA, antes);
  EXPECT_LE(c.FECHAALTA, despues);
  EXPECT_GE(c.TIMEUPDATE, antes);
  EXPECT_LE(c.TIMEUPDATE, despues);
  // Left alone by Limpiar.
  EXPECT_EQ(c.IDSINQRO, 44);
  EXPECT_EQ(c.INTST_TIPO, 'E');
  // The document list has a lifetime of its own, and a customer object that is reused still holds
  // the earlier documents until LiberarDocumentos is called.
  EXPECT_EQ(c.Documentos.Count(), 1);

  EXPECT_EQ(c.Provincia->Codigo, 0);
  // The country goes back to 724 while the province goes back to 0, so clearing the owned country
  // object to zero would not be enough.
  EXPECT_EQ(c.Pais->Codigo, 724);
  EXPECT_EQ(c.GrupoCliente->GRUPO_CLIENTE_, "");
  EXPECT_EQ(c.FormaPago->Codigo, 0);
  EXPECT_EQ(c.Ruta->Codigo, "");
  EXPECT_EQ(c.Vendedor->Vendedor, "");
  EXPECT_EQ(c.CentrosAdministrativos->OC_CODIGO, "");
  EXPECT_EQ(c.CuentaBancaria->Cuenta, 0);
  EXPECT_EQ(c.BancoCuenta->Entidad, 0);
  EXPECT_EQ(c.CuentaBancariaCobro->Cuenta, 0);
  EXPECT_EQ(c.BancoCuentaCobro->Sucursal, 0);
  EXPECT_EQ(c.TarjetaFidelizacion->Numero, "");
  // The account and its bank have both been cleared, and the link between them must still be in
  // place afterwards.
  EXPECT_EQ(c.CuentaBancaria->Banco, c.BancoCuenta.get());
  EXPECT_EQ(c.DireccionesEnvio.Count(), 0);
  EXPECT_EQ(c.Contactos.Count(), 0);
  EXPECT_EQ(c.Observaciones.Count(), 0);
  EXPECT_EQ(c.Subcuentas.Count(), 0);
  EXPECT_EQ(c.Automoviles.Count(), 0);
  // The loaded flags must fall together with the lists. A flag left at true over an emptied list
  // would claim that its contents had already been read.
  EXPECT_FALSE(c.SubcuentasCargadas);
  EXPECT_FALSE(c.AutomovilesCargados);
  EXPECT_EQ(c.Nuevo, 1);
  EXPECT_EQ(c.Modificado, 0);
  EXPECT_EQ(c.Actualizado, 0);

  // Emptying the documents takes this separate call, so a full reset of a reused customer needs
  // both Limpiar and LiberarDocumentos.
  c.LiberarDocumentos();
  EXPECT_EQ(c.Documentos.Count(), 0);
}

// Loads one full row and compares it field by field through tables, grouped by value type. Each
// table entry carries its column name, so that a failure says which column was misread.
TEST_F(ClienteDbTest, LeerCamposReadsEveryColumnOfTheRowAndTheJoinedGroup) {
  db.Exec(kClienteCompleto);
  db.Exec("INSERT INTO GRUPO_CLIENTE VALUES ('MAYOR', 'Mayoristas', 'Pagan a 60 días')");
  TCliente c;
  // The reader only touches fields whose columns it finds, so a customer is cleared before loading
  // to avoid mixing in values from an earlier one.
  c.Limpiar();
  // Two markers with opposite aims. The row holds 2023-12-24 for ULT_FELICITACION, which must
  // replace the 1, and 55 for IDSINQRO, which must not replace the 3.
  c.ULT_FELICITACION = 1;
  c.IDSINQRO = 3;
  // The group's description is not a CLIENTE column and comes from the join. A left outer join
  // keeps the customer in the result even when no group matches.
  c.LeerCampos(&Abrir(
      "SELECT C.*, GC.* FROM CLIENTE C LEFT OUTER JOIN GRUPO_CLIENTE GC "
      "ON GC.GRUPO_CLIENTE_ = C.GRUPO WHERE C.CLIENTE_ = 77"));

  // A read that reaches its end marks the customer as up to date, no longer new and not modified.
  EXPECT_EQ(c.Actualizado, 1);
  EXPECT_EQ(c.Nuevo, 0);
  EXPECT_EQ(c.Modificado, 0);

  // valor is a reference to the customer's own field, not a copy, so the table is only usable
  // while c is alive.
  struct Texto {
    const char* columna;
    const std::string& valor;
    const char* esperado;
  };
  // Two things to note in these entries. TIPOOPER is stored as '  02 ' and expected as "02", so
  // the reader trims it. The seller, the group and the three centre codes do not land in the
  // customer but in the objects it owns.
  const Texto textos[] = {
      {"NIF", c.NIF, "B12345678"},
      {"NOMBRE", c.NOMBRE, "Talleres Norte"},
      {"APELLIDO1", c.APELLIDO1, "Pérez"},
      {"APELLIDO2", c.APELLIDO2, "López"},
      {"DIRECCION", c.DIRECCION, "C/ Real 1"},
      {"POBLACION", c.POBLACION, "Burgos"},
      {"PROVINCIA", c.PROVINCIA, "Burgos"},
      {"PAIS", c.PAIS, "España"},
      {"CPOSTAL", c.CPOSTAL, "09001"},
      {"EMAIL", c.EMAIL, "norte@example.es"},
      {"WWW", c.WWW, "www.norte.example"},
      {"NOMCOMERCIAL", c.NOMCOMERCIAL, "Norte"},
      {"TARIFA", c.TARIFA, "3"},
      {"TLFFIJO", c.TLFFIJO, "947000001"},
      {"TLFMOVIL", c.TLFMOVIL, "600000001"},
      {"FAX", c.FAX, "947000002"},
      {"OBS_ESTADO", c.OBS_ESTADO, "Impagos"},
      {"TIPOOPER", c.TIPOOPER, "02"},
      {"OBSERVACIONES", c.OBSERVACIONES, "Cliente antiguo"},
      {"CTACONTABLE", c.CTACONTABLE, "430000077"},
      {"ORDENRUTA", c.ORDENRUTA, "R-12"},
      {"EAN13", c.EAN13, "8412345678905"},
      {"CTACONANTICIPOS", c.CTACONANTICIPOS, "438000077"},
      {"TIPOCLIENTE_HEINEKEN", c.TIPOCLIENTE_HEINEKEN, "HT"},
      {"TIPOESTABLECIMIENTO_HEINEKEN", c.TIPOESTABLECIMIENTO_HEINEKEN, "HE"},
      {"CODIGO_HEINEKEN", c.CODIGO_HEINEKEN, "HC"},
      {"CODIGO_ESTRELLAGALICIA", c.CODIGO_ESTRELLAGALICIA, "EC"},
      {"TIPOCLIENTE_ESTRELLAGALICIA", c.TIPOCLIENTE_ESTRELLAGALICIA, "ET"},
      {"CATEGORIA_ESTRELLAGALICIA", c.CATEGORIA_ESTRELLAGALICIA, "EK"},
      {"CODIGO_CLAS", c.CODIGO_CLAS, "CL"},
      {"PATH_CARPETA_DOCUMENTACION", c.PATH_CARPETA_DOCUMENTACION, "/docs/77"},
      {"INTST_CONDICIONES_", c.INTST_CONDICIONES_, "FOB"},
      {"SEXO", c.SEXO, "Hombre"},
      {"VENDEDOR_CLI", c.Vendedor->Vendedor, "V01"},
      {"GRUPO_CLIENTE_", c.GrupoCliente->GRUPO_CLIENTE_, "MAYOR"},
      {"DESC_GRUPO_CLIENTE", c.GrupoCliente->DESC_GRUPO_CLIENTE, "Mayoristas"},
      {"OC_CODIGO", c.CentrosAdministrativos->OC_CODIGO, "OC9"},
      {"OG_CODIGO", c.CentrosAdministrativos->OG_CODIGO, "OG9"},
      {"UT_CODIGO", c.CentrosAdministrativos->UT_CODIGO, "UT9"},
  };
  for (const auto& t : textos) EXPECT_EQ(t.valor, t.esperado) << t.columna;

  // Integers and reals are both widened to double so that one table can hold them. The largest
  // integer value here, 1234567890, is still represented exactly.
  struct Numero {
    const char* columna;
    double valor;
    double esperado;
  };
  // The single PAIS_ column feeds two objects, the customer's country and the country inside its
  // province. The balance figures in the row agree with each other: 300 - 179.75 = 120.25.
  const Numero numeros[] = {
      {"CLIENTE_", static_cast<double>(c.CLIENTE_), 77},
      {"PROVINCIA_", static_cast<double>(c.Provincia->Codigo), 9},
      {"PAIS_", static_cast<double>(c.Pais->Codigo), 724},
      {"PAIS_ of the province", static_cast<double>(c.Provincia->Pais->Codigo), 724},
      {"DTO", c.DTO, 5.5},
      {"SALDO", c.SALDO, 120.25},
      {"DEBE", c.DEBE, 300},
      {"HABER", c.HABER, 179.75},
      {"IMPRIESGO", c.IMPRIESGO, 1500},
      {"RECFINANCIERO", c.RECFINANCIERO, 1.25},
      {"NCOPIASDOCS", static_cast<double>(c.NCOPIASDOCS), 3},
      {"DIAPAGO1", static_cast<double>(c.DIAPAGO1), 5},
      {"DIAPAGO2", static_cast<double>(c.DIAPAGO2), 15},
      {"DIAPAGO3", static_cast<double>(c.DIAPAGO3), 25},
      {"TABLA_DTOS", static_cast<double>(c.TarifaVenta->Codigo), 4},
      {"PORRETENCION", c.PORRETENCION, 2.5},
      {"INCREMENTO", c.INCREMENTO, 3.5},
      {"ANTICIPOS", c.ANTICIPOS, 50},
      {"TIPOEFACTURA", static_cast<double>(c.TIPOEFACTURA), 2},
      {"DTO_MAT", c.DTO_MAT, 1},
      {"DTO_MO", c.DTO_MO, 2},
      {"DTO_MAQ", c.DTO_MAQ, 3},
      {"DTO_ITEMS", c.DTO_ITEMS, 4},
      {"TARIFA_REP", static_cast<double>(c.TARIFA_REP), 2},
      {"INTST_NATURALEZA_", static_cast<double>(c.INTST_NATURALEZA_), 11},
      {"INTST_TRANSPORTE_", static_cast<double>(c.INTST_TRANSPORTE_), 3},
      {"INTST_PUERTO_", static_cast<double>(c.INTST_PUERTO_), 801},
      {"INTST_REG_", static_cast<double>(c.INTST_REG_), 9},
      {"LONGITUD", c.LONGITUD, -3.70379},
      {"LATITUD", c.LATITUD, 40.41678},
      {"ENTIDAD_COBRO", static_cast<double>(c.BancoCuentaCobro->Entidad), 2100},
      {"SUCURSAL_COBRO", static_cast<double>(c.BancoCuentaCobro->Sucursal), 38},
      {"CUENTA_COBRO", c.CuentaBancariaCobro->Cuenta, 1234567890},
      {"IDSINQRO is not read", static_cast<double>(c.IDSINQRO), 3},
  };
  // The comparison allows a few units in the last place, since decimals such as -3.70379 have no
  // exact binary form.
  for (const auto& n : numeros) EXPECT_DOUBLE_EQ(n.valor, n.esperado) << n.columna;

  struct Fecha {
    const char* columna;
    qv::TDateTime valor;
    qv::TDateTime esperado;
  };
  // The dates mix plain days with timestamps, and include a leap day. Because they are
  // floating-point values, they are compared with a small tolerance instead of for equality.
  const Fecha fechas[] = {
      {"FECHAALTA", c.FECHAALTA, qv::EncodeDate(2021, 5, 6)},
      {"FECHAULTFACTURA", c.FECHAULTFACTURA, qv::EncodeDate(2024, 2, 29)},
      {"TIMEUPDATE", c.TIMEUPDATE, qv::EncodeDateTime(2024, 3, 1, 8, 0, 0)},
      {"FECHA_NAC", c.FECHA_NAC, qv::EncodeDate(1980, 7, 15)},
      {"ULT_FELICITACION", c.ULT_FELICITACION, qv::EncodeDate(2023, 12, 24)},
      {"LOPD_FECFIRMA", c.LOPD_FECFIRMA, qv::EncodeDateTime(2022, 1, 10, 12, 0, 0)},
  };
  for (const auto& f : fechas) EXPECT_NEAR(f.valor, f.esperado, 1e-6) << f.columna;

  struct Marca {
    const char* columna;
    bool valor;
    bool esperado;
  };
  // Most of these columns hold the letter 'S', but LOPD_FIRMADO holds the number 1. The last three
  // are the reverse of a new customer's defaults (true, false, true), so a reader that skipped
  // them would be noticed.
  const Marca marcas[] = {
      {"CONRECARGO", c.CONRECARGO, true},
      {"EXENTOIVA", c.EXENTOIVA, true},
      {"CLIVALIDADO", c.CLIVALIDADO, true},
      {"EFACTURABLE", c.EFACTURABLE, true},
      {"AGRUPAR_SCTA", c.AGRUPAR_SCTA, true},
      {"ROMPER_ALB", c.ROMPER_ALB, true},
      {"SINCRONIZADO", c.SINCRONIZADO, true},
      {"AVISO_CUMPLE", c.AVISO_CUMPLE, true},
      {"ROMPER_POR_ORDEN", c.ROMPER_POR_ORDEN, true},
      {"AGRUPAR_POR_MATRICULA", c.AGRUPAR_POR_MATRICULA, true},
      {"ENVIO_DOCS_EMAIL", c.ENVIO_DOCS_EMAIL, true},
      {"LOPD_FIRMADO", c.LOPD_FIRMADO, true},
      {"ENVIO_FELICITACIONES", c.ENVIO_FELICITACIONES, false},
      {"ENVIO_PROMOCIONES", c.ENVIO_PROMOCIONES, true},
      {"ENVIO_RECORDCITAS", c.ENVIO_RECORDCITAS, false},
  };
  for (const auto& m : marcas) EXPECT_EQ(m.valor, m.esperado) << m.columna;

  // These columns stay as letters in the customer instead of becoming booleans, so callers compare
  // them with 'S' or 'N'.
  EXPECT_EQ(c.ACTIVO, 'N');
  EXPECT_EQ(c.CEE, 'S');
  EXPECT_EQ(c.CONTROL_RIESGO, 'S');
  EXPECT_EQ(c.CONTROL_RIESGO_EN, 'P');
  // The row was inserted with 'I'. Limpiar does not set this field either, so the 'E' can only
  // come from the read itself.
  EXPECT_EQ(c.INTST_TIPO, 'E');  // whatever the row holds
  EXPECT_EQ(c.TarjetaFidelizacion->Cliente, &c);
}

// Uses a wide select with several joins, in which one row supplies the customer and the objects it
// owns. Names such as FORMAPAGO_ and RUTA_ occur twice in the result, once from CLIENTE and once
// from the joined table, with equal values when the join matches.
TEST_F(ClienteDbTest, TheJoinedLoadRowFeedsTheOwnedObjects) {
  db.Exec("INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION, NVENCIMIENTOS) "
          "VALUES (4, 'Giro a 30 días', 1)");
  db.Exec("INSERT INTO RUTA (RUTA_, DESCRIPCION_RUTA) VALUES ('R1', 'Ruta norte')");
  // The group's notes are NULL on purpose: they must be read as an empty string and must not stop
  // the load.
  db.Exec("INSERT INTO GRUPO_CLIENTE VALUES ('MAYOR', 'Mayoristas', NULL)");
  db.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, FORMAPAGO_, RUTA_, GRUPO, SEXO, "
          "TFIDE_NUMERO_, TFIDE_SALDO, TFIDE_ACTIVA) "
          "VALUES (8, 'Ferretería Sol', 4, 'R1', 'MAYOR', 'Mujer', 'TF-8', 120, 'S')");
  TCliente c;
  c.Limpiar();
  // Customer 8 has no account and no card type, so the CB, B and FTT columns come back as NULL.
  // The outer joins still return the row, and the reader has to get through those empty columns
  // without failing.
  c.LeerCampos(&Abrir(
      "SELECT C.*, FP.*, RT.*, CB.*, B.*, GC.*, FTT.* FROM CLIENTE C "
      "LEFT OUTER JOIN FORMAPAGO FP ON C.FORMAPAGO_=FP.FORMAPAGO_ "
      "LEFT OUTER JOIN RUTA RT ON C.RUTA_=RT.RUTA_ "
      "LEFT OUTER JOIN CUENTABANCARIA CB ON C.CUENTA_=CB.CUENTA_ AND C.ENTIDAD=CB.ENTIDAD "
      "AND C.SUCURSAL=CB.SUCURSAL "
      "LEFT OUTER JOIN BANCO B ON CB.ENTIDAD=B.ENTIDAD AND CB.SUCURSAL=B.SUCURSAL "
      "LEFT OUTER JOIN GRUPO_CLIENTE GC ON GC.GRUPO_CLIENTE_=C.GRUPO "
      "LEFT OUTER JOIN FIDE_TIPO_TARJETA FTT ON FTT.FIDE_TT_TIPO_=C.TFIDE_TIPO_ "
      "WHERE C.CLIENTE_ = 8"));
  EXPECT_EQ(c.Actualizado, 1);
  EXPECT_EQ(c.NOMBRE, "Ferretería Sol");
  EXPECT_EQ(c.FormaPago->Codigo, 4);
  EXPECT_EQ(c.FormaPago->Descripcion, "Giro a 30 días");
  EXPECT_EQ(c.Ruta->Codigo, "R1");
  EXPECT_EQ(c.Ruta->Nombre, "Ruta norte");
  EXPECT_EQ(c.GrupoCliente->GRUPO_CLIENTE_, "MAYOR");
  EXPECT_EQ(c.GrupoCliente->OBS_GRUPO_CLIENTE, "");
  EXPECT_EQ(c.TarjetaFidelizacion->Numero, "TF-8");
  EXPECT_EQ(c.TarjetaFidelizacion->Saldo, 120);
  EXPECT_EQ(c.TarjetaFidelizacion->Cliente, &c);
  // This makes SEXO a marker for the whole load: a failure in one of the owned objects would end
  // the read early and leave the field without its value.
  EXPECT_EQ(c.SEXO, "Mujer");  // read after every owned object
}

// Pins down how odd, empty and NULL column values are turned into flags and letters. Each case is
// a separate row, read into a fresh customer.
TEST_F(ClienteDbTest, FlagLetterAndNullRulesOfTheReader) {
  struct Caso {
    const char* valores;  // CONRECARGO, CONTROL_RIESGO, CONTROL_RIESGO_EN, LOPD_FIRMADO, ACTIVO
    bool conRecargo;
    char control;
    char controlEn;
    bool lopd;
    char activo;
  };
  // The rules behind the cases: CONRECARGO is true only for a capital 'S', so 's' and 'Y' give
  // false. LOPD_FIRMADO is true only above zero, so 2 counts and -1 does not. An empty or NULL
  // ACTIVO becomes the null character, not 'S' or 'N'. A NULL CONTROL_RIESGO sets 'N' and also
  // forces CONTROL_RIESGO_EN to 'F', ignoring the 'X' in that row, whereas an empty one gives the
  // null character and lets the 'X' through.
  const Caso casos[] = {
      {"'S', 'S', 'D', 1, 'S'", true, 'S', 'D', true, 'S'},
      {"'s', NULL, 'X', 0, 'N'", false, 'N', 'F', false, 'N'},
      {"'Y', '', 'X', -1, ''", false, '\0', 'X', false, '\0'},
      {"NULL, 'N', NULL, 2, NULL", false, 'N', '\0', true, '\0'},
      {"'N', 'S', 'P', NULL, 'S'", false, 'S', 'P', false, 'S'},
  };
  // Raised before each use, so the five rows get the keys 101 to 105 and do not collide in the
  // shared table.
  int codigo = 100;
  for (const auto& k : casos) {
    SCOPED_TRACE(k.valores);
    ++codigo;
    // The text of the case is pasted in as the last five values, so its order must follow the
    // column list here.
    db.Exec("INSERT INTO CLIENTE (CLIENTE_, CONRECARGO, CONTROL_RIESGO, CONTROL_RIESGO_EN, "
            "LOPD_FIRMADO, ACTIVO) VALUES (" +
            std::to_string(codigo) + ", " + k.valores + ")");
    TCliente c;
    c.Limpiar();
    // Limpiar has just set 'F', which is also the result expected in the second case. Writing 'Z'
    // over it proves that the 'F' comes from the reader.
    c.CONTROL_RIESGO_EN = 'Z';
    c.LeerCampos(&Abrir("SELECT * FROM CLIENTE WHERE CLIENTE_ = " + std::to_string(codigo)));
    EXPECT_EQ(c.CONRECARGO, k.conRecargo);
    EXPECT_EQ(c.CONTROL_RIESGO, k.control);
    EXPECT_EQ(c.CONTROL_RIESGO_EN, k.controlEn);
    EXPECT_EQ(c.LOPD_FIRMADO, k.lopd);
    EXPECT_EQ(c.ACTIVO, k.activo);
    EXPECT_EQ(c.Actualizado, 1);
  }
}

// Separates two situations that could be confused: a column absent from the query is skipped and
// the read still succeeds, while a column that cannot be converted ends the read.
TEST_F(ClienteDbTest, MissingColumnsStayAndAFailingFieldStopsTheRead) {
  db.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, EMAIL, DTO, CONTROL_RIESGO) "
          "VALUES (2, 'Deportes Sierra Norte S.L.', 'x@y', 1, 'S')");
  TCliente c;
  c.Limpiar();
  // These three values belong to columns that the query below leaves out. The stored row has
  // another e-mail and a DTO of 1, so keeping the preset values shows that only the selected
  // columns count.
  c.SetEmail("kept@example.es");
  c.GrupoCliente->GRUPO_CLIENTE_ = "G1";
  c.DTO = 9;
  c.LeerCampos(&Abrir("SELECT CLIENTE_, NOMBRE, CONTROL_RIESGO FROM CLIENTE WHERE CLIENTE_ = 2"));
  EXPECT_EQ(c.CLIENTE_, 2);
  EXPECT_EQ(c.NOMBRE, "Deportes Sierra Norte S.L.");
  EXPECT_EQ(c.EMAIL, "kept@example.es");
  EXPECT_EQ(c.GrupoCliente->GRUPO_CLIENTE_, "G1");  // no joined group column
  EXPECT_EQ(c.DTO, 9);
  // Still the value from Limpiar, because the column was not selected. INTST_TIPO, in contrast,
  // becomes 'E' even without a column.
  EXPECT_EQ(c.TIPOOPER, "01");
  EXPECT_EQ(c.INTST_TIPO, 'E');
  // A narrow select still counts as a complete read. This flag therefore does not promise that
  // every field came from the database.
  EXPECT_EQ(c.Actualizado, 1);

  TCliente roto;
  roto.Limpiar();
  // RDB$DATABASE is Firebird's one-row system table, used here to build a row out of literals. The
  // text 'x' cannot become a province code, and it falls between a field that is read earlier and
  // one that is read later.
  roto.LeerCampos(&Abrir("SELECT 'Ana' AS NOMBRE, 'x' AS PROVINCIA_, 'a@b' AS EMAIL "
                         "FROM RDB$DATABASE"));
  // Nothing is rolled back: what was read before the failure stays in the customer.
  EXPECT_EQ(roto.NOMBRE, "Ana");
  EXPECT_EQ(roto.EMAIL, "");  // after the failing field
  // The state flags change only when the read completes, so after a failure they keep the values
  // from Limpiar. LeerCampos does not let the error reach the caller, who can recognise it by
  // Actualizado still being 0.
  EXPECT_EQ(roto.Nuevo, 1);
  EXPECT_EQ(roto.Actualizado, 0);

  // The read's result tells the two apart.
  TCliente otro;
  otro.Limpiar();
  // LeerFila returns 0 for the failed read and 1 for the complete one. The same object can be read
  // again after a failure, and the second read then sets its state normally.
  EXPECT_EQ(otro.LeerFila(&Abrir("SELECT 'Ana' AS NOMBRE, 'x' AS PROVINCIA_ FROM RDB$DATABASE")), 0);
  EXPECT_EQ(otro.LeerFila(&Abrir("SELECT CLIENTE_, NOMBRE FROM CLIENTE WHERE CLIENTE_ = 2")), 1);
  EXPECT_EQ(otro.Actualizado, 1);
}

// Assignment copies the data, the owned objects and three of the lists with their loaded flags. It
// leaves the target's contacts, notes, state flags, ULT_FELICITACION and IDSINQRO as they were.
// Source and target are given different values on both sides of that line.
TEST(ClienteTest, CopyIsDeepForTheOwnedListsAndLeavesNotesContactsAndState) {
  TCliente origen;
  origen.Limpiar();
  origen.SetCliente(5);
  origen.SetNombre("Origen");
  origen.TARIFA = "2";
  origen.ACTIVO = 'N';
  origen.INTST_TIPO = 'E';
  origen.ULT_FELICITACION = 10;
  origen.IDSINQRO = 70;
  origen.LOPD_FIRMADO = true;
  origen.Provincia->SetCodigo(28);
  origen.Provincia->Nombre = "Madrid";
  origen.Pais->SetCodigo(250);
  origen.Pais->SetNombre("Francia");
  origen.GrupoCliente->GRUPO_CLIENTE_ = "MAYOR";
  origen.Vendedor->SetVendedor("V9");
  origen.TarifaVenta->SetCodigo(3);
  origen.FormaPago->SetCodigo(4);
  origen.CuentaBancaria->Cuenta = 111;
  origen.CuentaBancariaCobro->Cuenta = 222;
  origen.BancoCuenta->Entidad = 2100;
  origen.BancoCuenta->Sucursal = 38;
  origen.BancoCuentaCobro->Entidad = 182;
  origen.BancoCuentaCobro->Sucursal = 5;
  origen.Ruta->SetCodigo("R2");
  origen.CentrosAdministrativos->UT_CODIGO = "UT";
  origen.TarjetaFidelizacion->Numero = "TF";
  // Two addresses are added so that the order can be checked too. Each points back to origen, a
  // link that the copy must not take over unchanged.
  for (const char* calle : {"Calle A", "Calle B"}) {
    auto* d = new TDireccionEnvio();
    d->SetDireccion(calle);
    d->Cliente = &origen;
    origen.DireccionesEnvio.Add(d);
  }
  auto* sc = new TSubcuenta();
  sc->SetNumero(3);
  sc->Descripcion = "Tienda";
  // A sub-account holds a customer object of its own, identified by code, so the copy has to carry
  // the code 5 across.
  sc->Cliente->SetCliente(5);
  origen.Subcuentas.Add(sc);
  auto* coche = new TAutomovil();
  coche->Matricula = "1234ABC";
  origen.Automoviles.Add(coche);
  origen.Contactos.Add(new TContactoCliente());
  origen.Observaciones.Add(new TObservacionSeguimiento());
  // The flags are set crosswise to those of destino, which has false and true. Copying is thus
  // proven in both directions, including the case where a true must turn into false.
  origen.SubcuentasCargadas = true;
  origen.AutomovilesCargados = false;
  origen.SetNuevo(0);
  origen.SetActualizado(1);

  TCliente destino;
  destino.Limpiar();
  destino.ULT_FELICITACION = 20;
  destino.IDSINQRO = 80;
  // The target's own contact is kept in a variable so that the test can later check for the very
  // same object, not just an equal one.
  auto* propio = new TContactoCliente();
  propio->CONTACTO_NOMBRE = "Propio";
  destino.Contactos.Add(propio);
  // Entries already in the target must be replaced, not added to: the counts expected below are 2
  // addresses and 1 car, not 3 and 2.
  destino.DireccionesEnvio.Add(new TDireccionEnvio());
  destino.Automoviles.Add(new TAutomovil());
  destino.AutomovilesCargados = true;

  destino = origen;
  EXPECT_EQ(destino.CLIENTE_, 5);
  EXPECT_EQ(destino.NOMBRE, "Origen");
  EXPECT_EQ(destino.TARIFA, "2");
  EXPECT_EQ(destino.ACTIVO, 'N');
  EXPECT_EQ(destino.INTST_TIPO, 'E');
  EXPECT_TRUE(destino.LOPD_FIRMADO);
  EXPECT_EQ(destino.ULT_FELICITACION, 20);
  EXPECT_EQ(destino.IDSINQRO, 80);
  EXPECT_EQ(destino.Provincia->Nombre, "Madrid");
  EXPECT_EQ(destino.Pais->Nombre, "Francia");
  EXPECT_EQ(destino.GrupoCliente->GRUPO_CLIENTE_, "MAYOR");
  EXPECT_EQ(destino.Vendedor->Vendedor, "V9");
  EXPECT_EQ(destino.TarifaVenta->Codigo, 3);
  EXPECT_EQ(destino.FormaPago->Codigo, 4);
  EXPECT_EQ(destino.CuentaBancaria->Cuenta, 111);
  EXPECT_EQ(destino.CuentaBancariaCobro->Cuenta, 222);
  // Each copied account must refer to the bank owned by destino. A pointer taken over from origen
  // would dangle once origen was destroyed.
  EXPECT_EQ(destino.CuentaBancaria->Banco, destino.BancoCuenta.get());
  EXPECT_EQ(destino.CuentaBancariaCobro->Banco, destino.BancoCuentaCobro.get());
  // The copied account numbers keep their bank's entity and branch.
  EXPECT_EQ(destino.BancoCuenta->Entidad, 2100);
  EXPECT_EQ(destino.BancoCuenta->Sucursal, 38);
  EXPECT_EQ(destino.BancoCuentaCobro->Entidad, 182);
  EXPECT_EQ(destino.BancoCuentaCobro->Sucursal, 5);
  EXPECT_EQ(destino.Ruta->Codigo, "R2");
  EXPECT_EQ(destino.CentrosAdministrativos->UT_CODIGO, "UT");
  EXPECT_EQ(destino.TarjetaFidelizacion->Numero, "TF");
  // The objects are equal in content but separate, so a later change to one customer's group does
  // not show up in the other.
  EXPECT_NE(destino.GrupoCliente.get(), origen.GrupoCliente.get());

  // ASSERT is used instead of EXPECT because the loop indexes the list, and going on with too few
  // entries would read past its end.
  ASSERT_EQ(destino.DireccionesEnvio.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NE(destino.DireccionesEnvio[i], origen.DireccionesEnvio[i]);
    EXPECT_EQ(destino.DireccionesEnvio[i]->ENVIO_Direccion,
              origen.DireccionesEnvio[i]->ENVIO_Direccion);
    // The back pointer is the one part of an address that must differ from the source: it names
    // the new owner.
    EXPECT_EQ(destino.DireccionesEnvio[i]->Cliente, &destino);
  }
  ASSERT_EQ(destino.Subcuentas.Count(), 1);
  EXPECT_NE(destino.Subcuentas[0], sc);
  EXPECT_EQ(destino.Subcuentas[0]->Numero, 3);
  EXPECT_EQ(destino.Subcuentas[0]->Descripcion, "Tienda");
  EXPECT_EQ(destino.Subcuentas[0]->Cliente->CLIENTE_, 5);
  ASSERT_EQ(destino.Automoviles.Count(), 1);
  EXPECT_NE(destino.Automoviles[0], coche);
  EXPECT_EQ(destino.Automoviles[0]->Matricula, "1234ABC");
  EXPECT_TRUE(destino.SubcuentasCargadas);
  EXPECT_FALSE(destino.AutomovilesCargados);

  ASSERT_EQ(destino.Contactos.Count(), 1);
  // The same pointer as before the assignment, so the contact was neither freed nor rebuilt, and
  // the empty one from origen was not added.
  EXPECT_EQ(destino.Contactos[0], propio);
  EXPECT_EQ(destino.Observaciones.Count(), 0);
  // The source was stored and up to date, yet the target is still a new customer: copying data
  // does not turn it into a record that exists in the database.
  EXPECT_EQ(destino.Nuevo, 1);
  EXPECT_EQ(destino.Actualizado, 0);
  EXPECT_EQ(destino.CarteraCobros->Cliente, &destino);

  // Assignment empties the target's lists before they hold the copies. With the same object on
  // both sides, that would destroy the source entries as well, so this case must leave everything
  // in place.
  destino = destino;  // self-assignment keeps the lists
  EXPECT_EQ(destino.DireccionesEnvio.Count(), 2);
}

// Turns a sales lead into a customer by copying the fields that the two have in common. Whatever a
// lead does not supply must stay as it was in the customer.
TEST(ClienteTest, AsignarPosibleClienteTakesTheLeadsIdentity) {
  TPosibleCliente p;
  p.Limpiar();
  p.Nif = "N1";
  p.Nombre = "Candidato";
  p.Direccion = "Dir";
  p.Poblacion = "Pob";
  p.NomProvincia = "Prov";
  p.NomPais = "Pais";
  p.Email = "p@x";
  p.NomComercial = "Com";
  p.CPostal = "CP";
  p.TlfFijo = "F";
  p.TlfMovil = "M";
  p.Fax = "X";
  p.Observaciones = "Obs";
  p.Vendedor->SetVendedor("V3");
  // In a lead the province and country are direct members, while a customer reaches them through
  // pointers. Their codes are copied separately from the names, which go to the text fields
  // PROVINCIA and PAIS.
  p.Provincia.SetCodigo(46);
  p.Pais.SetCodigo(620);

  TCliente c;
  c.Limpiar();
  // Customer number, surname and discount are set beforehand because the assignment must not touch
  // them. The number in particular has to survive, since it is the key of the customer being
  // filled in.
  c.SetCliente(8);
  c.APELLIDO1 = "Sur";
  c.DTO = 4;
  c.AsignarPosibleCliente(p);
  EXPECT_EQ(c.NIF, "N1");
  EXPECT_EQ(c.NOMBRE, "Candidato");
  EXPECT_EQ(c.DIRECCION, "Dir");
  EXPECT_EQ(c.POBLACION, "Pob");
  EXPECT_EQ(c.PROVINCIA, "Prov");
  EXPECT_EQ(c.PAIS, "Pais");
  EXPECT_EQ(c.EMAIL, "p@x");
  EXPECT_EQ(c.NOMCOMERCIAL, "Com");
  EXPECT_EQ(c.CPOSTAL, "CP");
  EXPECT_EQ(c.TLFFIJO, "F");
  EXPECT_EQ(c.TLFMOVIL, "M");
  EXPECT_EQ(c.FAX, "X");
  EXPECT_EQ(c.OBSERVACIONES, "Obs");
  EXPECT_EQ(c.Vendedor->Vendedor, "V3");
  EXPECT_EQ(c.Provincia->Codigo, 46);
  EXPECT_EQ(c.Pais->Codigo, 620);
  // The registration date becomes today's date, taken from Date and not from Now as in Limpiar, so
  // it replaces the timestamp that Limpiar had set.
  EXPECT_EQ(c.FECHAALTA, qv::Date());
  EXPECT_EQ(c.CLIENTE_, 8);
  EXPECT_EQ(c.APELLIDO1, "Sur");
  EXPECT_EQ(c.DTO, 4);
}

}  // namespace
}  // namespace qv::business::testing
