// Data access over the Firebird client library, offering what the business
// objects use of their database components: a database connection, a
// transaction, a buffered query (TIBQuery) and a statement (TIBSQL) with
// named parameters (":NAME"), field reads by name, and scripts.
//
// Values always travel as parameters; nothing here formats a value into SQL.
//
// A query or statement whose transaction is not active starts it when it is
// prepared, opened or executed, as the class library does. A transaction that
// ends (Commit, Rollback) closes the results read through it first; a
// connection that closes ends its transactions and frees its statements.
//
// The embedded engine (a plain path as DatabaseName) keeps its lock files in
// the folder named by the environment variable FIREBIRD_LOCK (/tmp/firebird
// when unset). A process that attaches embedded while a Firebird server runs
// on the same machine as another user must point FIREBIRD_LOCK at a folder of
// its own before its first attach; the tests do so.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/Variant.h"

namespace qv::db {

// A failure reported by Firebird. ErrorCode() is the first ISC code of the
// status vector (e.g. 335544344 for an unreadable database file) and
// SQLCode() the legacy SQL code; the message is Firebird's own text.
class EIBError : public Exception {
 public:
  EIBError(const std::string& message, int64_t errorCode, int sqlCode)
      : Exception(message), errorCode_(errorCode), sqlCode_(sqlCode) {}
  int64_t ErrorCode() const { return errorCode_; }
  int SQLCode() const { return sqlCode_; }

 private:
  int64_t errorCode_;
  int sqlCode_;
};

// Misuse of the components themselves: an unknown parameter or field name,
// a query used without a database, reading past the end...
class EIBClientError : public Exception {
 public:
  using Exception::Exception;
};

// A parameter name that the SQL text does not contain.
class EIBParamNotFound : public EIBClientError {
 public:
  using EIBClientError::EIBClientError;
};

// A field name that the result does not contain.
class EIBFieldNotFound : public EIBClientError {
 public:
  using EIBClientError::EIBClientError;
};

namespace detail {
struct DatabaseImpl;
struct TransactionImpl;
struct StatementImpl;
struct ColumnData;
struct ResultSet;
}  // namespace detail

class TIBTransaction;

// One connection. DatabaseName takes Firebird's forms: "host/port:path",
// "host:path" or a plain path (the embedded engine).
class TIBDatabase {
 public:
  TIBDatabase();
  ~TIBDatabase();
  TIBDatabase(const TIBDatabase&) = delete;
  TIBDatabase& operator=(const TIBDatabase&) = delete;

  void SetDatabaseName(const std::string& name);
  const std::string& DatabaseName() const;
  void SetUser(const std::string& user);
  const std::string& User() const;
  void SetPassword(const std::string& password);
  void SetCharset(const std::string& charset);  // "UTF8" unless set
  const std::string& Charset() const;

  void Open();   // raises EIBError when the attach fails
  void Close();  // rolls back and ends every active transaction first
  bool Connected() const;
  void SetConnected(bool connected);

  // The transaction that queries and statements bound to this database (and
  // to no transaction) work in. It must belong to this database; one without
  // a database is given this one.
  void SetDefaultTransaction(TIBTransaction* tr);
  TIBTransaction* DefaultTransaction() const;

  // Keeps up to `capacity` prepared statements that the queries and
  // statements of this connection let go of (their text changed, they were
  // unprepared or freed), and hands one back to the next query or statement
  // that prepares the same text, so that a document road that sets the same
  // SQL again and again prepares each text once for the life of the
  // connection. 0 (the default) keeps none. The statements kept are freed
  // when the connection closes, when the capacity is lowered, the oldest
  // first when more are let go of, and all of them before a data-definition
  // statement runs on the connection, so that the connection's own metadata
  // changes never find a statement of its own still holding a table.
  void SetStatementCache(size_t capacity);
  size_t StatementCache() const;
  size_t CachedStatements() const;  // how many are kept now

  // Names of the user tables (no system tables, no views) as stored (upper
  // case unless created under a quoted name), sorted.
  std::vector<std::string> GetTableNames();

  // Creates a new, empty database file (page size 8192, UTF8) and leaves it
  // detached. Raises EIBError when it exists already or cannot be made.
  static void CreateDatabase(const std::string& name, const std::string& user,
                             const std::string& password,
                             const std::string& defaultCharset = "UTF8");
  // Drops (deletes) the database of this connection; the connection ends.
  void DropDatabase();

