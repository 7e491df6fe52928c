// Result rows as the statements keep them, and the reads of TField.
#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/db/Internal.h"
#include "platform/runtime/NumberText.h"

namespace qv::db {
namespace detail {
namespace {

// Firebird's character set ids. SetColumns uses them to turn a byte length into characters, at 3
// bytes each for UNICODE_FSS and 4 for UTF8.
constexpr unsigned kCharsetUnicodeFss = 3;
constexpr unsigned kCharsetUtf8 = 4;

// Powers of ten up to 1e22 are exact in a double, so dividing by one of them rounds just once.
const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

template <typename T>
T Load(const unsigned char* p) {
  // Values in messages and records need not be aligned for their type, so they are copied bytewise
  // instead of read through a cast pointer.
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
void Put(unsigned char* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

double FromBits(uint64_t u) {
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

std::string FormatReal(double v) { return RealToText(v, std::chars_format::general, 15); }

// A single-precision value widened through its shortest decimal form, so that
// a FLOAT holding 0.1 reads as the double 0.1.
double WidenFloat(float f) {
  // Infinities and NaN have no decimal digits to go through, so they are cast directly.
  if (!std::isfinite(f)) return static_cast<double>(f);
  char buf[32];
  // Without a precision, to_chars writes the shortest text that reads back as the same float. For
  // 0.1f that is "0.1", where a plain cast would give 0.10000000149011612. The buffer is ample for
  // it.
  const auto res = std::to_chars(buf, buf + sizeof buf, f);
  return TextToReal(std::string_view(buf, static_cast<size_t>(res.ptr - buf)));
}

// Works on the digits and not through a double, so large NUMERIC values keep every digit. For
// -1250 with scale -2 the digits split into "12" and "50", the trailing zero goes, and the result
// is "-12.5".
std::string ScaledText(int64_t v, int scale) {
  if (scale >= 0) {
    std::string r = std::to_string(v);
    // A positive scale adds zeros: 5 with scale 2 gives "500". Zero stays "0".
    if (v != 0) r.append(static_cast<size_t>(scale), '0');
    return r;
  }
  const bool neg = v < 0;
  // Negating as unsigned also works for the smallest int64, whose magnitude does not fit in an
  // int64.
  const uint64_t u = neg ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  std::string digits = std::to_string(u);
  const size_t s = static_cast<size_t>(-scale);
  // Leaves at least one digit before the point. For 5 with scale -2, two zeros are added to make
  // "005", which splits into "0" and "05" and reads "0.05".
  if (digits.size() <= s) digits.insert(0, s - digits.size() + 1, '0');
  std::string intPart = digits.substr(0, digits.size() - s);
  std::string frac = digits.substr(digits.size() - s);
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  std::string r = (neg && u != 0) ? "-" : "";
  r += intPart;
  // With no fraction left the point is omitted too, so 1200 with scale -2 gives "12".
  if (!frac.empty()) {
    r.push_back('.');
    r += frac;
  }
  return r;
}

double ScaledDouble(int64_t v, int scale) {
  if (scale == 0) return static_cast<double>(v);
  // One division by an exact power gives 19.99 for 1999 with scale -2. Multiplying by 0.01, which
  // a double cannot hold exactly, could end one step away.
  if (scale < 0 && -scale <= 22) return static_cast<double>(v) / kPow10[-scale];
  return static_cast<double>(v) * std::pow(10.0, scale);
}

// v / 10^-scale rounded half to even, as the class library rounds.
int64_t ScaledRound(int64_t v, int scale) {
  if (scale >= 0) {
    const double d = ScaledDouble(v, scale);
    // The constant is 2^63: the lowest int64 is -2^63, but +2^63 no longer fits, hence the strict
    // upper bound. Written as a negated test, it refuses NaN as well.
    if (!(d >= -9.2233720368547758e18 && d < 9.2233720368547758e18)) {
      throw EConvertError("Valor fuera del rango de un entero");
    }
    return static_cast<int64_t>(d);
  }
  if (-scale > 18) return 0;
  int64_t p = 1;
  for (int i = 0; i < -scale; ++i) p *= 10;
  int64_t q = v / p;
  const int64_t r = v % p;
  // The remainder is smaller than p, which is at most 10^18 here, so doubling it cannot overflow.
  const int64_t twice = (r < 0 ? -r : r) * 2;
  // With scale -2, 250 leaves exactly half and stays at the even 2, while 350 goes from 3 to 4.
  // The direction comes from v and not q, because q may be 0: -75 must become -1.
  if (twice > p || (twice == p && (q % 2 != 0))) q += (v < 0 ? -1 : 1);
  return q;
}

// The result points into the caller's text and lives no longer than it does.
std::string_view TrimView(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
    --e;
  return s.substr(b, e - b);
}

int64_t ParseIntegerText(std::string_view raw) {
  const std::string_view s = TrimView(raw);
  int64_t v = 0;
  const char* b = s.data();
  const char* e = s.data() + s.size();
  // from_chars does not accept a leading plus sign, so it is skipped first.
  if (b != e && *b == '+') ++b;
  const auto res = std::from_chars(b, e, v);
  // The number must fill the whole trimmed text, so "12.5" and "12a" are refused, as are empty
  // texts and values beyond 64 bits.
  if (s.empty() || res.ec != std::errc() || res.ptr != e) {
    throw EConvertError("'" + std::string(raw) + "' no es un valor entero válido");
  }
  return v;
}

double ParseRealText(std::string_view raw) { return TextToReal(raw); }

// "yyyy-mm-dd[ hh:nn[:ss[.fff]]]" (as Firebird writes) or "dd/mm/yyyy[ hh:nn[:ss]]"
// (as the texts of this system write); dots may stand for the slashes.
TDateTime ParseDateTimeText(std::string_view raw) {
  // sscanf needs a terminated string, which a view does not promise, hence the copy.
  const std::string s(TrimView(raw));
  int a = 0, b = 0, c = 0, h = 0, mi = 0, sec = 0, consumed = 0;
  char s1 = 0, s2 = 0;
  double fraction = 0;
  const char* p = s.c_str();
  // Declared to return a TDateTime although it throws each time, so that the checks can be written
  // as return fail().
  auto fail = [&]() -> TDateTime {
    throw EConvertError("'" + std::string(raw) + "' no es una fecha y hora válida");
  };
  // Five conversions are expected, since %n is not counted. Both separators must be the same
  // character, so "2024-03/05" is refused.
  if (std::sscanf(p, "%d%c%d%c%d%n", &a, &s1, &b, &s2, &c, &consumed) != 5 || s1 != s2) return fail();
  int year, month, day;
  if (s1 == '-') {
    year = a, month = b, day = c;
  } else if (s1 == '/' || s1 == '.') {
    day = a, month = b, year = c;
  } else {
    return fail();
  }
  p += consumed;
  if (*p == ' ' || *p == 'T') {
    ++p;
    int used = 0;
    // Once a time part begins, hours and minutes are required; seconds and their fraction are
    // optional.
    if (std::sscanf(p, "%d:%d%n", &h, &mi, &used) != 2) return fail();
    p += used;
    if (*p == ':') {
      ++p;
      if (std::sscanf(p, "%d%n", &sec, &used) != 1) return fail();
      p += used;
      if (*p == '.') {
        const char* f = p;
        ++p;
        while (*p >= '0' && *p <= '9') ++p;
        // The view starts at the point itself, so ".25" is read as 0.25 and becomes 250 ms.
        TextToReal(std::string_view(f, p), fraction);
      }
    }
  }
  // Anything left over after the last part read makes the text invalid.
  if (*p != '\0') return fail();
  try {
    const int ms = static_cast<int>(std::lround(fraction * 1000.0));
    // A fraction such as .9996 rounds to 1000 ms; it is held at 999 so that it does not spill over
    // into the next second.
    return EncodeDateTime(year, month, day, h, mi, sec, ms > 999 ? 999 : ms);
  } catch (const EConvertError&) {
    // Errors about impossible dates are replaced by one that quotes the original text.
    return fail();
  }
}

std::string TimeText(TDateTime v) {
  const TimeParts t = DecodeTime(v);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return buf;
}

// Reads the length of a character from its first byte: 0xC3 shifted right by 5 is 6, so two bytes.
// Continuation and invalid bytes count as 1, so a scan moves forward on any input.
size_t Utf8Width(unsigned char b) {
  if (b < 0x80) return 1;
  if ((b >> 5) == 0x6) return 2;
  if ((b >> 4) == 0xE) return 3;
  if ((b >> 3) == 0x1E) return 4;
  return 1;
}

// Being noreturn, it lets the conversions end with this call without returning a value.
[[noreturn]] void CannotRead(const ColumnData& c, const char* what) {
  throw EConvertError("El campo '" + c.name + "' no se puede leer como " + what);
}

}  // namespace

// Keeps a pointer to cols and does not copy the names. The vector must outlive the index, and the
// index must be built again after a change of columns.
void NameIndex::Build(const std::vector<ColumnData>& cols) {
  cols_ = &cols;
  cols_size_ = cols.size();
  next_ = 0;
  slots_.Reset(cols.size());
  keys_.resize(cols.size());
  for (size_t c = 0; c < cols.size(); ++c) keys_[c] = Key{Head(cols[c].name), cols[c].name.size(), -1};
  last_ = -1;
  for (size_t c = 0; c < cols.size(); ++c) slots_.Add(cols[c].name, static_cast<int32_t>(c));
}

void NameIndex::Clear() {
  slots_.Clear();
  keys_.clear();
  cols_size_ = 0;
  next_ = 0;
  last_ = -1;
}

int NameIndex::Search(std::string_view name) const {
  // The slots store column numbers, and the lambda supplies the name of each candidate for
  // comparison.
  const int col =
      slots_.Find(name, [this](int32_t c) -> std::string_view { return (*cols_)[static_cast<size_t>(c)].name; });
  // A name that is not found leaves the remembered order of reads unchanged.
  if (col < 0) return -1;
  // Tried first the next time after the column found before it.
  if (last_ >= 0) keys_[static_cast<size_t>(last_)].then = col;
  return Found(col);
}

namespace {
constexpr size_t kFirstChunk = 4096;            // a small result takes little
constexpr size_t kLargestChunk = size_t{1} << 20;  // a large one grows by 1 MB
constexpr size_t kKeepBytes = size_t{64} << 20;    // kept for the next result
constexpr size_t kAhead = 256;                     // bytes made ready for the next record

// Copies a text into a record: the short texts most columns hold in a few
// moves (two that overlap), the longer ones by the C library.
inline void CopyText(uint8_t* to, const char* from, size_t n) {
  if (n > 32) {
    std::memcpy(to, from, n);
  } else if (n >= 16) {
    std::memcpy(to, from, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else {
    for (size_t k = 0; k < n; ++k) to[k] = static_cast<uint8_t>(from[k]);
  }
}

// The bytes a column's value takes in a row's record.
unsigned WidthOf(ColKind kind) {
  // These widths must agree with what Append writes and Cell and Text read back. A kind with width
  // 0 keeps nothing but its null bit.
  switch (kind) {
    case ColKind::Short: return 2;
    case ColKind::Long:
    case ColKind::Float:
    case ColKind::Date:
    case ColKind::Time: return 4;
    case ColKind::Int64:
    case ColKind::Double:
    case ColKind::Timestamp:
    case ColKind::Blob: return 8;
    case ColKind::Text:
    case ColKind::Varying: return 6;  // offset (4) and length (2)
    case ColKind::Boolean: return 1;
    case ColKind::Null:
    case ColKind::Unsupported: break;
  }
  return 0;
}
}  // namespace

void ResultSet::ResetColumns() {
  Clear();
  // Clear keeps storage for reuse, but these chunks were sized for the old record layout, so they
  // go when the columns change.
  chunks.clear();
  rowAt = {};
  cols.clear();
  fields.clear();
  byName.Clear();
  fixedBytes = 0;
  maxRowBytes = 0;
}

// Plans the record that Append fills: a null bitmap, then one fixed slot per column, then the
// bytes of the texts. Types without a case are accepted here and raise an error when a conversion
// meets them.
void ResultSet::SetColumns(Firebird::IMessageMetadata* meta) {
  ResetColumns();
  Status st;
  const unsigned n = meta->getCount(&st);
  cols.resize(n);
  // The names given so far, so that a repeated name is numbered.
  NoCaseSlots taken;
  taken.Reset(n);
  auto Taken = [&](const std::string& name) {
    return taken.Find(name, [&](int32_t c) -> std::string_view { return cols[static_cast<size_t>(c)].name; }) >= 0;
  };
  for (unsigned i = 0; i < n; ++i) {
    ColumnData& c = cols[i];
    c.sqlType = meta->getType(&st, i);
    c.subType = meta->getSubType(&st, i);
    c.scale = meta->getScale(&st, i);
    c.length = meta->getLength(&st, i);
    c.charset = meta->getCharSet(&st, i);
    c.offset = meta->getOffset(&st, i);
    c.nullOffset = meta->getNullOffset(&st, i);
    // NUMERIC and DECIMAL columns arrive as integers with a scale, so the scale alone tells them
    // from plain integers.
    const bool scaled = c.scale != 0;
    switch (c.sqlType) {
      case SQL_SHORT:
        c.kind = ColKind::Short;
        c.type = scaled ? TFieldType::Numeric : TFieldType::SmallInt;
        break;
      case SQL_LONG:
        c.kind = ColKind::Long;
        c.type = scaled ? TFieldType::Numeric : TFieldType::Integer;
        break;
      case SQL_INT64:
        c.kind = ColKind::Int64;
        c.type = scaled ? TFieldType::Numeric : TFieldType::BigInt;
        break;
      case SQL_FLOAT: c.kind = ColKind::Float, c.type = TFieldType::Float; break;
      case SQL_DOUBLE:
      case SQL_D_FLOAT: c.kind = ColKind::Double, c.type = TFieldType::Double; break;
      case SQL_TYPE_DATE: c.kind = ColKind::Date, c.type = TFieldType::Date; break;
      case SQL_TYPE_TIME: c.kind = ColKind::Time, c.type = TFieldType::Time; break;
      case SQL_TIMESTAMP: c.kind = ColKind::Timestamp, c.type = TFieldType::Timestamp; break;
      case SQL_TEXT: c.kind = ColKind::Text, c.type = TFieldType::String; break;
      case SQL_VARYING: c.kind = ColKind::Varying, c.type = TFieldType::String; break;
      case SQL_BLOB: c.kind = ColKind::Blob, c.type = TFieldType::Blob; break;
      case SQL_BOOLEAN: c.kind = ColKind::Boolean, c.type = TFieldType::Boolean; break;
      case SQL_NULL: c.kind = ColKind::Null, c.type = TFieldType::Unknown; break;
      default: c.kind = ColKind::Unsupported, c.type = TFieldType::Unknown; break;
    }
    if (c.kind == ColKind::Text) {
      // The server pads a CHAR of a multi-byte set to its byte length; it is
      // cut back to the declared number of characters.
      if (c.charset == kCharsetUtf8) c.charLength = c.length / 4;
      if (c.charset == kCharsetUnicodeFss) c.charLength = c.length / 3;
    }
    const char* alias = meta->getAlias(&st, i);
    // A column without an alias falls back to its field name.
    c.name = *alias ? alias : meta->getField(&st, i);
    if (Taken(c.name)) {
      const std::string base = c.name;
      // Three columns named ID become ID, ID1 and ID2. Each candidate is checked against the names
      // already given, so a number in use is passed over.
      for (int k = 1; Taken(c.name); ++k) c.name = base + std::to_string(k);
    }
    taken.Add(c.name, static_cast<int32_t>(i));
  }
  // One null bit per column, rounded up to whole bytes: 10 columns take 2.
  fixedBytes = (n + 7) / 8;
  maxRowBytes = 0;
  for (ColumnData& c : cols) {
    c.width = WidthOf(c.kind);
    // Slots follow each other without padding. For a SMALLINT, an INTEGER and a VARCHAR of 20
    // bytes, the bitmap takes 1 byte, the slots start at 1, 3 and 7, and fixedBytes ends at 13.
    // With the longest text, maxRowBytes is 33.
    c.slot = fixedBytes;
    fixedBytes += c.width;
    if (c.kind == ColKind::Text || c.kind == ColKind::Varying) maxRowBytes += c.length;
  }
  maxRowBytes += fixedBytes;
  fields.resize(n);
  for (unsigned i = 0; i < n; ++i) {
    fields[i].name_ = cols[i].name;
    // Each field points back at this object, so the ResultSet must stay at the same address while
    // its fields are in use.
    fields[i].rs_ = this;
    fields[i].index_ = i;
  }
  // Comes last, as the index refers to cols, which must not be resized or renamed afterwards.
  byName.Build(cols);
}

void ResultSet::Clear() {
  rows = 0;
  current = 0;
  chunk = chunkUsed = 0;
  rowAt.clear();
  // The storage is kept for the next result of the same statement (it goes
  // with the preparation), unless it is very large.
  size_t kept = rowAt.capacity() * sizeof(const uint8_t*);
  for (const Chunk& c : chunks) kept += c.size;
  if (kept > kKeepBytes) {
    chunks.clear();
    rowAt = {};
  }
  if (!blobCache.empty()) blobCache.clear();
}

void ResultSet::Shrink() {
  Clear();
  // A single chunk of the size Append would choose first is kept; anything larger is given back.
  if (chunks.size() > 1 || (!chunks.empty() && chunks[0].size > std::max(kFirstChunk, maxRowBytes))) {
    chunks.clear();
  }
  rowAt = {};
}

void ResultSet::Append(const unsigned char* msg) {
  // A record never straddles two chunks: the next chunk is taken while this
  // one might not hold the largest record.
  if (chunk == chunks.size() || chunks[chunk].size - chunkUsed < maxRowBytes) {
    // Chunks left from an earlier result are used again before new ones are allocated.
    if (chunk < chunks.size()) {
      ++chunk;
      chunkUsed = 0;
    }
    if (chunk == chunks.size()) {
      // Sizes double from 4 KB with each chunk and reach 1 MB at the ninth, where the shift stops
      // at 8. A row larger than that gets a chunk of its own size.
      const size_t grown = std::min(kFirstChunk << std::min<size_t>(chunk, 8), kLargestChunk);
      Chunk c;
      c.size = std::max(grown, maxRowBytes);
      // The memory is not initialised, so each byte that is read later must be written by the code
      // below.
      c.bytes.reset(new uint8_t[c.size]);
      // The bytes sit in their own allocation, so growing the chunk list does not move records
      // that rowAt already points to.
      chunks.push_back(std::move(c));
    }
  }
  const size_t n = cols.size();
  uint8_t* const record = chunks[chunk].bytes.get() + chunkUsed;
  const size_t nullBytes = (n + 7) / 8;
  // Bits of columns from 64 on are set in place, so their bytes need clearing first. The first 8
  // bytes are gathered in nulls and stored once at the end.
  if (nullBytes > 8) std::memset(record + 8, 0, nullBytes - 8);
  uint64_t nulls = 0;  // of the first 64 columns
  size_t used = fixedBytes;
  for (size_t i = 0; i < n; ++i) {
    const ColumnData& c = cols[i];
    uint8_t* const slot = record + c.slot;
    // Firebird marks a null with a nonzero indicator beside the value.
    if (Load<ISC_SHORT>(msg + c.nullOffset) != 0) {
      if (i < 64) {
        nulls |= uint64_t{1} << i;
      } else {
        // Column 70 uses bit 6 of byte 8.
        record[i >> 3] = static_cast<uint8_t>(record[i >> 3] | (1u << (i & 7)));
      }
      // A null's slot is zeroed, so a direct read gives 0 or an empty text and not bytes left from
      // an earlier row.
      switch (c.width) {
        case 1: *slot = 0; break;
        case 2: Put<uint16_t>(slot, 0); break;
        case 4: Put<uint32_t>(slot, 0); break;
        case 6: Put<uint32_t>(slot, 0), Put<uint16_t>(slot + 4, 0); break;
        case 8: Put<uint64_t>(slot, 0); break;
        default: break;
      }
      continue;
    }
    const unsigned char* p = msg + c.offset;
    switch (c.kind) {
      // Values are copied by width alone, whatever their sign; Cell restores the sign when it
      // reads them.
      case ColKind::Short: Put(slot, Load<uint16_t>(p)); break;
      case ColKind::Long:
      case ColKind::Float:
      case ColKind::Date:
      case ColKind::Time: Put(slot, Load<uint32_t>(p)); break;
      case ColKind::Int64:
      case ColKind::Double:
      case ColKind::Timestamp:  // date, then time, as the message holds them
      case ColKind::Blob: Put(slot, Load<uint64_t>(p)); break;
      case ColKind::Boolean: *slot = *p ? 1 : 0; break;
      case ColKind::Text:
      case ColKind::Varying: {
        const char* data;
        size_t len;
        if (c.kind == ColKind::Varying) {
          // A VARYING value starts with a 2-byte length, followed by the text.
          len = Load<uint16_t>(p);
          data = reinterpret_cast<const char*>(p + 2);
        } else {
          len = c.length;
          data = reinterpret_cast<const char*>(p);
          // For a UTF8 CHAR(3) holding "año", the message has 12 bytes. Counting 3 characters
          // stops at byte 4, the other 8 are blanks, and the length becomes 4.
          if (c.charLength) {
            size_t pos = 0, chars = 0;
            while (pos < len && chars < c.charLength) {
              pos += Utf8Width(static_cast<unsigned char>(data[pos]));
              ++chars;
            }
            if (pos < len) {
              size_t k = pos;
              while (k < len && data[k] == ' ') ++k;
              // The cut is made only if the rest is all blanks; otherwise the full length is kept,
              // so no text is lost.
              if (k == len) len = pos;
            }
          }
        }
        CopyText(record + used, data, len);
        // The offset counts from the start of the record, so the texts can be packed one after
        // another at their real lengths.
        Put(slot, static_cast<uint32_t>(used));
        Put(slot + 4, static_cast<uint16_t>(len));
        used += len;
        break;
      }
      case ColKind::Null:
      case ColKind::Unsupported: break;
    }
  }
  // Storing the low byte first keeps the bit of a column at the same place whatever the byte order
  // of the machine, which is where ValueRecord looks for it.
  for (size_t k = 0; k < nullBytes && k < 8; ++k) record[k] = static_cast<uint8_t>(nulls >> (8 * k));
  rowAt.push_back(record);
  // The chunk advances by the bytes really used, not by maxRowBytes, so short texts leave room for
  // more rows.
  chunkUsed += used;
  ++rows;
  // The client takes a while to fetch the next row and works on memory of
  // its own meanwhile, which throws the storage being filled out of the
  // cache: the lines the next record will take are asked for now, so that
  // writing it does not wait for them.
  const Chunk& c = chunks[chunk];
  if (c.size - chunkUsed >= kAhead) {
    for (size_t k = 0; k < kAhead; k += 64) __builtin_prefetch(c.bytes.get() + chunkUsed + k, 1, 3);
  }
  if (rows + 8 < rowAt.capacity()) __builtin_prefetch(rowAt.data() + rows + 8, 1, 3);
}

// Gives any value that is not a text as 64 raw bits. Integers are sign-extended, so casting the
// result to int64_t gives the value back; floats and doubles stay as bit patterns. Callers test
// for null first.
uint64_t ResultSet::Cell(size_t col) const {
  const ColumnData& c = cols[col];
  const unsigned char* p = Record() + c.slot;
  switch (c.kind) {
    case ColKind::Short: return static_cast<uint64_t>(static_cast<int64_t>(Load<int16_t>(p)));
    case ColKind::Long: return static_cast<uint64_t>(static_cast<int64_t>(Load<int32_t>(p)));
    case ColKind::Int64:
    case ColKind::Double:
    case ColKind::Blob: return Load<uint64_t>(p);
    case ColKind::Float: return Load<uint32_t>(p);
    case ColKind::Date: return static_cast<uint32_t>(Load<ISC_DATE>(p));
    case ColKind::Time: return Load<ISC_TIME>(p);
    case ColKind::Timestamp:
      // The date goes in the upper half and the time in the lower, and AsDateTime takes them apart
      // the same way.
      return (static_cast<uint64_t>(static_cast<uint32_t>(Load<ISC_DATE>(p))) << 32) | Load<ISC_TIME>(p + 4);
    case ColKind::Boolean: return *p;
    default: return 0;
  }
}

// The view points into the stored record, so it must be copied if it is needed after the result is
// cleared or refilled.
std::string_view ResultSet::Text(size_t col) const {
  const uint8_t* record = Record();
  const unsigned char* p = record + cols[col].slot;
  return std::string_view(reinterpret_cast<const char*>(record) + Load<uint32_t>(p), Load<uint16_t>(p + 4));
}

const std::string& ResultSet::BlobData(size_t col) const {
  // The key numbers cells row by row: row 2, column 3 of a 5-column result is 13.
  const size_t key = current * cols.size() + col;
  auto it = blobCache.find(key);
  if (it != blobCache.end()) return it->second;
  const uint64_t cell = Cell(col);
  ISC_QUAD id;
  std::memcpy(&id, &cell, sizeof id);
  // The blob is fetched from the server at its first read, and later reads of the same cell use
  // the cache until Clear. If ReadBlob throws, nothing is stored and the next read tries again.
  return blobCache.emplace(key, owner->ReadBlob(id)).first->second;
}

std::string ResultSet::AsString(size_t col) const {
  // A null reads as an empty text, so a caller that must tell the two apart has to ask IsNull.
  if (IsNull(col)) return std::string();
  const ColumnData& c = cols[col];
  const uint64_t cell = Cell(col);
  switch (c.kind) {
    case ColKind::Short:
    case ColKind::Long:
    case ColKind::Int64:
      return c.scale == 0 ? std::to_string(static_cast<int64_t>(cell))
                          : ScaledText(static_cast<int64_t>(cell), c.scale);
    case ColKind::Float: {
      uint32_t u = static_cast<uint32_t>(cell);
      float f;
      std::memcpy(&f, &u, sizeof f);
      return FormatReal(WidenFloat(f));
    }
    case ColKind::Double: return FormatReal(FromBits(cell));
    case ColKind::Date:
    case ColKind::Timestamp: return Variant::FromDateTime(AsDateTime(col)).ToString();
    case ColKind::Time: return TimeText(AsDateTime(col));
    case ColKind::Text:
    case ColKind::Varying: return std::string(Text(col));
    case ColKind::Blob: return BlobData(col);
    case ColKind::Boolean: return cell ? "True" : "False";
    case ColKind::Null: return std::string();
    case ColKind::Unsupported: break;
  }
  CannotRead(c, "texto (tipo de columna no admitido)");
}

int64_t ResultSet::AsInt64(size_t col, bool narrow) const {
  if (IsNull(col)) return 0;
  const ColumnData& c = cols[col];
  const uint64_t cell = Cell(col);
  int64_t v = 0;
  switch (c.kind) {
    case ColKind::Short:
    case ColKind::Long:
    case ColKind::Int64:
      v = c.scale == 0 ? static_cast<int64_t>(cell) : ScaledRound(static_cast<int64_t>(cell), c.scale);
      break;
    case ColKind::Float:
    case ColKind::Double: {
      // In the default rounding mode halves go to the even neighbour, 2.5 to 2 and 3.5 to 4, which
      // agrees with ScaledRound.
      const double r = std::nearbyint(AsFloat(col));
      if (!(r >= -9.2233720368547758e18 && r < 9.2233720368547758e18)) {
        throw EConvertError("El campo '" + c.name + "' está fuera del rango de un entero");
      }
      v = static_cast<int64_t>(r);
      break;
    }
    case ColKind::Text:
    // Texts must hold a whole number: "12.5" raises an error here, while a NUMERIC 12.5 is rounded
    // to 12.
    case ColKind::Varying: v = ParseIntegerText(Text(col)); break;
    case ColKind::Blob: v = ParseIntegerText(BlobData(col)); break;
    case ColKind::Boolean: v = cell ? 1 : 0; break;
    case ColKind::Null: return 0;
    default: CannotRead(c, "entero");
  }
  // Checked after the conversion, so the 32-bit limit applies to all kinds of columns alike.
  if (narrow && (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())) {
    throw EConvertError("El campo '" + c.name + "' está fuera del rango de un entero de 32 bits");
  }
  return v;
}

double ResultSet::AsFloat(size_t col) const {
  if (IsNull(col)) return 0;
  const ColumnData& c = cols[col];
  const uint64_t cell = Cell(col);
  switch (c.kind) {
    case ColKind::Short:
    case ColKind::Long:
    case ColKind::Int64: return ScaledDouble(static_cast<int64_t>(cell), c.scale);
    case ColKind::Float: {
      uint32_t u = static_cast<uint32_t>(cell);
      float f;
      std::memcpy(&f, &u, sizeof f);
      return WidenFloat(f);
    }
    case ColKind::Double: return FromBits(cell);
    case ColKind::Date:
    case ColKind::Time:
    case ColKind::Timestamp: return AsDateTime(col);
    case ColKind::Text:
    case ColKind::Varying: return ParseRealText(Text(col));
    case ColKind::Blob: return ParseRealText(BlobData(col));
    case ColKind::Boolean: return cell ? 1.0 : 0.0;
    case ColKind::Null: return 0;
    case ColKind::Unsupported: break;
  }
  CannotRead(c, "número");
}

TDateTime ResultSet::AsDateTime(size_t col) const {
  if (IsNull(col)) return 0;
  const ColumnData& c = cols[col];
  const uint64_t cell = Cell(col);
  switch (c.kind) {
    case ColKind::Date:
      return FromFirebird(static_cast<ISC_DATE>(static_cast<uint32_t>(cell)), 0, true);
    case ColKind::Time: return FromFirebird(0, static_cast<ISC_TIME>(cell), false);
    case ColKind::Timestamp:
      return FromFirebird(static_cast<ISC_DATE>(static_cast<uint32_t>(cell >> 32)),
                          static_cast<ISC_TIME>(cell & 0xFFFFFFFFu), true);
    case ColKind::Text:
    case ColKind::Varying: return ParseDateTimeText(Text(col));
    case ColKind::Blob: return ParseDateTimeText(BlobData(col));
    case ColKind::Null: return 0;
    case ColKind::Boolean:
    case ColKind::Unsupported: break;
    // This leaves the numeric kinds, whose value is taken as a date number. AsFloat calls back
    // here for date and time kinds alone, and those have their own cases above, so the two cannot
    // call each other in a loop.
    default: return AsFloat(col);
  }
  CannotRead(c, "fecha");
}

bool ResultSet::AsBoolean(size_t col) const {
  if (IsNull(col)) return false;
  const ColumnData& c = cols[col];
  switch (c.kind) {
    case ColKind::Boolean: return Cell(col) != 0;
    case ColKind::Text:
    case ColKind::Varying:
    case ColKind::Blob: {
      const std::string s = AsString(col);
      // Only the first letter counts, T or Y in either case. "True" as AsString writes it gives
      // true, while "1" gives false.
      return !s.empty() && (s[0] == 'T' || s[0] == 't' || s[0] == 'Y' || s[0] == 'y');
    }
    case ColKind::Date:
    case ColKind::Time:
    case ColKind::Timestamp:
    // CannotRead does not return, so control does not fall into the next case.
    case ColKind::Unsupported: CannotRead(c, "booleano");
    case ColKind::Null: return false;
    default: return AsFloat(col) != 0;
  }
}

Variant ResultSet::AsVariant(size_t col) const {
  if (IsNull(col)) return Variant::Null();
  const ColumnData& c = cols[col];
  const uint64_t cell = Cell(col);
  switch (c.kind) {
    case ColKind::Short:
      // Unscaled integers keep their own width in the variant, while scaled ones become doubles.
      if (c.scale == 0) return Variant(static_cast<int16_t>(static_cast<int64_t>(cell)));
      return Variant(AsFloat(col));
    case ColKind::Long:
      if (c.scale == 0) return Variant(static_cast<int32_t>(static_cast<int64_t>(cell)));
      return Variant(AsFloat(col));
    case ColKind::Int64:
      if (c.scale == 0) return Variant(static_cast<int64_t>(cell));
      return Variant(AsFloat(col));
    case ColKind::Float:
    case ColKind::Double: return Variant(AsFloat(col));
    case ColKind::Date:
    case ColKind::Time:
    case ColKind::Timestamp: return Variant::FromDateTime(AsDateTime(col));
    case ColKind::Text:
    case ColKind::Varying:
    case ColKind::Blob: return Variant(AsString(col));
    case ColKind::Boolean: return Variant(cell != 0);
    case ColKind::Null: return Variant::Null();
    case ColKind::Unsupported: break;
  }
  CannotRead(c, "variante");
}

std::vector<uint8_t> ResultSet::AsBytes(size_t col) const {
  if (IsNull(col)) return {};
  std::string_view s;
  // Holds the converted text while s points into it; a temporary would be gone before the bytes
  // are copied.
  std::string text;
  switch (cols[col].kind) {
    case ColKind::Text:
    case ColKind::Varying: s = Text(col); break;
    case ColKind::Blob: s = BlobData(col); break;
    default:
      text = AsString(col);
      s = text;
      break;
  }
  return std::vector<uint8_t>(s.begin(), s.end());
}

}  // namespace detail

// --- TField -----------------------------------------------------------------

// The reads of the commonest columns (texts, unscaled integers, scaled
// integers as reals, doubles) go straight to the record; the others take
// the general conversions.
namespace {
using detail::ColKind;
using detail::ColumnData;
using detail::ResultSet;

// The current row's record, or null when there is no row or the column is null.
const uint8_t* ValueRecord(const ResultSet& rs, size_t col) {
  // Without a current row the fast reads give zero or an empty text, just as for a null.
  if (rs.current >= rs.rows) return nullptr;
  const uint8_t* r = rs.rowAt[rs.current];
  // A set bit means null, as Append writes it: column 10 is bit 2 of byte 1.
  return ((r[col >> 3] >> (col & 7)) & 1) ? nullptr : r;
}
}  // namespace

TFieldType TField::DataType() const { return rs_->cols[index_].type; }
bool TField::IsNull() const { return rs_->IsNull(index_); }

std::string TField::AsString() const {
  const ColumnData& c = rs_->cols[index_];
  if (c.kind != ColKind::Varying && c.kind != ColKind::Text) return rs_->AsString(index_);
  const uint8_t* r = ValueRecord(*rs_, index_);
  if (!r) return std::string();
  const uint8_t* p = r + c.slot;
  return std::string(reinterpret_cast<const char*>(r) + detail::Load<uint32_t>(p), detail::Load<uint16_t>(p + 4));
}

int32_t TField::AsInteger() const {
  const ColumnData& c = rs_->cols[index_];
  if (c.kind == ColKind::Long && c.scale == 0) {
    const uint8_t* r = ValueRecord(*rs_, index_);
    return r ? detail::Load<int32_t>(r + c.slot) : 0;
  }
  // The cast loses nothing, because the true argument makes AsInt64 throw for values beyond 32
  // bits.
  return static_cast<int32_t>(rs_->AsInt64(index_, true));
}

int64_t TField::AsInt64() const {
  const ColumnData& c = rs_->cols[index_];
  // Short and scaled columns take the general path, which widens or rounds them.
  if (c.scale == 0 && (c.kind == ColKind::Int64 || c.kind == ColKind::Long)) {
    const uint8_t* r = ValueRecord(*rs_, index_);
    if (!r) return 0;
    return c.kind == ColKind::Int64 ? detail::Load<int64_t>(r + c.slot) : detail::Load<int32_t>(r + c.slot);
  }
  return rs_->AsInt64(index_, false);
}

double TField::AsFloat() const {
  const ColumnData& c = rs_->cols[index_];
  // Covers large NUMERIC columns too: 1999 stored with scale -2 is read from the slot and returned
  // as 19.99.
  if (c.kind == ColKind::Double || c.kind == ColKind::Int64) {
    const uint8_t* r = ValueRecord(*rs_, index_);
    if (!r) return 0;
    return c.kind == ColKind::Double ? detail::Load<double>(r + c.slot)
                                     : detail::ScaledDouble(detail::Load<int64_t>(r + c.slot), c.scale);
  }
  return rs_->AsFloat(index_);
}
TDateTime TField::AsDateTime() const { return rs_->AsDateTime(index_); }
bool TField::AsBoolean() const { return rs_->AsBoolean(index_); }
Variant TField::AsVariant() const { return rs_->AsVariant(index_); }
std::vector<uint8_t> TField::AsBytes() const { return rs_->AsBytes(index_); }

}  // namespace qv::db
