#include "standins/erp/VersionInfoWriter.h"

#include <stdexcept>

namespace qv::erp_standin {
namespace {

class Bytes {
 public:
  void U16(uint16_t v) {
    b_.push_back(static_cast<uint8_t>(v));
    b_.push_back(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void U64(uint64_t v) {
    U32(static_cast<uint32_t>(v));
    U32(static_cast<uint32_t>(v >> 32));
  }
  void Raw(const std::vector<uint8_t>& v) { b_.insert(b_.end(), v.begin(), v.end()); }
  void Text(const std::string& s, size_t width) {  // fixed-width, zero padded
    for (size_t i = 0; i < width; ++i) b_.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
  }
  void Zeros(size_t n) { b_.insert(b_.end(), n, 0); }
  void PadTo(size_t alignment) {
    while (b_.size() % alignment != 0) b_.push_back(0);
  }
  void Put16(size_t at, uint16_t v) {
    b_[at] = static_cast<uint8_t>(v);
    b_[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  void Put32(size_t at, uint32_t v) {
    Put16(at, static_cast<uint16_t>(v));
    Put16(at + 2, static_cast<uint16_t>(v >> 16));
  }
  size_t Size() const { return b_.size(); }
  std::vector<uint8_t>& Data() { return b_; }

 private:
  std::vector<uint8_t> b_;
};

}  // namespace

std::vector<uint8_t> BuildProgramImage(const std::vector<uint8_t>& versionBlock, uint16_t language,
                                       PeFormat format) {
  constexpr uint32_t kFileAlignment = 0x200;
  constexpr uint32_t kSectionAlignment = 0x1000;
  constexpr uint32_t kRsrcRva = 0x1000;
  constexpr uint32_t kPeOffset = 0x80;
  const bool plus = format == PeFormat::Pe32Plus;
  const uint16_t optionalSize = plus ? 240 : 224;

  // The .rsrc section: three directory levels (type, name, language), one
  // data entry, then the version block.
  Bytes rsrc;
  auto directory = [&rsrc](uint32_t id, uint32_t target) {
    rsrc.U32(0);  // characteristics
    rsrc.U32(0);  // time stamp
    rsrc.U16(0);  // major version
    rsrc.U16(0);  // minor version
    rsrc.U16(0);  // named entries
    rsrc.U16(1);  // id entries
    rsrc.U32(id);
    rsrc.U32(target);
  };
  directory(16, 0x80000000u | 24);  // RT_VERSION -> name directory
  directory(1, 0x80000000u | 48);   // name 1 -> language directory
  directory(language, 72);          // language -> data entry
  const uint32_t dataOffset = 72 + 16;
  rsrc.U32(kRsrcRva + dataOffset);
  rsrc.U32(static_cast<uint32_t>(versionBlock.size()));
  rsrc.U32(0);  // code page
  rsrc.U32(0);  // reserved
  rsrc.Raw(versionBlock);
  const uint32_t rsrcSize = static_cast<uint32_t>(rsrc.Size());
  rsrc.PadTo(kFileAlignment);
  const uint32_t rsrcRawSize = static_cast<uint32_t>(rsrc.Size());
  const uint32_t imageSize = kRsrcRva + ((rsrcSize + kSectionAlignment - 1) / kSectionAlignment) * kSectionAlignment;

  Bytes pe;
  // DOS header with a stub that only says it needs Windows.
  pe.U16(0x5A4D);  // "MZ"
  pe.U16(0x90);    // bytes on the last page
  pe.U16(3);       // pages
  pe.U16(0);       // relocations
  pe.U16(4);       // header paragraphs
  pe.U16(0);
  pe.U16(0xFFFF);
  pe.U16(0);       // ss
  pe.U16(0xB8);    // sp
  pe.U16(0);       // checksum
  pe.U16(0);       // ip
  pe.U16(0);       // cs
  pe.U16(0x40);    // relocation table
  pe.U16(0);       // overlay
  pe.Zeros(0x3C - pe.Size());
  pe.U32(kPeOffset);
  const std::vector<uint8_t> stub = {0x0E, 0x1F, 0xBA, 0x0E, 0x00, 0xB4, 0x09, 0xCD, 0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21};
  pe.Raw(stub);
  pe.Text("This program cannot be run in DOS mode.\r\r\n$", 40);
  pe.Zeros(kPeOffset - pe.Size());

  pe.U32(0x00004550);  // "PE\0\0"
  // COFF header.
  pe.U16(plus ? 0x8664 : 0x014C);
  pe.U16(1);  // sections
  pe.U32(0);  // time stamp
  pe.U32(0);  // symbol table
  pe.U32(0);  // symbols
  pe.U16(optionalSize);
  pe.U16(plus ? 0x0023 : 0x0103);  // executable image without relocations; large address aware or 32-bit machine
  // Optional header.
  pe.U16(plus ? 0x20B : 0x10B);
  pe.U16(0x000E);  // linker version 14.0
  pe.U32(0);       // size of code
  pe.U32(rsrcRawSize);  // size of initialised data
  pe.U32(0);       // size of uninitialised data
  pe.U32(0);       // entry point: none, the image holds no code
  pe.U32(0);       // base of code
  if (plus) {
    pe.U64(0x140000000ull);
  } else {
    pe.U32(0);            // base of data
    pe.U32(0x00400000);   // image base
  }
  pe.U32(kSectionAlignment);
  pe.U32(kFileAlignment);
  pe.U16(6);  // operating system 6.0
  pe.U16(0);
  pe.U16(0);  // image version
  pe.U16(0);
  pe.U16(6);  // subsystem 6.0
  pe.U16(0);
  pe.U32(0);  // Win32 version
  pe.U32(imageSize);
  pe.U32(kFileAlignment);  // size of headers
  pe.U32(0);               // checksum
  pe.U16(2);               // Windows GUI subsystem
  pe.U16(0x8100);  // DLL characteristics: NX compatible, terminal-server aware
  if (plus) {
    pe.U64(0x100000);
    pe.U64(0x1000);
    pe.U64(0x100000);
    pe.U64(0x1000);
  } else {
    pe.U32(0x100000);  // stack reserve
    pe.U32(0x1000);    // stack commit
    pe.U32(0x100000);  // heap reserve
    pe.U32(0x1000);    // heap commit
  }
  pe.U32(0);   // loader flags
  pe.U32(16);  // data directories
  for (uint32_t i = 0; i < 16; ++i) {
    if (i == 2) {
      pe.U32(kRsrcRva);
      pe.U32(rsrcSize);
    } else {
      pe.U32(0);
      pe.U32(0);
    }
  }
  // Section table.
  pe.Text(".rsrc", 8);
  pe.U32(rsrcSize);       // virtual size
  pe.U32(kRsrcRva);       // virtual address
  pe.U32(rsrcRawSize);    // size of raw data
  pe.U32(kFileAlignment); // pointer to raw data
  pe.U32(0);              // relocations
  pe.U32(0);              // line numbers
  pe.U16(0);
  pe.U16(0);
  pe.U32(0x40000040);     // initialised data, readable
  pe.Zeros(kFileAlignment - pe.Size());
  pe.Raw(rsrc.Data());
  return std::move(pe.Data());
}

}  // namespace qv::erp_standin
