/*
 * Keeps settings as rows of a database table, through a connection and transaction that belong to
 * the caller. The constructor vets the table name, Open proves that the table can be read, and
 * from then on the Do... methods that the base class calls each build one parameterised statement.
 * One mutex guards the connection pointers and the open flag, and it is held for the whole of a
 * statement. Writes stay pending in the caller's transaction, since nothing here commits.
 */
#include "platform/db/IBX.h"
#include "platform/storage/SettingsStorage.h"

namespace qv::storage {
namespace {

// Accepts 1 to 63 characters from A-Z, 0-9, '_' and '$', so "CONFIG" passes while "config" and
// "CONFIG X" do not. The name is concatenated into each statement unquoted, where a parameter
// cannot stand.
bool IsPlainIdentifier(const std::string& name) {
  if (name.empty() || name.size() > 63) return false;
  for (char c : name) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$')) return false;
  }
  return true;
}

}  // namespace

DbSettingsStorage::DbSettingsStorage(qv::db::TIBDatabase* database,
                                     qv::db::TIBTransaction* transaction,
                                     const std::string& tableName)
    : db_(database), tr_(transaction), table_(tableName) {
  // The table name becomes part of the SQL text: only a plain identifier.
  if (!IsPlainIdentifier(table_)) {
    throw ESettingsStorageError("Nombre de tabla de configuración no válido: " + tableName);
  }
}

DbSettingsStorage::~DbSettingsStorage() = default;

// Clearing the flag forces a new Open, which probes the table again on the new connection.
void DbSettingsStorage::SetDatabase(qv::db::TIBDatabase* database,
                                    qv::db::TIBTransaction* transaction) {
  std::lock_guard<std::mutex> lock(mutex_);
  db_ = database;
  tr_ = transaction;
  active_ = false;
}

void DbSettingsStorage::Open() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (active_) return;
  if (db_ == nullptr || tr_ == nullptr) {
    throw ESettingsStorageError("El almacén de configuración no tiene base de datos o transacción");
  }
  if (!db_->Connected()) throw ESettingsStorageError("La base de datos no está conectada");
  if (!tr_->InTransaction()) tr_->StartTransaction();
  // Reading no row still fails when the table or one of its columns is missing.
  qv::db::TIBSQL probe(db_, tr_);
  probe.SQL().Add("SELECT SECTION, OPTIONNAME, OPTIONVALUE FROM " + table_ + " WHERE 1 = 0");
  probe.ExecQuery();
  probe.Close();
  // Set last, so that an exception from any step above leaves the storage closed.
  active_ = true;
}

void DbSettingsStorage::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  active_ = false;
}

bool DbSettingsStorage::Active() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return active_;
}

// The caller must already hold mutex_, which is not recursive and so is not locked here. The
// pointers need no null test: active_ becomes true only after Open has checked them, and
// SetDatabase clears it.
void DbSettingsStorage::CheckOpen() const {
  if (!active_) throw ESettingsStorageError("La tabla de configuración " + table_ + " no está abierta");
  if (!db_->Connected()) throw ESettingsStorageError("La base de datos no está conectada");
  // The owner may have committed since the last call, so the transaction is started again on
  // demand.
  if (!tr_->InTransaction()) tr_->StartTransaction();
}

std::optional<std::string> DbSettingsStorage::DoRead(const std::string& section,
                                                     const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  CheckOpen();
  qv::db::TIBSQL q(db_, tr_);
  q.SQL().Add("SELECT OPTIONVALUE FROM " + table_ +
              " WHERE SECTION = :SECTION AND OPTIONNAME = :OPTIONNAME");
  q.ParamByName("SECTION").SetString(section);
  q.ParamByName("OPTIONNAME").SetString(name);
  q.ExecQuery();
  std::optional<std::string> value;
  // A row holding NULL still counts as present, so the caller gets "" and not its default.
  if (!q.Eof()) value = q.FieldByName("OPTIONVALUE").AsString();  // NULL reads as empty
  q.Close();
  return value;
}

void DbSettingsStorage::DoWrite(const std::string& section, const std::string& name,
                                const std::string& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  CheckOpen();
  qv::db::TIBSQL q(db_, tr_);
  q.SQL().Add("UPDATE OR INSERT INTO " + table_ + " (SECTION, OPTIONNAME, OPTIONVALUE)");
  q.SQL().Add("VALUES (:SECTION, :OPTIONNAME, :OPTIONVALUE) MATCHING (SECTION, OPTIONNAME)");
  q.ParamByName("SECTION").SetString(section);
  q.ParamByName("OPTIONNAME").SetString(name);
  q.ParamByName("OPTIONVALUE").SetString(value);
  q.ExecQuery();
  q.Close();
}

void DbSettingsStorage::DoDelete(const std::string& section, const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  CheckOpen();
  qv::db::TIBSQL q(db_, tr_);
  q.SQL().Add("DELETE FROM " + table_ + " WHERE SECTION = :SECTION AND OPTIONNAME = :OPTIONNAME");
  q.ParamByName("SECTION").SetString(section);
  q.ParamByName("OPTIONNAME").SetString(name);
  q.ExecQuery();
  q.Close();
}

void DbSettingsStorage::DoDeleteSubTree(const std::string& section) {
  std::lock_guard<std::mutex> lock(mutex_);
  CheckOpen();
  qv::db::TIBSQL q(db_, tr_);
  q.SQL().Add("DELETE FROM " + table_ +
              " WHERE SECTION = :SECTION OR SECTION STARTING WITH :BELOW");
  q.ParamByName("SECTION").SetString(section);
  // The added backslash limits the match to real subsections: "Botonera" takes "Botonera\T01" but
  // leaves "Botonera2".
  q.ParamByName("BELOW").SetString(section + "\\");
  q.ExecQuery();
  q.Close();
}

}  // namespace qv::storage
