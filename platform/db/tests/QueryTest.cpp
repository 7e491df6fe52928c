// The buffered query (navigation, fields, locate) and the row-by-row statement.
#include <cctype>
#include <functional>

#include "platform/db/tests/DbTestSupport.h"

namespace qv::db::test {
namespace {

// Gives each test a table T with a primary key on ID. Fill numbers its rows from 1, and row i
// holds ID i, CODE "C" plus i and QTY ten times i, so Fill(3) ends with 3, "C3", 30. The expected
// values in the tests are worked out from this.
class QueryTest : public DbTest {
 protected:
  void SetUp() override {
    // The base comes first, because Exec needs the open database.
    DbTest::SetUp();
    Exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, CODE VARCHAR(10), QTY INTEGER);");
  }
  // One statement is run again for each row with new parameter values. The rows are committed at
  // the end, so Exec and Count, which use transactions of their own, see them too.
  void Fill(int rows) {
    TIBSQL ins(&db_, &tr_);
    ins.SQL().Add("INSERT INTO T (ID, CODE, QTY) VALUES (:ID, :CODE, :QTY)");
    for (int i = 1; i <= rows; ++i) {
      ins.ParamByName("ID").SetInteger(i);
      ins.ParamByName("CODE").SetString("C" + std::to_string(i));
      ins.ParamByName("QTY").SetInteger(i * 10);
      ins.ExecQuery();
    }
    // With no rows the insert never ran and may not have started tr_, and Commit throws when no
    // transaction is running.
    if (tr_.InTransaction()) tr_.Commit();
  }
};

TEST_F(QueryTest, NavigationFollowsTheClassLibrary) {
  enum Op { kNext, kPrior, kFirst, kLast };
  struct Step {
    // The move to make, followed by the state expected after it.
    Op op;
    int recNo;
    bool eof, bof;
  };
  struct Case {
    const char* name;
    int rows;
    int openRecNo;
    bool openEof, openBof;
    std::vector<Step> steps;
  };
  // In the three-row case Next on row 3 stays there and only sets Eof, and the Prior after it goes
  // to row 2, not back to row 3. Reaching row 1 with Prior leaves Bof false; it takes one more
  // Prior, which cannot move, to set it.
  const std::vector<Case> cases = {
      {"empty", 0, 0, true, true,
       {{kNext, 0, true, true}, {kPrior, 0, true, true}, {kFirst, 0, true, true},
        {kLast, 0, true, true}}},
      {"one row", 1, 1, false, true,
       {{kNext, 1, true, false}, {kNext, 1, true, false}, {kPrior, 1, false, true},
        {kLast, 1, true, false}, {kFirst, 1, false, true}}},
      {"three rows", 3, 1, false, true,
       {{kPrior, 1, false, true}, {kNext, 2, false, false}, {kNext, 3, false, false},
        {kNext, 3, true, false}, {kPrior, 2, false, false}, {kLast, 3, true, false},
        {kPrior, 2, false, false}, {kPrior, 1, false, false}, {kPrior, 1, false, true},
        {kFirst, 1, false, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The delete is committed before Fill uses the IDs from 1 upwards again, otherwise the primary
    // key would refuse them.
    Exec("DELETE FROM T;");
    Fill(c.rows);
    TIBQuery q(&db_, &tr_);
    // Sorted by IDs that run from 1 without gaps, the record number equals the ID, which the field
    // check below relies on.
    q.SQL().Add("SELECT ID FROM T ORDER BY ID");
    q.Open();
    EXPECT_EQ(q.RecNo(), c.openRecNo);
    EXPECT_EQ(q.Eof(), c.openEof);
    EXPECT_EQ(q.Bof(), c.openBof);
    EXPECT_EQ(q.IsEmpty(), c.rows == 0);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      SCOPED_TRACE("step " + std::to_string(i));
      switch (s.op) {
        case kNext: q.Next(); break;
        case kPrior: q.Prior(); break;
        case kFirst: q.First(); break;
        case kLast: q.Last(); break;
      }
      EXPECT_EQ(q.RecNo(), s.recNo);
      EXPECT_EQ(q.Eof(), s.eof);
      EXPECT_EQ(q.Bof(), s.bof);
      // Record number 0 means that there is no current row, so there is no ID to compare.
      if (s.recNo > 0) {
        EXPECT_EQ(q.FieldByName("ID").AsInteger(), s.recNo);
      }
    }
    q.Close();
    // Eof is true on a closed query, so a loop that tests it stops, while a direct move is an
    // error.
    EXPECT_TRUE(q.Eof());
    EXPECT_THROW(q.Next(), EIBClientError);
  }
}

TEST_F(QueryTest, RecordCountIsTheTrueCountAndTheLoopSeesEveryRow) {
  Fill(2500);
  TIBQuery q(&db_, &tr_);
  q.SQL().Add("SELECT ID, QTY FROM T ORDER BY ID");
  q.Open();
  // The count is read before any row is visited, so it cannot be a count of the rows walked so
  // far.
  EXPECT_EQ(q.RecordCount(), 2500);
  int seen = 0;
  int64_t sum = 0;
  for (q.First(); !q.Eof(); q.Next()) {
    ++seen;
    sum += q.FieldByName("qty").AsInteger();
  }
  EXPECT_EQ(seen, 2500);
  // QTY is ten times the ID, so the sum is ten times 1 + 2 + ... + 2500, that is 31262500. A row
  // skipped or read twice would change it.
  EXPECT_EQ(sum, 10LL * 2500 * 2501 / 2);
}

// A large result of every column width, nulls scattered over each column and
// texts from empty to several kilobytes, reads back value for value forwards,
// backwards and after a smaller result of the same query.
TEST_F(QueryTest, EveryValueOfALargeMixedResultReadsBackInEveryDirection) {
  Exec("CREATE TABLE W (ID INTEGER NOT NULL, S SMALLINT, L INTEGER, B BIGINT, N NUMERIC(15,4), F FLOAT,"
       " D DOUBLE PRECISION, DT DATE, TM TIME, TS TIMESTAMP, CH CHAR(3), V VARCHAR(8000), BO BOOLEAN,"
       " BL BLOB SUB_TYPE TEXT);");
  constexpr int kRows = 1200;
  // SET TERM makes ^ the terminator for a while, so that the semicolons inside the block do not
  // cut it into pieces. The divisors that choose the nulls are different primes, so the nulls fall
  // in changing combinations: row 15 has both S and L null. V has between 0 and 39 times 200
  // filling letters before the row number: row 39 has 7800 of them and then "39", row 40 has just
  // "40".
  Exec("SET TERM ^ ;\n"
       "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN\n"
       "  WHILE (I <= " + std::to_string(kRows) + ") DO BEGIN\n"
       "    INSERT INTO W VALUES (:I,\n"
       "      IIF(MOD(:I, 3) = 0, NULL, MOD(:I, 30000) - 15000),\n"
       "      IIF(MOD(:I, 5) = 0, NULL, :I * 7 - 100000),\n"
       "      IIF(MOD(:I, 7) = 0, NULL, :I * CAST(1000000007 AS BIGINT)),\n"
       "      CAST(:I AS NUMERIC(15,4)) / 8, :I + 0.5,\n"
       "      IIF(MOD(:I, 11) = 0, NULL, :I * 0.25),\n"
       "      DATEADD(:I DAY TO DATE '2000-01-01'),\n"
       "      DATEADD(MOD(:I, 86400) SECOND TO TIME '00:00:00'),\n"
       "      DATEADD(:I MINUTE TO TIMESTAMP '2020-01-01 00:00:00'),\n"
       "      IIF(MOD(:I, 13) = 0, NULL, '\xC3\xB1' || MOD(:I, 10)),\n"
       "      IIF(MOD(:I, 17) = 0, NULL, LPAD('', MOD(:I, 40) * 200, 'x') || :I),\n"
       "      MOD(:I, 2) = 0,\n"
       "      IIF(MOD(:I, 19) = 0, NULL, 'blob ' || :I));\n"
       "    I = I + 1;\n"
       "  END\n"
       "END^\n"
       "SET TERM ; ^\n");

  // Works out every value of row i again from i alone, with the formulas of the insert above; the
  // two must be changed together. A null is expected to read as 0 or as an empty text.
  auto check = [](TIBQuery& q, int i) {
    SCOPED_TRACE("row " + std::to_string(i));
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), i);
    EXPECT_EQ(q.FieldByName("S").IsNull(), i % 3 == 0);
    EXPECT_EQ(q.FieldByName("S").AsInteger(), i % 3 == 0 ? 0 : i % 30000 - 15000);
    EXPECT_EQ(q.FieldByName("L").IsNull(), i % 5 == 0);
    EXPECT_EQ(q.FieldByName("L").AsInteger(), i % 5 == 0 ? 0 : i * 7 - 100000);
    EXPECT_EQ(q.FieldByName("B").IsNull(), i % 7 == 0);
    EXPECT_EQ(q.FieldByName("B").AsInt64(), i % 7 == 0 ? 0 : i * int64_t{1000000007});
    // Exact comparison is possible here and for F and D: eighths, halves and quarters of numbers
    // this small have exact binary forms, even in a 32-bit FLOAT.
    EXPECT_EQ(q.FieldByName("N").AsFloat(), i / 8.0);
    EXPECT_EQ(q.FieldByName("F").AsFloat(), i + 0.5);
    EXPECT_EQ(q.FieldByName("D").IsNull(), i % 11 == 0);
    EXPECT_EQ(q.FieldByName("D").AsFloat(), i % 11 == 0 ? 0.0 : i * 0.25);
    // A date-time counts in days, so adding i moves the date by i days.
    EXPECT_EQ(q.FieldByName("DT").AsDateTime(), EncodeDate(2000, 1, 1) + i);
    // Times are fractions of a day that binary numbers mostly cannot hold exactly, hence the
    // tolerance. 1e-9 of a day is less than a tenth of a millisecond.
    EXPECT_NEAR(q.FieldByName("TM").AsDateTime(), (i % 86400) / 86400.0, 1e-9);
    EXPECT_NEAR(q.FieldByName("TS").AsDateTime(), EncodeDate(2020, 1, 1) + i / 1440.0, 1e-9);
    EXPECT_EQ(q.FieldByName("CH").IsNull(), i % 13 == 0);
    // CHAR(3) counts characters, not bytes. The first character takes two bytes, the digit one,
    // and a single blank fills up the third place, so four bytes come back.
    EXPECT_EQ(q.FieldByName("CH").AsString(), i % 13 == 0 ? "" : "\xC3\xB1" + std::to_string(i % 10) + " ");
    EXPECT_EQ(q.FieldByName("V").IsNull(), i % 17 == 0);
    EXPECT_EQ(q.FieldByName("V").AsString(),
              i % 17 == 0 ? "" : std::string(static_cast<size_t>(i % 40) * 200, 'x') + std::to_string(i));
    EXPECT_EQ(q.FieldByName("BO").AsBoolean(), i % 2 == 0);
    EXPECT_EQ(q.FieldByName("BL").AsString(), i % 19 == 0 ? "" : "blob " + std::to_string(i));
  };

  TIBQuery q(&db_, &tr_);
  q.SQL().Add("SELECT * FROM W WHERE ID <= :N ORDER BY ID");
  // The same prepared query reads many rows, then ten, then many again, so that anything left over
  // from a longer result would show up in the next one.
  for (const int rows : {kRows, 10, kRows}) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    q.ParamByName("N").SetInteger(rows);
    q.Open();
    ASSERT_EQ(q.RecordCount(), rows);
    int i = 0;
    // i counts up with the rows and stands at the last one when the loop ends, which is where the
    // backward walk starts.
    for (q.First(); !q.Eof(); q.Next()) check(q, ++i);
    EXPECT_EQ(i, rows);
    // Bof becomes true only when Prior is called on the first row, so row 1 is still checked
    // before the loop ends and i reaches 0.
    for (q.Last(); !q.Bof(); q.Prior()) check(q, i--);
    EXPECT_EQ(i, 0);
    // A jump to a row in the middle: 601 of 1200, or 6 of 10.
    ASSERT_TRUE(q.Locate("ID", Variant(rows / 2 + 1)));
    check(q, rows / 2 + 1);
    q.Close();
  }
}