  detail::DatabaseImpl& Impl();

 private:
  friend class TIBTransaction;
  std::unique_ptr<detail::DatabaseImpl> impl_;
};

// A transaction on one database. Params holds Firebird's transaction
// parameter names as the class library takes them ("read_committed",
// "rec_version", "nowait", "wait", "concurrency", "consistency", "read",
// "write", also "no_rec_version", "shared", "protected", "exclusive",
// "autocommit", "ignore_limbo", "restart_requests", "no_auto_undo" and
// "lock_timeout=N"; an "isc_tpb_" prefix is allowed; case does not matter);
// with none given the transaction is "concurrency", "wait", "write". An
// unknown name raises EIBClientError at StartTransaction.
class TIBTransaction {
 public:
  explicit TIBTransaction(TIBDatabase* db = nullptr);
  ~TIBTransaction();  // rolls back when still active
  TIBTransaction(const TIBTransaction&) = delete;
  TIBTransaction& operator=(const TIBTransaction&) = delete;

  void SetDefaultDatabase(TIBDatabase* db);
  TIBDatabase* DefaultDatabase() const;
  void SetParams(const std::vector<std::string>& params);
  const std::vector<std::string>& Params() const;

  void StartTransaction();  // raises EIBClientError when already active
  void Commit();            // closes the statements bound to it first
  void Rollback();
  void CommitRetaining();
  void RollbackRetaining();
  bool InTransaction() const;
  bool Active() const { return InTransaction(); }

  detail::TransactionImpl& Impl();

 private:
  std::unique_ptr<detail::TransactionImpl> impl_;
};

// SQL text as a list of lines, as the components hold it. The lines are
// kept joined, as the statement reads them.
class TSQLText {
 public:
  void Clear() {
    text_.clear();
    ends_.clear();
    lines_.clear();
    ++version_;
  }
  void Add(const std::string& line);
  void SetText(const std::string& text);
  std::string Text() const { return text_; }  // lines joined with "\n"
  const std::string& JoinedText() const { return text_; }  // the same, without a copy
  size_t Count() const { return ends_.size(); }
  const std::string& operator[](size_t i) const;
  uint64_t Version() const { return version_; }

 private:
  void AppendLine(std::string_view line);  // to the joined text; the callers mark the change

  std::string text_;
  std::vector<size_t> ends_;                // where each line ends in text_
  mutable std::vector<std::string> lines_;  // made when a line is asked for
  uint64_t version_ = 0;
};

// Field types as a result column declares them.
enum class TFieldType { Unknown, SmallInt, Integer, BigInt, Float, Double, Numeric, Date, Time,
                        Timestamp, String, Blob, Boolean };

// One column of the current row. Null reads give 0, an empty text or 0.0.
// Texts: a CHAR keeps its trailing blanks up to its declared length; text
// blobs read as text. Numbers: NUMERIC/DECIMAL come exact from their scaled
// integers ("12.5", "-0.05"); AsInteger/AsInt64 round half to even and raise
// EConvertError when the value does not fit (or a text is no integer); a
// FLOAT widens through its shortest decimal form (0.1 reads as 0.1). Dates:
// AsDateTime of a DATE, TIME or TIMESTAMP; AsString writes "dd/mm/yyyy",
// "hh:nn:ss" and "dd/mm/yyyy hh:nn:ss" (the time left out at midnight).
class TField {
 public:
  const std::string& FieldName() const { return name_; }
  TFieldType DataType() const;
  bool IsNull() const;
  std::string AsString() const;  // numbers as the class library writes them ('.' decimal)
  int32_t AsInteger() const;     // raises EConvertError on text that is no integer
  int64_t AsInt64() const;
  double AsFloat() const;
  double AsDouble() const { return AsFloat(); }
  TDateTime AsDateTime() const;
  bool AsBoolean() const;
  Variant AsVariant() const;  // Null for SQL NULL
  std::vector<uint8_t> AsBytes() const;

