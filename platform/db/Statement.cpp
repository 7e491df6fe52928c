// Statements: named parameters, preparation, execution, and the buffered
// query (TIBQuery) and row-by-row statement (TIBSQL) built on them.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/db/Internal.h"
#include "platform/runtime/NumberText.h"

namespace qv::db {

namespace {
// Counted across every statement of the process. Relaxed ordering is enough because no other data
// depends on these numbers.
std::atomic<uint64_t> gExecuted{0};
std::atomic<uint64_t> gPrepared{0};
}  // namespace

// The two counters are loaded separately, so while other threads run statements the pair is not
// one consistent snapshot.
TStatementCounters StatementCounters() {
  return {gExecuted.load(std::memory_order_relaxed), gPrepared.load(std::memory_order_relaxed)};
}

void ResetStatementCounters() {
  gExecuted.store(0, std::memory_order_relaxed);
  gPrepared.store(0, std::memory_order_relaxed);
}

namespace {
// Lets Run skip the mutex while no observer is set. The flag is only a hint: the observer itself
// is read under gObserverMutex.
std::atomic<bool> gObserved{false};
std::mutex gObserverMutex;
TStatementObserver gObserver;

// The observer is called with gObserverMutex held, which is not recursive, so the callback must
// not set another observer or run a statement on the same thread. Calls from several threads reach
// it one at a time.
void Observe(const detail::StatementImpl& st) {
  std::lock_guard<std::mutex> lock(gObserverMutex);
  // Tested again under the lock, because the observer may have been removed after Run read the
  // flag.
  if (!gObserver) return;
  std::vector<std::pair<std::string, Variant>> values;
  values.reserve(st.params.size());
  for (const auto& p : st.params) values.emplace_back(p->Name(), p->Value());
  // The observer gets the text as the user wrote it, with the names and values in parameter order,
  // not the processed text sent to the server.
  gObserver(st.sql.Text(), values);
}
}  // namespace

// An empty function turns observing off. Since the mutex is held here and during each call, a call
// in progress ends before the observer is replaced.
void SetStatementObserver(TStatementObserver observer) {
  std::lock_guard<std::mutex> lock(gObserverMutex);
  gObserver = std::move(observer);
  gObserved.store(static_cast<bool>(gObserver), std::memory_order_release);
}

using detail::ColKind;
using detail::DatabaseImpl;
using detail::ParamValue;
using detail::Status;
using detail::StatementImpl;
using detail::TransactionImpl;

namespace {
// A value set in place, so that a text's storage is kept for the next one.
inline void Put(ParamValue& to, ParamValue::Kind kind, int64_t i, double d) {
  // All four fields are written, so a value that changes kind keeps nothing of the earlier one:
  // the integer kinds read i, the real and date kinds read d, text and bytes read s.
  to.kind = kind;
  to.i = i;
  to.d = d;
  to.s.clear();
}
// Copies by length, so zero bytes inside a blob's bytes are kept.
inline void PutText(ParamValue& to, ParamValue::Kind kind, std::string_view s) {
  to.kind = kind;
  to.i = 0;
  to.d = 0;
  to.s.assign(s.data(), s.size());
}
}  // namespace

namespace detail {
namespace {

constexpr unsigned kCharsetNone = 0;
constexpr unsigned kCharsetOctets = 1;
// The longest text or byte value BuildInput accepts for a parameter that is not a blob, and the
// cap on the length it declares. Blob parameters are not bound by it.
constexpr unsigned kMaxVarying = 32765;
// Blobs are written in pieces of at most this size, and read back through a buffer of this size.
constexpr unsigned kBlobChunk = 32768;

bool IsTextType(unsigned t) { return t == SQL_TEXT || t == SQL_VARYING; }

template <typename T>
void Store(unsigned char* p, T v) {
  // Copied as bytes because the address is an offset into a message buffer and need not be aligned
  // for T.
  std::memcpy(p, &v, sizeof v);
}

std::string FormatReal(double v) { return RealToText(v, std::chars_format::general, 15); }

// The text a value takes when it goes into a blob parameter.
std::string TextForm(const ParamValue& v) {
  // Text and bytes go through unchanged. A boolean is held as 1 or 0 in i, so it becomes "1" or
  // "0".
  switch (v.kind) {
    case ParamValue::Kind::Text:
    case ParamValue::Kind::Bytes: return v.s;
    case ParamValue::Kind::Short:
    case ParamValue::Kind::Long:
    case ParamValue::Kind::Int64:
    case ParamValue::Kind::Boolean: return std::to_string(v.i);
    case ParamValue::Kind::Double:
    case ParamValue::Kind::Float: return FormatReal(v.d);
    case ParamValue::Kind::Date:
    case ParamValue::Kind::Time:
    case ParamValue::Kind::Timestamp: return Variant::FromDateTime(v.d).ToString();
    // BuildInput marks nulls in the message before it reaches the blob case, so a null does not
    // become an empty blob.
    case ParamValue::Kind::Null: break;
  }
  return std::string();
}

using Wire = InputSlot;  // the type a value travels as

// Discards a blob after a failure. A successful cancel releases the handle, so release is called
// only when cancel throws. It lets no client error out, as it runs inside catch blocks that
// rethrow the first error.
void ReleaseBlob(Firebird::IBlob* b) noexcept {
  try {
    Status st;
    b->cancel(&st);
  } catch (const std::exception&) {
    b->release();
  }
}

template <typename T>
void AddOnce(std::vector<T*>& list, T* item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}
template <typename T>
void Remove(std::vector<T*>& list, T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

StatementImpl::StatementImpl() : rs(std::make_unique<ResultSet>()) { rs->owner = this; }

// Unprepare runs first, while the database can still take the statement into its cache. Unlinking
// then keeps databases and transactions from notifying an object that no longer exists.
StatementImpl::~StatementImpl() {
  Unprepare();
  for (DatabaseImpl* d : dbLinks) d->Unlink(this);
  for (TransactionImpl* t : trLinks) t->Unlink(this);
}

// Brings parse, params and values in line with the current text. It drops the prepared statement
// and any open result, and sets all parameters to null, so values must be assigned after the text
// is changed.
void StatementImpl::Reparse() {
  Unprepare();
  const std::string& text = sql.JoinedText();
  if (!paramCheck) {
    parse = Unparsed(text);
  } else {
    // A statement mostly goes back to one of the few texts it had before.
    std::shared_ptr<const SqlParse> found;
    for (const std::shared_ptr<const SqlParse>& r : recent) {
      if (r && r->text.size() == text.size() && r->text == text) {
        found = r;
        break;
      }
    }
    if (!found) {
      found = ParseFor(text);
      // The recent parses form a ring: the new one takes the place of the oldest. A replaced parse
      // lives on while a statement or its preparedParse still shares it.
      recent[recentNext] = found;
      recentNext = (recentNext + 1) % kRecentParses;
    }
    parse = std::move(found);
  }
  // The parameter objects are made again only when there are more names
  // than ever before; their values start null.
  const size_t n = parse->names.size();
  // Moving from the back here and taking from the back below gives each object its old index
  // again: params 0, 1, 2 are put aside as 2, 1, 0 and come back as 0, 1, 2. A TParam pointer held
  // by a caller stays valid, but may now stand for another name or be among the spares.
  while (!params.empty()) {
    spareParams.push_back(std::move(params.back()));
    params.pop_back();
  }
  params.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    std::unique_ptr<TParam> p;
    if (!spareParams.empty()) {
      p = std::move(spareParams.back());
      spareParams.pop_back();
    } else {
      p = std::make_unique<TParam>();
      p->owner_ = this;
    }
    p->name_ = parse->names[i];
    // The slot is the index into values, through which TParam reads and writes; the object holds
    // no value itself.
    p->slot_ = i;
    params.push_back(std::move(p));
  }
  values.resize(n);
  for (ParamValue& v : values) Put(v, ParamValue::Kind::Null, 0, 0);
  // Entry 0 of then holds the parameter asked for first after a parse, entry i + 1 the one asked
  // for after parameter i. A negative entry means nothing has been learned yet.
  const int32_t first = parse->then[0].load(std::memory_order_relaxed);
  nextParam = first >= 0 ? static_cast<size_t>(first) : 0;
  lastParam = 0;
  // Recorded last, so that if something above throws the new text does not count as parsed.
  parsedVersion = sql.Version();
}

const std::string& StatementImpl::Processed() const {
  // Gives the reference something lasting to refer to before the first parse.
  static const std::string kNone;
  return parse ? parse->processed : kNone;
}

const std::vector<size_t>& StatementImpl::Positions() const {
  static const std::vector<size_t> kNone;
  return parse ? parse->positions : kNone;
}

namespace {
// A parameter's name (upper case) and a name asked for in any case.
inline bool SameParamName(const std::string& upper, std::string_view name) {
  const size_t n = name.size();
  if (upper.size() != n) return false;
  // Names already in upper case match here in one comparison. Otherwise only the asked name is
  // folded, so "Id" matches a stored "ID", while a lower-case letter in the stored name would
  // never match.
  if (SameBytes(upper.data(), name.data(), n)) return true;
  for (size_t i = 0; i < n; ++i) {
    if (static_cast<unsigned char>(upper[i]) != UpperAscii(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}
}  // namespace

// Notes which parameter was found and guesses the next one: the learned successor if there is one,
// else the following index, back to 0 after the last. With three parameters and nothing learned,
// finding index 2 makes 0 the next guess.
TParam* StatementImpl::FoundParam(size_t i) {
  // Held one higher than the index, so that 0 can mean no parameter found since the parse.
  lastParam = i + 1;
  const int32_t then = parse->then[i + 1].load(std::memory_order_relaxed);
  nextParam = then >= 0 ? static_cast<size_t>(then) : i + 1 < params.size() ? i + 1 : 0;
  return params[i].get();
}

// Tries the guess first and falls back to a lookup by name. A guess is always checked against the
// name, so a wrong or outdated one costs time but cannot return the wrong parameter.
TParam* StatementImpl::FindParam(std::string_view name) {
  SyncText();
  // The range test also covers a text without parameters, where nextParam is 0 and there is
  // nothing to index.
  if (nextParam < params.size() && SameParamName(params[nextParam]->name_, name)) {
    return FoundParam(nextParam);
  }
  const int at = parse->Find(name);
  // An unknown name leaves the guess and lastParam as they were.
  if (at < 0) return nullptr;
  // Tried first the next time after the parameter found before it.
  std::atomic<int32_t>& then = parse->then[lastParam];
  // The parse can be shared by several statements, so what one learns serves the others. Relaxed
  // atomics do, since the entry is only a hint; it is not written again when it already holds this
  // index.
  if (then.load(std::memory_order_relaxed) != at) then.store(at, std::memory_order_relaxed);
  return FoundParam(static_cast<size_t>(at));
}

// The statement's own database wins, and otherwise the default one of its own transaction. It
// looks at tr directly and not through EffectiveTr, which calls this method and would recurse.
TIBDatabase* StatementImpl::EffectiveDb() const {
  if (db) return db;
  return tr ? tr->DefaultDatabase() : nullptr;
}

TIBTransaction* StatementImpl::EffectiveTr() const {
  if (tr) return tr;
  TIBDatabase* d = EffectiveDb();
  return d ? d->DefaultTransaction() : nullptr;
}

// Checks what is needed to reach the server and returns the database and transaction to use. It
// has side effects: it may give the transaction a default database and may start it, so merely
// preparing a statement can open a transaction.
std::pair<DatabaseImpl*, TransactionImpl*> StatementImpl::Ready() {
  TIBDatabase* d = EffectiveDb();
  if (!d) throw EIBClientError("La sentencia no tiene base de datos asignada");
  DatabaseImpl& di = d->Impl();
  if (!di.att) throw EIBClientError("La base de datos no está abierta");
  TIBTransaction* t = EffectiveTr();
  if (!t) throw EIBClientError("La sentencia no tiene transacción asignada");
  // A transaction without a database adopts this one; only a transaction already bound to a
  // different database is refused below.
  if (!t->DefaultDatabase()) t->SetDefaultDatabase(d);
  if (t->DefaultDatabase() != d) {
    throw EIBClientError("La transacción de la sentencia pertenece a otra base de datos");
  }
  // As the class library does, a statement starts its transaction itself.
  if (!t->InTransaction()) t->StartTransaction();
  return {&di, &t->Impl()};
}

// Compares text versions, so editing the SQL makes this false at once although the old handle
// exists until Unprepare runs.
bool StatementImpl::IsPrepared() const {
  return stmt != nullptr && preparedVersion == sql.Version();
}

// Only these two types go through openCursor in Run. Any other statement with output columns gives
// its single row through execute.
bool StatementImpl::ReturnsCursor() const {
  return stmtType == isc_info_sql_stmt_select || stmtType == isc_info_sql_stmt_select_for_upd;
}

// Leaves the statement ready to run, either taken from the database's cache or prepared on the
// server. Calling it again with the same text and database does nothing beyond the checks in
// Ready.
void StatementImpl::Prepare() {
  SyncText();
  auto [d, t] = Ready();
  // The database is compared too, since a handle belongs to the attachment that prepared it and
  // cannot be used on another.
  if (IsPrepared() && preparedOn == d) return;
  Unprepare();
  const std::string& processed = Processed();
  if (processed.find_first_not_of(" \t\r\n") == std::string::npos) {
    throw EIBClientError("El texto SQL está vacío");
  }
  const ClientLocale locale;
  Status& st = callStatus;
  DatabaseImpl::CachedStatement kept;
  // The cache is asked by parse. A hit saves the trip to the server and is not counted in
  // gPrepared.
  const bool fromCache = d->TakeCached(*parse, kept);
  if (fromCache) {
    stmt = kept.stmt;
  } else {
    gPrepared.fetch_add(1, std::memory_order_relaxed);
    stmt = d->att->prepare(&st, t->tra, 0, processed.c_str(), 3,
                           Firebird::IStatement::PREPARE_PREFETCH_METADATA);
  }
  // Handle, parse, database and version are recorded before the try block, because Unprepare in
  // the handler works from these members to give the handle back.
  preparedParse = parse;
  preparedOn = d;
  preparedVersion = sql.Version();
  LinkDb(d);
  try {
    if (fromCache) {
      stmtType = kept.type;
      inMeta = kept.in;
      outMeta = kept.out;
      if (kept.result) {
        // Described by the statement that put it aside: taken as it was.
        inputs = std::move(kept.inputs);
        spareRs = std::move(rs);  // empty: for the next statement put aside
        rs = std::move(kept.result);
        // The result set points back to the statement that uses it, and had no owner while it lay
        // in the cache.
        rs->owner = this;
        outBuf = std::move(kept.outBuf);
        described = true;
        return;
      }
    } else {
      stmtType = stmt->getType(&st);
      inMeta = stmt->getInputMetadata(&st);
      outMeta = stmt->getOutputMetadata(&st);
    }
    const unsigned nIn = inMeta->getCount(&st);
    // One slot per parameter marker, holding the type the server described. BuildInput compares
    // values against these to decide how each one travels.
    inputs.resize(nIn);
    for (unsigned i = 0; i < nIn; ++i) {
      InputSlot& s = inputs[i];
      s.type = inMeta->getType(&st, i);
      s.subType = inMeta->getSubType(&st, i);
      s.length = inMeta->getLength(&st, i);
      s.scale = inMeta->getScale(&st, i);
      s.charset = inMeta->getCharSet(&st, i);
    }
    rs->SetColumns(outMeta);
    // Sized for one whole output message; both execute and the fetches write a row here before it
    // is appended to the result set.
    outBuf.assign(outMeta->getMessageLength(&st), 0);
    // Set only when inputs, columns and buffer are all in place, because Unprepare hands them to
    // the cache on the strength of this flag.
    described = true;
  } catch (...) {
    Unprepare();
    throw;
  }
}

// Ends the result, then offers the server statement to the database's cache and frees it if it is
// not taken. It also works when nothing is prepared, and it lets no exception out because the
// destructor and the closing notifications depend on it.
void StatementImpl::Unprepare() noexcept {
  // The cursor was opened from this statement, so it goes before the statement is given away.
  CloseResult();
  rowsAffected = 0;
  rowsAffectedKnown = true;
  // The handles move into c and the members are cleared below, so from here on exactly one place
  // answers for releasing them.
  DatabaseImpl::CachedStatement c{std::move(preparedParse), stmt, stmtType, inMeta, outMeta, {}, {}, {}};
  const bool whole = described;
  described = false;
  preparedParse.reset();
  inMeta = outMeta = nullptr;
  stmt = nullptr;
  if (c.stmt) {
    bool kept = false;
    // Without its database and both message descriptions a statement cannot be reused, so it is
    // freed instead.
    if (preparedOn && c.in && c.out) {
      try {
        // The descriptions go with the statement when this one has them
        // whole (a failed prepare leaves them half made).
        if (whole) {
          // Made before rs is given away: if the allocation throws, rs still holds a result set,
          // which the rest of this method and later calls rely on.
          std::unique_ptr<ResultSet> fresh = spareRs ? std::move(spareRs) : std::make_unique<ResultSet>();
          fresh->owner = this;
          rs->Shrink();
          c.result = std::move(rs);
          // The cached description may outlive this statement, so it must not point to it.
          c.result->owner = nullptr;
          rs = std::move(fresh);
          c.inputs = std::move(inputs);
          c.outBuf = std::move(outBuf);
        }
        kept = preparedOn->PutCached(std::move(c));
      } catch (const std::exception&) {
        kept = false;
      }
    }
    if (!kept) DatabaseImpl::Free(c);
  } else {
    DatabaseImpl::Free(c);
  }
  preparedOn = nullptr;
  // A value meant to equal no text version, so that IsPrepared stays false.
  preparedVersion = UINT64_MAX;
  stmtType = 0;
  inputs.clear();
  // This is the statement's own reference to the description BuildInput made; executions took and
  // released theirs separately.
  if (builtMeta) builtMeta->release();
  builtMeta = nullptr;
  builtWires.clear();
  layoutOf = nullptr;
  rs->ResetColumns();
  outBuf.clear();
}

// Works in three steps: choose the type each value travels as, find or build the message
// description for those types, and write the values into the buffer. On return meta is null when
// there are no inputs, and otherwise carries a reference the caller must release. The buffer must
// be the same one on each call, as its size and layout are kept.
void StatementImpl::BuildInput(DatabaseImpl* d, TransactionImpl* t,
                               Firebird::IMessageMetadata*& meta,
                               std::vector<unsigned char>& buffer) {
  meta = nullptr;
  const size_t n = inputs.size();
  if (n == 0) return;
  // Maps each marker to its value. With X used first and third and Y second, the positions are 0,
  // 1, 0, so X is set once and written twice.
  const std::vector<size_t>& positions = Positions();
  if (n != positions.size()) {
    throw EIBClientError("La sentencia tiene parámetros sin nombre (" +
                         std::to_string(n) + " esperados, " + std::to_string(positions.size()) +
                         " con nombre)");
  }
  // The type each value travels as: its own, so that the server converts it
  // into the column's type; blobs are written here.
  std::vector<Wire>& wire = wires;
  wire.resize(n);
  bool same = true;
  for (size_t p = 0; p < n; ++p) {
    const InputSlot& in = inputs[p];
    const ParamValue& v = values[positions[p]];
    Wire w{in.type, in.subType, in.length, in.scale, in.charset};
    const Wire described = w;
    // Nulls keep the described type because only their flag is sent, and blobs keep it because
    // only an id is sent.
    if (in.type != SQL_NULL && in.type != SQL_BLOB && v.kind != ParamValue::Kind::Null) {
      switch (v.kind) {
        case ParamValue::Kind::Text:
        case ParamValue::Kind::Bytes: {
          if (v.s.size() > kMaxVarying) {
            throw EIBClientError("Valor demasiado largo para el parámetro " + params[positions[p]]->Name());
          }
          // A text that fits a VARCHAR as described changes nothing, so short texts go on using
          // the server's own message description.
          if (in.type == SQL_VARYING && v.s.size() <= in.length) break;  // fits as described
          // A text parameter keeps its column's character set. For other column types, text
          // travels without one and bytes travel as octets.
          const unsigned cs = IsTextType(in.type) ? in.charset
                              : v.kind == ParamValue::Kind::Text ? kCharsetNone
                                                                 : kCharsetOctets;
          // Declared a little longer than the text (the server reads its
          // own length), so that the next values of the parameter travel
          // in the same message.
          const size_t room = std::min<size_t>((v.s.size() + 32) & ~size_t{31}, kMaxVarying);
          w = Wire{SQL_VARYING, 0, static_cast<unsigned>(room), 0, cs};
          break;
        }
        case ParamValue::Kind::Short:
        case ParamValue::Kind::Long:
        case ParamValue::Kind::Int64:
        case ParamValue::Kind::Boolean:
          // A boolean column takes an integer value as it stands, and the writing step stores 1
          // for anything but zero.
          if (in.type == SQL_BOOLEAN) break;
          if (v.kind == ParamValue::Kind::Long) {
            w = Wire{SQL_LONG, 0, 4, 0, 0};
          } else if (v.kind == ParamValue::Kind::Int64) {
            w = Wire{SQL_INT64, 0, 8, 0, 0};
          } else {
            // Small integers, and booleans meant for a column of another type, travel as a 16-bit
            // integer, so true arrives as 1.
            w = Wire{SQL_SHORT, 0, 2, 0, 0};
          }
          break;
        case ParamValue::Kind::Double: w = Wire{SQL_DOUBLE, 0, 8, 0, 0}; break;
        case ParamValue::Kind::Float: w = Wire{SQL_FLOAT, 0, 4, 0, 0}; break;
        case ParamValue::Kind::Date: w = Wire{SQL_TYPE_DATE, 0, 4, 0, 0}; break;
        case ParamValue::Kind::Time: w = Wire{SQL_TYPE_TIME, 0, 4, 0, 0}; break;
        case ParamValue::Kind::Timestamp: w = Wire{SQL_TIMESTAMP, 0, 8, 0, 0}; break;
        case ParamValue::Kind::Null: break;
      }
    }
    wire[p] = w;
    if (!(w == described)) same = false;
  }
  Status& st = callStatus;  // in the C locale of Run
  if (same) {
    meta = inMeta;
    // The caller releases meta in every case, so a description this statement keeps needs one more
    // reference for the caller.
    meta->addRef();
  } else if (builtMeta && wire == builtWires) {
    meta = builtMeta;  // the same types as the last execution's
    meta->addRef();
  } else {
    Firebird::IMetadataBuilder* b = inMeta->getBuilder(&st);
    try {
      for (size_t p = 0; p < n; ++p) {
        const Wire& w = wire[p];
        const InputSlot& in = inputs[p];
        // The builder starts from the server's description, so only the parameters whose type
        // changed are set.
        if (w == Wire{in.type, in.subType, in.length, in.scale, in.charset}) continue;
        const unsigned i = static_cast<unsigned>(p);
        b->setType(&st, i, w.type);
        b->setSubType(&st, i, w.subType);
        b->setLength(&st, i, w.length);
        b->setScale(&st, i, w.scale);
        b->setCharSet(&st, i, w.charset);
      }
      meta = b->getMetadata(&st);
    } catch (...) {
      // The builder is released on both paths; the description it produced has its own life.
      b->release();
      throw;
    }
    b->release();
    if (builtMeta) builtMeta->release();
    layoutOf = nullptr;  // its address may come back for another description
    builtMeta = meta;
    // Two references now exist: the new one from the builder goes to the caller, and this one
    // stays with the statement for later executions.
    builtMeta->addRef();
    builtWires = wire;
  }
  try {
    if (meta != layoutOf) {
      // Where each value and its null flag lie in this message.
      layoutOf = nullptr;
      dataAt.resize(n);
      nullAt.resize(n);
      for (size_t p = 0; p < n; ++p) {
        dataAt[p] = meta->getOffset(&st, static_cast<unsigned>(p));
        nullAt[p] = meta->getNullOffset(&st, static_cast<unsigned>(p));
      }
      // Every value of every execution is written whole and the server reads
      // no byte beyond a value's own (a text's length, nothing of a null),
      // so the buffer is cleared only when it is made.
      buffer.assign(meta->getMessageLength(&st), 0);
      layoutOf = meta;
    }
    for (size_t p = 0; p < n; ++p) {
      const ParamValue& v = values[positions[p]];
      unsigned char* data = buffer.data() + dataAt[p];
      unsigned char* null = buffer.data() + nullAt[p];
      if (v.kind == ParamValue::Kind::Null) {
        // A negative flag means null; the data bytes are left as they are.
        Store<ISC_SHORT>(null, -1);
        continue;
      }
      Store<ISC_SHORT>(null, 0);
      const Wire& w = wire[p];
      switch (w.type) {
        case SQL_NULL: break;
        // The content goes into a new blob of this transaction and the message carries only its
        // id. An empty text still makes a blob, with no segments.
        case SQL_BLOB: {
          const std::string text = TextForm(v);
          ISC_QUAD id;
          Firebird::IBlob* blob = d->att->createBlob(&st, t->tra, &id, 0, nullptr);
          try {
            // For 70000 bytes this writes pieces of 32768, 32768 and 4464 bytes.
            for (size_t off = 0; off < text.size(); off += kBlobChunk) {
              const size_t len = std::min<size_t>(kBlobChunk, text.size() - off);
              blob->putSegment(&st, static_cast<unsigned>(len), text.data() + off);
            }
            blob->close(&st);
          } catch (...) {
            ReleaseBlob(blob);
            throw;
          }
          Store(data, id);
          break;
        }
        case SQL_VARYING:
          // A varying value is a two-byte length followed by the bytes. The first step made sure
          // that the declared length holds them.
          Store<uint16_t>(data, static_cast<uint16_t>(v.s.size()));
          std::memcpy(data + 2, v.s.data(), v.s.size());
          break;
        case SQL_BOOLEAN: *data = v.i != 0 ? 1 : 0; break;
        case SQL_SHORT: Store<int16_t>(data, static_cast<int16_t>(v.i)); break;
        case SQL_LONG: Store<int32_t>(data, static_cast<int32_t>(v.i)); break;
        case SQL_INT64: Store<int64_t>(data, v.i); break;
        case SQL_DOUBLE: Store<double>(data, v.d); break;
        case SQL_FLOAT: Store<float>(data, static_cast<float>(v.d)); break;
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
        case SQL_TIMESTAMP: {
          ISC_DATE date;
          ISC_TIME time;
          // A time value drops its day part first. A timestamp stores the date in the first four
          // bytes and the time in the next four.
          ToFirebird(v.kind == ParamValue::Kind::Time ? TimeOf(v.d) : v.d, date, time);
          if (w.type == SQL_TYPE_DATE) {
            Store(data, date);
          } else if (w.type == SQL_TYPE_TIME) {
            Store(data, time);
          } else {
            Store(data, date);
            Store(data + 4, time);
          }
          break;
        }
        default:
          throw EIBClientError("Tipo de parámetro no admitido para " + params[positions[p]]->Name());
      }
    }
  } catch (...) {
    // On failure the caller gets no description, so the reference is dropped here; the guard in
    // Run does not exist yet at that point.
    meta->release();
    meta = nullptr;
    throw;
  }
}

// Prepares if needed, sends the values and executes. A select leaves a cursor, or all its rows
// when buffered is set; any other statement leaves at most one row.
void StatementImpl::Run() {
  Prepare();
  auto [d, t] = Ready();
  gExecuted.fetch_add(1, std::memory_order_relaxed);
  // Called before execution, so statements that then fail on the server are observed too.
  if (gObserved.load(std::memory_order_acquire)) Observe(*this);
  // The connection's kept statements would hold the tables a metadata
  // change of its own touches.
  if (stmtType == isc_info_sql_stmt_ddl) d->TrimCache(0);
  // Needed although Unprepare does it as well: when the statement was already prepared, Prepare
  // returns early and an earlier result may still be open.
  CloseResult();
  rowsAffected = 0;
  rowsAffectedKnown = true;
  switch (stmtType) {
    case isc_info_sql_stmt_start_trans:
      throw EIBClientError("Las transacciones se inician a través del componente de transacción");
    // Commit and rollback written as SQL act on the transaction component that owns the handle
    // instead of being executed as text, and the method ends there.
    case isc_info_sql_stmt_commit: t->owner->Commit(); return;
    case isc_info_sql_stmt_rollback: t->owner->Rollback(); return;
    default: break;
  }
  const ClientLocale locale;
  Firebird::IMessageMetadata* meta = nullptr;
  std::vector<unsigned char>& buffer = inBuf;
  BuildInput(d, t, meta, buffer);
  // Drops the reference BuildInput gave out, on a normal end as well as when the server raises an
  // error.
  struct MetaGuard {
    Firebird::IMessageMetadata* m;
    ~MetaGuard() {
      if (m) m->release();
    }
  } guard{meta};
  Status& st = callStatus;
  if (ReturnsCursor()) {
    cursor = stmt->openCursor(&st, t->tra, meta, meta ? buffer.data() : nullptr, outMeta, 0);
    // Recorded so that the end of this transaction closes the result, and so that ReadBlob knows
    // where to open the blobs of its rows.
    resultOn = t;
    LinkTr(t);
    // TIBQuery takes every row now, after which the server's cursor is no longer needed. Without
    // buffering the cursor stays open and FetchRow moves it.
    if (buffered) {
      try {
        while (cursor->fetchNext(&fetchStatus, outBuf.data()) == Firebird::IStatus::RESULT_OK) {
          rs->Append(outBuf.data());
        }
      } catch (...) {
        CloseResult();
        throw;
      }
      CloseCursor();
    }
    active = true;
  } else {
    const bool hasOutput = !rs->cols.empty();
    stmt->execute(&st, t->tra, meta, meta ? buffer.data() : nullptr, hasOutput ? outMeta : nullptr,
                  hasOutput ? outBuf.data() : nullptr);
    // The count is asked for only when somebody reads RowsAffected. A select leaves it known and
    // zero.
    rowsAffectedKnown = false;
    if (hasOutput) {
      // active is not set here: TIBQuery::Open sets it itself, while TIBSQL reads the fields
      // without it.
      rs->Append(outBuf.data());
      resultOn = t;
      LinkTr(t);
    }
  }
}

// Replaces the single row held with the next one. At the end, or on an error, the cursor is closed
// and the previous row is kept, because the row is cleared only after a successful fetch.
bool StatementImpl::FetchRow() {
  if (!cursor) return false;
  const ClientLocale locale;
  int r;
  try {
    r = cursor->fetchNext(&fetchStatus, outBuf.data());
  } catch (...) {
    CloseCursor();
    throw;
  }
  if (r == Firebird::IStatus::RESULT_OK) {
    rs->ClearRow();
    rs->Append(outBuf.data());
    return true;
  }
  CloseCursor();
  return false;
}

// Does nothing without an open cursor, and never throws, as it is used while cleaning up after
// errors.
void StatementImpl::CloseCursor() noexcept {
  if (!cursor) return;
  try {
    const ClientLocale locale;
    cursor->close(&callStatus);  // releases the handle when it succeeds
  } catch (const std::exception&) {
    cursor->release();
  }
  cursor = nullptr;
}

// Leaves the statement prepared, so it can run again without a new trip to prepare it. With
// resultOn cleared, ReadBlob refuses ids from the old rows.
void StatementImpl::CloseResult() noexcept {
  CloseCursor();
  rs->Clear();
  active = false;
  eof = bof = true;
  resultOn = nullptr;
}

int64_t StatementImpl::RowsAffected() const {
  if (!rowsAffectedKnown) {
    // Marked as known before asking, so a failed request reads as 0 and is not repeated until the
    // next execution.
    rowsAffectedKnown = true;
    rowsAffected = 0;
    if (stmt) {
      try {
        const ClientLocale locale;
        rowsAffected = static_cast<int64_t>(stmt->getAffectedRecords(&callStatus));
      } catch (const std::exception&) {
        rowsAffected = 0;
      }
    }
  }
  return rowsAffected;
}

// Needs the transaction that produced the row and the database the statement is prepared on, so
// blobs have to be read before the result is closed.
std::string StatementImpl::ReadBlob(const ISC_QUAD& id) const {
  if (!resultOn || !resultOn->tra || !preparedOn || !preparedOn->att) {
    throw EIBClientError("Un blob solo se puede leer mientras su transacción está activa");
  }
  Status st;
  ISC_QUAD quad = id;
  Firebird::IBlob* blob = preparedOn->att->openBlob(&st, resultOn->tra, &quad, 0, nullptr);
  std::string out;
  try {
    std::vector<char> buf(kBlobChunk);
    for (;;) {
      unsigned got = 0;
      const int r = blob->getSegment(&st, static_cast<unsigned>(buf.size()), buf.data(), &got);
      // RESULT_SEGMENT means the segment was longer than the buffer and the rest follows, so
      // reading goes on. Any other result than these two ends the blob.
      if (r != Firebird::IStatus::RESULT_OK && r != Firebird::IStatus::RESULT_SEGMENT) break;
      out.append(buf.data(), got);
    }
    blob->close(&st);
  } catch (...) {
    ReleaseBlob(blob);
    throw;
  }
  return out;
}

void StatementImpl::LinkDb(DatabaseImpl* d) {
  // Both sides remember the link: this list lets the destructor unlink, and the other side uses
  // its own to notify the statement.
  AddOnce(dbLinks, d);
  d->Link(this);
}

void StatementImpl::LinkTr(TransactionImpl* t) {
  AddOnce(trLinks, t);
  t->Link(this);
}

// The server handles have to be given up while the attachment still exists. A statement prepared
// on another database is not touched.
void StatementImpl::OnDatabaseClosing(DatabaseImpl* d) noexcept {
  if (preparedOn == d) Unprepare();
}

void StatementImpl::OnDatabaseGone(DatabaseImpl* d) noexcept {
  OnDatabaseClosing(d);
  if (db && &db->Impl() == d) db = nullptr;
  // Without this the destructor would call Unlink on an object that is gone.
  Remove(dbLinks, d);
}

// Only the result depends on the transaction, so the statement stays prepared and can run in the
// next one.
void StatementImpl::OnTransactionEnding(TransactionImpl* t) noexcept {
  if (resultOn == t) CloseResult();
}

void StatementImpl::OnTransactionGone(TransactionImpl* t) noexcept {
  OnTransactionEnding(t);
  if (tr && &tr->Impl() == t) tr = nullptr;
  Remove(trLinks, t);
}

}  // namespace detail

// --- TParam -----------------------------------------------------------------

void TParam::SetString(const std::string& v) { PutText(owner_->values[slot_], ParamValue::Kind::Text, v); }
void TParam::SetInteger(int32_t v) { Put(owner_->values[slot_], ParamValue::Kind::Long, v, 0); }
void TParam::SetSmallInt(int16_t v) { Put(owner_->values[slot_], ParamValue::Kind::Short, v, 0); }
void TParam::SetInt64(int64_t v) { Put(owner_->values[slot_], ParamValue::Kind::Int64, v, 0); }
void TParam::SetDouble(double v) { Put(owner_->values[slot_], ParamValue::Kind::Double, 0, v); }
void TParam::SetFloat(float v) { Put(owner_->values[slot_], ParamValue::Kind::Float, 0, v); }
// The time part is dropped on assignment, so Value returns the bare date.
void TParam::SetDate(TDateTime v) { Put(owner_->values[slot_], ParamValue::Kind::Date, 0, DateOf(v)); }
void TParam::SetTime(TDateTime v) { Put(owner_->values[slot_], ParamValue::Kind::Time, 0, TimeOf(v)); }
void TParam::SetDateTime(TDateTime v) { Put(owner_->values[slot_], ParamValue::Kind::Timestamp, 0, v); }
void TParam::SetBoolean(bool v) { Put(owner_->values[slot_], ParamValue::Kind::Boolean, v ? 1 : 0, 0); }
void TParam::SetNull() { Put(owner_->values[slot_], ParamValue::Kind::Null, 0, 0); }
void TParam::SetBlob(const std::vector<uint8_t>& bytes) {
  PutText(owner_->values[slot_], ParamValue::Kind::Bytes,
          std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Picks the setter by the variant's own type, so the value travels as that type and the server
// converts it to the column's. Empty and null both become null, and arrays are refused.
void TParam::SetVariant(const Variant& v) {
  switch (v.Type()) {
    case VarType::Empty:
    case VarType::Null: SetNull(); return;
    case VarType::Bool: SetBoolean(v.ToBool()); return;
    case VarType::Int16: SetSmallInt(static_cast<int16_t>(v.ToInt())); return;
    case VarType::Int32: SetInteger(v.ToInt()); return;
    case VarType::Int64: SetInt64(v.ToInt64()); return;
    case VarType::Double: SetDouble(v.ToDouble()); return;
    case VarType::DateTime: SetDateTime(v.ToDateTime()); return;
    case VarType::String: SetString(v.ToString()); return;
    case VarType::Array: break;
  }
  throw EVariantError("No se puede asignar una matriz al parámetro " + name_);
}

bool TParam::IsNull() const { return owner_->values[slot_].kind == ParamValue::Kind::Null; }

Variant TParam::Value() const {
  const ParamValue& v = owner_->values[slot_];
  switch (v.kind) {
    case ParamValue::Kind::Null: return Variant::Null();
    case ParamValue::Kind::Text:
    // Bytes come back as a string variant, so after SetBlob the reader cannot tell them from text.
    case ParamValue::Kind::Bytes: return Variant(v.s);
    case ParamValue::Kind::Short: return Variant(static_cast<int16_t>(v.i));
    case ParamValue::Kind::Long: return Variant(static_cast<int32_t>(v.i));
    case ParamValue::Kind::Int64: return Variant(v.i);
    case ParamValue::Kind::Boolean: return Variant(v.i != 0);
    case ParamValue::Kind::Double:
    case ParamValue::Kind::Float: return Variant(v.d);
    case ParamValue::Kind::Date:
    case ParamValue::Kind::Time:
    case ParamValue::Kind::Timestamp: return Variant::FromDateTime(v.d);
  }
  return Variant::Null();
}

// --- TIBCustomSQL -------------------------------------------------------------

TIBCustomSQL::TIBCustomSQL() : impl_(std::make_unique<StatementImpl>()) { impl_->owner = this; }
TIBCustomSQL::~TIBCustomSQL() = default;

void TIBCustomSQL::SetDatabase(TIBDatabase* db) {
  StatementImpl& s = *impl_;
  if (s.db == db) return;
  // A prepared statement belongs to its old database, so it is given up before the pointer
  // changes.
  s.Unprepare();
  s.db = db;
  if (db) s.LinkDb(&db->Impl());
}
TIBDatabase* TIBCustomSQL::Database() const { return impl_->db; }

void TIBCustomSQL::SetTransaction(TIBTransaction* tr) {
  StatementImpl& s = *impl_;
  if (s.tr == tr) return;
  // The open result belongs to the old transaction, but the prepared statement does not, so it is
  // kept.
  s.CloseResult();
  s.tr = tr;
  if (tr) s.LinkTr(&tr->Impl());
}
TIBTransaction* TIBCustomSQL::Transaction() const { return impl_->tr; }

TSQLText& TIBCustomSQL::SQL() { return impl_->sql; }
const TSQLText& TIBCustomSQL::SQL() const { return impl_->sql; }

void TIBCustomSQL::SetParamCheck(bool check) {
  if (impl_->paramCheck == check) return;
  impl_->Unprepare();
  impl_->paramCheck = check;
  // Makes the text count as not parsed, so that it is parsed again under the new setting even
  // though it has not changed.
  impl_->parsedVersion = UINT64_MAX;
}
bool TIBCustomSQL::ParamCheck() const { return impl_->paramCheck; }

std::vector<std::string> TIBCustomSQL::ParamNames() {
  impl_->SyncText();
  std::vector<std::string> names;
  for (const auto& p : impl_->params) names.push_back(p->Name());
  return names;
}

int TIBCustomSQL::ParamCount() {
  impl_->SyncText();
  return static_cast<int>(impl_->params.size());
}

TParam* TIBCustomSQL::FindParam(const std::string& name) { return impl_->FindParam(name); }
TParam* TIBCustomSQL::FindParam(const char* name) { return impl_->FindParam(name); }

namespace {
[[noreturn, gnu::noinline]] void NoSuchParam(std::string_view name) {
  throw EIBParamNotFound("No se encuentra el parámetro \"" + std::string(name) + "\"");
}
}  // namespace

TParam& TIBCustomSQL::ParamByName(const std::string& name) {
  TParam* p = impl_->FindParam(name);
  if (!p) NoSuchParam(name);
  return *p;
}

TParam& TIBCustomSQL::ParamByName(const char* name) {
  TParam* p = impl_->FindParam(name);
  if (!p) NoSuchParam(name);
  return *p;
}

void TIBCustomSQL::Prepare() { impl_->Prepare(); }
void TIBCustomSQL::Unprepare() { impl_->Unprepare(); }
bool TIBCustomSQL::Prepared() const { return impl_->IsPrepared(); }

int TIBCustomSQL::RowsAffected() const {
  const int64_t n = impl_->RowsAffected();
  // The count is 64 bits wide and is capped instead of wrapping to a negative number.
  return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

std::string TIBCustomSQL::ProcessedSQL() {
  impl_->SyncText();
  return impl_->Processed();
}

TIBSQLType TIBCustomSQL::SQLType() {
  // The type comes from the server, so asking for it needs an open database and may start the
  // transaction.
  impl_->Prepare();
  switch (impl_->stmtType) {
    case isc_info_sql_stmt_select: return TIBSQLType::Select;
    case isc_info_sql_stmt_insert: return TIBSQLType::Insert;
    case isc_info_sql_stmt_update: return TIBSQLType::Update;
    case isc_info_sql_stmt_delete: return TIBSQLType::Delete;
    case isc_info_sql_stmt_ddl: return TIBSQLType::DDL;
    case isc_info_sql_stmt_exec_procedure: return TIBSQLType::ExecProcedure;
    case isc_info_sql_stmt_start_trans: return TIBSQLType::StartTransaction;
    case isc_info_sql_stmt_commit: return TIBSQLType::Commit;
    case isc_info_sql_stmt_rollback: return TIBSQLType::Rollback;
    case isc_info_sql_stmt_select_for_upd: return TIBSQLType::SelectForUpdate;
    case isc_info_sql_stmt_set_generator: return TIBSQLType::SetGenerator;
    default: return TIBSQLType::Unknown;
  }
}

// --- TIBQuery -------------------------------------------------------------------

namespace {
[[noreturn]] void Closed() {
  throw EIBClientError("No se puede realizar esta operación sobre un conjunto de datos cerrado");
}
}  // namespace

TIBQuery::TIBQuery() { impl_->buffered = true; }
TIBQuery::TIBQuery(TIBDatabase* db, TIBTransaction* tr) : TIBQuery() {
  SetDatabase(db);
  SetTransaction(tr);
}
TIBQuery::~TIBQuery() = default;

void TIBQuery::Open() {
  StatementImpl& s = *impl_;
  // Done before the active test: if the text was changed, parsing it closes the old result, and
  // the query opens again instead of returning early.
  s.SyncText();
  if (s.active) return;
  s.Prepare();
  // Checked before running, so that calling Open on an update, for instance, raises the error
  // without changing data.
  if (!s.ReturnsCursor() && s.rs->cols.empty()) {
    throw EIBClientError("La sentencia no devuelve filas; ejecútela con ExecSQL");
  }
  s.Run();
  // Run sets this only for cursors; a statement that gives its row through execute needs it set
  // here.
  s.active = true;
  s.rs->current = 0;
  s.bof = true;
  s.eof = s.rs->rows == 0;
}

void TIBQuery::Close() { impl_->CloseResult(); }

void TIBQuery::ExecSQL() {
  StatementImpl& s = *impl_;
  s.buffered = false;  // a select run this way fetches nothing
  try {
    s.Run();
  } catch (...) {
    s.buffered = true;
    throw;
  }
  s.buffered = true;
  // A select leaves its cursor open when nothing is buffered, and it is closed here because the
  // caller asked for no rows.
  if (s.active) s.CloseResult();
}

bool TIBQuery::Active() const { return impl_->active; }

TField* TIBQuery::FindField(const std::string& name) {
  StatementImpl& s = *impl_;
  if (s.parsedVersion != s.sql.Version()) s.SyncText();
  if (!s.active) return nullptr;
  const int col = s.rs->byName.Find(name);
  return col < 0 ? nullptr : &s.rs->fields[static_cast<size_t>(col)];
}

namespace {
[[gnu::noinline]] TField& FieldOrRaise(TField* f, const std::string& name) {
  if (!f) throw EIBFieldNotFound("No se encuentra el campo '" + name + "'");
  return *f;
}
}  // namespace

TField& TIBQuery::FieldByName(const std::string& name) {
  StatementImpl& s = *impl_;
  // Readers mostly ask for the columns in their order, row after row.
  if (s.active && s.parsedVersion == s.sql.Version()) {
    // Guess answers from the expected column order; a negative result only means the guess failed,
    // so the full lookup below still decides.
    const int col = s.rs->byName.Guess(name);
    if (col >= 0) return s.rs->fields[static_cast<size_t>(col)];
  }
  return FieldOrRaise(TIBQuery::FindField(name), name);
}

int TIBQuery::FieldCount() const {
  return impl_->active ? static_cast<int>(impl_->rs->cols.size()) : 0;
}

TField& TIBQuery::Fields(int index) {
  if (!impl_->active || index < 0 || static_cast<size_t>(index) >= impl_->rs->fields.size()) {
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  }
  return impl_->rs->fields[static_cast<size_t>(index)];
}

void TIBQuery::First() {
  StatementImpl& s = *impl_;
  if (!s.active) Closed();
  s.rs->current = 0;
  s.bof = true;
  s.eof = s.rs->rows == 0;
}

// Eof is reached by stepping past the last row, not by arriving at it. With three rows the second
// call lands on index 2, and the third leaves the index there and sets eof.
void TIBQuery::Next() {
  StatementImpl& s = *impl_;
  if (!s.active) Closed();
  if (s.eof) return;
  s.bof = false;
  if (s.rs->current + 1 < s.rs->rows) {
    ++s.rs->current;
    s.rs->ReadAhead();
  } else {
    s.eof = true;  // the cursor stays on the last row
  }
}

// Mirrors Next: bof is set by stepping before the first row. After Next has run into eof on three
// rows, the index is 2 and Prior moves to 1.
void TIBQuery::Prior() {
  StatementImpl& s = *impl_;
  if (!s.active) Closed();
  if (s.bof) return;
  s.eof = false;
  if (s.rs->current > 0) {
    --s.rs->current;
  } else {
    s.bof = true;
  }
}

void TIBQuery::Last() {
  StatementImpl& s = *impl_;
  if (!s.active) Closed();
  s.rs->current = s.rs->rows ? s.rs->rows - 1 : 0;
  // Unlike a walk with Next, jumping to the last row sets eof at once.
  s.eof = true;
  s.bof = s.rs->rows == 0;
}

bool TIBQuery::Eof() const { return !impl_->active || impl_->eof; }
bool TIBQuery::Bof() const { return !impl_->active || impl_->bof; }
bool TIBQuery::IsEmpty() const { return !impl_->active || impl_->rs->rows == 0; }
int TIBQuery::RecordCount() const {
  return impl_->active ? static_cast<int>(std::min<size_t>(impl_->rs->rows, INT_MAX)) : 0;
}
int TIBQuery::RecNo() const {
  return impl_->active && impl_->rs->rows ? static_cast<int>(impl_->rs->current + 1) : 0;
}

namespace {

bool KeyMatches(const detail::ResultSet& rs, size_t col, const Variant& key) {
  // A null key finds only null columns, and a null column matches no other key.
  if (key.IsEmptyOrNull()) return rs.IsNull(col);
  if (rs.IsNull(col)) return false;
  const detail::ColumnData& c = rs.cols[col];
  try {
    switch (c.kind) {
      case ColKind::Short:
      case ColKind::Long:
      case ColKind::Int64:
        // Whole numbers are compared as integers, because a double cannot tell 9007199254740993
        // from 9007199254740992. Scaled columns and other keys are compared as doubles.
        if (c.scale == 0 && key.IsInteger()) return rs.AsInt64(col, false) == key.ToInt64();
        return rs.AsFloat(col) == key.ToDouble();
      case ColKind::Float:
      case ColKind::Double: return rs.AsFloat(col) == key.ToDouble();
      case ColKind::Boolean: return rs.AsBoolean(col) == key.ToBool();
      case ColKind::Date:
      case ColKind::Time:
      case ColKind::Timestamp:
        // A string key is compared with the text form of the date or time, so it has to be written
        // in that same form.
        if (key.IsString()) return rs.AsString(col) == key.ToString();
        return rs.AsDateTime(col) == key.ToDateTime();
      default: return rs.AsString(col) == key.ToString();
    }
  } catch (const Exception&) {
    return false;  // a key that does not convert to the column's type matches nothing
  }
}

}  // namespace

// Searches from the first row, whatever the current position, and stops at the first row where all
// keys match. Text is compared exactly, including case.
bool TIBQuery::Locate(const std::string& keyFields, const Variant& keyValues) {
  StatementImpl& s = *impl_;
  if (!s.active) Closed();
  std::vector<size_t> cols;
  size_t b = 0;
  // Splits at semicolons, trims blanks and skips empty names, so "ID; ;NAME" gives two columns.
  // The last name sets b past the end, which stops the loop.
  while (b <= keyFields.size()) {
    size_t e = keyFields.find(';', b);
    if (e == std::string::npos) e = keyFields.size();
    std::string name = keyFields.substr(b, e - b);
    const size_t nb = name.find_first_not_of(" \t");
    const size_t ne = name.find_last_not_of(" \t");
    name = nb == std::string::npos ? std::string() : name.substr(nb, ne - nb + 1);
    if (!name.empty()) {
      const int col = s.rs->byName.Find(name);
      if (col < 0) throw EIBFieldNotFound("No se encuentra el campo '" + name + "'");
      cols.push_back(static_cast<size_t>(col));
    }
    b = e + 1;
  }
  if (cols.empty()) throw EIBClientError("Locate necesita al menos un campo clave");
  std::vector<Variant> keys;
  if (keyValues.IsArray()) {
    keys = keyValues.Items();
  } else {
    keys.push_back(keyValues);
  }
  if (keys.size() != cols.size()) {
    throw EIBClientError("Locate: " + std::to_string(cols.size()) + " campos clave pero " +
                         std::to_string(keys.size()) + " valores");
  }
  // KeyMatches reads the current row, so the search moves it; when nothing matches, the old
  // position is put back and bof and eof stay as they were.
  const size_t saved = s.rs->current;
  for (size_t r = 0; r < s.rs->rows; ++r) {
    s.rs->current = r;
    bool all = true;
    for (size_t k = 0; k < cols.size() && all; ++k) all = KeyMatches(*s.rs, cols[k], keys[k]);
    if (all) {
      s.bof = s.eof = false;
      return true;
    }
  }
  s.rs->current = saved;
  return false;
}

// --- TIBSQL ---------------------------------------------------------------------

TIBSQL::TIBSQL() = default;
TIBSQL::TIBSQL(TIBDatabase* db, TIBTransaction* tr) {
  SetDatabase(db);
  SetTransaction(tr);
}
TIBSQL::~TIBSQL() = default;

// Fetches the first row at once, so eof is already right for an empty result. A statement without
// a cursor leaves active false, but a row it returned can be read through the fields.
void TIBSQL::ExecQuery() {
  StatementImpl& s = *impl_;
  s.Run();
  if (s.cursor) {
    s.active = true;
    s.bof = true;
    s.eof = !s.FetchRow();
  }
}

void TIBSQL::Close() { impl_->CloseResult(); }
bool TIBSQL::Open() const { return impl_->active; }
bool TIBSQL::Eof() const { return !impl_->active || impl_->eof; }

void TIBSQL::Next() {
  StatementImpl& s = *impl_;
  if (!s.active) throw EIBClientError("La sentencia no tiene un resultado abierto");
  if (s.eof) return;
  s.bof = false;
  if (!s.FetchRow()) s.eof = true;  // the last row stays readable
}

// Unlike TIBQuery it does not ask for an active result, because the row from a statement run
// through execute is read with active still false.
TField* TIBSQL::FindField(const std::string& name) {
  StatementImpl& s = *impl_;
  s.SyncText();
  const int col = s.rs->byName.Find(name);
  return col < 0 ? nullptr : &s.rs->fields[static_cast<size_t>(col)];
}

TField& TIBSQL::FieldByName(const std::string& name) {
  TField* f = FindField(name);
  if (!f) throw EIBFieldNotFound("No se encuentra el campo '" + name + "'");
  return *f;
}

int TIBSQL::FieldCount() const { return static_cast<int>(impl_->rs->cols.size()); }

TField& TIBSQL::Fields(int index) {
  // Checked against the columns alone, so fields can be reached by index without an open cursor.
  if (index < 0 || static_cast<size_t>(index) >= impl_->rs->fields.size()) {
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  }
  return impl_->rs->fields[static_cast<size_t>(index)];
}

}  // namespace qv::db
