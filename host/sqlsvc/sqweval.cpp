// sqweval: evaluates an expression tree, with no record (folding of literal operands) or
// against the current record of an open table (an installed WHERE, keyed re-checks).
// Comparisons use the missing-aware rules: a missing number is below every number and
// missing values order among themselves by their code.
#include "host/sqlsvc/sqweval.h"

#include <cmath>
#include <csetjmp>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "host/abi/m037_services.h"
#include "host/abi/m030_formats.h"
#include "host/abi/m038_functions.h"
#include "host/abi/m275_match.h"
#include "host/functions/library.h"
#include "host/kernel/kernel.h"
#include "host/messages/catalog.h"
#include "host/messages/formatter.h"
#include "host/print/print.h"
#include "host/sqlsvc/sqwnew.h"
#include "records/sql_symbol.h"
#include "records/leaf_func.h"
#include "runtime/zpower.h"

namespace qen::host::sqlsvc {

bool is_missing(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  return (bits >> 48) == 0xFFFF && missing_order(v) != 0;
}

int32_t missing_order(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  if ((bits >> 48) != 0xFFFF) return 0;
  return -static_cast<int32_t>(static_cast<int8_t>((bits >> 40) & 0xFF));
}

int32_t compare_numbers(double a, double b) {
  const bool ma = is_missing(a), mb = is_missing(b);
  if (ma || mb) {
    if (!mb) return 1;
    if (!ma) return 4;
    const int32_t oa = missing_order(a), ob = missing_order(b);
    return oa < ob ? 1 : oa > ob ? 4 : 2;
  }
  if (a < b) return 1;
  if (a > b) return 4;
  return 2;  // equal, or unordered
}

int32_t compare_texts(const char* a, int32_t la, const char* b, int32_t lb) {
  const int32_t n = la > lb ? la : lb;
  for (int32_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(i < la ? a[i] : ' ');
    const auto cb = static_cast<unsigned char>(i < lb ? b[i] : ' ');
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

namespace {

// The parser's bound on tree depth (2000 for the whole statement) keeps a condition
// below this; the recursion is proven safe to it under the sanitizers.
constexpr int kMaxDepth = 2000;

struct cell {
  int32_t kind = 1;  // 1 numeric, 2 character
  double num = 0;
  const char* text = "";
  int32_t len = 0;
};

bool blank(const char* t, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (t[i] != ' ') return false;
  return true;
}

bool truth(const cell& c) {
  if (c.kind == 2) return !blank(c.text, c.len);
  return !is_missing(c.num) && c.num != 0;
}

// Bit set of one comparison of two cells; a character operand against a number gives 0.
int32_t compare_cells(const cell& a, const cell& b) {
  if (a.kind != b.kind) return 0;
  if (a.kind == 2) {
    const int32_t c = compare_texts(a.text, a.len, b.text, b.len);
    return c < 0 ? 1 : c > 0 ? 4 : 2;
  }
  return compare_numbers(a.num, b.num);
}

int32_t mask_of(uint16_t kind) {
  static const int32_t masks[6] = {2, 5, 1, 3, 4, 6};  // EQ NE LT LE GT GE
  if (kind >= kCEQ && kind <= kCGE) return masks[kind - kCEQ];
  return masks[kind - kCTEQ];
}

struct evaluator {
  const eval_input& in;
  // Results built here (concatenations, functions). Made by the first text built: most
  // conditions build none, and one is evaluated per record; a member list here would grow
  // the frames of a deep condition's evaluation past what a sanitized run can hold.
  std::unique_ptr<std::deque<std::string>> texts;
  int32_t rc = 0;

  cell fail(int32_t code) {
    if (rc == 0) rc = code;
    return cell{};
  }
  cell number(double v) {
    cell c;
    c.num = v;
    return c;
  }
  cell boolean(bool b) { return number(b ? 1.0 : 0.0); }
  cell text(std::string s) {
    if (texts == nullptr) texts = std::make_unique<std::deque<std::string>>();
    texts->push_back(std::move(s));
    cell c;
    c.kind = 2;
    c.text = texts->back().data();
    c.len = static_cast<int32_t>(texts->back().size());
    return c;
  }
  cell missing() { return number(in.missing); }

  cell column(const node* leaf) {
    if (in.record == nullptr || in.lookup == nullptr) return fail(kEvalNoRecord);
    where_column col{};
    if (in.lookup(in.context, leaf, &col) < 0) return fail(kEvalBadNode);
    cell c;
    if (col.type == 2) {
      c.kind = 2;
      c.text = reinterpret_cast<const char*>(in.record + col.offset);
      c.len = col.length;
      return c;
    }
    if (col.length < 3 || col.length > 8) return fail(kEvalBadNode);
    uint8_t bytes[8] = {0};
    std::memcpy(bytes + (8 - col.length), in.record + col.offset, static_cast<size_t>(col.length));
    std::memcpy(&c.num, bytes, 8);
    return c;
  }

  cell leaf(const node* n) {
    switch (n->kind) {
      case kLITN:
        return number(lit_number(n));
      case kLITC: {
        cell c;
        c.kind = 2;
        c.text = lit_text(n, &c.len);
        if (c.text == nullptr) c.text = "";
        if (c.len < 0) return fail(kEvalBadNode);
        return c;
      }
      case kNAME:
      case kSYM:
        return column(n);
      case kNULL:
        return missing();
      default:
        return fail(kEvalUnknownKind);
    }
  }

  cell arg(const node* n, int32_t i, int depth) {
    const node* c = child_at(n, i);
    if (c == nullptr) return fail(kEvalBadNode);
    return eval(c, depth + 1);
  }

  // Row values (CMPS): pairs compared in order up to the first that is not equal;
  // 0 when the rows differ in width or a pair cannot be compared.
  int32_t compare_rows(const node* a, const node* b, int depth) {
    if (a->kind != kCMPS || b->kind != kCMPS || nchildren(a) != nchildren(b)) return 0;
    int32_t r = 2;
    for (int32_t i = 0; i < nchildren(a) && r == 2; ++i) {
      const cell x = arg(a, i, depth), y = arg(b, i, depth);
      if (rc) return 0;
      r = compare_cells(x, y);
    }
    return r;
  }

  // One element of an IN list against x.
  bool in_element(const cell& x, const node* e, int depth) {
    if (e->kind >= kRANB && e->kind <= kRANN) {
      const cell lo = arg(e, 0, depth), hi = arg(e, 1, depth);
      if (rc) return false;
      const int32_t a = compare_cells(x, lo), b = compare_cells(x, hi);
      if (a == 0 || b == 0) return false;
      const bool low_ok = (e->kind == kRANB || e->kind == kRANL) ? (a & 6) : (a & 4);
      const bool high_ok = (e->kind == kRANB || e->kind == kRANH) ? (b & 3) : (b & 1);
      return low_ok && high_ok;
    }
    const cell v = eval(e, depth + 1);
    if (rc) return false;
    return compare_cells(x, v) == 2;
  }

  cell in_list(const node* n, int depth) {
    const node* xn = child_at(n, 0);
    const node* list = child_at(n, 1);
    if (xn && xn->kind == kCMPS) {
      // (a, b) IN ((1, 2), (3, 4)): a row equal to one of the listed rows.
      if (list == nullptr || list->kind != kSET) return fail(kEvalBadNode);
      bool found = false;
      for (int32_t i = 0; i < nchildren(list) && !found && !rc; ++i)
        if (const node* e = child_at(list, i)) found = compare_rows(xn, e, depth + 1) == 2;
      if (rc) return cell{};
      return boolean(found != (n->kind == kNIN || n->kind == kTNIN));
    }
    const cell x = arg(n, 0, depth);
    if (rc) return cell{};
    if (list == nullptr) return fail(kEvalBadNode);
    bool found = false;
    if (list->kind == kSET) {
      for (int32_t i = 0; i < nchildren(list) && !found && !rc; ++i) {
        const node* e = child_at(list, i);
        if (e) found = in_element(x, e, depth + 1);
      }
    } else {
      found = in_element(x, list, depth + 1);  // a one-element list
    }
    if (rc) return cell{};
    const bool neg = n->kind == kNIN || n->kind == kTNIN;
    return boolean(found != neg);
  }

  cell between(const node* n, int depth) {
    const cell x = arg(n, 0, depth), a = arg(n, 1, depth), b = arg(n, 2, depth);
    if (rc) return cell{};
    // Bounds in either order: the smaller one is the lower bound.
    const int32_t ab = compare_cells(a, b);
    bool r = false;
    if (ab != 0) {
      const cell& lo = (ab & 4) ? b : a;
      const cell& hi = (ab & 4) ? a : b;
      const int32_t l = compare_cells(x, lo), h = compare_cells(x, hi);
      r = l != 0 && h != 0 && !(l & 1) && !(h & 4);
    }
    return boolean(r != (n->kind == kNBTW));
  }

  // The rule the statement's own LIKE keeps: an escape character in the pattern must be
  // followed by '_', '%' or itself (the planner checks a literal pattern before the
  // statement runs; a pattern read from a column is checked here, row by row).
  static bool escape_refused(const char* p, int32_t pl, char esc) {
    for (int32_t i = 0; i < pl; ++i) {
      if (p[i] != esc) continue;
      if (i + 1 >= pl || (p[i + 1] != '_' && p[i + 1] != '%' && p[i + 1] != esc)) return true;
      ++i;
    }
    return false;
  }

  // The text of a refused LIKE for the message of its code. Kept out of line: eval
  // recurses once per level of a condition, and its frame must stay small.
  [[gnu::noinline]] cell refuse_like(const char* text) {
    set_code_detail(kEvalBadArgument, text);
    return fail(kEvalBadArgument);
  }

  // Matched as the statement's LIKE matches (sqwlike), so that a condition gives the same
  // rows whether the host or the statement evaluates it. Out of line for eval's frame.
  [[gnu::noinline]] cell like(const node* n, int depth) {
    const cell t = arg(n, 0, depth), p = arg(n, 1, depth);
    if (rc) return cell{};
    if (t.kind != 2 || p.kind != 2) return fail(kEvalBadArgument);
    const char* esc = nullptr;
    char esc_char = 0;
    if (const node* e = child_at(n, 2)) {
      const cell ec = eval(e, depth + 1);
      if (rc) return cell{};
      if (ec.kind != 2 || ec.len != 1) return refuse_like("The ESCAPE character of LIKE must be one character.");
      esc_char = ec.text[0];
      esc = &esc_char;
      if (escape_refused(p.text, p.len, esc_char))
        return refuse_like("The ESCAPE character must be followed by _, % or itself in the LIKE pattern.");
    }
    const bool m = sqwlike(t.text, t.len, p.text, p.len, 2, nullptr, esc) != 0;
    return boolean(m != (n->kind == kNLKE));
  }

  cell contains(const node* n, int depth) {
    const cell a = arg(n, 0, depth), b = arg(n, 1, depth);
    if (rc) return cell{};
    if (a.kind != 2 || b.kind != 2) return fail(kEvalBadArgument);
    int32_t bl = b.len;
    while (bl > 0 && b.text[bl - 1] == ' ') --bl;
    bool found = bl == 0;
    for (int32_t i = 0; !found && i + bl <= a.len; ++i) found = std::memcmp(a.text + i, b.text, static_cast<size_t>(bl)) == 0;
    return boolean(found != (n->kind == kNCON));
  }

  cell arithmetic(const node* n, int depth) {
    const int32_t k = nchildren(n);
    if (k < 1) return fail(kEvalBadNode);
    if (n->kind == kAPOW) {
      // Right-associative: a ** b ** c = a ** (b ** c).
      cell r = arg(n, k - 1, depth);
      for (int32_t i = k - 2; i >= 0 && !rc; --i) {
        const cell b = arg(n, i, depth);
        if (rc) break;
        if (b.kind != 1 || r.kind != 1) return fail(kEvalBadArgument);
        if (is_missing(b.num) || is_missing(r.num)) {
          r = missing();
          continue;
        }
        // The power routine of compiled and interpreted expressions, so that a folded
        // power gives their value; a result past the largest number goes on as an
        // infinity (a power of it may still be 0) and is noted at the end.
        int32_t error = 0;
        const double v = zpower(b.num, r.num, &error);
        r = error == 1 ? number(HUGE_VAL) : error != 0 ? missing() : number(v);
      }
      return r.kind == 1 && !is_missing(r.num) && !std::isfinite(r.num) ? overflowed(n) : r;
    }
    cell acc = arg(n, 0, depth);
    if (rc) return cell{};
    if (acc.kind != 1) return fail(kEvalBadArgument);
    if (n->kind == kANEG || n->kind == kAPOS) {
      if (is_missing(acc.num) || n->kind == kAPOS) return acc;
      return number(-acc.num);
    }
    bool miss = is_missing(acc.num);
    double v = acc.num;
    for (int32_t i = 1; i < k; ++i) {
      const cell b = arg(n, i, depth);
      if (rc) return cell{};
      if (b.kind != 1) return fail(kEvalBadArgument);
      if (miss || is_missing(b.num)) {
        miss = true;
        continue;
      }
      switch (n->kind) {
        case kAADD: v += b.num; break;
        case kASUB: v -= b.num; break;
        case kAMUL: v *= b.num; break;
        default:
          if (b.num == 0) {  // division by 0 gives missing, noted once per division
            miss = true;
            auto* div = const_cast<node*>(n);
            if (!(div->flags2 & NF2_DIVISION_NOTED)) {
              div->flags2 |= NF2_DIVISION_NOTED;
              log_write("NOTE: A division by zero gave a missing value.");
            }
          } else {
            v /= b.num;
          }
      }
    }
    if (miss) return missing();
    if (!std::isfinite(v)) return overflowed(n);
    return number(v);
  }

  // A function that found an argument invalid (or had something to say) is noted once
  // per call, with the texts compiled and interpreted calls use.
  [[gnu::noinline]] void note_call(const node* n, const std::string& name, int32_t code) {
    auto* call = const_cast<node*>(n);
    if (!(call->flags2 & NF2_FUNCTION_NOTED)) {
      call->flags2 |= NF2_FUNCTION_NOTED;
      const int32_t length = static_cast<int32_t>(name.size());
      if (code == kFnNote) log_write(format_text(message_text(375, 531), length, name.c_str()));
      else if (code >= kFnBadArgument)
        log_write(format_text(message_text(375, 533), bad_argument_number(code), length, name.c_str()));
    }
  }

  // A result past the largest number is missing, noted once per operator as a compiled
  // or interpreted expression notes it, never an infinity. Kept out of line: it would
  // otherwise widen the frames that recur once per level of a deep condition.
  [[gnu::noinline]] cell overflowed(const node* n) {
    auto* op = const_cast<node*>(n);
    if (!(op->flags2 & NF2_OVERFLOW_NOTED)) {
      op->flags2 |= NF2_OVERFLOW_NOTED;
      log_write("NOTE: An arithmetic result past the largest number gave a missing value.");
    }
    return missing();
  }

  cell concat(const node* n, int depth) {
    std::string s;
    for (int32_t i = 0; i < nchildren(n); ++i) {
      const cell c = arg(n, i, depth);
      if (rc) return cell{};
      if (c.kind != 2) return fail(kEvalBadArgument);
      s.append(c.text, static_cast<size_t>(c.len));
    }
    return text(std::move(s));
  }

  cell case_expr(const node* n, int depth) {
    const node* operand = child_at(n, 0);
    cell op;
    if (operand) {
      op = eval(operand, depth + 1);
      if (rc) return cell{};
    }
    for (int32_t i = 1; i < nchildren(n); ++i) {
      const node* w = child_at(n, i);
      if (w == nullptr || w->kind != kWHEN) return fail(kEvalBadNode);
      const node* cond = child_at(w, 0);
      bool match = cond == nullptr;  // the ELSE branch
      if (!match) {
        const cell c = eval(cond, depth + 2);
        if (rc) return cell{};
        match = operand ? compare_cells(op, c) == 2 : truth(c);
      }
      if (match) return arg(w, 1, depth + 1);
    }
    if (n->type > 0) return text(std::string());
    return missing();
  }

  cell coalesce(const node* n, int depth) {
    cell c = missing();
    for (int32_t i = 0; i < nchildren(n); ++i) {
      c = arg(n, i, depth);
      if (rc) return cell{};
      if (c.kind == 2 ? !blank(c.text, c.len) : !is_missing(c.num)) return c;
    }
    return c;
  }

  // Host functions by name (after conversion to the evaluator's form: child 0 a FUNC
  // leaf with the name, the arguments after it).
  cell function(const node* n, int depth) {
    const node* f = child_at(n, 0);
    if (f == nullptr) return fail(kEvalBadNode);
    // A call whose name is one of the special forms: its arguments follow the form.
    if (f->kind == kFSUB) return substr(n, 1, depth);
    if (f->kind == kTRL || f->kind == kLEAD || f->kind == kBOTH) return trim(n, f->kind, 1, depth);
    int32_t nl = 0;
    const char* name = nullptr;
    if (f->kind == kSYM) {
      // Before conversion the call names its function through an F symbol.
      const sql_symbol* sym = leaf_symbol(f);
      if (sym) {
        name = sym->name;
        nl = sym->name_length;
      }
    } else if (f->kind == kFUNC || f->kind == kFNAM) {
      name = name_text(f, &nl);
    }
    if (name == nullptr || nl <= 0 || nl > 32) return fail(kEvalUnknownKind);
    if (f->kind == kFUNC && fclass_is_format(as_func(f)->function_class)) return formatted(n, as_func(f), depth);
    char up[33];
    for (int32_t i = 0; i < nl; ++i) up[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    while (nl > 0 && up[nl - 1] == ' ') --nl;
    up[nl] = '\0';
    const int32_t argc = nchildren(n) - 1;
    cell a[2];
    for (int32_t i = 0; i < argc && i < 2; ++i) {
      a[i] = arg(n, i + 1, depth);
      if (rc) return cell{};
    }
    const std::string fn(up);
    auto num1 = [&](double (*op)(double)) -> cell {
      if (argc != 1 || a[0].kind != 1) return fail(kEvalBadArgument);
      if (is_missing(a[0].num)) return missing();
      const double v = op(a[0].num);
      return std::isfinite(v) ? number(v) : missing();
    };
    if (fn == "ABS") return num1([](double x) { return std::fabs(x); });
    if (fn == "INT") return num1([](double x) { return std::trunc(x); });
    if (fn == "FLOOR") return num1([](double x) { return std::floor(x); });
    if (fn == "CEIL") return num1([](double x) { return std::ceil(x); });
    if (fn == "SQRT") {
      if (argc == 1 && a[0].kind == 1 && !is_missing(a[0].num) && a[0].num < 0) {
        note_call(n, fn, kFnBadArgument);
        return missing();
      }
      return num1([](double x) { return std::sqrt(x); });
    }
    if (fn == "MOD") {
      if (argc != 2 || a[0].kind != 1 || a[1].kind != 1) return fail(kEvalBadArgument);
      if (is_missing(a[0].num) || is_missing(a[1].num)) return missing();
      if (a[1].num == 0) {  // a zero divisor is an invalid second argument, as the library says
        note_call(n, fn, kFnBadArgument + 2);
        return missing();
      }
      return number(std::fmod(a[0].num, a[1].num));
    }
    if (fn == "UPCASE" || fn == "LOWCASE") {
      if (argc != 1 || a[0].kind != 2) return fail(kEvalBadArgument);
      std::string s(a[0].text, static_cast<size_t>(a[0].len));
      for (char& ch : s)
        ch = static_cast<char>(fn == "UPCASE" ? std::toupper(static_cast<unsigned char>(ch))
                                              : std::tolower(static_cast<unsigned char>(ch)));
      return text(std::move(s));
    }
    if (fn == "LENGTH") {
      if (argc != 1 || a[0].kind != 2) return fail(kEvalBadArgument);
      int32_t l = a[0].len;
      while (l > 0 && a[0].text[l - 1] == ' ') --l;
      return number(l == 0 ? 1 : l);
    }
    return library_call(n, fn, depth);
  }

  // PUT and INPUT of a function node: the format's handle and width travel in it; a
  // format leaf after the argument gives the width and decimals written in the call.
  cell formatted(const node* n, const leaf_func* f, int depth) {
    const cell v = arg(n, 1, depth);
    if (rc) return cell{};
    int32_t width = f->format != nullptr ? f->format->width : 0;
    int32_t decimals = f->format != nullptr ? f->format->decimals : 0;
    const node* written = child_at(n, 2);
    if (written != nullptr && written->kind == NK_FMT) {
      if (as_fmt(written)->spec.width > 0) width = as_fmt(written)->spec.width;
      if (as_fmt(written)->spec.decimals > 0) decimals = as_fmt(written)->spec.decimals;
    }
    if (f->function_class == FCLASS_INPUTN) {
      double value = in.missing;
      int32_t length = v.kind == 2 ? v.len : 0;
      if (width > 0 && length > width) length = width;
      if (xfxin(v.kind == 2 ? v.text : "", length, decimals, f->handle, &value) < 0) return fail(kEvalBadArgument);
      return number(value);
    }
    const int32_t capacity = n->type > 0 ? n->type : width > 0 ? width : 200;
    const int32_t w = width > 0 && width < capacity ? width : capacity;
    std::string out(static_cast<size_t>(w), ' ');
    // A PUT whose format could not be found (said when it was typed) gives blanks.
    if (f->handle == nullptr && f->function_class != FCLASS_INPUTC) return text(std::move(out));
    if (f->function_class == FCLASS_PUTN) {
      // A value the format cannot show is written as stars, as compiled code does.
      const int32_t r = xfxpn(v.kind == 1 ? v.num : in.missing, w, decimals, f->handle, out.data());
      if (r != 0 && r != 2) out.assign(static_cast<size_t>(w), '*');
      return text(std::move(out));
    }
    int32_t length = v.kind == 2 ? v.len : 0;
    if (f->function_class == FCLASS_INPUTC && width > 0 && length > width) length = width;
    const int32_t r = f->function_class == FCLASS_PUTC ? xfxpc(v.kind == 2 ? v.text : "", length, f->handle, out.data(), w)
                                                       : xfxic(v.kind == 2 ? v.text : "", length, f->handle, out.data(), w);
    if (r < 0) return fail(kEvalBadArgument);
    return text(std::move(out));
  }

  // Any other function of the host's library, called as compiled code calls it: a
  // condition pushed into a table scan may name any of them.
  cell library_call(const node* n, const std::string& name, int depth) {
    function_descriptor d{};
    void* handle = nullptr;
    if (fn::lookup(name, &d, &handle) != 0 || (d.flags & 0x10001) != 0) return fail(kEvalUnknownKind);
    const int32_t slots = nchildren(n);
    std::vector<unsigned char> block(fn_args_size(slots), 0);
    auto* a = reinterpret_cast<fn_args*>(block.data());
    a->environment = task();
    a->one = 1;
    a->seventy_two = 72;
    a->count = slots;
    std::deque<double> numbers;
    std::deque<fn_text> texts_in;
    for (int32_t i = 1; i < slots; ++i) {
      const cell c = arg(n, i, depth);
      if (rc) return cell{};
      if (c.kind == 2) {
        texts_in.push_back(fn_text{static_cast<uint16_t>(c.len), static_cast<uint16_t>(c.len), const_cast<char*>(c.text)});
        a->slot[i].code = 2;
        a->slot[i].value = &texts_in.back();
      } else {
        numbers.push_back(c.num);
        a->slot[i].code = 1;
        a->slot[i].value = &numbers.back();
      }
    }
    if ((d.flags & kFnCharacter) == 0) {
      double v = in.missing;
      const int32_t code = xfxfn(task(), handle, a, &v);
      if (code < 0) return fail(kEvalBadArgument);
      if (code > 0) note_call(n, name, code);
      return number(v);
    }
    // The typed call's length when it has one, else the length the library gives.
    int32_t capacity = n->type > 0 ? n->type : (d.flags & kFnLength1) ? 1 : (d.flags & kFnLength20) ? 20
                       : (d.flags & kFnLength200) ? 200 : 32767;
    if (n->type <= 0 && (d.flags & kFnLengthArg1) != 0 && slots > 1 && a->slot[1].code == 2)
      capacity = static_cast<const fn_text*>(a->slot[1].value)->length;
    std::string out(static_cast<size_t>(capacity), ' ');
    fn_text result{static_cast<uint16_t>(capacity), static_cast<uint16_t>(capacity), out.data()};
    const int32_t code = xfxfn(task(), handle, a, &result);
    if (code < 0) return fail(kEvalBadArgument);
    if (code > 0) note_call(n, name, code);
    out.resize(result.length <= capacity ? result.length : static_cast<size_t>(capacity));
    return text(std::move(out));
  }

  // SUBSTR (text, start [, length]), positions from 1; a missing start or length gives
  // an empty text, as does a start past the end.
  cell substr(const node* n, int32_t first, int depth) {
    const int32_t k = nchildren(n) - first;
    if (k < 2 || k > 3) return fail(kEvalBadNode);
    const cell t = arg(n, first, depth), st = arg(n, first + 1, depth);
    cell ln;
    if (k == 3) ln = arg(n, first + 2, depth);
    if (rc) return cell{};
    if (t.kind != 2 || st.kind != 1 || (k == 3 && ln.kind != 1)) return fail(kEvalBadArgument);
    if (is_missing(st.num) || (k == 3 && is_missing(ln.num))) return text(std::string());
    if (st.num > 2147483647.0 || (k == 3 && ln.num > 2147483647.0)) return fail(kEvalBadArgument);
    const double start = std::trunc(st.num);
    double end = k == 3 ? std::trunc(start + ln.num) : static_cast<double>(t.len) + 1;
    if (k == 3 && end < start) return fail(kEvalBadArgument);
    const double from = start < 1 ? 1 : start;
    if (end > t.len + 1.0) end = t.len + 1.0;
    if (from > t.len || end <= from) return text(std::string());
    return text(std::string(t.text + static_cast<int64_t>(from) - 1, static_cast<size_t>(end - from)));
  }

  // TRIM trailing (TRL), leading (LEAD) or both (BOTH) of blanks or of one character.
  cell trim(const node* n, uint16_t how, int32_t first, int depth) {
    const int32_t k = nchildren(n) - first;
    if (k < 1 || k > 2) return fail(kEvalBadNode);
    const cell t = arg(n, first, depth);
    char what = ' ';
    if (k == 2) {
      const cell c = arg(n, first + 1, depth);
      if (rc) return cell{};
      if (c.kind != 2) return fail(kEvalBadArgument);
      if (c.len == 0) return text(std::string());
      if (c.len != 1) return fail(kEvalBadArgument);
      what = c.text[0];
    }
    if (rc) return cell{};
    if (t.kind != 2) return fail(kEvalBadArgument);
    int32_t a = 0, b = t.len;
    if (how != kTRL)
      while (a < b && t.text[a] == what) ++a;
    if (how != kLEAD)
      while (b > a && t.text[b - 1] == what) --b;
    return text(std::string(t.text + a, static_cast<size_t>(b - a)));
  }

  cell eval(const node* n, int depth) {
    if (rc) return cell{};
    if (depth > kMaxDepth) return fail(kEvalTooDeep);
    if (n == nullptr) return missing();
    if (is_leaf(n)) return leaf(n);
    const uint16_t k = n->kind;
    if (k == kLAND || k == kLOR) {
      // Short circuit; empty slots are skipped.
      for (int32_t i = 0; i < nchildren(n); ++i) {
        const node* c = child_at(n, i);
        if (c == nullptr) continue;
        const cell v = eval(c, depth + 1);
        if (rc) return cell{};
        if (k == kLAND && !truth(v)) return boolean(false);
        if (k == kLOR && truth(v)) return boolean(true);
      }
      return boolean(k == kLAND);
    }
    if (k == kLNOT) {
      const cell v = arg(n, 0, depth);
      if (rc) return cell{};
      return boolean(!truth(v));
    }
    if ((k >= kCEQ && k <= kCGE) || (k >= kCTEQ && k <= kCTGE)) {
      if (nchildren(n) != 2) return fail(kEvalBadNode);
      const node* left = child_at(n, 0);
      if (left && left->kind == kCMPS && k <= kCGE) {
        const node* right = child_at(n, 1);
        const int32_t r = right ? compare_rows(left, right, depth + 1) : 0;
        if (rc) return cell{};
        if (r == 0) return fail(kEvalBadArgument);
        return boolean((r & mask_of(k)) != 0);
      }
      cell a = arg(n, 0, depth), b = arg(n, 1, depth);
      if (rc) return cell{};
      if (k >= kCTEQ) {
        if (a.kind != 2 || b.kind != 2) return fail(kEvalBadArgument);
        // Truncated: strip trailing blanks, compare the shorter length; an empty text
        // is less than a non-empty one.
        while (a.len > 0 && a.text[a.len - 1] == ' ') --a.len;
        while (b.len > 0 && b.text[b.len - 1] == ' ') --b.len;
        int32_t r;
        if (a.len == 0 || b.len == 0) {
          r = a.len == b.len ? 2 : a.len == 0 ? 1 : 4;
        } else {
          const int32_t m = a.len < b.len ? a.len : b.len;
          const int c = std::memcmp(a.text, b.text, static_cast<size_t>(m));
          r = c < 0 ? 1 : c > 0 ? 4 : 2;
        }
        return boolean((r & mask_of(k)) != 0);
      }
      return boolean((compare_cells(a, b) & mask_of(k)) != 0);
    }
    switch (k) {
      case kIN: case kNIN: case kTIN: case kTNIN:
        return in_list(n, depth);
      case kBETW: case kNBTW:
        return between(n, depth);
      case kLIKE: case kNLKE:
        return like(n, depth);
      case kCONT: case kNCON:
        return contains(n, depth);
      case NK_SDX: case NK_NSDX: {
        const cell a = arg(n, 0, depth), b = arg(n, 1, depth);
        if (rc) return cell{};
        if (a.kind != 2 || b.kind != 2) return fail(kEvalBadArgument);
        return boolean((sqwsndx(a.text, a.len, b.text, b.len) != 0) == (k == NK_SDX));
      }
      case kISNL: case kNTNL: {
        bool all_missing = true;
        for (int32_t i = 0; i < nchildren(n); ++i) {
          const cell v = arg(n, i, depth);
          if (rc) return cell{};
          const bool m = v.kind == 2 ? blank(v.text, v.len) : is_missing(v.num);
          if (!m) all_missing = false;
        }
        return boolean(all_missing == (k == kISNL));
      }
      case kAADD: case kASUB: case kAMUL: case kADIV: case kANEG: case kAPOW: case kAPOS:
        return arithmetic(n, depth);
      case kCONC:
        return concat(n, depth);
      case kMIN: case kMAX: {
        const cell a = arg(n, 0, depth), b = arg(n, 1, depth);
        if (rc) return cell{};
        const int32_t c = compare_cells(a, b);
        if (c == 0) return fail(kEvalBadArgument);
        return (k == kMIN) == ((c & 1) != 0) ? a : b;
      }
      case kCASE:
        return case_expr(n, depth);
      case kFCOA:
        return coalesce(n, depth);
      case kFLST:
        return function(n, depth);
      case kFSUB:
        return substr(n, 0, depth);
      case kTRL: case kLEAD: case kBOTH:
        return trim(n, n->kind, 0, depth);
      default:
        return fail(kEvalUnknownKind);
    }
  }
};

thread_local std::deque<std::string> g_last_texts;  // keeps the last character result alive

}  // namespace

eval_result evaluate(const eval_input& in) {
  evaluator ev{in, {}, 0};
  const cell c = ev.eval(in.tree, 0);
  eval_result r{};
  r.rc = ev.rc;
  if (r.rc) return r;
  r.kind = c.kind;
  r.num = c.num;
  r.truth = truth(c);
  if (c.kind == 2) {
    g_last_texts.clear();
    g_last_texts.emplace_back(c.text, static_cast<size_t>(c.len));
    r.text = g_last_texts.back().data();
    r.len = c.len;
  }
  return r;
}

namespace {

// The work area is a zeroed node that receives the value as a literal (LITN of type
// -8, or LITC of the text's length); it may be null when only the truth is wanted.
// Without a table (constant folding, trial evaluation) an error unwinds to the task's
// recovery point, which those callers arm; against a table it is returned as a negative
// code, because the table services call from frames that must not be jumped over.
int32_t h_sqweval(sql_node* tree, ds::handle* table, sql_node* work) {
  // The WHERE installed in the table: its program, with every column already bound.
  if (table != nullptr && work == nullptr)
    if (const where_program* p = installed_where(tree, table)) return where_test(p, table->record);
  eval_input in{tree, nullptr, nullptr, nullptr, global()->std_missing};
  if (table != nullptr) {
    in.lookup = &table_column;
    in.context = table;
    in.record = table->record;
  }
  const eval_result r = evaluate(in);
  int32_t rc = r.rc;
  if (rc == 0 && work != nullptr) rc = store_literal(work, r);
  if (rc == 0) return r.truth ? 1 : 0;
  if (table != nullptr) return rc;
  log_write("ERROR: The WHERE or constant expression could not be evaluated.");
  host_task* t = task();
  if (t && t->recovery) std::longjmp(*t->recovery, 1);
  return 0;
}

registrar r([] { QEN_PROVIDE(sqweval, &h_sqweval); });

}  // namespace
}  // namespace qen::host::sqlsvc
