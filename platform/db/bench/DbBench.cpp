// Cost of the buffered query beside the bare client: open a 100,000-row
// table of ten mixed columns and read every row's ten fields, once through
// TIBQuery (fields by name) and once through the Firebird client directly
// (values taken from the message buffer into the same C++ types).
#include <benchmark/benchmark.h>
#include <firebird/Interface.h>
#include <stdlib.h>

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
  static const int rows = [] {
    const char* v = getenv("QV_DB_BENCH_ROWS");
    const int n = v ? atoi(v) : 0;
    return n > 0 ? n : 100000;
  }();
  return rows;
}
const char* const kSelect =
    "SELECT ID, CODE, NAME, PRICE, QTY, STOCK, CREATED, DAY_, FLAG, BIGV FROM BENCH";

struct Sink {
  int64_t ints = 0;
  double reals = 0;
  size_t chars = 0;
};

class BenchDb {
 public:
  BenchDb() {
    if (!getenv("FIREBIRD_LOCK")) {
      const fs::path lock = fs::temp_directory_path() / "qv-firebird-embedded-lock";
      fs::create_directories(lock);
      setenv("FIREBIRD_LOCK", lock.c_str(), 0);
    }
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
    TIBScript(&db_, &tr_).ExecuteScript(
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
    reader_.SetDefaultDatabase(&db_);
    reader_.SetParams({"read_committed", "rec_version", "nowait", "read"});
    reader_.StartTransaction();
  }
  ~BenchDb() {
    try {
      db_.Close();
    } catch (const std::exception&) {
    }
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  TIBDatabase& Db() { return db_; }
  TIBTransaction& Reader() { return reader_; }
  const std::string& Path() const { return path_; }

 private:
  std::string dir_, path_;
  TIBDatabase db_;
  TIBTransaction tr_;
  TIBTransaction reader_;
};

BenchDb& Db() {
  static BenchDb db;
  return db;
}

void WalkQuery(benchmark::State& state) {
  BenchDb& b = Db();
  TIBQuery q(&b.Db(), &b.Reader());
  q.SQL().Add(kSelect);
  for (auto _ : state) {
    Sink sink;
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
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
    for (q.ExecQuery(); !q.Eof(); q.Next()) ++rows;
    if (rows != Rows()) state.SkipWithError("wrong row count");
    q.Close();
  }
}

// The same walk on the bare client: prepare, open a cursor, fetch into the
// message buffer and convert each value as the fields do.
void WalkBare(benchmark::State& state) {
  BenchDb& b = Db();
  Firebird::IMaster* master = Firebird::fb_get_master_interface();
  Firebird::ThrowStatusWrapper st(master->getStatus());
  Firebird::IUtil* util = master->getUtilInterface();
  Firebird::IXpbBuilder* dpb = util->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0);
  dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
  dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
  Firebird::IAttachment* att = master->getDispatcher()->attachDatabase(
      &st, b.Path().c_str(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
  dpb->dispose();
  Firebird::IXpbBuilder* tpb = util->getXpbBuilder(&st, Firebird::IXpbBuilder::TPB, nullptr, 0);
  tpb->insertTag(&st, isc_tpb_read_committed);
  tpb->insertTag(&st, isc_tpb_rec_version);
  tpb->insertTag(&st, isc_tpb_nowait);
  tpb->insertTag(&st, isc_tpb_read);
  Firebird::ITransaction* tra = att->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
  tpb->dispose();
  Firebird::IStatement* stmt =
      att->prepare(&st, tra, 0, kSelect, 3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
  Firebird::IMessageMetadata* meta = stmt->getOutputMetadata(&st);
  unsigned off[10], nul[10];
  for (unsigned i = 0; i < 10; ++i) {
    off[i] = meta->getOffset(&st, i);
    nul[i] = meta->getNullOffset(&st, i);
  }
  std::vector<unsigned char> buf(meta->getMessageLength(&st));
  auto isNull = [&](unsigned i) { return *reinterpret_cast<const ISC_SHORT*>(&buf[nul[i]]) != 0; };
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
  auto varchar = [&](unsigned i) {
    uint16_t len;
    std::memcpy(&len, &buf[off[i]], 2);
    return isNull(i) ? std::string() : std::string(reinterpret_cast<const char*>(&buf[off[i] + 2]), len);
  };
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
    Firebird::IResultSet* rs = stmt->openCursor(&st, tra, nullptr, nullptr, meta, 0);
    int rows = 0;
    while (rs->fetchNext(&st, buf.data()) == Firebird::IStatus::RESULT_OK) {
      ++rows;
      sink.ints += i32(0);
      sink.chars += varchar(1).size();
      sink.chars += varchar(2).size();
      sink.reals += static_cast<double>(i64(3)) / 1e4;
      double qty;
      std::memcpy(&qty, &buf[off[4]], 8);
      sink.reals += isNull(4) ? 0 : qty;
      sink.ints += i32(5);
      sink.reals += stamp(6, true);
      sink.reals += stamp(7, false);
      sink.chars += isNull(8) ? 0 : std::string(reinterpret_cast<const char*>(&buf[off[8]]), 1).size();
      sink.ints += i64(9);
    }
    rs->close(&st);
    if (rows != Rows()) state.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(sink);
  }
  meta->release();
  stmt->free(&st);
  tra->commit(&st);
  att->detach(&st);
  st.dispose();
}

// Repeated (eight times unless the command line asks otherwise) and
// interleaved, so that both walks meet the same machine; the medians are
// compared.
BENCHMARK(WalkQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(WalkBare)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(FetchStatement)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  bool repetitions = false, minTime = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    repetitions = repetitions || a.rfind("--benchmark_repetitions", 0) == 0;
    minTime = minTime || a.rfind("--benchmark_min_time", 0) == 0;
  }
  char eight[] = "--benchmark_repetitions=8";
  char half[] = "--benchmark_min_time=0.5";
  if (!repetitions) args.insert(args.begin() + 1, eight);
  if (!minTime) args.insert(args.begin() + 1, half);
  return qv::bench::RunWithMedians(static_cast<int>(args.size()), args.data(), [](const qv::bench::MedianReporter& r) {
    const std::string size = std::to_string(Rows()) + " rows x 10 fields, ";
    r.PrintRatio(size + "TIBQuery by name / bare client (ms)", "WalkQuery", "WalkBare");
    r.PrintRatio(size + "TIBQuery opened, no field read / bare client (ms)", "OpenQuery", "WalkBare");
    r.PrintRatio(size + "TIBSQL fetching, no field read / bare client (ms)", "FetchStatement", "WalkBare");
  });
}
