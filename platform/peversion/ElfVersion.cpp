/*
 * Carries version fields through an ELF program as text and turns them back into a version block.
 * ReadElfVersionBlock checks the file's identification bytes, picks the 32-bit or 64-bit layout
 * for FindSection, and passes the section's text through ParseVersionText to BuildVersionBlock.
 * VersionText writes the text that ParseVersionText reads. File access goes through FileReader,
 * which rejects ranges outside the file, so offsets taken from the headers need no separate check.
 */
#include "platform/peversion/ElfVersion.h"

#include <elf.h>

#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

namespace qv::peversion {

namespace {

std::string VersionString(const std::array<uint16_t, 4>& v) {
  return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
         std::to_string(v[3]);
}

// Missing parts stay 0 and parts after the fourth are ignored: "1.6" gives 1.6.0.0. from_chars
// leaves its target alone when a part is no number or exceeds 65535, so "1.x.3" gives 1.0.3.0.
std::array<uint16_t, 4> ParseVersion(std::string_view s) {
  std::array<uint16_t, 4> v{0, 0, 0, 0};
  for (size_t i = 0; i < 4 && !s.empty(); ++i) {
    const size_t dot = s.find('.');
    const std::string_view part = s.substr(0, dot);
    std::from_chars(part.data(), part.data() + part.size(), v[i]);
    s = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
  }
  return v;
}

uint32_t ParseNumber(std::string_view s, int base = 10) {
  uint32_t v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v, base);
  return v;
}

// Reads parts of a file without loading it whole (programs are large).
class FileReader {
 public:
  explicit FileReader(const std::string& path) : in_(path, std::ios::binary) {
    if (in_) {
      in_.seekg(0, std::ios::end);
      size_ = static_cast<uint64_t>(in_.tellg());
    }
  }
  bool ok() const { return static_cast<bool>(in_); }
  uint64_t size() const { return size_; }
  bool Read(uint64_t offset, void* out, uint64_t n) {
    // Subtracting after the first test avoids the overflow that offset + n could suffer. With a
    // size of 100, offset 96 and n 8, the 4 bytes left are too few and the read is refused.
    if (offset > size_ || size_ - offset < n) return false;
    // A failed earlier read leaves error bits set that would make the seek and the read fail too.
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    in_.read(static_cast<char*>(out), static_cast<std::streamsize>(n));
    return static_cast<uint64_t>(in_.gcount()) == n;
  }
  // Copies raw bytes into the structure without swapping, so T must be a plain structure in the
  // machine's own byte order.
  template <typename T>
  bool Read(uint64_t offset, T& out) {
    return Read(offset, &out, sizeof(T));
  }

 private:
  std::ifstream in_;
  uint64_t size_ = 0;
};

// Caps the two allocations whose sizes come from the file, the name table and the version text, at
// 1 MiB each.
constexpr uint64_t kMaxSectionText = 1 << 20;

template <typename Ehdr, typename Shdr>
std::optional<std::string> FindSection(FileReader& file) {
  Ehdr eh;
  // The entry size must match because the table is indexed in steps of sizeof(Shdr). The index
  // test also turns away a file with no sections, as no index is below 0.
  if (!file.Read(0, eh) || eh.e_shentsize != sizeof(Shdr) || eh.e_shstrndx >= eh.e_shnum)
    return std::nullopt;
  Shdr namesHdr;
  if (!file.Read(eh.e_shoff + uint64_t{eh.e_shstrndx} * sizeof(Shdr), namesHdr) ||
      namesHdr.sh_size > kMaxSectionText)
    return std::nullopt;
  std::string names(namesHdr.sh_size, '\0');
  if (!file.Read(namesHdr.sh_offset, names.data(), names.size())) return std::nullopt;
  for (uint32_t i = 0; i < eh.e_shnum; ++i) {
    Shdr sh;
    if (!file.Read(eh.e_shoff + uint64_t{i} * sizeof(Shdr), sh)) return std::nullopt;
    // sh_name is an offset into the name table; one beyond it names nothing, so that section is
    // passed over.
    if (sh.sh_name >= names.size()) continue;
    const size_t end = names.find('\0', sh.sh_name);
    // Compares the whole name up to its zero byte, so a longer name that merely begins with
    // ".qv_version" does not match.
    if (end == std::string::npos || names.compare(sh.sh_name, end - sh.sh_name, kElfVersionSection) != 0)
      continue;
    // A NOBITS section has no bytes in the file. The first section with the right name decides;
    // the search does not go on after an unusable one.
    if (sh.sh_type == SHT_NOBITS || sh.sh_size > kMaxSectionText) return std::nullopt;
    std::string text(sh.sh_size, '\0');
    if (!file.Read(sh.sh_offset, text.data(), text.size())) return std::nullopt;
    // Drops everything from the first zero byte on, so padding does not reach the parser.
    text.resize(strnlen(text.c_str(), text.size()));
    return text;
  }
  return std::nullopt;
}

}  // namespace

