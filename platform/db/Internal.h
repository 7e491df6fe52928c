// Inner workings shared by the data-access sources: the Firebird client
// entry points, a status wrapper that turns every Firebird failure into an
// EIBError, and the state behind the public components of IBX.h.
// Nothing outside platform/db includes this header.
#pragma once

#include <firebird/Interface.h>
#include <locale.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/db/IBX.h"

namespace qv::db::detail {

Firebird::IMaster* Master();
Firebird::IProvider* Provider();
Firebird::IUtil* Util();

// Raises the failure held in a Firebird status as an EIBError.
[[noreturn]] void RaiseStatus(Firebird::IStatus* status);

// The embedded engine works inside this process and turns reals into texts
// and back with the C library, which follows the program's locale (the
// panel's is the user's, with ','): the calls into the client run with the C
// locale on their thread, and the thread's own comes back afterwards.
class ClientLocale {
 public:
  ClientLocale();
  ~ClientLocale();
  ClientLocale(const ClientLocale&) = delete;
  ClientLocale& operator=(const ClientLocale&) = delete;

 private:
  locale_t previous_;
};

// Status for the client calls: any call that fails raises EIBError at once.
// A status of a scope runs that scope's calls in the C locale; one kept by an
// object across calls (Kept) leaves that to each call.
class Status : public Firebird::BaseStatusWrapper<Status> {
 public:
  struct Kept {};
  Status() : BaseStatusWrapper(Master()->getStatus()) { locale_.emplace(); }
  explicit Status(Kept) : BaseStatusWrapper(Master()->getStatus()) {}
  ~Status() { status->dispose(); }
  Status(const Status&) = delete;
  Status& operator=(const Status&) = delete;

  static void checkException(Status* s) {
    if (s->dirty && (s->getState() & Firebird::IStatus::STATE_ERRORS)) RaiseStatus(s->status);
  }

 private:
  std::optional<ClientLocale> locale_;
};

// A parameter block (DPB, TPB, SPB) under construction.
class Xpb {
 public:
  explicit Xpb(unsigned kind);
  ~Xpb();
  Xpb(const Xpb&) = delete;
  Xpb& operator=(const Xpb&) = delete;
  void Tag(unsigned char tag);
  void Int(unsigned char tag, int value);
  void Str(unsigned char tag, const std::string& value);
  unsigned Length();
  const unsigned char* Buffer();

