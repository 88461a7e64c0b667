// Preparing, describing, running and fetching pass-through queries (see query.h).
#include "host/dbms/query.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>

#include "host/datetime/calendar.h"
#include "host/kernel/kernel.h"
#include "records/global.h"

namespace qen::host::dbms {

using passthru::column;
using passthru::statement;

namespace {

constexpr int32_t kMaxCharacter = 32767;
// Text of a type without a declared size (PostgreSQL's text, MariaDB's TEXT, long
// varchar): its drivers report an arbitrary limit (8190, 65535), which would make every
// row that wide. Such columns get this width; a longer value is cut and counted as a
// truncation, as with any other column.
constexpr int32_t kUnsizedCharacter = 1024;

// Dates, times and timestamps arrive as the host's numbers: days, seconds of the day and
// seconds since 1960-01-01 (column flag bits).
constexpr uint8_t kDate = 0x2, kTime = 0x4, kDatetime = 0x8;
// A column the database describes as never NULL (a table's column declared NOT NULL).
constexpr uint8_t kNoNulls = 0x10;

uint8_t temporal_kind(SQLSMALLINT t) {
  switch (t) {
    case SQL_TYPE_DATE: case SQL_DATE: return kDate;
    case SQL_TYPE_TIME: case SQL_TIME: return kTime;
    case SQL_TYPE_TIMESTAMP: case SQL_TIMESTAMP: return kDatetime;
    default: return 0;
  }
}

bool unsized_text(SQLSMALLINT t, SQLULEN size) {
  return t == SQL_LONGVARCHAR || t == SQL_WLONGVARCHAR || t == SQL_LONGVARBINARY || size == 0 || size > kMaxCharacter;
}

double day_of(int64_t y, int m, int d) { return static_cast<double>(cal::days_from_civil(y, m, d) - cal::kEpoch); }

// Rows come from the driver a block at a time: every column is bound to an array of
// values and indicators, and one SQLFetch fills the next block; `fetch` hands its rows
// out one by one. The block lives before the statement's scratch buffer, both made when
// the query is prepared; wide rows get fewer rows a block.
constexpr size_t kBlockBytes = 256 * 1024;
constexpr SQLULEN kBlockRows = 256;

struct bound_column {
  char* data;       // the block's values, `stride` bytes apart
  size_t room;      // bytes at `data`
  SQLLEN stride;    // set when bound: the column's type may change after it was described
  SQLLEN* indicators;
};

struct block {
  SQLULEN size;        // rows a block holds
  SQLULEN rows;        // rows of the block fetched last (the driver sets it)
  SQLULEN next;        // the next of them to hand out
  bool bound;          // the columns are bound (on the first fetch)
  bool ended;          // the driver said there are no more rows
  SQLUSMALLINT* status;
  bound_column* columns;
};

// The block's place: a pointer to it just before the scratch buffer.
constexpr size_t kBlockSlot = 16;
block* block_of(passthru::statement* s) {
  block* b = nullptr;
  std::memcpy(&b, s->scratch - kBlockSlot, sizeof b);
  return b;
}

size_t value_bytes(const passthru::column& c, uint8_t kind) {
  if (c.type != 1) return static_cast<size_t>(c.length) + 1;  // the text and its NUL
  if (kind == kDate) return sizeof(SQL_DATE_STRUCT);
  if (kind == kTime) return sizeof(SQL_TIME_STRUCT);
  if (kind == kDatetime) return sizeof(SQL_TIMESTAMP_STRUCT);
  return sizeof(double);
}

SQLSMALLINT c_type(const passthru::column& c, uint8_t kind) {
  if (c.type != 1) return SQL_C_CHAR;
  if (kind == kDate) return SQL_C_TYPE_DATE;
  if (kind == kTime) return SQL_C_TYPE_TIME;
  if (kind == kDatetime) return SQL_C_TYPE_TIMESTAMP;
  return SQL_C_DOUBLE;
}

// A temporal value as its host number.
double temporal(const char* data, uint8_t kind) {
  if (kind == kDate) {
    SQL_DATE_STRUCT v;
    std::memcpy(&v, data, sizeof v);
    return day_of(v.year, v.month, v.day);
  }
  if (kind == kTime) {
    SQL_TIME_STRUCT v;
    std::memcpy(&v, data, sizeof v);
    return v.hour * 3600.0 + v.minute * 60.0 + v.second;
  }
  SQL_TIMESTAMP_STRUCT v;
  std::memcpy(&v, data, sizeof v);
  return day_of(v.year, v.month, v.day) * 86400.0 + v.hour * 3600.0 + v.minute * 60.0 + v.second +
         static_cast<double>(v.fraction) / 1e9;
}

// Arrays for the rows of a block, from `a` (a block of one row when even one row is wide).
block* make_block(passthru::statement* s, const allocator& a) {
  size_t row_bytes = 0;
  for (int32_t i = 0; i < s->column_count; ++i)
    row_bytes += value_bytes(s->columns[i], s->columns[i].flag_byte & (kDate | kTime | kDatetime)) + sizeof(SQLLEN);
  const SQLULEN rows = std::max<SQLULEN>(1, std::min<SQLULEN>(kBlockRows, kBlockBytes / std::max<size_t>(row_bytes, 1)));
  auto* b = static_cast<block*>(a.alloc(a.context, sizeof(block)));
  b->size = rows;
  b->status = static_cast<SQLUSMALLINT*>(a.alloc(a.context, sizeof(SQLUSMALLINT) * rows));
  b->columns = static_cast<bound_column*>(a.alloc(a.context, sizeof(bound_column) * static_cast<size_t>(s->column_count)));
  for (int32_t i = 0; i < s->column_count; ++i) {
    bound_column& c = b->columns[i];
    const size_t bytes = value_bytes(s->columns[i], s->columns[i].flag_byte & (kDate | kTime | kDatetime));
    c.room = std::max(bytes, sizeof(SQL_TIMESTAMP_STRUCT)) * rows;
    c.data = static_cast<char*>(a.alloc(a.context, c.room));
    c.indicators = static_cast<SQLLEN*>(a.alloc(a.context, sizeof(SQLLEN) * rows));
  }
  return b;
}

// Binds every column to its arrays; a driver that takes no row arrays gets blocks of one row.
bool bind_block(SQLHSTMT st, passthru::statement* s, block* b) {
  for (int32_t i = 0; i < s->column_count; ++i) {
    const passthru::column& col = s->columns[i];
    bound_column& c = b->columns[i];
    c.stride = static_cast<SQLLEN>(value_bytes(col, col.flag_byte & (kDate | kTime | kDatetime)));
    b->size = std::max<SQLULEN>(1, std::min<SQLULEN>(b->size, c.room / static_cast<size_t>(c.stride)));
    if (c.room < static_cast<size_t>(c.stride)) return false;  // wider than described: never bound
  }
  if (!SQL_SUCCEEDED(SQLSetStmtAttr(st, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0)) ||
      !SQL_SUCCEEDED(SQLSetStmtAttr(st, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(b->size), 0))) {
    b->size = 1;
    SQLSetStmtAttr(st, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(1)), 0);
  }
  if (!SQL_SUCCEEDED(SQLSetStmtAttr(st, SQL_ATTR_ROWS_FETCHED_PTR, &b->rows, 0)) ||
      !SQL_SUCCEEDED(SQLSetStmtAttr(st, SQL_ATTR_ROW_STATUS_PTR, b->status, 0)))
    return false;
  for (int32_t i = 0; i < s->column_count; ++i) {
    const passthru::column& col = s->columns[i];
    bound_column& c = b->columns[i];
    if (!SQL_SUCCEEDED(SQLBindCol(st, static_cast<SQLUSMALLINT>(i + 1), c_type(col, col.flag_byte & (kDate | kTime | kDatetime)),
                                  c.data, c.stride, c.indicators)))
      return false;
  }
  b->bound = true;
  return true;
}

void fail(const std::string& text, int32_t native, const std::string& message) { refuse(text, native, message); }
void fail(const std::string& text) { refuse(text); }

bool numeric_type(SQLSMALLINT t) {
  switch (t) {
    case SQL_SMALLINT: case SQL_INTEGER: case SQL_BIGINT: case SQL_TINYINT: case SQL_BIT:
    case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE: case SQL_DECIMAL: case SQL_NUMERIC:
      return true;
    default:
      return false;
  }
}

connection* connection_of(statement* s) {
  return find_connection(std::string(s->connection_name, static_cast<size_t>(s->connection_name_length)));
}

// One row into the columns' fetch addresses; the query runs on the first call.
int32_t fetch(statement* s, int32_t) {
  SQLHSTMT st = static_cast<SQLHSTMT>(s->identifier);
  connection* c = connection_of(s);
  if (st == SQL_NULL_HSTMT || c == nullptr) {
    return refuse("The connection of the pass-through query is no longer open.");
  }
  int32_t native = 0;
  if (s->tag[7] == '!') {  // prepared, not yet run
    SQLRETURN r = SQLExecute(st);
    if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) {
      std::string m = diagnostic(SQL_HANDLE_STMT, st, c, &native);
      return refuse("The database of connection " + c->name + " refused the query: " + m, native, m);
    }
    s->tag[7] = '+';  // running
  }
  block* b = block_of(s);
  if (!b->bound && !bind_block(st, s, b)) {
    std::string m = diagnostic(SQL_HANDLE_STMT, st, c, &native);
    return refuse("The database of connection " + c->name + " gave no row: " + m, native, m);
  }
  if (b->next >= b->rows) {
    if (b->ended) return passthru::kFetchEnd;
    b->rows = 0;
    b->next = 0;
    SQLRETURN r = SQLFetch(st);
    if (r == SQL_NO_DATA || (SQL_SUCCEEDED(r) && b->rows == 0)) {
      b->ended = true;
      return passthru::kFetchEnd;
    }
    if (!SQL_SUCCEEDED(r)) {
      std::string m = diagnostic(SQL_HANDLE_STMT, st, c, &native);
      return refuse("The database of connection " + c->name + " gave no row: " + m, native, m);
    }
  }
  const SQLULEN row = b->next++;
  if (b->status[row] == SQL_ROW_ERROR) {
    std::string m = diagnostic(SQL_HANDLE_STMT, st, c, &native);
    return refuse("The database of connection " + c->name + " gave no row: " + m, native, m);
  }
  bool truncated = false;
  const double missing = global()->std_missing;
  for (int32_t i = 0; i < s->column_count; ++i) {
    column& col = s->columns[i];
    if (col.fetch_address == nullptr) continue;
    const bound_column& bc = b->columns[i];
    const SQLLEN indicator = bc.indicators[row];
    const char* data = bc.data + static_cast<size_t>(bc.stride) * row;
    const uint8_t kind = col.flag_byte & (kDate | kTime | kDatetime);
    if (col.type == 1) {
      double v = missing;
      if (indicator != SQL_NULL_DATA) {
        if (kind != 0) v = temporal(data, kind);
        else std::memcpy(&v, data, sizeof v);
      }
      std::memcpy(col.fetch_address, &v, sizeof v);
      continue;
    }
    size_t n = indicator == SQL_NULL_DATA ? 0 : strnlen(data, static_cast<size_t>(col.length));
    std::memmove(col.fetch_address, data, n);
    std::memset(col.fetch_address + n, ' ', static_cast<size_t>(col.length) - n);
    if (indicator != SQL_NULL_DATA && (indicator == SQL_NO_TOTAL || indicator > col.length)) {
      col.truncated = 1;
      truncated = true;
    }
  }
  ++s->rows_fetched;
  return truncated ? passthru::kFetchTruncated : 0;
}

}  // namespace

