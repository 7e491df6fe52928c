// Loads, stores and deletes of customer groups, e-invoice centres and
// loyalty card type details, and the naming of the province and country of
// shipping addresses and contacts, on the stand-in company database.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/Pais.h"
#include "business/commercial/TipoTarjetaFidelizacion.h"
#include "business/customers/CentrosAdministrativos.h"
#include "business/customers/Contacto.h"
#include "business/customers/DetalleTjtaFidelizacion.h"
#include "business/customers/DireccionEnvio.h"
#include "business/customers/GrupoCliente.h"
#include "business/customers/tests/CustomersTestDb.h"
#include "business/framework/Sentencia.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/ErrorReport.h"
#include "platform/runtime/Exception.h"
#include "standins/erp/testing/ErpTestDb.h"

namespace qv::business::testing {
namespace {

// Runs customer groups, administrative centres and loyalty card details through store, load,
// change and delete on a test database, and checks how addresses and contacts get the names of
// their places. A test fills an object, lends it the fixture's shared statement for writes or
// shared query for reads, then compares the returned count, the state flags and the stored row.
// Rows are checked through Leer, which opens a query of its own and so leaves the shared one
// alone. The error sink tells failures that are raised to the caller from those that are reported
// and answered with 0.
class RegistrosOpsTest : public ClientesDbTest {
 protected:
  // The common places, and Occitanie with Haute-Garonne (31) in France.
  void Geografia() {
    // This method hides the base one, which is not virtual, so the call has to be qualified;
    // without the class name it would call itself without end. The base also inserts country 250,
    // which the rows below refer to.
    ClientesDbTest::Geografia();
    db.Exec("INSERT INTO AUTONOMIA (AUTONOMIA_, AUTONOMIA, PAIS_) VALUES (90, 'Occitanie', 250)");
    db.Exec("INSERT INTO PROVINCIA (PROVINCIA_, PAIS_, PROVINCIA, AUTONOMIA_, NUT_III) "
            "VALUES (31, 250, 'Haute-Garonne', 90, 'FRJ23')");
  }
};

// ---- customer groups ----

TEST_F(RegistrosOpsTest, GroupRoundTripThroughSaveConsultaUpdateAndEliminar) {
  TGrupoCliente g;
  g.Limpiar();
  g.GRUPO_CLIENTE_ = "VIP";
  g.DESC_GRUPO_CLIENTE = "Clientes d'or";  // a quote travels as a value
  g.OBS_GRUPO_CLIENTE = "Trato preferente";
  // Raised by hand so that the 0 expected after Save shows that Save cleared it.
  g.SetModificado(1);
  EXPECT_EQ(g.Save(sql.get()), 1);
  EXPECT_EQ(g.Nuevo, 0);
  EXPECT_EQ(g.Modificado, 0);
  // A store does not count as a read: Save leaves Actualizado at 0, while Consulta and Update
  // below set it to 1.
  EXPECT_EQ(g.Actualizado, 0);

  // A second object, so that the values compared can come from the database alone and not from
  // what g still holds.
  TGrupoCliente leido;
  leido.Limpiar();
  leido.SetClave(Variant("VIP"));
  EXPECT_EQ(leido.Consulta(query.get()), 1);
  EXPECT_EQ(leido.DESC_GRUPO_CLIENTE, "Clientes d'or");
  EXPECT_EQ(leido.OBS_GRUPO_CLIENTE, "Trato preferente");
  EXPECT_EQ(leido.Nuevo, 0);
  EXPECT_EQ(leido.Actualizado, 1);

  leido.DESC_GRUPO_CLIENTE = "Oro";
  leido.OBS_GRUPO_CLIENTE = "";
  // Consulta left this flag at 1; it is lowered here so that the 1 expected below has to come from
  // Update.
  leido.SetActualizado(0);
  EXPECT_EQ(leido.Update(sql.get()), 1);
  EXPECT_EQ(leido.Actualizado, 1);
  EXPECT_EQ(leido.Nuevo, 0);
  auto& fila = Leer("SELECT DESC_GRUPO_CLIENTE, OBS_GRUPO_CLIENTE FROM GRUPO_CLIENTE");
  EXPECT_EQ(fila.FieldByName("DESC_GRUPO_CLIENTE").AsString(), "Oro");
  EXPECT_EQ(fila.FieldByName("OBS_GRUPO_CLIENTE").AsString(), "");

  // Deleting lowers Actualizado but does not raise Nuevo, so a deleted object is not marked as new
  // again.
  EXPECT_EQ(leido.Eliminar(sql.get()), 1);
  EXPECT_EQ(leido.Nuevo, 0);
  EXPECT_EQ(leido.Actualizado, 0);
  EXPECT_EQ(db.Count("GRUPO_CLIENTE"), 0);
  EXPECT_EQ(errores->Count(), 0u);
}

TEST_F(RegistrosOpsTest, GroupWithoutRowLeavesTheObjectAndWritesNothing) {
  // There is no column list, so the values depend on the table's order: code, description,
  // observations.
  db.Exec("INSERT INTO GRUPO_CLIENTE VALUES ('A', 'Grupo A', 'obs')");
  TGrupoCliente g;
  g.Limpiar();
  g.GRUPO_CLIENTE_ = "a";  // codes are compared case-sensitively
  g.DESC_GRUPO_CLIENTE = "propia";
  g.OBS_GRUPO_CLIENTE = "propias";
  // A code without a row is no error: Consulta gives 0, keeps the texts already in the object and
  // leaves it marked as new.
  EXPECT_EQ(g.Consulta(query.get()), 0);
  EXPECT_EQ(g.DESC_GRUPO_CLIENTE, "propia");
  EXPECT_EQ(g.OBS_GRUPO_CLIENTE, "propias");
  EXPECT_EQ(g.Nuevo, 1);
  EXPECT_EQ(g.Actualizado, 0);
  // Update and Eliminar also answer 0 when the code matches no row; the row 'A' has to survive
  // both calls made with 'a'.
  EXPECT_EQ(g.Update(sql.get()), 0);
  EXPECT_EQ(g.Eliminar(sql.get()), 0);
  auto& fila = Leer("SELECT DESC_GRUPO_CLIENTE FROM GRUPO_CLIENTE WHERE GRUPO_CLIENTE_='A'");
  EXPECT_EQ(fila.FieldByName("DESC_GRUPO_CLIENTE").AsString(), "Grupo A");
}

TEST_F(RegistrosOpsTest, GroupSaveOfAnExistingCodeRaisesTheDatabaseError) {
  db.Exec("INSERT INTO GRUPO_CLIENTE VALUES ('A', 'Grupo A', NULL)");
  TGrupoCliente g;
  g.Limpiar();
  g.GRUPO_CLIENTE_ = "A";
  // Groups let the database error out of Save, unlike the card details below, whose Save reports
  // it and returns 0.
  EXPECT_THROW(g.Save(sql.get()), qv::db::EIBError);
  EXPECT_EQ(errores->Count(), 0u);  // nothing reported: the caller decides
}

// ---- public-administration centres ----

void LlenarCentros(TCentrosAdministrativos& c, const std::string& ut) {
  // The three codes OC_CODIGO, OG_CODIGO and UT_CODIGO form the key, and only the last one varies
  // here. Objects filled with "UT1" and "UT2" therefore share OC1 and OG1 and still stand for two
  // rows.
  c.Limpiar();
  c.OC_CODIGO = "OC1";
  c.OC_NOMBRE = "Oficina contable";
  c.OC_DIRECCION = "C/ Uno 1";
  c.OC_POBLACION = "Toledo";
  c.OC_CODPOSTAL = "45001";
  // Places are given by code alone. The names a test expects after loading come from the place
  // tables, so such a test has to call Geografia first.
  c.OC_Provincia->SetCodigo(45);
  c.OC_Pais->SetCodigo(724);
  c.OG_CODIGO = "OG1";
  c.OG_NOMBRE = "Órgano gestor";
  c.OG_DIRECCION = "C/ Dos 2";
  c.OG_POBLACION = "Cuenca";
  c.OG_CODPOSTAL = "16001";
  c.OG_Provincia->SetCodigo(16);
  c.OG_Pais->SetCodigo(724);
  c.UT_CODIGO = ut;
  c.UT_NOMBRE = "Unidad " + ut;
  c.UT_DIRECCION = "C/ Tres 3";
  c.UT_POBLACION = "Toulouse";
  c.UT_CODPOSTAL = "31000";
  // The third centre is in France while the other two are in Spain, so a mix-up between the place
  // columns of the centres would show.
  c.UT_Provincia->SetCodigo(31);
  c.UT_Pais->SetCodigo(250);
}

TEST_F(RegistrosOpsTest, CentresAreStoredAndLoadedWithTheNamesOfTheirPlaces) {
  Geografia();
  TCentrosAdministrativos c;
  LlenarCentros(c, "UT1");
  EXPECT_EQ(c.Save(sql.get()), 1);
  EXPECT_EQ(c.Nuevo, 0);
  EXPECT_EQ(c.Actualizado, 0);

  TCentrosAdministrativos leido;
  // Consulta searches by the three codes, so they are all that is filled in before the call.
  leido.Limpiar();
  leido.OC_CODIGO = "OC1";
  leido.OG_CODIGO = "OG1";
  leido.UT_CODIGO = "UT1";
  EXPECT_EQ(leido.Consulta(query.get()), 1);
  EXPECT_EQ(leido.Nuevo, 0);
  EXPECT_EQ(leido.Modificado, 0);
  EXPECT_EQ(leido.Actualizado, 1);
  EXPECT_EQ(leido.OC_NOMBRE, "Oficina contable");
  EXPECT_EQ(leido.OG_NOMBRE, "Órgano gestor");
  EXPECT_EQ(leido.OG_CODPOSTAL, "16001");
  EXPECT_EQ(leido.UT_NOMBRE, "Unidad UT1");
  EXPECT_EQ(leido.UT_POBLACION, "Toulouse");
  EXPECT_EQ(leido.OC_Provincia->Codigo, 45);
  EXPECT_EQ(leido.OC_Provincia->Nombre, "Toledo");
  EXPECT_EQ(leido.OG_Provincia->Nombre, "Cuenca");
  EXPECT_EQ(leido.OC_Pais->Nombre, "España");
  EXPECT_EQ(leido.UT_Pais->Codigo, 250);
  EXPECT_EQ(leido.UT_Pais->Nombre, "Francia");
  // Consulta closes the query it was lent, which leaves it free for the next call.
  EXPECT_FALSE(query->Active());
}

TEST_F(RegistrosOpsTest, CentresWithoutPlacesStoreZeroCodes) {
  TCentrosAdministrativos c;
  c.Limpiar();
  c.OC_CODIGO = "A";
  c.OG_CODIGO = "B";
  c.UT_CODIGO = "C";
  // The provinces of OG and UT are not set and stay as Limpiar leaves them; the loop below expects
  // 0 for them as well.
  c.OC_Provincia->SetCodigo(0);
  c.OC_Pais->SetCodigo(0);
  c.OG_Pais->SetCodigo(0);
  c.UT_Pais->SetCodigo(0);
  EXPECT_EQ(c.Save(sql.get()), 1);
  auto& fila = Leer("SELECT * FROM FACE_CENTROS_ADMINISTRATIVOS");
  for (const char* col : {"OC_PROVINCIA", "OC_PAIS", "OG_PROVINCIA", "OG_PAIS", "UT_PROVINCIA",
                          "UT_PAIS"}) {
    // Null is ruled out separately, because reading 0 would not by itself prove that a code was
    // written.
    EXPECT_FALSE(fila.FieldByName(col).IsNull()) << col;
    EXPECT_EQ(fila.FieldByName(col).AsInteger(), 0) << col;
  }
  EXPECT_EQ(fila.FieldByName("OC_NOMBRE").AsString(), "");
}

TEST_F(RegistrosOpsTest, CentresDifferingInOneUnitAreTwoRowsUpdatedAndDeletedApart) {
  Geografia();
  TCentrosAdministrativos uno;
  TCentrosAdministrativos dos;
  LlenarCentros(uno, "UT1");
  LlenarCentros(dos, "UT2");
  // Asserted, since the rest of the test makes no sense unless both rows exist.
  ASSERT_EQ(uno.Save(sql.get()), 1);
  ASSERT_EQ(dos.Save(sql.get()), 1);
  EXPECT_EQ(db.Count("FACE_CENTROS_ADMINISTRATIVOS"), 2);

  // The key fields stay as they are, so Update has to find the UT2 row and leave the UT1 row
  // unchanged.
  dos.OC_NOMBRE = "Intervención";
  dos.UT_Provincia->SetCodigo(0);
  EXPECT_EQ(dos.Update(sql.get()), 1);
  EXPECT_EQ(dos.Actualizado, 1);
  EXPECT_EQ(dos.Nuevo, 0);
  // The order by unit code fixes which row is which: Leer stands on UT1, and Next moves to UT2.
  auto& filas = Leer(
      "SELECT UT_CODIGO, OC_NOMBRE, UT_PROVINCIA FROM FACE_CENTROS_ADMINISTRATIVOS ORDER BY UT_CODIGO");
  EXPECT_EQ(filas.FieldByName("OC_NOMBRE").AsString(), "Oficina contable");
  EXPECT_EQ(filas.FieldByName("UT_PROVINCIA").AsInteger(), 31);
  filas.Next();
  EXPECT_EQ(filas.FieldByName("OC_NOMBRE").AsString(), "Intervención");
  EXPECT_EQ(filas.FieldByName("UT_PROVINCIA").AsInteger(), 0);

  EXPECT_EQ(uno.Eliminar(sql.get()), 1);
  EXPECT_EQ(uno.Actualizado, 0);
  EXPECT_EQ(db.Count("FACE_CENTROS_ADMINISTRATIVOS"), 1);

  // The codes are the key: another triple touches no row.
  TCentrosAdministrativos otro;
  // This triple shares two of its three codes with the row that is left, so a condition that
  // missed the unit code would change or delete that row.
  LlenarCentros(otro, "UT9");
  EXPECT_EQ(otro.Update(sql.get()), 0);
  EXPECT_EQ(otro.Eliminar(sql.get()), 0);
  EXPECT_EQ(db.Count("FACE_CENTROS_ADMINISTRATIVOS"), 1);
}

TEST_F(RegistrosOpsTest, CentresWithoutRowAreLeftAsTheyWere) {
  TCentrosAdministrativos c;
  c.Limpiar();  // three empty codes, as a customer without centres has
  c.OC_NOMBRE = "propio";
  c.UT_Provincia->SetCodigo(8);
  EXPECT_EQ(c.Consulta(query.get()), 0);
  EXPECT_EQ(c.OC_NOMBRE, "propio");
  EXPECT_EQ(c.UT_Provincia->Codigo, 8);
  EXPECT_EQ(c.Nuevo, 1);
  // The query is closed even when no row was found.
  EXPECT_FALSE(query->Active());
}

TEST_F(RegistrosOpsTest, CentresBrowseByTheirThreeCodes) {
  for (const char* ut : {"U1", "U2", "U3"}) {
    TCentrosAdministrativos c;
    LlenarCentros(c, ut);
    // Geografia is not called in this test, so the other place codes, such as 31, name no row. The
    // centre still loads through BuscarPrimero below.
    c.OC_Provincia->SetCodigo(0);
    ASSERT_EQ(c.Save(sql.get()), 1);
  }
  auto& lista = Leer(
      "SELECT OC_CODIGO, OG_CODIGO, UT_CODIGO, UT_NOMBRE FROM FACE_CENTROS_ADMINISTRATIVOS "
      "ORDER BY UT_CODIGO");
  TCentrosAdministrativos c;
  c.Limpiar();
  // The object moves through a list it does not own. The fixture keeps each query behind its own
  // pointer until the test ends, so lista stays valid when a later Leer adds another.
  c.DataSetNavegacion = &lista;
  // One move and the unit code expected after it. The move is held as a pointer to a member
  // function so that a single loop can run them all.
  struct Paso {
    const char* movimiento;
    bool (TCentrosAdministrativos::*mover)();
    const char* ut;
  };
  // The steps depend on each other, each starting where the one before stopped: U1, U2, U3, back
  // to U2, last U3, back to U2. Ending on U2 means that BuscarPrimero below really has to return
  // to the first row.
  const std::vector<Paso> pasos = {
      {"Primero", &TCentrosAdministrativos::Primero, "U1"},
      {"Siguiente", &TCentrosAdministrativos::Siguiente, "U2"},
      {"Siguiente", &TCentrosAdministrativos::Siguiente, "U3"},
      {"Anterior", &TCentrosAdministrativos::Anterior, "U2"},
      {"Ultimo", &TCentrosAdministrativos::Ultimo, "U3"},
      {"Anterior", &TCentrosAdministrativos::Anterior, "U2"},
  };
  for (const auto& p : pasos) {
    EXPECT_TRUE((c.*p.mover)()) << p.movimiento;
    EXPECT_EQ(c.UT_CODIGO, p.ut) << p.movimiento;
    EXPECT_EQ(c.OC_CODIGO, "OC1");
    // The list does carry UT_NOMBRE, so an empty name shows that the move left it out, not that
    // the column was absent.
    EXPECT_EQ(c.UT_NOMBRE, "") << "a move takes the codes only";
  }
  // Goes to the first row as Primero does and also loads the centre, hence the name and the raised
  // Actualizado.
  EXPECT_TRUE(c.BuscarPrimero());
  EXPECT_EQ(c.UT_CODIGO, "U1");
  EXPECT_EQ(c.UT_NOMBRE, "Unidad U1");
  EXPECT_EQ(c.Actualizado, 1);

  // No unit has this code, so the list is empty: the moves answer false and the object keeps its
  // own code.
  auto& vacia = Leer("SELECT OC_CODIGO, OG_CODIGO, UT_CODIGO FROM FACE_CENTROS_ADMINISTRATIVOS "
                     "WHERE UT_CODIGO = 'none'");
  TCentrosAdministrativos sin;
  sin.Limpiar();
  sin.UT_CODIGO = "propio";
  sin.DataSetNavegacion = &vacia;
  EXPECT_FALSE(sin.Primero());
  EXPECT_FALSE(sin.Ultimo());
  EXPECT_FALSE(sin.BuscarPrimero());
  EXPECT_EQ(sin.UT_CODIGO, "propio");
}

TEST_F(RegistrosOpsTest, CentresFailuresReachTheCallerUnreported) {
  TCentrosAdministrativos c;
  LlenarCentros(c, "UT1");
  ASSERT_EQ(c.Save(sql.get()), 1);
  EXPECT_THROW(c.Save(sql.get()), qv::db::EIBError);  // the same triple twice
  EXPECT_EQ(db.Count("FACE_CENTROS_ADMINISTRATIVOS"), 1);

  // A province column that is not a number stops the read: what came
  // before it stays and the object is not marked as read.
  TCentrosAdministrativos mala;
  mala.Limpiar();
  // RDB$DATABASE is the Firebird system table with a single row, so this makes one row of chosen
  // values without storing anything. The aliases supply the column names LeerCampos looks for.
  // OG_CODIGO stays empty below although the row offers 'Y1', which shows that reading stopped at
  // 'abc'.
  EXPECT_THROW(mala.LeerCampos(&Leer("SELECT 'X1' AS OC_CODIGO, 'Oficina' AS OC_NOMBRE, "
                                     "'abc' AS OC_PROVINCIA, 'Y1' AS OG_CODIGO FROM RDB$DATABASE")),
               qv::Exception);
  EXPECT_EQ(mala.OC_CODIGO, "X1");
  EXPECT_EQ(mala.OC_NOMBRE, "Oficina");
  EXPECT_EQ(mala.OG_CODIGO, "");
  EXPECT_EQ(mala.Nuevo, 1);
  EXPECT_EQ(mala.Actualizado, 0);
  EXPECT_EQ(errores->Count(), 0u);
}

// ---- loyalty card type details ----

class DetalleOpsTest : public RegistrosOpsTest {
 protected:
  // Runs anew for each test, because GoogleTest builds a new fixture every time. The inserted card
  // type and tipo share code 3, so details saved under tipo refer to that row.
  DetalleOpsTest() {
    db.Exec("INSERT INTO FIDE_TIPO_TARJETA (FIDE_TT_TIPO_, FIDE_TT_DESCRIPCION) VALUES (3, 'Oro')");
    db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('CAM01', 'Camiseta técnica')");
    db.Exec("INSERT INTO SUBFAMILIA (SUBFAMILIA_, NOMBRE) VALUES ('CA', 'Camisetas')");
    db.Exec("INSERT INTO MARCA (MARCA_, MARCA) VALUES ('MTZ', 'Montaraz')");
    tipo.Codigo = 3;
  }