// T is empty because Fill is not called. The columns exist all the same, and their fields read as
// null, 0 and empty text instead of throwing.
TEST_F(QueryTest, EmptyResultReadsNulls) {
  TIBQuery q(&db_, &tr_);
  q.SQL().Add("SELECT ID, CODE FROM T");
  q.Open();
  EXPECT_EQ(q.RecordCount(), 0);
  EXPECT_TRUE(q.FieldByName("ID").IsNull());
  EXPECT_EQ(q.FieldByName("ID").AsInteger(), 0);
  EXPECT_EQ(q.FieldByName("CODE").AsString(), "");
}

TEST_F(QueryTest, RepeatedColumnNamesAreNumbered) {
  Exec("CREATE TABLE IVA (IVA_ INTEGER, IVA NUMERIC(5,2));"
       "INSERT INTO IVA VALUES (1, 21); INSERT INTO IVA VALUES (2, 10);"
       "INSERT INTO IVA VALUES (3, 4); INSERT INTO IVA VALUES (4, 0);");
  TIBQuery q(&db_, &tr_);
  // The four aliases are the same table, each held to one row by its IVA_ value, so the result is
  // a single row whose columns differ in value and can be told apart.
  q.SQL().Add("SELECT I1.IVA, I2.IVA, I3.IVA, I4.IVA, I1.IVA_ AS X, I2.IVA_ AS X1, I3.IVA_ AS \"x\"");
  q.SQL().Add("FROM IVA I1 JOIN IVA I2 ON I2.IVA_ = 2 JOIN IVA I3 ON I3.IVA_ = 3");
  q.SQL().Add("JOIN IVA I4 ON I4.IVA_ = 4 WHERE I1.IVA_ = 1");
  q.Open();
  std::vector<std::string> names;
  for (int i = 0; i < q.FieldCount(); ++i) names.push_back(q.Fields(i).FieldName());
  // A repeated name gets the next free number. The quoted "x" equals X when case is ignored, and
  // X1 is already taken, so it becomes x2 and keeps its small letter.
  const std::vector<std::string> expected = {"IVA", "IVA1", "IVA2", "IVA3", "X", "X1", "x2"};
  EXPECT_EQ(names, expected);
  // NUMERIC(5,2) values turn into text without trailing zeros, so 21.00 reads as "21".
  EXPECT_EQ(q.FieldByName("iva").AsString(), "21");
  EXPECT_EQ(q.FieldByName("iva1").AsString(), "10");
  EXPECT_EQ(q.FieldByName("Iva2").AsString(), "4");
  EXPECT_EQ(q.FieldByName("IVA3").AsString(), "0");
  EXPECT_EQ(q.FieldByName("X2").AsInteger(), 3);
}

