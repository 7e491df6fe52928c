// TIBDatabase and TIBTransaction over the Firebird client.
#include <algorithm>

#include "platform/db/Internal.h"

namespace qv::db {

using detail::DatabaseImpl;
using detail::Provider;
using detail::Status;
using detail::StatementImpl;
using detail::TransactionImpl;
using detail::Xpb;

namespace detail {

template <typename T>
void AddOnce(std::vector<T*>& list, T* item) {
  // The linear search keeps each pointer in the list once, so linking twice does no harm and a
  // single Remove undoes it.
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}
template <typename T>
void Remove(std::vector<T*>& list, T* item) {
  // Removing a pointer that is not in the list changes nothing, and the others keep their order.
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

void DatabaseImpl::Link(TransactionImpl* t) { AddOnce(transactions, t); }
void DatabaseImpl::Unlink(TransactionImpl* t) { Remove(transactions, t); }
void DatabaseImpl::Link(StatementImpl* s) { AddOnce(statements, s); }
void DatabaseImpl::Unlink(StatementImpl* s) { Remove(statements, s); }

// Must run while the attachment handle is still valid, so Close and DropDatabase call it before
// they detach or drop. Work still open is rolled back through Forget, not committed.
void DatabaseImpl::CloseAll() noexcept {
  // Transactions first (their results close with them), then the statements.
  const std::vector<TransactionImpl*> trs = transactions;
  // This walks a copy, so a change to the linked list during the callbacks does not disturb the
  // loop.
  for (TransactionImpl* t : trs) {
    // A linked transaction that is idle is left as it is and can be started again after a reopen.
    if (t->tra && t->startedOn == this) {
      t->CloseResults();
      t->Forget();
    }
  }
  const std::vector<StatementImpl*> sts = statements;
  for (StatementImpl* s : sts) s->OnDatabaseClosing(this);
  // The trim comes last, so that anything the statements hand to the cache while closing is freed
  // too, still before the detach.
  TrimCache(0);
}

// Hands a prepared statement over to the caller by taking it out of the cache, so one entry cannot
// serve two users at once. When it returns false, out has not been touched.
bool DatabaseImpl::TakeCached(const SqlParse& text, CachedStatement& out) {
  std::lock_guard<std::mutex> lock(cacheMutex);
  for (auto it = cache.begin(); it != cache.end(); ++it) {
    // The same parse, or another text that goes to the server the same.
    if (it->parse && (it->parse.get() == &text || it->parse->processed == text.processed)) {
      out = std::move(*it);
      // The node is erased without Free, because the handles now belong to the caller through out.
      cache.erase(it);
      return true;
    }
  }
  return false;
}

// False means the cache is switched off or the database is closed. In that case c has not been
// moved from, and its handles are still the caller's to release.
bool DatabaseImpl::PutCached(CachedStatement&& c) {
  {
    std::lock_guard<std::mutex> lock(cacheMutex);
    if (cacheCapacity == 0 || !att) return false;
    cache.push_front(std::move(c));
  }
  // TrimCache locks the same mutex, so the lock above has to be given up first.
  TrimCache(cacheCapacity);
  return true;
}

void DatabaseImpl::TrimCache(size_t keep) noexcept {
  std::list<CachedStatement> gone;
  {
    std::lock_guard<std::mutex> lock(cacheMutex);
    while (cache.size() > keep) {
      // New entries go in at the front, so the back holds the one stored longest ago. With room
      // for 2 and entries C, B, A, it is A that leaves. Splicing moves the node without
      // allocating, which suits a noexcept method.
      gone.splice(gone.end(), cache, std::prev(cache.end()));
    }
  }
  // The statements are freed after the lock is released, so a slow call to the server does not
  // hold up other users of the cache.
  for (CachedStatement& c : gone) Free(c);
}

// Accepts entries with some handles missing, and leaves them all null, so a second call does
// nothing.
void DatabaseImpl::Free(CachedStatement& c) noexcept {
  if (c.in) c.in->release();
  if (c.out) c.out->release();
  c.in = c.out = nullptr;
  if (c.stmt) {
    try {
      Status st;
      c.stmt->free(&st);  // releases the handle when it succeeds
    } catch (const std::exception&) {
      // A failed free leaves the reference with us, so it is dropped here.
      c.stmt->release();
    }
  }
  c.stmt = nullptr;
}

void TransactionImpl::Link(StatementImpl* s) { AddOnce(statements, s); }
void TransactionImpl::Unlink(StatementImpl* s) { Remove(statements, s); }

// Runs before the transaction handle is ended, while the statements can still use it. They stay
// linked and can run again in a later transaction.
void TransactionImpl::CloseResults() noexcept {
  const std::vector<StatementImpl*> sts = statements;
  for (StatementImpl* s : sts) s->OnTransactionEnding(this);
}

// Ends the transaction without reporting errors, for the callers that must not throw: CloseAll and
// the destructor. The two fields are cleared together, as startedOn has a meaning only while tra
// is set.
void TransactionImpl::Forget() noexcept {
  if (!tra) return;
  try {
    Status st;
    tra->rollback(&st);  // releases the handle when it succeeds
  } catch (const std::exception&) {
    tra->release();
  }
  tra = nullptr;
  startedOn = nullptr;
}

}  // namespace detail

// --- TIBDatabase ----------------------------------------------------------

TIBDatabase::TIBDatabase() : impl_(std::make_unique<DatabaseImpl>()) { impl_->owner = this; }

TIBDatabase::~TIBDatabase() {
  try {
    Close();
  } catch (const std::exception&) {
    // the attachment is released either way
  }
  DatabaseImpl* d = impl_.get();
  // Transactions and statements may outlive the database. Their back pointers are cut here, so
  // that their own destructors do not call into an object that is gone.
  const std::vector<TransactionImpl*> trs = d->transactions;
  for (TransactionImpl* t : trs) {
    if (t->db == this) t->db = nullptr;
  }
  d->transactions.clear();
  const std::vector<StatementImpl*> sts = d->statements;
  for (StatementImpl* s : sts) s->OnDatabaseGone(d);
  d->statements.clear();
}

void TIBDatabase::SetDatabaseName(const std::string& name) {
  // Setting the same name again is accepted while connected; only a real change is refused.
  if (impl_->att && name != impl_->name) {
    throw EIBClientError("No se puede cambiar el nombre de la base de datos de una conexión abierta");
  }
  impl_->name = name;
}
const std::string& TIBDatabase::DatabaseName() const { return impl_->name; }
// User and password may be changed while connected, but they are not read until the next Open.
void TIBDatabase::SetUser(const std::string& user) { impl_->user = user; }
const std::string& TIBDatabase::User() const { return impl_->user; }
void TIBDatabase::SetPassword(const std::string& password) { impl_->password = password; }
void TIBDatabase::SetCharset(const std::string& charset) {
  if (impl_->att && charset != impl_->charset) {
    throw EIBClientError("No se puede cambiar el juego de caracteres de una conexión abierta");
  }
  impl_->charset = charset;
}
const std::string& TIBDatabase::Charset() const { return impl_->charset; }

// The new limit is stored before trimming, so statements put back from now on obey it. A capacity
// of 0 empties the cache and turns it off.
void TIBDatabase::SetStatementCache(size_t capacity) {
  {
    std::lock_guard<std::mutex> lock(impl_->cacheMutex);
    impl_->cacheCapacity = capacity;
  }
  impl_->TrimCache(capacity);
}

size_t TIBDatabase::StatementCache() const {
  std::lock_guard<std::mutex> lock(impl_->cacheMutex);
  return impl_->cacheCapacity;
}

size_t TIBDatabase::CachedStatements() const {
  std::lock_guard<std::mutex> lock(impl_->cacheMutex);
  return impl_->cache.size();
}

void TIBDatabase::SetDefaultTransaction(TIBTransaction* tr) {
  // A transaction without a database is adopted by this one, while one that belongs to another
  // database is refused below. Null clears the default.
  if (tr && !tr->DefaultDatabase()) tr->SetDefaultDatabase(this);
  if (tr && tr->DefaultDatabase() != this) {
    throw EIBClientError("La transacción por defecto debe pertenecer a esta base de datos");
  }
  impl_->defaultTransaction = tr;
}
TIBTransaction* TIBDatabase::DefaultTransaction() const { return impl_->defaultTransaction; }

void TIBDatabase::Open() {
  // Opening an open database is a silent no-op.
  if (impl_->att) return;
  if (impl_->name.empty()) throw EIBClientError("El nombre de la base de datos está vacío");
  Status st;
  Xpb dpb(Firebird::IXpbBuilder::DPB);
  // Empty settings are left out of the parameter block instead of being sent as empty values.
  if (!impl_->user.empty()) dpb.Str(isc_dpb_user_name, impl_->user);
  if (!impl_->password.empty()) dpb.Str(isc_dpb_password, impl_->password);
  if (!impl_->charset.empty()) dpb.Str(isc_dpb_lc_ctype, impl_->charset);
  // If the attach throws, att is not assigned and the object still counts as closed.
  impl_->att = Provider()->attachDatabase(&st, impl_->name.c_str(), dpb.Length(), dpb.Buffer());
}

void TIBDatabase::Close() {
  DatabaseImpl* d = impl_.get();
  if (!d->att) return;
  d->CloseAll();
  Firebird::IAttachment* att = d->att;
  // Cleared before the detach, so the object counts as closed even if that call throws, and a
  // repeated Close returns at once.
  d->att = nullptr;
  try {
    Status st;
    att->detach(&st);  // releases the handle when it succeeds
  } catch (const std::exception&) {
    att->release();
    throw;
  }
}

bool TIBDatabase::Connected() const { return impl_->att != nullptr; }

void TIBDatabase::SetConnected(bool connected) {
  if (connected) {
    Open();
  } else {
    Close();
  }
}

std::vector<std::string> TIBDatabase::GetTableNames() {
  if (!impl_->att) throw EIBClientError("La base de datos no está abierta");
  // The query runs in a read-only transaction of its own, so the default transaction is neither
  // needed nor touched. If something throws, sql is destroyed before tr, and tr then rolls back.
  TIBTransaction tr(this);
  tr.SetParams({"read_committed", "rec_version", "nowait", "read"});
  TIBSQL sql(this, &tr);
  sql.SQL().Add("SELECT TRIM(RDB$RELATION_NAME) AS NAME FROM RDB$RELATIONS");
  // A null system flag counts as 0, a user table. Views are left out because they carry a view
  // BLR, which tables lack.
  sql.SQL().Add("WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL");
  std::vector<std::string> names;
  sql.ExecQuery();
  while (!sql.Eof()) {
    names.push_back(sql.Fields(0).AsString());
    sql.Next();
  }
  sql.Close();
  tr.Commit();
  // Sorted here by byte value, so the order does not depend on a collation in the database.
  std::sort(names.begin(), names.end());
  return names;
}

// Works from its arguments alone and leaves this object's own connection as it was. The new
// database ends up detached, so it still has to be opened.
void TIBDatabase::CreateDatabase(const std::string& name, const std::string& user,
                                 const std::string& password, const std::string& defaultCharset) {
  if (name.empty()) throw EIBClientError("El nombre de la base de datos está vacío");
  Status st;
  Xpb dpb(Firebird::IXpbBuilder::DPB);
  dpb.Int(isc_dpb_page_size, 8192);
  // Dialect 3 gives quoted identifiers, 64-bit integers and separate DATE, TIME and TIMESTAMP
  // types.
  dpb.Int(isc_dpb_sql_dialect, 3);
  if (!user.empty()) dpb.Str(isc_dpb_user_name, user);
  if (!password.empty()) dpb.Str(isc_dpb_password, password);
  // This is the character set of the creating connection; defaultCharset below becomes the default
  // of the database itself.
  dpb.Str(isc_dpb_lc_ctype, "UTF8");
  if (!defaultCharset.empty()) dpb.Str(isc_dpb_set_db_charset, defaultCharset);
  Firebird::IAttachment* att =
      Provider()->createDatabase(&st, name.c_str(), dpb.Length(), dpb.Buffer());
  try {
    att->detach(&st);
  } catch (const std::exception&) {
    att->release();
    throw;
  }
}

void TIBDatabase::DropDatabase() {
  DatabaseImpl* d = impl_.get();
  if (!d->att) throw EIBClientError("La base de datos no está abierta");
  d->CloseAll();
  Status st;
  d->att->dropDatabase(&st);  // releases the handle when it succeeds
  // Unlike Close, this clears att after the call. If the drop throws, the database stays
  // connected, though CloseAll has already ended its transactions and statements.
  d->att = nullptr;
}

detail::DatabaseImpl& TIBDatabase::Impl() { return *impl_; }

// --- TIBTransaction -------------------------------------------------------

namespace {

struct TpbName {
  const char* name;
  unsigned char tag;
};

// Names are given without the isc_tpb_ prefix and are compared without regard to case.
// lock_timeout is not listed, because it carries a value and AddTpbParam handles it apart.
const TpbName kTpbNames[] = {
    {"consistency", isc_tpb_consistency},     {"concurrency", isc_tpb_concurrency},
    {"shared", isc_tpb_shared},               {"protected", isc_tpb_protected},
    {"exclusive", isc_tpb_exclusive},         {"wait", isc_tpb_wait},
    {"nowait", isc_tpb_nowait},               {"read", isc_tpb_read},
    {"write", isc_tpb_write},                 {"read_committed", isc_tpb_read_committed},
    {"rec_version", isc_tpb_rec_version},     {"no_rec_version", isc_tpb_no_rec_version},
    {"autocommit", isc_tpb_autocommit},       {"ignore_limbo", isc_tpb_ignore_limbo},
    {"restart_requests", isc_tpb_restart_requests}, {"no_auto_undo", isc_tpb_no_auto_undo},
};

std::string TrimBlanks(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

// Adds one parameter as the class library writes it ("read_committed",
// "isc_tpb_nowait", "lock_timeout=10").
void AddTpbParam(Xpb& tpb, const std::string& raw) {
  std::string p = detail::Upper(TrimBlanks(raw));
  if (p.empty()) return;
  // Drops the 8 characters of the prefix, so "isc_tpb_nowait" becomes "NOWAIT".
  if (p.rfind("ISC_TPB_", 0) == 0) p = p.substr(8);
  std::string value;
  const size_t eq = p.find('=');
  if (eq != std::string::npos) {
    // "lock_timeout = 10" is split into "LOCK_TIMEOUT" and "10", with the blanks around the sign
    // removed.
    value = TrimBlanks(p.substr(eq + 1));
    p = TrimBlanks(p.substr(0, eq));
  }
  if (p == "LOCK_TIMEOUT") {
    int seconds = 0;
    try {
      size_t used = 0;
      seconds = std::stoi(value, &used);
      // For "10s" stoi reads 2 of the 3 characters, so the text is refused. The exception is
      // caught just below and becomes the common error message.
      if (used != value.size() || seconds < 0) throw std::invalid_argument(value);
    } catch (const std::exception&) {
      throw EIBClientError("Parámetro de transacción no válido: " + raw);
    }
    tpb.Int(isc_tpb_lock_timeout, seconds);
    return;
  }
  // Plain flags take no value, so "nowait=1" skips the table and ends in the error.
  if (value.empty()) {
    for (const TpbName& n : kTpbNames) {
      if (detail::EqualNoCase(p, n.name)) {
        tpb.Tag(n.tag);
        return;
      }
    }
  }
  throw EIBClientError("Parámetro de transacción no válido: " + raw);
}

}  // namespace

TIBTransaction::TIBTransaction(TIBDatabase* db) : impl_(std::make_unique<TransactionImpl>()) {
  impl_->owner = this;
  SetDefaultDatabase(db);
}

TIBTransaction::~TIBTransaction() {
  TransactionImpl* t = impl_.get();
  // A transaction still active when its object dies is rolled back, not committed.
  if (t->tra) {
    t->CloseResults();
    t->Forget();
  }
  const std::vector<StatementImpl*> sts = t->statements;
  for (StatementImpl* s : sts) s->OnTransactionGone(t);
  t->statements.clear();
  if (t->db) {
    // Without this the database would keep a pointer to a destroyed transaction. t->db is null if
    // the database went first.
    if (t->db->Impl().defaultTransaction == this) t->db->Impl().defaultTransaction = nullptr;
    t->db->Impl().Unlink(t);
  }
}

void TIBTransaction::SetDefaultDatabase(TIBDatabase* db) {
  TransactionImpl* t = impl_.get();
  if (db == t->db) return;
  // A started transaction lives on the old database's attachment, so it must end before the move.
  if (t->tra) throw EIBClientError("No se puede cambiar la base de datos de una transacción activa");
  if (t->db) {
    if (t->db->Impl().defaultTransaction == this) t->db->Impl().defaultTransaction = nullptr;
    t->db->Impl().Unlink(t);
  }
  t->db = db;
  if (db) db->Impl().Link(t);
}

TIBDatabase* TIBTransaction::DefaultDatabase() const { return impl_->db; }
void TIBTransaction::SetParams(const std::vector<std::string>& params) { impl_->params = params; }
const std::vector<std::string>& TIBTransaction::Params() const { return impl_->params; }

void TIBTransaction::StartTransaction() {
  TransactionImpl* t = impl_.get();
  if (t->tra) throw EIBClientError("La transacción ya está activa");
  if (!t->db) throw EIBClientError("La transacción no tiene base de datos asignada");
  DatabaseImpl& d = t->db->Impl();
  if (!d.att) throw EIBClientError("La base de datos no está abierta");
  Xpb tpb(Firebird::IXpbBuilder::TPB);
  // A wrong parameter throws here, before the server is asked for anything, and the transaction
  // stays inactive.
  for (const std::string& p : t->params) AddTpbParam(tpb, p);
  Status st;
  t->tra = d.att->startTransaction(&st, tpb.Length(), tpb.Buffer());
  t->startedOn = &d;
}

void TIBTransaction::Commit() {
  TransactionImpl* t = impl_.get();
  if (!t->tra) throw EIBClientError("La transacción no está activa");
  // The results are closed even if the commit then fails; tra is kept in that case, so the caller
  // can still roll back.
  t->CloseResults();
  Status st;
  t->tra->commit(&st);  // on failure the transaction stays active
  t->tra = nullptr;
  t->startedOn = nullptr;
}

void TIBTransaction::Rollback() {
  TransactionImpl* t = impl_.get();
  if (!t->tra) throw EIBClientError("La transacción no está activa");
  t->CloseResults();
  Firebird::ITransaction* tra = t->tra;
  // The reverse order of Commit: the transaction counts as ended even when the rollback throws.
  t->tra = nullptr;
  t->startedOn = nullptr;
  try {
    Status st;
    tra->rollback(&st);
  } catch (const std::exception&) {
    tra->release();  // a transaction that cannot roll back is lost anyway
    throw;
  }
}

// The handle stays valid and the transaction goes on, so CloseResults is not called and tra is
// kept.
void TIBTransaction::CommitRetaining() {
  if (!impl_->tra) throw EIBClientError("La transacción no está activa");
  Status st;
  impl_->tra->commitRetaining(&st);
}

void TIBTransaction::RollbackRetaining() {
  if (!impl_->tra) throw EIBClientError("La transacción no está activa");
  Status st;
  impl_->tra->rollbackRetaining(&st);
}

bool TIBTransaction::InTransaction() const { return impl_->tra != nullptr; }

detail::TransactionImpl& TIBTransaction::Impl() { return *impl_; }

}  // namespace qv::db