 private:
  friend struct detail::ResultSet;
  std::string name_;
  const detail::ResultSet* rs_ = nullptr;
  size_t index_ = 0;
};

// One named parameter. Setting a value binds every occurrence of the name.
// A value travels in its own type and the server converts it into the
// column's (a text into a number or a date, a number into a text...); a value
// bound to a blob column is written as a blob (numbers and dates as text).
// The parameters are rebuilt, and their values dropped, when the SQL text
// changes.
class TParam {
 public:
  const std::string& Name() const { return name_; }
  void SetString(const std::string& v);  // into any column type: the server converts
  void SetInteger(int32_t v);
  void SetSmallInt(int16_t v);
  void SetInt64(int64_t v);
  void SetDouble(double v);
  void SetFloat(float v);  // single precision
  void SetDate(TDateTime v);
  void SetTime(TDateTime v);
  void SetDateTime(TDateTime v);
  void SetBoolean(bool v);
  void SetVariant(const Variant& v);  // Empty and Null bind SQL NULL
  void SetNull();
  void Clear() { SetNull(); }
  void SetBlob(const std::vector<uint8_t>& bytes);
  bool IsNull() const;
  Variant Value() const;

 private:
  friend struct detail::StatementImpl;
  std::string name_;
  detail::StatementImpl* owner_ = nullptr;
  size_t slot_ = 0;
};

// What a row reader needs of whatever dataset stands on a row.
class TDataSet {
 public:
  virtual ~TDataSet() = default;
  virtual TField* FindField(const std::string& name) = 0;  // nullptr when absent
  virtual TField& FieldByName(const std::string& name) = 0;  // raises EIBFieldNotFound
  virtual int FieldCount() const = 0;
  virtual TField& Fields(int index) = 0;
  virtual void First() = 0;
  virtual void Next() = 0;
  virtual void Prior() = 0;
  virtual void Last() = 0;
  virtual bool Eof() const = 0;
  virtual bool Bof() const = 0;
  virtual bool IsEmpty() const = 0;
  virtual int RecordCount() const = 0;
  // Positions on the first row whose columns (names joined by ';') equal the
  // values (one value, or an array of values), compared exactly; true when found.
  virtual bool Locate(const std::string& keyFields, const Variant& keyValues) = 0;
};

// Kinds of statement, as the server describes them once prepared.
enum class TIBSQLType { Unknown, Select, Insert, Update, Delete, DDL, ExecProcedure,
                        StartTransaction, Commit, Rollback, SelectForUpdate, SetGenerator };

// Shared by the query and the statement: SQL text, parameters, preparation.
// Parameters are ":NAME" (case does not matter); a ':' inside a string
// literal, a quoted identifier or a comment is no parameter.
class TIBCustomSQL {
 public:
  TIBCustomSQL(const TIBCustomSQL&) = delete;
  TIBCustomSQL& operator=(const TIBCustomSQL&) = delete;

  void SetDatabase(TIBDatabase* db);
  TIBDatabase* Database() const;
  void SetTransaction(TIBTransaction* tr);
  TIBTransaction* Transaction() const;

  TSQLText& SQL();
  const TSQLText& SQL() const;

  // Names of the parameters in order of first appearance, upper case.
  std::vector<std::string> ParamNames();
  int ParamCount();
  TParam& ParamByName(const std::string& name);  // raises EIBParamNotFound
  TParam& ParamByName(const char* name);
  TParam* FindParam(const std::string& name);
  TParam* FindParam(const char* name);

  // With the check off the text goes to the server as it is (":NAME" left
  // alone), as the script runner needs for procedure and trigger bodies.
  void SetParamCheck(bool check);
  bool ParamCheck() const;

  void Prepare();  // starts the transaction when it is not active
  void Unprepare();
  bool Prepared() const;  // false again once the SQL text changes
  TIBSQLType SQLType();   // prepares when needed
  // Rows inserted, updated or deleted by the last execution (an UPDATE OR
  // INSERT counts the row it wrote either way; 0 after a select).
  int RowsAffected() const;

  // The statement that would be sent to the server (parameters replaced by '?').
  std::string ProcessedSQL();