TEST_F(QueryTest, FieldLookupIgnoresCase) {
  Fill(1);
  TIBQuery q(&db_, &tr_);
  q.SQL().Add("SELECT ID, CODE AS \"Mixed\" FROM T");
  EXPECT_EQ(q.FindField("ID"), nullptr);  // closed: no fields
  EXPECT_THROW(q.FieldByName("ID"), EIBFieldNotFound);
  q.Open();
  EXPECT_EQ(q.FieldCount(), 2);
  // Both lookups return the same field object, not two copies.
  EXPECT_EQ(q.FindField("id"), &q.FieldByName("ID"));
  EXPECT_EQ(q.FieldByName("MIXED").AsString(), "C1");
  // The lookup ignores case, but the field reports its name as the query wrote it.
  EXPECT_EQ(q.FieldByName("mixed").FieldName(), "Mixed");
  EXPECT_EQ(q.FindField("NOPE"), nullptr);
  EXPECT_THROW(q.FieldByName("NOPE"), EIBFieldNotFound);
  // Two columns have the indexes 0 and 1, so 2 is the first one out of range.
  EXPECT_THROW(q.Fields(2), EListError);
}

// Names that share their first bytes, of every length around the eight
// bytes compared at once, each find their own column whatever the order
// they are asked in and whatever their case.
TEST_F(QueryTest, EachNameFindsItsOwnColumnAmongNamesThatShareTheirStart) {
  const std::vector<std::string> names = {"A", "B", "AB", "BA", "ABC", "ABD", "ABCD", "ABCE", "ABCDE", "ABCDF",
                                          "ABCDEFG", "ABCDEFH", "ABCDEFGH", "ABCDEFGI", "ABCDEFGHI", "ABCDEFGHJ",
                                          "ABCDEFGHIJKL", "ABCDEFGHIJKM", "ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOPR"};
  std::string select = "SELECT ";
  // Each column's value is its own position, as in "0 AS A, 1 AS B", so a lookup that lands on the
  // wrong column returns a wrong number.
  for (size_t i = 0; i < names.size(); ++i) select += (i ? ", " : "") + std::to_string(i) + " AS " + names[i];
  TIBQuery q(&db_, &tr_);
  q.SQL().Add(select + " FROM RDB$DATABASE");
  q.Open();
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  for (int pass = 0; pass < 3; ++pass) {
    for (size_t k = 0; k < names.size(); ++k) {
      // The second pass runs from the last name to the first; the others go in steps of seven: 0,
      // 7, 14, 1, 8 and so on. Seven and the twenty names share no divisor, so every name is
      // visited once. If the list grows to a multiple of seven, the steps would miss names.
      const size_t i = pass == 1 ? names.size() - 1 - k : (k * 7) % names.size();
      const std::string name = pass == 2 ? lower(names[i]) : names[i];
      SCOPED_TRACE(name);
      EXPECT_EQ(q.FieldByName(name).AsInteger(), static_cast<int>(i));
      EXPECT_EQ(q.FindField(name)->FieldName(), names[i]);
    }
  }
  // Among these are names that are only the beginning of a column's name, and one that is a
  // column's name with a letter added. A comparison that stopped early would take them for a
  // match.
  for (const char* missing : {"", "C", "ABCDEFGHIJ", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOPQR"}) {
    EXPECT_EQ(q.FindField(missing), nullptr) << missing;
  }
}

// A reader that asks for the columns in an order of its own, row after row,
// then in another order, with names that are not there and names in another
// case among them, reads each row's own values; so does the next query of
// the text, which takes the prepared statement the first one let go of.
TEST_F(QueryTest, FieldsAskedForInAnOrderOfTheirOwnReadTheirOwnColumns) {
  Fill(6);
  // The cache must be on before the first pass, since the second pass is meant to get the
  // statement that the first one gave back.
  db_.SetStatementCache(4);
  const char* const text = "SELECT ID, CODE, QTY, ID * 2 AS TWICE, 'K' || ID AS KEYED FROM T ORDER BY ID";
  struct Read {
    const char* name;  // nullptr: a name the result does not have
    // Gives the text the column must have in the row with this ID.
    std::function<std::string(int id)> expected;
  };
  const auto id = [](int i) { return std::to_string(i); };
  const Read kId{"ID", id}, kCode{"CODE", [](int i) { return "C" + std::to_string(i); }},
      kQty{"QTY", [](int i) { return std::to_string(i * 10); }},
      kTwice{"twice", [](int i) { return std::to_string(i * 2); }},
      kKeyed{"Keyed", [](int i) { return "K" + std::to_string(i); }}, kMissing{nullptr, nullptr};
  // The second order asks for QTY twice and has missing names in between, and the third leaves QTY
  // out, so the next name asked for is often not the next column.
  const std::vector<std::vector<Read>> orders = {
      {kKeyed, kId, kQty, kCode, kTwice},
      {kQty, kMissing, kQty, kCode, kMissing, kId},
      {kTwice, kCode, kKeyed, kId},
      {kId, kCode, kQty, kTwice, kKeyed},
  };
  for (int pass = 0; pass < 2; ++pass) {
    TIBQuery q(&db_, &tr_);
    q.SQL().Add(text);
    q.Open();
    for (size_t o = 0; o < orders.size(); ++o) {
      int expectedId = 1;
      // All orders walk the same open result; First takes the cursor back to the start for each of
      // them.
      for (q.First(); !q.Eof(); q.Next(), ++expectedId) {
        for (const Read& r : orders[o]) {
          SCOPED_TRACE("pass " + std::to_string(pass) + ", order " + std::to_string(o) + ", row " +
                       std::to_string(expectedId) + ", " + (r.name ? r.name : "missing"));
          if (!r.name) {
            EXPECT_EQ(q.FindField("NOT_THERE"), nullptr);
            // CODES is the existing name CODE plus one letter, so a match on the beginning alone
            // would wrongly find it.
            EXPECT_THROW(q.FieldByName("CODES"), EIBFieldNotFound);
            continue;
          }
          EXPECT_EQ(q.FieldByName(r.name).AsString(), r.expected(expectedId));
          EXPECT_EQ(q.FindField(r.name)->AsString(), r.expected(expectedId));
        }
      }
      // Six rows were read and the counter started at 1, so it ends at 7.
      EXPECT_EQ(expectedId, 7);
    }
    // q is still open on this text here, so s runs beside it with a statement of its own.
    TIBSQL s(&db_, &tr_);
    s.SQL().Add(text);
    int expectedId = 1;
    for (s.ExecQuery(); !s.Eof(); s.Next(), ++expectedId) {
      // The row-by-row statement cannot go back to the start, so the order changes with each row
      // instead: row 1 uses orders[1], row 4 uses orders[0].
      for (const Read& r : orders[static_cast<size_t>(expectedId) % orders.size()]) {
        if (r.name) {
          EXPECT_EQ(s.FieldByName(r.name).AsString(), r.expected(expectedId)) << r.name;
        }
      }
    }
    EXPECT_EQ(expectedId, 7);
  }
}

// A statement whose execution failed runs again, with what it is given then,
// and reports what that execution did.
TEST_F(QueryTest, AStatementThatFailedRunsAgain) {
  Fill(2);
  TIBSQL ins(&db_, &tr_);
  ins.SQL().Add("INSERT INTO T (ID, CODE) VALUES (:ID, :CODE)");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ins.ParamByName("ID").SetInteger(1);  // there already
    ins.ParamByName("CODE").SetString("again");
    try {
      ins.ExecQuery();
      ADD_FAILURE() << "a duplicate key was written";
    } catch (const EIBError& e) {
      EXPECT_EQ(e.ErrorCode(), 335544665);  // unique key violation
    }
    // Only ID is replaced and CODE keeps its value. IDs 10 and 11 are free, so this insert
    // succeeds right after the failed one, and the count of 1 must be its own.
    ins.ParamByName("ID").SetInteger(10 + round);
    ins.ExecQuery();
    EXPECT_EQ(ins.RowsAffected(), 1);
  }
  TIBQuery q(&db_, &tr_);
  q.SQL().Add("SELECT CAST(:X AS INTEGER) + 1 AS N FROM T WHERE ID = 1");
  // The parameter is sent as text and the server converts it: "abc" fails when the query is
  // opened, while "41" gives 42.
  q.ParamByName("X").SetString("abc");
  EXPECT_THROW(q.Open(), EIBError);
  EXPECT_FALSE(q.Active());
  q.ParamByName("X").SetString("41");
  q.Open();
  EXPECT_EQ(q.FieldByName("N").AsInteger(), 42);
  q.Close();
  TIBSQL upd(&db_, &tr_);
  // T now holds the IDs 1, 2, 10 and 11, the last two still uncommitted in this same transaction.
  // With :ID = 2 the division fails on row 2; with 0 every divisor is the ID itself, and all four
  // rows are updated.
  upd.SQL().Add("UPDATE T SET QTY = 1 / (ID - :ID) WHERE ID <= 11");
  upd.ParamByName("ID").SetInteger(2);
  EXPECT_THROW(upd.ExecQuery(), EIBError);  // division by zero on row 2
  upd.ParamByName("ID").SetInteger(0);
  upd.ExecQuery();
  EXPECT_EQ(upd.RowsAffected(), 4);  // 1, 2, 10, 11
}

