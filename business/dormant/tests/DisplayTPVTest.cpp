// The pole display driven over a pseudo-terminal pair: the test holds the
// master side and reads the bytes the display writes to the slave side.
#include "business/dormant/DisplayTPV.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace qv::business::testing {
namespace {

namespace fs = std::filesystem;

// Owns the master descriptor of a pseudo-terminal and knows its slave only by name, so that the
// display opens the slave itself as it would a real port. If any setup step fails the name stays
// empty, which the fixture's SetUp turns into a test failure.
class Pty {
 public:
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
      // ptsname returns a pointer to static storage; assigning it to the string keeps a copy that
      // later calls cannot overwrite.
      slave_ = ptsname(master_);
    }
  }
  ~Pty() {
    if (master_ >= 0) close(master_);
  }
  const std::string& Slave() const { return slave_; }

  // Whatever arrives within the time (at least n bytes when they come).
  std::string Leer(size_t n, int ms = 2000) {
    std::string datos;
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (datos.size() < n && std::chrono::steady_clock::now() < fin) {
      pollfd p{master_, POLLIN, 0};
      // Waiting in slices of at most 50 ms lets the loop check the deadline again when nothing
      // arrives, so a silent display costs the full time but does not hang the test.
      if (poll(&p, 1, 50) <= 0) continue;
      char buf[256];
      const ssize_t r = read(master_, buf, sizeof buf);
      // A read may bring more than the n bytes asked for, and they are all kept, so surplus output
      // shows up in the comparison. A failed read adds nothing and the loop goes on until the
      // deadline.
      if (r > 0) datos.append(buf, static_cast<size_t>(r));
    }
    return datos;
  }

 private:
  int master_ = -1;
  std::string slave_;
};

class DisplayTPVTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char plantilla[] = "/tmp/qv-display-XXXXXX";
    ASSERT_NE(mkdtemp(plantilla), nullptr);
    carpeta_ = plantilla;
    ASSERT_FALSE(pty_.Slave().empty());
  }
  void TearDown() override { fs::remove_all(carpeta_); }

  // Returns the whole log with its line ends untouched. A log that was never created gives an
  // empty string, which is how the tests state that no failure was recorded.
  std::string Log() const {
    std::ifstream in(fs::path(carpeta_) / "display.log", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string carpeta_;
  Pty pty_;
};

// Builds the string byte by byte, so a zero byte is kept where a C string literal would end at it.
std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

TEST_F(DisplayTPVTest, EachOperationSendsItsBytes) {
  TDisplayTPV d(carpeta_);
  d.Port = pty_.Slave();
  d.InitPort();
  EXPECT_EQ(Log(), "");
  struct Caso {
    const char* nombre;
    std::function<void()> accion;
    std::string bytes;
  };
  // Escapes are decoded for Blink, where \41 becomes the byte 0x41, but not for Print. Times
  // travel as binary values: 23:59 gives 0x17 0x3B. Calls with arguments out of range expect no
  // bytes at all, as with hour 24, minute 60 or annunciator column 20, since those positions count
  // from zero.
  const std::vector<Caso> casos = {
      {"CursorRight", [&] { d.CursorRight(); }, B({0x09})},
      {"CursorUp", [&] { d.CursorUp(); }, B({0x1F, 0x0A})},
      {"CursorBottom", [&] { d.CursorBottom(); }, B({0x1F, 0x42})},
      {"Clear", [&] { d.Clear(); }, B({0x0C})},
      {"Initialize", [&] { d.Initialize(); }, B({0x1B, 0x40})},
      {"DisplayTimeContinuously", [&] { d.DisplayTimeContinuously(); }, B({0x1F, 0x55})},
      {"CursorPosition 5 2", [&] { d.CursorPosition(5, 2); }, B({0x1F, 0x24, 0x05, 0x02})},
      {"Blink", [&] { d.Blink("ab\\41"); }, B({0x1F, 0x45, 'a', 'b', 0x41})},
      {"DisplayTime 23:59", [&] { d.DisplayTime(23, 59); }, B({0x1F, 0x54, 0x17, 0x3B})},
      {"DisplayTime 24:00", [&] { d.DisplayTime(24, 0); }, ""},
      {"DisplayTime 12:60", [&] { d.DisplayTime(12, 60); }, ""},
      {"Annunciator 1 5", [&] { d.TurnAnunciatorONOFF(1, 5); }, B({0x1F, 0x23, 0x31, 0x35})},
      {"Annunciator row 2 of 2", [&] { d.TurnAnunciatorONOFF(2, 0); }, ""},
      {"Annunciator column 20 of 20", [&] { d.TurnAnunciatorONOFF(0, 20); }, ""},
      {"SetMode 1", [&] { d.SetMode('1'); }, B({0x04, 0x01, 0x4D, 0x31, 0x17})},
      {"SelectCharacterSet", [&] { d.SelectCharacterSet('2'); }, B({0x04, 0x01, 0x49, 0x32, 0x0F})},
      {"Print keeps backslashes and uses the OEM code page", [&] { d.Print("Año\\1 €"); },
       B({'A', 0xA4, 'o', '\\', '1', ' ', '?'})},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    c.accion();
    // A sentinel marks where this case's bytes end.
    d.Send("#");
    // Asking for one byte more than the case expects takes in the sentinel. For a case that must
    // send nothing, the first byte to arrive has to be the # itself.
    EXPECT_EQ(pty_.Leer(c.bytes.size() + 1), c.bytes + "#");
  }
  // Both placeholders in the mask are replaced, not just the first, so mode x yields x-x.
  d.SetSetModeMask("<MODE>-<MODE>");
  d.SetMode('x');
  EXPECT_EQ(pty_.Leer(3), "x-x");
  EXPECT_EQ(Log(), "");
}

TEST(DisplayTPVEscapesTest, HexDigitsAndEscapes) {
  struct Caso {
    std::string texto;
    std::string bytes;
  };
  // An escape takes at most two hex digits: \1FB is the byte 0x1F followed by a plain B. With one
  // digit it uses that one, and with none it yields a single zero byte, the Z of \GZ being
  // consumed too.
  const std::vector<Caso> casos = {
      {"\\1FB", B({0x1F, 'B'})},
      {"x\\4", B({'x', 0x04})},
      {"\\GZ", B({0x00})},
      {"\\", B({0x00})},
      {"\\ff\\0A", B({0xFF, 0x0A})},
      {"plain", "plain"},
  };
  for (const Caso& c : casos) EXPECT_EQ(TDisplayTPV::ASCIITOHEX(c.texto), c.bytes) << c.texto;
  EXPECT_EQ(TDisplayTPV::HexToInt("1F"), 0x1Fu);
  // Only the first four digits count, so the fifth is dropped instead of shifting the value.
  EXPECT_EQ(TDisplayTPV::HexToInt("12345"), 0x1234u);
  EXPECT_EQ(TDisplayTPV::HexToInt(":"), 0x0Au);  // 58: its low four bits
  EXPECT_EQ(TDisplayTPV::HexToInt("G1"), 0u);

  // Starting from a zeroed structure means that the flags checked below can only have been set by
  // the call.
  termios t{};
  EXPECT_TRUE(AplicarModoSerie("baud=9600 parity=N data=8 stop=1", t));
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
  // Each text has a single defect: an unsupported value for one of the four keys, an unknown key,
  // or no setting at all.
  for (const char* malo : {"baud=9601", "parity=X", "data=9", "stop=1.5", "velocidad=9600", ""}) {
    termios m{};
    EXPECT_FALSE(AplicarModoSerie(malo, m)) << malo;
  }
}

TEST_F(DisplayTPVTest, CommandsComeFromDecIniWithTheDefaultsForMissingKeys) {
  {
    // The stream lives in its own block so that the file is flushed and closed before the
    // display's constructor reads it.
    std::ofstream ini(fs::path(carpeta_) / "DEC.ini");
    ini << "[Commands]\nCursorRight=\\1B\\5B\\43\n";
  }
  TDisplayTPV d(carpeta_);
  // The commands are held as escaped text and become bytes only when sent: the three escapes here
  // plus the default \08 make the four bytes read below.
  EXPECT_EQ(d.Comandos().CursorRight, "\\1B\\5B\\43");
  EXPECT_EQ(d.Comandos().CursorLeft, "\\08");
  d.Port = pty_.Slave();
  d.InitPort();
  d.CursorRight();
  d.CursorLeft();
  EXPECT_EQ(pty_.Leer(4), B({0x1B, 0x5B, 0x43, 0x08}));
}

// Failures are logged as "time | message" (with " | code" for sends);
// nothing reaches the caller.
TEST_F(DisplayTPVTest, FailuresAreLoggedWithTheirMessages) {
  struct Caso {
    const char* nombre;
    std::string puerto;
    bool iniciar;
    std::string esperado;
  };
  const std::string fichero = (fs::path(carpeta_) / "no-es-un-puerto").string();
  { std::ofstream(fichero) << "x"; }
  const std::vector<Caso> casos = {
      {"missing device", carpeta_ + "/no-existe", true, " | Error abriendo puerto\r\n"},
      // A regular file is no port: refused, and nothing is written into it.
      {"regular file", fichero, true, " | Error abriendo puerto\r\n"},
      {"empty name", "", true, " | Error abriendo puerto\r\n"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Starting without a log makes the comparisons below cover exactly one line, the one written
    // by this case.
    fs::remove(fs::path(carpeta_) / "display.log");
    TDisplayTPV d(carpeta_);
    d.Port = c.puerto;
    d.InitPort();
    const std::string log = Log();
    // The time stamp takes 19 characters, with a slash at index 2 and a colon at index 13. The
    // size is asserted first because substr throws when its start lies past the end.
    ASSERT_GE(log.size(), 19u);
    EXPECT_EQ(log.substr(19), c.esperado);
    EXPECT_EQ(log[2], '/');
    EXPECT_EQ(log[13], ':');
    fs::remove(fs::path(carpeta_) / "display.log");
    d.Clear();
    EXPECT_EQ(Log().substr(19), " | Error, el puerto no está abierto | 9\r\n");
  }
  std::ifstream in(fichero);
  std::string contenido;
  std::getline(in, contenido);
  EXPECT_EQ(contenido, "x");

  fs::remove(fs::path(carpeta_) / "display.log");
  // A display whose InitPort was never called reports a different message from one whose port
  // failed to open.
  TDisplayTPV nunca(carpeta_);
  nunca.Clear();
  EXPECT_EQ(Log().substr(19), " | Error enviando datos al puerto | 9\r\n");
}

// The port is held exclusively: a second display on the same device fails
// to open it while the first holds it.
TEST_F(DisplayTPVTest, ThePortIsExclusive) {
  TDisplayTPV primero(carpeta_);
  primero.Port = pty_.Slave();
  primero.InitPort();
  TDisplayTPV segundo(carpeta_);
  segundo.Port = pty_.Slave();
  segundo.InitPort();
  EXPECT_NE(Log().find("Error abriendo puerto"), std::string::npos);
  // The refused second open must not disturb the first display, which still sends its bytes.
  primero.Clear();
  EXPECT_EQ(pty_.Leer(1), B({0x0C}));
}

// The log is appended to, not read and rewritten, and kept below its cap;
// a log that cannot be written does not fail the caller.
TEST_F(DisplayTPVTest, TheLogIsAppendedBelowItsCapAndItsFailuresAreSwallowed) {
  const fs::path log = fs::path(carpeta_) / "display.log";
  TDisplayTPV d(carpeta_);
  d.Port = carpeta_ + "/no-existe";
  d.InitPort();
  const auto uno = fs::file_size(log);
  // Each failed Clear logs a line of about 60 bytes, so 5000 of them come to some 300 kB, enough
  // to pass the cap and make the log roll over to the .old file.
  for (int i = 0; i < 5000; ++i) d.Clear();
  EXPECT_LE(fs::file_size(log), TDisplayTPV::kTamanoMaximoLog);
  ASSERT_TRUE(fs::exists(fs::path(log.string() + ".old")));
  EXPECT_LE(fs::file_size(log.string() + ".old"), TDisplayTPV::kTamanoMaximoLog);
  EXPECT_GT(uno, 0u);

  fs::remove(log);
  fs::remove(fs::path(log.string() + ".old"));
  // A directory under the log's name makes opening it for writing fail, whatever the permissions
  // of the user running the test.
  fs::create_directory(log);  // a folder where the log should be
  EXPECT_NO_THROW(d.Clear());
  EXPECT_NO_THROW(d.InitPort());
}

}  // namespace
}  // namespace qv::business::testing
