// The flat form of an installed WHERE (see sqwflat.h): built once when the condition is
// installed, tested for every record the table reads. Each comparison and each logic
// node becomes one operation; comparisons follow the evaluator's rules (a number and a
// text never compare, texts are blank padded, missing values sort below every number
// and among themselves by their code), AND and OR stop at the first operand that
// decides, empty operand slots are skipped.
#include "host/sqlsvc/sqwflat.h"

#include <cstring>
#include <utility>

namespace qen::host::sqlsvc {

namespace {

// Deep enough for any condition written by hand; a deeper one is evaluated as a tree.
constexpr int kMaxFlatDepth = 200;

int32_t comparison_mask(uint16_t kind) {
  static const int32_t masks[6] = {2, 5, 1, 3, 4, 6};  // EQ NE LT LE GT GE
  return masks[kind - kCEQ];
}

struct builder {
  column_lookup lookup;
  void* context;
  double missing;
  flat_form* out;

  bool operand(const node* n, flat_operand* o) {
    if (n == nullptr || !is_leaf(n)) return false;
    *o = flat_operand{};
    switch (n->kind) {
      case kLITN:
        o->what = kFlatNumber;
        o->number = lit_number(n);
        return true;
      case kNULL:
        o->what = kFlatNumber;
        o->number = missing;
        return true;
      case kLITC: {
        int32_t len = 0;
        const char* t = lit_text(n, &len);
        if (len < 0) return false;
        o->what = kFlatText;
        o->text = t != nullptr ? t : "";
        o->length = len;
        return true;
      }
      case kNAME:
      case kSYM: {
        where_column col{};
        if (lookup == nullptr || lookup(context, n, &col) < 0) return false;
        if (col.type == 2) {
          o->what = kFlatTextColumn;
        } else {
          if (col.length < 3 || col.length > 8) return false;
          o->what = kFlatNumberColumn;
        }
        o->offset = col.offset;
        o->length = col.length;
        return true;
      }
      default:
        return false;
    }
  }

  int32_t comparison(uint16_t kind, const flat_operand& a, const flat_operand& b) {
    const auto at = static_cast<int32_t>(out->ops.size());
    out->ops.push_back(flat_op{kind, comparison_mask(kind), 0, 0, a, b});
    return at;
  }

  // x BETWEEN lo AND hi with literal bounds, at `at`: x >= lo AND x <= hi, the bounds put
  // in order now as the evaluator orders them for each record (the smaller one is the
  // lower bound); NOT BETWEEN is the NOT of that. Bounds of two kinds, or a bound that is
  // a column, leave the condition to the tree.
  int32_t between(const node* n, int32_t at) {
    if (nchildren(n) != 3) return -1;
    const node* x = child_at(n, 0);
    flat_operand v{}, lo{}, hi{};
    if (x == nullptr || x->kind == kCMPS || !operand(x, &v) || !operand(child_at(n, 1), &lo) ||
        !operand(child_at(n, 2), &hi))
      return -1;
    const auto literal = [](const flat_operand& o) { return o.what == kFlatNumber || o.what == kFlatText; };
    if (!literal(lo) || !literal(hi) || lo.what != hi.what) return -1;
    const bool reversed = lo.what == kFlatText ? compare_texts(lo.text, lo.length, hi.text, hi.length) > 0
                                               : compare_numbers(lo.number, hi.number) == 4;
    if (reversed) std::swap(lo, hi);
    int32_t both = at;
    if (n->kind == kNBTW) {
      out->ops[static_cast<size_t>(at)].kind = kLNOT;
      both = static_cast<int32_t>(out->ops.size());
      out->ops.push_back(flat_op{kLAND, 0, 0, 0, {}, {}});
      out->ops[static_cast<size_t>(at)].first = static_cast<int32_t>(out->operands.size());
      out->ops[static_cast<size_t>(at)].count = 1;
      out->operands.push_back(both);
    } else {
      out->ops[static_cast<size_t>(at)].kind = kLAND;
    }
    const int32_t ge = comparison(kCGE, v, lo);
    const int32_t le = comparison(kCLE, v, hi);
    out->ops[static_cast<size_t>(both)].first = static_cast<int32_t>(out->operands.size());
    out->ops[static_cast<size_t>(both)].count = 2;
    out->operands.push_back(ge);
    out->operands.push_back(le);
    return at;
  }

