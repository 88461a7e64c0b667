// Routines that compiled code calls for what it does not do inline: string containment,
// the sounds-like test, LIKE pattern matching with the node's kept pattern, powers, and
// the report of a library function's code, and the call of a character function, PUT or
// INPUT.
// Character arguments arrive as character descriptors; routines read the current length.
#include <cmath>
#include <cstring>

#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "driver/sqxinterp.h"
#include "host/abi/m275_match.h"
#include "host/abi/m346_codegen.h"
#include "records/global.h"
#include "records/sql_node.h"
#include "records/sqxcg.h"
#include "runtime/wzstsrch.h"
#include "runtime/zpower.h"

int32_t contains(const cg_chardesc* text, const cg_chardesc* searched) {
  if (searched->current == 0) return 1;
  return wzstndx(text->text, text->current, searched->text, searched->current) > 0 ? 1 : 0;
}

int32_t soundslik(const cg_chardesc* a, const cg_chardesc* b) {
  return sqwsndx(a->text, a->current, b->text, b->current) != 0 ? 1 : 0;
}

// 1 when the text matches, 0 when not; with an escape operand the interpreter's checks
// of the escape and of the pattern come first, and a failed one is reported and gives -3
// (compiled code then ends the routine, as the interpreted clause ends).
int32_t likepat(sql_node* like, const cg_chardesc* text, const cg_chardesc* pattern, const cg_chardesc* escape) {
  SQLGCB* gcb = qen::binding::g_global->current_unit != nullptr
                    ? static_cast<SQXCGstr*>(qen::binding::g_global->current_unit)->gcb
                    : nullptr;
  const bool escaped = like->count == 3 && escape != nullptr;
  if (escaped && interp::like_escape_refused(escape->text, escape->current, pattern->text, pattern->current))
    return QX_ERROR;
  return interp::match_like(gcb, like, text->text, text->current, pattern->text, pattern->current,
                            escaped ? escape->text : nullptr) != 0
             ? 1
             : 0;
}

void pow_xyr(double x, double y, double* result) {
  if (missing_order(x) != 0 || missing_order(y) != 0) {
    *result = standard_missing();
    return;
  }
  int32_t error = 0;
  *result = zpower(x, y, &error);
  // A result past the largest number stays an infinity here, so that the checked
  // multiply after the last power notes it; other failures are missing.
  if (error == 1) *result = HUGE_VAL;
  else if (error != 0) *result = standard_missing();
}

// A library function's nonzero code, reported as the interpreter reports it: -3 ends the
// routine, 0 goes on with the function's result.
int32_t func_rc(int32_t code, sql_symbol* function, void*) { return interp::function_code(function, code); }

// A character function, PUT or INPUT called from compiled code with its operands loaded
// into value cells: the interpreter's function call makes the result, which goes into the
// call's value item (a double, or a text blank padded to its declared length). The
// interpreter's code comes back: -3 ends the routine after the function said why.
int32_t func_call(sql_node* call, value_cell* cells, void* result) {
  auto* u = static_cast<SQXCGstr*>(qen::binding::g_global->current_unit);
  sql_node* name = sqwget(call, 0);
  const sql_symbol* f = name != nullptr && name->kind == NK_SYM ? as_sym(name)->symbol : nullptr;
  const uint32_t cls = f != nullptr ? f->symbol_class : 0;
  const bool format = cls == FCLASS_PUTN || cls == FCLASS_PUTC || cls == FCLASS_INPUTN || cls == FCLASS_INPUTC;
  value_cell out{};
  const int32_t rc = interp::execfunc(u->gcb, call, cells, format ? 1 : call->count - 1, &out);
  if (rc != 0) return rc;
  if (call->type <= 0) {
    *static_cast<double*>(result) = out.kind == VC_NUMBER ? out.number : standard_missing();
    return 0;
  }
  auto* d = static_cast<cg_chardesc*>(result);
  const int32_t n = out.kind == VC_CHAR ? (out.length < d->declared ? out.length : d->declared) : 0;
  if (n > 0) std::memmove(d->text, out.text, static_cast<size_t>(n));
  d->current = static_cast<uint16_t>(n);
  return 0;
}
