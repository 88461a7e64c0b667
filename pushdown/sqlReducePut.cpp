// The PUT-reduction mode and limits of a statement, the two engine-name tests, and the
// decision whether a comparison on a column of a given table may be rewritten.
//
// The control block's option words, filled by the front end, win when set; otherwise the
// macro variables SYS_SQLREDUCEPUT, SYS_SQLREDUCEPUTOBS and SYS_SQLREDUCEPUTVALUES are
// read at every call (never cached: a %let between statements takes effect at once).
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "records/sqlgcb.h"
#include "host/abi/m040_macro.h"
#include "host/abi/m203_dataset.h"
#include "pushdown/reduce_put.h"
#include "records/ds_ref.h"
#include "runtime/wzstcmp.h"

namespace {

constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();

// The macro variable's value: false when it does not exist.
bool macro_text(SQLGCB* gcb, const char* name, std::string* out) {
  const char* value = nullptr;
  int32_t length = 0;
  if (xjsymgc(gcb->source_track, name, static_cast<int32_t>(std::strlen(name)), &value, &length, 78, 0) <= 0 ||
      value == nullptr)
    return false;
  out->assign(value, static_cast<size_t>(length > 0 ? length : 0));
  xjsymfr(gcb->source_track, value);
  return true;
}

// The value read as a number; false when it is missing (blank, a point, or no number).
bool macro_number(const std::string& text, double* out) {
  size_t b = text.find_first_not_of(' ');
  if (b == std::string::npos) return false;
  const std::string t = text.substr(b, text.find_last_not_of(' ') - b + 1);
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  if (end == t.c_str() || *end != '\0' || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

int64_t truncated(double v) {
  if (v >= 9.2e18) return kLargest;
  if (v <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(std::trunc(v));
}

bool engine_among(const ds_ref* ref, const char* const* names, size_t count) {
  if (ref == nullptr) return false;
  for (size_t i = 0; i < count; ++i) {
    char padded[8];
    std::memset(padded, ' ', 8);
    std::memcpy(padded, names[i], std::strlen(names[i]));
    if (std::memcmp(padded, ref->engine, 8) == 0) return true;
  }
  return false;
}

}  // namespace

int32_t sqlReducePut(SQLGCB* gcb) {
  if (gcb->opts.reduce_put_mode != 0) return gcb->opts.reduce_put_mode;
  std::string v;
  if (!macro_text(gcb, "SYS_SQLREDUCEPUT", &v)) return REDUCE_DBMS;
  const auto n = static_cast<int32_t>(v.size());
  if (n == 4 && wzsteqn(v.data(), 4, "DBMS", 4)) return REDUCE_DBMS;
  if (n == 4 && wzsteqn(v.data(), 4, "BREV", 4)) return REDUCE_BREV;
  if (n == 4 && wzsteqn(v.data(), 4, "NONE", 4)) return REDUCE_NONE;
  if (n == 3 && wzsteqn(v.data(), 3, "ALL", 3)) return REDUCE_ALL;
  return REDUCE_DBMS;
}

int64_t sqlReducePutOBS(SQLGCB* gcb) {
  int64_t result = gcb->opts.reduce_put_rows;
  if (result <= 0) {
    std::string v;
    double d = 0;
    if (macro_text(gcb, "SYS_SQLREDUCEPUTOBS", &v) && macro_number(v, &d)) result = truncated(d);
  }
  return result < 0 ? 0 : result;
}

int64_t sqlReducePutValues(SQLGCB* gcb) {
  int64_t result = gcb->opts.reduce_put_values;
  if (result <= 0) {
    std::string v;
    double d = 0;
    if (!macro_text(gcb, "SYS_SQLREDUCEPUTVALUES", &v)) result = 100;
    else if (macro_number(v, &d)) result = truncated(d);
  }
  if (result > 3000) return 3000;
  if (result <= 0) return 100;
  return result;
}

int32_t isaDBIEng(const ds_ref* ref) {
  static const char* const kEngines[] = {"DB2",  "MYSQL",  "ORACLE",   "TERADATA", "OLEDB",
                                         "ODBC", "SYBASE", "INFORMIX", "NETEZZA",  "NEOVIEW"};
  return engine_among(ref, kEngines, sizeof kEngines / sizeof kEngines[0]) ? 1 : 0;
}

// The host's own table engines: the data-set store and its companions.
int32_t isaBrevEng(const ds_ref* ref) {
  static const char* const kEngines[] = {"QENDSV",  "QENDSV2", "QENVIEW", "QENTAPE", "QENXPORT",
                                         "QENSPDE", "QENCORE", "QENSEQ",  "QENSORT", "QENMEM",
                                         "QENRO",   "QENCSV",  "QENLIST"};
  return engine_among(ref, kEngines, sizeof kEngines / sizeof kEngines[0]) ? 1 : 0;
}

int64_t reduce_put_allowance(SQLGCB* gcb, const ds_ref* table, uint32_t* flags) {
  const int32_t mode = sqlReducePut(gcb);
  int64_t obs = sqlReducePutOBS(gcb);
  const bool dbms = isaDBIEng(table) != 0;
  bool allowed = false;
  int64_t rows = 0;
  if (mode == REDUCE_ALL) {
    allowed = true;
    if (obs == 0) rows = kLargest;
  }
  if (((mode & REDUCE_DBMS) != 0 || (allowed && obs != 0)) && dbms) {
    allowed = true;
    rows = kLargest;
  }
  if ((mode & REDUCE_BREV) != 0 || (allowed && obs != 0)) {
    if (dbms) {
      rows = kLargest;
    } else {
      allowed = true;
      rows = table->row_count > 0 ? table->row_count : 0;
      if (rows == 0) {
        int64_t asked = 0;
        if (table->handle == nullptr ||
            xoinfo(static_cast<qen::ds::handle*>(table->handle), 3, &asked) < 0) {
          allowed = false;
          obs = kLargest;
        } else {
          rows = asked;
        }
      }
    }
  }
  if (isaBrevEng(table) != 0 || !dbms) *flags |= 128;
  return allowed && obs <= rows ? sqlReducePutValues(gcb) : 0;
}