void set_column_name(column* c, const char* text, size_t length) {
  length = std::min<size_t>(length, 32);
  std::memcpy(c->name, text, length);
  c->name[length] = 0;
  c->name_length = static_cast<int16_t>(length);
}

statement* prepare_query(connection* c, const std::string& text, const allocator& a, const dbms_parameter* values,
                         int32_t count) {
  SQLHSTMT st = SQL_NULL_HSTMT;
  int32_t native = 0;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(c->handle), &st))) {
    std::string m = diagnostic(SQL_HANDLE_DBC, c->handle, c, &native);
    fail("The database of connection " + c->name + " gave no statement: " + m, native, m);
    return nullptr;
  }
  std::string copy = text;
  SQLRETURN r = SQLPrepare(st, reinterpret_cast<SQLCHAR*>(copy.data()), static_cast<SQLINTEGER>(copy.size()));
  if (SQL_SUCCEEDED(r) && count > 0) {
    auto* buffers =
        static_cast<parameter_buffer*>(a.alloc(a.context, sizeof(parameter_buffer) * static_cast<size_t>(count)));
    if (!bind_parameters(st, values, count, buffers)) r = SQL_ERROR;
  }
  SQLSMALLINT columns = 0;
  if (SQL_SUCCEEDED(r)) r = SQLNumResultCols(st, &columns);
  if (!SQL_SUCCEEDED(r)) {
    std::string m = diagnostic(SQL_HANDLE_STMT, st, c, &native);
    SQLFreeStmt(st, SQL_CLOSE);  // as in end_query
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    fail("The database of connection " + c->name + " refused the query: " + m, native, m);
    return nullptr;
  }
  if (columns <= 0) {
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    fail("The query for connection " + c->name + " returns no columns.");
    return nullptr;
  }
  auto* s = static_cast<statement*>(a.alloc(a.context, sizeof(statement)));
  std::memcpy(s->tag, "SQPSTMT!", 8);
  s->fetch = &fetch;
  s->identifier = st;
  s->connection_name_length = static_cast<int16_t>(std::min<size_t>(c->name.size(), 32));
  std::memcpy(s->connection_name, c->name.data(), static_cast<size_t>(s->connection_name_length));
  s->column_count = columns;
  s->columns = static_cast<column*>(a.alloc(a.context, sizeof(column) * static_cast<size_t>(columns)));
  for (SQLSMALLINT i = 0; i < columns; ++i) {
    SQLCHAR name[256] = {};
    SQLSMALLINT name_length = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    r = SQLDescribeCol(st, static_cast<SQLUSMALLINT>(i + 1), name, sizeof name, &name_length, &type, &size, &digits,
                       &nullable);
    if (!SQL_SUCCEEDED(r)) {
      std::string m = diagnostic(SQL_HANDLE_STMT, st, c, &native);
      fail("The database of connection " + c->name + " did not describe column " + std::to_string(i + 1) + ": " + m,
           native, m);
      end_query(s);
      return nullptr;
    }
    column& col = s->columns[i];
    std::string n(reinterpret_cast<char*>(name), static_cast<size_t>(std::max<SQLSMALLINT>(0, std::min<SQLSMALLINT>(name_length, 255))));
    if (n.empty()) n = "COL" + std::to_string(i + 1);
    set_column_name(&col, n.data(), n.size());
    col.produced_offset = passthru::kProducedUnbound;
    if (numeric_type(type) || temporal_kind(type) != 0) {
      col.type = 1;
      col.length = 8;
      col.flag_byte = static_cast<uint8_t>(col.flag_byte | temporal_kind(type));
    } else {
      col.type = 2;
      col.length = unsized_text(type, size) ? kUnsizedCharacter : static_cast<int32_t>(size);
    }
    if (nullable == SQL_NO_NULLS) col.flag_byte = static_cast<uint8_t>(col.flag_byte | kNoNulls);
  }
  int32_t widest = 0;
  for (int32_t i = 0; i < s->column_count; ++i) widest = std::max(widest, s->columns[i].length);
  char* slot = static_cast<char*>(a.alloc(a.context, kBlockSlot + static_cast<size_t>(widest) + 1));
  s->scratch = slot + kBlockSlot;
  block* b = make_block(s, a);
  std::memcpy(slot, &b, sizeof b);
  describe_columns(s);
  return s;
}

