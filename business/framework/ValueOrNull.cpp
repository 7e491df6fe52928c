#include "business/framework/ValueOrNull.h"

#include "platform/runtime/StrUtils.h"

namespace qv::business {

void BindNullIfNotAboveZero(qv::db::TParam& param, int32_t value) {
  if (value > 0) {
    param.SetInteger(value);
  } else {
    param.SetNull();
  }
}

void BindNullIfNotAboveZero(qv::db::TParam& param, int64_t value) {
  if (value > 0) {
    param.SetInt64(value);
  } else {
    param.SetNull();
  }
}

void BindNullIfZero(qv::db::TParam& param, int32_t value) {
  if (value != 0) {
    param.SetInteger(value);
  } else {
    param.SetNull();
  }
}

void BindNullIfZero(qv::db::TParam& param, int64_t value) {
  if (value != 0) {
    param.SetInt64(value);
  } else {
    param.SetNull();
  }
}

void BindNullIfZero(qv::db::TParam& param, double value) {
  if (value != 0) {
    param.SetDouble(value);
  } else {
    param.SetNull();
  }
}

void BindNullIfEmpty(qv::db::TParam& param, const std::string& text) {
  if (text.empty()) {
    param.SetNull();
  } else {
    param.SetString(text);
  }
}

void BindNullIfBlank(qv::db::TParam& param, const std::string& text) {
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
  if (value == 0) {
    param.SetNull();
  } else {
    param.SetDateTime(value);
  }
}

namespace {

template <typename T>
void Reset(T* statement) {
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

std::string ParameterList(const std::string& prefix, size_t count) {
  std::string list;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) list += ", ";
    list += ":" + prefix + std::to_string(i);
  }
  return list;
}

void BindParameterList(qv::db::TIBCustomSQL& statement, const std::string& prefix,
                       const std::vector<std::string>& values) {
  for (size_t i = 0; i < values.size(); ++i) {
    statement.ParamByName(prefix + std::to_string(i)).SetString(values[i]);
  }
}

}  // namespace qv::business
