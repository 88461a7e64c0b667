// Value comparisons of the expression interpreter: the missing-aware and ANSI pairs,
// the truncated comparison, IN lists and the symmetric BETWEEN.
#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "driver/sqxinterp.h"
#include "records/global.h"
#include "runtime/wzstcmp.h"
#include "records/sql_node.h"

// Compares value cells and builds the IN and BETWEEN tests on those comparisons. Each comparison
// yields one bit, less 1, equal 2 or greater 4, or 0 for unknown, so a result ANDed with an
// operator's mask is nonzero exactly when the operator holds: CLE is 1 + 2 = 3. An unknown 0 fails
// all six masks, CNE included. The step's compare_mode picks between the two numeric rules for IN
// and BETWEEN, while text goes through wzstcom under both.
const int32_t cmpmask[6] = {2, 5, 1, 3, 4, 6};

double standard_missing() { return qen::binding::g_global->std_missing; }

// A text of length 0 never enters the loop and so counts as blank.
bool cell_blank(const value_cell& c) {
  for (int32_t i = 0; i < c.length; ++i)
    if (c.text[i] != ' ') return false;
  return true;
}

// Text is true when it holds at least one nonblank character. A missing number is false, just as
// zero is.
bool cell_true(const value_cell& c) {
  if (c.kind == VC_CHAR) return !cell_blank(c);
  return !(missing_order(c.number) != 0 || c.number == 0);
}

bool cell_missing(const value_cell& c) {
  return c.kind == VC_CHAR ? cell_blank(c) : missing_order(c.number) != 0;
}

// Missing values sort below every number and among themselves by missing_order, so two equal
// missing values compare equal and the result is never unknown.
int32_t cmp_num_qen(double a, double b) {
  const int32_t ma = missing_order(a), mb = missing_order(b);
  if (ma != 0 || mb != 0) {
    if (ma == 0) return CMP_GREATER;
    if (mb == 0) return CMP_LESS;
    return ma < mb ? CMP_LESS : ma > mb ? CMP_GREATER : CMP_EQUAL;
  }
  return a < b ? CMP_LESS : a > b ? CMP_GREATER : CMP_EQUAL;
}

// A missing value on either side gives unknown, even when both sides hold the same missing value.
int32_t cmp_num_ansi(double a, double b) {
  if (missing_order(a) != 0 || missing_order(b) != 0) return CMP_UNKNOWN;
  return a < b ? CMP_LESS : a > b ? CMP_GREATER : CMP_EQUAL;
}

namespace {
int32_t cmp_text(const value_cell& a, const value_cell& b) {
  const int32_t r = wzstcom(a.text, a.length, b.text, b.length);
  return r < 0 ? CMP_LESS : r > 0 ? CMP_GREATER : CMP_EQUAL;
}
}  // namespace

// Only the kind of a is tested, so the caller must pass two cells of the same kind.
int32_t cmp_val_qen(const value_cell& a, const value_cell& b) {
  return a.kind == VC_CHAR ? cmp_text(a, b) : cmp_num_qen(a.number, b.number);
}

int32_t cmp_val_ansi(const value_cell& a, const value_cell& b) {
  return a.kind == VC_CHAR ? cmp_text(a, b) : cmp_num_ansi(a.number, b.number);
}

// Compares only as many characters as the shorter text has once trailing blanks are dropped: "ab"
// against "abc " compares two characters and comes out equal.
int32_t trunc_comp(const value_cell& a, const value_cell& b) {
  int32_t la = a.length, lb = b.length;
  while (la > 0 && a.text[la - 1] == ' ') --la;
  while (lb > 0 && b.text[lb - 1] == ' ') --lb;
  // Without this test a blank text would leave zero characters to compare against a nonblank one.
  // Blank equals only blank and is otherwise the lesser.
  if (la == 0 || lb == 0) return la == lb ? CMP_EQUAL : la == 0 ? CMP_LESS : CMP_GREATER;
  const int32_t n = la < lb ? la : lb;
  const int32_t r = wzstcom(a.text, n, b.text, n);
  return r < 0 ? CMP_LESS : r > 0 ? CMP_GREATER : CMP_EQUAL;
}

