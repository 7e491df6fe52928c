/*
 * Checks TUsuario, TPerfil, TPermiso and TPerfilTerminal, first as plain objects in memory and
 * then as filled from rows of a test database. The in-memory tests set fields, call Limpiar or
 * assign one user to another, and compare what was reset with what stayed. The database test
 * inserts its own rows, opens queries with Abrir and hands each result to LeerCampos. The classes
 * treat the Nuevo and Actualizado flags differently, so an expectation on a flag holds for its own
 * class and must not be carried over to another.
 */
#include "business/commercial/Usuario.h"

#include <gtest/gtest.h>

#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/commercial/Perfil.h"
#include "business/framework/ConjuntoBase.h"

namespace qv::business::testing {
namespace {

TEST(UsuarioTest, NewUserRightsLimpiarAndSharedProfileOnCopy) {
  TUsuario u;
  EXPECT_EQ(u.Login, "");
  EXPECT_EQ(u.Pass, "");
  EXPECT_EQ(u.Vendedor, "");
  EXPECT_EQ(u.UsrTagId, "");
  // The four defaults are separate bits, 8 + 4 + 2 + 1 = 15, and 15 is also what the masks checked
  // below start with, so a new user's masks contain all four values.
  EXPECT_EQ(u.ValorDerecho1, 8);
  EXPECT_EQ(u.ValorDerecho2, 4);
  EXPECT_EQ(u.ValorDerecho3, 2);
  EXPECT_EQ(u.ValorDerecho4, 1);
  for (int32_t m : u.Derechos1) EXPECT_EQ(m, 15);
  for (int32_t m : u.Derechos2) EXPECT_EQ(m, 15);
  EXPECT_EQ(u.Derecho72, 15);
  // The profile has to exist from construction on; the assertion stops the test here, because the
  // lines below go through the pointer.
  ASSERT_NE(u.Perfil, nullptr);
  EXPECT_EQ(u.Tabla, "");
  EXPECT_EQ(u.NombreObjeto, "");

  u.SetLogin("ana");
  u.SetPass("secreto");
  u.SetVendedor("V1");
  u.SetUsrTagId("TAG");
  u.SetValorDerecho1(0);
  u.SetValorDerecho4(9);
  u.Derechos1[3] = 1;
  u.Perfil->SetCodigo("ADMIN");
  // With one permission in the list, the count of 0 after Limpiar shows that clearing the user
  // reaches through the profile into its permissions.
  u.Perfil->Permisos->Elementos.Add(new TPermiso());
  // Set to 0 so that a Limpiar which raised the flag would be noticed: the user's keeps it, while
  // the profile's puts it back to 1.
  u.Nuevo = 0;
  u.Limpiar();
  EXPECT_EQ(u.ValorDerecho1, 8);
  EXPECT_EQ(u.ValorDerecho4, 1);
  EXPECT_EQ(u.Perfil->Codigo, "");
  EXPECT_EQ(u.Perfil->Permisos->NumElementos(), 0);
  EXPECT_EQ(u.UsrTagId, "");
  // Login, password, salesperson, masks and state flags stay.
  EXPECT_EQ(u.Login, "ana");
  EXPECT_EQ(u.Pass, "secreto");
  EXPECT_EQ(u.Vendedor, "V1");
  EXPECT_EQ(u.Derechos1[3], 1);
  EXPECT_EQ(u.Nuevo, 0);

  u.SetUsrTagId("TAG");
  // Made on the heap so that the copy can be destroyed before the original further down.
  auto copia = std::make_unique<TUsuario>();
  // These differ from the 4 and 15 held by u, so finding 7 and 3 after the assignment proves that
  // rights values and masks are not copied.
  copia->SetValorDerecho2(7);
  copia->Derechos2[0] = 3;
  *copia = u;
  EXPECT_EQ(copia->Login, "ana");
  EXPECT_EQ(copia->Pass, "secreto");
  EXPECT_EQ(copia->Vendedor, "V1");
  EXPECT_EQ(copia->UsrTagId, "TAG");
  // Equal pointers mean one profile object with two holders: a code set through the copy shows up
  // in u as well.
  EXPECT_EQ(copia->Perfil.get(), u.Perfil.get());
  EXPECT_EQ(copia->ValorDerecho2, 7);
  EXPECT_EQ(copia->Derechos2[0], 3);
  copia->Perfil->SetCodigo("VENTAS");
  EXPECT_EQ(u.Perfil->Codigo, "VENTAS");
  // The profile lives on with the other user.
  copia.reset();
  EXPECT_EQ(u.Perfil->Codigo, "VENTAS");
}

TEST(PerfilTest, ProfilePermissionAndTerminalProfileDefaults) {
  TPerfil p;
  EXPECT_EQ(p.Tabla, "PERFIL");
  EXPECT_EQ(p.CamposClave, "PERFIL_");
  EXPECT_EQ(p.ClaveNumerica, 0);
  EXPECT_EQ(p.LongitudCodigo, 8);
  EXPECT_EQ(p.NombreObjeto, "Perfil de usuario");
  EXPECT_EQ(p.CodigoObjeto, "PERUSR");
  ASSERT_NE(p.Permisos, nullptr);
  // The permission list points back to the profile that holds it.
  EXPECT_EQ(p.Permisos->Perfil, &p);
  EXPECT_EQ(p.Permisos->NumElementos(), 0);
  p.SetClave(Variant("ADM"));
  p.Nombre = "Administración";
  EXPECT_EQ(p.GetClave().ToString(), "ADM");
  EXPECT_EQ(p.GetDescripcion(), "Administración");
  p.Permisos->Elementos.Add(new TPermiso());
  p.Nuevo = 0;
  p.Limpiar();
  EXPECT_EQ(p.Codigo, "");
  EXPECT_EQ(p.Nombre, "");
  EXPECT_EQ(p.Permisos->NumElementos(), 0);
  EXPECT_EQ(p.Nuevo, 1);
  p.Permisos->Elementos.Add(new TPermiso());  // freed with the profile

  TPermiso perm;
  EXPECT_EQ(perm.Tabla, "PERMISO");
  EXPECT_EQ(perm.CamposClave, "PERMISO_");
  perm.Codigo = "X";
  perm.Valor = 3;
  perm.Limpiar();  // does nothing
  EXPECT_EQ(perm.Codigo, "X");
  EXPECT_EQ(perm.Valor, 3);

  TPerfilTerminal t;
  EXPECT_EQ(t.Tabla, "PERFIL_TERM");
  EXPECT_EQ(t.CamposClave, "PERFIL_");
  EXPECT_EQ(t.NombreObjeto, "Perfil Terminal");
  EXPECT_EQ(t.CodigoObjeto, "PERTER");
  t.SetClave(Variant("BAR"));
  t.Descripcion = "Barra";
  EXPECT_EQ(t.GetClave().ToString(), "BAR");
  EXPECT_EQ(t.GetDescripcion(), "Barra");
  t.Nuevo = 0;
  t.Limpiar();
  EXPECT_EQ(t.Codigo, "");
  EXPECT_EQ(t.Descripcion, "");
  EXPECT_EQ(t.Nuevo, 1);
}

class UsuarioDbTest : public CatalogueDbTest {};

TEST_F(UsuarioDbTest, RowReaders) {
  db.Exec("INSERT INTO USR (LOGIN, PASS, USRTAGID, VENDEDOR_, PERFIL_) VALUES ('admin', 'x1', "
          "'T9', 'V1', 'ADM')");
  db.Exec("INSERT INTO USR (LOGIN, PASS, USRTAGID, VENDEDOR_, PERFIL_) VALUES ('luis', 'x2', "
          "NULL, NULL, NULL)");
  db.Exec("INSERT INTO PERFIL (PERFIL_, NOMBRE) VALUES ('ADM', 'Administración')");
  db.Exec("INSERT INTO PERMISO (PERMISO_, NOMBRE, DESCRIPCION, CATEGORIA, VALORACTIVO) VALUES "
          "('VENTAS', 'Ventas', 'Acceso a ventas', 'General', 2)");
  db.Exec("INSERT INTO PERF_PERM (PERFIL_, PERMISO_, VALOR) VALUES ('ADM', 'VENTAS', '12')");
  db.Exec("INSERT INTO PERFIL_TERM (PERFIL_, DESCPERFIL) VALUES ('BAR', 'Barra')");

  // One query with the field values expected after reading it. "KEEP" marks a field whose column
  // is absent from the result, so the value set beforehand must survive.
  struct Caso {
    const char* sql;
    const char* login;
    const char* tag;
    const char* vendedor;
    const char* perfil;
  };
  const Caso casos[] = {
      {"SELECT * FROM USR WHERE LOGIN = 'admin'", "admin", "T9", "V1", "ADM"},
      // NULL profile: cleared profile; NULL texts read as empty.
      {"SELECT * FROM USR WHERE LOGIN = 'luis'", "luis", "", "", ""},
      // Without the optional columns and without PERFIL_: no error.
      {"SELECT LOGIN, PASS FROM USR WHERE LOGIN = 'admin'", "admin", "KEEP", "KEEP", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.sql);
    TUsuario u;
    // The preset values separate three outcomes: text from the row, empty for NULL, untouched for
    // an absent column. The profile differs: "OLD" is cleared even when PERFIL_ is absent.
    u.SetUsrTagId("KEEP");
    u.SetVendedor("KEEP");
    u.Perfil->SetCodigo("OLD");
    u.LeerCampos(&Abrir(c.sql));
    EXPECT_EQ(u.Login, c.login);
    EXPECT_EQ(u.UsrTagId, c.tag);
    EXPECT_EQ(u.Vendedor, c.vendedor);
    EXPECT_EQ(u.Perfil->Codigo, c.perfil);
    EXPECT_EQ(u.Nuevo, 1);  // the user's reader leaves the flags
    EXPECT_EQ(u.Actualizado, 0);
  }
  {
    TUsuario u;
    // The case above reads LOGIN and PASS without error, so here it is the absent PASS that
    // throws.
    EXPECT_THROW(u.LeerCampos(&Abrir("SELECT LOGIN FROM USR")), qv::Exception);
  }
  {
    TPerfil p;
    // The list keeps exactly this one entry: the profile's reader takes its own columns and
    // neither empties the list nor loads the PERF_PERM row for 'ADM'.
    p.Permisos->Elementos.Add(new TPermiso());
    p.LeerCampos(&Abrir("SELECT * FROM PERFIL"));
    EXPECT_EQ(p.Codigo, "ADM");
    EXPECT_EQ(p.Nombre, "Administración");
    EXPECT_EQ(p.Permisos->NumElementos(), 1);
    EXPECT_EQ(p.Actualizado, 1);
    EXPECT_EQ(p.Nuevo, 0);
  }
  {
    TPermiso perm;
    // The permission's reader expects its columns under PERM_ names, hence the aliases. The value
    // comes from the joined PERF_PERM row, where it was inserted as the text '12', and arrives as
    // the number 12.
    perm.LeerCampos(&Abrir(
        "SELECT P.PERMISO_ AS PERM_PERMISO_, P.NOMBRE AS PERM_NOMBRE, P.DESCRIPCION AS "
        "PERM_DESCRIPCION, P.CATEGORIA AS PERM_CATEGORIA, P.VALORACTIVO AS PERM_VALORACTIVO, "
        "PP.VALOR AS PERM_VALOR FROM PERMISO P JOIN PERF_PERM PP ON PP.PERMISO_ = P.PERMISO_"));
    EXPECT_EQ(perm.Codigo, "VENTAS");
    EXPECT_EQ(perm.Nombre, "Ventas");
    EXPECT_EQ(perm.Descripcion, "Acceso a ventas");
    EXPECT_EQ(perm.Categoria, "General");
    EXPECT_EQ(perm.ValorActivo, 2);
    EXPECT_EQ(perm.Valor, 12);
    EXPECT_EQ(perm.Actualizado, 1);
    // Without PERM_VALOR the value stays.
    TPermiso sinValor;
    sinValor.Valor = 5;
    sinValor.LeerCampos(&Abrir(
        "SELECT PERMISO_ AS PERM_PERMISO_, NOMBRE AS PERM_NOMBRE, DESCRIPCION AS "
        "PERM_DESCRIPCION, CATEGORIA AS PERM_CATEGORIA, VALORACTIVO AS PERM_VALORACTIVO "
        "FROM PERMISO"));
    EXPECT_EQ(sinValor.Valor, 5);
  }
  {
    TPerfilTerminal t;
    t.LeerCampos(&Abrir("SELECT * FROM PERFIL_TERM"));
    EXPECT_EQ(t.Codigo, "BAR");
    EXPECT_EQ(t.Descripcion, "Barra");
    EXPECT_EQ(t.Actualizado, 1);
    EXPECT_EQ(t.Nuevo, 0);
  }
}

}  // namespace
}  // namespace qv::business::testing
