// Values through parameters into every column type and back through fields.
#include <cmath>
#include <cstdio>
#include <functional>

#include "platform/db/tests/DbTestSupport.h"
#include "platform/runtime/testing/ScopedLocale.h"

namespace qv::db::test {
namespace {

// Fixture that gives each test a fresh table V with one column for each kind of type, so a case
// can name a column and push one value through it. RoundTrip inserts through a TIBSQL, reads back
// through a TIBQuery and then empties V. All of it runs on the db_ and tr_ taken from DbTest, so
// the read sees the insert without a commit in between.
class ValueTest : public DbTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, because Exec below needs what DbTest prepares.
    DbTest::SetUp();
    // Firebird keeps fixed-point columns as scaled integers, whose size follows the precision: in
    // dialect 3, S (4 digits) takes 16 bits, K (9) takes 32 and M (15) takes 64. The three columns
    // therefore cover three storage sizes.
    Exec(
        "CREATE TABLE V (I SMALLINT, N INTEGER, B BIGINT, F FLOAT, D DOUBLE PRECISION,"
        " M NUMERIC(15,2), S NUMERIC(4,1), K DECIMAL(9,3), DT DATE, TM TIME, TS TIMESTAMP,"
        " C CHAR(5), V VARCHAR(20), BT BLOB SUB_TYPE TEXT, BB BLOB SUB_TYPE BINARY, BO BOOLEAN);");
  }

  // Stores one value into a column through a parameter and reads it back.
  void RoundTrip(const std::string& column, const std::function<void(TParam&)>& set,
                 const std::function<void(const TField&)>& check) {
    // The column name is joined into the SQL because an identifier cannot be a parameter. Only the
    // value travels through :X.
    TIBSQL ins(&db_, &tr_);
    ins.SQL().Add("INSERT INTO V (" + column + ") VALUES (:X)");
    set(ins.ParamByName("X"));
    ins.ExecQuery();
    ASSERT_EQ(ins.RowsAffected(), 1);
    TIBQuery q(&db_, &tr_);
    q.SQL().Add("SELECT " + column + " FROM V");
    q.Open();
    // A failed ASSERT leaves RoundTrip at once and skips the delete below, so the row stays in V
    // and later calls in the same test fail on this count too. Look at the first failure first.
    ASSERT_EQ(q.RecordCount(), 1);
    // The check runs while q is still open, since the field belongs to the open query. The checks
    // use EXPECT, not ASSERT, so a mismatch is reported and the clean-up still follows.
    check(q.FieldByName(column));
    // V has to be empty again, or the next call would read two rows and fail its count.
    TIBSQL del(&db_, &tr_);
    del.SQL().Add("DELETE FROM V");
    del.ExecQuery();
  }
};

// One millisecond as a fraction of a day, the unit of TDateTime: 24 * 60 * 60 * 1000 = 86400000.
// The time checks give their tolerance as a part of it.
constexpr double kMs = 1.0 / 86400000.0;

