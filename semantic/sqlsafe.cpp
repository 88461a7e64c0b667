// Deterministic functions: a call of one of these on literals may be folded at compile
// time and a condition using one may be pushed into a view.
#include <cstring>

#include "records/sql_node.h"
#include "semantic/sqltree.h"

namespace {

// Sorted in ascending byte order; searched by binary search.
constexpr const char* kSafe[] = {
    "ABS", "ARCOS", "ARSIN", "ATAN", "BETAINV", "BYTE", "CEIL", "CINV", "COLLATE", "COMPRESS", "COS",
    "COSH", "CSS", "CV", "DATEJUL", "DATEPART", "DAY", "DHMS", "DIGAMMA", "DIM", "DIM1", "DIM10", "DIM2",
    "DIM3", "DIM4", "DIM5", "DIM6", "DIM7", "DIM8", "DIM9", "DTEXTDAY", "DTEXTMONTH", "DTEXTWEEKDAY",
    "DTEXTYEAR", "ERF", "ERFC", "EXP", "FINV", "FIPNAME", "FIPNAMEL", "FIPSTATE", "FLOOR", "FUZZ",
    "GAMINV", "GAMMA", "HBOUND", "HBOUND1", "HBOUND10", "HBOUND2", "HBOUND3", "HBOUND4", "HBOUND5",
    "HBOUND6", "HBOUND7", "HBOUND8", "HBOUND9", "HMS", "HOUR", "INDEX", "INDEXC", "INPUT", "INT", "INTCK",
    "INTNX", "JULDATE", "KURTOSIS", "LBOUND", "LBOUND1", "LBOUND10", "LBOUND2", "LBOUND3", "LBOUND4",
    "LBOUND5", "LBOUND6", "LBOUND7", "LBOUND8", "LBOUND9", "LEFT", "LENGTH", "LGAMMA", "LOG", "LOG10",
    "LOG2", "MAX", "MDY", "MEAN", "MIN", "MINUTE", "MOD", "MONTH", "N", "NMISS", "POISSON", "PROBBETA",
    "PROBBNML", "PROBCHI", "PROBF", "PROBGAM", "PROBHYPR", "PROBIT", "PROBNEGB", "PROBNORM", "PROBT",
    "PUT", "QTR", "RANGE", "RANK", "REPEAT", "REVERSE", "RIGHT", "ROUND", "SCAN", "SECOND", "SIGN", "SIN",
    "SINH", "SKEWNESS", "SQRT", "STD", "STDERR", "STFIPS", "STNAME", "STNAMEL", "STRIP", "SUBSTR", "SUM",
    "TAN", "TANH", "TIMEPART", "TINTNX", "TINV", "TRANSLATE", "TRIM", "TRUNC", "UPCASE", "USS", "VAR",
    "VERIFY", "WEEKDAY", "YEAR", "YYQ", "ZIPFIPS", "ZIPNAME", "ZIPNAMEL", "ZIPSTATE",
};
constexpr int32_t kSafeCount = static_cast<int32_t>(sizeof kSafe / sizeof kSafe[0]);
// A guard against entries lost or added by accident. It does not check the order, which a new
// entry must keep for the search to work.
static_assert(kSafeCount == 145);

}  // namespace

// Compares byte by byte and, when one text is a prefix of the other, puts the shorter first: DIM
// against DIM1 gives 3 - 4 = -1. The table follows the same order, which is why DIM10 stands
// before DIM2.
int32_t compare_vstr(const char* a, int32_t a_length, const char* b, int32_t b_length) {
  const int32_t n = a_length < b_length ? a_length : b_length;
  int c = std::memcmp(a, b, static_cast<size_t>(n));
  if (c != 0) return c;
  return a_length - b_length;
}

// Returns 1 only for a function node whose name is in the table. Any other kind of node gives 0,
// and code is set to 0 in all cases.
int32_t sqlsafe(SQLGCB*, sql_node* node, int32_t* code) {
  if (code) *code = 0;
  const char* name = nullptr;
  int32_t length = 0;
  if (node->kind == NK_FNAM) {
    name = as_name(node)->name;
    length = as_name(node)->length;
  } else if (node->kind == NK_SYM && as_sym(node)->symbol && as_sym(node)->symbol->kind == SYMK_F) {
    name = as_sym(node)->symbol->name;
    length = as_sym(node)->symbol->name_length;
  } else {
    return 0;
  }
  // Entries up to low sort before the name, and entries from high on sort at or after it. The
  // start values -1 and 145 lie outside the table and are never read. The loop ends with high on
  // the first entry not below the name.
  int32_t low = -1, high = kSafeCount;
  while (high - low > 1) {
    int32_t middle = (low + high) / 2;
    const char* e = kSafe[middle];
    if (compare_vstr(name, length, e, static_cast<int32_t>(std::strlen(e))) > 0)
      low = middle;
    else
      high = middle;
  }
  // The name sorts after ZIPSTATE, so there is no entry to compare.
  if (high >= kSafeCount) return 0;
  const char* e = kSafe[high];
  // The search only finds the place where the name would stand, so equality is still to be
  // checked. Lengths go first, which keeps the memcmp within both texts.
  return static_cast<int32_t>(std::strlen(e)) == length && std::memcmp(e, name, static_cast<size_t>(length)) == 0;
}

// Unknown codes still yield a printable text, so callers can measure and print the result without
// a null test.
const char* sqlsonm(int32_t code) {
  switch (code) {
    case 100: return "UNION";
    case 101: return "UNION ALL";
    case 102: return "EXCEPT";
    case 103: return "EXCEPT ALL";
    case 104: return "INTERSECT";
    case 105: return "INTERSECT ALL";
    case 106: return "OUTER UNION";
    default: return "***UNKNOWN SET OPERATOR***";
  }
}
