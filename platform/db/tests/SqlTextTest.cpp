// The SQL text of the components: lines, named parameters, script splitting.
// None of these needs a database.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <thread>

#include "platform/db/Internal.h"
#include "platform/db/tests/DbTestSupport.h"

namespace qv::db::test {
namespace {

TEST(SqlText, LinesJoinAndVersion) {
  TSQLText t;
  EXPECT_EQ(t.Count(), 0u);
  // The version is compared and not the text, because it has to grow with each change, whatever
  // the resulting text is.
  const uint64_t v0 = t.Version();
  t.Add("SELECT *");
  t.Add("FROM T");
  EXPECT_EQ(t.Text(), "SELECT *\nFROM T");
  EXPECT_EQ(t[1], "FROM T");
  EXPECT_THROW(t[2], EListError);
  EXPECT_GT(t.Version(), v0);
  // SetText takes CR LF and LF as line ends, and the final one does not open another line: the
  // result is A and B, joined again with a bare LF.
  t.SetText("A\r\nB\n");
  EXPECT_EQ(t.Count(), 2u);
  EXPECT_EQ(t.Text(), "A\nB");
  t.SetText("");
  EXPECT_EQ(t.Count(), 0u);
  const uint64_t v1 = t.Version();
  // The text is already empty here, yet Clear still raises the version. Code that watches the
  // version may thus see a change where the text is the same.
  t.Clear();
  EXPECT_GT(t.Version(), v1);
}

// The lines read back after every kind of change, whichever was read before.
TEST(SqlText, LinesReadAfterEveryChange) {
  TSQLText t;
  t.Add("SELECT A");
  // Reading between the changes matters: a list of lines kept from an earlier read would give
  // stale answers after the next Add, Clear or SetText.
  EXPECT_EQ(t[0], "SELECT A");
  t.Add("FROM T");
  EXPECT_EQ(t[1], "FROM T");
  EXPECT_EQ(t.Text(), "SELECT A\nFROM T");
  t.Clear();
  t.Add("DELETE FROM U");
  EXPECT_EQ(t.Count(), 1u);
  EXPECT_EQ(t[0], "DELETE FROM U");
  EXPECT_THROW(t[1], EListError);
  // SetText splits at each break, so the blank middle line counts and is read back as an empty
  // string.
  t.SetText("X\n\nY");
  EXPECT_EQ(t.Count(), 3u);
  EXPECT_EQ(t[0], "X");
  EXPECT_EQ(t[1], "");
  EXPECT_EQ(t[2], "Y");
  EXPECT_EQ(t.JoinedText(), "X\n\nY");
  // Add takes its argument as one line without splitting it. The count goes from 3 to 4, although
  // the joined text now shows five lines.
  t.Add("Z\nW");  // a line may hold a line break of its own
  EXPECT_EQ(t.Count(), 4u);
  EXPECT_EQ(t[3], "Z\nW");
  EXPECT_EQ(t.Text(), "X\n\nY\nZ\nW");
  t.Clear();
  EXPECT_EQ(t.Count(), 0u);
  EXPECT_EQ(t.Text(), "");
  EXPECT_THROW(t[0], EListError);
}

TEST(SqlParams, NamesAndProcessedText) {
  struct Case {
    std::string sql;
    std::string processed;
    std::vector<std::string> names;
  };
  // Names come back in upper case, in order of first appearance, and once each, while each use in
  // the text gets its own marker. The :Id, :ID and :id case has three question marks but one name.
  // Colons in literals, quoted identifiers, comments and q'{...}' strings are left alone.
  const std::vector<Case> cases = {
      {"SELECT * FROM T WHERE A = :a AND B = :B_2", "SELECT * FROM T WHERE A = ? AND B = ?",
       {"A", "B_2"}},
      {"UPDATE T SET X = :Id WHERE Y = :ID OR Z = :id", "UPDATE T SET X = ? WHERE Y = ? OR Z = ?",
       {"ID"}},
      {"SELECT ':no' FROM T WHERE C = 'it''s :not' AND D = :yes",
       "SELECT ':no' FROM T WHERE C = 'it''s :not' AND D = ?", {"YES"}},
      {"SELECT \"col:x\" FROM T WHERE A = :P", "SELECT \"col:x\" FROM T WHERE A = ?", {"P"}},
      {"SELECT A -- :line comment\nFROM T WHERE B = :B", "SELECT A -- :line comment\nFROM T WHERE B = ?",
       {"B"}},
      {"SELECT /* :block\n :comment */ A FROM T WHERE B = :B",
       "SELECT /* :block\n :comment */ A FROM T WHERE B = ?", {"B"}},
      {"SELECT q'{:q}' FROM T WHERE B = :B", "SELECT q'{:q}' FROM T WHERE B = ?", {"B"}},
      {"SELECT CAST('10:30' AS TIME) FROM T", "SELECT CAST('10:30' AS TIME) FROM T", {}},
      {"SELECT SUBSTRING(C FROM :START FOR :COUNT) FROM T",
       "SELECT SUBSTRING(C FROM ? FOR ?) FROM T", {"START", "COUNT"}},
      {"INSERT INTO T VALUES (:a,:b)", "INSERT INTO T VALUES (?,?)", {"A", "B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    // The statement has no database: names and processed text come from the text alone, before
    // anything is prepared.
    TIBSQL s;
    s.SQL().Add(c.sql);
    EXPECT_EQ(s.ProcessedSQL(), c.processed);
    EXPECT_EQ(s.ParamNames(), c.names);
    // The count follows the names and not the markers, so a repeated parameter counts once.
    EXPECT_EQ(s.ParamCount(), static_cast<int>(c.names.size()));
  }
}

TEST(SqlParams, LookupIgnoresCaseAndUnknownNamesRaise) {
  TIBQuery q;
  q.SQL().Add("SELECT * FROM T WHERE A = :Codigo AND B = :CODIGO");
  TParam& p = q.ParamByName("codigo");
  // The addresses are compared to show that both spellings reach the same object, so a value set
  // through one is seen through the other.
  EXPECT_EQ(&p, &q.ParamByName("CODIGO"));
  EXPECT_EQ(p.Name(), "CODIGO");
  EXPECT_EQ(q.FindParam("nothing"), nullptr);
  EXPECT_THROW(q.ParamByName("nothing"), EIBParamNotFound);
  // The same failure is caught again as EIBClientError, so handlers for the broader type keep
  // working.
  EXPECT_THROW(q.ParamByName("nothing"), EIBClientError);

  p.SetInteger(7);
  EXPECT_FALSE(p.IsNull());
  EXPECT_EQ(p.Value(), Variant(int32_t{7}));
  p.Clear();
  EXPECT_TRUE(p.IsNull());
  EXPECT_TRUE(p.Value().IsNull());

  // New text, new parameters.
  q.SQL().Clear();
  // The reference p belongs to the old text and is not used from here on.
  q.SQL().Add("SELECT * FROM T WHERE X = :OTHER");
  EXPECT_EQ(q.FindParam("CODIGO"), nullptr);
  EXPECT_NE(q.FindParam("other"), nullptr);
}

// Names asked for in any order, case and repetition, through either form of
// the name, find their own parameter; a missing one is missing whichever was
// found before it. Two statements of one text that bind in orders of their
// own, turn about, find theirs too.
TEST(SqlParams, LookupsInAnyOrderFindTheirOwnParameter) {
  // The names are chosen to be confused easily: AB begins with A and ends in B, one is longer than
  // sixteen characters, one is in mixed case, and :A appears twice.
  const std::string text =
      "UPDATE T SET A = :A, B = :B, AB = :AB, C = :Codigo, L = :A_NAME_LONGER_THAN_SIXTEEN WHERE K = :A "
      "AND M = :m_2";
  const std::vector<std::string> names = {"A", "B", "AB", "CODIGO", "A_NAME_LONGER_THAN_SIXTEEN", "M_2"};
  struct Case {
    const char* name;
    std::vector<std::string> asked;
  };
  // The misses sit next to hits and resemble them. CODIG and CODIGOS differ from CODIGO by one
  // letter at the end, AC has the length of AB, and the empty name must not match either.
  const std::vector<Case> cases = {
      {"text order", {"A", "B", "AB", "CODIGO", "A_NAME_LONGER_THAN_SIXTEEN", "M_2"}},
      {"reversed", {"M_2", "A_NAME_LONGER_THAN_SIXTEEN", "CODIGO", "AB", "B", "A"}},
      {"repeated", {"A", "A", "B", "B", "B", "AB", "AB"}},
      {"any case", {"a", "b", "Ab", "codigo", "a_name_longer_than_sixteen", "m_2", "Codigo"}},
      {"missing after found", {"A", "NOPE", "B", "AC", "AB", "", "CODIGO", "CODIG", "CODIGOS", "M_2", "M_3"}},
      {"skipping", {"B", "CODIGO", "M_2", "A", "AB", "A_NAME_LONGER_THAN_SIXTEEN"}},
  };
  // toupper takes an int that must fit an unsigned char, so the cast keeps negative char values
  // from being undefined behaviour.
  const auto upper = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  TIBSQL s, other;
  s.SQL().Add(text);
  other.SQL().Add(text);
  EXPECT_EQ(s.ParamNames(), names);
  // The rounds repeat on the same two statements, so a lookup also starts from whatever the
  // previous case left behind.
  for (int round = 0; round < 3; ++round) {
    for (size_t k = 0; k < cases.size(); ++k) {
      const Case& c = cases[k];
      // The other statement walks the table backwards. With six cases, "text order" at k = 0 runs
      // beside "skipping" at index 5, so the two ask in different orders at the same time.
      const Case& theirs = cases[cases.size() - 1 - k];
      SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
      for (size_t i = 0; i < std::max(c.asked.size(), theirs.asked.size()); ++i) {
        // The statements take turns name by name. The lists differ in length, so the loop runs to
        // the longer one and the shorter one drops out by the continue below.
        for (auto [st, asked] : {std::pair{&s, &c.asked}, std::pair{&other, &theirs.asked}}) {
          if (i >= asked->size()) continue;
          const std::string& name = (*asked)[i];
          const bool known = std::find(names.begin(), names.end(), upper(name)) != names.end();
          TParam* byText = st->FindParam(name);
          // The pointer form is a separate call path and has to return the same object as the
          // string form.
          TParam* byPointer = st->FindParam(name.c_str());
          if (!known) {
            EXPECT_EQ(byText, nullptr) << name;
            EXPECT_EQ(byPointer, nullptr) << name;
            try {
              // Written as a try block so that the message can be checked to carry the name that
              // was asked for.
              st->ParamByName(name.c_str());
              ADD_FAILURE() << "found " << name;
            } catch (const EIBParamNotFound& e) {
              EXPECT_EQ(e.Message(), "No se encuentra el parámetro \"" + name + "\"");
            }
            continue;
          }
          // ASSERT and not EXPECT, because the next line dereferences the pointer.
          ASSERT_NE(byText, nullptr) << name;
          EXPECT_EQ(byText->Name(), upper(name));
          EXPECT_EQ(byPointer, byText) << name;
          EXPECT_EQ(&st->ParamByName(name), byText) << name;
        }
      }
    }
  }
}

// A statement that goes back to a text it had takes the parameters of that
// text again, without values, and the text is not scanned again, by this
// statement or any other. Texts that differ only in the case of their names
// have the same parameters; lines added one by one and a text set whole
// are the same text.
TEST(SqlParams, ATextSetAgainTakesItsParametersAfresh) {
  // The quoted 'x:y' and the commented :Z must not become parameters, so the names are just A and
  // B.
  const std::string first = "SELECT * FROM T WHERE A = :A AND B = :B AND C = 'x:y' -- :Z";
  const std::string second = "UPDATE T SET C = :C WHERE A = :A";
  TIBSQL s;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    s.SQL().Clear();
    s.SQL().Add(first);
    EXPECT_EQ(s.ParamNames(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(s.ProcessedSQL(), "SELECT * FROM T WHERE A = ? AND B = ? AND C = 'x:y' -- :Z");
    // From the second round on, A and B had values when this text was last in place. Null here
    // shows that only the names return, not what was bound to them.
    EXPECT_TRUE(s.ParamByName("A").IsNull());
    EXPECT_TRUE(s.ParamByName("B").IsNull());
    s.ParamByName("A").SetString("one");
    s.ParamByName("B").SetInteger(2);
    EXPECT_EQ(s.ParamByName("A").Value(), Variant("one"));
    s.SQL().Clear();
    s.SQL().Add(second);
    EXPECT_EQ(s.ParamNames(), (std::vector<std::string>{"C", "A"}));
    EXPECT_EQ(s.ProcessedSQL(), "UPDATE T SET C = ? WHERE A = ?");
    // A exists in both texts, but the "one" bound under the first must not carry over to the
    // second.
    EXPECT_TRUE(s.ParamByName("A").IsNull());
    EXPECT_EQ(s.FindParam("B"), nullptr);
    s.ParamByName("C").SetDouble(1.5);
  }
  // The baseline is taken when the first text has already been scanned and the two-line text has
  // not. As the counter covers other statements too, the test counts the difference and not the
  // total.
  const uint64_t scans = detail::TextScans();
  TIBQuery q;
  q.SQL().Add("UPDATE T SET C = :C");
  q.SQL().Add("WHERE A = :A");
  EXPECT_EQ(q.ParamNames(), (std::vector<std::string>{"C", "A"}));
  // The trailing break is dropped by SetText, which makes this equal to the two lines added to q,
  // so the parse made for q serves here as well.
  s.SQL().SetText("UPDATE T SET C = :C\nWHERE A = :A\n");
  EXPECT_EQ(s.ParamNames(), (std::vector<std::string>{"C", "A"}));
  s.SQL().SetText(first);
  EXPECT_EQ(s.ParamCount(), 2);
  EXPECT_EQ(detail::TextScans(), scans + 1);  // the two-line text, once

  TIBSQL lower;
  lower.SQL().Add("SELECT * FROM T WHERE A = :codigo OR B = :Codigo");
  TIBSQL upper;
  upper.SQL().Add("SELECT * FROM T WHERE A = :CODIGO OR B = :CODIGO");
  // Compares the results only. Whether the two spellings share one scan is not asserted.
  EXPECT_EQ(lower.ParamNames(), upper.ParamNames());
  EXPECT_EQ(lower.ProcessedSQL(), upper.ProcessedSQL());
  EXPECT_NE(lower.FindParam("CODIGO"), nullptr);
  EXPECT_NE(upper.FindParam("codigo"), nullptr);
}

// Statements on several threads set texts of a common set, each binding in
// an order of its own: each finds the parameters of its own text.
TEST(SqlParams, ParsesAreSharedSafelyBetweenThreads) {
  std::vector<std::string> texts;
  std::vector<std::vector<std::string>> names;
  // Text t has t + 1 parameters whose names carry its number: for t = 2 they are P2_0, P2_1 and
  // P2_2. No name occurs in two texts, so a parse mixed up between threads shows at once.
  for (int t = 0; t < 12; ++t) {
    std::string sql = "INSERT INTO T" + std::to_string(t) + " VALUES (";
    std::vector<std::string> these;
    for (int p = 0; p <= t; ++p) {
      these.push_back("P" + std::to_string(t) + "_" + std::to_string(p));
      sql += (p ? ", :" : ":") + these.back();
    }
    texts.push_back(sql + ")");
    names.push_back(these);
  }
  // The workers only add to this counter and the main thread checks it after the join.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int k = 0; k < 6; ++k) {
    // k is copied because the loop changes it while the threads run. The rest is taken by
    // reference, which holds because the threads are joined before the vectors go out of scope.
    threads.emplace_back([&, k] {
      TIBSQL s;
      for (int round = 0; round < 200; ++round) {
        // Each thread steps through the texts with its own stride. Thread 0 takes 0, 1, 2 and so
        // on, while thread 5 alternates between 5 and 11, so the same texts are set by several
        // threads in different orders.
        const size_t t = static_cast<size_t>(round * (k + 1) + k) % texts.size();
        s.SQL().Clear();
        s.SQL().Add(texts[t]);
        if (s.ParamNames() != names[t]) ++wrong;
        const size_t n = names[t].size();
        for (size_t i = 0; i < n; ++i) {
          // The stride and the round vary the order of the lookups. It need not visit each name:
          // with k = 1, n = 4 and round 0 the indexes are 0, 2, 0, 2.
          const std::string& name = names[t][(i * static_cast<size_t>(k + 1) + static_cast<size_t>(round)) % n];
          TParam* p = s.FindParam(name);
          if (!p || p->Name() != name) ++wrong;
          // The names all have an underscore, so P99 is missing from each text. Asking for it
          // between hits checks that a miss does not return the last parameter found.
          if (s.FindParam("P99") != nullptr) ++wrong;
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(SqlParams, ParamCheckOffLeavesTheTextAlone) {
  TIBSQL s;
  // Switched off before the text is added. In a procedure body :X is a PSQL variable, and turning
  // it into a marker would break the statement.
  s.SetParamCheck(false);
  s.SQL().Add("CREATE PROCEDURE P (X INTEGER) AS BEGIN X = :X + 1; END");
  EXPECT_EQ(s.ParamCount(), 0);
  EXPECT_EQ(s.ProcessedSQL(), s.SQL().Text());
}

TEST(ScriptSplit, StatementsTerminatorsAndComments) {
  struct Case {
    std::string name;
    std::string script;
    std::vector<std::string> statements;
  };
  // Statements come back without terminator, surrounding blanks or outer comments, but otherwise
  // as written: "commit work" keeps its case. SET TERM is consumed and not returned, and its
  // terminator may have two characters, so under !! the single semicolon stays inside the
  // statement. Text after the last terminator still counts as a statement, while empty ones
  // vanish.
  const std::vector<Case> cases = {
      {"plain", "CREATE TABLE A (X INTEGER);\n\nINSERT INTO A VALUES (1);\n",
       {"CREATE TABLE A (X INTEGER)", "INSERT INTO A VALUES (1)"}},
      {"commit kept", "INSERT INTO A VALUES (1);\nCOMMIT;\ncommit work;",
       {"INSERT INTO A VALUES (1)", "COMMIT", "commit work"}},
      {"set term",
       "SET TERM ^ ;\nCREATE TRIGGER T1 FOR A BEFORE INSERT AS BEGIN NEW.X = 1; END^\n"
       "SET TERM ; ^\nCOMMIT;",
       {"CREATE TRIGGER T1 FOR A BEFORE INSERT AS BEGIN NEW.X = 1; END", "COMMIT"}},
      {"set term any case, two characters",
       "set   term !! ;\nSELECT 1 FROM RDB$DATABASE; SELECT 2 FROM RDB$DATABASE!!\nset term ; !!\nX;",
       {"SELECT 1 FROM RDB$DATABASE; SELECT 2 FROM RDB$DATABASE", "X"}},
      {"comments skipped",
       "-- leading; comment\n/* block; comment */\nSELECT 1 FROM RDB$DATABASE;\n-- trailing only\n",
       {"SELECT 1 FROM RDB$DATABASE"}},
      {"terminators inside literals",
       "INSERT INTO A VALUES ('a;b', 'it''s; fine');INSERT INTO \"W;X\" VALUES (1);",
       {"INSERT INTO A VALUES ('a;b', 'it''s; fine')", "INSERT INTO \"W;X\" VALUES (1)"}},
      {"last statement without terminator", "SELECT 1 FROM RDB$DATABASE;\nSELECT 2 FROM RDB$DATABASE",
       {"SELECT 1 FROM RDB$DATABASE", "SELECT 2 FROM RDB$DATABASE"}},
      {"empty statements", ";;\n;", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Split is called without an object, so no connection or transaction is involved.
    EXPECT_EQ(TIBScript::Split(c.script), c.statements);
  }
}

}  // namespace
}  // namespace qv::db::test
