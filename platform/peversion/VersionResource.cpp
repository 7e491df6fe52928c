/*
 * Pulls the version block out of a program file and answers path queries on it.
 * ReadVersionResource loads a file into memory and hands the bytes to ExtractVersionResource,
 * which walks the headers, the section table and the three-level resource tree, then copies the
 * block out. QueryValue descends that block key by key through ParseNode, and the typed queries
 * decode the span it returns. No state is shared between calls: results travel in the returned
 * structures, but query spans point into the caller's block, which must outlive them.
 */
#include "platform/peversion/VersionResource.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace qv::peversion {
namespace {

constexpr uint16_t kRtVersion = 16;
constexpr uint32_t kSubdirectoryFlag = 0x80000000u;
constexpr uint16_t kImageFileExecutable = 0x0002;
constexpr uint16_t kImageFileDll = 0x2000;
// Larger program files are not read: no version resource is worth it.
constexpr uintmax_t kMaxFileSize = 512u * 1024u * 1024u;

// Little-endian reads that fail instead of reading past the end.
bool U16(std::span<const uint8_t> d, uint64_t off, uint16_t* v) {
  // Comparing the remaining size, not off + 2, keeps a huge offset from wrapping round. On failure
  // the output keeps its earlier value.
  if (off > d.size() || d.size() - off < 2) return false;
  *v = static_cast<uint16_t>(d[off] | (d[off + 1] << 8));
  return true;
}
bool U32(std::span<const uint8_t> d, uint64_t off, uint32_t* v) {
  if (off > d.size() || d.size() - off < 4) return false;
  *v = static_cast<uint32_t>(d[off]) | (static_cast<uint32_t>(d[off + 1]) << 8) |
       (static_cast<uint32_t>(d[off + 2]) << 16) | (static_cast<uint32_t>(d[off + 3]) << 24);
  return true;
}
// Unchecked, so callers must already know that off + 1 lies inside the data.
uint16_t U16At(std::span<const uint8_t> d, size_t off) {
  return static_cast<uint16_t>(d[off] | (d[off + 1] << 8));
}
// Rounds up to a multiple of four: 38 becomes 40, and 40 stays 40.
uint64_t Align4(uint64_t v) { return (v + 3) & ~uint64_t{3}; }

struct Section {
  uint32_t virtualAddress = 0;
  uint32_t virtualSize = 0;
  uint32_t rawSize = 0;
  uint32_t rawPointer = 0;
};

// The bytes of the image file that an RVA maps to, up to the end of its
// section's raw data (and of the file). Empty when the RVA lies in no section
// or outside the section's file data.
std::span<const uint8_t> MapRva(std::span<const uint8_t> image, const std::vector<Section>& sections,
                                uint32_t rva) {
  for (const Section& s : sections) {
    // Either size can be the larger one: raw data is padded to the file alignment, while the
    // virtual size may include a tail that the file does not store.
    const uint64_t extent = std::max(s.virtualSize, s.rawSize);
    if (rva < s.virtualAddress || rva - s.virtualAddress >= extent) continue;
    const uint64_t delta = rva - s.virtualAddress;
    // The address is in the section's memory but past its stored bytes, so the file has nothing to
    // show for it.
    if (delta >= s.rawSize) return {};
    // With a section at address 0x3000 stored at 0x800, RVA 0x3010 gives delta 0x10 and file
    // offset 0x810. The sum is 64-bit so that it cannot wrap.
    const uint64_t fileOff = uint64_t{s.rawPointer} + delta;
    if (fileOff >= image.size()) return {};
    const uint64_t avail = std::min<uint64_t>(uint64_t{s.rawSize} - delta, image.size() - fileOff);
    return image.subspan(fileOff, avail);
  }
  return {};
}

// One entry of a resource directory.
struct DirEntry {
  uint32_t name = 0;
  uint32_t offset = 0;
};

// Reads the directory at an offset counted from the start of the resource data. The 16-byte header
// ends with the counts of named and numbered entries; the 8-byte entries follow, named ones first.
// The vector is replaced only once the whole table is known to fit.
bool ReadDirectory(std::span<const uint8_t> rsrc, uint32_t off, std::vector<DirEntry>* entries) {
  uint16_t named = 0, ids = 0;
  if (!U16(rsrc, uint64_t{off} + 12, &named) || !U16(rsrc, uint64_t{off} + 14, &ids)) return false;
  const uint64_t count = uint64_t{named} + ids;
  const uint64_t first = uint64_t{off} + 16;
  // Dividing the remaining bytes by the entry size checks the whole table at once, so the results
  // of the U32 calls below need no test.
  if (first > rsrc.size() || (rsrc.size() - first) / 8 < count) return false;
  entries->clear();
  for (uint64_t i = 0; i < count; ++i) {
    DirEntry e;
    U32(rsrc, first + i * 8, &e.name);
    U32(rsrc, first + i * 8 + 4, &e.offset);
    entries->push_back(e);
  }
  return true;
}

// A node of a version block: header, key, value and where its children lie.
struct Node {
  // Offsets here are counted from the start of the block, not from the node.
  uint64_t offset = 0;
  uint64_t length = 0;
  // The length as declared, in characters when type is 1 and otherwise in bytes; valueBytes is the
  // same length in bytes, cut to the node.
  uint16_t valueLength = 0;
  uint16_t type = 0;
  std::u16string key;
  uint64_t valueOffset = 0;
  uint64_t valueBytes = 0;
  uint64_t childrenOffset = 0;
};

// Parses the node at off, which must end at or before limit; passing the parent's end as limit
// keeps children inside their parent. For a root keyed VS_VERSION_INFO, the 6-byte header and 32
// bytes of key end at 38, the value starts at 40, and 52 value bytes put the children at 92.
bool ParseNode(std::span<const uint8_t> block, uint64_t off, uint64_t limit, Node* n) {
  if (limit > block.size() || off > limit || limit - off < 6) return false;
  const uint16_t length = U16At(block, off);
  // The length includes the 6-byte header. Refusing anything smaller also guarantees that a walk
  // over siblings moves forward.
  if (length < 6 || length > limit - off) return false;
  const uint64_t end = off + length;
  n->offset = off;
  n->length = length;
  n->valueLength = U16At(block, off + 2);
  n->type = U16At(block, off + 4);
  n->key.clear();
  uint64_t p = off + 6;
  for (;;) {
    if (end - p < 2) return false;  // key without its terminating zero
    const uint16_t c = U16At(block, p);
    p += 2;
    if (c == 0) break;
    n->key.push_back(static_cast<char16_t>(c));
  }
  // Padding may be missing after the last item, so the aligned position is capped; otherwise end -
  // p below would wrap to a huge number.
  p = std::min(Align4(p), end);
  uint64_t bytes = n->type == 1 ? uint64_t{n->valueLength} * 2 : n->valueLength;
  // Some writers count text values in bytes or forget the padding: keep the
  // value inside its node rather than refusing the block.
  bytes = std::min(bytes, end - p);
  n->valueOffset = p;
  n->valueBytes = bytes;
  n->childrenOffset = std::min(Align4(p + bytes), end);
  return true;
}

// Folds only the letters A to Z; other characters have to match exactly.
char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

bool SameKey(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// Encodes one code point in one to four bytes, for example U+00E9 as C3 A9. Surrogates are not
// checked here: Utf16LeToUtf8 replaces unpaired ones before calling.
void AppendUtf8(std::string* out, uint32_t cp) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

std::string TranslationKey(const Translation& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X%04X", static_cast<unsigned>(t.language),
                static_cast<unsigned>(t.codePage));
  return buf;
}

// The status is set ahead of each stage to the failure that stage would mean, so a plain early
// return reports the right reason. Keep those assignments in order when adding checks.
ImageVersionResource ExtractVersionResource(std::span<const uint8_t> image) {
  ImageVersionResource r;
  r.status = ReadStatus::NotPortableExecutable;
  uint32_t peOffset = 0, peSignature = 0;
  // 64 bytes cover the DOS header, including the field at 0x3C that locates the PE signature.
  if (image.size() < 64 || image[0] != 'M' || image[1] != 'Z') return r;
  if (!U32(image, 0x3C, &peOffset) || !U32(image, peOffset, &peSignature) || peSignature != 0x00004550) {
    return r;
  }
  const uint64_t coff = uint64_t{peOffset} + 4;
  uint16_t sectionCount = 0, optionalSize = 0, characteristics = 0, magic = 0;
  if (!U16(image, coff + 2, &sectionCount) || !U16(image, coff + 16, &optionalSize) ||
      !U16(image, coff + 18, &characteristics)) {
    return r;
  }
  const uint64_t opt = coff + 20;
  if (optionalSize < 2 || !U16(image, opt, &magic)) return r;
  if (opt + optionalSize > image.size()) return r;
  uint64_t rvaCountAt = 0, dirsAt = 0;
  // The two optional header formats differ in the width of some fields, which moves the directory
  // count and the directory table by 16 bytes.
  if (magic == 0x10B) {
    rvaCountAt = 92;
    dirsAt = 96;
  } else if (magic == 0x20B) {
    rvaCountAt = 108;
    dirsAt = 112;
    r.is64Bit = true;
  } else {
    return r;
  }
  // Set before the resource is looked for, so these flags are also filled in for an image without
  // version information.
  r.isLibrary = (characteristics & kImageFileDll) != 0;
  r.isExecutable = (characteristics & kImageFileExecutable) != 0;

  const uint64_t sectionTable = opt + optionalSize;
  // Each section header takes 40 bytes; this one check covers all the reads in the loop.
  if (sectionTable > image.size() || (image.size() - sectionTable) / 40 < sectionCount) return r;
  std::vector<Section> sections;
  for (uint16_t i = 0; i < sectionCount; ++i) {
    const uint64_t s = sectionTable + uint64_t{i} * 40;
    Section sec;
    U32(image, s + 8, &sec.virtualSize);
    U32(image, s + 12, &sec.virtualAddress);
    U32(image, s + 16, &sec.rawSize);
    U32(image, s + 20, &sec.rawPointer);
    sections.push_back(sec);
  }

  // The headers hold together from here on: what is missing now is the resource.
  r.status = ReadStatus::NoVersionResource;
  uint32_t rvaCount = 0, rsrcRva = 0;
  // The resource directory is the third entry, index 2, so the header must hold three 8-byte
  // entries and declare at least three. For PE32 that means 96 + 24 = 120 bytes.
  if (optionalSize < dirsAt + 3 * 8 || !U32(image, opt + rvaCountAt, &rvaCount) || rvaCount < 3) return r;
  U32(image, opt + dirsAt + 2 * 8, &rsrcRva);
  if (rsrcRva == 0) return r;
  const std::span<const uint8_t> rsrc = MapRva(image, sections, rsrcRva);
  r.status = ReadStatus::Malformed;
  if (rsrc.empty()) return r;

  // Type, then name, then language: take the RT_VERSION type, its first name
  // and that name's first language.
  std::vector<DirEntry> entries;
  if (!ReadDirectory(rsrc, 0, &entries)) return r;
  const DirEntry* type = nullptr;
  for (const DirEntry& e : entries) {
    // A set high bit marks an entry named by a string; only a numeric type identifier can match.
    if ((e.name & kSubdirectoryFlag) == 0 && e.name == kRtVersion) {
      type = &e;
      break;
    }
  }
  if (type == nullptr) {
    r.status = ReadStatus::NoVersionResource;
    return r;
  }
  // Copy the offset now: type points into entries, which the next ReadDirectory call refills.
  uint32_t next = type->offset;
  // The first pass goes from the type to its first name, the second from that name to its first
  // language. Both steps must lead to a subdirectory.
  for (int level = 0; level < 2; ++level) {
    if ((next & kSubdirectoryFlag) == 0) return r;
    if (!ReadDirectory(rsrc, next & ~kSubdirectoryFlag, &entries)) return r;
    if (entries.empty()) {
      r.status = ReadStatus::NoVersionResource;
      return r;
    }
    next = entries.front().offset;
  }
  // Below the language level there must be a data entry, not another directory.
  if ((next & kSubdirectoryFlag) != 0) return r;
  uint32_t dataRva = 0, dataSize = 0;
  if (!U32(rsrc, next, &dataRva) || !U32(rsrc, uint64_t{next} + 4, &dataSize)) return r;
  // The data entry holds an RVA of the image, unlike the directory offsets, which count from the
  // start of the resource data, so it is mapped through the sections again.
  const std::span<const uint8_t> data = MapRva(image, sections, dataRva);
  if (data.size() < dataSize || dataSize < 6) return r;

  const std::span<const uint8_t> block = data.first(dataSize);
  Node root;
  if (!ParseNode(block, 0, block.size(), &root) || root.key != u"VS_VERSION_INFO") return r;
  // The root's own length decides how much is copied, so bytes after the root node are dropped.
  r.block.assign(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(root.length));
  r.status = ReadStatus::Ok;
  return r;
}

ImageVersionResource ReadVersionResource(const std::string& path) {
  ImageVersionResource r;
  std::error_code ec;
  const auto st = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(st)) {
    r.status = ReadStatus::FileMissing;
    return r;
  }
  // Stands for every failure from here until the bytes have been read in full.
  r.status = ReadStatus::Unreadable;
  if (!std::filesystem::is_regular_file(st)) return r;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  // Checked before the buffer is allocated, so an enormous file costs no memory.
  if (ec || size > kMaxFileSize) return r;
  std::ifstream in(path, std::ios::binary);
  if (!in) return r;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  // A short read, as when the file shrinks meanwhile, counts as unreadable. An empty file skips
  // the read and is then rejected as not being a portable executable.
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
    return r;
  }
  return ExtractVersionResource(bytes);
}

