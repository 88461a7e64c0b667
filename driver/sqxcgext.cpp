// Routines that compiled code calls for what it does not do inline: string containment,
// the sounds-like test, LIKE pattern matching with the node's kept pattern, powers, and
// the report of a library function's code.
// Character arguments arrive as character descriptors; routines read the current length.
#include <cstring>

#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "driver/sqxinterp.h"
#include "host/abi/m275_match.h"
#include "host/abi/m346_codegen.h"
#include "records/sql_node.h"
#include "runtime/wzstsrch.h"
#include "runtime/zpower.h"

int32_t contains(const cg_chardesc* text, const cg_chardesc* searched) {
  if (searched->current == 0) return 1;
  return wzstndx(text->text, text->current, searched->text, searched->current) > 0 ? 1 : 0;
}

int32_t soundslik(const cg_chardesc* a, const cg_chardesc* b) {
  return sqwsndx(a->text, a->current, b->text, b->current) != 0 ? 1 : 0;
}

int32_t likepat(sql_node* like, const cg_chardesc* text, const cg_chardesc* pattern, const cg_chardesc* escape) {
  auto* w = static_cast<like_work*>(sqlgetx(like));
  if (w == nullptr) return 0;
  int32_t changed = 1;
  if (w->literal == 0) {
    const bool same = w->pattern != nullptr && w->pattern_length == pattern->current &&
                      std::memcmp(w->pattern, pattern->text, pattern->current) == 0;
    if (!same) {
      if (w->pattern == nullptr || w->pattern_capacity < pattern->current) return 0;
      std::memcpy(w->pattern, pattern->text, pattern->current);
      w->pattern_length = pattern->current;
      changed = 2;
    }
  }
  return sqwlike(text->text, text->current, w->pattern, w->pattern_length, changed, &w->state,
                 like->count == 3 && escape != nullptr ? escape->text : nullptr);
}

void pow_xyr(double x, double y, double* result) {
  if (missing_order(x) != 0 || missing_order(y) != 0) {
    *result = standard_missing();
    return;
  }
  int32_t error = 0;
  *result = zpower(x, y, &error);
  if (error != 0) *result = standard_missing();
}

// A library function's nonzero code, reported as the interpreter reports it: -3 ends the
// routine, 0 goes on with the function's result.
int32_t func_rc(int32_t code, sql_symbol* function, void*) { return interp::function_code(function, code); }
