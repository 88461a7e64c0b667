// ODBC environments, named connections, dialects, masked messages and the status macro
// variables of the pass-through module (see odbc_link.h).
#include "host/dbms/odbc_link.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>
#include <new>

#include "host/datetime/calendar.h"
#include "host/kernel/kernel.h"
#include "host/macro/macro.h"

namespace qen::host::dbms {
namespace {

// The lock guards both the environment handle and the map. Callers receive pointers to the map's
// elements, which works because a std::map leaves its other elements in place when one is added or
// erased.
struct registry {
  std::mutex lock;
  SQLHENV env = SQL_NULL_HENV;
  std::map<std::string, connection> open;
};

registry& reg() {
  static registry r;
  return r;
}

// The environment is made on first use and kept for the process.
SQLHENV environment() {
  // Takes no lock itself: open_connection already holds the registry's lock here, and std::mutex
  // cannot be locked twice by one thread.
  registry& r = reg();
  if (r.env == SQL_NULL_HENV) {
    // A failed allocation leaves the handle null, so the next call tries again.
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &r.env))) return r.env = SQL_NULL_HENV;
    // ODBC wants the version declared before a connection handle is allocated from the
    // environment.
    SQLSetEnvAttr(r.env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  }
  return r.env;
}

// Which option names mean what in the connection string.
struct option_name {
  const char* name;
  const char* key;  // null: the value is a whole connection string
  // True puts the value on the list that diagnostic() masks.
  bool secret;
};
// Several spellings lead to one key: USER, UID and USERNAME all become UID=. The names stand in
// upper case because the parser upper-cases an option before comparing.
const option_name kOptions[] = {
    {"DSN", "DSN", false},           {"DATASRC", "DSN", false},        {"USER", "UID", false},
    {"UID", "UID", false},           {"USERNAME", "UID", false},       {"PASSWORD", "PWD", true},
    {"PWD", "PWD", true},            {"PW", "PWD", true},              {"USING", "PWD", true},
    {"DATABASE", "DATABASE", false}, {"DB", "DATABASE", false},        {"SERVER", "SERVER", false},
    {"PORT", "PORT", false},         {"NOPROMPT", nullptr, true},      {"COMPLETE", nullptr, true},
    {"REQUIRED", nullptr, true},     {"PROMPT", nullptr, true},
};

bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A value of the connection string in braces when it holds a character that would end it.
std::string braced(const std::string& v) {
  // Inside braces only a closing brace needs doubling: a;b}c becomes {a;b}}c}.
  if (v.find_first_of(";{}= ") == std::string::npos) return v;
  std::string out = "{";
  for (char c : v) {
    out += c;
    if (c == '}') out += '}';
  }
  return out + "}";
}

void mask(std::string* text, const std::vector<std::string>& secrets) {
  for (const std::string& s : secrets) {
    // An empty secret would be found at every position, and the loop below would insert text
    // without end.
    if (s.empty()) continue;
    // The search resumes behind the five characters just written, so a secret such as X is not
    // found again in its own replacement.
    for (size_t at = text->find(s); at != std::string::npos; at = text->find(s, at + 5)) text->replace(at, s.size(), "XXXXX");
  }
}

}  // namespace