bool QueryValue(std::span<const uint8_t> block, const std::string& subBlock,
                std::span<const uint8_t>* value, uint32_t* valueLength) {
  Node node;
  if (!ParseNode(block, 0, block.size(), &node)) return false;
  size_t pos = 0;
  while (pos < subBlock.size()) {
    const size_t slash = subBlock.find('\\', pos);
    const std::string part = subBlock.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    pos = slash == std::string::npos ? subBlock.size() : slash + 1;
    // Empty parts are skipped, so a lone backslash, or an empty path, leaves the root selected,
    // and leading or doubled backslashes make no difference.
    if (part.empty()) continue;
    const std::u16string key = Utf8ToUtf16(part);
    const uint64_t end = node.offset + node.length;
    uint64_t child = node.childrenOffset;
    bool found = false;
    while (child < end && end - child >= 6) {
      Node c;
      // A damaged sibling ahead of the wanted key ends the query, since its length is needed to
      // find the next one.
      if (!ParseNode(block, child, end, &c)) return false;
      if (SameKey(c.key, key)) {
        // The match becomes the parent for the next path part; among duplicate keys the first
        // wins.
        node = std::move(c);
        found = true;
        break;
      }
      // Alignment may carry this past end, which is why the loop tests child < end before
      // subtracting.
      child = Align4(child + c.length);
    }
    if (!found) return false;
  }
  // The span refers to the caller's block and is not a copy.
  if (value != nullptr) *value = block.subspan(node.valueOffset, node.valueBytes);
  if (valueLength != nullptr) *valueLength = node.valueLength;
  return true;
}

