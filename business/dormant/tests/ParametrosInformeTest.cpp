// The report parameter helpers over a report of two parameter fields.
#include "business/dormant/ParametrosInforme.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/runtime/Exception.h"

namespace qv::business::testing {
namespace {

// Stands in for a real report: the helpers take a TCrpe and reach its fields through these two
// overrides, so a test just fills campos.
class InformeFalso : public TCrpe {
 public:
  std::vector<TCrpeParamField> campos;
  int32_t ParamFieldCount() const override { return static_cast<int32_t>(campos.size()); }
  const TCrpeParamField& ParamField(int32_t i) const override {
    // The check comes before the vector access because operator[] does not test its index. It
    // turns a negative or too large index into the EListError that the last checks of the test
    // expect.
    if (i < 0 || i >= ParamFieldCount()) throw qv::EListError("List index out of bounds");
    return campos[static_cast<size_t>(i)];
  }
};

TEST(ParametrosInformeTest, ReadTheFieldsTheirPromptValuesAndRanges) {
  InformeFalso informe;
  TCrpeParamField desde;
  desde.Name = "Desde";
  desde.Prompt = "Fecha inicial";
  desde.PromptValue = "01/01/2026";
  desde.CurrentValue = "02/01/2026";
  desde.ParamType = TCrParamFieldType::pfDate;
  desde.ValueLimit = true;
  desde.ValueMin = "01/01/2020";
  desde.ValueMax = "31/12/2030";
  desde.ValueType = TCrParamInfoValueType::vtRange;
  // Each pair is a start and an end, so the start of range 1 is "7" and the end of range 0 is "5".
  desde.Ranges = {{"1", "5"}, {"7", "9"}};
  desde.BrowseField = "{FACTURA.FECHA}";
  TCrpeParamField serie;
  serie.ReportName = "Detalle";
  serie.ParamType = TCrParamFieldType::pfNoValue;
  serie.AllowMultipleValues = true;
  serie.ValueType = TCrParamInfoValueType::vtDiscreteAndRange;
  serie.PromptValues = {{"A", "Serie A"}, {"B", "Serie B"}};
  informe.campos = {desde, serie};

  // The answer follows from ReportName: the first field leaves it unset, the second names
  // "Detalle".
  EXPECT_FALSE(CRPEParamInSubreport(informe, 0));
  EXPECT_TRUE(CRPEParamInSubreport(informe, 1));
  // The type comes back as a plain number, so these checks also pin the numeric values of the
  // enumeration: pfDate is 3 and pfNoValue is 12.
  EXPECT_EQ(CRPEGetParamType(informe, 0), 3);
  EXPECT_EQ(CRPEGetParamType(informe, 1), 12);
  EXPECT_EQ(CRPEGetParamName(informe, 0), "Desde");
  EXPECT_EQ(CRPEGetParamPrompt(informe, 0), "Fecha inicial");
  EXPECT_EQ(CRPEGetParamPromptValue(informe, 0), "01/01/2026");
  EXPECT_EQ(CRPEGetParamCurrentValue(informe, 0), "02/01/2026");
  EXPECT_TRUE(CRPEGetParamValueLimit(informe, 0));
  EXPECT_EQ(CRPEGetParamValueMin(informe, 0), "01/01/2020");
  EXPECT_EQ(CRPEGetParamValueMax(informe, 0), "31/12/2030");
  EXPECT_TRUE(CRPEGetParamAllowMultipleValues(informe, 1));
  EXPECT_EQ(CRPEGetParamPromptValuesCount(informe, 1), 2);
  EXPECT_EQ(CRPEGetParamPromptValuesText(informe, 1, 1), "B");
  EXPECT_EQ(CRPEGetParamPromptValuesDesc(informe, 1, 0), "Serie A");
  EXPECT_TRUE(CRPEIsParamRangeType(informe, 0));
  EXPECT_FALSE(CRPEIsParamRangeType(informe, 1));  // discrete and range
  EXPECT_EQ(CRPEGetParamRangeCount(informe, 0), 2);
  EXPECT_EQ(CRPEGetParamRangeStart(informe, 0, 1), "7");
  EXPECT_EQ(CRPEGetParamRangeEnd(informe, 0, 0), "5");
  EXPECT_EQ(CRPEGetBrowseField(informe, 0), "{FACTURA.FECHA}");

  // With two fields, index 2 is one past the end and fails in the fake report. The other two calls
  // name a valid field and go wrong on its inner lists: prompt value 2 of two, and range -1.
  EXPECT_THROW(CRPEGetParamName(informe, 2), qv::EListError);
  EXPECT_THROW(CRPEGetParamPromptValuesText(informe, 1, 2), qv::EListError);
  EXPECT_THROW(CRPEGetParamRangeEnd(informe, 0, -1), qv::EListError);
}

// A filter starts with its margins and new fonts; setting a font copies its
// attributes into the filter's own font, which stays the same object.
TEST(ReportFilterTest, FontsAreCopiedIntoTheFiltersOwnAndTheMarginsStart) {
  TReportFilter f;
  EXPECT_EQ(f.TopMargin, 30);
  EXPECT_EQ(f.LeftMargin, 15);
  EXPECT_EQ(f.LabelWidth, 150);
  EXPECT_EQ(f.EditMargin, 10);
  EXPECT_EQ(f.CRPE, nullptr);
  // The address is kept so that the later check can tell a copy of attributes from a replaced font
  // object.
  const qv::TFont* propia = f.LabelFont.get();
  {
    // This font is destroyed at the end of the block, before the checks, so the filter must hold
    // its own copy of the name and size.
    auto otra = std::make_unique<qv::TFont>();
    otra->Name = "Arial";
    otra->Size = 14;
    f.SetLabelFont(*otra);
    f.SetEditFont(*otra);
  }
  EXPECT_EQ(f.LabelFont.get(), propia);
  EXPECT_EQ(f.LabelFont->Name, "Arial");
  EXPECT_EQ(f.LabelFont->Size, 14);
  EXPECT_EQ(f.EditFont->Name, "Arial");
}

}  // namespace
}  // namespace qv::business::testing