  // The card type's detail query.
  qv::db::TIBQuery& Detalles() {
    // Outer joins are needed because a rule may lack an article, subfamily or brand; an inner join
    // would drop its row. The aliases keep the two NOMBRE columns apart and supply the names found
    // in the objects after LeerCampos.
    return Leer(
        "SELECT T.*, A.NOMBRE AS NOMBRE_ART, S.NOMBRE AS NOMBRE_SUBF, M.MARCA AS NOMBRE_MARCA "
        "FROM FIDE_DETALLE_TIPO_TARJETA T "
        "LEFT OUTER JOIN ARTICULO A ON A.ARTICULO_=T.FIDE_TT_ARTICULO_ "
        "LEFT OUTER JOIN SUBFAMILIA S ON S.SUBFAMILIA_=T.FIDE_TT_SUBFAMILIA_ "
        "LEFT OUTER JOIN MARCA M ON M.MARCA_=T.FIDE_TT_MARCA_");
  }

  // Details are given its address, so it is a fixture member and outlives the details created
  // inside a test.
  TTipoTarjetaFidelizacion tipo;
};

TEST_F(DetalleOpsTest, SavedRulesReadBackThroughTheCardTypeQuery) {
  // A null code means that the rule has no such reference. The dates come in pairs, as set and as
  // expected after reading, where 0 stands for no date.
  struct Caso {
    const char* nombre;
    const char* articulo;
    const char* subfamilia;
    const char* marca;
    qv::TDateTime inicio;
    qv::TDateTime fin;
    qv::TDateTime inicioLeido;
    qv::TDateTime finLeido;
  };
  const qv::TDateTime dia = qv::EncodeDate(2024, 3, 15);
  // Only the day of a date is kept: 15 March 2024 at 18:30 reads back as 15 March. The end 0.75 is
  // a time, 18:00, with no day part, so it is stored as null and reads back as 0.
  const std::vector<Caso> casos = {
      {"sin referencias ni fechas", nullptr, nullptr, nullptr, 0, 0, 0, 0},
      {"artículo con fechas; la hora no se guarda", "CAM01", nullptr, nullptr,
       qv::EncodeDateTime(2024, 3, 15, 18, 30, 0), qv::EncodeDate(2024, 4, 30), dia,
       qv::EncodeDate(2024, 4, 30)},
      {"subfamilia y marca, solo inicio", nullptr, "CA", "MTZ", dia, 0.75, dia, 0},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    // The detail query has no condition, so the row of the previous case must go before this one
    // is read.
    db.Exec("DELETE FROM FIDE_DETALLE_TIPO_TARJETA");
    TDetalleTjtaFidelizacion d;
    d.TipoTarjeta = &tipo;
    if (caso.articulo) {
      // The detail owns its article; leaving the pointer empty is what stores a null code.
      d.Articulo = std::make_unique<TArticulo>();
      d.Articulo->SetCodigo(caso.articulo);
    }
    if (caso.subfamilia) {
      d.SubFamilia = std::make_unique<TSubFamilia>();
      d.SubFamilia->SetCodigo(caso.subfamilia);
    }
    if (caso.marca) {
      d.Marca = std::make_unique<TMarca>();
      d.Marca->SetCodigo(caso.marca);
    }
    d.SetPuntos(5);
    d.SetImporte(12.5);
    d.SetInicio(caso.inicio);
    d.SetFin(caso.fin);
    // Both flags are raised beforehand because the Save of a group or a centre would lower Nuevo;
    // here they have to stay at 1.
    d.SetNuevo(1);
    d.SetActualizado(1);
    EXPECT_EQ(d.Save(sql.get()), 1);
    EXPECT_EQ(d.Nuevo, 1);  // the flags are not touched
    EXPECT_EQ(d.Actualizado, 1);
    // Save leaves the shared statement without text, so the next pass starts from an empty one.
    EXPECT_EQ(sql->SQL().Count(), 0u);

    auto& fila = Detalles();
    EXPECT_EQ(fila.FieldByName("FIDE_TT_TIPO_").AsInteger(), 3);
    EXPECT_EQ(fila.FieldByName("FIDE_TT_ARTICULO_").IsNull(), caso.articulo == nullptr);
    EXPECT_EQ(fila.FieldByName("FIDE_TT_SUBFAMILIA_").IsNull(), caso.subfamilia == nullptr);
    EXPECT_EQ(fila.FieldByName("FIDE_TT_MARCA_").IsNull(), caso.marca == nullptr);
    EXPECT_EQ(fila.FieldByName("FIDE_TT_INICIO").IsNull(), caso.inicioLeido == 0);
    EXPECT_EQ(fila.FieldByName("FIDE_TT_FIN").IsNull(), caso.finLeido == 0);

    TDetalleTjtaFidelizacion leido;
    leido.LeerCampos(&fila);
    EXPECT_EQ(leido.FIDE_TT_PTOS_ACUM, 5);
    // 12.5 has an exact binary form, so plain equality is enough.
    EXPECT_EQ(leido.FIDE_TT_IMP_ACUM, 12.5);
    EXPECT_EQ(leido.FIDE_TT_INICIO, caso.inicioLeido);
    EXPECT_EQ(leido.FIDE_TT_FIN, caso.finLeido);
    EXPECT_EQ(leido.Articulo != nullptr, caso.articulo != nullptr);
    if (leido.Articulo) {
      EXPECT_EQ(leido.Articulo->Codigo, caso.articulo);
      EXPECT_EQ(leido.Articulo->Nombre, "Camiseta técnica");
    }
    if (leido.SubFamilia) {
      EXPECT_EQ(leido.SubFamilia->Nombre, "Camisetas");
    }
    if (leido.Marca) {
      EXPECT_EQ(leido.Marca->Nombre, "Montaraz");
    }
  }
  EXPECT_EQ(errores->Count(), 0u);
}

TEST_F(DetalleOpsTest, ReadsUpdatesAndDeletesOfARuleRunNothing) {
  db.Exec("INSERT INTO FIDE_DETALLE_TIPO_TARJETA (FIDE_TT_TIPO_, FIDE_TT_PTOS_ACUM) VALUES (3, 1)");
  TDetalleTjtaFidelizacion d;
  d.TipoTarjeta = &tipo;
  // Real commands are loaded as bait. If one of the three calls ran what it was lent, the row
  // would disappear or the query would be left open.
  sql->SQL().Add("DELETE FROM FIDE_DETALLE_TIPO_TARJETA");
  query->SQL().Add("SELECT * FROM FIDE_DETALLE_TIPO_TARJETA");
  EXPECT_EQ(d.Consulta(query.get()), 0);
  EXPECT_EQ(d.Eliminar(sql.get()), 0);
  EXPECT_EQ(d.Update(sql.get()), 0);
  EXPECT_FALSE(query->Active());
  // The stored row has 1 point, so the 0 here confirms that nothing was read into the object.
  EXPECT_EQ(d.FIDE_TT_PTOS_ACUM, 0);
  EXPECT_EQ(db.Count("FIDE_DETALLE_TIPO_TARJETA"), 1);
  EXPECT_EQ(sql->SQL().Text(), "DELETE FROM FIDE_DETALLE_TIPO_TARJETA");
}

TEST_F(DetalleOpsTest, AFailedInsertIsReportedAndGivesZero) {
  TDetalleTjtaFidelizacion d;
  d.TipoTarjeta = &tipo;
  d.Articulo = std::make_unique<TArticulo>();
  d.Articulo->SetCodigo("UN-CODIGO-DEMASIADO-LARGO");  // longer than the column
  EXPECT_EQ(d.Save(sql.get()), 0);
  // Asserted, because the lines below index the first entry. Only the presence of a message is
  // checked, not its wording.
  ASSERT_EQ(errores->Count(), 1u);
  EXPECT_EQ(errores->Entries()[0].caption, "");
  EXPECT_FALSE(errores->Entries()[0].text.empty());
  EXPECT_EQ(db.Count("FIDE_DETALLE_TIPO_TARJETA"), 0);
}

// A rule is written under its card type's code; one without a card type is
// refused with a report instead of being dereferenced.
TEST_F(DetalleOpsTest, ARuleWithoutCardTypeIsReportedNotStored) {
  TDetalleTjtaFidelizacion d;
  d.SetPuntos(2);
  EXPECT_EQ(d.Save(sql.get()), 0);
  ASSERT_EQ(errores->Count(), 1u);
  EXPECT_EQ(errores->Entries()[0].caption, "");
  // The text sets this refusal apart from an error raised by the database itself.
  EXPECT_NE(errores->Entries()[0].text.find("tipo de tarjeta"), std::string::npos);
  EXPECT_EQ(db.Count("FIDE_DETALLE_TIPO_TARJETA"), 0);
}

// ---- names of the places of addresses and contacts ----

// A row read by LeerCampos gives the province and the country their codes
// only; storing it again from the objects' names would blank the names
// stored with it. CargarNombres names them from their codes, or keeps the
// stored text where the codes name nothing.
TEST_F(RegistrosOpsTest, AddressReadBackKeepsItsProvinceAndCountryNames) {
  Geografia();
  // Holds the codes and texts as stored, then the names expected once CargarNombres has run.
  struct Caso {
    const char* nombre;
    int provincia;
    int pais;
    const char* provinciaGuardada;
    const char* paisGuardado;
    const char* provinciaEsperada;
    const char* paisEsperado;
  };
  // Code 31 stored with "Tolosa (antiguo)" becomes "Haute-Garonne", because a code that has a row
  // wins over the text. Codes 0, 99 and 999 have no row, so "Texto libre", "Lejana" and "Tierra"
  // stay. In the case without a province the country is still named, so the two are settled
  // independently.
  const std::vector<Caso> casos = {
      {"códigos conocidos", 45, 724, "Toledo", "España", "Toledo", "España"},
      {"el nombre sigue al código", 31, 250, "Tolosa (antiguo)", "Francia", "Haute-Garonne",
       "Francia"},
      {"provincia de otro país", 45, 250, "Toledo", "Francia", "Toledo", "Francia"},
      {"sin provincia", 0, 724, "Texto libre", "España", "Texto libre", "España"},
      {"códigos sin fila", 99, 999, "Lejana", "Tierra", "Lejana", "Tierra"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    // Both tables are emptied because the reads below have no condition and expect the row of this
    // case.
    db.Exec("DELETE FROM DIRECCIONENVIO");
    db.Exec("DELETE FROM CONTACTOCLI");
    // Both inserts use the same parameter names, so one block of assignments serves them. The
    // trailing underscore separates the code, PROVINCIA_, from the text, PROVINCIA.
    for (const char* insercion :
         {"INSERT INTO DIRECCIONENVIO (CLIENTE_, NUMERO, ENVIO_PROVINCIA, ENVIO_PAIS, PROVINCIA_, "
          "PAIS_) VALUES (1, 1, :PROVINCIA, :PAIS, :PROVINCIA_, :PAIS_)",
          "INSERT INTO CONTACTOCLI (CLIENTE_, NUMEROCONT_, CONTACTO_PROVINCIA, CONTACTO_PAIS, "
          "PROVINCIA_, PAIS_) VALUES (1, 4, :PROVINCIA, :PAIS, :PROVINCIA_, :PAIS_)"}) {
      sql->Close();
      // Add appends, so without clearing, the second insert would be joined to the text of the
      // first.
      sql->SQL().Clear();
      sql->SQL().Add(insercion);
      sql->ParamByName("PROVINCIA").SetString(caso.provinciaGuardada);
      sql->ParamByName("PAIS").SetString(caso.paisGuardado);
      sql->ParamByName("PROVINCIA_").SetInteger(caso.provincia);
      sql->ParamByName("PAIS_").SetInteger(caso.pais);
      ASSERT_EQ(Ejecutar(sql.get()), 1);
    }

    TDireccionEnvio d;
    d.LeerCampos(&Leer("SELECT * FROM DIRECCIONENVIO"));
    EXPECT_EQ(d.Provincia->Nombre, "");  // what a store right after the read would write
    d.CargarNombres(query.get());
    EXPECT_EQ(d.Provincia->Nombre, caso.provinciaEsperada);
    EXPECT_EQ(d.Pais->Nombre, caso.paisEsperado);
    EXPECT_EQ(d.Provincia->Codigo, caso.provincia);
    EXPECT_EQ(d.Pais->Codigo, caso.pais);
    // The text as it was read stays in its own field even when the name changes: in the second
    // case it is still "Tolosa (antiguo)" beside "Haute-Garonne".
    EXPECT_EQ(d.ENVIO_Provincia, caso.provinciaGuardada);
    EXPECT_FALSE(query->Active());

    TContactoCliente c;
    c.LeerCampos(&Leer("SELECT * FROM CONTACTOCLI"));
    EXPECT_EQ(c.NUMEROCONT_, 4);
    c.CargarNombres(query.get());
    EXPECT_EQ(c.Provincia->Nombre, caso.provinciaEsperada);
    EXPECT_EQ(c.Pais->Nombre, caso.paisEsperado);
    EXPECT_EQ(c.Provincia->Codigo, caso.provincia);
    EXPECT_EQ(c.Pais->Codigo, caso.pais);
    // Checked again after naming, which must change the names of the places and not the contact's
    // number.
    EXPECT_EQ(c.NUMEROCONT_, 4);
  }
}

}  // namespace
}  // namespace qv::business::testing
