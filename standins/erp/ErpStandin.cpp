/*
 * Builds a folder with two Firebird databases, an ini file and a program file, and prints a text
 * report of such a folder. CreateErp works out the four paths, refuses if one is taken, runs the
 * SQL scripts into each database through CreateDatabaseFromScripts, then writes the ini text and
 * the program bytes. DescribeErp goes the other way: it opens the databases one after the other
 * through a Connection and hands one output stream to the Describe helpers in turn.
 * UseEmbeddedEngine must run before the first attach of the process, so the public functions that
 * attach call it themselves.
 */
#include "standins/erp/ErpStandin.h"

#include <ibase.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "platform/db/IBX.h"
#include "platform/runtime/NumberText.h"
#include "standins/erp/VersionInfoWriter.h"

#ifndef QV_ERP_SQL_DIR
#error "QV_ERP_SQL_DIR must name the folder of the stand-in's SQL scripts"
#endif

namespace fs = std::filesystem;

namespace qv::erp_standin {
namespace {

std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EErpStandinError("cannot read " + path);
  std::ostringstream text;
  // For an empty file this insert sets failbit on the string stream, but str() still returns an
  // empty string, so an empty script is not an error.
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw EErpStandinError("cannot create " + path);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Closing flushes the buffer, so a full disk may show up only here; the check has to come after
  // it.
  out.close();
  if (!out) throw EErpStandinError("cannot write " + path);
}

std::string VersionText(const std::array<uint16_t, 4>& v) {
  return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." + std::to_string(v[3]);
}

// A DATOS entry is split at commas and blanks unless a part is quoted.
std::string ConnectionPart(const std::string& text) {
  if (text.find_first_of(" ,\"") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// One attachment with one read-only transaction, both open from construction to destruction. If
// the constructor throws, the destructor does not run and the members clean up after themselves.
struct Connection {
  explicit Connection(const std::string& path, const Credentials& credentials) : tr(&db) {
    db.SetDatabaseName(path);
    db.SetUser(credentials.user);
    db.SetPassword(credentials.password);
    db.Open();
    // rec_version reads the last committed version of a row that another transaction is changing,
    // and nowait reports a conflict at once instead of blocking the report.
    tr.SetParams({"read_committed", "rec_version", "nowait", "read"});
    tr.StartTransaction();
  }
  ~Connection() {
    // An exception that left the destructor could end the process, so it stops here. The rollback
    // comes first because Firebird does not detach while a transaction is active.
    try {
      if (tr.InTransaction()) tr.Rollback();
      db.Close();
    } catch (const std::exception&) {
      // Closing a read-only look never matters to the report.
    }
  }
  // Returns the query unopened, so that the caller can bind parameters first. It works on this
  // object's db and tr and must not outlive them.
  std::unique_ptr<qv::db::TIBQuery> Query(const std::string& sql) {
    auto q = std::make_unique<qv::db::TIBQuery>(&db, &tr);
    q->SQL().SetText(sql);
    return q;
  }
  // Must stay declared before tr: tr is built from its address, and members are destroyed in
  // reverse order, so db is still there when tr goes.
  qv::db::TIBDatabase db;
  qv::db::TIBTransaction tr;
};

// Pads to a width in characters (not bytes) of UTF-8 text.
std::string Pad(const std::string& text, size_t width) {
  size_t chars = 0;
  for (unsigned char c : text) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted. "Peña" has 5 bytes but
    // 4 characters, so a width of 6 adds two blanks. Longer text is not cut.
    if ((c & 0xC0) != 0x80) ++chars;
  }
  return chars >= width ? text : text + std::string(width - chars, ' ');
}

std::string Amount(double v) { return RealToText(v, std::chars_format::fixed, 2); }

std::string Quantity(double v) {
  // Whole numbers take the integer path so that they print in full: 12345678 stays as it is, where
  // six significant digits would give 1.23457e+07.
  if (v == static_cast<double>(static_cast<long long>(v))) return std::to_string(static_cast<long long>(v));
  return RealToText(v, std::chars_format::general, 6);
}

void DescribeCounts(Connection& c, std::ostringstream& out) {
  for (const std::string& table : c.db.GetTableNames()) {
    // A name from the database's own catalogue, quoted as an identifier.
    std::string quoted = "\"";
    // An embedded quote is doubled, so A"B becomes "A""B"; the closing quote is added in the
    // statement below.
    for (char ch : table) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    auto q = c.Query("SELECT COUNT(*) FROM " + quoted + "\"");
    q->Open();
    out << "  " << std::left << std::setw(20) << table << " " << q->Fields(0).AsInteger() << "\n";
    q->Close();
  }
}

void DescribeArticles(Connection& c, std::ostringstream& out) {
  // The LEFT JOIN keeps articles whose IVA_ has no match in IVA; an inner join would drop them
  // from the report.
  auto arts = c.Query(
      "SELECT A.ARTICULO_, A.NOMBRE, A.TARIFA1S, I.IVA FROM ARTICULO A "
      "LEFT JOIN IVA I ON I.IVA_ = A.IVA_ ORDER BY A.ARTICULO_");
  // The four detail queries are built once and run again for each article with a new ARTICULO_,
  // which is why each is closed before the loop moves on.
  auto stock = c.Query("SELECT ALMACEN_, STOCK FROM ARTALMACEN WHERE ARTICULO_ = :ARTICULO_ ORDER BY ALMACEN_");
  auto variants = c.Query("SELECT DESGLOSE_, TARIFA1S FROM DESGLOSE WHERE ARTICULO_ = :ARTICULO_ ORDER BY DESGLOSE_");
  auto values = c.Query(
      "SELECT DESGLOSE_, PROPIEDAD_, VALOR_ FROM DESG_PROP_VAL WHERE ARTICULO_ = :ARTICULO_ "
      "ORDER BY DESGLOSE_, PROPIEDAD_");
  auto vstock = c.Query(
      "SELECT DESGLOSE_, ALMACEN_, STOCK FROM DESG_ALMACEN WHERE ARTICULO_ = :ARTICULO_ "
      "ORDER BY DESGLOSE_, ALMACEN_");
  arts->Open();
  out << "Articles:\n";
  if (arts->IsEmpty()) out << "  (none)\n";
  for (; !arts->Eof(); arts->Next()) {
    const std::string code = arts->FieldByName("ARTICULO_").AsString();
    out << "  " << Pad(code, 14) << " " << Pad(arts->FieldByName("NOMBRE").AsString(), 42) << " "
        << Amount(arts->FieldByName("TARIFA1S").AsDouble()) << " (IVA "
        << Quantity(arts->FieldByName("IVA").AsDouble()) << "%)";
    stock->ParamByName("ARTICULO_").SetString(code);
    stock->Open();
    out << "  stock";
    if (stock->IsEmpty()) out << " -";
    for (; !stock->Eof(); stock->Next()) {
      out << " " << stock->FieldByName("ALMACEN_").AsString() << ":" << Quantity(stock->FieldByName("STOCK").AsDouble());
    }
    stock->Close();
    out << "\n";

    // Keyed by DESGLOSE_ and declared inside the loop, so that nothing carries over from the
    // previous article. Both are filled before the variants are read, which then look up their
    // text here.
    std::map<int, std::string> labels, stocks;
    values->ParamByName("ARTICULO_").SetString(code);
    values->Open();
    for (; !values->Eof(); values->Next()) {
      std::string& l = labels[values->FieldByName("DESGLOSE_").AsInteger()];
      // Several property rows of one variant join into one label: A=X and B=Y give "A=X B=Y", in
      // the order of PROPIEDAD_.
      if (!l.empty()) l += " ";
      l += values->FieldByName("PROPIEDAD_").AsString() + "=" + values->FieldByName("VALOR_").AsString();
    }
    values->Close();
    vstock->ParamByName("ARTICULO_").SetString(code);
    vstock->Open();
    for (; !vstock->Eof(); vstock->Next()) {
      std::string& s = stocks[vstock->FieldByName("DESGLOSE_").AsInteger()];
      // The leading blank separates the entries and also follows the word "stock" directly: 1:5
      // and 2:3 print as "stock 1:5 2:3".
      s += " " + vstock->FieldByName("ALMACEN_").AsString() + ":" + Quantity(vstock->FieldByName("STOCK").AsDouble());
    }
    vstock->Close();
    variants->ParamByName("ARTICULO_").SetString(code);
    variants->Open();
    for (; !variants->Eof(); variants->Next()) {
      const int n = variants->FieldByName("DESGLOSE_").AsInteger();
      // std::right is needed because DescribeCounts leaves std::left set on the shared stream. A
      // variant without rows in the maps gets empty entries from operator[], which print as a
      // blank label and " -".
      out << "      " << std::right << std::setw(3) << n << "  " << Pad(labels[n], 24) << " "
          << Amount(variants->FieldByName("TARIFA1S").AsDouble()) << "  stock"
          << (stocks[n].empty() ? std::string(" -") : stocks[n]) << "\n";
    }
    variants->Close();
  }
  arts->Close();
}

void DescribeCustomers(Connection& c, std::ostringstream& out) {
  auto q = c.Query(
      "SELECT CLIENTE_, NOMBRE, APELLIDO1, APELLIDO2, NIF, POBLACION, PAIS FROM CLIENTE ORDER BY CLIENTE_");
  q->Open();
  out << "Customers:\n";
  if (q->IsEmpty()) out << "  (none)\n";
  for (; !q->Eof(); q->Next()) {
    std::string name = q->FieldByName("NOMBRE").AsString();
    // Empty surname parts are skipped so that the name has no doubled or trailing blanks.
    for (const char* part : {"APELLIDO1", "APELLIDO2"}) {
      const std::string p = q->FieldByName(part).AsString();
      if (!p.empty()) name += " " + p;
    }
    out << "  " << std::right << std::setw(6) << q->FieldByName("CLIENTE_").AsInteger() << "  " << Pad(name, 32)
        << " " << Pad(q->FieldByName("NIF").AsString(), 12) << " "
        << q->FieldByName("POBLACION").AsString() << " (" << q->FieldByName("PAIS").AsString() << ")\n";
  }
  q->Close();
}

void DescribeProgram(const std::string& path, std::ostringstream& out) {
  const auto res = qv::peversion::ReadVersionResource(path);
  out << "Program: " << path << "\n";
  // Any status but Ok ends the section with one line instead of an exception, so the database part
  // of the report survives.
  if (res.status != qv::peversion::ReadStatus::Ok) {
    out << "  no version information\n";
    return;
  }
  const auto translations = qv::peversion::QueryTranslations(res.block);
  // The strings sit in a table named after language and code page. The first translation picks it;
  // without one, the key for neutral language and Unicode (04B0 hex is 1200) is tried.
  const std::string key =
      translations.empty() ? std::string("000004B0") : qv::peversion::TranslationKey(translations.front());
  for (const char* entry : {"ProductName", "FileDescription", "FileVersion", "ProductVersion", "CompanyName"}) {
    // An entry that the table lacks prints as an empty value.
    const auto v = qv::peversion::QueryString(res.block, "\\StringFileInfo\\" + key + "\\" + entry);
    out << "  " << std::left << std::setw(16) << entry << " " << v.value_or("") << "\n";
  }
  out << "  " << std::left << std::setw(16) << "Translation" << " " << key << "\n";
}

}  // namespace

void UseEmbeddedEngine() {
  static std::once_flag once;
  std::call_once(once, [] {
    // A lock folder chosen from outside wins; nothing is created then.
    if (std::getenv("FIREBIRD_LOCK") != nullptr) return;
    std::error_code ec;
    fs::path dir = fs::temp_directory_path(ec);
    if (ec) dir = "/tmp";
    // The user id in the name gives each user a separate folder, so that one user does not run
    // into lock files owned by another.
    dir /= "qv-firebird-lock-" + std::to_string(static_cast<long>(::getuid()));
    fs::create_directories(dir, ec);
    ::chmod(dir.c_str(), 0700);
    ::setenv("FIREBIRD_LOCK", dir.c_str(), 0);
  });
}

std::string SqlDirectory() { return QV_ERP_SQL_DIR; }

std::vector<std::string> ScriptFiles(const std::string& dir) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    // Subfolders are not entered. That keeps the scripts in "demo" and "system" out of the schema
    // list that CompanyScripts takes from their parent folder.
    if (entry.is_regular_file() && entry.path().extension() == ".sql") files.push_back(entry.path().string());
  }
  // When the folder cannot be opened, the iterator starts at its end and the loop does nothing;
  // this check turns that into an error instead of an empty list.
  if (ec) throw EErpStandinError("cannot list " + dir + ": " + ec.message());
  // Names compare as text, not as numbers: 10_x.sql runs before 2_x.sql, so numbered scripts need
  // leading zeros.
  std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
    return fs::path(a).filename() < fs::path(b).filename();
  });
  return files;
}