std::string upper(std::string s) {
  // The cast matters for bytes above 127: toupper is undefined for a negative char.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Parses from left to right and appends each item in ODBC form: user=ann pw='a b' dsn=x gives
// UID=ann;PWD={a b};DSN=x. On failure `out` may hold the items read so far. `secrets` is only
// appended to, never cleared.
bool connection_string(const std::string& options, std::string* out, std::string* error,
                       std::vector<std::string>* secrets) {
  out->clear();
  size_t i = 0;
  const size_t n = options.size();
  auto skip = [&] {
    while (i < n && (options[i] == ' ' || options[i] == ',' || options[i] == '\t' || options[i] == '\n')) ++i;
  };
  skip();
  while (i < n) {
    size_t start = i;
    while (i < n && is_name_char(options[i])) ++i;
    std::string name = upper(options.substr(start, i - start));
    while (i < n && options[i] == ' ') ++i;
    // An empty name means the item starts with a character that is neither a letter, a digit nor
    // an underscore.
    if (name.empty() || i >= n || options[i] != '=') {
      *error = name.empty() ? "The connection options must be NAME=VALUE items."
                            : "The connection option " + name + " has no value.";
      return false;
    }
    ++i;
    while (i < n && options[i] == ' ') ++i;
    std::string value;
    if (i < n && (options[i] == '\'' || options[i] == '"')) {
      const char q = options[i++];
      bool closed = false;
      while (i < n) {
        if (options[i] == q) {
          // A doubled quote stands for one quote inside the value: 'it''s' reads as it's.
          if (i + 1 < n && options[i + 1] == q) {
            value += q;
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        value += options[i++];
      }
      if (!closed) {
        *error = "The value of the connection option " + name + " has no closing quote.";
        return false;
      }
    } else {
      while (i < n && options[i] != ' ' && options[i] != ',') value += options[i++];
    }
    const option_name* known = nullptr;
    for (const option_name& o : kOptions)
      if (name == o.name) known = &o;
    if (known == nullptr) {
      *error = "The connection option " + name + " is not known.";
      return false;
    }
    // Recorded before braced() can change it. For a whole connection string this puts the full
    // text ahead of its password items, so mask() looks for the longest form first.
    if (known->secret) secrets->push_back(value);
    if (known->key == nullptr) {
      // A whole connection string: its password items are secrets too.
      std::string u = upper(value);
      // Upper-casing keeps the length, so positions found in `u` hold in `value`. In
      // DSN=x;PWD=abc; the key is found at 6, the password starts at 10 and ends before the
      // semicolon at 13. Without a closing semicolon it runs to the end.
      for (const char* key : {"PWD=", "PASSWORD="}) {
        for (size_t at = u.find(key); at != std::string::npos; at = u.find(key, at + 1)) {
          size_t b = at + std::char_traits<char>::length(key);
          size_t e = value.find(';', b);
          secrets->push_back(value.substr(b, e == std::string::npos ? std::string::npos : e - b));
        }
      }
      // A whole connection string may already end in a semicolon, so one is added only where it is
      // lacking.
      if (!out->empty() && out->back() != ';') *out += ';';
      *out += value;
    } else {
      if (!out->empty() && out->back() != ';') *out += ';';
      *out += std::string(known->key) + "=" + braced(value);
    }
    skip();
  }
  // The check runs on the finished string, so a DSN or driver named inside a NOPROMPT value counts
  // too, in either case.
  const std::string u = upper(*out);
  if (u.find("DSN=") == std::string::npos && u.find("DRIVER=") == std::string::npos) {
    *error = "The connection options name no data source (DSN=) and no driver.";
    return false;
  }
  return true;
}

// Joins up to four diagnostic records into one text; the native code is that of the first. Call it
// before the handle is freed or used again, since either loses the records.
std::string diagnostic(int16_t handle_type, void* handle, const connection* c, int32_t* native) {
  std::string text;
  *native = 0;
  for (SQLSMALLINT record = 1;; ++record) {
    SQLCHAR state[8] = {};
    SQLINTEGER code = 0;
    SQLCHAR message[1024] = {};
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQLGetDiagRec(handle_type, handle, record, state, &code, message, sizeof message, &length);
    // Records are numbered from 1, and asking past the last one does not succeed, which ends the
    // loop.
    if (!SQL_SUCCEEDED(rc)) break;
    if (record == 1) *native = code;
    if (!text.empty()) text += " ";
    text += reinterpret_cast<char*>(message);
    if (record == 4) break;
  }
  // One line in the log: the drivers' own line breaks become blanks.
  for (char& ch : text)
    if (ch == '\n' || ch == '\r') ch = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text.empty()) text = "The database gave no message.";
  // Without a connection there is no list of secrets, and the text stays as it is.
  if (c != nullptr) mask(&text, c->secrets);
  return text;
}

// Fill c->secrets first, or a failed connect reports its message unmasked. The connection is not
// registered here; add_connection does that. The lock is held throughout, so opens run one after
// another and lookups wait for them. `native` stays -1 when the failure comes before the driver is
// reached.
bool open_connection(connection* c, const std::string& connect_string, std::string* error, int32_t* native) {
  *native = -1;
  std::lock_guard<std::mutex> guard(reg().lock);
  SQLHENV env = environment();
  if (env == SQL_NULL_HENV) {
    *error = "The ODBC driver manager could not be started.";
    return false;
  }
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
    *error = "The ODBC driver manager gave no connection handle.";
    return false;
  }
  SQLCHAR completed[1024];
  SQLSMALLINT completed_length = 0;
  // With NOPROMPT the driver fails on missing details instead of opening a dialog.
  SQLRETURN rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(connect_string.c_str())),
                                  SQL_NTS, completed, sizeof completed, &completed_length, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(rc)) {
    *error = diagnostic(SQL_HANDLE_DBC, dbc, c, native);
    // Freed only after diagnostic() has read its records.
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    return false;
  }
  c->handle = dbc;
  SQLCHAR product[128] = {};
  SQLSMALLINT product_length = 0;
  // If the driver does not answer, the zeroed buffer gives an empty product name and the dialect
  // becomes `other`.
  SQLGetInfo(dbc, SQL_DBMS_NAME, product, sizeof product, &product_length);
  c->product = reinterpret_cast<char*>(product);
  std::string p = upper(c->product);
  // Matched by substring in upper case, so PostgreSQL is found by POSTGRES. MySQL and MariaDB
  // share one dialect.
  c->kind = p.find("POSTGRES") != std::string::npos ? dialect::postgresql
            : p.find("MARIADB") != std::string::npos || p.find("MYSQL") != std::string::npos ? dialect::mariadb
            : p.find("SQLITE") != std::string::npos ? dialect::sqlite
                                                     : dialect::other;
  if (c->kind == dialect::mariadb) {
    // Text goes to the database as standard SQL: identifiers in double quotes, || for
    // concatenation, and a backslash in a literal is just a backslash. The subquery cache
    // keys a correlated subquery by its outer values in their collation, which ignores
    // case: 'Mixed' would get the answer of 'mIXED' even where the text compares bytes.
    SQLHSTMT st = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
    // The modes already set are kept and the three are appended. CONCAT_WS skips NULL, so NULLIF
    // keeps an empty mode from leaving a leading comma.
    const char* set =
        "SET SESSION sql_mode = CONCAT_WS(',', NULLIF(@@SESSION.sql_mode, ''), 'ANSI_QUOTES', "
        "'NO_BACKSLASH_ESCAPES', 'PIPES_AS_CONCAT'), SESSION optimizer_switch = 'subquery_cache=off'";
    rc = SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(const_cast<char*>(set)), SQL_NTS);
    // The connection is given up here, because without these settings the server would read the
    // generated text differently.
    if (!SQL_SUCCEEDED(rc)) {
      *error = diagnostic(SQL_HANDLE_STMT, st, c, native);
      SQLFreeHandle(SQL_HANDLE_STMT, st);
      // ODBC requires this order: a connection handle can be freed only once it is disconnected.
      SQLDisconnect(dbc);
      SQLFreeHandle(SQL_HANDLE_DBC, dbc);
      // A null handle makes a later close_connection do nothing.
      c->handle = nullptr;
      return false;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
  }
  return true;
}

