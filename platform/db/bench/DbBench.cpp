// Cost of the buffered query beside the bare client: open a 100,000-row
// table of ten mixed columns and read every row's ten fields, once through
// TIBQuery (fields by name) and once through the Firebird client directly
// (values taken from the message buffer into the same C++ types).
//
// Then the cost of a wide one-row read (the columns of the ERP's series
// table, 96, most of them VARCHAR(200) in UTF8, and the same with 54 more):
// its prepare, and its execution with the statement kept, through the data
// layer and through the bare client on the same database.
#include <benchmark/benchmark.h>
#include <firebird/Interface.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/MedianRatios.h"
#include "platform/db/IBX.h"

namespace {

using namespace qv;
using namespace qv::db;
namespace fs = std::filesystem;

// 100,000 rows; QV_DB_BENCH_ROWS asks for another count (fewer make a run
// under callgrind bearable).
int Rows() {
  // The variable is read once and the result kept, so the table, the row checks and the printed
  // labels agree on one count. A value of 5000 gives 5000; an unset variable, a text that is not a
  // number (atoi gives 0) or a negative number gives 100000.
  static const int rows = [] {
    const char* v = getenv("QV_DB_BENCH_ROWS");
    const int n = v ? atoi(v) : 0;
    return n > 0 ? n : 100000;
  }();
  return rows;
}
// WalkBare reads these columns by position (0 to 9) and WalkQuery by name, so a change of order or
// count here must be followed in both.
const char* const kSelect =
    "SELECT ID, CODE, NAME, PRICE, QTY, STOCK, CREATED, DAY_, FLAG, BIGV FROM BENCH";

// Totals of everything read. They are handed to DoNotOptimize after each pass, so the compiler
// cannot drop the reads being timed.
struct Sink {
  int64_t ints = 0;
  double reals = 0;
  size_t chars = 0;
};

class BenchDb {
 public:
  BenchDb() {
    // Set before CreateDatabase, the first database call of the run. A folder already given in the
    // environment is kept, as the final 0 also asks of setenv.
    if (!getenv("FIREBIRD_LOCK")) {
      const fs::path lock = fs::temp_directory_path() / "qv-firebird-embedded-lock";
      fs::create_directories(lock);
      setenv("FIREBIRD_LOCK", lock.c_str(), 0);
    }
    // mkdtemp writes the folder's final name over the X's in place, so it is given the string's
    // own writable buffer. Each run works in a new folder.
    std::string pattern = (fs::temp_directory_path() / "qv-db-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
    dir_ = pattern;
    path_ = dir_ + "/bench.fdb";
    TIBDatabase::CreateDatabase(path_, "SYSDBA", "");
    db_.SetDatabaseName(path_);
    db_.SetUser("SYSDBA");
    db_.Open();
    tr_.SetDefaultDatabase(&db_);
    tr_.SetParams({"read_committed", "rec_version", "nowait"});
    // This transaction starts before any table exists and stays open while the benchmarks run.
    // Read committed is what lets it see the rows that the writer commits later; a snapshot would
    // go on seeing the empty database.
    reader_.SetDefaultDatabase(&db_);
    reader_.SetParams({"read_committed", "rec_version", "nowait", "read"});
    reader_.StartTransaction();
  }
  ~BenchDb() {
    // Nothing may throw out of a destructor, so a failed close is swallowed and the folder is
    // removed with an error code instead of an exception. The database is closed before its file
    // is deleted.
    try {
      db_.Close();
    } catch (const std::exception&) {
    }
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  TIBDatabase& Db() { return db_; }
  TIBTransaction& Writer() { return tr_; }
  TIBTransaction& Reader() { return reader_; }
  const std::string& Path() const { return path_; }

 private:
  std::string dir_, path_;
  // Declared before the two transactions, which hold its address: members are destroyed in reverse
  // order, so the database outlives both.
  TIBDatabase db_;
  TIBTransaction tr_;
  TIBTransaction reader_;
};

BenchDb& Database() {
  // Made on the first call and destroyed at program exit, which is when the temporary folder goes.
  // The wide benchmarks come here directly and so do not pay for the 100,000-row table.
  static BenchDb db;
  return db;
}

// The database with the 100,000-row table.
BenchDb& Db() {
  // The static's initializer creates and fills the table on the first call alone. The library
  // calls a benchmark function several times, and a second CREATE TABLE would fail.
  static BenchDb& db = [&]() -> BenchDb& {
    BenchDb& b = Database();
    // The terminator becomes ^ around the block because the block has semicolons of its own. Row
    // 7, for instance, gets CODE 'ART7', PRICE 1.0000, QTY 1.75, STOCK 7, CREATED seven seconds
    // past midnight, DAY_ 2015-01-08, FLAG 'N' and BIGV 7000021.
    TIBScript(&b.Db(), &b.Writer()).ExecuteScript(
        "CREATE TABLE BENCH (ID INTEGER NOT NULL, CODE VARCHAR(20), NAME VARCHAR(60),"
        " PRICE NUMERIC(15,4), QTY DOUBLE PRECISION, STOCK INTEGER, CREATED TIMESTAMP,"
        " DAY_ DATE, FLAG CHAR(1), BIGV BIGINT);\n"
        "SET TERM ^ ;\n"
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN\n"
        "  WHILE (I < " + std::to_string(Rows()) + ") DO BEGIN\n"
        "    INSERT INTO BENCH VALUES (:I, 'ART' || :I, 'Artículo de prueba número ' || :I,"
        "      :I / 7.0, :I * 0.25, MOD(:I, 1000), DATEADD(:I SECOND TO TIMESTAMP '2020-01-01 00:00:00'),"
        "      DATEADD(MOD(:I, 3650) DAY TO DATE '2015-01-01'), IIF(MOD(:I, 2) = 0, 'S', 'N'),"
        "      :I * 1000003);\n"
        "    I = I + 1;\n"
        "  END\n"
        "END^\n"
        "SET TERM ; ^\n");
    return b;
  }();
  return db;
}

void WalkQuery(benchmark::State& state) {
  BenchDb& b = Db();
  // The reader is already in its transaction, so starting one is not part of the time. The query
  // and its text are also set up outside the loop; a pass is open, walk and close.
  TIBQuery q(&b.Db(), &b.Reader());
  q.SQL().Add(kSelect);
  for (auto _ : state) {
    Sink sink;
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
      // Each field is looked up by name again on every row, which is part of the cost being
      // measured. The calls follow the column order of kSelect, and WalkBare adds up the same
      // values in the same order.
      sink.ints += q.FieldByName("ID").AsInteger();
      sink.chars += q.FieldByName("CODE").AsString().size();
      sink.chars += q.FieldByName("NAME").AsString().size();
      sink.reals += q.FieldByName("PRICE").AsFloat();
      sink.reals += q.FieldByName("QTY").AsFloat();
      sink.ints += q.FieldByName("STOCK").AsInteger();
      sink.reals += q.FieldByName("CREATED").AsDateTime();
      sink.reals += q.FieldByName("DAY_").AsDateTime();
      sink.chars += q.FieldByName("FLAG").AsString().size();
      sink.ints += q.FieldByName("BIGV").AsInt64();
    }
    // Guards the figure: a walk that returned fewer rows would otherwise show up as a faster one.
    if (q.RecordCount() != Rows()) state.SkipWithError("wrong row count");
    q.Close();
    benchmark::DoNotOptimize(sink);
  }
}

// Where the buffered walk's time goes: the query opened and closed with no
// field read (fetching and keeping the rows), and the row-by-row statement
// fetching the same rows into its one row (fetching alone).
void OpenQuery(benchmark::State& state) {
  BenchDb& b = Db();
  TIBQuery q(&b.Db(), &b.Reader());
  q.SQL().Add(kSelect);
  for (auto _ : state) {
    q.Open();
    // The count is compared right after Open, before any move through the rows, so the check holds
    // only if Open has already fetched the whole result.
    if (q.RecordCount() != Rows()) state.SkipWithError("wrong row count");
    q.Close();
  }
}

void FetchStatement(benchmark::State& state) {
  BenchDb& b = Db();
  TIBSQL q(&b.Db(), &b.Reader());
  q.SQL().Add(kSelect);
  for (auto _ : state) {
    int rows = 0;
    // The end is tested before a row is counted, so ExecQuery must leave the statement on the
    // first row, and an empty result would count 0.
    for (q.ExecQuery(); !q.Eof(); q.Next()) ++rows;
    if (rows != Rows()) state.SkipWithError("wrong row count");
    q.Close();
  }
}

// An attachment of the bare client to the bench's database, with a read
// transaction as the data layer's reader has.
struct BareConnection {
  // The status wrapper turns a failed client call into an exception, which is why no call below
  // checks a result. It is the first member because the other calls all report through it.
  explicit BareConnection(const std::string& path) : st(Firebird::fb_get_master_interface()->getStatus()) {
    Firebird::IMaster* master = Firebird::fb_get_master_interface();
    Firebird::IUtil* util = master->getUtilInterface();
    Firebird::IXpbBuilder* dpb = util->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
    dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
    att = master->getDispatcher()->attachDatabase(&st, path.c_str(), dpb->getBufferLength(&st),
                                                  dpb->getBuffer(&st));
    // Disposed only after the attach, since getBuffer points into the builder's own storage. The
    // same holds for the transaction's builder below.
    dpb->dispose();
    Firebird::IXpbBuilder* tpb = util->getXpbBuilder(&st, Firebird::IXpbBuilder::TPB, nullptr, 0);
    // These four tags match the parameters BenchDb gives its reader. Change both together, or the
    // two sides of a ratio would run under different transaction rules.
    tpb->insertTag(&st, isc_tpb_read_committed);
    tpb->insertTag(&st, isc_tpb_rec_version);
    tpb->insertTag(&st, isc_tpb_nowait);
    tpb->insertTag(&st, isc_tpb_read);
    tra = att->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
    tpb->dispose();
  }
  ~BareConnection() {
    // The transaction ends first: Firebird refuses to detach while one is still active. The status
    // goes last because both calls report through it.
    tra->commit(&st);
    att->detach(&st);
    st.dispose();
  }
  // The destructor commits and detaches through raw pointers, so a copy would end the same
  // transaction and attachment twice.
  BareConnection(const BareConnection&) = delete;
  BareConnection& operator=(const BareConnection&) = delete;