 protected:
  TIBCustomSQL();
  ~TIBCustomSQL();
  std::unique_ptr<detail::StatementImpl> impl_;
};

// A buffered query: Open fetches the whole result, so RecordCount is the true
// count; First/Next/Prior/Last/Eof/Bof follow the class library (Eof turns
// true only after a Next past the last row, the cursor staying on that row;
// Bof likewise at the first row; Last sets Eof, First sets Bof; on an empty
// result both are true). Repeated column names in a result are numbered: the
// first keeps its name, later ones become NAME1, NAME2... (names compared
// without regard to case). Fields exist while the query is open; their
// lookup by name is a hash lookup. Blobs are read from the server when a
// field is first read, so only while the transaction is active.
class TIBQuery : public TIBCustomSQL, public TDataSet {
 public:
  TIBQuery();
  TIBQuery(TIBDatabase* db, TIBTransaction* tr);
  ~TIBQuery() override;

  // Runs a select (prepares when needed, starts the transaction when it is
  // not active) and fetches every row; does nothing when already open.
  // Raises EIBClientError for a statement that returns no rows.
  void Open();
  void Close();    // frees the result; keeps SQL and preparation
  void ExecSQL();  // runs a statement that returns no rows
  bool Active() const;

  TField* FindField(const std::string& name) override;
  TField& FieldByName(const std::string& name) override;
  int FieldCount() const override;
  TField& Fields(int index) override;
  void First() override;
  void Next() override;
  void Prior() override;
  void Last() override;
  bool Eof() const override;
  bool Bof() const override;
  bool IsEmpty() const override;
  int RecordCount() const override;
  bool Locate(const std::string& keyFields, const Variant& keyValues) override;
  int RecNo() const;  // 1-based, 0 when empty
};

// A statement: ExecQuery runs it; a select can then be read row by row
// (Eof, Next, FieldByName) without being buffered: ExecQuery stands on the
// first row (Eof at once when there is none), Next moves on and turns Eof
// true past the last row, which stays readable. The fields are known once the
// statement is prepared; a statement with output values that is not a select
// (EXECUTE PROCEDURE) leaves them readable after ExecQuery. ExecQuery on an
// open result closes it first.
class TIBSQL : public TIBCustomSQL {
 public:
  TIBSQL();
  TIBSQL(TIBDatabase* db, TIBTransaction* tr);
  ~TIBSQL();

  void ExecQuery();
  void Close();
  bool Open() const;  // a result is being read
  bool Eof() const;
  void Next();
  TField* FindField(const std::string& name);
  TField& FieldByName(const std::string& name);
  int FieldCount() const;
  TField& Fields(int index);
};

// Runs a script of several statements: split at the terminator (";" unless a
// "SET TERM" line changes it), "COMMIT" / "COMMIT WORK" statements commit the
// transaction (and "ROLLBACK" / "ROLLBACK WORK" roll it back), and each
// data-definition statement runs in the runner's own transaction and is
// committed on its own when AutoDDL is on (the default). Comments and blank
// lines between statements are skipped; string literals and quoted names
// keep a terminator inside them. Statements run as written (no parameters).
// The transaction (the given one, else the database's default) is started
// when it is not active and committed at the end.
class TIBScript {
 public:
  TIBScript(TIBDatabase* db, TIBTransaction* tr);
  void SetAutoDDL(bool v) { autoDDL_ = v; }
  // Runs the script; raises the first failure after rolling back the open work.
  void ExecuteScript(const std::string& script);
  // The statements of a script as the runner splits them (terminators gone,
  // SET TERM lines consumed, COMMIT kept as a statement).
  static std::vector<std::string> Split(const std::string& script);
  int StatementsRun() const { return statementsRun_; }

 private:
  TIBDatabase* db_;
  TIBTransaction* tr_;
  bool autoDDL_ = true;
  int statementsRun_ = 0;
};

// How many statements this process has sent to the server (each execute or
// open of a query or statement, whatever it returned) and how many it has
// prepared, since the start or the last reset. For measurements: the
// counters are shared by every thread and cost one atomic add each.
struct TStatementCounters {
  uint64_t Executed = 0;
  uint64_t Prepared = 0;
};
TStatementCounters StatementCounters();
void ResetStatementCounters();

// Sees every statement as it is sent: its SQL text as written (before the
// named parameters become '?') and the parameters' values by name, in the
// order the text first names them. For measurements and traces: one
// observer for the whole process, called on the sending thread; an empty
// function takes it away. Costs one atomic read per statement while unset.
using TStatementObserver =
    std::function<void(const std::string& sql, const std::vector<std::pair<std::string, Variant>>& params)>;
void SetStatementObserver(TStatementObserver observer);

}  // namespace qv::db