TEST_F(QueryTest, RowsAffectedCountsEachKindOfWrite) {
  Fill(5);
  struct Case {
    const char* sql;
    int rows;
  };
  // Every case starts from the same five rows, because each run is rolled back. The delete names
  // three IDs but counts 2, since there is no row 99. UPDATE OR INSERT counts 1 whether it changes
  // a row or adds one.
  const std::vector<Case> cases = {
      {"INSERT INTO T (ID, CODE) VALUES (6, 'C6')", 1},
      {"UPDATE T SET QTY = 0 WHERE ID <= 3", 3},
      {"UPDATE T SET QTY = 0 WHERE ID > 100", 0},
      {"DELETE FROM T WHERE ID IN (4, 5, 99)", 2},
      {"UPDATE OR INSERT INTO T (ID, CODE) VALUES (1, 'X') MATCHING (ID)", 1},
      {"UPDATE OR INSERT INTO T (ID, CODE) VALUES (50, 'X') MATCHING (ID)", 1},
      {"SELECT ID FROM T", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    TIBSQL s(&db_, &tr_);
    s.SQL().Add(c.sql);
    s.ExecQuery();
    EXPECT_EQ(s.RowsAffected(), c.rows);
    s.Close();
    TIBQuery q(&db_, &tr_);
    q.SQL().Add(c.sql);
    // True for texts that begin with SELECT. These are opened, and the rest go through ExecSQL.
    if (std::string(c.sql).rfind("SELECT", 0) == 0) {
      q.Open();
    } else {
      // Undoes what s did with the same text. Otherwise the insert would meet its own key and the
      // delete would find nothing left to count.
      tr_.Rollback();
      q.ExecSQL();
    }
    EXPECT_EQ(q.RowsAffected(), c.rows);
    tr_.Rollback();
  }
}

TEST_F(QueryTest, StatementReadsRowByRow) {
  Fill(3);
  TIBSQL s(&db_, &tr_);
  s.SQL().Add("SELECT ID, CODE FROM T WHERE ID >= :FROM_ID ORDER BY ID");
  s.Prepare();
  EXPECT_EQ(s.FieldCount(), 2);  // known once prepared
  s.ParamByName("FROM_ID").SetInteger(2);
  s.ExecQuery();
  EXPECT_TRUE(s.Open());
  std::vector<std::string> codes;
  // ExecQuery already stands on the first row, so a row is read before Next is called. A Next at
  // the top of the loop would skip "C2".
  while (!s.Eof()) {
    codes.push_back(s.FieldByName("code").AsString());
    s.Next();
  }
  EXPECT_EQ(codes, (std::vector<std::string>{"C2", "C3"}));
  EXPECT_EQ(s.FieldByName("ID").AsInteger(), 3);  // the last row stays readable
  s.Next();
  EXPECT_TRUE(s.Eof());
  s.Close();
  EXPECT_FALSE(s.Open());
  EXPECT_THROW(s.Next(), EIBClientError);

  // No ID reaches 100: Eof is true at once and the known columns read as null, but a name the
  // statement does not have still throws.
  s.ParamByName("FROM_ID").SetInteger(100);
  s.ExecQuery();
  EXPECT_TRUE(s.Eof());
  EXPECT_TRUE(s.FieldByName("ID").IsNull());
  EXPECT_THROW(s.FieldByName("NOPE"), EIBFieldNotFound);
}

TEST_F(QueryTest, StatementReturnsProcedureOutputs) {
  // The procedure body contains semicolons, so the script uses ^ as its terminator until the body
  // has ended.
  Exec("SET TERM ^ ;\nCREATE PROCEDURE DOUBLE_IT (X INTEGER) RETURNS (Y INTEGER) AS\n"
       "BEGIN Y = X * 2; END^\nSET TERM ; ^");
  TIBSQL s(&db_, &tr_);
  s.SQL().Add("EXECUTE PROCEDURE DOUBLE_IT(:X)");
  s.ParamByName("X").SetInteger(21);
  s.ExecQuery();
  EXPECT_EQ(s.SQLType(), TIBSQLType::ExecProcedure);
  // The output values can be read right after ExecQuery, with no call to Next.
  EXPECT_EQ(s.FieldByName("Y").AsInteger(), 42);
}

TEST_F(QueryTest, LocateFindsExactValues) {
  Fill(4);
  // This row shares QTY 10 with row 1 and has a code in small letters, for the two-column search
  // and the case check below.
  Exec("INSERT INTO T (ID, CODE, QTY) VALUES (5, 'abc', 10);");
  TIBQuery q(&db_, &tr_);
  q.SQL().Add("SELECT ID, CODE, QTY FROM T ORDER BY ID");
  q.Open();
  // Moving off the first row shows that the searches set the cursor themselves.
  q.Next();
  ASSERT_EQ(q.RecNo(), 2);
  EXPECT_TRUE(q.Locate("ID", Variant(int32_t{3})));
  EXPECT_EQ(q.RecNo(), 3);
  EXPECT_TRUE(q.Locate("id", Variant("4")));  // a text key against a number column
  EXPECT_EQ(q.RecNo(), 4);
  EXPECT_FALSE(q.Locate("CODE", Variant("ABC")));  // case matters
  EXPECT_EQ(q.RecNo(), 4);                         // and the cursor stays
  EXPECT_TRUE(q.Locate("CODE", Variant("abc")));
  EXPECT_EQ(q.RecNo(), 5);
  // Column names are separated by semicolons, a blank after one is ignored, and the values come in
  // the same order. QTY 10 fits rows 1 and 5 and only the code decides for row 1. The cursor is on
  // row 5 at this point, so the search must also cover rows before it.
  EXPECT_TRUE(q.Locate("QTY; CODE", Variant(std::vector<Variant>{Variant(int32_t{10}), Variant("C1")})));
  EXPECT_EQ(q.RecNo(), 1);
  // Arriving on row 1 through Locate does not set Bof, unlike First.
  EXPECT_FALSE(q.Bof());
  EXPECT_FALSE(q.Locate("ID", Variant::Null()));
  EXPECT_THROW(q.Locate("NOPE", Variant(1)), EIBFieldNotFound);
  // Two columns need two values, so a single value is a misuse rather than a search without a
  // match.
  EXPECT_THROW(q.Locate("ID;CODE", Variant(1)), EIBClientError);
}

TEST_F(QueryTest, PreparationFollowsTheText) {
  Fill(2);
  TIBQuery q(&db_, &tr_);
  q.SQL().Add("SELECT ID FROM T WHERE ID = :ID");
  EXPECT_FALSE(q.Prepared());
  // Setting the text alone neither prepares the statement nor starts a transaction.
  EXPECT_FALSE(tr_.InTransaction());
  q.Prepare();
  EXPECT_TRUE(q.Prepared());
  EXPECT_TRUE(tr_.InTransaction());  // started by the statement
  q.ParamByName("ID").SetInteger(2);
  q.Open();
  q.Close();
  EXPECT_TRUE(q.Prepared());
  // Changing the text drops the preparation at once, not only at the next Open.
  q.SQL().Clear();
  EXPECT_FALSE(q.Prepared());
  q.SQL().Add("SELECT CODE FROM T ORDER BY ID");
  q.Open();
  EXPECT_TRUE(q.Prepared());
  EXPECT_EQ(q.FieldByName("CODE").AsString(), "C1");
  // The fields belong to the new text, so a column that only the old one returned is gone.
  EXPECT_EQ(q.FindField("ID"), nullptr);
  q.Close();
  q.Unprepare();
  EXPECT_FALSE(q.Prepared());

  q.SQL().Clear();
  EXPECT_THROW(q.Open(), EIBClientError);  // empty text
  q.SQL().Add("SELEKT nonsense");
  // The text is not empty, so it gets as far as the server, which rejects it. The empty text above
  // is already refused as a client error.
  EXPECT_THROW(q.Open(), EIBError);
  q.SQL().Clear();
  q.SQL().Add("DELETE FROM T");
  EXPECT_THROW(q.Open(), EIBClientError);  // returns no rows
  EXPECT_EQ(Count("T"), 2);                  // and ran nothing
}

// Operations make temporaries on the database and transaction of the
// statement they were given; those see the uncommitted work.
TEST_F(QueryTest, TemporariesOnTheSameTransactionSeeItsWork) {
  TIBSQL s(&db_, &tr_);
  EXPECT_EQ(s.Database(), &db_);
  EXPECT_EQ(s.Transaction(), &tr_);
  s.SQL().Add("INSERT INTO T (ID) VALUES (77)");
  s.ExecQuery();
  // Takes its connection and transaction from s, so it reads the row that s has inserted but not
  // committed. Count reads in another transaction and finds none.
  TIBQuery temp(s.Database(), s.Transaction());
  temp.SQL().Add("SELECT COUNT(*) AS N FROM T");
  temp.Open();
  EXPECT_EQ(temp.FieldByName("N").AsInteger(), 1);
  EXPECT_EQ(Count("T"), 0);
}

TEST_F(QueryTest, CommitStatementsGoThroughTheTransaction) {
  TIBSQL s(&db_, &tr_);
  s.SQL().Add("INSERT INTO T (ID) VALUES (1)");
  s.ExecQuery();
  TIBSQL commit(&db_, &tr_);
  commit.SQL().Add("COMMIT");
  // The COMMIT text has to end tr_ itself, so that InTransaction reports the true state afterwards
  // and Count sees the row.
  commit.ExecQuery();
  EXPECT_FALSE(tr_.InTransaction());
  EXPECT_EQ(Count("T"), 1);
  TIBSQL start(&db_, &tr_);
  start.SQL().Add("SET TRANSACTION");
  // Starting a transaction by statement text is refused.
  EXPECT_THROW(start.ExecQuery(), EIBClientError);
}

TEST_F(QueryTest, StatementCountersCountEachExecuteAndEachPrepare) {
  Fill(3);
  // Reset after Fill, so that its inserts and its prepare are not counted.
  ResetStatementCounters();
  TIBSQL upd(&db_, &tr_);
  upd.SQL().Add("UPDATE T SET QTY = QTY + 1 WHERE ID = :ID");
  for (int id = 1; id <= 3; ++id) {
    upd.ParamByName("ID").SetInteger(id);
    upd.ExecQuery();
    upd.Close();
  }
  TIBQuery q(&db_, &tr_);
  q.SQL().Add("SELECT ID FROM T");
  q.Open();
  q.Close();
  q.Open();
  q.Close();
  q.SQL().Clear();
  q.SQL().Add("SELECT QTY FROM T");
  q.Open();
  const TStatementCounters c = StatementCounters();
  EXPECT_EQ(c.Executed, 6u);  // three updates, three opens
  EXPECT_EQ(c.Prepared, 3u);  // the update once, each query text once
  ResetStatementCounters();
  EXPECT_EQ(StatementCounters().Executed, 0u);
}

TEST_F(QueryTest, TheObserverSeesEachStatementWithItsValues) {
  Fill(2);
  std::vector<std::string> texts;
  std::vector<std::string> values;
  SetStatementObserver([&](const std::string& sql, const std::vector<std::pair<std::string, Variant>>& params) {
    texts.push_back(sql);
    std::string v;
    for (const auto& [name, value] : params) v += name + "=" + value.ToString() + ";";
    values.push_back(v);
  });
  TIBSQL upd(&db_, &tr_);
  // :ID stands twice in the text, yet the observer gets it once. The values come in the order in
  // which the names first appear in the text (CODE, QTY, ID), not the order in which they are set
  // below, and a null shows as empty text.
  upd.SQL().Add("UPDATE T SET CODE = :CODE, QTY = :QTY WHERE ID = :ID OR ID = :ID");
  upd.ParamByName("ID").SetInteger(2);
  upd.ParamByName("CODE").SetString("X");
  upd.ParamByName("QTY").SetNull();
  upd.ExecQuery();
  // The observer refers to local variables of this test, so it must be removed before they go out
  // of scope.
  SetStatementObserver(nullptr);
  upd.ExecQuery();  // no longer seen
  // One entry only: the second execution, made after the observer was removed, is not recorded. An
  // ASSERT is used because the lines below index the lists.
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "UPDATE T SET CODE = :CODE, QTY = :QTY WHERE ID = :ID OR ID = :ID");
  EXPECT_EQ(values[0], "CODE=X;QTY=;ID=2;");
}