void describe_columns(statement* s) {
  for (int32_t i = 0; i < s->column_count; ++i) {
    column& col = s->columns[i];
    ds::var_desc& d = col.desc;
    std::memcpy(d.tag, "NAME", 4);
    d.number = i + 1;
    d.position = i + 1;
    d.type = col.type;
    d.length = col.length;
    d.char_length = col.type == 2 ? col.length : 0;
    d.name = col.name;
    d.name_length = col.name_length;
    // Temporal columns show as the host's dates, times and datetimes.
    const char* format = (col.flag_byte & kDate) ? "DATE" : (col.flag_byte & kTime) ? "TIME"
                         : (col.flag_byte & kDatetime) ? "DATETIME" : nullptr;
    if (format != nullptr) {
      d.format = format;
      d.format_length = static_cast<int16_t>(std::strlen(format));
      d.format_width = static_cast<int16_t>((col.flag_byte & kDate) ? 9 : (col.flag_byte & kTime) ? 8 : 19);
    }
  }
}

void end_query(statement* s) {
  if (s == nullptr || s->identifier == nullptr) return;
  // The PostgreSQL driver keeps the description of a statement that was prepared and never
  // run until its cursor is closed: closing it first frees that too.
  if (connection_of(s) != nullptr) {
    SQLFreeStmt(static_cast<SQLHSTMT>(s->identifier), SQL_CLOSE);
    SQLFreeHandle(SQL_HANDLE_STMT, static_cast<SQLHSTMT>(s->identifier));
  }
  s->identifier = nullptr;
}

}  // namespace qen::host::dbms
