/*
 * Drives a character customer display on a serial device, reading its control sequences from an
 * ini file. InitPort has to succeed before anything can be sent, and the descriptor and port state
 * it leaves decide what Send does. Commands pass as escaped text through EnviarComando, which
 * turns them into bytes and hands them to Send, while Print converts UTF-8 to the display's code
 * page and calls Send directly. InitPort and Send catch their own port errors and pass them to
 * Registrar, so a caller learns of a failure only from the log.
 */
#include "business/dormant/DisplayTPV.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/IniFile.h"

namespace qv::business {

namespace {

constexpr const char* kSeccion = "Commands";
constexpr const char* kModoPuerto = "baud=9600 parity=N data=8 stop=1";

// The 19 commands with their keys, in their order.
std::vector<std::pair<const char*, std::string TESCCommands::*>> Claves() {
  // Each key is paired with a pointer to its member, so reading and writing walk the same table
  // and cannot disagree on a key.
  return {
      {"CursorRight", &TESCCommands::CursorRight},
      {"CursorLeft", &TESCCommands::CursorLeft},
      {"CursorUp", &TESCCommands::CursorUp},
      {"CursorDown", &TESCCommands::CursorDown},
      {"CursorMostRight", &TESCCommands::CursorMostRight},
      {"CursorMostLeft", &TESCCommands::CursorMostLeft},
      {"CursorHome", &TESCCommands::CursorHome},
      {"CursorBottom", &TESCCommands::CursorBottom},
      {"CursorPosition", &TESCCommands::CursorPosition},
      {"Clear", &TESCCommands::Clear},
      {"ClearCursorLine", &TESCCommands::ClearCursorLine},
      {"Blink", &TESCCommands::Blink},
      {"Initialize", &TESCCommands::Initialize},
      {"SelectOverwriteMode", &TESCCommands::SelectOverwriteMode},
      {"SelectVerticalScrollMode", &TESCCommands::SelectVerticalScrollMode},
      {"SelectHorizontalScrollMode", &TESCCommands::SelectHorizontalScrollMode},
      {"SelfTest", &TESCCommands::SelfTest},
      {"DisplayTime", &TESCCommands::DisplayTime},
      {"DisplayTimeContinuously", &TESCCommands::DisplayTimeContinuously},
  };
}

// The failure of a port operation, with the error code of the system.
class EPuerto : public qv::Exception {
 public:
  // Send reads the code back to log it after the message; InitPort catches the base class and logs
  // the message alone.
  EPuerto(const std::string& mensaje, int codigo) : qv::Exception(mensaje), codigo_(codigo) {}
  int Codigo() const { return codigo_; }

 private:
  int codigo_;
};

std::string Hora() { return qv::FormatDateTime("dd/mm/yyyy hh:nn:ss", qv::Now()); }

}  // namespace

// ---- TESCCommands ----

TESCCommands::TESCCommands() = default;
TESCCommands::~TESCCommands() = default;

void TESCCommands::ReadIniFile() {
  if (Ini == nullptr) return;
  for (const auto& [clave, campo] : Claves()) this->*campo = Ini->ReadString(kSeccion, clave, this->*campo);
}

void TESCCommands::WriteIniFile() {
  if (Ini == nullptr) return;
  for (const auto& [clave, campo] : Claves()) Ini->WriteString(kSeccion, clave, this->*campo);
}

// ---- Serial mode ----

bool AplicarModoSerie(const std::string& modo, termios& t) {
  static const std::map<std::string, speed_t> kVelocidades = {
      {"110", B110},     {"300", B300},     {"600", B600},       {"1200", B1200},
      {"2400", B2400},   {"4800", B4800},   {"9600", B9600},     {"19200", B19200},
      {"38400", B38400}, {"57600", B57600}, {"115200", B115200},
  };
  // Raw mode goes first because it also sets 8 data bits and no parity, which the pairs below may
  // override. It turns output processing off too, so a control byte such as 0x0A leaves unchanged.
  cfmakeraw(&t);
  // CLOCAL ignores the modem control lines, so a display that does not drive carrier detect can
  // still be written to.
  t.c_cflag |= CLOCAL | CREAD;
  std::istringstream in(modo);
  std::string par;
  bool alguno = false;
  while (in >> par) {
    const auto igual = par.find('=');
    if (igual == std::string::npos) return false;
    std::string clave = par.substr(0, igual);
    const std::string valor = par.substr(igual + 1);
    for (char& c : clave) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (clave == "baud") {
      const auto v = kVelocidades.find(valor);
      if (v == kVelocidades.end()) return false;
      cfsetispeed(&t, v->second);
      cfsetospeed(&t, v->second);
    } else if (clave == "parity") {
      // Both bits are cleared first so that a repeated pair replaces the earlier one; PARENB alone
      // means even parity, with PARODD odd.
      t.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD);
      if (valor == "E" || valor == "e") {
        t.c_cflag |= PARENB;
      } else if (valor == "O" || valor == "o") {
        t.c_cflag |= PARENB | PARODD;
      } else if (valor != "N" && valor != "n") {
        return false;
      }
    } else if (clave == "data") {
      static const std::map<std::string, tcflag_t> kBits = {
          {"5", CS5}, {"6", CS6}, {"7", CS7}, {"8", CS8}};
      const auto b = kBits.find(valor);
      if (b == kBits.end()) return false;
      // The width is a field of several bits, so the old value is masked out first. On Linux, CS7
      // merely OR-ed onto the CS8 left by raw mode would still read as CS8.
      t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | b->second;
    } else if (clave == "stop") {
      if (valor == "1") {
        t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
      } else if (valor == "2") {
        t.c_cflag |= CSTOPB;
      } else {
        return false;
      }
    } else {
      return false;
    }
    alguno = true;
  }
  // An empty or blank text is refused as well. Pairs are applied as they are read, so a false
  // result can leave t partly changed.
  return alguno;
}