  Firebird::ThrowStatusWrapper st;
  Firebird::IAttachment* att = nullptr;
  Firebird::ITransaction* tra = nullptr;
};

// The same walk on the bare client: prepare, open a cursor, fetch into the
// message buffer and convert each value as the fields do.
void WalkBare(benchmark::State& state) {
  BenchDb& b = Db();
  BareConnection bare(b.Path());
  Firebird::ThrowStatusWrapper& st = bare.st;
  Firebird::IAttachment* att = bare.att;
  Firebird::ITransaction* tra = bare.tra;
  // The length 0 says that the text ends at its zero byte, and 3 is the SQL dialect. The flag has
  // the column descriptions brought along with the prepare. The prepare is outside the timed loop,
  // as the query's text is in WalkQuery.
  Firebird::IStatement* stmt =
      att->prepare(&st, tra, 0, kSelect, 3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
  Firebird::IMessageMetadata* meta = stmt->getOutputMetadata(&st);
  // The offsets are asked for once, so the row loop makes no metadata calls. The arrays hold ten
  // entries, one for each column of kSelect.
  unsigned off[10], nul[10];
  for (unsigned i = 0; i < 10; ++i) {
    off[i] = meta->getOffset(&st, i);
    nul[i] = meta->getNullOffset(&st, i);
  }
  std::vector<unsigned char> buf(meta->getMessageLength(&st));
  // Beside each value the message has a 16-bit indicator, which is not zero when the value is
  // NULL.
  auto isNull = [&](unsigned i) { return *reinterpret_cast<const ISC_SHORT*>(&buf[nul[i]]) != 0; };
  // The value is copied out with memcpy because a byte buffer may not be read through an int32_t
  // pointer. A NULL gives 0 whatever bytes the buffer holds.
  auto i32 = [&](unsigned i) {
    int32_t v;
    std::memcpy(&v, &buf[off[i]], 4);
    return isNull(i) ? 0 : v;
  };
  auto i64 = [&](unsigned i) {
    int64_t v;
    std::memcpy(&v, &buf[off[i]], 8);
    return isNull(i) ? 0 : v;
  };
  // A VARCHAR arrives as a two-byte length followed by its bytes: 'ART7' is the length 4 and then
  // four bytes. A std::string is built although only its size is used, because the data layer's
  // AsString is read as a string too.
  auto varchar = [&](unsigned i) {
    uint16_t len;
    std::memcpy(&len, &buf[off[i]], 2);
    return isNull(i) ? std::string() : std::string(reinterpret_cast<const char*>(&buf[off[i] + 2]), len);
  };
  // A Firebird time counts ten-thousandths of a second, 864,000,000 to the day, so noon
  // (432,000,000) adds 0.5. The offset moves Firebird's day number to the origin the data layer's
  // dates use. For a DATE column `time` is false, as its value is four bytes long and what follows
  // belongs to something else.
  auto stamp = [&](unsigned i, bool time) {
    ISC_DATE d;
    ISC_TIME t = 0;
    std::memcpy(&d, &buf[off[i]], 4);
    if (time) std::memcpy(&t, &buf[off[i] + 4], 4);
    const double day = static_cast<double>(d - kFirebirdDayOffset);
    return isNull(i) ? 0.0 : day + t / 864000000.0;
  };
  for (auto _ : state) {
    Sink sink;
    // Passing `meta` as the output format makes the rows arrive in the layout that off and nul
    // were taken from. The statement has no parameters, hence the two nulls.
    Firebird::IResultSet* rs = stmt->openCursor(&st, tra, nullptr, nullptr, meta, 0);
    int rows = 0;
    while (rs->fetchNext(&st, buf.data()) == Firebird::IStatus::RESULT_OK) {
      ++rows;
      sink.ints += i32(0);
      sink.chars += varchar(1).size();
      sink.chars += varchar(2).size();
      // NUMERIC(15,4) travels as a 64-bit integer scaled by 10,000: the price 1.0000 of row 7
      // arrives as 10000.
      sink.reals += static_cast<double>(i64(3)) / 1e4;
      double qty;
      std::memcpy(&qty, &buf[off[4]], 8);
      sink.reals += isNull(4) ? 0 : qty;
      sink.ints += i32(5);
      sink.reals += stamp(6, true);
      sink.reals += stamp(7, false);
      // FLAG holds 'S' or 'N', one byte each, so the first byte is the whole value and the padding
      // after it is left out.
      sink.chars += isNull(8) ? 0 : std::string(reinterpret_cast<const char*>(&buf[off[8]]), 1).size();
      sink.ints += i64(9);
    }
    rs->close(&st);
    if (rows != Rows()) state.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(sink);
  }
  // Both are given back here, before `bare` goes out of scope and its destructor commits and
  // detaches.
  meta->release();
  stmt->free(&st);
}

// --- wide one-row reads ------------------------------------------------------

// The columns of the ERP's series table as its schema declares them.
struct WideColumn {
  const char* name;
  const char* type;
};
// Order and spelling both matter. The first entry becomes the primary key and the column
// WideSelect filters on, and the position of each entry is its parameter number in the INSERTs.
// WideValue and ReadOf parse the type texts, so a length must follow "VARCHAR(" directly.
const WideColumn kSerieColumns[] = {
    {"SERIE_", "INTEGER"},
    {"PREFIJO", "VARCHAR(10)"},
    {"SUFIJO", "VARCHAR(10)"},
    {"DESCRIPCION", "VARCHAR(60)"},
    {"NIF", "VARCHAR(20)"},
    {"NOMBRE_FISCAL", "VARCHAR(100)"},
    {"NOMBRE_COMERCIAL", "VARCHAR(100)"},
    {"DIRECCION", "VARCHAR(150)"},
    {"POBLACION", "VARCHAR(60)"},
    {"PROVINCIA", "VARCHAR(60)"},
    {"CPOSTAL", "VARCHAR(10)"},
    {"EMAIL", "VARCHAR(100)"},
    {"WWW", "VARCHAR(100)"},
    {"TELEFONO1", "VARCHAR(20)"},
    {"TELEFONO2", "VARCHAR(20)"},
    {"FAX", "VARCHAR(20)"},
    {"CTACON_VENTAS", "VARCHAR(15)"},
    {"CTACON_IVA_REP", "VARCHAR(15)"},
    {"CTACON_RETENCIONES", "VARCHAR(15)"},
    {"CTACON_COMPRAS", "VARCHAR(15)"},
    {"CTACON_IVA_SOP", "VARCHAR(15)"},
    {"CTACON_RETEN_COMPRAS", "VARCHAR(15)"},
    {"REG_MERCANTIL", "VARCHAR(255)"},
    {"SIGUIENTETICKET", "INTEGER"},
    {"SIGUIENTEFACTURA", "INTEGER"},
    {"SIGFACTURACOMPRA", "INTEGER"},
    {"SIGALBARANVENTA", "INTEGER"},
    {"SIGALBARANCOMPRA", "INTEGER"},
    {"SIGPEDIDOVENTA", "INTEGER"},
    {"SIGPEDIDOCOMPRA", "INTEGER"},
    {"SIGPRESUPUESTOVENTA", "INTEGER"},
    {"SIGPRESUPUESTOCOMPRA", "INTEGER"},
    {"SIGPARTEENTRADA", "INTEGER"},
    {"SIGPARTESALIDA", "INTEGER"},
    {"SIGPARTETRANSFERENCIA", "INTEGER"},
    {"SIGPARTEINVENTARIO", "INTEGER"},
    {"SIGPARTEFABRICACION", "INTEGER"},
    {"INIFACTURAVENTA", "INTEGER"},
    {"INIFACTURACOMPRA", "INTEGER"},
    {"INIALBARANVENTA", "INTEGER"},
    {"INIALBARANCOMPRA", "INTEGER"},
    {"SIGMOVIMIENTOCAJA", "INTEGER"},
    {"SIGNUMCOMANDA", "INTEGER"},
    {"SIGORDENREPARACION", "INTEGER"},
    {"INIPEDIDOCLI", "INTEGER"},
    {"INIPEDIDOCOM", "INTEGER"},
    {"INIOFERTACOM", "INTEGER"},
    {"INIOFERTACLI", "INTEGER"},
    {"FMTALBARANVENTA", "VARCHAR(200)"},
    {"FMTALBARANCOMPRA", "VARCHAR(200)"},
    {"FMTFACTURAVENTA", "VARCHAR(200)"},
    {"FMTFACTURACOMPRA", "VARCHAR(200)"},
    {"FMTPARTEINVENTARIO", "VARCHAR(200)"},
    {"FMTPARTESALIDA", "VARCHAR(200)"},
    {"FMTPARTEENTRADA", "VARCHAR(200)"},
    {"FMTPEDIDOPROVEEDOR", "VARCHAR(200)"},
    {"FMTPEDIDOCLIENTE", "VARCHAR(200)"},
    {"FMTPRESUPUESTOVENTA", "VARCHAR(200)"},
    {"FMTPROPUESTACOMPRA", "VARCHAR(200)"},
    {"FMTPARTETRANSFERENCIA", "VARCHAR(200)"},
    {"FMTFORMULAFABRICACION", "VARCHAR(200)"},
    {"FMTPARTEFABRICACION", "VARCHAR(200)"},
    {"FMTORDENREPARACION", "VARCHAR(200)"},
    {"FMTUDSCLIENTEARTICULO", "VARCHAR(200)"},
    {"PRINTERFMTALBARANVENTA", "VARCHAR(200)"},
    {"PRINTERFMTALBARANCOMPRA", "VARCHAR(200)"},
    {"PRINTERFMTFACTURAVENTA", "VARCHAR(200)"},
    {"PRINTERFMTFACTURACOMPRA", "VARCHAR(200)"},
    {"PRINTERFMTPARTEINVENTARIO", "VARCHAR(200)"},
    {"PRINTERFMTPARTESALIDA", "VARCHAR(200)"},
    {"PRINTERFMTPARTEENTRADA", "VARCHAR(200)"},
    {"PRINTERFMTPEDIDOPROVEEDOR", "VARCHAR(200)"},
    {"PRINTERFMTPEDIDOCLIENTE", "VARCHAR(200)"},
    {"PRINTERFMTPRESUPUESTOVENTA", "VARCHAR(200)"},
    {"PRINTERFMTPROPUESTACOMPRA", "VARCHAR(200)"},
    {"PRINTERFMTPARTETRANSFERENCIA", "VARCHAR(200)"},
    {"PRINTERFMTFORMULAFABRICACION", "VARCHAR(200)"},
    {"PRINTERFMTPARTEFABRICACION", "VARCHAR(200)"},
    {"PRINTERFMTORDENREPARACION", "VARCHAR(200)"},
    {"PRINTERFMTUDSCLIENTEARTICULO", "VARCHAR(200)"},
    {"RECTIFICATIVA", "CHAR(1)"},
    {"RETENCIONES", "CHAR(1)"},
    {"TASAS", "CHAR(1)"},
    {"IMPESPECIALES", "CHAR(1)"},
    {"EAN13", "VARCHAR(13)"},
    {"FMTRECIBO", "VARCHAR(200)"},
    {"PRINTERFMTRECIBO", "VARCHAR(200)"},
    {"FMTPAGARE", "VARCHAR(200)"},
    {"PRINTERFMTPAGARE", "VARCHAR(200)"},
    {"PROVINCIA_", "INTEGER"},
    {"PAIS_", "INTEGER"},
    {"FIELDORA", "CHAR(1)"},
    {"IDDISPOSITIVO", "VARCHAR(60)"},
    {"RETSOBRETOTAL", "CHAR(1)"},
    {"CRITERIOCAJA", "VARCHAR(1)"},
    {"TEXTORGPD", "VARCHAR(2000)"},
};
constexpr int kSerieCount = static_cast<int>(sizeof kSerieColumns / sizeof kSerieColumns[0]);
// The tables hold keys 1 to 20. The readers cycle through them with 1 + key++ % kWideRows, which
// gives 1, 2 ... 20, 1 and so always finds a row.
constexpr int kWideRows = 20;

// The table of `count` columns: the series table's, then others of the
// kinds a document line's load reads (named X97, X98...).
std::vector<std::pair<std::string, std::string>> WideColumns(int count) {
  // Taken in turn by position: X97 (i = 96, 96 % 6 = 0) is VARCHAR(60), X98 is NUMERIC(15,4) and
  // X150 (149 % 6 = 5) is TIMESTAMP. The 6 in the loop is the size of this array.
  static const char* const kMore[] = {"VARCHAR(60)", "NUMERIC(15,4)", "INTEGER", "DATE", "VARCHAR(200)",
                                      "TIMESTAMP"};
  std::vector<std::pair<std::string, std::string>> cols;
  for (int i = 0; i < count; ++i) {
    if (i < kSerieCount) {
      cols.emplace_back(kSerieColumns[i].name, kSerieColumns[i].type);
    } else {
      cols.emplace_back("X" + std::to_string(i + 1), kMore[i % 6]);
    }
  }
  return cols;
}

// The count is part of the name, so tables of different widths live side by side in the one
// database.
std::string WideTable(int count) { return "WIDE" + std::to_string(count); }
std::string WideSelect(int count) { return "SELECT * FROM " + WideTable(count) + " WHERE SERIE_ = :CLAVE"; }

// The same on the bare client, its text and its prepare.
Firebird::IStatement* PrepareBareWide(BareConnection& bare, int count) {
  // The client itself takes only positional ? markers, so :CLAVE becomes ? here and the text is
  // otherwise that of WideSelect. The caller frees the statement, and must do so while `bare` is
  // still attached.
  const std::string text = "SELECT * FROM " + WideTable(count) + " WHERE SERIE_ = ?";
  return bare.att->prepare(&bare.st, bare.tra, 0, text.c_str(), 3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
}

// A value for each column of each row: texts of about a third of their
// length (the long free text of 300 characters, with accents), numbers and
// dates that differ from column to column.
std::string WideValue(const std::string& type, int row, int col) {
  // substr(8) skips "VARCHAR(" and stoi stops at the bracket, so "VARCHAR(200)" gives 200. The
  // length is then used as a limit in bytes, which keeps the text within a column measured in
  // characters.
  if (type.rfind("VARCHAR", 0) == 0) {
    const int len = std::stoi(type.substr(8));
    if (len == 1) return "S";
    // Padded to a third of the length, then cut to fit. For VARCHAR(200), row 3 and column 50, 24
    // bytes grow by seven times six to 66. For VARCHAR(20), row 3 and column 4, the cut at byte 20
    // falls inside "á"; its first byte, with the top two bits set, is dropped and 19 bytes remain.
    // These accented letters have two bytes, so a cut can leave no more than that one.
    std::string v = "Fila " + std::to_string(row) + " columna " + std::to_string(col) + " ñáé";
    while (static_cast<int>(v.size()) < std::min(len / 3, 300)) v += " texto";
    while (static_cast<int>(v.size()) > len) v.pop_back();
    while (!v.empty() && (static_cast<unsigned char>(v.back()) & 0xC0) == 0xC0) v.pop_back();  // a cut character
    return v;
  }
  if (type.rfind("CHAR", 0) == 0) return (row + col) % 2 ? "S" : "N";
  // Each varying part stays one digit: the month runs from 01 to 09 and the day from 10 to 19,
  // valid in any month. Row 20 and column 12 give 2024-04-10. The timestamp below does the same
  // with its day and its minutes.
  if (type == "DATE") return "2024-0" + std::to_string(1 + col % 9) + "-1" + std::to_string(row % 10);
  if (type == "TIMESTAMP") return "2024-03-0" + std::to_string(1 + col % 9) + " 10:1" + std::to_string(row % 10) + ":00";
  // Three decimals fit the column's scale of four: row 2 and column 97 give 297.125.
  if (type.rfind("NUMERIC", 0) == 0) return std::to_string(row * 100 + col) + ".125";
  return std::to_string(row * 1000 + col);
}

// Makes the wide table of `count` columns once, with kWideRows rows.
BenchDb& WideDb(int count) {
  BenchDb& b = Database();
  static std::vector<int> made;
  // Several benchmarks share a table and each is called more than once, so a width already made is
  // returned as it is.
  if (std::find(made.begin(), made.end(), count) != made.end()) return b;
  const auto cols = WideColumns(count);
  std::string ddl = "CREATE TABLE " + WideTable(count) + " (";
  std::string insert = "INSERT INTO " + WideTable(count) + " VALUES (";
  for (size_t i = 0; i < cols.size(); ++i) {
    // The first column is the primary key, so the reads by SERIE_ find exactly one row, through
    // its index.
    ddl += (i ? ", " : "") + cols[i].first + " " + cols[i].second + (i ? "" : " NOT NULL PRIMARY KEY");
    insert += (i ? ", :P" : ":P") + std::to_string(i);
  }
  TIBScript(&b.Db(), &b.Writer()).ExecuteScript(ddl + ");\n");
  TIBSQL ins(&b.Db(), &b.Writer());
  ins.SQL().Add(insert + ")");
  for (int row = 1; row <= kWideRows; ++row) {
    // The key is bound as an integer and the other values as texts, whatever their column's type,
    // which is why WideValue writes dates and numbers in a form that converts.
    ins.ParamByName("P0").SetInteger(row);
    for (size_t i = 1; i < cols.size(); ++i) {
      ins.ParamByName("P" + std::to_string(i)).SetString(WideValue(cols[i].second, row, static_cast<int>(i)));
    }
    ins.ExecQuery();
  }
  // Until this commit neither the long-running reader nor a bare connection can see the rows. The
  // width is noted as made only afterwards, so a failure on the way leaves it unrecorded.
  b.Writer().Commit();
  made.push_back(count);
  return b;
}

// How each column is read: as a text, an integer, a number or a date.
enum class WideRead { Text, Integer, Number, Date };
WideRead ReadOf(const std::string& type) {
  // Looks for CHAR anywhere, so VARCHAR is caught as well. Whatever matches none of the tests is
  // read as an integer, which for these tables means INTEGER.
  if (type.find("CHAR") != std::string::npos) return WideRead::Text;
  if (type.rfind("NUMERIC", 0) == 0) return WideRead::Number;
  if (type == "DATE" || type == "TIMESTAMP") return WideRead::Date;
  return WideRead::Integer;
}

// Reads the row's every field by name, as a business object's load does.
template <typename Dataset>
void ReadWideRow(Dataset& q, const std::vector<std::pair<std::string, std::string>>& cols,
                 const std::vector<WideRead>& reads, Sink& sink) {
  // `cols` and `reads` run in parallel: reads[i] says how cols[i] is read. Both are worked out
  // before the timed loop, so a pass pays for the lookup by name and the conversion but not for
  // parsing type texts.
  for (size_t i = 0; i < cols.size(); ++i) {
    TField& f = q.FieldByName(cols[i].first);
    switch (reads[i]) {
      case WideRead::Text: sink.chars += f.AsString().size(); break;
      case WideRead::Integer: sink.ints += f.AsInteger(); break;
      case WideRead::Number: sink.reals += f.AsFloat(); break;
      case WideRead::Date: sink.reals += f.AsDateTime(); break;
    }
  }
}

std::vector<WideRead> ReadsOf(const std::vector<std::pair<std::string, std::string>>& cols) {
  std::vector<WideRead> reads;
  for (const auto& c : cols) reads.push_back(ReadOf(c.second));
  return reads;
}

// One row by its key, the query kept prepared (its text unchanged) from one
// execution to the next.
void WideKept(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  BenchDb& b = WideDb(count);
  const auto cols = WideColumns(count);
  const auto reads = ReadsOf(cols);
  TIBQuery q(&b.Db(), &b.Reader());
  q.SQL().Add(WideSelect(count));
  int key = 0;
  for (auto _ : state) {
    Sink sink;
    // The key changes from pass to pass, so the same row is not read twice running. Finding the
    // parameter by name is part of the time.
    q.ParamByName("CLAVE").SetInteger(1 + key++ % kWideRows);
    q.Open();
    ReadWideRow(q, cols, reads, sink);
    if (q.RecordCount() != 1) state.SkipWithError("wrong row count");
    q.Close();
    benchmark::DoNotOptimize(sink);
  }
}

// The same as the business objects run it: one query whose text is set
// again for each read, on a connection that keeps the prepared statements
// it is given back.
void WideCached(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  BenchDb& b = WideDb(count);
  const auto cols = WideColumns(count);
  const auto reads = ReadsOf(cols);
  const std::string text = WideSelect(count);
  // The cache belongs to the database object that all these benchmarks share. It is switched on
  // for this one and set back to 0 at the end, because WidePrepare must find no kept statement.
  b.Db().SetStatementCache(64);
  TIBQuery q(&b.Db(), &b.Reader());
  int key = 0;
  for (auto _ : state) {
    Sink sink;
    // The close stands at the start of the pass, so on the first one there is nothing open yet,
    // and the last result is closed after the loop.
    q.Close();
    q.SQL().Clear();
    q.SQL().Add(text);
    // Set after the text has been added, since it is the text that names CLAVE.
    q.ParamByName("CLAVE").SetInteger(1 + key++ % kWideRows);
    q.Open();
    ReadWideRow(q, cols, reads, sink);
    if (q.RecordCount() != 1) state.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(sink);
  }
  // The last result is closed and the text cleared while the cache is still on; the cache is
  // switched off after that.
  q.Close();
  q.SQL().Clear();
  b.Db().SetStatementCache(0);
}

// A prepare of the text, on a connection that keeps none.
void WidePrepare(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  BenchDb& b = WideDb(count);
  const std::string text = WideSelect(count);
  TIBQuery q(&b.Db(), &b.Reader());
  for (auto _ : state) {
    q.SQL().Clear();
    q.SQL().Add(text);
    q.Prepare();
    // Without this the next pass could find the statement still prepared. Nothing is executed, so
    // CLAVE needs no value.
    q.Unprepare();
  }
}

// A wide row written, as a document's store writes its lines: each value
// bound in the type the business objects hold it in (integers, texts, reals
// into the NUMERIC columns, dates), the statement kept; rolled back every
// thousand rows.
void WideInsert(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  BenchDb& b = WideDb(count);
  const auto cols = WideColumns(count);
  // A transaction of its own, so that its rollbacks touch nothing of the shared writer's, and the
  // table keeps its twenty rows for the reading benchmarks.
  TIBTransaction tr(&b.Db());
  tr.SetParams({"read_committed", "rec_version", "nowait"});
  TIBSQL ins(&b.Db(), &tr);
  std::string text = "INSERT INTO " + WideTable(count) + " VALUES (";
  for (size_t i = 0; i < cols.size(); ++i) text += (i ? ", :P" : ":P") + std::to_string(i);
  ins.SQL().Add(text + ")");
  std::vector<TParam*> params;
  // The parameters are looked up once, which keeps the search by name out of the time. The
  // pointers refer to the statement's own parameters, so its text stays as it is from here on.
  for (size_t i = 0; i < cols.size(); ++i) params.push_back(&ins.ParamByName("P" + std::to_string(i)));
  // Starts well above the table's keys 1 to 20 and goes up by one each pass, so no insert meets an
  // existing primary key.
  int key = 1000;
  for (auto _ : state) {
    params[0]->SetInteger(key);
    for (size_t i = 1; i < cols.size(); ++i) {
      const std::string& type = cols[i].second;
      const int col = static_cast<int>(i);
      switch (ReadOf(type)) {
        // The text is built inside the timed pass, so its cost is part of the result.
        case WideRead::Text: params[i]->SetString(WideValue(type, key % 20, col)); break;
        case WideRead::Integer: params[i]->SetInteger(key + col); break;
        case WideRead::Number: params[i]->SetDouble(key * 0.5 + col); break;
        // A month of 1 to 12 and a day of 1 to 28 make a valid date for any key and column: key
        // 1000 and column 99 give 2024-04-21.
        case WideRead::Date: params[i]->SetDateTime(EncodeDate(2024, 1 + col % 12, 1 + key % 28)); break;
      }
    }
    ins.ExecQuery();
    // From 1000 the first rollback comes when the key reaches 2000, after a thousand inserts. The
    // clock is stopped so that undoing the rows does not count as writing them.
    if (++key % 1000 == 0) {
      state.PauseTiming();
      tr.Rollback();
      state.ResumeTiming();
    }
  }
  // Undoes the inserts made since the last rollback. If the loop ended right on one, no
  // transaction is open and nothing is left to undo.
  if (tr.InTransaction()) tr.Rollback();
}

// A value of the bare client's message converted as the fields convert it.
struct BareColumn {
  // What one column needs to be read, taken from the metadata once so that ReadBareRow works on
  // the buffer alone.
  unsigned type, offset, nullOffset, length;
  int scale;
  unsigned charLength;  // of a CHAR in UTF8: its characters
};

void ReadBareRow(const std::vector<BareColumn>& cols, const unsigned char* buf, Sink& sink) {
  for (const BareColumn& c : cols) {
    const bool null = *reinterpret_cast<const ISC_SHORT*>(buf + c.nullOffset) != 0;
    const unsigned char* p = buf + c.offset;
    // The case labels are the plain type codes, so `type` must come with its nullable bit already
    // cleared, as WideBare stores it.
    switch (c.type) {
      case SQL_VARYING: {
        uint16_t len;
        std::memcpy(&len, p, 2);
        sink.chars += null ? 0 : std::string(reinterpret_cast<const char*>(p + 2), len).size();
        break;
      }
      case SQL_TEXT: {
        // A CHAR comes padded to four bytes a character: cut back to its
        // characters (these hold one-byte ones).
        size_t len = c.length;
        // A CHAR(1) holding 'S' arrives as four bytes, 'S' and three spaces, and is cut back to
        // one. The cut stops at the declared number of characters, so blanks that belong to the
        // value stay.
        if (c.charLength) {
          while (len > c.charLength && p[len - 1] == ' ') --len;
        }
        sink.chars += null ? 0 : std::string(reinterpret_cast<const char*>(p), len).size();
        break;
      }
      case SQL_LONG: {
        int32_t v;
        std::memcpy(&v, p, 4);
        sink.ints += null ? 0 : v;
        break;
      }
      // The 64-bit columns of the wide tables are all NUMERIC(15,4), which explains the fixed
      // divisor: 297.125 arrives as 2971250.
      case SQL_INT64: {
        int64_t v;
        std::memcpy(&v, p, 8);
        sink.reals += null ? 0 : static_cast<double>(v) / 1e4;
        break;
      }
      case SQL_TYPE_DATE:
      case SQL_TIMESTAMP: {
        ISC_DATE d;
        ISC_TIME t = 0;
        std::memcpy(&d, p, 4);
        // A DATE value has four bytes and no time, so t stays 0 and the result is a whole day.
        if (c.type == SQL_TIMESTAMP) std::memcpy(&t, p + 4, 4);
        sink.reals += null ? 0 : static_cast<double>(d - kFirebirdDayOffset) + t / 864000000.0;
        break;
      }
      default: break;
    }
  }
}

void WideBare(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  BenchDb& b = WideDb(count);
  BareConnection bare(b.Path());
  Firebird::ThrowStatusWrapper& st = bare.st;
  Firebird::IStatement* stmt = PrepareBareWide(bare, count);
  Firebird::IMessageMetadata* in = stmt->getInputMetadata(&st);
  Firebird::IMessageMetadata* out = stmt->getOutputMetadata(&st);
  std::vector<BareColumn> cols(out->getCount(&st));
  for (unsigned i = 0; i < cols.size(); ++i) {
    BareColumn& c = cols[i];
    // The lowest bit of a Firebird type code says that the column may be NULL: 449 is a nullable
    // SQL_VARYING, 448. It is cleared so that the switch in ReadBareRow matches either form.
    c.type = out->getType(&st, i) & ~1u;
    c.offset = out->getOffset(&st, i);
    c.nullOffset = out->getNullOffset(&st, i);
    c.length = out->getLength(&st, i);
    c.scale = out->getScale(&st, i);
    // Character set 4 is UTF8, where a CHAR takes four bytes for each character: length 4 means
    // one character. A 0 tells ReadBareRow to leave the text uncut.
    c.charLength = c.type == SQL_TEXT && out->getCharSet(&st, i) == 4 ? c.length / 4 : 0;
  }
  std::vector<unsigned char> inBuf(in->getMessageLength(&st));
  std::vector<unsigned char> buf(out->getMessageLength(&st));
  int key = 0;
  for (auto _ : state) {
    Sink sink;
    const int32_t k = 1 + key++ % kWideRows;
    // SERIE_ is an INTEGER, so the key goes in as four bytes at the place the input description
    // gives, and its indicator is set to 0, meaning not NULL.
    std::memcpy(&inBuf[in->getOffset(&st, 0)], &k, 4);
    std::memset(&inBuf[in->getNullOffset(&st, 0)], 0, 2);
    Firebird::IResultSet* rs = stmt->openCursor(&st, bare.tra, in, inBuf.data(), out, 0);
    int rows = 0;
    // The cursor is read until it reports no more rows, so a pass includes the fetch that finds
    // the end, and a second row would be noticed.
    while (rs->fetchNext(&st, buf.data()) == Firebird::IStatus::RESULT_OK) {
      ++rows;
      ReadBareRow(cols, buf.data(), sink);
    }
    rs->close(&st);
    if (rows != 1) state.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(sink);
  }
  in->release();
  out->release();
  stmt->free(&st);
}

// The bare prepare: the statement, its two descriptions, freed.
void WidePrepareBare(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  BenchDb& b = WideDb(count);
  BareConnection bare(b.Path());
  Firebird::ThrowStatusWrapper& st = bare.st;
  for (auto _ : state) {
    Firebird::IStatement* stmt = PrepareBareWide(bare, count);
    Firebird::IMessageMetadata* in = stmt->getInputMetadata(&st);
    Firebird::IMessageMetadata* out = stmt->getOutputMetadata(&st);
    // Everything a pass obtains is given back within it; otherwise statements would pile up on the
    // one connection and weigh on later passes.
    in->release();
    out->release();
    stmt->free(&st);
  }
}

// Repeated (eight times unless the command line asks otherwise) and
// interleaved, so that both walks meet the same machine; the medians are
// compared.
BENCHMARK(WalkQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(WalkBare)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(FetchStatement)->Unit(benchmark::kMillisecond);
// 96 is the series table as declared and 150 adds the 54 X columns. The argument becomes part of
// the benchmark's name, as in WideKept/96, and main looks the results up by that name.
BENCHMARK(WideKept)->Arg(96)->Arg(150)->Unit(benchmark::kMicrosecond);
BENCHMARK(WideCached)->Arg(96)->Arg(150)->Unit(benchmark::kMicrosecond);
BENCHMARK(WideBare)->Arg(96)->Arg(150)->Unit(benchmark::kMicrosecond);
BENCHMARK(WidePrepare)->Arg(96)->Arg(150)->Unit(benchmark::kMicrosecond);
BENCHMARK(WidePrepareBare)->Arg(96)->Arg(150)->Unit(benchmark::kMicrosecond);
BENCHMARK(WideInsert)->Arg(96)->Arg(150)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  bool repetitions = false, minTime = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // A prefix test, so the option counts as given whatever its value: --benchmark_repetitions=3
    // keeps the default below from being added.
    repetitions = repetitions || a.rfind("--benchmark_repetitions", 0) == 0;
    minTime = minTime || a.rfind("--benchmark_min_time", 0) == 0;
  }
  // Writable arrays, because the argument list holds char pointers. They live in main's own scope
  // and so last through the run.
  char eight[] = "--benchmark_repetitions=8";
  char half[] = "--benchmark_min_time=0.5";
  // Inserted right after the program's name, ahead of the user's own options.
  if (!repetitions) args.insert(args.begin() + 1, eight);
  if (!minTime) args.insert(args.begin() + 1, half);
  return qv::bench::RunWithMedians(static_cast<int>(args.size()), args.data(), [](const qv::bench::MedianReporter& r) {
    const std::string size = std::to_string(Rows()) + " rows x 10 fields, ";
    r.PrintRatio(size + "TIBQuery by name / bare client (ms)", "WalkQuery", "WalkBare");
    // OpenQuery and FetchStatement read no field while WalkBare converts all ten, so this ratio
    // and the next set part of the work against the whole bare walk.
    r.PrintRatio(size + "TIBQuery opened, no field read / bare client (ms)", "OpenQuery", "WalkBare");
    r.PrintRatio(size + "TIBSQL fetching, no field read / bare client (ms)", "FetchStatement", "WalkBare");
    // These texts must equal the Arg values registered above, since they complete the names looked
    // up.
    for (const char* n : {"96", "150"}) {
      const std::string w = std::string("one row of ") + n + " columns by name, ";
      const std::string arg = std::string("/") + n;
      r.PrintRatio(w + "query kept / bare client (us)", "WideKept" + arg, "WideBare" + arg);
      r.PrintRatio(w + "text set again, statement cache / bare client (us)", "WideCached" + arg, "WideBare" + arg);
      r.PrintRatio(std::string("prepare of ") + n + " columns / bare client (us)", "WidePrepare" + arg,
                   "WidePrepareBare" + arg);
    }
  });
}
