// Version resources: what the writer builds, the reader finds again (fixed
// record, translations, string tables), and damaged files give no version
// information instead of a crash.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/peversion/VersionResource.h"
#include "standins/erp/VersionInfoWriter.h"

namespace fs = std::filesystem;
namespace pv = qv::peversion;
using qv::erp_standin::BuildProgramImage;
using qv::erp_standin::BuildVersionInfoBlock;
using qv::erp_standin::PeFormat;
using qv::erp_standin::VersionInfoFields;

namespace {

// Builds version blocks and program images in memory with the writer, then checks what the reader
// gets from them, whole, edited, cut short or randomly damaged. Most tests start from the same
// sample fields, so the expected values further down depend on them. ExtractVersionResource works
// on bytes in memory, while ReadVersionResource needs a file on disk, which the scratch file
// provides. The edits address bytes by their fixed offsets in the program format, so they hold
// only while the writer keeps its present layout. The random tests use fixed seeds, so a failure
// comes back on the next run.
VersionInfoFields SampleFields() {
  VersionInfoFields f;
  f.fileVersion = {1, 2, 3, 4};
  f.productVersion = {5, 6, 7, 8};
  // The value is the sum 0x01 + 0x02 + 0x08 + 0x20.
  f.fileFlags = 0x2B;  // debug, pre-release, private and special build
  f.fileType = 1;
  // All eight bytes differ, so swapped halves or a wrong byte order show up in the round trip.
  f.fileDate = 0x01D9A1B2C3D4E5F6ull;
  f.translations = {{0x0C0A, 0x04E4}, {0x0409, 0x04B0}};
  f.stringTables = {
      {"0C0A04E4",
       {{"ProductName", "TRVS"},
        {"FileDescription", "Ordalis ERP"},
        {"LegalCopyright", "© Orvalde sistemas, año 2024"},
        {"Comments", ""},
        {"DBVersionERP", "7.5.0.0"}}},
      {"040904B0", {{"ProductName", "TRVS (English)"}, {"FileDescription", "Ordalis ERP"}}},
  };
  return f;
}

// Reads four bytes, lowest first: 78 56 34 12 gives 0x12345678. The last byte is widened before
// the shift because it would otherwise be an int, and a value from 0x80 up would reach the sign
// bit. The caller makes sure that at + 3 lies inside the vector.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
// Overwrites four existing bytes, lowest first; the size stays the same, so all other offsets
// remain valid.
void Put32(std::vector<uint8_t>* b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

class VersionRoundTrip : public ::testing::TestWithParam<PeFormat> {};

TEST_P(VersionRoundTrip, ReaderFindsWhatTheWriterPutIn) {
  const std::vector<uint8_t> block = BuildVersionInfoBlock(SampleFields());
  const std::vector<uint8_t> image = BuildProgramImage(block, 0x0C0A, GetParam());
  const pv::ImageVersionResource res = pv::ExtractVersionResource(image);
  ASSERT_EQ(res.status, pv::ReadStatus::Ok);
  EXPECT_EQ(res.is64Bit, GetParam() == PeFormat::Pe32Plus);
  EXPECT_TRUE(res.isExecutable);
  EXPECT_FALSE(res.isLibrary);
  // The reader has to return exactly the block's bytes, without any padding that follows it in the
  // image.
  EXPECT_EQ(res.block, block);

  const auto fixed = pv::QueryFixedFileInfo(res.block);
  ASSERT_TRUE(fixed);
  EXPECT_EQ(fixed->signature, pv::kFixedFileInfoSignature);
  EXPECT_EQ(fixed->fileVersionMS, 0x00010002u);
  EXPECT_EQ(fixed->fileVersionLS, 0x00030004u);
  EXPECT_EQ(fixed->productVersionMS, 0x00050006u);
  EXPECT_EQ(fixed->productVersionLS, 0x00070008u);
  EXPECT_EQ(fixed->fileFlags, 0x2Bu);
  EXPECT_EQ(fixed->fileType, 1u);
  // The 64-bit date is stored as two halves, the high one in fileDateMS.
  EXPECT_EQ(fixed->fileDateMS, 0x01D9A1B2u);
  EXPECT_EQ(fixed->fileDateLS, 0xC3D4E5F6u);

  const auto translations = pv::QueryTranslations(res.block);
  ASSERT_EQ(translations.size(), 2u);
  EXPECT_EQ(translations[0], (pv::Translation{0x0C0A, 0x04E4}));
  // Leading zeros are kept, so 0x0409 and 0x04B0 give eight digits.
  EXPECT_EQ(pv::TranslationKey(translations[1]), "040904B0");

  struct Case {
    std::string path;
    std::optional<std::string> expected;
  };
  // An empty string means the entry exists without text, nullopt that nothing was found. The key
  // 0C0A04B0 joins the language of one table with the code page of the other, so matching half a
  // key is not enough. A path that goes on below a string finds nothing.
  const std::vector<Case> cases = {
      {"\\StringFileInfo\\0C0A04E4\\ProductName", "TRVS"},
      {"\\StringFileInfo\\0C0A04E4\\FileDescription", "Ordalis ERP"},
      {"\\StringFileInfo\\0C0A04E4\\LegalCopyright", "© Orvalde sistemas, año 2024"},
      {"\\StringFileInfo\\0C0A04E4\\Comments", ""},
      {"\\StringFileInfo\\0C0A04E4\\DBVersionERP", "7.5.0.0"},
      {"\\StringFileInfo\\040904B0\\ProductName", "TRVS (English)"},
      {"\\stringfileinfo\\0c0a04e4\\productname", "TRVS"},  // keys match without regard to case
      {"\\StringFileInfo\\0C0A04E4\\InternalName", std::nullopt},
      {"\\StringFileInfo\\0C0A04B0\\ProductName", std::nullopt},
      {"\\StringFileInfo\\0C0A04E4\\ProductName\\More", std::nullopt},
      {"\\NoSuchBlock", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(pv::QueryString(res.block, c.path), c.expected) << c.path;

  std::span<const uint8_t> value;
  // The unit of the length depends on the entry: text is counted in characters, binary data in
  // bytes. TRVS therefore gives 4 + 1 = 5, and two translations of 4 bytes give 8.
  uint32_t length = 0;
  ASSERT_TRUE(pv::QueryValue(res.block, "\\", &value, &length));
  EXPECT_EQ(length, pv::kFixedFileInfoSize);
  ASSERT_TRUE(pv::QueryValue(res.block, "\\StringFileInfo\\0C0A04E4\\ProductName", &value, &length));
  EXPECT_EQ(length, 5u);  // characters, the terminating zero included
  ASSERT_TRUE(pv::QueryValue(res.block, "\\VarFileInfo\\Translation", &value, &length));
  EXPECT_EQ(length, 8u);  // bytes
}

// Without this instantiation the parameterised test would not run for either format.
INSTANTIATE_TEST_SUITE_P(Formats, VersionRoundTrip, ::testing::Values(PeFormat::Pe32, PeFormat::Pe32Plus));

// The block follows the operating system's layout, so that Windows tools read
// it too: the root key, 32-bit alignment, then the fixed record.
TEST(VersionInfoBlock, HasTheSystemLayout) {
  const std::vector<uint8_t> block = BuildVersionInfoBlock(SampleFields());
  // The fixed record ends at byte 40 + 52 = 92. The assertion comes first because the reads below
  // index the block without a check.
  ASSERT_GE(block.size(), 92u);
  EXPECT_EQ(block[0] | (block[1] << 8), static_cast<int>(block.size()));  // wLength of the root
  EXPECT_EQ(block[2] | (block[3] << 8), 52);                              // wValueLength: the fixed record
  EXPECT_EQ(block[4] | (block[5] << 8), 0);                               // binary value
  EXPECT_EQ(pv::Utf16LeToUtf8(std::span<const uint8_t>(block).subspan(6, 32)), "VS_VERSION_INFO");
  // Three 16-bit fields take 6 bytes and the key with its terminating zero 16 * 2 = 32. That makes
  // 38, which alignment to 4 raises to 40.
  EXPECT_EQ(Get32(block, 40), pv::kFixedFileInfoSignature);
  EXPECT_EQ(block.size() % 4, 0u);
}

TEST(VersionInfoBlock, MissingTranslationTableGivesNoTranslations) {
  VersionInfoFields f = SampleFields();
  // Only the translations go; the string tables stay, so a caller who knows the table key can
  // still read the strings.
  f.translations.clear();
  const std::vector<uint8_t> block = BuildVersionInfoBlock(f);
  EXPECT_TRUE(pv::QueryTranslations(block).empty());
  EXPECT_EQ(pv::QueryString(block, "\\StringFileInfo\\0C0A04E4\\ProductName"), "TRVS");
}

class ScratchFile {
 public:
  // Only the name is made here, not the file, and the check for a missing file relies on that. The
  // process id keeps test programs running at the same time apart.
  ScratchFile() : path_((fs::temp_directory_path() / ("qv-pe-" + std::to_string(::getpid()))).string()) {}
  ~ScratchFile() {
    std::error_code ec;
    // remove_all handles a directory as well as a file, and the test leaves a directory at this
    // path.
    fs::remove_all(path_, ec);
  }
  const std::string& Write(const std::vector<uint8_t>& bytes) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the path is returned. Opening it also drops the content of an earlier call.
    std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                  static_cast<std::streamsize>(bytes.size()));
    return path_;
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

TEST(ReadVersionResource, FilesWithoutVersionInformation) {
  const std::vector<uint8_t> image = BuildProgramImage(BuildVersionInfoBlock(SampleFields()), 0x0C0A);
  // The four bytes at 0x3C of a program file hold the offset of its PE signature, from which the
  // header edits below are counted.
  const uint32_t pe = Get32(image, 0x3C);
  ScratchFile file;

  // This has to come before the first Write, while no file exists.
  EXPECT_EQ(pv::ReadVersionResource(file.Path()).status, pv::ReadStatus::FileMissing);
  EXPECT_EQ(pv::ReadVersionResource(file.Write(image)).status, pv::ReadStatus::Ok);
  // The text starts with the two letters that open a program file, so the reader has to look
  // further than those.
  const std::string text = "MZ is not enough: this is a text file and no program at all.";
  EXPECT_EQ(pv::ReadVersionResource(file.Write(std::vector<uint8_t>(text.begin(), text.end()))).status,
            pv::ReadStatus::NotPortableExecutable);
  EXPECT_EQ(pv::ReadVersionResource(file.Write({})).status, pv::ReadStatus::NotPortableExecutable);

  std::vector<uint8_t> noResource = image;
  // The steps are the 4-byte signature, the 20-byte file header, the 96 bytes before the directory
  // list, and two entries of 8 bytes. Zero in the third entry removes the resource address.
  Put32(&noResource, pe + 4 + 20 + 96 + 16, 0);  // resource directory entry of the PE32 header
  EXPECT_EQ(pv::ExtractVersionResource(noResource).status, pv::ReadStatus::NoVersionResource);

  std::vector<uint8_t> otherType = image;
  // The resource section starts at 0x200 in the file. Its root table has a 16-byte header, and the
  // first entry after it begins with the type number.
  Put32(&otherType, 0x200 + 16, 24);  // the one resource is now a manifest, not RT_VERSION
  EXPECT_EQ(pv::ExtractVersionResource(otherType).status, pv::ReadStatus::NoVersionResource);

  std::vector<uint8_t> library = image;
  // The flag is 0x2000 in a 16-bit field 18 bytes into the file header. Stored lowest byte first,
  // it is bit 0x20 of the second byte; the OR keeps the other flags.
  library[pe + 4 + 18 + 1] |= 0x20;  // IMAGE_FILE_DLL
  const auto lib = pv::ExtractVersionResource(library);
  EXPECT_EQ(lib.status, pv::ReadStatus::Ok);
  EXPECT_TRUE(lib.isLibrary);

  std::error_code ec;
  // create_directory fails while the file from the last Write still has this name.
  fs::remove(file.Path(), ec);
  ASSERT_TRUE(fs::create_directory(file.Path(), ec));
  EXPECT_EQ(pv::ReadVersionResource(file.Path()).status, pv::ReadStatus::Unreadable);
}

// Every prefix of a program file: the reader may find the resource only when
// the cut leaves it whole, and never reads outside what it was given.
TEST(ReadVersionResource, TruncatedImagesAreSafe) {
  for (PeFormat format : {PeFormat::Pe32, PeFormat::Pe32Plus}) {
    const std::vector<uint8_t> block = BuildVersionInfoBlock(SampleFields());
    const std::vector<uint8_t> image = BuildProgramImage(block, 0x0C0A, format);
    for (size_t n = 0; n < image.size(); ++n) {
      // Each prefix is copied into a vector of its own, so a read past its end leaves the
      // allocation and a memory checker can see it.
      const std::vector<uint8_t> cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(n));
      const auto res = pv::ExtractVersionResource(cut);
      // A cut behind the block may still succeed, since the block is then complete; whatever is
      // returned has to be the whole block.
      if (res.status == pv::ReadStatus::Ok) {
        EXPECT_EQ(res.block, block) << n;
      }
    }
    // The block starts 0x200 + 88 bytes in; a file that ends before it does cannot hold it.
    const std::vector<uint8_t> shorter(image.begin(), image.begin() + 0x200 + 88 + block.size() - 1);
    // The shorter image lacks just the last byte of the block, the closest cut that has to fail.
    EXPECT_NE(pv::ExtractVersionResource(shorter).status, pv::ReadStatus::Ok);
  }
}

TEST(QueryValue, TruncatedAndCorruptedBlocksAreSafe) {
  const std::vector<uint8_t> block = BuildVersionInfoBlock(SampleFields());
  const std::vector<std::string> paths = {"\\", "\\VarFileInfo\\Translation", "\\StringFileInfo\\0C0A04E4\\ProductName",
                                          "\\StringFileInfo\\040904B0\\FileDescription"};
  for (size_t n = 0; n < block.size(); ++n) {
    const std::vector<uint8_t> cut(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
    // The root claims more bytes than a prefix has: the block is refused.
    for (const std::string& p : paths) EXPECT_FALSE(pv::QueryValue(cut, p, nullptr, nullptr)) << n << " " << p;
  }
  // The standard fixes the number sequence of mt19937 for a given seed, so each round damages the
  // same bytes on every platform.
  std::mt19937 random(20240115);
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> damaged = block;
    const int flips = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < flips; ++i) damaged[random() % damaged.size()] = static_cast<uint8_t>(random());
    for (const std::string& p : paths) {
      std::span<const uint8_t> v;
      uint32_t len = 0;
      // Damage may or may not hide an entry, so both results are accepted. A value that is found
      // has to lie inside the block, and an empty one has to point there too.
      if (pv::QueryValue(damaged, p, &v, &len)) {
        EXPECT_GE(v.data(), damaged.data());
        EXPECT_LE(v.data() + v.size(), damaged.data() + damaged.size());
      }
      // The result is ignored here and in the two calls below; they only have to return without
      // crashing.
      pv::QueryString(damaged, p);
    }
    pv::QueryFixedFileInfo(damaged);
    pv::QueryTranslations(damaged);
  }
}

TEST(ReadVersionResource, CorruptedImagesAreSafe) {
  const std::vector<uint8_t> image = BuildProgramImage(BuildVersionInfoBlock(SampleFields()), 0x0C0A);
  std::mt19937 random(724);
  // Damage the headers and the resource directory, where offsets live.
  const size_t hot = 0x200 + 88;
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> damaged = image;
    const int flips = 1 + static_cast<int>(random() % 3);
    for (int i = 0; i < flips; ++i) {
      // Even rounds hit only those first bytes, odd rounds the whole image, so both the offsets
      // and the block itself get damaged.
      const size_t at = (round % 2 == 0) ? random() % hot : random() % damaged.size();
      damaged[at] = static_cast<uint8_t>(random());
    }
    const auto res = pv::ExtractVersionResource(damaged);
    if (res.status == pv::ReadStatus::Ok) {
      // An image can be accepted although its block is damaged, so the block readers are run on it
      // as well.
      pv::QueryString(res.block, "\\StringFileInfo\\0C0A04E4\\ProductName");
      pv::QueryFixedFileInfo(res.block);
    } else {
      // On failure the reader hands out no partial block.
      EXPECT_TRUE(res.block.empty());
    }
  }
}

TEST(Utf16, ConversionsBothWays) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const std::vector<Case> cases = {
      {"", u""}, {"TRVS", u"TRVS"}, {"Año €", u"Año €"}, {"\xF0\x9F\x98\x80", u"\U0001F600"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pv::Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    std::vector<uint8_t> bytes;
    for (char16_t u : c.utf16) {
      // The low byte goes first: the euro sign U+20AC becomes AC 20. No terminating zero is added,
      // so the text also has to end where the bytes end.
      bytes.push_back(static_cast<uint8_t>(u));
      bytes.push_back(static_cast<uint8_t>(u >> 8));
    }
    EXPECT_EQ(pv::Utf16LeToUtf8(bytes), c.utf8) << c.utf8;
  }
  // A lone surrogate becomes U+FFFD, the text ends at a zero, an odd last byte is dropped.
  EXPECT_EQ(pv::Utf16LeToUtf8(std::vector<uint8_t>{0x00, 0xD8, 'a', 0}), "\xEF\xBF\xBD" "a");
  EXPECT_EQ(pv::Utf16LeToUtf8(std::vector<uint8_t>{'a', 0, 0, 0, 'b', 0}), "a");
  EXPECT_EQ(pv::Utf16LeToUtf8(std::vector<uint8_t>{'a', 0, 'b'}), "a");
  // The byte C3 opens a two-byte sequence that is cut off, which gives one replacement character.
  EXPECT_EQ(pv::Utf8ToUtf16("a\xC3"), u"a\uFFFD");
  // A0 may not follow ED in valid UTF-8, so each of the three bytes is replaced on its own.
  EXPECT_EQ(pv::Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // an encoded surrogate is no character
}

}  // namespace