namespace interp {

namespace {

// The text of the cell points into the leaf, so the cell must not outlive the leaf.
value_cell literal_cell(sql_node* leaf) {
  value_cell c{};
  if (leaf->kind == NK_LITN) {
    c.kind = VC_NUMBER;
    c.number = leaf_number(leaf);
  } else {
    c.kind = VC_CHAR;
    c.text = as_text(leaf)->text;
    c.length = static_cast<uint16_t>(leaf_text_length(leaf));
    c.capacity = c.length;
  }
  return c;
}

}  // namespace

// Returns 0 with *result set to 1 at the first matching element, or to 0 when none matches. An
// element that is neither a literal nor a range of literals returns -1.
int32_t inop(QxSt* step, sql_node* list, const value_cell& x, int32_t* result) {
  const bool ansi = step->gcb->opts.compare_mode != 0;
  *result = 0;
  // For this kind of list the operand itself carries the answer: only the number 1 gives 1, and a
  // missing value or any other number gives 0.
  if (list != nullptr && list->kind == NK_SUBC) {
    *result = x.kind == VC_NUMBER && missing_order(x.number) == 0 && x.number == 1;
    return 0;
  }
  const int32_t count = list != nullptr ? list->count : 0;
  for (int32_t i = 0; i < count; ++i) {
    sql_node* e = sqwget(list, i);
    if (e == nullptr) continue;
    bool match = false;
    if (e->kind == NK_LITN || e->kind == NK_LITC) {
      const value_cell v = literal_cell(e);
      // A literal of the other kind is no match rather than an error. In ANSI mode a missing
      // operand matches no literal, because unknown is not CMP_EQUAL.
      if (e->kind == NK_LITN)
        match = x.kind == VC_NUMBER &&
                (ansi ? cmp_num_ansi(x.number, v.number) : cmp_num_qen(x.number, v.number)) == CMP_EQUAL;
      else
        match = x.kind == VC_CHAR && wzstcom(x.text, x.length, v.text, v.length) == 0;
    } else if (kind_in(e->kind, NK_RANB, NK_RANN)) {
      sql_node* lo = sqwget(e, 0);
      sql_node* hi = sqwget(e, 1);
      if (lo == nullptr || hi == nullptr || lo->kind != hi->kind || (lo->kind != NK_LITN && lo->kind != NK_LITC)) {
        xpmlog(544, static_cast<int32_t>(e->kind));
        return -1;
      }
      const value_cell l = literal_cell(lo), h = literal_cell(hi);
      int32_t a, b;
      if (lo->kind == NK_LITN) {
        if (x.kind != VC_NUMBER) continue;
        // Both comparisons run upward, low against x and then x against high, so "less" is the
        // passing answer for each. Unlike eval_betw, reversed bounds are not exchanged, and such a
        // range matches nothing.
        a = ansi ? cmp_num_ansi(l.number, x.number) : cmp_num_qen(l.number, x.number);
        b = ansi ? cmp_num_ansi(x.number, h.number) : cmp_num_qen(x.number, h.number);
      } else {
        if (x.kind != VC_CHAR) continue;
        a = cmp_text(l, x);
        b = cmp_text(x, h);
      }
      // An unknown drops only this range; later elements can still match.
      if (a == CMP_UNKNOWN || b == CMP_UNKNOWN) continue;
      // The mask 3 accepts less or equal, for an end that belongs to the range. With 1 to 5 and x
      // = 5, b is 2: NK_RANB and NK_RANH accept it, the other range kinds need b to be 1.
      const bool low_ok = e->kind == NK_RANB || e->kind == NK_RANL ? (a & 3) != 0 : a == CMP_LESS;
      const bool high_ok = e->kind == NK_RANB || e->kind == NK_RANH ? (b & 3) != 0 : b == CMP_LESS;
      match = low_ok && high_ok;
    } else {
      xpmlog(544, static_cast<int32_t>(e->kind));
      return -1;
    }
    if (match) {
      *result = 1;
      return 0;
    }
  }
  return 0;
}

// Each column is tested on its own and all must pass, so this is not a row-wise ordering. The
// answer is 0 for unknown as well as for false, and a width of 0 gives 1.
int32_t eval_betw(SQLGCB* gcb, const value_cell* x, const value_cell* low, const value_cell* high, int32_t width) {
  auto cmp = gcb->opts.compare_mode != 0 ? cmp_val_ansi : cmp_val_qen;
  for (int32_t j = 0; j < width; ++j) {
    const int32_t order = cmp(low[j], high[j]);
    if (order == CMP_UNKNOWN) return 0;
    // The bounds are put in order per column, so x = 5 lies between 10 and 1 just as between 1 and
    // 10.
    const value_cell& lower = order == CMP_GREATER ? high[j] : low[j];
    const value_cell& upper = order == CMP_GREATER ? low[j] : high[j];
    const int32_t a = cmp(x[j], lower), b = cmp(x[j], upper);
    if (a == CMP_UNKNOWN || b == CMP_UNKNOWN || a == CMP_LESS || b == CMP_GREATER) return 0;
  }
  return 1;
}

}  // namespace interp
