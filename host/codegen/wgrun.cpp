// The direct-threaded interpreter of a bound code stream: every operation holds the
// address of its handler, and each handler ends by jumping to the next operation's.
// Numbers follow the system's missing-value rules: an operand that is missing makes an
// arithmetic result missing, and missing values order below every number, by their code.
// Math errors are found by tests on the operands and the result, never by a trap: a
// division by zero or a result past the largest number is handed to the stream's
// math-error handler, which supplies the result (the missing value when there is none).
#include <cmath>
#include <cstring>
#include <string>

#include "host/abi/m000_kernel.h"
#include "host/abi/m038_functions.h"
#include "host/datetime/calendar.h"
#include "host/functions/library.h"
#include "host/codegen/cgprog.h"
#include "host/kernel/kernel.h"
#include "records/value_cell.h"
#include "runtime/wzstcmp.h"

namespace qen::host::cg {
namespace {

inline char* at(const ref& r) { return r.ind ? *reinterpret_cast<char**>(r.p) + r.off : r.p; }
inline double num(const ref& r) {
  double d;
  std::memcpy(&d, at(r), sizeof d);
  return d;
}
inline void set_num(const ref& r, double d) { std::memcpy(at(r), &d, sizeof d); }
inline int32_t int_of(const ref& r) {
  int32_t v;
  std::memcpy(&v, at(r), sizeof v);
  return v;
}
inline void set_int(const ref& r, int32_t v) { std::memcpy(at(r), &v, sizeof v); }
inline char* pointer_word(const ref& r) {
  char* v;
  std::memcpy(&v, r.p, sizeof v);
  return v;
}
inline void set_pointer(const ref& r, const void* v) { std::memcpy(at(r), &v, sizeof v); }
inline cg_chardesc* desc(const ref& r) { return reinterpret_cast<cg_chardesc*>(at(r)); }

inline bool missing(double d) { return missing_order(d) != 0; }
inline bool truth(double d) { return !(missing(d) || d == 0); }

// less 1, equal 2, greater 4, as the missing-aware comparison of the interpreter.
inline int32_t order(double a, double b) {
  const int32_t ma = missing_order(a), mb = missing_order(b);
  if (ma != 0 || mb != 0) {
    if (ma == 0) return 4;
    if (mb == 0) return 1;
    return ma < mb ? 1 : ma > mb ? 4 : 2;
  }
  return a < b ? 1 : a > b ? 4 : 2;
}
inline int32_t text_order(const cg_chardesc* a, const cg_chardesc* b) {
  const int32_t r = wzstcom(a->text, a->current, b->text, b->current);
  return r < 0 ? 1 : r > 0 ? 4 : 2;
}

double standard_missing_value() { return global()->std_missing; }

// A character value into a character item: cut to its declared length; a fixed target
// is padded with blanks, any other keeps the length it received.
void move_text(const cg_chardesc* from, cg_chardesc* to, bool fixed) {
  int32_t n = from->current < to->declared ? from->current : to->declared;
  if (n > 0 && to->text != from->text) std::memmove(to->text, from->text, static_cast<size_t>(n));
  if (fixed) {
    if (to->declared > n) std::memset(to->text + n, ' ', static_cast<size_t>(to->declared - n));
    to->current = to->declared;
  } else {
    to->current = static_cast<uint16_t>(n);
  }
}

void concat(const cg_chardesc* a, const cg_chardesc* b, cg_chardesc* to, bool fixed) {
  std::string t(a->text, a->current);
  t.append(b->text, b->current);
  cg_chardesc joined{static_cast<uint16_t>(t.size() > 65535 ? 65535 : t.size()), 0, 0, t.data()};
  joined.current = joined.declared;
  move_text(&joined, to, fixed);
}

double read_numeric(const char* at, int64_t length) {
  double d;
  if (length == 8) {
    std::memcpy(&d, at, 8);
  } else {
    wzrftrc(at, static_cast<int32_t>(length), &d);
  }
  return d;
}
void store_numeric(double d, char* at, int64_t length) {
  if (length == 8) std::memcpy(at, &d, 8);
  else wzcftrc(d, static_cast<int32_t>(length), at);
}

// The remainder of x by y (y not 0) as fmod gives it; whole numbers that fit 53 bits,
// the common case, are divided as integers, which gives the same exact result.
double remainder_of(double x, double y) {
  constexpr double kWhole = 9007199254740992.0;  // 2**53
  if (std::fabs(x) < kWhole && std::fabs(y) < kWhole) {
    const auto ix = static_cast<int64_t>(x), iy = static_cast<int64_t>(y);
    if (static_cast<double>(ix) == x && static_cast<double>(iy) == y) {
      const double r = static_cast<double>(ix % iy);
      return r == 0 ? std::copysign(0.0, x) : r;
    }
  }
  return std::fmod(x, y);
}

struct run_state {
  const op* resume = nullptr;
};

// A math error: the handler's result, or the missing value. -2 from the handler resumes
// at the address it gives.
double math_error(cg_program* p, const op* o, int32_t kind, double result, run_state* rs) {
  if (p->handler == nullptr) return standard_missing_value();
  void* resume = nullptr;
  const int32_t rc = p->handler(kind, &result, o->position, &resume, 0, p->handler_argument);
  if (rc == 0) return result;
  if (rc == -2 && resume != nullptr) rs->resume = static_cast<const op*>(resume);
  return standard_missing_value();
}

using P = void*;
int32_t call(const op* o, const cg_program* p) {
  P ptr[6] = {};
  int32_t in[6] = {};
  double d[6] = {};
  int32_t np = 0, ni = 0, nd = 0;
  for (int32_t k = 0; k < o->arg_count; ++k) {
    const arg& g = p->args[static_cast<size_t>(o->first_arg + k)];
    if (g.cls == 'D') {
      d[nd++] = num(g.r);
    } else if (g.cls == 'I') {
      in[ni++] = int_of(g.r);
    } else if (g.type == CGT_ADDR && !g.by_address) {
      ptr[np++] = g.r.ind ? at(g.r) : pointer_word(g.r);
    } else {
      ptr[np++] = at(g.r);
    }
  }
  void* f = o->routine;
  switch (o->shape) {
    case 0: return reinterpret_cast<int32_t (*)(P, P, P)>(f)(ptr[0], ptr[1], ptr[2]);
    case 1: reinterpret_cast<void (*)(double, double, P)>(f)(d[0], d[1], ptr[0]); return 0;
    case 2: return reinterpret_cast<int32_t (*)(P, P)>(f)(ptr[0], ptr[1]);
    case 3: return reinterpret_cast<int32_t (*)(P, P, P, P)>(f)(ptr[0], ptr[1], ptr[2], ptr[3]);
    case 4: return reinterpret_cast<int32_t (*)(P, P, int32_t, P)>(f)(ptr[0], ptr[1], in[0], ptr[2]);
    case 5: return reinterpret_cast<int32_t (*)(P, P, P, double, P)>(f)(ptr[0], ptr[1], ptr[2], d[0], ptr[3]);
    case 6: return reinterpret_cast<int32_t (*)(P, P, P, P, P)>(f)(ptr[0], ptr[1], ptr[2], ptr[3], ptr[4]);
    case 7: return reinterpret_cast<int32_t (*)(int32_t, P, P)>(f)(in[0], ptr[0], ptr[1]);
    case 8: return reinterpret_cast<int32_t (*)(double, P)>(f)(d[0], ptr[0]);
    case 9: reinterpret_cast<void (*)(P, P, P, P)>(f)(ptr[0], ptr[1], ptr[2], ptr[3]); return 0;
    default: return 0;
  }
}

char* area_address(char* base, int32_t own, int64_t offset) {
  return (own ? base : *reinterpret_cast<char**>(base)) + offset;
}

}  // namespace

int32_t execute(cg_program* p, const op* start, const void* const** table) {
  static const void* const labels[kOpCount] = {
      &&op_end, &&op_add, &&op_sub, &&op_mul, &&op_div, &&op_neg, &&op_maxn, &&op_minn, &&op_maxc, &&op_minc,
      &&op_ismiss, &&op_call, &&op_jump, &&op_jumpvia, &&op_jfi, &&op_jfn, &&op_jti, &&op_jtn, &&op_cmpn,
      &&op_cmpc, &&op_cmpi, &&op_return, &&op_returnif, &&op_addr, &&op_movp, &&op_movi, &&op_movc, &&op_movn,
      &&op_movl, &&op_movshort, &&op_copyb, &&op_copyn, &&op_concat, &&op_mod, &&op_unary};
  if (table != nullptr) {
    *table = labels;
    return 0;
  }
  const op* o = start;
  run_state rs;
#define NEXT_OP \
  ++o;          \
  goto* o->handler
#define JUMP_TO(t) \
  o = (t);         \
  goto* o->handler
  goto* o->handler;

op_end:
  return 0;
#define ARITH(expr, divide)                                                      \
  {                                                                              \
    const double x = num(o->a), y = num(o->b);                                   \
    double r;                                                                    \
    if (missing(x) || missing(y)) {                                              \
      r = standard_missing_value();                                              \
    } else if (divide && y == 0) {                                               \
      r = math_error(p, o, 1, standard_missing_value(), &rs);                    \
    } else {                                                                     \
      r = expr;                                                                  \
      if (!std::isfinite(r)) r = math_error(p, o, 2, standard_missing_value(), &rs); \
    }                                                                            \
    set_num(o->c, r);                                                            \
    if (rs.resume != nullptr) {                                                  \
      const op* back = rs.resume;                                                \
      rs.resume = nullptr;                                                       \
      JUMP_TO(back);                                                             \
    }                                                                            \
    NEXT_OP;                                                                     \
  }
op_add: ARITH(x + y, false)
op_sub: ARITH(x - y, false)
op_mul: ARITH(x * y, false)
op_div: ARITH(x / y, true)
#undef ARITH
op_neg: {
  const double x = num(o->a);
  set_num(o->c, missing(x) ? x : -x);
  NEXT_OP;
}
op_maxn: {
  const double x = num(o->a), y = num(o->b);
  set_num(o->c, order(x, y) == 4 ? x : y);
  NEXT_OP;
}
op_minn: {
  const double x = num(o->a), y = num(o->b);
  set_num(o->c, order(x, y) != 4 ? x : y);
  NEXT_OP;
}
op_maxc: {
  const cg_chardesc *x = desc(o->a), *y = desc(o->b);
  move_text(text_order(x, y) == 4 ? x : y, desc(o->c), o->c.fixed);
  NEXT_OP;
}
op_minc: {
  const cg_chardesc *x = desc(o->a), *y = desc(o->b);
  move_text(text_order(x, y) != 4 ? x : y, desc(o->c), o->c.fixed);
  NEXT_OP;
}
op_ismiss:
  set_int(o->c, missing(num(o->a)) ? 1 : 0);
  NEXT_OP;
op_call: {
  const int32_t r = call(o, p);
  if (o->type == CGT_INT) set_int(o->c, r);
  NEXT_OP;
}
op_jump:
  JUMP_TO(o->target);
op_jumpvia: {
  const op* t;
  std::memcpy(&t, at(o->c), sizeof t);
  JUMP_TO(t);
}
op_jfi:
  if (int_of(o->a) == 0) {
    JUMP_TO(o->target);
  }
  NEXT_OP;
op_jfn:
  if (!truth(num(o->a))) {
    JUMP_TO(o->target);
  }
  NEXT_OP;
op_jti:
  if (int_of(o->a) != 0) {
    JUMP_TO(o->target);
  }
  NEXT_OP;
op_jtn:
  if (truth(num(o->a))) {
    JUMP_TO(o->target);
  }
  NEXT_OP;
op_cmpn:
  if (order(num(o->a), num(o->b)) & o->n) {
    JUMP_TO(o->target);
  }
  NEXT_OP;
op_cmpc:
  if (text_order(desc(o->a), desc(o->b)) & o->n) {
    JUMP_TO(o->target);
  }
  NEXT_OP;
op_cmpi: {
  const int32_t x = int_of(o->a), y = int_of(o->b);
  if ((x < y ? 1 : x > y ? 4 : 2) & o->n) {
    JUMP_TO(o->target);
  }
  NEXT_OP;
}
op_return:
  return static_cast<int32_t>(o->n);
op_returnif: {
  if (int_of(o->a) != 0) return int_of(o->c);
  NEXT_OP;
}
op_addr: {
  // An object's word holds the address meant (binding marks it as held); otherwise the
  // operand's own storage is meant.
  set_pointer(o->c, at(o->a) + o->n);
  NEXT_OP;
}
op_movp:
  set_pointer(o->c, pointer_word(o->a));
  NEXT_OP;
op_movi:
  set_int(o->c, int_of(o->a));
  NEXT_OP;
op_movc:
  move_text(desc(o->a), desc(o->c), o->c.fixed);
  NEXT_OP;
op_movn:
  set_num(o->c, num(o->a));
  NEXT_OP;
op_movl:
  set_pointer(o->c, o->target);
  NEXT_OP;
op_movshort:
  store_numeric(num(o->a), at(o->c), o->n);
  NEXT_OP;
op_copyb: {
  char* from = area_address(o->src_base, o->src_own, o->src_offset);
  char* to = area_address(o->dst_base, o->dst_own, o->dst_offset);
  const int64_t n = o->src_length < o->dst_length ? o->src_length : o->dst_length;
  if (n > 0) std::memmove(to, from, static_cast<size_t>(n));
  NEXT_OP;
}
op_copyn: {
  char* from = area_address(o->src_base, o->src_own, o->src_offset);
  char* to = area_address(o->dst_base, o->dst_own, o->dst_offset);
  store_numeric(read_numeric(from, o->src_length), to, o->dst_length);
  NEXT_OP;
}
op_concat:
  concat(desc(o->a), desc(o->b), desc(o->c), o->c.fixed);
  NEXT_OP;
op_mod: {
  // MOD as the library makes it: missing over a missing argument, a divisor of 0 marks
  // the argument and gives its code (the call's report follows), else the remainder
  // with the dividend's sign.
  const double x = num(o->a), y = num(o->b);
  int32_t code = 0;
  double r;
  if (cal::is_missing(x) || cal::is_missing(y)) {
    r = cal::missing();
  } else if (y == 0) {
    r = cal::missing();
    static_cast<fn_args*>(o->block)->slot[2].flags |= 0x1;
    code = kFnBadArgument + 2;
  } else {
    r = remainder_of(x, y);
  }
  set_num(o->d, r);
  set_int(o->c, code);
  if (code == 0 && o->target != nullptr) {
    JUMP_TO(o->target);
  }
  NEXT_OP;
}
op_unary: {
  // A numeric function of one argument as the library makes it: missing over a missing
  // argument; outside its domain, or where its value is not finite, the argument is
  // marked and its code given (the call's report follows) with a missing result.
  const auto* kernel = static_cast<const fn::unary_kernel*>(o->routine);
  const double x = num(o->a);
  int32_t code = 0;
  double r = cal::missing();
  if (!cal::is_missing(x)) {
    const double v = kernel->defined(x) ? kernel->value(x) : HUGE_VAL;
    if (std::isfinite(v)) {
      r = v;
    } else {
      static_cast<fn_args*>(o->block)->slot[1].flags |= 0x1;
      code = kFnBadArgument + 1;
    }
  }
  set_num(o->d, r);
  set_int(o->c, code);
  if (code == 0 && o->target != nullptr) {
    JUMP_TO(o->target);
  }
  NEXT_OP;
}
#undef NEXT_OP
#undef JUMP_TO
}

int32_t stream_entry(code_stream* s) {
  cg_program* p = s->program;
  if (p == nullptr || !p->bound || p->ops.empty()) return 0;
  return execute(p, p->ops.data(), nullptr);
}

int32_t stream_run(code_stream* s, int32_t, int32_t* result) {
  cg_program* p = s != nullptr ? s->program : nullptr;
  if (p == nullptr || !p->bound) return kCgUnbound;
  const int32_t r = execute(p, p->ops.data(), nullptr);
  if (result != nullptr) *result = r;
  return 0;
}

}  // namespace qen::host::cg