std::vector<std::string> CompanyScripts(bool withDemoData) {
  std::vector<std::string> files = ScriptFiles(SqlDirectory());
  if (withDemoData) {
    // Sorted separately and appended, so the demo rows come after the whole schema whatever their
    // file names are.
    const auto demo = ScriptFiles((fs::path(SqlDirectory()) / "demo").string());
    files.insert(files.end(), demo.begin(), demo.end());
  }
  return files;
}

std::vector<std::string> SystemScripts() { return ScriptFiles((fs::path(SqlDirectory()) / "system").string()); }

void SetForcedWrites(const std::string& path, const Credentials& credentials, bool on) {
  UseEmbeddedEngine();
  // The parameter block is a version byte followed by items of tag, length and value. The user
  // SYSDBA becomes its tag, the byte 6 and the six letters.
  std::string dpb(1, static_cast<char>(isc_dpb_version1));
  auto add = [&dpb](int tag, const std::string& value) {
    // The length has one byte, hence the limit of 255. With both values at the limit the block has
    // 1 + 257 + 257 + 3 = 518 bytes, which fits the short passed to the attach.
    if (value.size() > 255) throw EErpStandinError("user name or password too long");
    dpb.push_back(static_cast<char>(tag));
    dpb.push_back(static_cast<char>(value.size()));
    dpb += value;
  };
  add(isc_dpb_user_name, credentials.user);
  if (!credentials.password.empty()) add(isc_dpb_password, credentials.password);
  dpb.push_back(static_cast<char>(isc_dpb_force_write));
  dpb.push_back(1);
  dpb.push_back(on ? 1 : 0);
  ISC_STATUS_ARRAY status{};
  isc_db_handle handle = 0;
  // Attaching with the force_write item is what changes the setting. Firebird keeps it in the
  // database header, so it holds after the detach below. The length 0 says that the path ends at
  // its null byte.
  if (isc_attach_database(status, 0, path.c_str(), &handle, static_cast<short>(dpb.size()), dpb.data()) != 0) {
    char text[512];
    // fb_interpret moves this pointer on with each call and returns 0 at the end; the loop joins
    // the messages with "; ".
    const ISC_STATUS* vector = status;
    std::string message;
    while (fb_interpret(text, sizeof text, &vector) > 0) message += (message.empty() ? "" : "; ") + std::string(text);
    throw EErpStandinError("cannot set the write mode of " + path + ": " + message);
  }
  isc_detach_database(status, &handle);
}

