// The dialects of the databases the pass-through reaches: the capability flags and the
// function map that the SQL text generator reads, and the name callback that spells a
// name or a literal the way the database takes it (see dialects.h).
//
// The servers take identifiers in double quotes (MariaDB because every connection sets
// ANSI_QUOTES). SQLite reads a double-quoted name that no column has as a string literal,
// so a misnamed column would give rows of text instead of a refusal: its names are
// written in backticks, which are names only. The SQLite link scans the text for
// statement ends, parameter markers and escape clauses knowing only apostrophes and
// double quotes, so a name holding one of ; ? ' " { } keeps the double quotes there (a
// qualified name never falls back to text). All three take outer joins with the ANSI keywords, DELETE statements, and character
// literals only in their plain quoted form. Host character values are blank padded and
// their trailing blanks do not count: compared literals lose them.
#include "host/dbms/dialects.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/dataset/table.h"
#include "host/dbms/odbc_link.h"

namespace qen::host::dbms {
namespace {

// No dialect takes DBCAP_UPDATE: UPDATE and INSERT statements are offered to the database
// but their text is never written, so they always take the host's road.
constexpr uint32_t kCommonFlags = 0x4 | DBCAP_DELETE | DBCAP_NO_HEX_LITERALS;

fnmap_entry entry(const char* host, const char* dbms) {
  fnmap_entry e{};
  e.host_name_len = static_cast<int32_t>(std::strlen(host));
  std::memcpy(e.host_name, host, static_cast<size_t>(e.host_name_len));
  e.dbms_name_len = static_cast<int32_t>(std::strlen(dbms));
  std::memcpy(e.dbms_name, dbms, static_cast<size_t>(e.dbms_name_len));
  return e;
}

// Host functions whose result the database's function gives for every argument the host
// accepts (the natural logarithm is LN in both servers).
// POWER is the database's own: the host has no function of that name, and a query that
// calls it (spelled so) must be run by the database.
const fnmap_entry kSqliteFunctions[] = {entry("ABS", "ABS"), entry("UPCASE", "UPPER"), entry("LOWCASE", "LOWER"),
                                        entry("COALESCE", "COALESCE"), entry("POWER", "POWER")};
const fnmap_entry kServerFunctions[] = {entry("ABS", "ABS"),     entry("UPCASE", "UPPER"), entry("LOWCASE", "LOWER"),
                                        entry("COALESCE", "COALESCE"), entry("SQRT", "SQRT"), entry("EXP", "EXP"),
                                        entry("LOG", "LN"),      entry("LOG10", "LOG10"),   entry("FLOOR", "FLOOR"),
                                        entry("CEIL", "CEIL"),   entry("POWER", "POWER")};

template <size_t N>
constexpr int32_t count(const fnmap_entry (&)[N]) {
  return static_cast<int32_t>(N);
}

// SQLite's LIKE ignores case, and the columns its CREATE TABLE ... AS computes have no type.
// MariaDB's collations ignore case: character values are compared, grouped and ordered
// by their bytes. Character keys are put in byte order on the other two by a collation.
// SQLite and MariaDB sort NULL first as the host sorts a missing value; PostgreSQL is told
// where NULL goes, and gets key equalities it can hash a join on. SQLite's compound SELECT
// takes no parenthesised operand and no EXCEPT ALL or INTERSECT ALL.
const dbms_capabilities kSqlite{kCommonFlags | DBCAP_CREATE | DBCAP_BARE_CREATE_AS | DBCAP_UNTYPED_COMPUTED |
                                    DBCAP_CASE_BLIND_LIKE | DBCAP_NULL_SMALLEST | DBCAP_PLAIN_COMPOUND,
                                0, 0, count(kSqliteFunctions), kSqliteFunctions, DBKEYS_COLLATE_BINARY, DBJOIN_GUARDED};
const dbms_capabilities kPostgresql{kCommonFlags | DBCAP_CREATE | DBCAP_NULLS_FIRST, 0, 0, count(kServerFunctions),
                                    kServerFunctions, DBKEYS_COLLATE_C, DBJOIN_COALESCED};
const dbms_capabilities kMariadb{kCommonFlags | DBCAP_CREATE | DBCAP_BYTE_COMPARE | DBCAP_NULL_SMALLEST, 0, 0,
                                 count(kServerFunctions), kServerFunctions, DBKEYS_BINARY, DBJOIN_GUARDED};
// A database the driver does not name: the plainest text, no functions.
const dbms_capabilities kOther{kCommonFlags | DBCAP_NO_FUNCTIONS, 0, 0, 0, nullptr, DBKEYS_NONE, DBJOIN_GUARDED};

dialect dialect_of(const dbms_caps* caps) {
  if (caps->capabilities == &kSqlite) return dialect::sqlite;
  if (caps->capabilities == &kPostgresql) return dialect::postgresql;
  if (caps->capabilities == &kMariadb) return dialect::mariadb;
  return dialect::other;
}

bool put(dbms_caps* caps, const std::string& text) {
  if (text.size() > sizeof caps->name_out) return false;
  std::memcpy(caps->name_out, text.data(), text.size());
  caps->name_out_len = static_cast<int32_t>(text.size());
  return true;
}

// The name in, without the blanks that pad it.
std::string name_in(const dbms_caps* caps) {
  int32_t n = caps->name_in_len;
  if (n < 0) n = 0;
  if (n > static_cast<int32_t>(sizeof caps->name_in)) n = static_cast<int32_t>(sizeof caps->name_in);
  while (n > 0 && caps->name_in[n - 1] == ' ') --n;
  return std::string(caps->name_in, static_cast<size_t>(n));
}

// Days since 1960-01-01 as a civil date.
void civil(int64_t days, int* y, int* m, int* d) {
  int64_t z = days - 3653 + 719468;  // 1970-01-01 is day 3653
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = static_cast<int>(yoe + era * 400 + (*m <= 2 ? 1 : 0));
}

std::string date_text(double days) {
  int y, m, d;
  civil(static_cast<int64_t>(std::floor(days)), &y, &m, &d);
  char b[32];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", y, m, d);
  return b;
}

std::string time_text(double seconds) {
  const double whole = std::floor(seconds);
  const int64_t s = static_cast<int64_t>(whole);
  char b[48];
  std::snprintf(b, sizeof b, "%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  std::string t = b;
  const double fraction = seconds - whole;
  if (fraction > 0) {
    std::snprintf(b, sizeof b, "%.6f", fraction);
    t += b + 1;  // ".ffffff"
  }
  return t;
}

// A literal value that can be written: finite and not a missing value.
bool writable(double v, double low, double high) { return std::isfinite(v) && v >= low && v <= high; }

}  // namespace

const dbms_capabilities* capabilities_of(dialect d) {
  switch (d) {
    case dialect::sqlite: return &kSqlite;
    case dialect::postgresql: return &kPostgresql;
    case dialect::mariadb: return &kMariadb;
    default: return &kOther;
  }
}

std::string quoted_identifier(const std::string& name, char quote) {
  std::string out(1, quote);
  for (char c : name) {
    out += c;
    if (c == quote) out += quote;
  }
  return out + quote;
}

int32_t name_callback(int32_t mode, dbms_caps* caps) {
  if (caps == nullptr) return 1;
  const dialect d = dialect_of(caps);
  const double v = caps->literal_value;
  // Dates from year 1 to 9999, times within a day, datetimes in the same years.
  constexpr double kFirstDay = -715509, kLastDay = 2936549;  // 0001-01-01, 9999-12-31
  switch (mode) {
    case NAMECB_COLUMN:
    case NAMECB_TABLE:
    case NAMECB_ALIAS:
    case NAMECB_TABLE_LIBREF:
    case NAMECB_TABLE_MISSING: {
      const std::string name = name_in(caps);
      if (name.empty() || name.find('\0') != std::string::npos) return 1;
      if (mode == NAMECB_COLUMN)
        caps->callback_word = static_cast<int32_t>(
            NAMECB_LIT_TRIM | (table::dbms_column_no_nulls(caps->table_handle, name) ? NAMECB_LIT_NO_NULLS : 0u));
      const bool backticks = d == dialect::sqlite && name.find_first_of(";?'\"{}") == std::string::npos;
      return put(caps, quoted_identifier(name, backticks ? '`' : '"')) ? 0 : 1;
    }
    case NAMECB_DATE:
      if (!writable(v, kFirstDay, kLastDay)) return 1;
      caps->callback_word = NAMECB_LIT_DATE;
      return put(caps, (d == dialect::sqlite ? "'" : "DATE '") + date_text(v) + "'") ? 0 : 1;
    case NAMECB_TIME:
      if (!writable(v, 0, 86400 - 1e-6)) return 1;
      caps->callback_word = NAMECB_LIT_TIME;
      return put(caps, (d == dialect::sqlite ? "'" : "TIME '") + time_text(v) + "'") ? 0 : 1;
    case NAMECB_DATETIME: {
      if (!writable(v, kFirstDay * 86400, (kLastDay + 1) * 86400 - 1)) return 1;
      const double day = std::floor(v / 86400);
      caps->callback_word = NAMECB_LIT_DATETIME;
      const std::string text = date_text(day) + " " + time_text(v - day * 86400);
      return put(caps, (d == dialect::sqlite ? "'" : "TIMESTAMP '") + text + "'") ? 0 : 1;
    }
    case NAMECB_DAYS:
    case NAMECB_TIMES:
    case NAMECB_DATETIMES: {
      // An interval of whole days, or of seconds.
      if (!std::isfinite(v) || std::fabs(v) > 1e15) return 1;
      const bool days = mode == NAMECB_DAYS;
      char b[64];
      if (d == dialect::postgresql) std::snprintf(b, sizeof b, "INTERVAL '%.17g %s'", v, days ? "days" : "seconds");
      else if (d == dialect::mariadb) std::snprintf(b, sizeof b, "INTERVAL %.17g %s", v, days ? "DAY" : "SECOND");
      else return 1;
      return put(caps, b) ? 0 : 1;
    }
    case NAMECB_CREATE_PIECE:
      // CREATE TABLE name AS ( query ) for the servers; SQLite takes the query without
      // parentheses (its capabilities say so), so nothing closes it.
      if (d == dialect::other) return 1;
      if ((caps->call_flags & 0x4) != 0) return put(caps, "CREATE TABLE ") ? 0 : 1;
      if ((caps->call_flags & 0x10) != 0 && d != dialect::sqlite) return put(caps, " )") ? 0 : 1;
      return put(caps, "") ? 0 : 1;
    case NAMECB_BYTE_VALUE: {
      // The blank value is NULL, as the host's missing character value: equal to NULL in
      // a set operation, sorted first, and left out of a summary.
      // PostgreSQL compares the trimmed bytes and orders them under the "C" collation;
      // the cast keeps the column's width. MariaDB's binary collation of the connection's
      // character set compares and orders the trimmed bytes. SQLite's driver would
      // describe the trimmed value as a column of another width: none there.
      const int width = std::atoi(name_in(caps).c_str());
      if (width <= 0) return 1;
      const bool before = (caps->call_flags & 0x4) != 0;
      if (d == dialect::postgresql)
        return put(caps, before ? "cast(nullif(rtrim(" : "), '') as varchar(" + std::to_string(width) + ")) collate \"C\"") ? 0 : 1;
      if (d == dialect::mariadb) return put(caps, before ? "nullif(rtrim(" : "), '') collate utf8mb4_bin") ? 0 : 1;
      return 1;
    }
    default:
      // No function handlers: the text generator keeps such parts with the host.
      return 1;
  }
}

}  // namespace qen::host::dbms