// The statement cache of a connection: a text prepared once serves every
// later query or statement of that text, with its own values and in later
// transactions, and never keeps a table from its own connection's metadata
// changes.
TEST_F(QueryTest, CachedStatementsServeLaterStatementsOfTheirText) {
  Fill(3);
  db_.SetStatementCache(8);
  // Counting starts after Fill, so only the statements of this test are included.
  ResetStatementCounters();
  // q is destroyed on return and its statement goes back to the cache, where the next call finds
  // it. The second call must return its own row's value, 20, and not the 10 of the first.
  auto qty = [&](int id) {
    TIBQuery q(&db_, &tr_);  // a new query each time, as business objects make them
    q.SQL().Add("SELECT QTY, CODE FROM T WHERE ID = :ID");
    q.ParamByName("ID").SetInteger(id);
    q.Open();
    return q.FieldByName("QTY").AsInteger();
  };
  EXPECT_EQ(qty(1), 10);
  EXPECT_EQ(qty(2), 20);
  TIBSQL upd(&db_, &tr_);
  upd.SQL().Add("UPDATE T SET QTY = :QTY WHERE ID = :ID");
  upd.ParamByName("ID").SetInteger(3);
  upd.ParamByName("QTY").SetInteger(33);
  upd.ExecQuery();
  tr_.Commit();
  // The same statement object goes back and forth between two texts.
  TIBQuery q(&db_, &tr_);
  // Clearing the text hands the statement back, so all three rounds work with the same two. The
  // query on QTY was prepared by the function above and the update came second, so the count query
  // is the only new one, and the total is 3.
  for (int i = 0; i < 3; ++i) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT COUNT(*) AS N FROM T");
    q.Open();
    EXPECT_EQ(q.FieldByName("N").AsInteger(), 3);
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT QTY, CODE FROM T WHERE ID = :ID");
    q.ParamByName("ID").SetInteger(3);
    q.Open();
    EXPECT_EQ(q.FieldByName("QTY").AsInteger(), 33);  // the new transaction sees the commit
    EXPECT_EQ(q.FieldByName("CODE").AsString(), "C3");
  }
  EXPECT_EQ(StatementCounters().Prepared, 3u);  // each text once
  // Two statements of one text at the same time: the second prepares its own.
  TIBSQL a(&db_, &tr_), b(&db_, &tr_);
  // Both statements are open at once, so one prepared statement cannot serve them both. That adds
  // two prepares and takes the total from 3 to 5.
  for (TIBSQL* s : {&a, &b}) {
    s->SQL().Add("SELECT CODE FROM T ORDER BY ID");
    s->ExecQuery();
  }
  EXPECT_EQ(a.FieldByName("CODE").AsString(), "C1");
  // Moving b must leave a on its own row, which shows that the two cursors are separate.
  b.Next();
  EXPECT_EQ(b.FieldByName("CODE").AsString(), "C2");
  EXPECT_EQ(a.FieldByName("CODE").AsString(), "C1");
  EXPECT_EQ(StatementCounters().Prepared, 5u);
  tr_.Commit();
}