void CreateDatabaseFromScripts(const std::string& path, const std::vector<std::string>& scripts,
                               const Credentials& credentials, bool forcedWrites) {
  UseEmbeddedEngine();
  // Stays outside the try block: its handler deletes the file at this path, which here would be
  // somebody else's database.
  if (fs::exists(path)) throw EErpStandinError(path + " exists already");
  qv::db::TIBDatabase::CreateDatabase(path, credentials.user, credentials.password, "UTF8");
  try {
    // Done before db is opened, because the switch needs the database to itself.
    if (!forcedWrites) SetForcedWrites(path, credentials, false);
    qv::db::TIBDatabase db;
    db.SetDatabaseName(path);
    db.SetUser(credentials.user);
    db.SetPassword(credentials.password);
    db.Open();
    // Read committed, so that each statement sees the tables that the
    // script runner's data-definition commits have just made.
    qv::db::TIBTransaction tr(&db);
    tr.SetParams({"read_committed", "rec_version", "wait"});
    for (const std::string& file : scripts) {
      qv::db::TIBScript script(&db, &tr);
      try {
        script.ExecuteScript(ReadTextFile(file));
      } catch (const std::exception& e) {
        // Puts the script's name in front of the message, since the error alone does not tell
        // which file failed.
        throw EErpStandinError(fs::path(file).filename().string() + ": " + e.what());
      }
    }
    // A script can end the transaction itself, so there may be nothing left to commit.
    if (tr.InTransaction()) tr.Commit();
    db.Close();
  } catch (...) {
    // db and tr belong to the try block and are already destroyed here, before the file goes. The
    // error code keeps a failed removal from replacing the exception that is passed on.
    std::error_code ec;
    fs::remove(path, ec);
    throw;
  }
}

