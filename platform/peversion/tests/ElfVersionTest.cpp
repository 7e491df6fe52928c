/*
 * Checks that a version block compiled into an ELF program can be read from its file and from the
 * running module, and that the text form of the fields survives a round trip. The test program is
 * its own fixture: SelfPath finds it, and ExpectOurValues holds the values that both routes must
 * deliver. Those expectations must change together with the values built into the program.
 */
#include "platform/peversion/ElfVersion.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>

namespace pe = qv::peversion;

namespace {

std::string SelfPath() {
  char buf[PATH_MAX];
  // readlink writes no terminating zero, so the string is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// A failed ASSERT leaves only this helper, not the test that called it.
void ExpectOurValues(const std::vector<uint8_t>& block) {
  const auto fixed = pe::QueryFixedFileInfo(block);
  ASSERT_TRUE(fixed.has_value());
  EXPECT_EQ(fixed->signature, pe::kFixedFileInfoSignature);
  // Each half packs two 16-bit numbers, so the two together read 2.4.6.8.
  EXPECT_EQ(fixed->fileVersionMS, 0x00020004u);
  EXPECT_EQ(fixed->fileVersionLS, 0x00060008u);
  EXPECT_EQ(fixed->fileType, 1u);
  const auto translations = pe::QueryTranslations(block);
  ASSERT_EQ(translations.size(), 1u);
  EXPECT_EQ(pe::TranslationKey(translations[0]), "0C0A04E4");
  EXPECT_EQ(pe::QueryString(block, "\\StringFileInfo\\0C0A04E4\\DBVersionERP"), "7.5.0.0");
  EXPECT_EQ(pe::QueryString(block, "\\StringFileInfo\\0C0A04E4\\ProductName"), "QXPV");
  EXPECT_EQ(pe::QueryString(block, "\\StringFileInfo\\0C0A04E4\\Comments"), "con \"comillas\" y \\barra");
  EXPECT_FALSE(pe::QueryString(block, "\\StringFileInfo\\0C0A04E4\\Nada").has_value());
}

}  // namespace

TEST(ElfVersion, ProgramFileCarriesItsValues) {
  const auto block = pe::ReadElfVersionBlock(SelfPath());
  ASSERT_TRUE(block.has_value());
  ExpectOurValues(*block);
}

// Nothing is registered here: the block must already be in place when the test runs.
TEST(ElfVersion, RegisteredAtStartAsModuleBlock) { ExpectOurValues(pe::ModuleVersionBlock()); }

TEST(ElfVersion, OtherFilesGiveNothing) {
  char tmpl[] = "/tmp/qv_elfver_XXXXXX";
  const int fd = mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  ::close(fd);
  // A truncated copy of this program: headers that point past the end.
  std::ifstream in(SelfPath(), std::ios::binary);
  std::string head(4096, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  std::ofstream(tmpl, std::ios::binary) << head;
  EXPECT_FALSE(pe::ReadElfVersionBlock(tmpl).has_value());
  std::ofstream(tmpl, std::ios::binary) << "texto";
  EXPECT_FALSE(pe::ReadElfVersionBlock(tmpl).has_value());
  // A path that does not exist must give an empty result too.
  EXPECT_FALSE(pe::ReadElfVersionBlock(std::string(tmpl) + ".no").has_value());
  ::unlink(tmpl);
}

TEST(ElfVersion, TextFormRoundTrip) {
  pe::VersionBlockFields f;
  f.fileVersion = {1, 6, 1, 0};
  f.productVersion = {1, 6, 1, 3};
  f.fileFlags = 4;
  f.translations = {{0x0409, 0x04E4}};
  // The second value contains an equals sign, which must come back as part of the value.
  f.stringTables = {{"040904E4", {{"ProductName", "QXPV"}, {"WWW", "https://x.example/?a=b"}}}};
  const pe::VersionBlockFields back = pe::ParseVersionText(pe::VersionText(f));
  EXPECT_EQ(back.fileVersion, f.fileVersion);
  EXPECT_EQ(back.productVersion, f.productVersion);
  EXPECT_EQ(back.fileFlags, 4u);
  EXPECT_EQ(back.translations, f.translations);
  ASSERT_EQ(back.stringTables.size(), 1u);
  EXPECT_EQ(back.stringTables[0].key, "040904E4");
  EXPECT_EQ(back.stringTables[0].entries, f.stringTables[0].entries);
  // Comparing the built blocks also covers fields not compared one by one above.
  EXPECT_EQ(pe::BuildVersionBlock(back), pe::BuildVersionBlock(f));
}