// Writes the first string table only, and leaves out the flags mask, OS, subtype and date; those
// take their defaults when the text is parsed again.
std::string VersionText(const VersionBlockFields& f) {
  std::string out = "FileVersion=" + VersionString(f.fileVersion) + "\n";
  out += "ProductVersion=" + VersionString(f.productVersion) + "\n";
  out += "FileFlags=" + std::to_string(f.fileFlags) + "\n";
  out += "FileType=" + std::to_string(f.fileType) + "\n";
  for (const auto& t : f.translations) out += "Translation=" + TranslationKey(t) + "\n";
  if (!f.stringTables.empty())
    for (const auto& [name, value] : f.stringTables.front().entries)
      out += "String=" + name + "=" + value + "\n";
  return out;
}

VersionBlockFields ParseVersionText(std::string_view text) {
  VersionBlockFields f;
  std::vector<std::pair<std::string, std::string>> entries;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    // Cuts at the first equals sign. "String=ProductName=QXPV" gives the key String, and the rest
    // is cut once more into ProductName and QXPV; further equals signs stay in the value.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "FileVersion") {
      f.fileVersion = ParseVersion(value);
    } else if (key == "ProductVersion") {
      f.productVersion = ParseVersion(value);
    } else if (key == "FileFlags") {
      f.fileFlags = ParseNumber(value);
    } else if (key == "FileType") {
      f.fileType = ParseNumber(value);
    } else if (key == "Translation" && value.size() == 8) {
      // The length test above guarantees both halves: "0C0A04E4" becomes language 0x0C0A and code
      // page 0x04E4.
      f.translations.push_back({static_cast<uint16_t>(ParseNumber(value.substr(0, 4), 16)),
                                static_cast<uint16_t>(ParseNumber(value.substr(4, 4), 16))});
    } else if (key == "String") {
      const size_t eq2 = value.find('=');
      if (eq2 != std::string_view::npos)
        entries.emplace_back(std::string(value.substr(0, eq2)), std::string(value.substr(eq2 + 1)));
    }
  }
  // The table's key needs the first translation, which may come after the strings, so the table is
  // added once all lines are read. The fallback only names the table; translations itself stays
  // empty.
  const Translation first = f.translations.empty() ? Translation{0x0000, 0x04B0} : f.translations.front();
  f.stringTables.push_back({TranslationKey(first), std::move(entries)});
  return f;
}

std::optional<std::vector<uint8_t>> ReadElfVersionBlock(const std::string& path) {
  FileReader file(path);
  unsigned char ident[EI_NIDENT];
  if (!file.ok() || !file.Read(0, ident, EI_NIDENT) || std::memcmp(ident, ELFMAG, SELFMAG) != 0 ||
      ident[EI_DATA] != ELFDATA2LSB)
    return std::nullopt;
  std::optional<std::string> text;
  if (ident[EI_CLASS] == ELFCLASS64)
    text = FindSection<Elf64_Ehdr, Elf64_Shdr>(file);
  else if (ident[EI_CLASS] == ELFCLASS32)
    text = FindSection<Elf32_Ehdr, Elf32_Shdr>(file);
  // No section gives nothing, whereas an empty section still gives a block, with zero versions.
  if (!text) return std::nullopt;
  return BuildVersionBlock(ParseVersionText(*text));
}

}  // namespace qv::peversion