 private:
  Status st_{Status::Kept{}};
  Firebird::IXpbBuilder* b_;
};

std::string Upper(std::string_view s);

inline unsigned char UpperAscii(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

inline bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(static_cast<unsigned char>(a[i])) != UpperAscii(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Equal for names that differ only in the case of ASCII letters (others may
// collide; the comparison decides).
inline uint32_t HashNoCase(std::string_view s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) {
    h ^= c | 0x20u;
    h *= 16777619u;
  }
  return h;
}

// Names found without regard to case: open addressing over a power-of-two
// table that keeps each name's hash. The names stay with the owner, which
// numbers them and hands each back by its number (`nameAt`).
class NoCaseSlots {
 public:
  // Room for `count` names, none in yet.
  void Reset(size_t count) {
    size_t size = 8;
    while (size < count * 2) size *= 2;
    slots_.assign(size, Slot{0, -1});
    mask_ = static_cast<uint32_t>(size - 1);
  }
  void Clear() {
    slots_.clear();
    mask_ = 0;
  }
  // Puts in a name not in yet, under its number.
  void Add(std::string_view name, int32_t at) {
    const uint32_t h = HashNoCase(name);
    uint32_t i = h & mask_;
    while (slots_[i].at >= 0) i = (i + 1) & mask_;
    slots_[i] = Slot{h, at};
  }
  // The number of that name (any case), or -1.
  template <typename NameAt>
  int Find(std::string_view name, NameAt&& nameAt) const {
    if (slots_.empty()) return -1;
    const uint32_t h = HashNoCase(name);
    for (uint32_t i = h & mask_;; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.at < 0) return -1;
      if (s.hash == h) {
        const std::string_view stored = nameAt(s.at);
        if (stored == name || EqualNoCase(stored, name)) return s.at;
      }
    }
  }

 private:
  struct Slot {
    uint32_t hash;
    int32_t at;
  };
  std::vector<Slot> slots_;
  uint32_t mask_ = 0;
};

// --- SQL text scanning -------------------------------------------------

// The named parameters of a statement: the text sent to the server (each
// ":NAME" replaced by '?') and, for every '?', the upper-case name it stood for.
struct ParsedSql {
  std::string processed;
  std::vector<std::string> names;
};
ParsedSql ParseParams(const std::string& sql);

// What a statement makes of one SQL text: the text sent to the server, its
// parameters' names (upper case, each once, in order of first appearance),
// for every '?' the parameter it stands for, and the names found without
// regard to case. Made once per text and shared, never changed once made.
struct SqlParse {
  std::string text;       // the SQL text as written
  std::string processed;  // with each ":NAME" replaced by '?'
  std::vector<std::string> names;
  std::vector<size_t> positions;  // '?' index -> index in `names`

  // The index in `names` of that name (any case), or -1.
  int Find(std::string_view name) const;

  NoCaseSlots byName;  // over `names`

  // The order the values are bound in, as the statements of this text have
  // bound them: then[0] is the parameter asked for first after the text was
  // set, then[i + 1] the one asked for after parameter i (-1: none seen,
  // the next one is tried). Learned by every statement of the text, on any
  // thread: a hint that is always checked, so relaxed atomics suffice.
  std::unique_ptr<std::atomic<int32_t>[]> then;
};
// The parse of a text with named parameters, kept for the process: a text
// set again (on this statement or any other, on any thread) is not scanned
// again. Guarded; the parses handed out live as long as someone holds them.
std::shared_ptr<const SqlParse> ParseFor(const std::string& text);
// The parse of a text that goes to the server as it is (no parameters).
std::shared_ptr<const SqlParse> Unparsed(const std::string& text);
// How many texts the process keeps parsed, and how many scans it has made.
size_t ParsedTexts();
uint64_t TextScans();
// Position after a literal, quoted identifier or comment starting at i (i itself otherwise).
size_t SkipInert(std::string_view s, size_t i);
std::vector<std::string> SplitScript(const std::string& script);

// --- connection and transaction state ------------------------------------

struct StatementImpl;

// Description of one '?' of the prepared statement.
struct InputSlot {
  unsigned type = 0;
  int subType = 0;
  unsigned length = 0;
  int scale = 0;
  unsigned charset = 0;
  bool operator==(const InputSlot&) const = default;
};

struct DatabaseImpl {
  TIBDatabase* owner = nullptr;
  std::string name, user, password, charset = "UTF8";
  Firebird::IAttachment* att = nullptr;
  TIBTransaction* defaultTransaction = nullptr;
  // Components that refer to this connection; told when it closes or dies.
  std::vector<TransactionImpl*> transactions;
  std::vector<StatementImpl*> statements;

  void Link(TransactionImpl* t);
  void Unlink(TransactionImpl* t);
  void Link(StatementImpl* s);
  void Unlink(StatementImpl* s);
  void CloseAll() noexcept;  // ends transactions and frees statements

  // A prepared statement put aside for the next statement of its text.
  struct CachedStatement {
    std::shared_ptr<const SqlParse> parse;  // prepared from its processed text
    Firebird::IStatement* stmt = nullptr;
    unsigned type = 0;
    Firebird::IMessageMetadata* in = nullptr;
    Firebird::IMessageMetadata* out = nullptr;
    // What the statement that put it aside had made of its descriptions:
    // its parameters' slots, its result's columns, fields and name index
    // (no rows), and the buffer its rows are fetched into; the next
    // statement of the text takes them as they are.
    std::vector<InputSlot> inputs;
    std::unique_ptr<ResultSet> result;
    std::vector<unsigned char> outBuf;
  };
  size_t cacheCapacity = 0;
  std::list<CachedStatement> cache;  // the most recently put aside first
  mutable std::mutex cacheMutex;
  // Takes the kept statement of this text, if any.
  bool TakeCached(const SqlParse& text, CachedStatement& out);
  // Keeps the statement; false when it is not kept (no cache, no
  // attachment): the caller frees it.
  bool PutCached(CachedStatement&& c);
  void TrimCache(size_t keep) noexcept;  // frees the oldest beyond `keep`
  static void Free(CachedStatement& c) noexcept;
};

struct TransactionImpl {
  TIBTransaction* owner = nullptr;
  TIBDatabase* db = nullptr;
  std::vector<std::string> params;
  Firebird::ITransaction* tra = nullptr;
  DatabaseImpl* startedOn = nullptr;
  std::vector<StatementImpl*> statements;

  void Link(StatementImpl* s);
  void Unlink(StatementImpl* s);
  void CloseResults() noexcept;  // before the transaction ends
  void Forget() noexcept;        // the attachment is gone: drop the handle
};

// --- values --------------------------------------------------------------

// A value bound to a parameter, as the caller gave it.
struct ParamValue {
  enum class Kind : uint8_t { Null, Text, Short, Long, Int64, Double, Float, Date, Time,
                              Timestamp, Boolean, Bytes };
  Kind kind = Kind::Null;
  int64_t i = 0;
  double d = 0;
  std::string s;
};

// How a result column's values are stored and read.
enum class ColKind : uint8_t { Short, Long, Int64, Float, Double, Date, Time, Timestamp, Text,
                               Varying, Blob, Boolean, Null, Unsupported };

struct ColumnData {
  std::string name;  // unique within the result (repeats numbered)
  ColKind kind = ColKind::Unsupported;
  TFieldType type = TFieldType::Unknown;
  unsigned sqlType = 0;
  int subType = 0;
  int scale = 0;
  unsigned length = 0;
  unsigned charset = 0;
  unsigned offset = 0;
  unsigned nullOffset = 0;
  unsigned charLength = 0;  // characters of a multi-byte CHAR column, else 0
  unsigned slot = 0;        // where its value lies in a row's record
  unsigned width = 0;       // and how many bytes it takes there
};

// Byte equality of two short texts (column names), inline: a call into the
// C library's memcmp costs more than the comparison itself.
inline bool SameBytes(const char* a, const char* b, size_t n) {
  for (; n >= 8; a += 8, b += 8, n -= 8) {
    uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    if (x != y) return false;
  }
  for (; n > 0; ++a, ++b, --n) {
    if (*a != *b) return false;
  }
  return true;
}

// Column names of a result, found without regard to case: open addressing
// over a power-of-two table that keeps each name's hash. Readers mostly ask
// for the columns of a row in the same order row after row (and statement
// after statement of the same text, as the index travels with the prepared
// statement), though not always in the order of the columns: the column
// tried first is the one that was asked for after the last one found the
// previous time (at first, the next column), compared by its name (names
// are unique regardless of case, so a match is the only match).
class NameIndex {
 public:
  void Build(const std::vector<ColumnData>& cols);
  void Clear();
  // The column of that name, or -1.
  int Find(std::string_view name) const {
    const int col = Guess(name);
    return col >= 0 ? col : Search(name);
  }
  // The column tried first when it bears that very name, else -1.
  [[gnu::always_inline]] int Guess(std::string_view name) const {
    if (next_ < cols_size_) {
      const Key& k = keys_[next_];
      if (k.size == name.size()) {
        if ((k.head == Head(name) &&
             (name.size() <= 8 || SameBytes((*cols_)[next_].name.data() + 8, name.data() + 8, name.size() - 8))) ||
            EqualNoCase((*cols_)[next_].name, name)) {
          return Found(static_cast<int>(next_));
        }
      }
    }
    return -1;
  }

  // The first eight bytes of a name (fewer: zero-filled), read in at most
  // two loads, so that a name of up to eight bytes is compared at once.
  [[gnu::always_inline]] static uint64_t Head(std::string_view s) {
    static_assert(std::endian::native == std::endian::little);
    const char* p = s.data();
    const size_t n = s.size();
    if (n >= 8) {
      uint64_t v;
      std::memcpy(&v, p, 8);
      return v;
    }
    if (n >= 4) {
      uint32_t lo, hi;
      std::memcpy(&lo, p, 4);
      std::memcpy(&hi, p + n - 4, 4);
      return lo | (static_cast<uint64_t>(hi) << ((n - 4) * 8));
    }
    if (n == 0) return 0;
    return static_cast<uint64_t>(static_cast<uint8_t>(p[0])) |
           (static_cast<uint64_t>(static_cast<uint8_t>(p[n / 2])) << (8 * (n / 2))) |
           (static_cast<uint64_t>(static_cast<uint8_t>(p[n - 1])) << (8 * (n - 1)));
  }

 private:
  struct Key {
    uint64_t head;  // Head() of the column's name
    size_t size;
    // The column asked for after this one the last time it was not the
    // one tried first; -1 while there was none.
    mutable int32_t then;
  };
  std::vector<Key> keys_;  // by column
  int Search(std::string_view name) const;  // by the hash
  int Found(int col) const {
    last_ = col;
    const int32_t then = keys_[static_cast<size_t>(col)].then;
    next_ = then >= 0 ? static_cast<size_t>(then)
            : static_cast<size_t>(col) + 1 < cols_size_ ? static_cast<size_t>(col) + 1
                                                          : 0;
    return col;
  }

  NoCaseSlots slots_;
  const std::vector<ColumnData>* cols_ = nullptr;
  size_t cols_size_ = 0;  // 0 while there is no index
  mutable size_t next_ = 0;  // the column tried first
  mutable int last_ = -1;    // the column found last
};

// The rows of a result, stored compactly: each row is one record, a bitmap
// of its null columns, then every value at its column's place in its own
// width (2, 4 or 8 bytes; a text as its offset in the record and its
// length), then the row's texts. Records lie one after another in chunks
// that grow as the result does, so that a growing result is never copied
// and a fetched row costs no allocation of its own; the chunks are kept for
// the next result of the same statement.
struct ResultSet {
  StatementImpl* owner = nullptr;
  std::vector<ColumnData> cols;
  std::vector<TField> fields;
  NameIndex byName;
  size_t rows = 0;
  size_t current = 0;

  unsigned fixedBytes = 0;   // bitmap and values: where a record's texts begin
  size_t maxRowBytes = 0;    // the largest record the columns allow
  struct Chunk {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
  };
  std::vector<Chunk> chunks;
  size_t chunk = 0, chunkUsed = 0;  // where the next record goes
  std::vector<const uint8_t*> rowAt;  // each row's record
  mutable std::unordered_map<size_t, std::string> blobCache;

  void SetColumns(Firebird::IMessageMetadata* meta);
  void ResetColumns();
  void Clear();
  // Clear for a result that holds one row at a time: its storage never grows.
  void ClearRow() {
    rows = 0;
    current = 0;
    chunk = chunkUsed = 0;
    rowAt.clear();
    if (!blobCache.empty()) blobCache.clear();
  }
  void Shrink();  // no rows; keeps no more storage than a small result takes
  void Append(const unsigned char* msg);

  size_t ColumnCount() const { return cols.size(); }
  bool HasRow() const { return current < rows; }
  const uint8_t* Record() const { return rowAt[current]; }
  // Asks for the record a few rows on, for a reader walking the rows in
  // order: a large result no longer lies in the cache.
  void ReadAhead() const {
    if (current + kReadAhead < rows) {
      const uint8_t* r = rowAt[current + kReadAhead];
      __builtin_prefetch(r);
      __builtin_prefetch(r + 64);
    }
  }
  static constexpr size_t kReadAhead = 4;
  bool IsNull(size_t col) const {
    return current >= rows || ((Record()[col >> 3] >> (col & 7)) & 1) != 0;
  }
  // The value of a number, date, boolean or blob column: integers sign-
  // extended, reals and blob ids as their bits, a DATE as its day number, a
  // TIME as its fraction count, a TIMESTAMP as day << 32 | time.
  uint64_t Cell(size_t col) const;
  std::string_view Text(size_t col) const;  // CHAR / VARCHAR values
  const std::string& BlobData(size_t col) const;

  std::string AsString(size_t col) const;
  int64_t AsInt64(size_t col, bool narrow) const;
  double AsFloat(size_t col) const;
  TDateTime AsDateTime(size_t col) const;
  bool AsBoolean(size_t col) const;
  Variant AsVariant(size_t col) const;
  std::vector<uint8_t> AsBytes(size_t col) const;
};

struct StatementImpl {
  TIBCustomSQL* owner = nullptr;
  bool buffered = false;  // TIBQuery: the whole result is fetched
  TIBDatabase* db = nullptr;
  TIBTransaction* tr = nullptr;
  TSQLText sql;
  bool paramCheck = true;

  // Parameters, rebuilt whenever the SQL text changes: the parse of the
  // text (the last few kept, for a statement that goes back and forth
  // between texts), a parameter and a value per name of the parse.
  uint64_t parsedVersion = UINT64_MAX;
  std::shared_ptr<const SqlParse> parse;
  static constexpr size_t kRecentParses = 4;
  std::shared_ptr<const SqlParse> recent[kRecentParses];
  size_t recentNext = 0;
  std::vector<std::unique_ptr<TParam>> params;
  std::vector<std::unique_ptr<TParam>> spareParams;  // made before, for the next text
  std::vector<ParamValue> values;  // by parameter slot
  // The parameter tried first by name (see SqlParse::then) and the one
  // found last (its index + 1; 0 before the first).
  size_t nextParam = 0;
  size_t lastParam = 0;
  TParam* FoundParam(size_t i);

  // Preparation.
  Firebird::IStatement* stmt = nullptr;
  std::shared_ptr<const SqlParse> preparedParse;  // what `stmt` was prepared from
  DatabaseImpl* preparedOn = nullptr;
  uint64_t preparedVersion = UINT64_MAX;
  unsigned stmtType = 0;
  Firebird::IMessageMetadata* inMeta = nullptr;
  Firebird::IMessageMetadata* outMeta = nullptr;
  std::vector<InputSlot> inputs;
  bool described = false;  // inputs, rs's columns and outBuf made for `stmt`
  // The message of the values, kept from one execution to the next: the
  // types they travel as, the description last built for types other than
  // the statement's own (held), where each value lies in the description
  // the buffer was laid out for, and the buffer.
  std::vector<InputSlot> wires, builtWires;
  Firebird::IMessageMetadata* builtMeta = nullptr;
  const Firebird::IMessageMetadata* layoutOf = nullptr;
  std::vector<unsigned> dataAt, nullAt;
  std::vector<unsigned char> inBuf;

  // Result (never null; it travels with the prepared statement when that is
  // put aside for the next statement of its text).
  std::unique_ptr<ResultSet> rs;
  std::unique_ptr<ResultSet> spareRs;  // an empty one, made before
  Firebird::IResultSet* cursor = nullptr;
  TransactionImpl* resultOn = nullptr;
  std::vector<unsigned char> outBuf;
  Status fetchStatus{Status::Kept{}};  // reused by every fetch
  // Reused by the other calls of the statement (each call clears it first);
  // the calls run in the C locale of their own scope.
  mutable Status callStatus{Status::Kept{}};
  bool active = false;  // TIBQuery open / TIBSQL reading rows
  bool eof = true, bof = true;
  mutable int64_t rowsAffected = 0;
  mutable bool rowsAffectedKnown = true;

  // Links to the components this statement was bound to or prepared on.
  std::vector<DatabaseImpl*> dbLinks;
  std::vector<TransactionImpl*> trLinks;

  StatementImpl();
  ~StatementImpl();

  // Reparses and unprepares after a change of the SQL text.
  void SyncText() {
    if (sql.Version() != parsedVersion) Reparse();
  }
  void Reparse();
  const std::string& Processed() const;
  const std::vector<size_t>& Positions() const;
  TParam* FindParam(std::string_view name);
  TIBDatabase* EffectiveDb() const;
  TIBTransaction* EffectiveTr() const;
  // Checks the bindings, starts the transaction when it is not active and
  // returns the connection and transaction to work on.
  std::pair<DatabaseImpl*, TransactionImpl*> Ready();
  void Prepare();
  void Unprepare() noexcept;
  bool IsPrepared() const;
  bool ReturnsCursor() const;

  // Runs the statement; a select leaves `cursor` open (unbuffered) or the
  // whole result in `rs` (buffered).
  void Run();
  bool FetchRow();  // false at the end of the cursor
  void CloseCursor() noexcept;
  void CloseResult() noexcept;
  int64_t RowsAffected() const;

  std::string ReadBlob(const ISC_QUAD& id) const;
  void LinkDb(DatabaseImpl* d);
  void LinkTr(TransactionImpl* t);
  void OnDatabaseClosing(DatabaseImpl* d) noexcept;
  void OnDatabaseGone(DatabaseImpl* d) noexcept;
  void OnTransactionEnding(TransactionImpl* t) noexcept;
  void OnTransactionGone(TransactionImpl* t) noexcept;

 private:
  void BindAndExecute(DatabaseImpl* d, TransactionImpl* t);
  void BuildInput(DatabaseImpl* d, TransactionImpl* t, Firebird::IMessageMetadata*& meta,
                  std::vector<unsigned char>& buffer);
};

// Conversions between the class library's date-time and Firebird's.
void ToFirebird(TDateTime v, ISC_DATE& date, ISC_TIME& time);
TDateTime FromFirebird(ISC_DATE date, ISC_TIME time, bool hasDate);

}  // namespace qv::db::detail
