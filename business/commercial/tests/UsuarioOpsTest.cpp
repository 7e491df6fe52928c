// Users, permission profiles, permissions, terminal profiles, salespeople and
// commission tables stored and loaded.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/LineaTarifaVenta.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/Pais.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/commercial/Perfil.h"
#include "business/commercial/Usuario.h"
#include "business/commercial/Vendedor.h"
#include "business/framework/ConjuntoBase.h"
#include "business/pos/Departamento.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exception.h"
#include "standins/erp/testing/ColumnRoundTrip.h"

namespace qv::business::testing {
namespace {

// Checks how users, profiles, permissions, salespeople and commission tables reach their tables
// and come back. Each test builds an object, stores it through sql, then reads the row with Abrir
// or loads a second object through q, so that values left in the first object cannot hide a
// missing column. The shared helpers Permiso, LlenarVendedor and LineaComision build the objects.
// Return values matter as much as rows: 0 means that nothing was found or written, and a
// commission table answers with its number of rows.
class UsuarioOpsTest : public CatalogueDbTest {
 protected:
  std::unique_ptr<qv::db::TIBSQL> sql = db.NewSQL();
  std::unique_ptr<qv::db::TIBQuery> q = db.NewQuery();
};

// The administrator's password and tag id are reached only through the
// explicit administrator operations, never through a user's own slots.
TEST_F(UsuarioOpsTest, OnlyTheExplicitAdministratorOperationsTouchTheAdministratorRow) {
  db.Exec("INSERT INTO USR (LOGIN, PASS, USRTAGID) VALUES ('Admin', 'x%Qw1', 'TAG-A')");
  db.Exec("INSERT INTO USR (LOGIN, PASS, USRTAGID) VALUES ('ana', 'p-ana', NULL)");
  TUsuario u;
  // The row for ana exists, so the 0 from Consulta is not a failed lookup: the ordinary operations
  // do nothing for any login, and Pass stays empty.
  u.SetLogin("ana");
  EXPECT_EQ(u.Consulta(q.get()), 0);
  EXPECT_EQ(u.Pass, "");
  u.SetPass("nueva");
  EXPECT_EQ(u.Update(sql.get()), 0);
  EXPECT_EQ(u.Save(sql.get()), 0);
  EXPECT_EQ(u.Eliminar(sql.get()), 0);
  // The four calls above must leave the administrator's row exactly as inserted.
  auto& f = Abrir("SELECT PASS, USRTAGID FROM USR WHERE LOGIN = 'Admin'");
  EXPECT_EQ(f.FieldByName("PASS").AsString(), "x%Qw1");
  EXPECT_EQ(f.FieldByName("USRTAGID").AsString(), "TAG-A");
  f.Close();

  TUsuario admin;
  // The login is set to another name on purpose: the administrator operations do not use it to
  // find the row, and loading does not overwrite it.
  admin.SetLogin("otro");
  EXPECT_EQ(admin.ConsultarAdministrador(q.get()), 1);
  EXPECT_EQ(admin.Pass, "x%Qw1");  // as stored
  EXPECT_EQ(admin.UsrTagId, "TAG-A");
  EXPECT_EQ(admin.Login, "otro");
  admin.SetPass("k2!");
  // An empty tag is stored as NULL, not as an empty text.
  admin.SetUsrTagId("");
  EXPECT_EQ(admin.ActualizarAdministrador(sql.get()), 1);
  // Ordering by login puts Admin before ana, so the first record is the administrator's and the
  // next one must be unchanged.
  auto& g = Abrir("SELECT LOGIN, PASS, USRTAGID FROM USR ORDER BY LOGIN");
  EXPECT_EQ(g.FieldByName("PASS").AsString(), "k2!");
  EXPECT_TRUE(g.FieldByName("USRTAGID").IsNull());
  g.Next();
  EXPECT_EQ(g.FieldByName("PASS").AsString(), "p-ana");  // the other user untouched
  g.Close();

  db.Exec("DELETE FROM USR");
  TUsuario sinAdmin;
  sinAdmin.SetPass("queda");
  // With no administrator row the load answers 0 and keeps the password already in the object.
  EXPECT_EQ(sinAdmin.ConsultarAdministrador(q.get()), 0);
  EXPECT_EQ(sinAdmin.Pass, "queda");
}

// Builds a permission on the heap; the callers add it to a profile's Elementos and do not delete
// it themselves.
TPermiso* Permiso(const std::string& codigo, int32_t valor) {
  auto* p = new TPermiso();
  p->Codigo = codigo;
  p->Valor = valor;
  return p;
}

TEST_F(UsuarioOpsTest, ProfileSavesItsPermissionsCreatingTheMissingOnes) {
  db.Exec("INSERT INTO PERMISO (PERMISO_, NOMBRE) VALUES ('VENTAS', 'Ventas')");
  TPerfil p;
  p.SetCodigo("CAJA");
  p.Nombre = "Cajeros";
  p.Permisos->Elementos.Add(Permiso("VENTAS", 12));
  p.Permisos->Elementos.Add(Permiso("ANULAR", 3));  // not in PERMISO
  EXPECT_EQ(p.Save(sql.get()), 1);
  EXPECT_EQ(p.Nuevo, 0);
  // The missing permission was created with its code as its name and without a description, since
  // the profile supplied only a code and a value.
  auto& perm = Abrir("SELECT NOMBRE, DESCRIPCION FROM PERMISO WHERE PERMISO_ = 'ANULAR'");
  EXPECT_EQ(perm.FieldByName("NOMBRE").AsString(), "ANULAR");
  EXPECT_TRUE(perm.FieldByName("DESCRIPCION").IsNull());
  perm.Close();
  auto& pp = Abrir("SELECT PERMISO_, VALOR FROM PERF_PERM WHERE PERFIL_ = 'CAJA' ORDER BY PERMISO_");
  EXPECT_EQ(pp.RecordCount(), 2);
  // Sorted by code, ANULAR comes before VENTAS, so 3 is read first and 12 second. The integer
  // values are compared as text.
  EXPECT_EQ(pp.FieldByName("VALOR").AsString(), "3");
  pp.Next();
  EXPECT_EQ(pp.FieldByName("VALOR").AsString(), "12");
  pp.Close();

  // Update rewrites in place under the same code.
  static_cast<TPermiso*>(p.Permisos->GetElemento(0))->Valor = 7;
  p.Nombre = "Caja";
  EXPECT_EQ(p.Update(sql.get()), 1);
  // Still two rows: saving the permissions again replaces those of the same code instead of adding
  // to them.
  EXPECT_EQ(db.Count("PERF_PERM"), 2);
  TPerfil leido;
  leido.SetCodigo("CAJA");
  EXPECT_EQ(leido.Consulta(q.get()), 1);
  EXPECT_EQ(leido.Nombre, "Caja");
  EXPECT_EQ(leido.Permisos->NumElementos(), 0);  // loading never fills them
  EXPECT_EQ(leido.Eliminar(sql.get()), 1);
  EXPECT_EQ(db.Count("PERFIL"), 0);
  // Eliminar removes only the PERFIL row; the profile's permission rows stay behind.
  EXPECT_EQ(db.Count("PERF_PERM"), 2);
}

// Only Firebird's foreign-key violation of PERF_PERM_PERMISO creates the
// permission; another failure whose text merely names the constraint does
// not.
TEST_F(UsuarioOpsTest, OnlyTheForeignKeyViolationCreatesTheMissingPermission) {
  // The message contains the constraint's name on purpose, so code that only searched the error
  // text would mistake it for the foreign-key violation.
  db.Exec("CREATE EXCEPTION E_PERF_PERM 'rechazado: PERF_PERM_PERMISO'");
  // The trigger fires its exception for the value 99 alone, so the same test can later insert with
  // another value and meet the real constraint.
  db.Exec("CREATE TRIGGER PERF_PERM_BI_TEST FOR PERF_PERM BEFORE INSERT AS BEGIN "
          "IF (NEW.VALOR = '99') THEN EXCEPTION E_PERF_PERM; END");
  // Firebird makes new exceptions and triggers effective on commit, so this has to come before the
  // inserts that rely on them.
  db.Tr().Commit();
  TPerfil p;
  p.SetCodigo("X");
  p.Permisos->Elementos.Add(Permiso("NUEVO", 99));
  EXPECT_THROW(p.GuardarPermisos(sql.get()), qv::db::EIBError);
  // The error was passed on and no permission was created for it.
  EXPECT_EQ(db.Count("PERMISO"), 0);
  static_cast<TPermiso*>(p.Permisos->GetElemento(0))->Valor = 1;
  // With the value 1 the trigger lets the row through and the foreign key rejects it, since NUEVO
  // is not in PERMISO. That error is the one that creates the permission, and the call ends with
  // 1.
  EXPECT_EQ(p.GuardarPermisos(sql.get()), 1);
  EXPECT_EQ(db.Count("PERMISO"), 1);
}

TEST_F(UsuarioOpsTest, PermissionAndTerminalProfileStoreAndLoad) {
  TPermiso p;
  p.Codigo = "DTO";
  p.Nombre = "Descuentos";
  p.Descripcion = "Dar descuentos";
  p.Categoria = "no se guarda";
  EXPECT_EQ(p.Save(sql.get()), 1);
  TPermiso leido;
  leido.Codigo = "DTO";
  EXPECT_EQ(leido.Consulta(q.get()), 1);
  EXPECT_EQ(leido.Nombre, "Descuentos");
  EXPECT_EQ(leido.Descripcion, "Dar descuentos");
  EXPECT_EQ(leido.Categoria, "");
  EXPECT_EQ(leido.ValorActivo, 1);
  // A permission can be stored and loaded but not changed or deleted through its object: both
  // calls answer 0 and the row remains.
  EXPECT_EQ(leido.Eliminar(sql.get()), 0);
  EXPECT_EQ(leido.Update(sql.get()), 0);
  EXPECT_EQ(db.Count("PERMISO"), 1);

  TPerfilTerminal t;
  t.Codigo = "BARRA";
  t.Descripcion = "Barra";
  EXPECT_EQ(t.Save(sql.get()), 1);
  t.Descripcion = "Terraza";
  EXPECT_EQ(t.Update(sql.get()), 1);
  TPerfilTerminal lt;
  lt.Codigo = "BARRA";
  EXPECT_EQ(lt.Consulta(q.get()), 1);
  EXPECT_EQ(lt.Descripcion, "Terraza");
  EXPECT_EQ(lt.Eliminar(sql.get()), 1);
  // The row was deleted just before, so a second load with the same object finds nothing.
  EXPECT_EQ(lt.Consulta(q.get()), 0);
}

// Gives a salesperson a value for each column the tests compare, with different texts and numbers
// so that two swapped columns show up. A profile is included because Update refuses a salesperson
// without one.
void LlenarVendedor(TVendedor& v) {
  v.SetVendedor("V1");
  v.SetNombre("Lucía");
  v.SetComision(2.5);
  v.SetLogin("lucia");
  v.SetPass("s3cr*t");
  v.Magnitud->SetCodigo("H");
  v.SetCosteMO(11.5);
  v.SetImagen("/img/l.png");
  v.TablaComision->Codigo = 4;
  v.Categoria = "Senior";
  v.NIF = "12345678Z";
  v.NombreCompleto = "Lucía Pérez";
  v.Direccion = "Calle Mayor 1";
  v.Poblacion = "Teruel";
  v.ObjProvincia->Codigo = 44;
  v.ObjProvincia->Nombre = "Teruel prov";
  v.CPostal = "44001";
  // The code is assigned to the field directly and the name is set by hand, with no PAIS row
  // behind them; the save test expects exactly this pair in the salesperson's row.
  v.ObjPais->Codigo = 34;
  v.ObjPais->Nombre = "España";
  v.TlfFijo = "978000000";
  v.TlfMovil = "600000000";
  v.Email = "l@x.es";
  v.Puesto = "Ventas";
  v.SetCosteMO2(12.5);
  v.SetTarifaMO1(20.25);
  v.SetTarifaMO2(30.75);
  v.Magnitud2->SetCodigo("KM");
  v.SetUsrTagId("TAG9");
  v.Departamento->SetCodigo("COM");
  v.GoogleCalendarId = "cal@x";
  v.AvisoAcciones = true;
  v.AvisoAntelacionMin = 15;
  v.EmailCC = "cc@x.es";
  v.FechaAlta = qv::EncodeDate(2026, 3, 4) + qv::EncodeTime(9, 30, 0);
  v.FechaBaja = qv::EncodeDate(2026, 11, 12);
  v.CtaContable = "4100001";
  v.Perfil->SetCodigo("CAJA");
  v.Repartidor = true;
}

// Every column of the salesperson's row with a distinct value, read back by
// name. The dates are typed: 4 March stays 4 March (a date text in the
// machine's day-first format would be read as 3 April).
// A salesperson whose country is given only by its code is written under
// that country's own name, not the name the country object held before.
TEST_F(UsuarioOpsTest, ASalespersonsCountryGivenOnlyByItsCodeIsWrittenUnderItsOwnName) {
  db.Exec("INSERT INTO PAIS (PAIS_, ISO3166_3, ISO3166_2, PAIS) VALUES (250, 'FRA', 'FR', 'Francia')");
  TVendedor v;
  LlenarVendedor(v);
  // The object still carries the name España from LlenarVendedor. If that name were kept, the row
  // would read "250 España"; the right one comes from the PAIS row inserted above.
  v.ObjPais->SetCodigo(250);
  ASSERT_EQ(v.Save(sql.get()), 1);
  EXPECT_EQ(Abrir("SELECT PAIS_ || ' ' || PAIS FROM VENDEDOR WHERE VENDEDOR_ = 'V1'").Fields(0).AsString(),
            "250 Francia");
}

TEST_F(UsuarioOpsTest, SalespersonSaveWritesEveryColumnAndTheDatesAsTimestamps) {
  TVendedor v;
  LlenarVendedor(v);
  EXPECT_EQ(v.Save(sql.get()), 1);
  EXPECT_EQ(v.Nuevo, 0);
  auto& f = Abrir("SELECT * FROM VENDEDOR");
  // These two lambdas read the current record of f by column name, so they are valid only until f
  // is closed.
  const auto t = [&f](const char* c) { return f.FieldByName(c).AsString(); };
  const auto d = [&f](const char* c) { return f.FieldByName(c).AsFloat(); };
  EXPECT_EQ(t("VENDEDOR_"), "V1");
  EXPECT_EQ(t("NOMBRE"), "Lucía");
  EXPECT_DOUBLE_EQ(d("COMISION"), 2.5);
  EXPECT_EQ(t("LOGIN"), "lucia");
  EXPECT_EQ(t("PASS"), "s3cr*t");
  EXPECT_EQ(t("MAGNITUD_"), "H");
  EXPECT_DOUBLE_EQ(d("COSTEMO"), 11.5);
  EXPECT_EQ(t("IMAGEN"), "/img/l.png");
  EXPECT_EQ(f.FieldByName("TABLACOMISION").AsInteger(), 4);
  EXPECT_EQ(t("CATEGORIA"), "Senior");
  EXPECT_EQ(t("NIF"), "12345678Z");
  EXPECT_EQ(t("NOMBRE_COMPLETO"), "Lucía Pérez");
  EXPECT_EQ(t("DIRECCION"), "Calle Mayor 1");
  EXPECT_EQ(t("POBLACION"), "Teruel");
  EXPECT_EQ(t("PROVINCIA"), "Teruel prov");
  EXPECT_EQ(t("CPOSTAL"), "44001");
  // No PAIS row exists in this test, so the name set by hand is the one that is written.
  EXPECT_EQ(t("PAIS"), "España");
  EXPECT_EQ(t("TLFFIJO"), "978000000");
  EXPECT_EQ(t("TLFMOVIL"), "600000000");
  EXPECT_EQ(t("EMAIL"), "l@x.es");
  EXPECT_EQ(t("PUESTO"), "Ventas");
  EXPECT_DOUBLE_EQ(d("COSTEMO_2"), 12.5);
  EXPECT_DOUBLE_EQ(d("TARIFAMO_1"), 20.25);
  EXPECT_DOUBLE_EQ(d("TARIFAMO_2"), 30.75);
  EXPECT_EQ(t("MAGNITUD2_"), "KM");
  EXPECT_EQ(f.FieldByName("PROVINCIA_").AsInteger(), 44);
  EXPECT_EQ(f.FieldByName("PAIS_").AsInteger(), 34);
  EXPECT_EQ(t("USRTAGID"), "TAG9");
  EXPECT_EQ(t("DEPARTAMENTO_"), "COM");
  EXPECT_EQ(t("GOOGLE_CALENDAR_ID"), "cal@x");
  EXPECT_EQ(t("AVISO_ACCIONES"), "S");
  EXPECT_EQ(f.FieldByName("AVISO_ANTELACION_MIN").AsInteger(), 15);
  EXPECT_EQ(t("EMAILCC"), "cc@x.es");
  EXPECT_NEAR(f.FieldByName("FECHAALTA").AsDateTime(),
              qv::EncodeDate(2026, 3, 4) + qv::EncodeTime(9, 30, 0), 1e-6);
  EXPECT_NEAR(f.FieldByName("FECHABAJA").AsDateTime(), qv::EncodeDate(2026, 11, 12), 1e-6);
  EXPECT_EQ(t("CTACONTABLE"), "4100001");
  EXPECT_EQ(t("PERFIL_"), "CAJA");
  // This flag is stored as the number 1 or 0, while AVISO_ACCIONES uses the letters S and N.
  EXPECT_EQ(f.FieldByName("REPARTIDOR").AsInteger(), 1);
  f.Close();

  // Loaded back by its code, with both units loaded from MAGNITUD.
  db.Exec("INSERT INTO MAGNITUD (MAGNITUD_, DESCRIPCION, SEXAGESIMAL, PORCAJAS) VALUES "
          "('H', 'Horas', 'S', 'N')");
  TVendedor leido;
  leido.SetVendedor("V1");
  EXPECT_EQ(leido.Consulta(q.get()), 1);
  EXPECT_EQ(leido.Nombre, "Lucía");
  // The province text is loaded both into the plain field Provincia and into ObjProvincia.
  EXPECT_EQ(leido.Provincia, "Teruel prov");
  EXPECT_EQ(leido.ObjProvincia->Codigo, 44);
  // The MAGNITUD row was added only after the save, so a salesperson can be stored with a unit
  // code that has no row yet.
  EXPECT_EQ(leido.Magnitud->Descripcion, "Horas");
  EXPECT_TRUE(leido.Magnitud->Sexagesimal);
  // KM has no row in MAGNITUD, yet its code survives the load.
  EXPECT_EQ(leido.Magnitud2->Codigo, "KM");
  EXPECT_NEAR(leido.FechaAlta, v.FechaAlta, 1e-6);
  EXPECT_EQ(leido.Actualizado, 1);

  // Update rewrites; without a profile it refuses before writing.
  leido.SetNombre("Lucía P.");
  // Only the name inside ObjProvincia is changed; Provincia still says "Teruel prov". The row must
  // end up with "Teruel", which shows that Update takes the text from the object.
  leido.ObjProvincia->Nombre = "Teruel";
  EXPECT_EQ(leido.Update(sql.get()), 1);
  TVendedor sinPerfil;
  LlenarVendedor(sinPerfil);
  sinPerfil.Perfil->SetCodigo("");
  // This salesperson has the same code V1, so if Update wrote before refusing, the row would show
  // the name "no".
  sinPerfil.SetNombre("no");
  try {
    sinPerfil.Update(sql.get());
    // Without this line the test would pass silently if nothing were thrown. The try block is used
    // instead of EXPECT_THROW so that the message can be checked too.
    ADD_FAILURE() << "no exception";
  } catch (const qv::Exception& e) {
    EXPECT_EQ(e.Message(), "Debe seleccionar un perfil");
  }
  auto& g = Abrir("SELECT NOMBRE, PROVINCIA FROM VENDEDOR");
  EXPECT_EQ(g.FieldByName("NOMBRE").AsString(), "Lucía P.");
  // The row holds the values of the successful update, so the refused one left no trace.
  EXPECT_EQ(g.FieldByName("PROVINCIA").AsString(), "Teruel");
  g.Close();
  EXPECT_EQ(leido.Eliminar(sql.get()), 1);
  EXPECT_EQ(leido.Consulta(q.get()), 0);
}

// Every column through insert, update and the NULL rules, by name.
TEST_F(UsuarioOpsTest, SalespersonRoundTripsEveryColumn) {
  TVendedor v;
  LlenarVendedor(v);
  using V = qv::Variant;
  const auto fecha = [](int y, int m, int d, int h) {
    return V::FromDateTime(qv::EncodeDate(y, m, d) + qv::EncodeTime(h, 0, 0));
  };
  // The returned setter keeps a reference to the field, so v must outlive the list of columns.
  const auto txt = [](std::string& campo) {
    return [&campo](const V& x) { campo = x.ToString(); };
  };
  const auto num = [](double& campo) { return [&campo](const V& x) { campo = x.ToDouble(); }; };
  // Each entry gives a column, two values, the empty value where there is one, and the setter that
  // puts a value into v. Entries with an empty value are the codes, the tag and FECHABAJA, which
  // the next test expects as NULL. PERFIL_ is NULL there too but has no empty value here, because
  // Update throws when the profile is empty.
  std::vector<qv::testing::RoundTripColumn> columnas = {
      {"NOMBRE", "N1", "N2", {}, txt(v.Nombre)},
      {"COMISION", 1.5, 2.5, {}, num(v.Comision)},
      {"LOGIN", "l1", "l2", {}, txt(v.Login)},
      {"PASS", "p1", "p2", {}, txt(v.Pass)},
      {"MAGNITUD_", "H", "KM", "", [&](const V& x) { v.Magnitud->Codigo = x.ToString(); }},
      {"COSTEMO", 3.5, 4.5, {}, num(v.CosteMO)},
      {"IMAGEN", "i1", "i2", {}, txt(v.Imagen)},
      {"TABLACOMISION", 4, 5, 0,
       [&](const V& x) { v.TablaComision->Codigo = static_cast<int16_t>(x.ToInt()); }},
      {"CATEGORIA", "c1", "c2", {}, txt(v.Categoria)},
      {"NIF", "n1", "n2", {}, txt(v.NIF)},
      {"NOMBRE_COMPLETO", "nc1", "nc2", {}, txt(v.NombreCompleto)},
      {"DIRECCION", "d1", "d2", {}, txt(v.Direccion)},
      {"POBLACION", "po1", "po2", {}, txt(v.Poblacion)},
      {"PROVINCIA", "pr1", "pr2", {}, [&](const V& x) { v.ObjProvincia->Nombre = x.ToString(); }},
      {"CPOSTAL", "cp1", "cp2", {}, txt(v.CPostal)},
      {"PAIS", "pa1", "pa2", {}, [&](const V& x) { v.ObjPais->Nombre = x.ToString(); }},
      {"TLFFIJO", "t1", "t2", {}, txt(v.TlfFijo)},
      {"TLFMOVIL", "m1", "m2", {}, txt(v.TlfMovil)},
      {"EMAIL", "e1", "e2", {}, txt(v.Email)},
      {"PUESTO", "pu1", "pu2", {}, txt(v.Puesto)},
      {"COSTEMO_2", 5.5, 6.5, {}, num(v.CosteMO2)},
      {"TARIFAMO_1", 7.5, 8.5, {}, num(v.TarifaMO1)},
      {"TARIFAMO_2", 9.5, 10.5, {}, num(v.TarifaMO2)},
      {"MAGNITUD2_", "KG", "L", "", [&](const V& x) { v.Magnitud2->Codigo = x.ToString(); }},
      {"PROVINCIA_", 44, 45, 0, [&](const V& x) { v.ObjProvincia->Codigo = x.ToInt(); }},
      {"PAIS_", 34, 35, 0, [&](const V& x) { v.ObjPais->Codigo = x.ToInt(); }},
      {"USRTAGID", "tg1", "tg2", "", txt(v.UsrTagId)},
      {"DEPARTAMENTO_", "D1", "D2", "", [&](const V& x) { v.Departamento->Codigo = x.ToString(); }},
      {"GOOGLE_CALENDAR_ID", "g1", "g2", {}, txt(v.GoogleCalendarId)},
      {"AVISO_ACCIONES", "S", "N", {}, [&](const V& x) { v.AvisoAcciones = x.ToString() == "S"; }},
      {"AVISO_ANTELACION_MIN", 10, 20, {}, [&](const V& x) { v.AvisoAntelacionMin = x.ToInt(); }},
      {"EMAILCC", "cc1", "cc2", {}, txt(v.EmailCC)},
      // Day 4 of month 3, and day 2 of month 11: a day-first text would swap them.
      {"FECHAALTA", fecha(2026, 3, 4, 9), fecha(2026, 11, 2, 18), {},
       [&](const V& x) { v.FechaAlta = x.ToDateTime(); }},
      {"FECHABAJA", fecha(2027, 1, 5, 0), fecha(2027, 2, 6, 12), V::FromDateTime(0),
       [&](const V& x) { v.FechaBaja = x.ToDateTime(); }},
      {"CTACONTABLE", "4301", "4302", {}, txt(v.CtaContable)},
      {"PERFIL_", "P1", "P2", {}, [&](const V& x) { v.Perfil->SetCodigo(x.ToString()); }},
      {"REPARTIDOR", 1, 0, {}, [&](const V& x) { v.Repartidor = x.ToInt() == 1; }},
  };
  // The key V1 must match the code that LlenarVendedor gives to v, since Save and Update write the
  // row of that code.
  qv::testing::ColumnRoundTrip trip(db.Db(), db.Tr(), "VENDEDOR", {{"VENDEDOR_", "V1"}});
  // The setters change v, and these two lambdas then write it.
  trip.Run(columnas, [&] { v.Save(sql.get()); }, [&] { v.Update(sql.get()); });
}

TEST_F(UsuarioOpsTest, ANewSalespersonStoresItsEmptyCodesAsNull) {
  TVendedor v;
  v.SetVendedor("V2");
  // Forces the country code to 0 so that PAIS_ is tested as empty whatever code a new object
  // starts with.
  v.ObjPais->Codigo = 0;
  // Save accepts a salesperson without a profile and stores PERFIL_ as NULL; only Update insists
  // on one.
  EXPECT_EQ(v.Save(sql.get()), 1);
  auto& f = Abrir("SELECT * FROM VENDEDOR");
  for (const char* c : {"TABLACOMISION", "PROVINCIA_", "PAIS_", "MAGNITUD_", "MAGNITUD2_",
                        "DEPARTAMENTO_", "USRTAGID", "FECHABAJA", "PERFIL_"}) {
    EXPECT_TRUE(f.FieldByName(c).IsNull()) << c;
  }
  EXPECT_EQ(f.FieldByName("AVISO_ACCIONES").AsString(), "N");
  EXPECT_EQ(f.FieldByName("REPARTIDOR").AsInteger(), 0);
  // The test sets no start date, so the column is compared with the value the object itself holds.
  EXPECT_NEAR(f.FieldByName("FECHAALTA").AsDateTime(), v.FechaAlta, 1e-6);
}

// Builds a line on the heap without a number or a table; the callers pass it straight to
// AnadirLinea and do not delete it.
TLineaTablaComision* LineaComision(const std::string& articulo, double comision) {
  auto* l = new TLineaTablaComision();
  l->Articulo->SetCodigo(articulo);
  l->SetComision(comision);
  return l;
}

TEST_F(UsuarioOpsTest, CommissionTablesStoreLoadAndNumber) {
  TTablaComision t;
  t.Codigo = 3;
  t.AnadirLinea(LineaComision("A1", 1.5));
  t.AnadirLinea(LineaComision("A2", 2.5));
  // The answer is the number of rows written, here one for each of the two lines.
  EXPECT_EQ(t.Save(sql.get()), 2);
  TTablaComision vacia;
  vacia.Codigo = 1;
  // A table without lines still writes one row, with line number -1, so that its code exists in
  // COMISIONVENDEDOR.
  EXPECT_EQ(vacia.Save(sql.get()), 1);

  TTablaComision leida;
  leida.Codigo = 3;
  EXPECT_EQ(leida.Consulta(q.get()), 2);
  ASSERT_EQ(leida.Lineas.Count(), 2);
  // Lines are numbered from 0, so the second one has number 1.
  EXPECT_EQ(leida.Lineas[1]->NumLinea, 1);
  EXPECT_EQ(leida.Lineas[1]->Articulo->Codigo, "A2");
  EXPECT_EQ(leida.Lineas[1]->Tabla, &leida);
  TTablaComision sinLineas;
  sinLineas.Codigo = 1;
  // The result counts the row that was read, not the lines: 1 here although Lineas stays empty.
  EXPECT_EQ(sinLineas.Consulta(q.get()), 1);
  EXPECT_EQ(sinLineas.Lineas.Count(), 0);  // the -1 row is skipped

  leida.LimpiarLineas();
  leida.AnadirLinea(LineaComision("B", 9));
  EXPECT_EQ(leida.Update(sql.get()), 1);
  // Update replaced the two lines of table 3 with one; the other row is the -1 row of table 1,
  // which must not be touched.
  EXPECT_EQ(db.Count("COMISIONVENDEDOR"), 2);
  EXPECT_EQ(leida.Actualizado, 1);

  struct Caso {
    std::vector<int> codigos;
    int esperado;
  };
  // The new code is the lowest free one, not the highest plus one: 1 and 3 give 2, and 2 and 5
  // give 1.
  for (const Caso& c : std::vector<Caso>{{{}, 1}, {{1, 2, 3}, 4}, {{1, 3}, 2}, {{2, 5}, 1}}) {
    db.Exec("DELETE FROM COMISIONVENDEDOR");
    for (int n : c.codigos) {
      // A single -1 row is enough to mark a code as used.
      db.Exec("INSERT INTO COMISIONVENDEDOR (TABLACOMISION_, NUM_LIN) VALUES (" + std::to_string(n) +
              ", -1)");
    }
    TTablaComision nueva;
    EXPECT_EQ(nueva.NuevoCodigo(q.get()).ToInt(), c.esperado);
  }
}

// With every code from 1 to 32767 in use there is no free code: the scan
// says so instead of answering 32767.
TEST_F(UsuarioOpsTest, CommissionTableNuevoCodigoRaisesWhenTheRangeIsFull) {
  // Starting from an empty table, the block below supplies exactly one row for each code.
  db.Exec("DELETE FROM COMISIONVENDEDOR");
  auto bloque = db.NewSQL();
  bloque->SetParamCheck(false);
  // The loop runs inside the server, so the 32767 inserts take one call. That number is the
  // largest a signed 16-bit integer can hold, and table codes are narrowed to int16_t in the
  // column test above.
  bloque->SQL().Add("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 32767) DO BEGIN "
                    "INSERT INTO COMISIONVENDEDOR (TABLACOMISION_, NUM_LIN) VALUES (:I, -1); "
                    "I = I + 1; END END");
  bloque->ExecQuery();
  TTablaComision t;
  EXPECT_THROW(t.NuevoCodigo(q.get()), qv::Exception);
}

}  // namespace
}  // namespace qv::business::testing