// ---- TDisplayTPV ----

TDisplayTPV::TDisplayTPV(std::string carpetaDatos)
    : carpetaDatos_(std::move(carpetaDatos)),
      modeMask_(std::string("\x04\x01") + "M<MODE>\x17"),
      comandos_(std::make_unique<TESCCommands>()),
      ini_(std::make_unique<qv::IniFile>(
          (std::filesystem::path(carpetaDatos_) / "DEC.ini").string())) {
  comandos_->Ini = ini_.get();
  comandos_->ReadIniFile();
}

TDisplayTPV::~TDisplayTPV() {
  // ini_ is declared after comandos_ and is therefore destroyed first; the borrowed pointer is
  // dropped before that happens.
  comandos_->Ini = nullptr;
  CerrarPuerto();
}

void TDisplayTPV::CerrarPuerto() {
  if (fd_ >= 0) {
    // The lock belongs to the open file description, so a copy of the descriptor in a forked child
    // would keep it held after a mere close.
    flock(fd_, LOCK_UN);
    ::close(fd_);
  }
  fd_ = -1;
}

std::string TDisplayTPV::RutaLog() const {
  return (std::filesystem::path(carpetaDatos_) / "display.log").string();
}

void TDisplayTPV::InitPort() {
  try {
    // The old descriptor must go first: its lock and exclusive mode would otherwise stand in the
    // way of reopening the same device.
    CerrarPuerto();
    // Set before the attempt, so that every failure to open leaves the state in which Send refuses
    // to write.
    estado_ = EstadoPuerto::Invalido;
    const int fd = ::open(Port.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw EPuerto("Error abriendo puerto", errno);
    struct stat st {};
    // Only a character device is a port: a path to a regular file or a
    // folder is refused, and the port is held exclusively.
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || flock(fd, LOCK_EX | LOCK_NB) != 0) {
      // Taken before close, which can overwrite errno.
      const int codigo = errno;
      ::close(fd);
      throw EPuerto("Error abriendo puerto", codigo);
    }
    // flock binds only programs that also ask for the lock; this makes the terminal driver itself
    // refuse further opens by unprivileged processes.
    ioctl(fd, TIOCEXCL);
    fd_ = fd;
    estado_ = EstadoPuerto::Abierto;
    // The settings are built from zeros, not read from the device, so they do not depend on what
    // an earlier user of the port left there.
    termios t {};
    if (!AplicarModoSerie(kModoPuerto, t)) throw EPuerto("Error configurando puerto", EINVAL);
    tcsetattr(fd_, TCSANOW, &t);  // as the settings of a device allow
  } catch (const qv::Exception& e) {
    Registrar(Hora() + " | " + e.Message());
  }
}

