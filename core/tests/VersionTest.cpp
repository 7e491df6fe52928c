/*
 * Tests the version number type and the component that reads version data, either from a program
 * file on disk or from the block registered for the running program. The file tests write
 * generated images into a temporary directory and follow the component's cycle: name a file,
 * enable, read entries, disable. Data is there only while the component is enabled, and it is read
 * when the file name or the enabled state changes. Since the registered block is shared by the
 * whole process, the fixture clears it after each test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/AppVersionInfo.h"
#include "core/QuiventaVersion.h"
#include "core/Version.h"
#include "platform/peversion/VersionBlock.h"
#include "platform/runtime/ErrorReport.h"
#include "standins/erp/ErpStandin.h"
#include "standins/erp/VersionInfoWriter.h"

namespace fs = std::filesystem;
using qv::core::TAppVersionInfo;
using qv::core::TVersion;

TEST(TVersion, NumericFormComparisonsAndText) {
  struct Case {
    TVersion v;
    int width;
    int32_t numeric;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{1, 6, 1, 0}, 3, 10601000, "1.6.1.0"},
      {{7, 5, 0, 0}, 3, 70500000, "7.5.0.0"},
      {{1, 2, 1, 1}, 3, 10201001, "1.2.1.1"},
      {{1, 0, 0, 12}, 3, 10000012, "1.0.0.12"},
      {{1, 0, 0, 12}, 0, 1000012, "1.0.0.12"},
      {{0, 0, 0, 0}, 3, 0, "0.0.0.0"},
      {{123, 4, 5, 6}, 3, 1230405006, "123.4.5.6"},
      {{999, 99, 99, 999}, 3, -1, "999.99.99.999"},  // beyond 32 bits
      {{1, -2, 0, 0}, 3, -1, "1.-2.0.0"},            // not a number
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.v.ValorNumerico(c.width), c.numeric) << c.text;
    EXPECT_EQ(c.v.Texto(), c.text);
  }
  const TVersion a(1, 6, 1, 0), b(1, 2, 1, 1), same(1, 6, 1, 0);
  EXPECT_TRUE(a >= b);
  EXPECT_TRUE(a > b);
  EXPECT_FALSE(b >= a);
  EXPECT_FALSE(a > same);
  EXPECT_TRUE(a >= same);
  TVersion copy;
  copy = b;
  EXPECT_EQ(copy.Texto(), "1.2.1.1");
}

namespace {

class VersionFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qv_version_XXXXXX";
    // mkdtemp replaces the six X in the array itself, so the array must be writable and holds the
    // real directory name afterwards.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // A block left registered would give data to a later test that expects none.
    qv::peversion::RegisterModuleVersionBlock({});
    fs::remove_all(dir_);
  }
  std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir_ + "/" + name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the caller opens the path.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  std::string dir_;
};

}  // namespace

TEST_F(VersionFileTest, ReadsErpProgram) {
  const std::string path = WriteFile("Ordalis_ERP.exe", qv::erp_standin::BuildErpProgram());
  TAppVersionInfo info;
  int changes = 0;
  info.OnChange = [&](TAppVersionInfo* sender) {
    EXPECT_EQ(sender, &info);
    ++changes;
  };
  EXPECT_EQ(info.LanguageCharsetIndex(), -1);
  info.SetFileName("  " + path + " ");
  EXPECT_EQ(info.FileName(), path);
  EXPECT_FALSE(info.HasVersionInfo());  // disabled: nothing read yet
  EXPECT_EQ(info.ProductName(), "");
  info.SetEnabled(true);
  info.SetEnabled(true);  // unchanged: nothing happens
  // One change for the file name and one for the first enabling; the repeated SetEnabled adds
  // none. The disabling further down brings the count to 3.
  EXPECT_EQ(changes, 2);
  ASSERT_TRUE(info.HasVersionInfo());
  EXPECT_EQ(info.LanguageCharsetIndex(), 0);
  EXPECT_EQ(info.Translations(), std::vector<std::string>{"0C0A04E4"});
  EXPECT_EQ(info.ProductName(), qv::erp_standin::kProductName);
  EXPECT_EQ(info.FileDescription(), qv::erp_standin::kFileDescription);
  EXPECT_EQ(info.CompanyName(), qv::erp_standin::kCompanyName);
  const auto& v = qv::erp_standin::kProgramVersion;
  EXPECT_EQ(info.FileVersionMajor(), v[0]);
  EXPECT_EQ(info.FileVersionMinor(), v[1]);
  EXPECT_EQ(info.FileVersionRelease(), v[2]);
  EXPECT_EQ(info.FileVersionBuild(), v[3]);
  EXPECT_EQ(info.BuildStringFileInfo("X"), "\\StringFileInfo\\0C0A04E4\\X");
  EXPECT_EQ(info.QueryStringValue("NoSuchEntry"), "");
  EXPECT_FALSE(info.IsDll());

  info.SetEnabled(false);
  EXPECT_FALSE(info.HasVersionInfo());
  EXPECT_EQ(info.LanguageCharsetIndex(), -1);
  EXPECT_EQ(info.ProductName(), "");
  EXPECT_EQ(info.FileVersionMajor(), 0u);
  EXPECT_EQ(changes, 3);
}

TEST_F(VersionFileTest, FilesWithoutVersionGiveNoData) {
  const std::vector<std::string> paths = {
      dir_ + "/missing.exe",
      WriteFile("text.exe", {'h', 'o', 'l', 'a'}),
      TAppVersionInfo::GetCurrentModuleFileName(),  // this test program: not a PE image
  };
  for (const auto& p : paths) {
    TAppVersionInfo info;
    info.SetFileName(p);
    info.SetEnabled(true);
    EXPECT_FALSE(info.HasVersionInfo()) << p;
    EXPECT_EQ(info.ProductName(), "");
    EXPECT_EQ(info.FileDescription(), "");
    EXPECT_EQ(info.GetAboutBoxString(), "");
  }
}

TEST_F(VersionFileTest, OwnProgramsAnswerFromRegisteredBlock) {
  TAppVersionInfo info;
  info.SetEnabled(true);
  EXPECT_FALSE(info.HasVersionInfo());  // nothing registered

  qv::core::RegisterQuiventaVersion(qv::core::QuiventaProgram::Service);
  // Setting the name again, even to the same empty one, makes the enabled component read the newly
  // registered block.
  info.SetFileName("");  // read again
  ASSERT_TRUE(info.HasVersionInfo());
  EXPECT_EQ(info.Translations(), std::vector<std::string>{"0C0A04E4"});
  EXPECT_EQ(info.QueryStringValue("DBVersionERP"), "7.5.0.0");
  EXPECT_EQ(info.QueryStringValue("DBVersion"), "1.6.6.0");
  EXPECT_EQ(info.QueryStringValue("Telefono"), "");
  EXPECT_EQ(info.FileDescription(), "Quiventa Server SVC");
  EXPECT_EQ(info.ProductName(), "QXPV");
  EXPECT_EQ(info.FileVersionMajor() * 1000 + info.FileVersionMinor() * 100 +
                info.FileVersionRelease() * 10 + info.FileVersionBuild(),
            1610u);
  // Four 16-bit parts with the major highest: 0001, 0006, 0001 and 0000 for 1.6.1.0.
  EXPECT_EQ(info.GetRawFileVersion(), 0x0001000600010000ULL);

  qv::core::RegisterQuiventaVersion(qv::core::QuiventaProgram::Admin);
  info.SetFileName("");
  EXPECT_EQ(info.Translations(), std::vector<std::string>{"040904E4"});
  EXPECT_EQ(info.FileDescription(), "Quiventa Server GUI");
  EXPECT_NE(info.QueryStringValue("Telefono"), "");
  EXPECT_NE(info.QueryStringValue("www"), "");  // entry names match without regard to case
}

TEST_F(VersionFileTest, FixedFieldsAboutTextAndDefaultTranslation) {
  qv::peversion::VersionBlockFields f;
  f.fileVersion = {2, 3, 4, 5};
  f.productVersion = {6, 7, 8, 9};
  // Debug, patched and special build are set; pre-release and private build are left out, so the
  // checks below see both outcomes.
  f.fileFlags = 0x01 | 0x04 | 0x20;
  f.fileType = 2;
  // The date counts 100-nanosecond steps from 1601, 864000000000 to a day. Day 109205 is
  // 1899-12-30, where the returned day number is zero, so two days and a quarter more give 2.25.
  f.fileDate = 864000000000ULL * (109205 + 2) + 864000000000ULL / 4;  // 1900-01-01 06:00
  f.stringTables = {{"000004B0", {{"ProductName", "Caja"}, {"FileVersion", "2.3.4.5"}}}};
  // No translation table: the language-neutral Unicode entry stands in.
  const auto block = qv::peversion::BuildVersionBlock(f);
  qv::peversion::RegisterModuleVersionBlock(block);
  TAppVersionInfo info;
  info.SetEnabled(true);
  ASSERT_TRUE(info.HasVersionInfo());
  EXPECT_EQ(info.Translations(), std::vector<std::string>{"000004B0"});
  EXPECT_EQ(info.GetAboutBoxString(), "Caja\nVersion: 2.3.4.5");
  EXPECT_EQ(info.ProductVersionMajor(), 6u);
  EXPECT_EQ(info.ProductVersionMinor(), 7u);
  EXPECT_EQ(info.ProductVersionRelease(), 8u);
  EXPECT_EQ(info.ProductVersionBuild(), 9u);
  EXPECT_EQ(info.GetRawProductVersion(), 0x0006000700080009ULL);
  EXPECT_TRUE(info.IsDebugBuild());
  EXPECT_FALSE(info.IsPreRelease());
  EXPECT_TRUE(info.IsPatched());
  EXPECT_FALSE(info.IsPrivateBuild());
  EXPECT_TRUE(info.IsSpecialBuild());
  EXPECT_TRUE(info.IsDll());
  EXPECT_DOUBLE_EQ(info.FileDate(), 2.25);

  // A program file holding the same block answers the same; a library does not.
  const std::string exe =
      WriteFile("caja.exe", qv::erp_standin::BuildProgramImage(block, 0, qv::erp_standin::PeFormat::Pe32Plus));
  TAppVersionInfo fromFile;
  fromFile.SetEnabled(true);
  // The component is already enabled, so naming the file has to trigger the read by itself, the
  // reverse of the order in ReadsErpProgram.
  fromFile.SetFileName(exe);
  EXPECT_EQ(fromFile.GetAboutBoxString(), "Caja\nVersion: 2.3.4.5");
  {
    // The about box is an information message with that text.
    auto sink = std::make_shared<qv::RecordingErrorSink>();
    // The recording sink is in place for this block alone and receives the message that
    // ShowAboutBox raises.
    qv::ScopedErrorSink scope(sink);
    fromFile.ShowAboutBox();
    EXPECT_EQ(sink->Entries(),
              (std::vector<qv::RecordingErrorSink::Entry>{{"Information", "Caja\nVersion: 2.3.4.5"}}));
  }

  f.fileDate = ~0ULL;
  qv::peversion::RegisterModuleVersionBlock(qv::peversion::BuildVersionBlock(f));
  info.SetFileName("");
  // The block with the unusable date still loads; the failure shows when the date is asked for.
  EXPECT_THROW(info.FileDate(), qv::core::EOSError);
}

TEST(TAppVersionInfoStatic, LanguageNames) {
  EXPECT_EQ(TAppVersionInfo::TranslateVersionLanguageName(0x0C0A), "Spanish (Spain, International Sort)");
  EXPECT_EQ(TAppVersionInfo::TranslateVersionLanguageName(0x0409), "English (United States)");
  EXPECT_EQ(TAppVersionInfo::TranslateVersionLanguageName(0x7FFF), "");
}
