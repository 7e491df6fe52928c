/*
 * Serialises version fields into the nested, length-prefixed layout of a Windows VS_VERSIONINFO
 * resource, and keeps one such block for the running module. BuildVersionBlock appends to a single
 * buffer: creating a Node writes a header with a blank length, and its End fills that in. Nodes
 * must therefore be ended innermost first, before anything that follows them is written. The
 * registered block lives behind a mutex.
 */
#include "platform/peversion/VersionBlock.h"

#include <mutex>

namespace qv::peversion {

namespace {

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v & 0xFFFF));
  Put16(out, static_cast<uint16_t>(v >> 16));
}
void Set16(std::vector<uint8_t>& out, size_t at, size_t v) {
  out[at] = static_cast<uint8_t>(v & 0xFF);
  out[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}
void Align4(std::vector<uint8_t>& out, size_t base) {
  while ((out.size() - base) % 4 != 0) out.push_back(0);
}
// Writes UTF-16 code units and a closing zero, so an empty text still takes two bytes.
void PutText(std::vector<uint8_t>& out, const std::string& text) {
  for (char16_t c : Utf8ToUtf16(text)) Put16(out, static_cast<uint16_t>(c));
  Put16(out, 0);
}

// One node: header (length, value length, type), key, value, children; the
// length is patched once the children are in. Offsets are kept relative to
// `base` (the start of the block) so that alignment holds within the block.
class Node {
 public:
  Node(std::vector<uint8_t>& out, size_t base, const std::string& key, uint16_t valueLength,
       uint16_t type)
      : out_(out), base_(base), start_(out.size()) {
    Put16(out_, 0);
    Put16(out_, valueLength);
    Put16(out_, type);
    PutText(out_, key);
    Align4(out_, base_);
  }
  void End() {
    // Measured before the node's own padding, so that is left out, while padding after its
    // children is already in and counts. From an aligned start, name "A" with value "BC" takes 10
    // bytes, padded to 12, plus 6: the length is 18 and the next node starts at 20.
    Set16(out_, start_, out_.size() - start_);
    Align4(out_, base_);
  }

 private:
  std::vector<uint8_t>& out_;
  size_t base_;
  size_t start_;
};

// Version 1.6 becomes 0x00010006.
uint32_t Join(uint16_t high, uint16_t low) { return (uint32_t{high} << 16) | low; }

}  // namespace

std::vector<uint8_t> BuildVersionBlock(const VersionBlockFields& f) {
  std::vector<uint8_t> out;
  const size_t base = 0;
  // The value length must equal the bytes of the 13 words written below, 52 in all.
  Node root(out, base, "VS_VERSION_INFO", static_cast<uint16_t>(kFixedFileInfoSize), 0);
  Put32(out, kFixedFileInfoSignature);
  Put32(out, 0x00010000);
  Put32(out, Join(f.fileVersion[0], f.fileVersion[1]));
  Put32(out, Join(f.fileVersion[2], f.fileVersion[3]));
  Put32(out, Join(f.productVersion[0], f.productVersion[1]));
  Put32(out, Join(f.productVersion[2], f.productVersion[3]));
  Put32(out, f.fileFlagsMask);
  Put32(out, f.fileFlags);
  Put32(out, f.fileOS);
  Put32(out, f.fileType);
  Put32(out, f.fileSubtype);
  Put32(out, static_cast<uint32_t>(f.fileDate >> 32));
  Put32(out, static_cast<uint32_t>(f.fileDate & 0xFFFFFFFFu));
  Align4(out, base);

  if (!f.stringTables.empty()) {
    Node sfi(out, base, "StringFileInfo", 0, 1);
    for (const auto& table : f.stringTables) {
      Node st(out, base, table.key, 0, 1);
      for (const auto& [name, value] : table.entries) {
        // A string's value length counts UTF-16 units with the closing zero, not bytes: "QXPV"
        // gives 5.
        const size_t chars = Utf8ToUtf16(value).size() + 1;
        Node s(out, base, name, static_cast<uint16_t>(chars), 1);
        PutText(out, value);
        s.End();
      }
      st.End();
    }
    sfi.End();
  }
  if (!f.translations.empty()) {
    Node vfi(out, base, "VarFileInfo", 0, 1);
    // This value is binary, so its length is in bytes: two translations give 8.
    Node var(out, base, "Translation", static_cast<uint16_t>(4 * f.translations.size()), 0);
    for (const auto& t : f.translations) {
      Put16(out, t.language);
      Put16(out, t.codePage);
    }
    var.End();
    vfi.End();
  }
  root.End();
  // The root's length excludes the padding after its last child.
  return out;
}

namespace {
// A local static is built on first use, so a block may be registered even during the start-up of
// another source file.
std::mutex& ModuleMutex() {
  static std::mutex m;
  return m;
}
std::vector<uint8_t>& ModuleBlock() {
  static std::vector<uint8_t> block;
  return block;
}
}  // namespace

void RegisterModuleVersionBlock(std::vector<uint8_t> block) {
  std::lock_guard<std::mutex> lock(ModuleMutex());
  ModuleBlock() = std::move(block);
}

// Returns a copy made under the lock, so a later registration cannot change it. It is empty until
// a block has been registered.
std::vector<uint8_t> ModuleVersionBlock() {
  std::lock_guard<std::mutex> lock(ModuleMutex());
  return ModuleBlock();
}

}  // namespace qv::peversion
