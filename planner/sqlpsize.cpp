// Size and selectivity estimates (`guess_size`, `rfact`). The factors come from the
// planner's tuning values while join determination runs and from their defaults at any
// other time; every sum and product is guarded so that no estimate overflows or turns
// negative. With size tracing on (debug bit 0x10) each estimated step is logged, and so is
// a step of a kind the estimates do not know, which takes its input's rows.
#include "planner/sqlpsize.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "records/qxst.h"
#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m053_sqlu.h"
#include "host/abi/m477_sqx.h"
#include "planner/sqlmagic.h"
#include "records/sql_node.h"

namespace {

// A null node and an index past the child count both give null, so the estimates can ask for
// optional children without testing the count first.
sql_node* kid(sql_node* n, int32_t i) { return n != nullptr && i < n->count ? sqwget(n, i) : nullptr; }

// The index is not range-checked, and the same slot number is used for the statement's tuned
// factors and for the defaults, so a slot must mean the same in both.
double magic(SQLGCB* gcb, int32_t i) {
  const plan_magic* m = gcb != nullptr ? gcb->plan_magic_factors : nullptr;
  return m != nullptr ? m->m[i] : plan_magic_default(i);
}

// Tests the top 16 bits of the stored double. With all of them set the value is a NaN, which
// compares unequal to everything, so a comparison with == could not find it.
bool is_missing(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  return (bits >> 48) == 0xFFFF;
}

double in_factor(SQLGCB* gcb, sql_node* c) {
  sql_node* list = kid(c, 1);
  const bool negated = c->kind == NK_NIN || c->kind == NK_TNIN;
  if (list != nullptr && list->kind == NK_SUBC) return magic(gcb, 4);
  if (list != nullptr && list->kind == NK_SET) {
    // Only the first element decides the factor for the whole set, however many elements follow.
    sql_node* first = kid(list, 0);
    const double f = first != nullptr && first->kind == NK_RANB ? magic(gcb, 1) : magic(gcb, 4);
    return negated ? 1 - f : f;
  }
  return magic(gcb, 8);
}

// The tag is compared before the record is used, so a step whose record is something else counts
// as having none, and rows_of then answers 0.
const QxSt* record(sql_node* n) {
  const QxSt* st = n != nullptr ? qx_step(n) : nullptr;
  return st != nullptr && std::memcmp(st->tag, "QxSt", 4) == 0 ? st : nullptr;
}

double rows_of(sql_node* n) {
  const QxSt* st = record(n);
  return st != nullptr ? st->est_rows : 0;
}

// A negative count means unknown, while 0 is a real count and is used. The exact count goes before
// the estimate, and the factor in slot 9 stands in when neither is known.
double table_rows(SQLGCB* gcb, sql_node* src) {
  sql_node* t = kid(src, 1);
  const ds_ref* r = t != nullptr && t->kind == NK_TABL ? as_tabl(t)->ref : nullptr;
  if (r != nullptr && r->row_count >= 0) return static_cast<double>(r->row_count);
  if (r != nullptr && r->row_estimate >= 0) return static_cast<double>(r->row_estimate);
  return magic(gcb, 9);
}

}  // namespace

// The test subtracts instead of adding, so the sum is formed only when it fits: with both
// arguments at DBL_MAX the right side is 0 and the result stays DBL_MAX.
double careful_add(double a, double b) { return a < DBL_MAX - b ? a + b : DBL_MAX; }

// The logarithms add up to the product's magnitude before it is formed: 1e200 times 1e150 gives
// 350, so DBL_MAX is returned. The negated comparisons also turn a NaN into 0, and they keep log10
// away from zero and negative values.
double careful_mult(double a, double b) {
  if (!(a > 0) || !(b > 0)) return 0;
  return std::log10(a) + std::log10(b) < 308 ? a * b : DBL_MAX;
}

double our_round(double x) {
  // 149999 gives floor(1.99999) and so 100000, while 150000 gives 200000. The tiny excess over one
  // half keeps a half that is stored slightly low from rounding down.
  if (x > 0) return 100000 * std::floor(x / 100000 + 0.500000000001);
  return 100000 * std::ceil(x / 100000 - 0.500000000001);
}

double rfact(SQLGCB* gcb, sql_node* c) {
  if (c == nullptr) return 1;
  switch (c->kind) {
    // Conditions are taken as independent, so their factors multiply; an empty list leaves 1,
    // which keeps all rows.
    case NK_LAND: {
      double f = 1;
      for (int32_t i = 0; i < c->count; ++i) f *= rfact(gcb, sqwget(c, i));
      return f;
    }
    case NK_LOR: {
      double f = rfact(gcb, kid(c, 0));
      for (int32_t i = 1; i < c->count; ++i) {
        const double g = rfact(gcb, sqwget(c, i));
        // Subtracting the product avoids counting rows that meet both sides twice: 0.1 and 0.2
        // give 0.28, and the result never passes 1 for inputs in [0, 1].
        f = f + g - f * g;
      }
      return f;
    }
    case NK_LNOT: return 1 - rfact(gcb, kid(c, 0));
    case NK_LITN: {
      const double v = as_litn(c)->value;
      return is_missing(v) || v == 0 ? 0 : 1;
    }
    case NK_LITC: {
      const leaf_text* t = as_text(c);
      for (int32_t i = 0; i < t->length; ++i)
        if (t->text[i] != ' ') return 1;
      return 0;
    }
    case NK_CEQ: return magic(gcb, 2);
    case NK_CNE: return 1 - magic(gcb, 2);
    case NK_CLT: case NK_CLE: case NK_CGT: case NK_CGE: return magic(gcb, 6);
    case NK_CONT: return magic(gcb, 3);
    case NK_INX: return magic(gcb, 4);
    case NK_NINX: return 1 - magic(gcb, 4);
    case NK_IN: case NK_NIN: case NK_TIN: case NK_TNIN: return in_factor(gcb, c);
    default: return magic(gcb, 8);
  }
}