// A statement the cache hands back brings the description its first user
// made (columns, repeated names numbered, parameters, fetch buffer): each
// later user, buffered or row by row, with rows of several kilobytes and
// blobs read from its own transaction, reads what a statement just prepared
// reads.
TEST_F(QueryTest, AStatementFromTheCacheReadsAsOneJustPrepared) {
  Exec("CREATE TABLE W (ID INTEGER NOT NULL, S SMALLINT, B BIGINT, N NUMERIC(15,4), F FLOAT,"
       " DT DATE, TS TIMESTAMP, CH CHAR(3), V VARCHAR(8000), BO BOOLEAN, BL BLOB SUB_TYPE TEXT);");
  Exec("SET TERM ^ ;\n"
       "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN\n"
       "  WHILE (I <= 300) DO BEGIN\n"
       "    INSERT INTO W VALUES (:I, IIF(MOD(:I, 3) = 0, NULL, :I - 150), :I * CAST(1000000007 AS BIGINT),\n"
       "      CAST(:I AS NUMERIC(15,4)) / 8, :I + 0.5, DATEADD(:I DAY TO DATE '2000-01-01'),\n"
       "      DATEADD(:I MINUTE TO TIMESTAMP '2020-01-01 00:00:00'), IIF(MOD(:I, 13) = 0, NULL, '\xC3\xB1' || MOD(:I, 10)),\n"
       "      IIF(MOD(:I, 17) = 0, NULL, LPAD('', MOD(:I, 40) * 200, 'x') || :I), MOD(:I, 2) = 0,\n"
       "      IIF(MOD(:I, 19) = 0, NULL, 'blob ' || :I));\n"
       "    I = I + 1;\n"
       "  END\n"
       "END^\n"
       "SET TERM ; ^\n");
  // W has 11 columns and the query adds two whose names repeat, which become ID1 and BL1, so there
  // are 13 fields. ORDER BY 1 fixes the row order, so results can be compared row by row.
  const std::string text = "SELECT W.*, W.ID, W.BL AS bl FROM W WHERE W.ID <= :N ORDER BY 1";
  // Every field of every row: name, type, null, text.
  auto row = [](auto& q) {
    std::string r;
    for (int c = 0; c < q.FieldCount(); ++c) {
      TField& f = q.Fields(c);
      r += f.FieldName() + "|" + std::to_string(static_cast<int>(f.DataType())) + "|" + (f.IsNull() ? "null" : "") +
           "|" + f.AsString() + "\n";
    }
    return r;
  };
  auto walkQuery = [&](TIBQuery& q, int n) {
    // The parameter is :N in the text; its name, too, is found whatever the case.
    q.ParamByName("n").SetInteger(n);
    q.Open();
    std::vector<std::string> rows;
    for (q.First(); !q.Eof(); q.Next()) rows.push_back(row(q));
    // After the loop the cursor still stands on the last row, so the blob and its repeated column
    // can be compared there.
    EXPECT_EQ(q.FieldByName("bl1").AsString(), q.FieldByName("BL").AsString());
    q.Close();
    return rows;
  };
  auto walkStatement = [&](TIBSQL& q, int n) {
    q.ParamByName("N").SetInteger(n);
    std::vector<std::string> rows;
    // The row-by-row statement has no First: executing it gives the first row.
    for (q.ExecQuery(); !q.Eof(); q.Next()) rows.push_back(row(q));
    q.Close();
    return rows;
  };

  // What a connection that keeps no statements reads.
  std::vector<std::string> expected;
  {
    TIBQuery q(&db_, &tr_);
    q.SQL().Add(text);
    // Read before the cache is switched on, so these rows come from a freshly prepared statement
    // and serve as the standard for everything below.
    expected = walkQuery(q, 300);
    ASSERT_EQ(expected.size(), 300u);
    EXPECT_NE(expected[0].find("ID1|"), std::string::npos);
    EXPECT_NE(expected[0].find("BL1|"), std::string::npos);
  }
  // The rows are sorted by ID and :N sets the highest ID, so a run with a smaller limit must
  // return exactly the beginning of the full result.
  auto first = [&](size_t n) { return std::vector<std::string>(expected.begin(), expected.begin() + n); };
  tr_.Commit();

  db_.SetStatementCache(4);
  ResetStatementCounters();
  TIBQuery again(&db_, &tr_);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    {
      TIBQuery q(&db_, &tr_);  // a new query each time
      q.SQL().Add(text);
      EXPECT_EQ(walkQuery(q, 300), expected);
      // A short result right after the long one, so rows or values left behind by the 300 would
      // show.
      EXPECT_EQ(walkQuery(q, 7), first(7));
    }
    {
      TIBSQL q(&db_, &tr_);  // row by row
      q.SQL().Add(text);
      EXPECT_EQ(walkStatement(q, 300), expected);
      EXPECT_EQ(q.FieldCount(), 13);
    }
    again.SQL().Clear();  // one query whose text is set again
    again.SQL().Add(text);
    // By now the text has been used by a buffered query and by a row-by-row statement, both gone,
    // so this query takes over the statement they shared.
    EXPECT_EQ(walkQuery(again, 50), first(50));
    again.SQL().Clear();
    // Switching to a query with one column shows that no fields of the wide one remain, and it
    // hands the wide statement back for the next round.
    again.SQL().Add("SELECT ID FROM W WHERE ID = :N");
    again.ParamByName("N").SetInteger(5);
    again.Open();
    EXPECT_EQ(again.FieldCount(), 1);
    EXPECT_EQ(again.FieldByName("ID").AsInteger(), 5);
    EXPECT_EQ(again.FindField("V"), nullptr);
    again.Close();
    // Each round therefore runs the kept statements in a new transaction.
    tr_.Commit();  // blobs are read through the transaction of the result
  }
  EXPECT_EQ(StatementCounters().Prepared, 2u);  // each text once
}