void TDisplayTPV::Send(const std::string& bytes) {
  int codigo = 0;
  try {
    if (estado_ == EstadoPuerto::Invalido) {
      throw EPuerto("Error, el puerto no está abierto", EBADF);
    }
    size_t enviados = 0;
    // A write may accept only part of the data: if 6 of 10 bytes go out, the next pass starts at
    // offset 6 with 4 left. Empty input never enters the loop.
    while (enviados < bytes.size()) {
      const ssize_t n = fd_ >= 0 ? ::write(fd_, bytes.data() + enviados, bytes.size() - enviados) : -1;
      if (n < 0) {
        // No system call ran in this case, so errno is set by hand to give the log a meaningful
        // code.
        if (fd_ < 0) errno = EBADF;
        // A signal interrupted the call before any byte was written, so the same range is tried
        // again.
        if (errno == EINTR) continue;
        throw EPuerto("Error enviando datos al puerto", errno);
      }
      enviados += static_cast<size_t>(n);
    }
  } catch (const EPuerto& e) {
    codigo = e.Codigo();
    Registrar(Hora() + " | " + e.Message() + " | " + std::to_string(codigo));
  }
}

std::string TDisplayTPV::ConstructCommand(const std::string& texto) const { return ASCIITOHEX(texto); }

uint32_t TDisplayTPV::HexToInt(const std::string& texto) {
  uint32_t valor = 0;
  for (size_t i = 0; i < texto.size() && i < 4; ++i) {
    const auto c = static_cast<unsigned char>(texto[i]);
    uint32_t digito;
    // The range holds '0' to '9' and their neighbours, so ':' (58) counts as 10. "1F" gives 1 * 16
    // + 15 = 31.
    if (c >= 42 && c <= 63) {
      digito = c & 0x0F;
    } else if (c >= 'a' && c <= 'f') {
      digito = static_cast<uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digito = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      // The first other character ends the number and what was read so far stands: "4G" gives 4.
      break;
    }
    valor = valor * 16 + digito;
  }
  return valor;
}

std::string TDisplayTPV::ASCIITOHEX(const std::string& texto) {
  std::string bytes;
  for (size_t i = 0; i < texto.size(); ++i) {
    if (texto[i] == '\\') {
      // At most two characters belong to an escape, so "\1FB" becomes the byte 0x1F followed by a
      // plain 'B'. A backslash at the very end takes none and yields a zero byte.
      const std::string digitos = texto.substr(i + 1, 2);
      bytes += static_cast<char>(HexToInt(digitos) & 0xFF);
      // Skips what was really taken, which may be fewer than two at the end; the loop's own step
      // passes the backslash.
      i += digitos.size();
    } else {
      bytes += texto[i];
    }
  }
  return bytes;
}

void TDisplayTPV::Print(const std::string& texto) {
  std::string salida;
  iconv_t cd = iconv_open("CP850", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // Without a converter the UTF-8 bytes go out as they are.
    salida = texto;
  } else {
    char* entrada = const_cast<char*>(texto.data());
    size_t quedan = texto.size();
    std::vector<char> buffer(texto.size() * 2 + 8);
    while (quedan > 0) {
      char* destino = buffer.data();
      size_t libre = buffer.size();
      const size_t r = iconv(cd, &entrada, &quedan, &destino, &libre);
      // What was converted before an error is kept first, so that the '?' lands in the right
      // place.
      salida.append(buffer.data(), buffer.size() - libre);
      if (r == static_cast<size_t>(-1)) {
        if (errno == E2BIG) continue;
        // A character the code page lacks, or a broken sequence: '?' for
        // it, skipping the rest of its bytes.
        salida += '?';
        ++entrada;
        --quedan;
        // Continuation bytes have the form 10xxxxxx. The euro sign, E2 82 AC, is missing from
        // CP850 and so gives one '?' instead of three.
        while (quedan > 0 && (static_cast<unsigned char>(*entrada) & 0xC0) == 0x80) {
          ++entrada;
          --quedan;
        }
      }
    }
    iconv_close(cd);
  }
  Send(salida);
}

void TDisplayTPV::EnviarComando(const std::string& texto) { Send(ConstructCommand(texto)); }