// Adds up the absolute value of each item's type, so types 8 and -20 give 28. Null items are
// skipped, and a list without items gives 0, unlike a missing list.
int32_t guess_lrecl(sql_node* step) {
  sql_node* list = kid(step, 0);
  if (list == nullptr) return 1;
  int32_t n = 0;
  for (int32_t i = 0; i < list->count; ++i)
    if (sql_node* item = sqwget(list, i)) n += std::abs(static_cast<int32_t>(item->type));
  return n;
}

// The inputs must be estimated before the step that reads them, because an input without a record
// counts as 0 rows and makes a filter or join above it 0 as well.
void guess_size(SQLGCB* gcb, sql_node* node, QxSt* st) {
  // NK_REPS has its inputs in child 3, so child 1 is not read as an input for it.
  sql_node* in = node->kind == NK_REPS ? nullptr : kid(node, 1);
  const bool pair = in != nullptr && in->kind == NK_FROM;
  const double l = pair ? rows_of(kid(in, 0)) : 0, r = pair ? rows_of(kid(in, 1)) : 0;
  sql_node* c2 = kid(node, 2);
  sql_node* c3 = kid(node, 3);
  double rows = 0;
  switch (node->kind) {
    case NK_SRC:
      st->est_reduction = rfact(gcb, c2) * rfact(gcb, c3);
      rows = careful_mult(table_rows(gcb, node), st->est_reduction);
      break;
    case NK_FIL:
      st->est_reduction = rfact(gcb, c2);
      rows = careful_mult(rows_of(in), st->est_reduction);
      break;
    case NK_JOIN: case NK_OTRJ:
      st->est_reduction = rfact(gcb, c2) * rfact(gcb, c3);
      // For 1000 left rows, 500 right rows and a factor of 0.1 the inner product is 100 and the
      // result 50000.
      rows = careful_mult(r, careful_mult(l, st->est_reduction));
      break;
    case NK_SORT:
      st->est_reduction = 1;
      rows = rows_of(in);
      break;
    case NK_UNIQ:
      st->est_reduction = magic(gcb, 7);
      rows = rows_of(in);
      break;
    case NK_AGGR:
      st->est_reduction = 1;
      // With child 3 present a share of the input rows remains; without it the whole input
      // collapses to one row, even an empty input.
      rows = c3 != nullptr ? careful_mult(rows_of(in), magic(gcb, 0)) : 1;
      break;
    case NK_REPS: {
      st->est_reduction = 1;
      rows = 1;
      if (c3 != nullptr && c3->kind == NK_FROM)
        for (int32_t i = 0; i < c3->count; ++i) rows = careful_mult(rows, rows_of(sqwget(c3, i)));
      else if (c3 != nullptr)
        rows = careful_mult(rows, rows_of(c3));
      break;
    }
    case NK_UNIO: rows = careful_mult(careful_add(l, r), magic(gcb, 7)); break;
    case NK_UALL: case NK_OTRU: rows = careful_add(l, r); break;
    // The difference is held at 0, since the right input may be estimated larger than the left.
    case NK_XCPT: rows = careful_mult(l - r > 0 ? l - r : 0, magic(gcb, 7)); break;
    case NK_XALL: rows = l - r > 0 ? l - r : 0; break;
    case NK_NSCT: rows = careful_mult(careful_mult(l <= r ? l : r, magic(gcb, 5)), magic(gcb, 7)); break;
    case NK_NALL: rows = careful_mult(l <= r ? l : r, magic(gcb, 5)); break;
    case NK_EXTR:
      st->est_reduction = rfact(gcb, c2) * rfact(gcb, c3);
      rows = magic(gcb, 9) * st->est_reduction;
      break;
    case NK_SOB:
      st->est_reduction = rfact(gcb, c2) * rfact(gcb, c3);
      rows = magic(gcb, 10) * st->est_reduction;
      break;
    default:
      if (gcb != nullptr && (gcb->opts.debug_bits & 0x10) != 0) xpmlog(282, sqlcode(gcb, node->kind));
      st->est_reduction = 1;
      rows = record(in) != nullptr ? rows_of(in) : magic(gcb, 9);
      break;
  }
  const int32_t length = guess_lrecl(node);
  st->est_rows = std::ceil(rows);
  // Bytes come from the unrounded rows: 2.5 rows of length 10 are stored as 3 rows and 25 bytes.
  // Rounding up keeps any positive estimate at 1 or more.
  st->est_bytes = std::ceil(careful_mult(rows, length));
  if (gcb != nullptr && (gcb->opts.debug_bits & 0x10) != 0)
    xpmlog(283, sqlcode(gcb, node->kind), st->est_rows, length, st->est_reduction, st->est_bytes);
}