std::vector<uint8_t> BuildErpProgram() {
  VersionInfoFields f;
  f.fileVersion = kProgramVersion;
  f.productVersion = kProgramVersion;
  // The same translation must serve in this list, in the string table's key and as the resource
  // language: DescribeProgram finds the strings through the first listed translation.
  f.translations = {kProgramTranslation};
  const std::string version = VersionText(kProgramVersion);
  f.stringTables.push_back({qv::peversion::TranslationKey(kProgramTranslation),
                            {{"CompanyName", kCompanyName},
                             {"FileDescription", kFileDescription},
                             {"FileVersion", version},
                             {"InternalName", "Ordalis_ERP"},
                             {"LegalCopyright", std::string("Copyright (C) ") + kCompanyName},
                             {"OriginalFilename", kProgramFile},
                             {"ProductName", kProductName},
                             {"ProductVersion", version}}});
  return BuildProgramImage(BuildVersionInfoBlock(f), kProgramTranslation.language);
}

std::string ErpIniText(const std::string& folder, const std::string& companyDatabase, const std::string& server) {
  std::ostringstream ini;
  ini << "[Sistema]\r\n"
      << "IPServidor=" << server << "\r\n"
      << "PortServidor=3050\r\n"
      << "RutaBD=" << folder << "\r\n"
      << "\r\n"
      << "[General]\r\n"
      << "IPServidorBD=" << server << "\r\n"
      << "RutaBDAlmacen=" << companyDatabase << "\r\n"
      << "\r\n"
      << "[DATOS]\r\n"
      << "Conexion1=\"0," << ConnectionPart(server) << "," << ConnectionPart(companyDatabase) << "\"\r\n";
  return ini.str();
}