bool execute_statement(connection* c, const std::string& text, int64_t* rows, std::string* message, int32_t* native) {
  *rows = -1;
  *native = -1;
  SQLHSTMT st = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(c->handle), &st))) {
    *message = diagnostic(SQL_HANDLE_DBC, c->handle, c, native);
    return false;
  }
  // ODBC takes a non-const pointer, hence the copy; the length is passed explicitly.
  std::string copy = text;
  SQLRETURN r = SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(copy.data()), static_cast<SQLINTEGER>(copy.size()));
  // SQL_NO_DATA is no failure: ODBC 3 returns it for an UPDATE or DELETE that matched no row.
  if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) {
    *message = diagnostic(SQL_HANDLE_STMT, st, c, native);
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return false;
  }
  SQLLEN n = 0;
  if (SQL_SUCCEEDED(SQLRowCount(st, &n))) *rows = n;
  SQLFreeHandle(SQL_HANDLE_STMT, st);
  *native = 0;
  return true;
}

namespace {

// The value of one parameter in the C form its binding points at.
struct bound {
  // The text's length in bytes, or SQL_NULL_DATA for a missing value; fixed-size kinds leave it 0.
  SQLLEN indicator = 0;
  double number = 0;
  SQLBIGINT integer = 0;
  SQL_DATE_STRUCT date{};
  SQL_TIME_STRUCT time{};
  SQL_TIMESTAMP_STRUCT stamp{};
};
// The header offers callers only raw bytes, so this check must hold for bind_parameters to build a
// `bound` in them. A new member may require a larger buffer.
static_assert(sizeof(bound) <= sizeof(parameter_buffer) && alignof(bound) <= alignof(parameter_buffer));

void date_parts(double days, SQLSMALLINT* y, SQLUSMALLINT* m, SQLUSMALLINT* d) {
  int64_t year = 0;
  int month = 0, day = 0;
  // Flooring first sends a fraction before the epoch to its own day: -0.5 becomes day -1,
  // 1959-12-31.
  cal::civil_from_days(static_cast<int64_t>(std::floor(days)) + cal::kEpoch, &year, &month, &day);
  *y = static_cast<SQLSMALLINT>(year);
  *m = static_cast<SQLUSMALLINT>(month);
  *d = static_cast<SQLUSMALLINT>(day);
}

// ODBC keeps the addresses given here and reads them at execution, so `b` and the text of `p` must
// stay in place until then.
SQLRETURN bind(SQLHSTMT st, SQLUSMALLINT number, const dbms_parameter& p, bound& b) {
  auto put = [&](SQLSMALLINT c_type, SQLSMALLINT sql_type, SQLULEN size, SQLSMALLINT digits, void* value,
                 SQLLEN length) {
    return SQLBindParameter(st, number, SQL_PARAM_INPUT, c_type, sql_type, size, digits, value, length, &b.indicator);
  };
  switch (p.kind) {
    case DBPARM_NUMBER:
      // Whole numbers go as integers, so that integer columns take them as they are.
      if (std::floor(p.number) == p.number && std::fabs(p.number) < 9007199254740992.0) {
        // Below 2^53 a double holds every whole number exactly, so the cast loses nothing: 3.0
        // goes as the integer 3, 3.5 as a double.
        b.integer = static_cast<SQLBIGINT>(p.number);
        return put(SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &b.integer, 0);
      }
      b.number = p.number;
      return put(SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &b.number, 0);
    case DBPARM_TEXT:
      b.indicator = p.length;
      // An empty text still declares a size of 1, since drivers may reject zero; its indicator of
      // 0 keeps the value empty.
      return put(SQL_C_CHAR, SQL_VARCHAR, static_cast<SQLULEN>(std::max<int32_t>(p.length, 1)), 0,
                 const_cast<char*>(p.text), p.length);
    case DBPARM_DATE:
      date_parts(p.number, &b.date.year, &b.date.month, &b.date.day);
      return put(SQL_C_TYPE_DATE, SQL_TYPE_DATE, 10, 0, &b.date, 0);
    case DBPARM_TIME: {
      // Seconds of the day are split by division: 3725 gives 1:02:05.
      const auto s = static_cast<int64_t>(std::floor(p.number));
      b.time = {static_cast<SQLUSMALLINT>(s / 3600), static_cast<SQLUSMALLINT>(s / 60 % 60),
                static_cast<SQLUSMALLINT>(s % 60)};
      return put(SQL_C_TYPE_TIME, SQL_TYPE_TIME, 8, 0, &b.time, 0);
    }
    case DBPARM_DATETIME: {
      // The floor keeps the time of day positive before 1960: -1 gives day -1 and second 86399,
      // which is 1959-12-31 23:59:59.
      const double day = std::floor(p.number / 86400);
      date_parts(day, &b.stamp.year, &b.stamp.month, &b.stamp.day);
      const double second = p.number - day * 86400;
      const auto s = static_cast<int64_t>(std::floor(second));
      b.stamp.hour = static_cast<SQLUSMALLINT>(s / 3600);
      b.stamp.minute = static_cast<SQLUSMALLINT>(s / 60 % 60);
      b.stamp.second = static_cast<SQLUSMALLINT>(s % 60);
      // ODBC counts the fraction in nanoseconds; it is rounded to microseconds to fit the 6 digits
      // declared below. A quarter second becomes 250000000.
      b.stamp.fraction = static_cast<SQLUINTEGER>(std::llround((second - static_cast<double>(s)) * 1e6)) * 1000;
      return put(SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 26, 6, &b.stamp, 0);
    }
    default:
      // A kind not handled above is sent as NULL.
      b.indicator = SQL_NULL_DATA;
      return put(SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0);
  }
}

}  // namespace

