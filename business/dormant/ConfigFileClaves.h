// The key table of the terminal configuration: every value TConfigFile's
// save writes, in writing order, with its storage, section, key, the form
// in which it is written and the member (or the part of a member) it comes
// from. The save walks this table and nothing else; it is a stored format
// that the ERP reads back, so names and forms are binding letter for letter.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/runtime/DateTime.h"

namespace qv {
class TStringList;
}

namespace qv::business {

class TConfigFile;

namespace config {

// Where a value goes.
enum class Destino : uint8_t { Ini1, Ini2, Ini3, Ini4, Db1, Db2 };

// The save's three blocks: A always, B with DBStorage2, C with DBStorage1.
enum class Bloque : uint8_t { A, B, C };

// How a value is written.
enum class Forma : uint8_t {
  Texto,          // text as it stands
  TextoUUE,       // text as its uuencoding (the stored passwords)
  Entero,         // decimal integer
  Flag,           // ini "1"/"0", storage boolean
  Real,           // storage float (from a single-precision member)
  Fecha,          // ini short date text
  FechaHora,      // storage date-time
  Lista,          // a whole string list through the storage's list write
  ListaComas,     // a string list as one comma text
  Impresoras,     // the ImpresorasTickets section: erased, one key per line
  ClientesGasto,  // the hotel-charge customer subtree of DBStorage1
};

using TextoCalculado = std::string (*)(const TConfigFile&);
using EnteroCalculado = int64_t (*)(const TConfigFile&);

// The value's source: a member of the object, or a part of one of its
// owned objects (fonts, serial-port settings, the profile's code).
using Fuente = std::variant<std::monostate, std::string TConfigFile::*, int32_t TConfigFile::*,
                            uint16_t TConfigFile::*, int16_t TConfigFile::*, uint8_t TConfigFile::*,
                            bool TConfigFile::*, float TConfigFile::*, qv::TDateTime TConfigFile::*,
                            std::unique_ptr<qv::TStringList> TConfigFile::*, TextoCalculado, EnteroCalculado>;

struct Clave {
  Bloque bloque;
  Destino destino;
  const char* seccion;  // ini section or storage path before the key
  const char* nombre;   // the key; for a list, the storage's item name
  Forma forma;
  Fuente fuente;
  bool porPerfil = false;  // the path goes through TConfigFile::RutaTerminal
};

// The whole table in writing order: the 321 fixed values and the two
// variable steps (the printers' section and the hotel-charge customers).
const std::vector<Clave>& Claves();

}  // namespace config
}  // namespace qv::business