std::optional<FixedFileInfo> QueryFixedFileInfo(std::span<const uint8_t> block) {
  std::span<const uint8_t> v;
  // A shorter value is refused, which makes the 13 reads below certain to succeed. The signature
  // is handed on without being compared.
  if (!QueryValue(block, "\\", &v, nullptr) || v.size() < kFixedFileInfoSize) return std::nullopt;
  uint32_t f[13];
  for (int i = 0; i < 13; ++i) U32(v, uint64_t(i) * 4, &f[i]);
  FixedFileInfo info;
  info.signature = f[0];
  info.strucVersion = f[1];
  info.fileVersionMS = f[2];
  info.fileVersionLS = f[3];
  info.productVersionMS = f[4];
  info.productVersionLS = f[5];
  info.fileFlagsMask = f[6];
  info.fileFlags = f[7];
  info.fileOS = f[8];
  info.fileType = f[9];
  info.fileSubtype = f[10];
  info.fileDateMS = f[11];
  info.fileDateLS = f[12];
  return info;
}

std::vector<Translation> QueryTranslations(std::span<const uint8_t> block) {
  std::vector<Translation> list;
  std::span<const uint8_t> v;
  if (!QueryValue(block, "\\VarFileInfo\\Translation", &v, nullptr)) return list;
  // Each pair is four bytes, language first: 0A 0C E4 04 gives language 0x0C0A and code page
  // 0x04E4. Leftover bytes are ignored.
  for (size_t i = 0; i + 4 <= v.size(); i += 4) {
    list.push_back({U16At(v, i), U16At(v, i + 2)});
  }
  return list;
}