// `buffers` needs room for `count` elements. Binding stops at the first refusal, whose message
// stays on the statement for the caller's diagnostic().
bool bind_parameters(void* statement, const dbms_parameter* values, int32_t count, parameter_buffer* buffers) {
  for (int32_t i = 0; i < count; ++i) {
    // Built in the caller's memory so that it outlives this call. It has a trivial destructor, so
    // nobody has to destroy it. Markers count from 1, hence i + 1 below.
    bound* b = new (&buffers[i]) bound();
    if (!SQL_SUCCEEDED(bind(static_cast<SQLHSTMT>(statement), static_cast<SQLUSMALLINT>(i + 1), values[i], *b)))
      return false;
  }
  return true;
}

bool execute_bound(connection* c, const std::string& text, const dbms_parameter* values, int32_t count, int64_t* rows,
                   std::string* message, int32_t* native) {
  *rows = -1;
  *native = -1;
  SQLHSTMT st = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(c->handle), &st))) {
    *message = diagnostic(SQL_HANDLE_DBC, c->handle, c, native);
    return false;
  }
  // Sized once and never grown, because the driver holds addresses into it until SQLExecute
  // returns.
  std::vector<parameter_buffer> held(static_cast<size_t>(std::max<int32_t>(count, 0)));
  std::string copy = text;
  SQLRETURN r = SQLPrepare(st, reinterpret_cast<SQLCHAR*>(copy.data()), static_cast<SQLINTEGER>(copy.size()));
  // A failed binding is turned into SQL_ERROR to share the error path below, which reads the
  // message from the statement.
  if (SQL_SUCCEEDED(r) && !bind_parameters(st, values, count, held.data())) r = SQL_ERROR;
  if (SQL_SUCCEEDED(r)) r = SQLExecute(st);
  if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) {
    *message = diagnostic(SQL_HANDLE_STMT, st, c, native);
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return false;
  }
  SQLLEN n = 0;
  // SQL_NO_DATA is itself the answer that nothing changed, so the count is 0 and not the unknown
  // -1.
  if (r == SQL_NO_DATA) *rows = 0;
  else if (SQL_SUCCEEDED(SQLRowCount(st, &n))) *rows = n;
  SQLFreeHandle(SQL_HANDLE_STMT, st);
  *native = 0;
  return true;
}