CreatedErp CreateErp(const CreateOptions& options) {
  if (options.dir.empty()) throw EErpStandinError("no folder given");
  std::error_code ec;
  fs::create_directories(options.dir, ec);
  if (ec || !fs::is_directory(options.dir)) throw EErpStandinError("cannot create folder " + options.dir);
  // The paths go into the ini file, so they must not depend on the current directory.
  // "/srv/a/../b" becomes "/srv/b" by text alone, without following links.
  const fs::path dir = fs::absolute(options.dir).lexically_normal();
  CreatedErp made;
  made.companyDatabase = (dir / kCompanyDatabaseFile).string();
  made.systemDatabase = (dir / kSystemDatabaseFile).string();
  made.iniFile = (dir / kIniFile).string();
  made.programFile = (dir / kProgramFile).string();
  const std::vector<std::string> all = {made.companyDatabase, made.systemDatabase, made.iniFile, made.programFile};
  // All four are checked before the first is made. The handler below deletes all four, so it must
  // not be reached while one of them is an older file.
  for (const std::string& f : all) {
    if (fs::exists(f)) throw EErpStandinError(f + " exists already");
  }
  try {
    CreateDatabaseFromScripts(made.companyDatabase, CompanyScripts(options.demo), options.credentials);
    CreateDatabaseFromScripts(made.systemDatabase, SystemScripts(), options.credentials);
    const std::string ini = ErpIniText(dir.string(), made.companyDatabase, options.server);
    WriteFile(made.iniFile, ini.data(), ini.size());
    const std::vector<uint8_t> program = BuildErpProgram();
    WriteFile(made.programFile, program.data(), program.size());
  } catch (...) {
    // Files not yet made, or already removed by CreateDatabaseFromScripts, are no error for
    // fs::remove. The folder itself stays.
    for (const std::string& f : all) fs::remove(f, ec);
    throw;
  }
  return made;
}

std::string DescribeErp(const std::string& dir, const Credentials& credentials) {
  UseEmbeddedEngine();
  const fs::path base = fs::absolute(dir);
  const std::string company = (base / kCompanyDatabaseFile).string();
  const std::string system = (base / kSystemDatabaseFile).string();
  // Only the databases are required here; the program file is left to DescribeProgram.
  for (const std::string& f : {company, system}) {
    if (!fs::exists(f)) throw EErpStandinError(f + " does not exist");
  }
  std::ostringstream out;
  out.imbue(std::locale::classic());  // counts and codes without digit grouping
  {
    // The block ends this attachment before the system database is opened. Queries declared after
    // c are destroyed before it, as Query requires.
    Connection c(company, credentials);
    out << "Company database: " << company << "\n";
    auto v = c.Query("SELECT V_MAYOR, V_MENOR, V_RELEASE, V_COMPILACION FROM APP_VERSION");
    v->Open();
    // An empty APP_VERSION just leaves out the schema line.
    if (!v->IsEmpty()) {
      out << "  schema version " << v->Fields(0).AsInteger() << "." << v->Fields(1).AsInteger() << "."
          << v->Fields(2).AsInteger() << "." << v->Fields(3).AsInteger() << "\n";
    }
    v->Close();
    DescribeCounts(c, out);
    DescribeArticles(c, out);
    DescribeCustomers(c, out);
  }
  {
    Connection c(system, credentials);
    out << "System database: " << system << "\n";
    DescribeCounts(c, out);
  }
  DescribeProgram((base / kProgramFile).string(), out);
  return out.str();
}

}  // namespace qv::erp_standin