std::optional<std::string> QueryString(std::span<const uint8_t> block, const std::string& subBlock) {
  std::span<const uint8_t> v;
  if (!QueryValue(block, subBlock, &v, nullptr)) return std::nullopt;
  return Utf16LeToUtf8(v);
}

std::string Utf16LeToUtf8(std::span<const uint8_t> bytes) {
  std::string out;
  const size_t units = bytes.size() / 2;
  for (size_t i = 0; i < units; ++i) {
    uint32_t c = U16At(bytes, i * 2);
    if (c == 0) break;
    if (c >= 0xD800 && c <= 0xDBFF) {
      // At the end of the data, zero stands in for the missing unit and fails the low-surrogate
      // test.
      const uint32_t low = i + 1 < units ? U16At(bytes, (i + 1) * 2) : 0;
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra increment
        // consumes the second unit.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      } else {
        // The following unit is not consumed, so it is decoded on its own.
        c = 0xFFFD;
      }
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(&out, c);
  }
  return out;
}

std::u16string Utf8ToUtf16(const std::string& text) {
  std::u16string out;
  size_t i = 0;
  const size_t n = text.size();
  auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  while (i < n) {
    const uint8_t b = byte(i);
    // These defaults also serve stray continuation bytes and impossible lead bytes: one
    // replacement character, one byte forward.
    uint32_t cp = 0xFFFD;
    size_t len = 1;
    if (b < 0x80) {
      cp = b;
    } else if ((b & 0xE0) == 0xC0) {
      len = 2;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4;
    }
    if (len > 1) {
      bool ok = i + len <= n;
      // Keeps the payload bits of the lead byte: five, four or three for lengths two, three and
      // four.
      uint32_t v = b & (0xFF >> (len + 1));
      for (size_t k = 1; ok && k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) ok = false;
        v = (v << 6) | (byte(i + k) & 0x3F);
      }
      // Smallest code point allowed for each length, indexed by len. It rejects overlong forms: C0
      // 80 decodes to 0, below 0x80, and so becomes two replacement characters.
      static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
      if (ok && v >= kMin[len] && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
        cp = v;
      } else {
        len = 1;  // resynchronise on the next byte
      }
    }
    i += len;
    if (cp >= 0x10000) {
      // Splits into a surrogate pair: 0x1F600 leaves 0xF600, whose upper bits give D83D and lower
      // ten bits DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

}  // namespace qv::peversion
