/*
 * Binds values or NULL to parameters and manages statement text. The numeric binders share
 * Enlazar, which takes the rule as a predicate and leaves the setter to the Poner overloads, while
 * texts and dates test their rule in place. The SQL helpers have one template body each, with thin
 * overloads for TIBQuery and TIBSQL.
 */
#include "business/framework/ValueOrNull.h"

#include "platform/runtime/StrUtils.h"

namespace qv::business {

namespace {

// The overload follows the value's type, so a 64-bit value goes through SetInt64 and is not
// narrowed to 32 bits.
void Poner(qv::db::TParam& param, int32_t value) { param.SetInteger(value); }
void Poner(qv::db::TParam& param, int64_t value) { param.SetInt64(value); }
void Poner(qv::db::TParam& param, double value) { param.SetDouble(value); }

// NULL when the rule holds for the value, the value otherwise.
template <typename T, typename Regla>
void Enlazar(qv::db::TParam& param, T value, Regla nulo) {
  if (nulo(value)) {
    param.SetNull();
  } else {
    Poner(param, value);
  }
}

template <typename T>
bool NoPositivo(T v) { return v <= 0; }
template <typename T>
bool Cero(T v) { return v == 0; }

}  // namespace

void BindNullIfNotAboveZero(qv::db::TParam& param, int32_t value) { Enlazar(param, value, NoPositivo<int32_t>); }
void BindNullIfNotAboveZero(qv::db::TParam& param, int64_t value) { Enlazar(param, value, NoPositivo<int64_t>); }
void BindNullIfZero(qv::db::TParam& param, int32_t value) { Enlazar(param, value, Cero<int32_t>); }
void BindNullIfZero(qv::db::TParam& param, int64_t value) { Enlazar(param, value, Cero<int64_t>); }
// Exact comparison: 0.001 is bound as it is, while -0.0 equals 0 and becomes NULL.
void BindNullIfZero(qv::db::TParam& param, double value) { Enlazar(param, value, Cero<double>); }

void BindNullIfEmpty(qv::db::TParam& param, const std::string& text) {
  if (text.empty()) {
    param.SetNull();
  } else {
    param.SetString(text);
  }
}

void BindNullIfBlank(qv::db::TParam& param, const std::string& text) {
  // Trimming serves the test alone: \" a \" is bound with its blanks.
  if (qv::Trim(text).empty()) {
    param.SetNull();
  } else {
    param.SetString(text);
  }
}

void BindNullIfNoDate(qv::db::TParam& param, qv::TDateTime value) {
  if (value == 0) {
    param.SetNull();
  } else {
    param.SetDate(value);
  }
}

void BindNullIfNoDateTime(qv::db::TParam& param, qv::TDateTime value) {
  // A time without a date, such as 0.5 for noon, is not 0 and is therefore bound.
  if (value == 0) {
    param.SetNull();
  } else {
    param.SetDateTime(value);
  }
}

namespace {

template <typename T>
void Reset(T* statement) {
  // Closed before the text goes, so no open cursor outlives the SQL it came from.
  statement->Close();
  statement->SQL().Clear();
}

template <typename T>
void Set(T* statement, std::initializer_list<std::string> lines) {
  Reset(statement);
  for (const std::string& line : lines) statement->SQL().Add(line);
}

}  // namespace

void ResetSQL(qv::db::TIBQuery* query) { Reset(query); }
void ResetSQL(qv::db::TIBSQL* sql) { Reset(sql); }
void SetSQL(qv::db::TIBQuery* query, std::initializer_list<std::string> lines) { Set(query, lines); }
void SetSQL(qv::db::TIBSQL* sql, std::initializer_list<std::string> lines) { Set(sql, lines); }

namespace {

template <typename T>
void SetReutilizable(T* statement, std::initializer_list<std::string> lines) {
  const qv::db::TSQLText& actual = statement->SQL();
  // The line counts are compared first, so the loop below never indexes past the held text. Lines
  // are compared one by one: the same SQL split differently counts as new text and is set again.
  bool igual = actual.Count() == lines.size();
  size_t i = 0;
  for (auto it = lines.begin(); igual && it != lines.end(); ++it, ++i) igual = actual[i] == *it;
  if (igual) {
    // Only closed: clearing and adding the same lines would lose the prepared state that this path
    // exists to keep.
    statement->Close();
    return;
  }
  Set(statement, lines);
}

}  // namespace

void SetSQLReutilizable(qv::db::TIBSQL* sql, std::initializer_list<std::string> lines) { SetReutilizable(sql, lines); }
void SetSQLReutilizable(qv::db::TIBQuery* query, std::initializer_list<std::string> lines) {
  SetReutilizable(query, lines);
}

std::string ParameterList(const std::string& prefix, size_t count) {
  std::string list;
  for (size_t i = 0; i < count; ++i) {
    // The separator goes before each name but the first, so no comma trails. A count of 0 gives an
    // empty text, and \"IN ()\" is not valid SQL, so callers must treat an empty list apart.
    if (i > 0) list += ", ";
    list += ":" + prefix + std::to_string(i);
  }
  return list;
}

void BindParameterList(qv::db::TIBCustomSQL& statement, const std::string& prefix,
                       const std::vector<std::string>& values) {
  // Numbering starts at 0 as in ParameterList, so the SQL must have been built with the same
  // prefix and values.size() names; a longer list there would keep its last names unbound.
  for (size_t i = 0; i < values.size(); ++i) {
    statement.ParamByName(prefix + std::to_string(i)).SetString(values[i]);
  }
}

}  // namespace qv::business