// The mode lasts for the connection: from here on, changes stay pending until end_transaction. On
// success `message` and `native` are left untouched.
bool manual_commit(connection* c, std::string* message, int32_t* native) {
  SQLRETURN r = SQLSetConnectAttr(static_cast<SQLHDBC>(c->handle), SQL_ATTR_AUTOCOMMIT,
                                  reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER);
  if (SQL_SUCCEEDED(r)) return true;
  *message = diagnostic(SQL_HANDLE_DBC, c->handle, c, native);
  return false;
}

bool end_transaction(connection* c, bool commit, std::string* message, int32_t* native) {
  // Ends the work of every statement on the connection. Autocommit stays off, so the next
  // statement begins a new transaction.
  SQLRETURN r = SQLEndTran(SQL_HANDLE_DBC, static_cast<SQLHDBC>(c->handle), commit ? SQL_COMMIT : SQL_ROLLBACK);
  if (SQL_SUCCEEDED(r)) return true;
  *message = diagnostic(SQL_HANDLE_DBC, c->handle, c, native);
  return false;
}

// Reads the whole list of tables and views and compares names here, which makes the match
// independent of the database's own case rules.
bool find_table(connection* c, const std::string& name, std::string* found, std::string* message) {
  SQLHSTMT st = SQL_NULL_HSTMT;
  int32_t native = 0;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(c->handle), &st))) {
    *message = diagnostic(SQL_HANDLE_DBC, c->handle, c, &native);
    return false;
  }
  char types[] = "TABLE,VIEW";
  SQLRETURN r = SQLTables(st, nullptr, 0, nullptr, 0, nullptr, 0, reinterpret_cast<SQLCHAR*>(types), SQL_NTS);
  if (!SQL_SUCCEEDED(r)) {
    *message = diagnostic(SQL_HANDLE_STMT, st, c, &native);
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return false;
  }
  const std::string wanted = upper(name);
  bool exact = false, any = false;
  while (SQL_SUCCEEDED(SQLFetch(st))) {
    SQLCHAR text[256] = {};
    SQLLEN length = 0;
    // Column 3 of the SQLTables result is the table name; a row without a readable one is skipped.
    if (!SQL_SUCCEEDED(SQLGetData(st, 3, SQL_C_CHAR, text, sizeof text, &length)) || length == SQL_NULL_DATA) continue;
    std::string table(reinterpret_cast<char*>(text));
    if (upper(table) != wanted) continue;
    // An exact match is not overwritten; until one appears, each later match replaces the earlier.
    // Asked for Orders with ORDERS, Orders and orders listed, the result is Orders.
    if (!exact) *found = table;
    any = true;
    exact = exact || table == name;
  }
  SQLFreeHandle(SQL_HANDLE_STMT, st);
  if (!any) *message = "The database has no table " + name + ".";
  return any;
}

