// UUE (uuencode) texts: lines of a length character followed by four
// characters for every three bytes, each character a 6-bit value written as
// ' ' + value with '`' for zero. Passwords in the settings file are kept in
// this form; mail attachments use the framed form ("begin"/"end").
#pragma once

#include <string>
#include <string_view>

namespace qv {

// Encodes up to 45 bytes as one line (without a line break). An incomplete
// last group is padded with fill characters: '`' as the data module's
// encoder writes, ' ' as the configuration form's does.
std::string UUEncodeLine(std::string_view bytes, char fill = '`');

// Encodes any number of bytes: lines of 45 bytes joined by the separator
// (a text of up to 45 bytes is a single line); empty for no bytes. With an
// empty separator the lines follow each other on one line, the form a
// value of an ini file needs (a password of any length).
std::string UUEncode(std::string_view bytes, char fill = '`', std::string_view separator = "\r\n");

// Decodes lines as written above; "\r\n" and "\n" separate them and empty
// lines are skipped, and a full line (45 bytes) may be followed on the same
// line by the next one. Either fill character is read, and so is a last
// group whose trailing blanks were cut off (as an ini value is trimmed).
// Raises EConvertError on a character outside the alphabet or a line
// shorter than its length character announces.
std::string UUDecode(std::string_view text);

// The framed form of an attachment: "begin <mode> <name>", the data lines,
// a line holding the zero-length character and "end", each line ended by
// "\r\n".
std::string UUEncodeFile(std::string_view name, std::string_view bytes, std::string_view mode = "660");

struct UUEFile {
  std::string name;
  std::string mode;
  std::string bytes;
};
// Reads the first framed block of a text; raises EConvertError when there is
// none or it is malformed.
UUEFile UUDecodeFile(std::string_view text);

}  // namespace qv