  // The index of the operation made for `n`, or -1 when `n` has no flat form.
  int32_t op(const node* n, int depth) {
    if (n == nullptr || is_leaf(n) || depth > kMaxFlatDepth) return -1;
    const uint16_t k = n->kind;
    const auto at = static_cast<int32_t>(out->ops.size());
    out->ops.push_back(flat_op{k, 0, 0, 0, {}, {}});
    if (k >= kCEQ && k <= kCGE) {
      if (nchildren(n) != 2) return -1;
      const node* left = child_at(n, 0);
      const node* right = child_at(n, 1);
      flat_operand a{}, b{};
      if (left == nullptr || left->kind == kCMPS || !operand(left, &a) || !operand(right, &b)) return -1;
      out->ops[static_cast<size_t>(at)].mask = comparison_mask(k);
      out->ops[static_cast<size_t>(at)].a = a;
      out->ops[static_cast<size_t>(at)].b = b;
      return at;
    }
    if (k == kBETW || k == kNBTW) return between(n, at);
    if (k != kLAND && k != kLOR && k != kLNOT) return -1;
    std::vector<const node*> kids;
    if (k == kLNOT) {
      const node* c = child_at(n, 0);
      if (c == nullptr) return -1;
      kids.push_back(c);
    } else {
      for (int32_t i = 0; i < nchildren(n); ++i)
        if (const node* c = child_at(n, i)) kids.push_back(c);
    }
    std::vector<int32_t> made;
    for (const node* c : kids) {
      const int32_t i = op(c, depth + 1);
      if (i < 0) return -1;
      made.push_back(i);
    }
    flat_op& o = out->ops[static_cast<size_t>(at)];
    o.first = static_cast<int32_t>(out->operands.size());
    o.count = static_cast<int32_t>(made.size());
    out->operands.insert(out->operands.end(), made.begin(), made.end());
    return at;
  }
};

double number_at(const uint8_t* record, const flat_operand& o) {
  if (o.what == kFlatNumber) return o.number;
  uint8_t bytes[8] = {0};
  std::memcpy(bytes + (8 - o.length), record + o.offset, static_cast<size_t>(o.length));
  double v;
  std::memcpy(&v, bytes, 8);
  return v;
}

bool is_text(const flat_operand& o) { return o.what == kFlatText || o.what == kFlatTextColumn; }

const char* text_at(const uint8_t* record, const flat_operand& o) {
  return o.what == kFlatText ? o.text : reinterpret_cast<const char*>(record + o.offset);
}

bool holds(const flat_form& form, int32_t i, const uint8_t* record) {
  const flat_op& o = form.ops[static_cast<size_t>(i)];
  switch (o.kind) {
    case kLAND:
    case kLOR: {
      const bool all = o.kind == kLAND;
      for (int32_t j = 0; j < o.count; ++j)
        if (holds(form, form.operands[static_cast<size_t>(o.first + j)], record) != all) return !all;
      return all;
    }
    case kLNOT:
      return !holds(form, form.operands[static_cast<size_t>(o.first)], record);
    default: {
      if (is_text(o.a) != is_text(o.b)) return false;
      int32_t r;
      if (is_text(o.a)) {
        const int32_t c = compare_texts(text_at(record, o.a), o.a.length, text_at(record, o.b), o.b.length);
        r = c < 0 ? 1 : c > 0 ? 4 : 2;
      } else {
        r = compare_numbers(number_at(record, o.a), number_at(record, o.b));
      }
      return (r & o.mask) != 0;
    }
  }
}

}  // namespace

bool flat_build(const node* tree, column_lookup lookup, void* context, double missing, flat_form* out) {
  out->ops.clear();
  out->operands.clear();
  builder b{lookup, context, missing, out};
  if (b.op(tree, 0) == 0) return true;
  out->ops.clear();
  out->operands.clear();
  return false;
}

int32_t flat_test(const flat_form& form, const uint8_t* record) { return holds(form, 0, record) ? 1 : 0; }

}  // namespace qen::host::sqlsvc
