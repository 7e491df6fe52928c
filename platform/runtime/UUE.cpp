/*
 * Converts bytes to and from uuencoded text, either as bare lines or as a block with a "begin"
 * header and an "end" line. Each encoded line starts with a character giving its byte count,
 * followed by groups of four characters for three bytes: "Cat" becomes "#0V%T". Both encoders
 * build on UUEncodeLine and both decoders on Lines and DecodeLineInto. Malformed input raises
 * EConvertError, so no partial result is returned.
 */
#include "platform/runtime/UUE.h"

#include <vector>

#include "platform/runtime/Exception.h"

namespace qv {
namespace {

constexpr size_t kLineBytes = 45;

// Takes 0..63. Zero is written as a backquote instead of a blank; 1 gives '!' and 63 gives '_'.
char EncodeChar(unsigned v) { return v == 0 ? '`' : static_cast<char>(' ' + v); }

unsigned DecodeChar(char c) {
  if (c < ' ' || c > '`') throw EConvertError("Texto codificado UUE no válido");
  // The mask makes the backquote (64) zero, the same as a blank, so both ways of writing zero are
  // read.
  return static_cast<unsigned>(c - ' ') & 0x3F;
}

// The views point into text, which must outlive them. A text ending in '\n' gives a last empty
// line, and an empty text gives one empty line.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Decodes the line at the start of text and returns the characters it took.
size_t DecodeLineInto(std::string_view line, std::string& out) {
  const size_t length = DecodeChar(line[0]);
  const std::string_view data = line.substr(1);
  // Rounds length * 4 / 3 up, the fewest characters that hold the bytes: 1 byte needs 2 and 2 need
  // 3. Missing fill characters are thus accepted and read as zero by the lookup below.
  if (data.size() < (length * 4 + 2) / 3) throw EConvertError("Texto codificado UUE no válido");
  auto at = [&](size_t i) { return i < data.size() ? DecodeChar(data[i]) : 0u; };
  size_t produced = 0;
  for (size_t g = 0; produced < length; g += 4) {
    const unsigned a = at(g), b = at(g + 1), c = at(g + 2), d = at(g + 3);
    const unsigned char bytes[3] = {static_cast<unsigned char>((a << 2) | (b >> 4)),
                                    static_cast<unsigned char>(((b & 0xF) << 4) | (c >> 2)),
                                    static_cast<unsigned char>(((c & 0x3) << 6) | d)};
    // The count stops the last group early, so bytes made from fill characters are dropped.
    for (int k = 0; k < 3 && produced < length; ++k, ++produced) {
      out.push_back(static_cast<char>(bytes[k]));
    }
  }
  // Counts whole groups, fill included: 45 bytes take 1 + 60 = 61 characters. The result can
  // exceed the line's size when the fill is missing, which the caller checks before cutting.
  return 1 + (length + 2) / 3 * 4;
}

// A line, or full lines written back to back and a last one.
void DecodeJoinedInto(std::string_view line, std::string& out) {
  while (!line.empty()) {
    // Only a full line can have another joined to it; whatever follows a shorter one is ignored.
    const bool full = DecodeChar(line[0]) == kLineBytes;
    const size_t used = DecodeLineInto(line, out);
    if (!full || used >= line.size()) return;
    line.remove_prefix(used);
  }
}

}  // namespace

std::string UUEncodeLine(std::string_view bytes, char fill) {
  if (bytes.size() > kLineBytes) throw EConvertError("Una línea UUE admite como máximo 45 bytes");
  std::string out(1, EncodeChar(static_cast<unsigned>(bytes.size())));
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // The last group may hold one or two bytes; the missing ones count as zero bits and their
    // characters become fill. For the single byte "A" the line is "!00" and two fills. UUDecode
    // reads the fill through DecodeChar, so it must lie between a blank and a backquote.
    const size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
    const unsigned b0 = static_cast<unsigned char>(bytes[i]);
    const unsigned b1 = n > 1 ? static_cast<unsigned char>(bytes[i + 1]) : 0u;
    const unsigned b2 = n > 2 ? static_cast<unsigned char>(bytes[i + 2]) : 0u;
    out.push_back(EncodeChar(b0 >> 2));
    out.push_back(EncodeChar(((b0 & 0x3) << 4) | (b1 >> 4)));
    out.push_back(n > 1 ? EncodeChar(((b1 & 0xF) << 2) | (b2 >> 6)) : fill);
    out.push_back(n > 2 ? EncodeChar(b2 & 0x3F) : fill);
  }
  return out;
}

std::string UUEncode(std::string_view bytes, char fill, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += kLineBytes) {
    // The separator goes between lines only. With an empty one, 100 bytes give lines of 61, 61 and
    // 17 characters back to back, which DecodeJoinedInto takes apart again.
    if (i > 0) out += separator;
    out += UUEncodeLine(bytes.substr(i, kLineBytes), fill);
  }
  return out;
}

std::string UUDecode(std::string_view text) {
  std::string out;
  for (std::string_view line : Lines(text)) {
    if (!line.empty()) DecodeJoinedInto(line, out);
  }
  return out;
}

std::string UUEncodeFile(std::string_view name, std::string_view bytes, std::string_view mode) {
  std::string out = "begin " + std::string(mode) + " " + std::string(name) + "\r\n";
  for (size_t i = 0; i < bytes.size(); i += kLineBytes) {
    out += UUEncodeLine(bytes.substr(i, kLineBytes)) + "\r\n";
  }
  out += "`\r\nend\r\n";
  return out;
}

UUEFile UUDecodeFile(std::string_view text) {
  const std::vector<std::string_view> lines = Lines(text);
  size_t i = 0;
  while (i < lines.size() && lines[i].substr(0, 6) != "begin ") ++i;
  if (i == lines.size()) throw EConvertError("No se ha encontrado ningún bloque UUE");
  UUEFile file;
  const std::string_view header = lines[i].substr(6);
  // Only the first blank splits the header, so "644 a b.txt" gives the mode "644" and the name "a
  // b.txt".
  const size_t blank = header.find(' ');
  if (blank == std::string_view::npos || blank == 0) throw EConvertError("Cabecera UUE no válida");
  file.mode = std::string(header.substr(0, blank));
  for (char c : file.mode) {
    if (c < '0' || c > '7') throw EConvertError("Cabecera UUE no válida");
  }
  file.name = std::string(header.substr(blank + 1));
  for (++i; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    // Must come before the decoding: 'e' lies above the backquote, and DecodeChar would raise an
    // error on it.
    if (line == "end") return file;
    if (line.empty()) continue;
    if (DecodeChar(line[0]) == 0) {
      // The zero-length line: only "end" may follow.
      for (++i; i < lines.size() && lines[i].empty(); ++i) {
      }
      if (i < lines.size() && lines[i] == "end") return file;
      throw EConvertError("Bloque UUE sin su línea final");
    }
    DecodeLineInto(line, file.bytes);
  }
  throw EConvertError("Bloque UUE sin su línea final");
}

}  // namespace qv