TEST_F(QueryTest, TheStatementCacheKeepsNoMoreThanItsCapacity) {
  Fill(1);
  db_.SetStatementCache(2);
  for (const char* text : {"SELECT ID FROM T", "SELECT CODE FROM T", "SELECT QTY FROM T"}) {
    // q is destroyed at the end of each pass, which puts its statement into the cache. The third
    // one exceeds the capacity of 2 and pushes out the first.
    TIBQuery q(&db_, &tr_);
    q.SQL().Add(text);
    q.Open();
  }
  EXPECT_EQ(db_.CachedStatements(), 2u);
  ResetStatementCounters();
  {
    TIBQuery q(&db_, &tr_);
    q.SQL().Add("SELECT QTY FROM T");  // the newest is kept
    q.Open();
  }
  EXPECT_EQ(StatementCounters().Prepared, 0u);
  {
    TIBQuery q(&db_, &tr_);
    q.SQL().Add("SELECT ID FROM T");  // the oldest went
    q.Open();
  }
  // The counter has run on since the reset: the query on QTY added nothing, and this one had to be
  // prepared again.
  EXPECT_EQ(StatementCounters().Prepared, 1u);
  // Setting the capacity to 0 also frees the statements already kept.
  db_.SetStatementCache(0);
  EXPECT_EQ(db_.CachedStatements(), 0u);
  {
    // The block ends the query's life before the count is taken, since a statement can enter the
    // cache only once its query lets go of it.
    TIBQuery q(&db_, &tr_);
    q.SQL().Add("SELECT ID FROM T");
    q.Open();
  }
  EXPECT_EQ(db_.CachedStatements(), 0u);  // off: nothing kept
  db_.SetStatementCache(4);
  {
    TIBQuery q(&db_, &tr_);
    q.SQL().Add("SELECT ID FROM T");
    q.Open();
  }
  EXPECT_EQ(db_.CachedStatements(), 1u);
  tr_.Commit();
  db_.Close();  // the kept statements go with the connection
  EXPECT_EQ(db_.CachedStatements(), 0u);
  db_.Open();
  // The connection works again after closing with statements in the cache.
  EXPECT_EQ(Count("T"), 1);
}

