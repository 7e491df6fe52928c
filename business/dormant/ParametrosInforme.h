// The report helpers that read one parameter field of a report. The report
// engine is not on these machines: the helpers read the fields through a
// small source interface that the report component (or a test) implements.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/IBX.h"
#include "platform/runtime/Font.h"
#include "platform/runtime/StringList.h"
#include "platform/runtime/Variant.h"

namespace qv::business {

// Parameter-field types, in the report engine's order.
enum class TCrParamFieldType {
  pfNumber, pfCurrency, pfBoolean, pfDate, pfString, pfDateTime, pfTime, pfInteger,
  pfColor, pfChar, pfLong, pfStringHandle, pfNoValue
};
// How a parameter takes its values.
enum class TCrParamInfoValueType { vtRange, vtDiscrete, vtDiscreteAndRange };

// One parameter field as the report engine describes it.
struct TCrpeParamField {
  std::string ReportName;  // empty for a parameter of the main report
  TCrParamFieldType ParamType = TCrParamFieldType::pfString;
  std::string Name;
  std::string Prompt;
  std::string PromptValue;
  std::string CurrentValue;
  bool ValueLimit = false;
  std::string ValueMin;
  std::string ValueMax;
  bool AllowMultipleValues = false;
  TCrParamInfoValueType ValueType = TCrParamInfoValueType::vtDiscrete;
  struct PromptValueItem {
    std::string Text;
    std::string Description;
  };
  std::vector<PromptValueItem> PromptValues;
  struct Range {
    std::string RangeStart;
    std::string RangeEnd;
  };
  std::vector<Range> Ranges;
  std::string BrowseField;
};

// What the helpers need of a report: its parameter fields by index.
class TCrpe {
 public:
  virtual ~TCrpe() = default;
  virtual int32_t ParamFieldCount() const = 0;
  // Raises qv::EListError for an index outside 0..ParamFieldCount()-1.
  virtual const TCrpeParamField& ParamField(int32_t index) const = 0;
};

// Each reads the parameter field at the index (0-based); an index outside
// the fields, prompt values or ranges raises qv::EListError.
bool CRPEParamInSubreport(const TCrpe& crpe, int32_t i);
int32_t CRPEGetParamType(const TCrpe& crpe, int32_t i);
std::string CRPEGetParamName(const TCrpe& crpe, int32_t i);
std::string CRPEGetParamPrompt(const TCrpe& crpe, int32_t i);
std::string CRPEGetParamPromptValue(const TCrpe& crpe, int32_t i);
std::string CRPEGetParamCurrentValue(const TCrpe& crpe, int32_t i);
bool CRPEGetParamValueLimit(const TCrpe& crpe, int32_t i);
std::string CRPEGetParamValueMin(const TCrpe& crpe, int32_t i);
std::string CRPEGetParamValueMax(const TCrpe& crpe, int32_t i);
bool CRPEGetParamAllowMultipleValues(const TCrpe& crpe, int32_t i);
int32_t CRPEGetParamPromptValuesCount(const TCrpe& crpe, int32_t i);
std::string CRPEGetParamPromptValuesText(const TCrpe& crpe, int32_t i, int32_t v);
std::string CRPEGetParamPromptValuesDesc(const TCrpe& crpe, int32_t i, int32_t v);
// True only for a parameter that takes ranges alone.
bool CRPEIsParamRangeType(const TCrpe& crpe, int32_t i);
int32_t CRPEGetParamRangeCount(const TCrpe& crpe, int32_t i);
std::string CRPEGetParamRangeStart(const TCrpe& crpe, int32_t i, int32_t r);
std::string CRPEGetParamRangeEnd(const TCrpe& crpe, int32_t i, int32_t r);
std::string CRPEGetBrowseField(const TCrpe& crpe, int32_t i);

// The report engine's run-time application, its report viewer and the panel
// a filter works in: the window toolkit's and the engine's objects, which the
// filter only holds.
class TCrystalApplication;
class TCrystalActiveXReportViewer;
class TCustomPanel;

// What a parameter filter for a report holds: the report, the engine's
// objects and panel (none owned), the fonts and margins of its labels and
// edit boxes, and the event that supplies a parameter's value.
class TReportFilter {
 public:
  // The value for the parameter of that name.
  using TOnSearchParamValue = std::function<qv::Variant(void* sender, const std::string& paramName)>;

  // New fonts, margins 30 (top), 15 (left), 150 (label width), 10 (edit),
  // an empty list and an unconfigured, closed connection.
  TReportFilter();
  TReportFilter(const TReportFilter&) = delete;
  TReportFilter& operator=(const TReportFilter&) = delete;

  TCrpe* CRPE = nullptr;
  TCrystalApplication* CrystalApplication = nullptr;
  TCrystalActiveXReportViewer* CrystalActiveXReportViewer = nullptr;
  TOnSearchParamValue OnSearchParamValue;
  TCustomPanel* OwnerPanel = nullptr;
  // Owned, never null; the setters copy into them.
  const std::unique_ptr<qv::TFont> LabelFont;
  const std::unique_ptr<qv::TFont> EditFont;
  int32_t TopMargin = 30;
  int32_t LeftMargin = 15;
  int32_t LabelWidth = 150;
  int32_t EditMargin = 10;

  // Copy the font's attributes into the filter's own font.
  void SetLabelFont(const qv::TFont& font) { LabelFont->Assign(font); }
  void SetEditFont(const qv::TFont& font) { EditFont->Assign(font); }

 private:
  qv::TStringList lista_;
  const std::unique_ptr<qv::db::TIBDatabase> conexion_;
  std::array<std::string, 4> textos_;
  int32_t valor_ = 0;
};

}  // namespace qv::business
