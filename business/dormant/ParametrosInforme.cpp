/*
 * Reads single attributes of a report's parameter fields and sets up the objects a report filter
 * owns. Each helper asks the report for the field at an index on every call and keeps nothing
 * between calls, so results follow the report's current state. The field index is left to the
 * report to check, while positions inside a field's prompt values or ranges go through one shared
 * bounds check here.
 */
#include "business/dormant/ParametrosInforme.h"

#include "platform/runtime/Exception.h"

namespace qv::business {

namespace {

// Returns a reference into the list itself, valid only while the list is unchanged; the callers
// below copy the string out before returning.
template <typename T>
const T& Elemento(const std::vector<T>& lista, int32_t index) {
  // With three items, indexes 0 to 2 pass, while -1 and 3 raise the error; an empty list refuses
  // every index.
  if (index < 0 || static_cast<size_t>(index) >= lista.size()) {
    throw qv::EListError("List index out of bounds (" + std::to_string(index) + ")");
  }
  return lista[static_cast<size_t>(index)];
}

}  // namespace

bool CRPEParamInSubreport(const TCrpe& c, int32_t i) { return !c.ParamField(i).ReportName.empty(); }
int32_t CRPEGetParamType(const TCrpe& c, int32_t i) {
  // The number is the position in the enumeration, so pfNumber gives 0 and pfString gives 4;
  // reordering the enumerators would change what callers receive.
  return static_cast<int32_t>(c.ParamField(i).ParamType);
}
std::string CRPEGetParamName(const TCrpe& c, int32_t i) { return c.ParamField(i).Name; }
std::string CRPEGetParamPrompt(const TCrpe& c, int32_t i) { return c.ParamField(i).Prompt; }
std::string CRPEGetParamPromptValue(const TCrpe& c, int32_t i) { return c.ParamField(i).PromptValue; }
std::string CRPEGetParamCurrentValue(const TCrpe& c, int32_t i) {
  return c.ParamField(i).CurrentValue;
}
bool CRPEGetParamValueLimit(const TCrpe& c, int32_t i) { return c.ParamField(i).ValueLimit; }
std::string CRPEGetParamValueMin(const TCrpe& c, int32_t i) { return c.ParamField(i).ValueMin; }
std::string CRPEGetParamValueMax(const TCrpe& c, int32_t i) { return c.ParamField(i).ValueMax; }
bool CRPEGetParamAllowMultipleValues(const TCrpe& c, int32_t i) {
  return c.ParamField(i).AllowMultipleValues;
}
// Valid values of v for the two functions below run from 0 to this count minus one.
int32_t CRPEGetParamPromptValuesCount(const TCrpe& c, int32_t i) {
  return static_cast<int32_t>(c.ParamField(i).PromptValues.size());
}
std::string CRPEGetParamPromptValuesText(const TCrpe& c, int32_t i, int32_t v) {
  return Elemento(c.ParamField(i).PromptValues, v).Text;
}
std::string CRPEGetParamPromptValuesDesc(const TCrpe& c, int32_t i, int32_t v) {
  return Elemento(c.ParamField(i).PromptValues, v).Description;
}
bool CRPEIsParamRangeType(const TCrpe& c, int32_t i) {
  return c.ParamField(i).ValueType == TCrParamInfoValueType::vtRange;
}
int32_t CRPEGetParamRangeCount(const TCrpe& c, int32_t i) {
  return static_cast<int32_t>(c.ParamField(i).Ranges.size());
}
std::string CRPEGetParamRangeStart(const TCrpe& c, int32_t i, int32_t r) {
  return Elemento(c.ParamField(i).Ranges, r).RangeStart;
}
std::string CRPEGetParamRangeEnd(const TCrpe& c, int32_t i, int32_t r) {
  return Elemento(c.ParamField(i).Ranges, r).RangeEnd;
}
std::string CRPEGetBrowseField(const TCrpe& c, int32_t i) { return c.ParamField(i).BrowseField; }

// The two fonts and the connection are const pointers, so they can only be set in this initializer
// list and cannot be replaced later.
TReportFilter::TReportFilter()
    : LabelFont(std::make_unique<qv::TFont>()),
      EditFont(std::make_unique<qv::TFont>()),
      conexion_(std::make_unique<qv::db::TIBDatabase>()) {}

}  // namespace qv::business