TEST_F(QueryTest, KeptStatementsNeverHoldATableFromTheConnectionsOwnChanges) {
  Fill(1);
  Exec("CREATE TABLE U (ID INTEGER);");
  db_.SetStatementCache(8);
  {
    // The block matters: when q goes, its statement on U moves into the cache, and that is the
    // state to be tested.
    TIBQuery q(&db_, &tr_);
    q.SQL().Add("SELECT COUNT(*) AS N FROM U");
    q.Open();
    EXPECT_EQ(q.FieldByName("N").AsInteger(), 0);
  }
  tr_.Commit();
  // Makes sure that a statement on U really is kept; without one the drop would succeed anyway and
  // prove nothing.
  ASSERT_EQ(db_.CachedStatements(), 1u);
  // Dropped through this connection: the kept statement on U is freed
  // first (it would otherwise keep the table "in use").
  TIBTransaction ddl(&db_);
  TIBSQL drop(&db_, &ddl);
  drop.SQL().Add("DROP TABLE U");
  drop.ExecQuery();
  // Firebird carries out the drop at the commit, so this is where a statement still using the
  // table would make it fail.
  ddl.Commit();
  EXPECT_EQ(db_.CachedStatements(), 0u);
  // The table is gone, so preparing the count fails on the server. The next line shows that the
  // connection still works after that error.
  EXPECT_THROW(Count("U"), EIBError);
  EXPECT_EQ(Count("T"), 1);
}

}  // namespace
}  // namespace qv::db::test
