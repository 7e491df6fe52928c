// TIBScript: runs a script of statements with the class library's rules.
#include "platform/db/Internal.h"

namespace qv::db {
namespace {

// True when the statement is `word` alone or `word WORK` (any case, any blanks).
bool IsControl(const std::string& stmt, std::string_view word) {
  std::vector<std::string> tokens;
  std::string cur;
  for (char c : stmt) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!cur.empty()) tokens.push_back(std::move(cur));
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) tokens.push_back(std::move(cur));
  if (tokens.empty() || tokens.size() > 2 || !detail::EqualNoCase(tokens[0], word)) return false;
  return tokens.size() == 1 || detail::EqualNoCase(tokens[1], "WORK");
}

}  // namespace

TIBScript::TIBScript(TIBDatabase* db, TIBTransaction* tr) : db_(db), tr_(tr) {}

std::vector<std::string> TIBScript::Split(const std::string& script) {
  return detail::SplitScript(script);
}

void TIBScript::ExecuteScript(const std::string& script) {
  statementsRun_ = 0;
  if (!db_) throw EIBClientError("El guion no tiene base de datos asignada");
  if (!db_->Connected()) throw EIBClientError("La base de datos no está abierta");
  TIBTransaction* tr = tr_ ? tr_ : db_->DefaultTransaction();
  if (!tr) throw EIBClientError("El guion no tiene transacción asignada");
  const std::vector<std::string> statements = Split(script);

  // The runner's own transaction: statements are prepared in it (so that the
  // data transaction starts only when data is written, seeing the definitions
  // committed before) and data-definition statements run and commit in it.
  TIBTransaction ddl(db_);
  TIBSQL sql(db_, &ddl);
  sql.SetParamCheck(false);
  try {
    for (const std::string& text : statements) {
      if (IsControl(text, "COMMIT")) {
        if (tr->InTransaction()) tr->Commit();
        if (ddl.InTransaction()) ddl.Commit();
        ++statementsRun_;
        continue;
      }
      if (IsControl(text, "ROLLBACK")) {
        if (tr->InTransaction()) tr->Rollback();
        if (ddl.InTransaction()) ddl.Rollback();
        ++statementsRun_;
        continue;
      }
      sql.SetTransaction(&ddl);
      sql.SQL().Clear();
      sql.SQL().Add(text);
      if (autoDDL_ && sql.SQLType() == TIBSQLType::DDL) {
        sql.ExecQuery();
        sql.Close();
        ddl.Commit();
      } else {
        sql.SetTransaction(tr);  // keeps the preparation
        sql.ExecQuery();
        sql.Close();
      }
      ++statementsRun_;
    }
    if (tr->InTransaction()) tr->Commit();
    if (ddl.InTransaction()) ddl.Commit();
  } catch (...) {
    sql.Close();
    if (ddl.InTransaction()) {
      try {
        ddl.Rollback();
      } catch (const std::exception&) {
      }
    }
    if (tr->InTransaction()) {
      try {
        tr->Rollback();
      } catch (const std::exception&) {
      }
    }
    throw;
  }
}

}  // namespace qv::db
