#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/runtime/Exception.h"
#include "platform/runtime/UUE.h"

namespace qv {
namespace {

TEST(UUETest, KnownLines) {
  struct Case {
    std::string bytes;
    char fill;
    const char* line;
  };
  const Case cases[] = {
      {"Cat", '`', "#0V%T"},
      {"a", '`', "!80``"},
      {"a", ' ', "!80  "},
      {"ab", '`', "\"86(`"},
      {std::string(3, '\0'), '`', "#````"},
      {"", '`', "`"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UUEncodeLine(c.bytes, c.fill), c.line);
    EXPECT_EQ(UUDecode(c.line), c.bytes) << c.line;
  }
  EXPECT_EQ(UUEncode(""), "");
}

TEST(UUETest, StoredPasswordsDecodeWhateverTheirFill) {
  // A value written with blank fill loses its trailing blanks in the ini
  // file; what is left still decodes.
  for (const std::string password : {"s", "se", "sec", "secreto", "contraseña 1234"}) {
    const std::string blank = UUEncode(password, ' ');
    std::string trimmed = blank;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    EXPECT_EQ(UUDecode(trimmed), password);
    EXPECT_EQ(UUDecode(UUEncode(password)), password);
    EXPECT_EQ(UUEncode(password).find('\r'), std::string::npos);
  }
}

TEST(UUETest, LongTextsOnOneLine) {
  // Passwords of any length are kept as one value of the settings file: the
  // lines follow each other without a break, and the trailing blanks of the
  // fill may be cut off as an ini value is trimmed.
  for (size_t len : {44u, 45u, 46u, 69u, 90u, 91u, 200u}) {
    std::string password;
    for (size_t i = 0; i < len; ++i) password += static_cast<char>('!' + i % 90);
    for (char fill : {'`', ' '}) {
      std::string text = UUEncode(password, fill, "");
      EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
      EXPECT_EQ(text, [&] {
        std::string joined = UUEncode(password, fill);
        std::string out;
        for (char c : joined)
          if (c != '\r' && c != '\n') out += c;
        return out;
      }());
      while (!text.empty() && text.back() == ' ') text.pop_back();
      EXPECT_EQ(UUDecode(text), password) << len;
    }
  }
  const std::string utf8 = "clave-ñandú-€-" + std::string(60, 'x');
  EXPECT_EQ(UUDecode(UUEncode(utf8, ' ', "")), utf8);
  // Text after a line that is not full is not read (as before).
  EXPECT_EQ(UUDecode("#0V%T#0V%T"), "Cat");
}

TEST(UUETest, BinaryRoundTrips) {
  std::mt19937 rng(42);
  for (size_t len : {0u, 1u, 2u, 3u, 44u, 45u, 46u, 90u, 91u, 256u, 1000u}) {
    std::string bytes(len, '\0');
    for (char& c : bytes) c = static_cast<char>(rng() & 0xFF);
    if (len == 256) {
      for (size_t i = 0; i < len; ++i) bytes[i] = static_cast<char>(i);
    }
    for (char fill : {'`', ' '}) {
      const std::string text = UUEncode(bytes, fill);
      EXPECT_EQ(UUDecode(text), bytes) << len;
      // 45 bytes a line, 61 characters for a full one.
      const size_t lines = (len + 44) / 45;
      EXPECT_EQ(text.size(), len == 0 ? 0 : (lines - 1) * 63 + 1 + (((len - 1) % 45) / 3 + 1) * 4);
    }
    const UUEFile file = UUDecodeFile(UUEncodeFile("foto.jpg", bytes));
    EXPECT_EQ(file.name, "foto.jpg");
    EXPECT_EQ(file.mode, "660");
    EXPECT_EQ(file.bytes, bytes);
  }
}

TEST(UUETest, Framing) {
  EXPECT_EQ(UUEncodeFile("a b.txt", "Cat", "644"), "begin 644 a b.txt\r\n#0V%T\r\n`\r\nend\r\n");
  const UUEFile f = UUDecodeFile("From: x\n\nbegin 644 a b.txt\n#0V%T\n`\nend\ntrailing\n");
  EXPECT_EQ(f.name, "a b.txt");
  EXPECT_EQ(f.mode, "644");
  EXPECT_EQ(f.bytes, "Cat");
  EXPECT_EQ(UUDecodeFile("begin 600 x\r\n#0V%T\r\nend\r\n").bytes, "Cat");
  const char* broken[] = {"no block here", "begin 644 x\n#0V%T\n", "begin 6a4 x\n`\nend\n",
                          "begin 644\n`\nend\n", "begin 644 x\n`\ntrailing\n"};
  for (const char* text : broken) EXPECT_THROW(UUDecodeFile(text), EConvertError) << text;
}

TEST(UUETest, MalformedTextRaises) {
  const char* bad[] = {"!~~~", "#0V", "M", "!8\x7f"};
  for (const char* text : bad) EXPECT_THROW(UUDecode(text), EConvertError) << text;
  EXPECT_THROW(UUEncodeLine(std::string(46, 'x')), EConvertError);
}

}  // namespace
}  // namespace qv