// Leaves the registry alone; remove_connection drops the entry. A second call finds the null
// handle and does nothing.
void close_connection(connection* c) {
  if (c->handle == nullptr) return;
  SQLHDBC dbc = static_cast<SQLHDBC>(c->handle);
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  c->handle = nullptr;
}

// The lock covers only the lookup. The pointer stays good until remove_connection erases that
// name.
connection* find_connection(const std::string& name) {
  registry& r = reg();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.open.find(upper(name));
  return it == r.open.end() ? nullptr : &it->second;
}

// A library's connection looks the same as a missing one here; no_connection() tells the two apart
// for the message.
connection* find_pass_through(const std::string& name) {
  connection* c = find_connection(name);
  return c != nullptr && !c->library ? c : nullptr;
}

std::string no_connection(const std::string& name) {
  const connection* c = find_connection(name);
  const std::string n = upper(name);
  if (c != nullptr && c->library)
    return "No connection named " + n + " is open: " + n + " is a DBMS library, and pass-through reaches only connections opened by CONNECT TO.";
  return "No connection named " + n + " is open.";
}

// The name is used as the key unchanged, so it must already be in upper case or the lookups will
// miss it. An entry under the same name is overwritten without closing its handle.
connection* add_connection(connection c) {
  registry& r = reg();
  std::lock_guard<std::mutex> guard(r.lock);
  std::string key = c.name;
  return &(r.open[key] = std::move(c));
}

// Close the connection first: erasing the entry does not release the ODBC handle. Pointers to the
// entry become invalid.
void remove_connection(const std::string& name) {
  registry& r = reg();
  std::lock_guard<std::mutex> guard(r.lock);
  r.open.erase(upper(name));
}

std::vector<std::string> connection_names() {
  registry& r = reg();
  std::lock_guard<std::mutex> guard(r.lock);
  // Copied under the lock, in the map's sorted order, so a caller may remove connections while
  // walking the list.
  std::vector<std::string> names;
  for (auto& [name, c] : r.open) names.push_back(name);
  return names;
}

void set_status_macros(int32_t code, const std::string& message) {
  macro_set("SQLXRC", std::to_string(code));
  macro_set("SQLXMSG", message);
}

namespace {
// A depth and not a flag, so that with nested objects reporting resumes only when the outermost
// ends.
int32_t quiet_depth = 0;
}  // namespace

quiet_refusals::quiet_refusals() { ++quiet_depth; }
quiet_refusals::~quiet_refusals() { --quiet_depth; }

// The same failure code comes back quiet or not, so callers take one failing path. While quiet,
// the log and both macro variables keep their state.
int32_t refuse(const std::string& text, int32_t native, const std::string& database_message) {
  if (quiet_depth > 0) return static_cast<int32_t>(0x80121043u);
  log_write("ERROR: " + text);
  set_status_macros(native, database_message.empty() ? text : database_message);
  return static_cast<int32_t>(0x80121043u);
}

}  // namespace qen::host::dbms