// Table-driven: each case names a column, a setter and a check, and the loop at the end sends them
// one by one through RoundTrip. To cover another conversion, add an entry; no other code has to
// change.
TEST_F(ValueTest, EverySetterIntoEveryKindOfColumn) {
  // The 123 ms make a lost fraction visible, because the timestamp checks allow only half a
  // millisecond.
  const TDateTime stamp = EncodeDateTime(1999, 12, 31, 23, 59, 59, 123);
  // A day before the zero of TDateTime (30 December 1899) gives a negative number, where day and
  // time of day are easily split wrongly.
  const TDateTime old = EncodeDateTime(1850, 6, 15, 6, 30, 0);
  std::string longText;
  // Each piece is 8 bytes in UTF-8 (a 1, ñ 2, € 3, x 1, blank 1), so the text reaches 160000
  // bytes. That is more than the 65535 one blob segment can hold, so it has to be written and read
  // in several parts.
  for (int i = 0; i < 20000; ++i) longText += "añ€x ";
  std::vector<uint8_t> bytes;
  // As 7 and 256 share no factor, i * 7 cut to a byte runs through all 256 values, zero included.
  // A read that stopped at a zero byte would show, and 70000 bytes again exceed one segment.
  for (int i = 0; i < 70000; ++i) bytes.push_back(static_cast<uint8_t>(i * 7));

  struct Case {
    const char* name;
    const char* column;
    std::function<void(TParam&)> set;
    std::function<void(const TField&)> check;
  };
  const std::vector<Case> cases = {
      {"integer", "N", [](TParam& p) { p.SetInteger(-123456); },
       [](const TField& f) {
         EXPECT_EQ(f.DataType(), TFieldType::Integer);
         EXPECT_EQ(f.AsInteger(), -123456);
         EXPECT_EQ(f.AsInt64(), -123456);
         EXPECT_EQ(f.AsString(), "-123456");
         EXPECT_EQ(f.AsFloat(), -123456.0);
         EXPECT_EQ(f.AsVariant().Type(), VarType::Int32);
       }},
      {"smallint", "I", [](TParam& p) { p.SetSmallInt(-32768); },
       [](const TField& f) {
         EXPECT_EQ(f.DataType(), TFieldType::SmallInt);
         // -32768 is the lowest value a SMALLINT holds.
         EXPECT_EQ(f.AsInteger(), -32768);
         EXPECT_EQ(f.AsVariant().Type(), VarType::Int16);
       }},
      {"bigint", "B", [](TParam& p) { p.SetInt64(9007199254740993); },
       [](const TField& f) {
         EXPECT_EQ(f.DataType(), TFieldType::BigInt);
         // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. Had the
         // value passed through a double on its way, it would come back ending in 992.
         EXPECT_EQ(f.AsInt64(), 9007199254740993);
         EXPECT_EQ(f.AsString(), "9007199254740993");
         // The value does not fit 32 bits, and the read must raise instead of cutting it.
         EXPECT_THROW(f.AsInteger(), EConvertError);
         EXPECT_EQ(f.AsVariant(), Variant(int64_t{9007199254740993}));
       }},
      {"double", "D", [](TParam& p) { p.SetDouble(1.0 / 3.0); },
       [](const TField& f) {
         EXPECT_EQ(f.DataType(), TFieldType::Double);
         // Exact equality on purpose: 1/3 has no finite binary form, so a detour through a
         // shortened text would change its last bits.
         EXPECT_EQ(f.AsFloat(), 1.0 / 3.0);
       }},
      {"float", "F", [](TParam& p) { p.SetFloat(0.1f); },
       [](const TField& f) {
         EXPECT_EQ(f.DataType(), TFieldType::Float);
         // Widening 0.1f gives about 0.10000000149, which is not equal to 0.1. The read has to
         // give the double nearest to the short decimal, and the text follows it.
         EXPECT_EQ(f.AsFloat(), 0.1);
         EXPECT_EQ(f.AsString(), "0.1");
       }},
      {"numeric from double", "M", [](TParam& p) { p.SetDouble(-2.125); },
       [](const TField& f) {
         EXPECT_EQ(f.DataType(), TFieldType::Numeric);
         // -2.125 is exact in binary and lies midway between two cents, so this fixes how a tie is
         // stored: away from zero, to -2.13. The next case does the same from text, 12.345 to
         // 12.35.
         EXPECT_EQ(f.AsString(), "-2.13");
         EXPECT_EQ(f.AsFloat(), -2.13);
       }},
      {"numeric from text", "M", [](TParam& p) { p.SetString("12.345"); },
       [](const TField& f) { EXPECT_EQ(f.AsString(), "12.35"); }},
      {"numeric whole", "M", [](TParam& p) { p.SetInt64(123); },
       [](const TField& f) {
         // The column has two decimals, yet the text drops trailing zeros: 123 and not 123.00.
         EXPECT_EQ(f.AsString(), "123");
         EXPECT_EQ(f.AsInteger(), 123);
       }},
      {"numeric on smallint", "S", [](TParam& p) { p.SetString("-0.5"); },
       [](const TField& f) {
         EXPECT_EQ(f.DataType(), TFieldType::Numeric);
         EXPECT_EQ(f.AsString(), "-0.5");
         EXPECT_EQ(f.AsFloat(), -0.5);
         EXPECT_EQ(f.AsInteger(), 0);  // half to even
         EXPECT_EQ(f.AsVariant(), Variant(-0.5));
       }},
      {"decimal rounds half to even", "K", [](TParam& p) { p.SetDouble(2.5); },
       [](const TField& f) {
         EXPECT_EQ(f.AsString(), "2.5");
         // Reading as an integer sends a tie to the even neighbour, 2.5 to 2 and, in the next
         // case, -3.5 to -4. This differs from storing into a NUMERIC, where the tie goes away
         // from zero.
         EXPECT_EQ(f.AsInteger(), 2);
       }},
      {"decimal rounds half to even up", "K", [](TParam& p) { p.SetString("-3.5"); },
       [](const TField& f) { EXPECT_EQ(f.AsInteger(), -4); }},
      {"date drops the time", "DT", [](TParam& p) { p.SetDate(EncodeDateTime(2024, 2, 29, 18, 0, 0)); },
       [](const TField& f) {
         EXPECT_EQ(f.DataType(), TFieldType::Date);
         // The setter was given 18:00, but a DATE holds only the day, so the result equals the
         // bare date with no tolerance needed.
         EXPECT_EQ(f.AsDateTime(), EncodeDate(2024, 2, 29));
         // Texts read from a date come day first, while the cases that write dates as text use the
         // year-first form.
         EXPECT_EQ(f.AsString(), "29/02/2024");
       }},
      {"date from text", "DT", [](TParam& p) { p.SetString("2024-02-29"); },
       [](const TField& f) { EXPECT_EQ(f.AsDateTime(), EncodeDate(2024, 2, 29)); }},
      {"date before 1899", "DT", [](TParam& p) { p.SetDate(EncodeDate(1850, 6, 15)); },
       [](const TField& f) { EXPECT_EQ(f.AsDateTime(), EncodeDate(1850, 6, 15)); }},
      {"time", "TM", [](TParam& p) { p.SetTime(EncodeTime(13, 14, 15, 500)); },
       [](const TField& f) {
         EXPECT_EQ(f.DataType(), TFieldType::Time);
         // Firebird counts time in steps of a tenth of a millisecond, so the fraction of a day is
         // compared within one such step and not for equality.
         EXPECT_NEAR(f.AsDateTime(), EncodeTime(13, 14, 15, 500), kMs / 10);
         // The 500 ms are left out of the text, not rounded up to 13:14:16.
         EXPECT_EQ(f.AsString(), "13:14:15");
       }},
      {"time from text", "TM", [](TParam& p) { p.SetString("07:08:09"); },
       [](const TField& f) { EXPECT_NEAR(f.AsDateTime(), EncodeTime(7, 8, 9), kMs / 10); }},
      {"timestamp", "TS", [stamp](TParam& p) { p.SetDateTime(stamp); },
       [stamp](const TField& f) {
         EXPECT_EQ(f.DataType(), TFieldType::Timestamp);
         EXPECT_NEAR(f.AsDateTime(), stamp, kMs / 2);
         EXPECT_EQ(f.AsString(), "31/12/1999 23:59:59");
         EXPECT_EQ(f.AsVariant().Type(), VarType::DateTime);
       }},
      {"timestamp before 1899", "TS", [old](TParam& p) { p.SetDateTime(old); },
       [old](const TField& f) {
         EXPECT_NEAR(f.AsDateTime(), old, kMs / 2);
         const DateParts d = DecodeDate(f.AsDateTime());
         const TimeParts t = DecodeTime(f.AsDateTime());
         // Packing the parts into one number checks them together: 1850 * 10000 + 6 * 100 + 15 =
         // 18500615, and below 6 * 100 + 30 = 630. Decoding also proves that the negative value
         // still splits into the right day and time.
         EXPECT_EQ(d.year * 10000 + d.month * 100 + d.day, 18500615);
         EXPECT_EQ(t.hour * 100 + t.minute, 630);
       }},
      {"timestamp from text", "TS", [](TParam& p) { p.SetString("2024-02-29 10:11:12"); },
       [](const TField& f) { EXPECT_EQ(f.AsString(), "29/02/2024 10:11:12"); }},
      {"timestamp from variant", "TS", [stamp](TParam& p) { p.SetVariant(Variant::FromDateTime(stamp)); },
       [stamp](const TField& f) { EXPECT_NEAR(f.AsDateTime(), stamp, kMs / 2); }},
      {"char keeps its blanks", "C", [](TParam& p) { p.SetString("ab"); },
       [](const TField& f) {
         EXPECT_EQ(f.DataType(), TFieldType::String);
         // CHAR(5) comes back filled with blanks to five characters, not five bytes: in the next
         // case "ñá€" takes 7 bytes but counts as 3 letters, so 2 blanks follow.
         EXPECT_EQ(f.AsString(), "ab   ");
       }},
      {"char of multi-byte letters", "C", [](TParam& p) { p.SetString("ñá€"); },
       [](const TField& f) { EXPECT_EQ(f.AsString(), "ñá€  "); }},
      {"varchar utf8", "V", [](TParam& p) { p.SetString("Ñandú €"); },
       [](const TField& f) { EXPECT_EQ(f.AsString(), "Ñandú €"); }},
      {"empty text is no null", "V", [](TParam& p) { p.SetString(""); },
       [](const TField& f) {
         // AsString gives "" for a null as well, so only IsNull can tell an empty text from a
         // null.
         EXPECT_FALSE(f.IsNull());
         EXPECT_EQ(f.AsString(), "");
       }},
      {"integer into varchar", "V", [](TParam& p) { p.SetInteger(42); },
       [](const TField& f) { EXPECT_EQ(f.AsString(), "42"); }},
      {"text blob", "BT", [&longText](TParam& p) { p.SetString(longText); },
       [&longText](const TField& f) {
         EXPECT_EQ(f.DataType(), TFieldType::Blob);
         EXPECT_EQ(f.AsString(), longText);
       }},
      {"binary blob", "BB", [&bytes](TParam& p) { p.SetBlob(bytes); },
       [&bytes](const TField& f) { EXPECT_EQ(f.AsBytes(), bytes); }},
      {"number into text blob", "BT", [](TParam& p) { p.SetInteger(5); },
       [](const TField& f) { EXPECT_EQ(f.AsString(), "5"); }},
      {"boolean", "BO", [](TParam& p) { p.SetBoolean(true); },
       [](const TField& f) {
         EXPECT_EQ(f.DataType(), TFieldType::Boolean);
         EXPECT_TRUE(f.AsBoolean());
         EXPECT_EQ(f.AsString(), "True");
         EXPECT_EQ(f.AsVariant(), Variant(true));
       }},
      {"boolean into smallint", "I", [](TParam& p) { p.SetBoolean(true); },
       [](const TField& f) { EXPECT_EQ(f.AsInteger(), 1); }},
      {"text into boolean", "BO", [](TParam& p) { p.SetString("false"); },
       [](const TField& f) { EXPECT_FALSE(f.AsBoolean()); }},
      {"variant integer", "N", [](TParam& p) { p.SetVariant(Variant(int32_t{9})); },
       [](const TField& f) { EXPECT_EQ(f.AsInteger(), 9); }},
      {"variant text into integer", "N", [](TParam& p) { p.SetVariant(Variant(" 15 ")); },
       [](const TField& f) { EXPECT_EQ(f.AsInteger(), 15); }},
      {"variant null", "V", [](TParam& p) { p.SetVariant(Variant::Null()); },
       [](const TField& f) { EXPECT_TRUE(f.IsNull()); }},
      {"variant unassigned", "V", [](TParam& p) { p.SetVariant(Variant()); },
       [](const TField& f) { EXPECT_TRUE(f.IsNull()); }},
      {"null reads as nothing", "M", [](TParam& p) { p.SetNull(); },
       [](const TField& f) {
         // A null does not raise on any of these reads; each gives the zero or empty value of its
         // type. Code that must tell a null from a real 0 has to ask IsNull first.
         EXPECT_TRUE(f.IsNull());
         EXPECT_EQ(f.AsString(), "");
         EXPECT_EQ(f.AsInteger(), 0);
         EXPECT_EQ(f.AsFloat(), 0.0);
         EXPECT_EQ(f.AsDateTime(), 0.0);
         EXPECT_FALSE(f.AsBoolean());
         EXPECT_TRUE(f.AsVariant().IsNull());
         EXPECT_TRUE(f.AsBytes().empty());
       }},
      {"null blob", "BT", [](TParam& p) { p.SetNull(); },
       [](const TField& f) {
         EXPECT_TRUE(f.IsNull());
         EXPECT_EQ(f.AsString(), "");
       }},
  };
  // Some lambdas hold longText and bytes by reference, so the cases must run while those locals
  // are alive, as they do here.
  for (const Case& c : cases) {
    // Without the trace a failed count inside RoundTrip would not tell which case it came from.
    SCOPED_TRACE(c.name);
    RoundTrip(c.column, c.set, c.check);
  }
}

