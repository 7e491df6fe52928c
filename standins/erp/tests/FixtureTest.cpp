// The test fixture: fresh copies of a template built once, independent of
// each other and removed when done.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "standins/erp/testing/ErpTestDb.h"

namespace fs = std::filesystem;
using qv::testing::ErpTestDb;

namespace {

TEST(ErpTestDb, CopiesAreIndependentAndRemoved) {
  std::string firstPath;
  {
    ErpTestDb first;
    ErpTestDb second;
    firstPath = first.Path();
    EXPECT_NE(first.Path(), second.Path());
    EXPECT_NE(first.Path(), qv::testing::ErpTemplatePath(false));
    EXPECT_TRUE(first.Tr().InTransaction());

    first.Exec("INSERT INTO MARCA (MARCA_, MARCA) VALUES ('1', 'Montaraz')");
    first.Tr().Commit();
    EXPECT_EQ(first.Count("MARCA"), 1);  // starts a new transaction when needed
    EXPECT_EQ(second.Count("MARCA"), 0);
  }
  EXPECT_FALSE(fs::exists(firstPath));
  EXPECT_FALSE(fs::exists(fs::path(firstPath).parent_path()));

  // A change committed in a copy never reaches the template.
  ErpTestDb third;
  EXPECT_EQ(third.Count("MARCA"), 0);
}

TEST(ErpTestDb, TemplatesAreBuiltOncePerKind) {
  const std::string schema = qv::testing::ErpTemplatePath(false);
  const std::string demo = qv::testing::ErpTemplatePath(true);
  EXPECT_NE(schema, demo);
  EXPECT_EQ(qv::testing::ErpTemplatePath(false), schema);
  EXPECT_TRUE(fs::is_regular_file(schema));
  EXPECT_TRUE(fs::is_regular_file(demo));
  ErpTestDb withDemo(true);
  EXPECT_GT(withDemo.Count("ARTICULO"), 0);
}

// Copies are thrown away, so they leave flushing to the operating system.
TEST(ErpTestDb, CopiesWriteWithoutForcedWrites) {
  ErpTestDb db;
  auto q = db.NewQuery();
  q->SQL().Add("SELECT MON$FORCED_WRITES FROM MON$DATABASE");
  q->Open();
  EXPECT_EQ(q->Fields(0).AsInteger(), 0);
}

TEST(ErpTestDb, QueriesAndStatementsRunInItsTransaction) {
  ErpTestDb db;
  auto sql = db.NewSQL();
  sql->SQL().Add("INSERT INTO IVA (IVA_, IVA, REC) VALUES (:IVA_, :IVA, :REC)");
  sql->ParamByName("IVA_").SetInteger(1);
  sql->ParamByName("IVA").SetDouble(21);
  sql->ParamByName("REC").SetDouble(5.2);
  sql->ExecQuery();
  EXPECT_EQ(sql->RowsAffected(), 1);
  auto q = db.NewQuery();
  q->SQL().Add("SELECT IVA FROM IVA WHERE IVA_ = 1");
  q->Open();
  EXPECT_DOUBLE_EQ(q->FieldByName("IVA").AsDouble(), 21.0);
}

TEST(ErpTestDb, CountTakesOnlyTableNames) {
  ErpTestDb db;
  EXPECT_EQ(db.Count("APP_VERSION"), 1);
  for (const char* bad : {"", "IVA; DELETE FROM IVA", "IVA I", "1IVA", "IVA--"}) {
    EXPECT_THROW(db.Count(bad), qv::Exception) << bad;
  }
  EXPECT_THROW(db.Count("NO_SUCH_TABLE"), qv::Exception);
}

}  // namespace
