/*
 * Checks the labels that show one entry of a version block, driven through a real TAppVersionInfo
 * that reads the block registered for the service program. A label is linked with SetVersionInfo;
 * from then on changes of the component reach it and fire its OnTextChanged, through which the
 * tests count refreshes and read the text. SetUp registers the block that an enabled component
 * reads, and TearDown replaces it with an empty one, because the registration outlives a single
 * test.
 */
#include "core/VersionLabels.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/QuiventaVersion.h"
#include "platform/peversion/VersionBlock.h"

using namespace qv::core;

namespace {

// The running program answers as the service program.
class VersionLabels : public ::testing::Test {
 protected:
  void SetUp() override { RegisterQuiventaVersion(QuiventaProgram::Service); }
  void TearDown() override { qv::peversion::RegisterModuleVersionBlock({}); }
};

// Counts the refreshes of a label and keeps the last text it would paint.
struct Watch {
  int refreshes = 0;
  std::string text;
  // The handler stored in the label captures this Watch by address, so the Watch must stay in
  // place, neither moved nor destroyed, as long as the label can still refresh.
  void On(TCustomVersionInfoLabel& label) {
    label.OnTextChanged = [this](TCustomVersionInfoLabel* sender) {
      ++refreshes;
      text = sender->GetLabelText();
    };
  }
};

}  // namespace

TEST_F(VersionLabels, GenericLabelShowsItsEntryAndFollowsTheComponent) {
  TAppVersionInfo info;
  TVersionInfoGenericLabel label;
  EXPECT_FALSE(label.ShowAccelChar());
  Watch watch;
  watch.On(label);

  label.SetStringEntry("DBVersion");
  EXPECT_EQ(label.GetLabelText(), "");  // no component at run time
  label.SetVersionInfo(&info);
  // Two refreshes so far: one for the new entry name and one for the attached component, although
  // neither changed the text.
  EXPECT_EQ(watch.refreshes, 2);
  EXPECT_EQ(watch.text, "");  // not yet enabled
  label.SetVersionInfo(&info);
  EXPECT_EQ(watch.refreshes, 2);  // unchanged: nothing

  info.SetEnabled(true);
  EXPECT_EQ(watch.refreshes, 3);
  EXPECT_EQ(watch.text, "1.6.6.0");
  label.SetStringEntry("DBVersionERP");
  EXPECT_EQ(watch.text, "7.5.0.0");
  label.SetStringEntry("");
  EXPECT_EQ(watch.text, "(Undefined generic entry)");

  label.SetStringEntry("DBVersion");
  info.SetEnabled(false);
  EXPECT_EQ(watch.text, "");
  // The same disabled component gives an empty text at run time and a hint in parentheses while
  // designing, so the switch itself has to refresh the label.
  label.SetDesigning(true);
  EXPECT_EQ(watch.text, "(No VersionInfo data)");
  label.SetVersionInfo(nullptr);
  EXPECT_EQ(watch.text, "(Assign VersionInfo property)");
}

TEST_F(VersionLabels, EachLabelKindShowsItsEntry) {
  TAppVersionInfo info;
  info.SetEnabled(true);
  struct Case {
    std::unique_ptr<TCustomVersionInfoLabel> label;
    std::string expected;
  };
  std::vector<Case> cases;
  cases.push_back({std::make_unique<TVersionInfoCommentsLabel>(), info.Comments()});
  cases.push_back({std::make_unique<TVersionInfoCompanyNameLabel>(), info.CompanyName()});
  cases.push_back({std::make_unique<TVersionInfoFileDescriptionLabel>(), info.FileDescription()});
  cases.push_back({std::make_unique<TVersionInfoFileVersionLabel>(), info.FileVersion()});
  cases.push_back({std::make_unique<TVersionInfoInternalNameLabel>(), info.InternalName()});
  cases.push_back({std::make_unique<TVersionInfoLegalCopyrightLabel>(), info.LegalCopyright()});
  cases.push_back({std::make_unique<TVersionInfoLegalTrademarksLabel>(), info.LegalTrademarks()});
  cases.push_back({std::make_unique<TVersionInfoOriginalFileNameLabel>(), info.OriginalFileName()});
  cases.push_back({std::make_unique<TVersionInfoProductNameLabel>(), info.ProductName()});
  cases.push_back({std::make_unique<TVersionInfoProductVersionLabel>(), info.ProductVersion()});
  // Two entries are pinned to literal texts, since comparing label and component alone would also
  // pass if both were empty.
  EXPECT_EQ(cases[1].expected, "Quiventa Sistemas");
  EXPECT_EQ(cases[3].expected, "1.6.1.0");
  for (Case& c : cases) {
    c.label->SetVersionInfo(&info);
    EXPECT_EQ(c.label->GetLabelText(), c.expected);
  }
}

TEST_F(VersionLabels, AttachmentOrderPreviousHandlerAndLifetimes) {
  std::vector<std::string> calls;
  TVersionInfoFileVersionLabel first, second, moved;
  Watch watchMoved;
  watchMoved.On(moved);
  {
    TAppVersionInfo info, other;
    info.OnChange = [&](TAppVersionInfo* sender) {
      EXPECT_EQ(sender, &info);
      calls.push_back("handler");
    };
    first.OnTextChanged = [&](TCustomVersionInfoLabel*) { calls.push_back("first"); };
    second.OnTextChanged = [&](TCustomVersionInfoLabel*) { calls.push_back("second"); };
    second.SetVersionInfo(&info);
    first.SetVersionInfo(&info);
    {
      TVersionInfoGenericLabel shortLived;  // destroyed while attached
      shortLived.SetVersionInfo(&info);
    }
    moved.SetVersionInfo(&info);
    moved.SetVersionInfo(&other);  // leaves info
    // Attaching already refreshed the labels, so the list is emptied to hold what the enabling
    // alone causes.
    calls.clear();
    info.SetEnabled(true);
    // Labels answer in the order they were attached, second before first, and the handler that was
    // set before them comes last.
    EXPECT_EQ(calls, (std::vector<std::string>{"second", "first", "handler"}));
    EXPECT_EQ(first.GetLabelText(), "1.6.1.0");

    int before = watchMoved.refreshes;
    other.SetEnabled(true);
    EXPECT_EQ(watchMoved.refreshes, before + 1);
    EXPECT_EQ(watchMoved.text, "1.6.1.0");
    // From here the list records what the end of the scope causes: other is destroyed before info,
    // and the OnChange handler of info is not among the calls expected.
    calls.clear();
  }
  // Both components are gone: their labels forgot them and refreshed.
  EXPECT_EQ(calls, (std::vector<std::string>{"second", "first"}));
  EXPECT_EQ(first.VersionInfo(), nullptr);
  EXPECT_EQ(second.VersionInfo(), nullptr);
  EXPECT_EQ(moved.VersionInfo(), nullptr);
  EXPECT_EQ(watchMoved.text, "");

  // A handler assigned after the labels ends the link instead of leaving it stale.
  TAppVersionInfo info;
  first.SetVersionInfo(&info);
  info.OnChange = [](TAppVersionInfo*) {};
  EXPECT_EQ(first.VersionInfo(), nullptr);
  info.SetEnabled(true);
}