// One statement kept from row to row while each row binds its values in
// other types (its own, texts the server converts, longer and shorter
// texts, reals, nulls), and back to earlier ones: every row holds its own
// values, so no execution writes through the message of another.
TEST_F(ValueTest, AKeptStatementWritesEachRowWhateverTypesItsValuesComeIn) {
  Exec("CREATE TABLE K (ROWNO INTEGER, N INTEGER, M NUMERIC(15,2), V VARCHAR(20), DT DATE, TS TIMESTAMP,"
       " BT BLOB SUB_TYPE TEXT);");
  // Prepared once and used for all rows; a new TIBSQL for each row would hide the very reuse under
  // test.
  TIBSQL ins(&db_, &tr_);
  ins.SQL().Add("INSERT INTO K VALUES (:ROWNO, :N, :M, :V, :DT, :TS, :BT)");
  struct Row {
    std::function<void(TIBSQL&)> bind;
    const char* expected;  // N|M|V|DT|TS|BT as read back
  };
  const TDateTime stamp = EncodeDateTime(2024, 3, 5, 10, 20, 30);
  const std::vector<Row> rows = {
      {[&](TIBSQL& s) {  // each in its own type
         s.ParamByName("N").SetInteger(7);
         s.ParamByName("M").SetInt64(12);
         s.ParamByName("V").SetString("abc");
         s.ParamByName("DT").SetDate(stamp);
         s.ParamByName("TS").SetDateTime(stamp);
         s.ParamByName("BT").SetString("blob one");
       },
       "7|12|abc|05/03/2024|05/03/2024 10:20:30|blob one"},
      {[&](TIBSQL& s) {  // texts for the numbers and dates
         s.ParamByName("N").SetString("123456");
         s.ParamByName("M").SetString("-1.25");
         // Exactly 20 letters, the full width of V. The next row binds an empty text, so anything
         // left over from this one would show.
         s.ParamByName("V").SetString("twenty characters ok");
         s.ParamByName("DT").SetString("2023-12-31");
         s.ParamByName("TS").SetString("2023-12-31 23:59:58");
         s.ParamByName("BT").SetString(std::string(3000, 'z'));
       },
       "123456|-1.25|twenty characters ok|31/12/2023|31/12/2023 23:59:58|zzz"},
      {[&](TIBSQL& s) {  // other texts of other lengths, reals
         s.ParamByName("N").SetString("-9");
         s.ParamByName("M").SetDouble(2.5);
         s.ParamByName("V").SetString("");
         // One day after the stamp, with its time of day; the DATE column keeps only 6 March.
         s.ParamByName("DT").SetDateTime(stamp + 1);
         s.ParamByName("TS").SetString("2020-02-29 00:00:01");
         s.ParamByName("BT").SetInteger(42);
       },
       "-9|2.5||06/03/2024|29/02/2020 00:00:01|42"},
      {[&](TIBSQL& s) {  // nulls everywhere
         for (const char* n : {"N", "M", "V", "DT", "TS", "BT"}) s.ParamByName(n).SetNull();
       },
       "|||||"},
      {[&](TIBSQL& s) {  // the second row's types again, other values
         s.ParamByName("N").SetString("1");
         s.ParamByName("M").SetString("1000000.01");
         s.ParamByName("V").SetString("x");
         s.ParamByName("DT").SetString("1999-01-02");
         s.ParamByName("TS").SetString("1999-01-02 03:04:05");
         s.ParamByName("BT").SetString("b");
       },
       "1|1000000.01|x|02/01/1999|02/01/1999 03:04:05|b"},
      {[&](TIBSQL& s) {  // the first row's types again
         s.ParamByName("N").SetInteger(-1);
         s.ParamByName("M").SetInt64(0);
         s.ParamByName("V").SetString("last");
         // 29 February 2024 lies between the two days, so 366 days back from 5 March 2024 is 5
         // March 2023.
         s.ParamByName("DT").SetDate(stamp - 366);
         // Half a day is 12 hours: 10:20:30 on 5 March becomes 22:20:30 on 4 March.
         s.ParamByName("TS").SetDateTime(stamp - 0.5);
         s.ParamByName("BT").SetString("blob six");
       },
       "-1|0|last|05/03/2023|04/03/2024 22:20:30|blob six"},
  };
  for (size_t r = 0; r < rows.size(); ++r) {
    // The row's index is its key, and reading back in ROWNO order lines each stored row up with
    // its entry in rows.
    ins.ParamByName("ROWNO").SetInteger(static_cast<int>(r));
    rows[r].bind(ins);
    ins.ExecQuery();
  }
  // A text too long for its column still fails, and the statement goes on.
  ins.ParamByName("ROWNO").SetInteger(99);
  // 21 letters, one more than V takes. The other parameters are not bound again here.
  ins.ParamByName("V").SetString(std::string(21, 'y'));
  EXPECT_THROW(ins.ExecQuery(), EIBError);

  TIBQuery q(&db_, &tr_);
  q.SQL().Add("SELECT * FROM K ORDER BY ROWNO");
  q.Open();
  // The refused insert must have left no row 99 behind, so the count is that of the rows alone.
  ASSERT_EQ(q.RecordCount(), static_cast<int>(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r, q.Next()) {
    std::string got;
    for (const char* n : {"N", "M", "V", "DT", "TS", "BT"}) {
      std::string v = q.FieldByName(n).AsString();
      // Folds the 3000-letter blob of row 1 to "zzz", so that its expected text can stay a short
      // literal.
      if (std::string(n) == "BT" && v.size() > 3 && v.find_first_not_of('z') == std::string::npos) v = "zzz";
      // The test on the name is needed besides got.empty(): when N is null, got is still empty at
      // M, which must have its bar. A row of nulls thus gives five bars for six columns.
      got += (got.empty() && std::string(n) == "N" ? "" : "|") + v;
    }
    EXPECT_EQ(got, rows[r].expected) << "row " << r;
  }
  // The loop's last Next ran past the end, and the query must still stand on the last row.
  EXPECT_EQ(q.FieldByName("ROWNO").AsInteger(), static_cast<int>(rows.size()) - 1);
}

TEST_F(ValueTest, ValuesTheServerCannotConvertRaise) {
  // The server names the cause in its text (as a DSQL error when it fails to
  // map the value, as an arithmetic error when the column refuses it).
  struct Case {
    const char* name;
    const char* column;
    std::function<void(TParam&)> set;
    const char* cause;
  };
  // 70000 is past the 32767 limit of SMALLINT, 21 letters are one too many for V, and 31/31/2024
  // has no valid month.
  const std::vector<Case> cases = {
      {"text into integer", "N", [](TParam& p) { p.SetString("abc"); },
       "conversion error from string \"abc\""},
      {"text into date", "DT", [](TParam& p) { p.SetString("31/31/2024"); }, "conversion error"},
      {"too long for varchar", "V", [](TParam& p) { p.SetString(std::string(21, 'x')); },
       "string right truncation"},
      {"out of range", "I", [](TParam& p) { p.SetInteger(70000); }, "out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new statement for each case, so no case depends on how a statement behaves after an error.
    TIBSQL ins(&db_, &tr_);
    ins.SQL().Add(std::string("INSERT INTO V (") + c.column + ") VALUES (:X)");
    c.set(ins.ParamByName("X"));
    try {
      ins.ExecQuery();
      // Reached only when the insert went through; it marks the test as failed but lets the other
      // cases run.
      ADD_FAILURE() << "no error";
    } catch (const EIBError& e) {
      EXPECT_NE(e.ErrorCode(), 0);
      // Only a fragment is looked for, as the server's message holds more than the cause. The
      // whole message is printed when the fragment is absent.
      EXPECT_NE(e.Message().find(c.cause), std::string::npos) << e.Message();
    }
  }
  TIBSQL ins(&db_, &tr_);
  ins.SQL().Add("INSERT INTO V (N) VALUES (:X)");
  // An array has no column form, so the setter itself raises, with a different exception type and
  // before anything is executed.
  EXPECT_THROW(ins.ParamByName("X").SetVariant(Variant(std::vector<Variant>{Variant(1), Variant(2)})),
               EVariantError);
}

TEST_F(ValueTest, OneNameBindsEveryOccurrenceIncludingNullTests) {
  Exec("INSERT INTO V (N, V) VALUES (1, 'a'); INSERT INTO V (N, V) VALUES (2, 'b');"
       "INSERT INTO V (N, V) VALUES (3, 'c');");
  TIBQuery q(&db_, &tr_);
  // With P = 2 the row N = 2 passes, since 2 <> 12. The name appears three times, once in lower
  // case, yet counts as a single parameter.
  q.SQL().Add("SELECT N FROM V WHERE (:P IS NULL OR N = :P) AND N <> :p + 10 ORDER BY N");
  ASSERT_EQ(q.ParamCount(), 1);
  q.ParamByName("P").SetInteger(2);
  q.Open();
  EXPECT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("N").AsInteger(), 2);
  q.Close();

  TIBQuery q2(&db_, &tr_);
  q2.SQL().Add("SELECT N FROM V WHERE :P IS NULL OR N = :P");
  q2.ParamByName("P").SetNull();
  q2.Open();
  // N = NULL is unknown for every row, so the IS NULL term alone lets all three through.
  EXPECT_EQ(q2.RecordCount(), 3);
  q2.Close();
  q2.ParamByName("P").SetString("3");  // the text becomes a number on the server
  q2.Open();
  EXPECT_EQ(q2.RecordCount(), 1);
}

TEST_F(ValueTest, ReadsConvertTextsAndNumbers) {
  TIBQuery q(&db_, &tr_);
  // The casts fix the type and width of each column, and RDB$DATABASE is Firebird's system table
  // with a single row, so no data has to be stored first.
  q.SQL().Add("SELECT CAST('12' AS VARCHAR(10)) AS T_INT, CAST(' 7 ' AS VARCHAR(10)) AS T_PAD,");
  q.SQL().Add("CAST('1.5' AS VARCHAR(10)) AS T_REAL, CAST('abc' AS VARCHAR(10)) AS T_WORD,");
  q.SQL().Add("CAST('2024-01-05' AS VARCHAR(20)) AS T_ISO, CAST('05/01/2024 10:30' AS VARCHAR(20)) AS T_ES,");
  q.SQL().Add("CAST('T' AS CHAR(1)) AS T_TRUE, CAST('N' AS CHAR(1)) AS T_NO,");
  q.SQL().Add("CAST(123456789012.3456 AS NUMERIC(18,4)) AS BIG_NUM, CAST(0 AS NUMERIC(9,2)) AS ZERO,");
  q.SQL().Add("CAST(-0.05 AS NUMERIC(9,2)) AS SMALL_NEG, CAST(2.5 AS DOUBLE PRECISION) AS DBL");
  q.SQL().Add("FROM RDB$DATABASE");
  q.Open();
  EXPECT_EQ(q.FieldByName("T_INT").AsInteger(), 12);
  EXPECT_EQ(q.FieldByName("T_PAD").AsInteger(), 7);
  // A text with a fraction is refused as an integer, while the numeric column DBL below is
  // rounded.
  EXPECT_THROW(q.FieldByName("T_REAL").AsInteger(), EConvertError);
  EXPECT_EQ(q.FieldByName("T_REAL").AsFloat(), 1.5);
  EXPECT_THROW(q.FieldByName("T_WORD").AsFloat(), EConvertError);
  EXPECT_EQ(q.FieldByName("T_ISO").AsDateTime(), EncodeDate(2024, 1, 5));
  // Day first: 05/01/2024 is 5 January, the same day as the year-first text above.
  EXPECT_NEAR(q.FieldByName("T_ES").AsDateTime(), EncodeDateTime(2024, 1, 5, 10, 30, 0), kMs);
  EXPECT_THROW(q.FieldByName("T_WORD").AsDateTime(), EConvertError);
  EXPECT_TRUE(q.FieldByName("T_TRUE").AsBoolean());
  EXPECT_FALSE(q.FieldByName("T_NO").AsBoolean());
  // 16 digits, all kept in the text; the integer read below rounds the fraction .3456 down.
  EXPECT_EQ(q.FieldByName("BIG_NUM").AsString(), "123456789012.3456");
  EXPECT_EQ(q.FieldByName("BIG_NUM").AsInt64(), 123456789012);
  EXPECT_EQ(q.FieldByName("ZERO").AsString(), "0");
  // The whole part is 0 and has no sign of its own, so the minus must come from the scaled value,
  // -5 with two decimals.
  EXPECT_EQ(q.FieldByName("SMALL_NEG").AsString(), "-0.05");
  EXPECT_EQ(q.FieldByName("DBL").AsString(), "2.5");
  EXPECT_EQ(q.FieldByName("DBL").AsInteger(), 2);
  // A variant keeps the column's own type: the text "12", not the number.
  EXPECT_EQ(q.FieldByName("T_INT").AsVariant(), Variant("12"));
}

// A Spanish desktop writes and reads ',' in the C library: the values that
// cross the data layer as text keep '.'.
TEST_F(ValueTest, DecimalsKeepThePointUnderASpanishLocale) {
  QV_UNDER_SPANISH_LOCALE();
  RoundTrip("D", [](TParam& p) { p.SetDouble(2.5); },
            [](const TField& f) { EXPECT_EQ(f.AsString(), "2.5"); });
  RoundTrip("F", [](TParam& p) { p.SetFloat(0.1f); },
            [](const TField& f) { EXPECT_EQ(f.AsFloat(), 0.1); });
  // The real has to become text to enter the blob, and with the locale's comma it would be stored
  // as "1,25".
  RoundTrip("BT", [](TParam& p) { p.SetDouble(1.25); },
            [](const TField& f) { EXPECT_EQ(f.AsString(), "1.25"); });
  RoundTrip("M", [](TParam& p) { p.SetDouble(15.5); },
            [](const TField& f) { EXPECT_EQ(f.AsString(), "15.5"); });
  RoundTrip("V", [](TParam& p) { p.SetString("15.500000"); },
            [](const TField& f) { EXPECT_EQ(f.AsFloat(), 15.5); });
  // A comma is refused even though the locale in force writes one, so the same text reads alike on
  // every desktop.
  RoundTrip("V", [](TParam& p) { p.SetString("15,5"); },
            [](const TField& f) { EXPECT_THROW(f.AsFloat(), EConvertError); });
  // Month, day and hour of one digit are accepted, and so is a fraction of a second after a point.
  RoundTrip("V", [](TParam& p) { p.SetString("2024-1-5 1:30:15.250"); },
            [](const TField& f) {
              EXPECT_NEAR(f.AsDateTime(), EncodeDateTime(2024, 1, 5, 1, 30, 15, 250), kMs / 2);
            });
}

// The embedded engine converts inside this process: its texts of reals, and
// its reads of real texts, keep '.' too, row by row as well as buffered, and
// the program's locale is back after each call.
TEST_F(ValueTest, TheEngineConvertsWithThePointUnderASpanishLocale) {
  QV_UNDER_SPANISH_LOCALE();
  Exec("INSERT INTO V (N, D) VALUES (1, 7)");
  Exec("INSERT INTO V (N, D) VALUES (2, 2.5)");
  // The first column makes the engine turn a real into text, the second a text into a real, so
  // both directions are covered. ORDER BY N puts 7 before 2.5.
  const std::string sql =
      "SELECT 'WEB ' || D AS T, CAST('1.25' AS DOUBLE PRECISION) AS R FROM V ORDER BY N";
  TIBQuery q(&db_, &tr_);
  q.SQL().Add(sql);
  q.Open();
  EXPECT_EQ(q.FieldByName("T").AsString(), "WEB 7.000000000000000");
  EXPECT_EQ(q.FieldByName("R").AsFloat(), 1.25);
  q.Close();
  // The same SQL again without the query's buffer: here the engine converts as each row is
  // fetched, so later rows must keep the point too.
  TIBSQL s(&db_, &tr_);
  s.SQL().Add(sql);
  s.ExecQuery();
  std::vector<std::string> texts;
  for (; !s.Eof(); s.Next()) texts.push_back(s.FieldByName("T").AsString());
  EXPECT_EQ(texts, (std::vector<std::string>{"WEB 7.000000000000000", "WEB 2.500000000000000"}));
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", 1.5);
  // The comma proves two things: the Spanish locale really was in force, and the engine calls left
  // it in place for the program.
  EXPECT_STREQ(text, "1,5");
}

}  // namespace
}  // namespace qv::db::test
