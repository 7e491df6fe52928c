// TDisplayTPV: the customer pole display of a point of sale on a serial
// port. It opens the port (POSIX termios, "baud=9600 parity=N data=8 stop=1",
// exclusive), sends plain text (in the display's OEM code page) and the
// control sequences of its command set, TESCCommands, which it loads from
// "DEC.ini" (section "Commands") and which default to the customer-display
// commands of ESC/POS. Failures never reach the caller: they are appended to
// "display.log" in the data folder, which is kept below a size cap.
#pragma once

#include <termios.h>

#include <cstdint>
#include <memory>
#include <string>

namespace qv {
class IniFile;
}

namespace qv::business {

// The command texts in their escaped form: "\HH" stands for the byte of the
// two hexadecimal digits, any other character for itself.
class TESCCommands {
 public:
  // No ini file, the default texts.
  TESCCommands();
  ~TESCCommands();
  TESCCommands(const TESCCommands&) = delete;
  TESCCommands& operator=(const TESCCommands&) = delete;

  // The file the commands are read from and written to; not owned.
  qv::IniFile* Ini = nullptr;

  std::string CursorRight = "\\09";
  std::string CursorLeft = "\\08";
  std::string CursorUp = "\\1F\\0A";
  std::string CursorDown = "\\0A";
  std::string CursorMostRight = "\\1F\\0D";
  std::string CursorMostLeft = "\\0D";
  std::string CursorHome = "\\0B";
  std::string CursorBottom = "\\1FB";
  std::string CursorPosition = "\\1F\\24";
  std::string Clear = "\\0C";
  std::string ClearCursorLine = "\\18";
  std::string Blink = "\\1FE";
  std::string Initialize = "\\1B\\40";
  std::string SelectOverwriteMode = "\\1F\\01";
  std::string SelectVerticalScrollMode = "\\1F\\02";
  std::string SelectHorizontalScrollMode = "\\1F\\03";
  std::string SelfTest = "\\1F\\40";
  std::string DisplayTime = "\\1FT";
  std::string DisplayTimeContinuously = "\\1FU";

  // Each command from its key of section "Commands", the current text as
  // the default; nothing without an ini file.
  void ReadIniFile();
  // Each command under its key of section "Commands"; nothing without an
  // ini file.
  void WriteIniFile();
};

class TDisplayTPV {
 public:
  // The largest size "display.log" reaches; past it the file is renamed to
  // "display.log.old" (replacing an older one) and a new one is started.
  static constexpr uint64_t kTamanoMaximoLog = 256 * 1024;

  // carpetaDatos: the folder of "DEC.ini" and "display.log". The port is
  // closed; the commands are read from "DEC.ini" (the defaults where it has
  // no key).
  explicit TDisplayTPV(std::string carpetaDatos);
  // Closes the port.
  ~TDisplayTPV();
  TDisplayTPV(const TDisplayTPV&) = delete;
  TDisplayTPV& operator=(const TDisplayTPV&) = delete;

  std::string Port;        // the device path (a character device)
  uint32_t ColCount = 20;  // columns of the display
  uint32_t RowCount = 2;   // rows of the display

  TESCCommands& Comandos() { return *comandos_; }
  const std::string& ModeMask() const { return modeMask_; }

  // Opens Port for reading and writing, exclusively, and sets it to 9600
  // bauds, no parity, 8 data bits, 1 stop bit, raw. A path that is no
  // character device, or that cannot be opened, logs "Error abriendo
  // puerto"; settings that cannot be parsed log "Error configurando puerto".
  void InitPort();
  // Writes the bytes as they stand. "Error, el puerto no está abierto" after
  // a failed InitPort, "Error enviando datos al puerto" when the write fails
  // (also on a port never opened); both logged with the error code.
  void Send(const std::string& bytes);
  // The escaped text turned into bytes.
  std::string ConstructCommand(const std::string& texto) const;
  // Sends a UTF-8 text converted to the display's code page (CP850), with no
  // escape conversion; characters the code page lacks go out as '?'.
  void Print(const std::string& texto);

  void CursorRight();
  void CursorLeft();
  void CursorUp();
  void CursorDown();
  void CursorMostRight();
  void CursorMostLeft();
  void CursorHome();
  void CursorBottom();
  void Clear();
  void ClearCursorLine();
  void Initialize();
  void SelectOverwriteMode();
  void SelectVerticalScrollMode();
  void SelectHorizontalScrollMode();
  void SelfTest();
  void DisplayTimeContinuously();
  // The position command, then the low bytes of the column and the row.
  void CursorPosition(uint32_t x, uint32_t y);
  // The blink command followed by the text (its escapes converted too).
  void Blink(const std::string& texto);
  // Nothing for an hour above 23 or a minute above 59.
  void DisplayTime(uint16_t hora, uint16_t minuto);
  // Nothing unless fila < RowCount and columna < ColCount; else "\1F\23" and
  // both numbers in decimal digits.
  void TurnAnunciatorONOFF(uint32_t fila, uint32_t columna);
  // The mode mask with every "<MODE>" replaced by the character.
  void SetMode(char modo);
  // The bytes 0x04 0x01 'I', the character, 0x0F.
  void SelectCharacterSet(char juego);
  // Replaces the mode mask; nothing is sent.
  void SetSetModeMask(const std::string& mascara);

  // The escape conversion: "\" and the next two characters (fewer at the
  // end) become the byte HexToInt gives them.
  static std::string ASCIITOHEX(const std::string& texto);
  // Up to four leading digits as a hexadecimal number: characters 42 to 63
  // count as their low four bits, a-f and A-F as 10 to 15; 0 for none.
  static uint32_t HexToInt(const std::string& texto);

  // The log's path in the data folder.
  std::string RutaLog() const;

 private:
  enum class EstadoPuerto { NuncaAbierto, Invalido, Abierto };

  void EnviarComando(const std::string& texto);
  // Appends one line to the log below the size cap; a failure to write it is
  // swallowed (the display must not fail its caller over its own log).
  void Registrar(const std::string& linea) noexcept;
  void CerrarPuerto();

  std::string carpetaDatos_;
  std::string modeMask_;
  std::unique_ptr<TESCCommands> comandos_;
  std::unique_ptr<qv::IniFile> ini_;
  EstadoPuerto estado_ = EstadoPuerto::NuncaAbierto;
  int fd_ = -1;
};

// Applies a mode text of "key=value" pairs (baud, parity N/E/O, data 5 to 8,
// stop 1 or 2) to the terminal settings; false when a pair is unknown or
// out of range.
bool AplicarModoSerie(const std::string& modo, termios& t);

}  // namespace qv::business