void TDisplayTPV::CursorRight() { EnviarComando(comandos_->CursorRight); }
void TDisplayTPV::CursorLeft() { EnviarComando(comandos_->CursorLeft); }
void TDisplayTPV::CursorUp() { EnviarComando(comandos_->CursorUp); }
void TDisplayTPV::CursorDown() { EnviarComando(comandos_->CursorDown); }
void TDisplayTPV::CursorMostRight() { EnviarComando(comandos_->CursorMostRight); }
void TDisplayTPV::CursorMostLeft() { EnviarComando(comandos_->CursorMostLeft); }
void TDisplayTPV::CursorHome() { EnviarComando(comandos_->CursorHome); }
void TDisplayTPV::CursorBottom() { EnviarComando(comandos_->CursorBottom); }
void TDisplayTPV::Clear() { EnviarComando(comandos_->Clear); }
void TDisplayTPV::ClearCursorLine() { EnviarComando(comandos_->ClearCursorLine); }
void TDisplayTPV::Initialize() { EnviarComando(comandos_->Initialize); }
void TDisplayTPV::SelectOverwriteMode() { EnviarComando(comandos_->SelectOverwriteMode); }
void TDisplayTPV::SelectVerticalScrollMode() { EnviarComando(comandos_->SelectVerticalScrollMode); }
void TDisplayTPV::SelectHorizontalScrollMode() {
  EnviarComando(comandos_->SelectHorizontalScrollMode);
}
void TDisplayTPV::SelfTest() { EnviarComando(comandos_->SelfTest); }
void TDisplayTPV::DisplayTimeContinuously() { EnviarComando(comandos_->DisplayTimeContinuously); }

void TDisplayTPV::CursorPosition(uint32_t x, uint32_t y) {
  // Only the low 8 bits are sent. With the default command, x = 3 and y = 1 go out as 1F 24 03 01.
  EnviarComando(comandos_->CursorPosition + static_cast<char>(x & 0xFF) +
                static_cast<char>(y & 0xFF));
}

void TDisplayTPV::Blink(const std::string& texto) { EnviarComando(comandos_->Blink + texto); }

void TDisplayTPV::DisplayTime(uint16_t hora, uint16_t minuto) {
  // The limits also keep both bytes below 92, the backslash, so the escape conversion leaves them
  // alone. With the default command 14:05 goes out as 1F 54 0E 05.
  if (hora > 23 || minuto > 59) return;
  EnviarComando(comandos_->DisplayTime + static_cast<char>(hora) + static_cast<char>(minuto));
}

void TDisplayTPV::TurnAnunciatorONOFF(uint32_t fila, uint32_t columna) {
  if (fila >= RowCount || columna >= ColCount) return;
  // The digits follow as text without a separator: row 1, column 15 sends 1F 23 and then "115".
  EnviarComando("\\1F\\23" + std::to_string(fila) + std::to_string(columna));
}

void TDisplayTPV::SetMode(char modo) {
  std::string texto = modeMask_;
  const std::string marca = "<MODE>";
  // The search resumes after the inserted character, so that character cannot become part of
  // another marker.
  for (size_t p = texto.find(marca); p != std::string::npos; p = texto.find(marca, p + 1)) {
    texto.replace(p, marca.size(), 1, modo);
  }
  EnviarComando(texto);
}

void TDisplayTPV::SelectCharacterSet(char juego) {
  // Only the 0x04 is written as an escape; the 0x01 and 0x0F are already raw bytes and pass
  // through the conversion unchanged.
  EnviarComando(std::string("\\04\x01I") + juego + '\x0F');
}

// SetMode runs the mask through the escape conversion, so it may contain "\HH" sequences.
void TDisplayTPV::SetSetModeMask(const std::string& mascara) { modeMask_ = mascara; }

void TDisplayTPV::Registrar(const std::string& linea) noexcept {
  try {
    namespace fs = std::filesystem;
    const fs::path ruta = RutaLog();
    std::error_code ec;
    const auto tamano = fs::file_size(ruta, ec);
    // The 2 counts the line ending. With 262100 bytes in the file, a line of 50 would make 262152,
    // over the cap of 262144, so the file is moved aside first. A log that does not exist yet sets
    // ec and skips the check.
    if (!ec && tamano + linea.size() + 2 > kTamanoMaximoLog) {
      // A failed rename is ignored, and the line is then appended to the existing file.
      fs::rename(ruta, fs::path(ruta.string() + ".old"), ec);
    }
    std::ofstream out(ruta, std::ios::app | std::ios::binary);
    out << linea << "\r\n";
  } catch (...) {
    // The display's own log must never fail its caller.
  }
}

}  // namespace qv::business
