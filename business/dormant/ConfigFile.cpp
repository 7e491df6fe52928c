/*
 * Writes the program's settings from the fields of a configuration object to four ini files and
 * two optional database storages. What goes where is decided by a table of keys, each giving its
 * destination, section, name, form, source and block. Saving walks that table once per block:
 * first block A, then B inside a transaction of the second storage, then C inside one of the
 * first. For each key a value is fetched from its source, converted to its form and written, with
 * the terminal profile's code inserted in the path where the key asks for it.
 */
#include "business/dormant/ConfigFile.h"

#include <type_traits>

#include "business/commercial/Perfil.h"
#include "business/dormant/ConfigFileClaves.h"
#include "platform/db/IBX.h"
#include "platform/runtime/Font.h"
#include "platform/runtime/IniFile.h"
#include "platform/runtime/StringList.h"
#include "platform/runtime/UUE.h"
#include "platform/storage/SettingsStorage.h"

namespace qv::business {

namespace {

using config::Bloque;
using config::Clave;
using config::Destino;
using config::Forma;

// The text of a text source.
std::string Texto(const TConfigFile& c, const config::Fuente& f) {
  // The source holds a pointer to a member, and get_if returns a pointer to that, hence the double
  // star: one to reach the member pointer, one to apply it to the object.
  if (const auto* m = std::get_if<std::string TConfigFile::*>(&f)) return c.**m;
  if (const auto* calc = std::get_if<config::TextoCalculado>(&f)) return (*calc)(c);
  // A key that declares a text form over a source of another kind ends here, as an error and not
  // as an empty setting.
  throw qv::Exception("Clave de configuración sin texto");
}

// The value of a numeric source (integers, flags, reals, dates).
template <typename T>
T Numero(const TConfigFile& c, const config::Fuente& f) {
  return std::visit(
      [&](const auto& fuente) -> T {
        using F = std::decay_t<decltype(fuente)>;
        // Each kind of source is settled at compile time, so the cast is only built for arithmetic
        // fields; texts and lists compile to the exception. The cast follows T: a real field
        // holding 2.7 read as an integer gives 2.
        if constexpr (std::is_same_v<F, config::EnteroCalculado>) {
          return static_cast<T>(fuente(c));
        } else if constexpr (std::is_member_object_pointer_v<F>) {
          using V = std::decay_t<decltype(c.*fuente)>;
          if constexpr (std::is_arithmetic_v<V>) {
            return static_cast<T>(c.*fuente);
          } else {
            throw qv::Exception("Clave de configuración sin número");
          }
        } else {
          throw qv::Exception("Clave de configuración sin número");
        }
      },
      f);
}

const qv::TStringList& Lista(const TConfigFile& c, const config::Fuente& f) {
  // Returns the object's own list, not a copy. A source that is not a list makes std::get throw.
  return *(c.*std::get<std::unique_ptr<qv::TStringList> TConfigFile::*>(f));
}

// Opens a database storage and makes its transaction active (a storage
// over an ini file has none).
void Abrir(qv::storage::SettingsStorage& s) {
  s.Open();
  if (auto* db = dynamic_cast<qv::storage::DbSettingsStorage*>(&s)) {
    // A transaction already running is joined, not restarted; Confirmar later commits it together
    // with whatever it held before.
    if (db->Transaction() != nullptr && !db->Transaction()->InTransaction()) db->Transaction()->StartTransaction();
  }
}

void Confirmar(qv::storage::SettingsStorage& s) {
  if (auto* db = dynamic_cast<qv::storage::DbSettingsStorage*>(&s)) {
    if (db->Transaction() != nullptr) db->Transaction()->Commit();
  }
}

}  // namespace

// The ini files and the helper objects are created and owned here; the two storages are only
// pointed at, and either may be null, which skips its block when saving.
TConfigFile::TConfigFile(const std::string& iniFile1, const std::string& iniFile2,
                         const std::string& iniFile3, const std::string& iniFile4,
                         qv::storage::SettingsStorage* dbStorage1,
                         qv::storage::SettingsStorage* dbStorage2)
    : IniFile1(std::make_unique<qv::IniFile>(iniFile1)),
      IniFile2(std::make_unique<qv::IniFile>(iniFile2)),
      IniFile3(std::make_unique<qv::IniFile>(iniFile3)),
      IniFile4(std::make_unique<qv::IniFile>(iniFile4)),
      DBStorage1(dbStorage1),
      BalanzaComSettings(std::make_unique<TComSettings>()),
      Magnitudes(std::make_unique<qv::TStringList>()),
      ImpresorasTickets(std::make_unique<qv::TStringList>()),
      Prefijos(std::make_unique<qv::TStringList>()),
      TPVFont(std::make_unique<qv::TFont>()),
      OrderCardComSettings(std::make_unique<TComSettings>()),
      LocalizadoresFont(std::make_unique<qv::TFont>()),
      ColumnasVisiblesLVTicket(std::make_unique<qv::TStringList>()),
      LogOper(std::make_unique<qv::TStringList>()),
      LogObj(std::make_unique<qv::TStringList>()),
      PerfilTerminal(std::make_unique<TPerfilTerminal>()),
      DBStorage2(dbStorage2) {}

TConfigFile::~TConfigFile() {
  IniFile1.reset();
  IniFile2.reset();
  IniFile3.reset();
  IniFile4.reset();
  LimpiarClientesGastoMarvino();
  BalanzaComSettings.reset();
  Magnitudes.reset();
  ImpresorasTickets.reset();
  Prefijos.reset();
  TPVFont.reset();
  OrderCardComSettings.reset();
  LocalizadoresFont.reset();
  ColumnasVisiblesLVTicket.reset();
  LogOper.reset();
  LogObj.reset();
  PerfilTerminal.reset();
  // The storages are let go, not deleted: they must be freed elsewhere, after the last use of this
  // object.
  DBStorage1 = nullptr;
  DBStorage2 = nullptr;
}

void TConfigFile::LimpiarClientesGastoMarvino() { ClientesGastoMarvino.Clear(); }

std::string TConfigFile::RutaTerminal(const std::string& ruta) const {
  // Unless settings are kept per terminal, the path is returned unchanged.
  if (!ConfVisualTerminal) return ruta;
  const size_t barra = ruta.find('\\');
  if (barra == std::string::npos) return PerfilTerminal->Codigo;
  // The code goes in after the first separator as a level of its own: with profile T1, TPV\Ancho
  // becomes TPV\T1\Ancho.
  return ruta.substr(0, barra + 1) + PerfilTerminal->Codigo + ruta.substr(barra);
}

std::string TConfigFile::RutaClienteGasto(const std::string& seccion, const std::string& clave) const {
  if (DBStorage1 == nullptr) return std::string();
  return qv::storage::SettingsStorage::ConcatPaths({seccion, clave});
}

void TConfigFile::GuardarClientesGastoMarvino() {
  // The old entries are removed first, so customers no longer on the list do not linger. Each one
  // is then stored under its number, which must be unique: two with the same number would share
  // one entry.
  DBStorage1->DeleteSubTree("Marvino_CliGasto");
  for (const TClienteGastoMarvino* cliente : ClientesGastoMarvino) {
    std::string seccion;
    std::string nombre;
    qv::storage::SettingsStorage::SplitPath(RutaClienteGasto("Marvino_CliGasto", std::to_string(cliente->Numero)),
                                            seccion, nombre);
    DBStorage1->WriteString(seccion, nombre, cliente->Texto);
  }
}

void TConfigFile::GuardarConfiguracion() {
  const auto escribir = [this](const Clave& k) {
    // Handled before the destination is looked at, because this form writes a whole list to the
    // first storage and uses no single value.
    if (k.forma == Forma::ClientesGasto) {
      GuardarClientesGastoMarvino();
      return;
    }
    qv::IniFile* ini = nullptr;
    qv::storage::SettingsStorage* almacen = nullptr;
    switch (k.destino) {
      case Destino::Ini1: ini = IniFile1.get(); break;
      case Destino::Ini2: ini = IniFile2.get(); break;
      case Destino::Ini3: ini = IniFile3.get(); break;
      case Destino::Ini4: ini = IniFile4.get(); break;
      case Destino::Db1: almacen = DBStorage1; break;
      case Destino::Db2: almacen = DBStorage2; break;
    }
    // Exactly one of the two pointers matters from here on: an ini destination is finished inside
    // this block, and what follows is for the storages.
    if (ini != nullptr) {
      switch (k.forma) {
        case Forma::Texto: ini->WriteString(k.seccion, k.nombre, Texto(*this, k.fuente)); break;
        case Forma::TextoUUE: ini->WriteString(k.seccion, k.nombre, qv::UUEncode(Texto(*this, k.fuente))); break;
        case Forma::Entero: ini->WriteInteger(k.seccion, k.nombre, Numero<int32_t>(*this, k.fuente)); break;
        case Forma::Flag: ini->WriteBool(k.seccion, k.nombre, Numero<int64_t>(*this, k.fuente) != 0); break;
        case Forma::Fecha: ini->WriteDate(k.seccion, k.nombre, Numero<double>(*this, k.fuente)); break;
        case Forma::Impresoras:
          // The section is emptied before it is refilled, or printers taken off the list would
          // remain. Each entry is split at its equals sign: Barra=2 gives key Barra with value 2.
          ini->EraseSection(k.seccion);
          for (int i = 0; i < ImpresorasTickets->Count(); ++i) {
            ini->WriteString(k.seccion, ImpresorasTickets->Names(i), ImpresorasTickets->ValueFromIndex(i));
          }
          break;
        // The ini files and the storages accept different forms: reals and lists, for example, are
        // refused here, and plain dates and printers below. A new form needs a case on each side
        // that is to take it.
        default: throw qv::Exception(std::string("Forma de clave no válida en un fichero ini: ") + k.nombre);
      }
      return;
    }
    std::string ruta = qv::storage::SettingsStorage::ConcatPaths({k.seccion, k.nombre});
    if (k.forma == Forma::Lista) {
      // A list is written under a section and a name of its own, so the profile code is applied to
      // the section and not to the joined path.
      almacen->WriteStringList(k.porPerfil ? RutaTerminal(k.seccion) : std::string(k.seccion), Lista(*this, k.fuente),
                               k.nombre);
      return;
    }
    if (k.porPerfil) ruta = RutaTerminal(ruta);
    std::string seccion;
    std::string nombre;
    // The path is split again only after the profile code is in it, since the added level belongs
    // to the section.
    qv::storage::SettingsStorage::SplitPath(ruta, seccion, nombre);
    switch (k.forma) {
      case Forma::Texto: almacen->WriteString(seccion, nombre, Texto(*this, k.fuente)); break;
      case Forma::TextoUUE: almacen->WriteString(seccion, nombre, qv::UUEncode(Texto(*this, k.fuente))); break;
      case Forma::ListaComas: almacen->WriteString(seccion, nombre, Lista(*this, k.fuente).CommaText()); break;
      case Forma::Entero: almacen->WriteInteger(seccion, nombre, Numero<int32_t>(*this, k.fuente)); break;
      case Forma::Flag: almacen->WriteBoolean(seccion, nombre, Numero<int64_t>(*this, k.fuente) != 0); break;
      case Forma::Real: almacen->WriteFloat(seccion, nombre, Numero<double>(*this, k.fuente)); break;
      case Forma::FechaHora: almacen->WriteDateTime(seccion, nombre, Numero<double>(*this, k.fuente)); break;
      default: throw qv::Exception(std::string("Forma de clave no válida en un almacén: ") + k.nombre);
    }
  };
  const auto bloque = [&](Bloque b) {
    // One pass over the whole table per block, so the keys of a block are written in table order.
    for (const Clave& k : config::Claves()) {
      if (k.bloque == b) escribir(k);
    }
  };
  // Block A runs with no storage opened, so a key that goes to a storage belongs in the block that
  // opens it: B for the second, C for the first.
  bloque(Bloque::A);
  if (DBStorage2 != nullptr) {
    Abrir(*DBStorage2);
    bloque(Bloque::B);
    // Reached only if every key of the block was written: an exception leaves before the commit,
    // and the blocks already finished stay saved.
    Confirmar(*DBStorage2);
  }
  if (DBStorage1 != nullptr) {
    Abrir(*DBStorage1);
    bloque(Bloque::C);
    Confirmar(*DBStorage1);
  }
}

}  // namespace qv::business
