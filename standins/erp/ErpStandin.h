// The ERP stand-in: what the Ordalis ERP leaves on a machine and what our
// system reads of it, built from our own SQL scripts and writers.
//
// A stand-in folder holds the company database, the ERP's system database,
// the ERP's ini file naming where they lie, and the ERP program file with its
// version resource.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/peversion/VersionResource.h"
#include "platform/runtime/Exception.h"

namespace qv::erp_standin {

inline constexpr const char* kCompanyDatabaseFile = "ORDALIS.FDB";
inline constexpr const char* kSystemDatabaseFile = "ORDALISERP.SISTEMA.FDB";
inline constexpr const char* kIniFile = "TRVS.ini";
inline constexpr const char* kProgramFile = "Ordalis_ERP.exe";

// What the ERP program's version resource says. Our system takes the ERP's
// four-letter code from the first four letters of the product name (upper
// case) and the ERP's name from the file description.
inline constexpr const char* kProductName = "TRVS";
inline constexpr const char* kFileDescription = "Ordalis ERP";
inline constexpr const char* kCompanyName = "Orvalde sistemas";
inline constexpr std::array<uint16_t, 4> kProgramVersion{7, 6, 1, 12};
inline constexpr qv::peversion::Translation kProgramTranslation{0x0C0A, 0x04E4};  // Spanish (Spain), Windows-1252

// The ERP schema version that the company database's APP_VERSION holds.
inline constexpr std::array<int, 4> kSchemaVersion{7, 6, 1, 0};

// A failure of the stand-in (a file in the way, a script that fails...).
class EErpStandinError : public qv::Exception {
 public:
  using qv::Exception::Exception;
};

struct Credentials {
  std::string user = "SYSDBA";
  std::string password;  // the embedded engine does not check it; never written to disk
};

// Points the embedded Firebird engine at a private lock folder through
// FIREBIRD_LOCK (unless the variable is already set), so that an attach made
// as root does not meet the lock files of a Firebird server on the same
// machine. Call it before the first attach; further calls do nothing.
void UseEmbeddedEngine();

// The folder of the stand-in's SQL scripts (compiled in).
std::string SqlDirectory();
// The *.sql files directly in `dir`, sorted by file name.
std::vector<std::string> ScriptFiles(const std::string& dir);
// The company database's scripts: the schema, then (when asked) the demo rows.
std::vector<std::string> CompanyScripts(bool withDemoData);
// The system database's scripts.
std::vector<std::string> SystemScripts();

// Creates the database file `path` (UTF8, page size 8192) and runs the
// scripts in order through the script runner. A failure removes the file and
// raises EErpStandinError naming the script. An existing file is an error.
// Without forced writes the engine leaves flushing to the operating system:
// many times faster for throw-away databases (test templates and their
// copies), never for one that must survive a crash of the machine.
void CreateDatabaseFromScripts(const std::string& path, const std::vector<std::string>& scripts,
                               const Credentials& credentials, bool forcedWrites = true);

// Switches the forced writes of a database that nobody else has attached.
void SetForcedWrites(const std::string& path, const Credentials& credentials, bool on);

// The ERP program file: a PE32 image whose only content is its version
// resource (product name, file description, versions, Spanish translation).
std::vector<uint8_t> BuildErpProgram();

// TRVS.ini for a stand-in folder: section "Sistema" (server, port and folder
// of the system database), "General" (server and path of the company
// database) and "DATOS" (the ERP's connections, one quoted comma-separated
// entry: an index, the server and the company database file).
std::string ErpIniText(const std::string& folder, const std::string& companyDatabase, const std::string& server);

struct CreateOptions {
  std::string dir;
  bool demo = false;
  Credentials credentials;
  // The server the ini file names; "0.0.0.0" makes the ERP's readers open the
  // files by their paths alone (the embedded engine of this machine).
  std::string server = "0.0.0.0";
};

struct CreatedErp {
  std::string companyDatabase;
  std::string systemDatabase;
  std::string iniFile;
  std::string programFile;
};

// Creates the folder (when missing) and the four files in it. Refuses to
// overwrite any of them. Raises EErpStandinError (or the database layer's
// error) on failure, leaving none of the four files behind.
CreatedErp CreateErp(const CreateOptions& options);

// A text report of the stand-in folder: row counts per table of both
// databases, the articles with their variants and stock, the customers, and
// the program's version information.
std::string DescribeErp(const std::string& dir, const Credentials& credentials);

}  // namespace qv::erp_standin
