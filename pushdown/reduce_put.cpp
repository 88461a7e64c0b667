// Folding PUT over a literal (`reduce_put`): PUT(5, grade.) or PUT('abc', $3.) is
// formatted once while the call is typed and becomes a character literal, so that the
// comparison around it is a comparison of literals.
#include <cstring>
#include <string>

#include "records/sqlgcb.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m477_sqx.h"
#include "pushdown/put_rewrite.h"
#include "pushdown/reduce_put.h"
#include "records/sql_node.h"
#include "runtime/wzstcmp.h"

// Returns 1 when the call became a literal. Each test that fails returns 0 before the node is
// touched, so the call then stays as typed.
int32_t reduce_put(SQLGCB* gcb, sql_node* call) {
  if (call == nullptr || call->kind != NK_FLST || call->count < 3 || sqlReducePut(gcb) == REDUCE_NONE) return 0;
  sql_node* leaf = node_child(call, 0);
  sql_node* argument = node_child(call, 1);
  if (leaf == nullptr || leaf->kind != NK_SYM || argument == nullptr) return 0;
  sql_symbol* s = as_sym(leaf)->symbol;
  if (s == nullptr || s->kind != SYMK_F || !wzsteqn(s->name, s->name_length, "PUT", 3) || s->word3 == nullptr)
    return 0;
  // The literal must match the call's class: a number with PUTN, text with PUTC. A mixed pair is
  // not folded.
  if ((argument->kind != NK_LITN || s->symbol_class != FCLASS_PUTN) &&
      (argument->kind != NK_LITC || s->symbol_class != FCLASS_PUTC))
    return 0;
  const int32_t width = call->type > 0 ? call->type : 0;
  if (width <= 0) return 0;
  std::string buffer(static_cast<size_t>(width), ' ');
  char_descriptor result{static_cast<uint16_t>(width), static_cast<uint16_t>(width), buffer.data()};
  int32_t rc;
  if (argument->kind == NK_LITN) {
    rc = sqxputn(call, s, nullptr, as_litn(argument)->value, &result);
  } else {
    char_descriptor text{static_cast<uint16_t>(leaf_text_length(argument)),
                         static_cast<uint16_t>(leaf_text_length(argument)), const_cast<char*>(leaf_text_of(argument))};
    rc = sqxputc(call, s, &text, &result);
  }
  // The formatted text sits in the local buffer, so a failure here still leaves the call whole.
  if (rc != 0) return 0;
  // An empty result is kept as one byte, since the length also becomes the type and 0 would mean
  // untyped.
  const int32_t n = result.current_length > 0 ? result.current_length : 1;
  // This frees the name leaf and the argument; neither may be used below.
  put_rewrite::become_leaf(gcb, call, NK_LITC);
  leaf_text* t = as_text(call);
  // The strict comparison leaves a spare byte after inline text, as n + 1 does for allocated text.
  char* place = n < kLeafInlineText ? t->inline_text : static_cast<char*>(sqlmem(gcb, n + 1, 2));
  std::memcpy(place, buffer.data(), static_cast<size_t>(n));
  t->text = place;
  t->length = static_cast<int16_t>(n);
  // The type shrinks from the call's width to the actual length: width 8 with a result of 3 bytes
  // gives type 3.
  call->type = static_cast<int16_t>(n);
  call->flags |= NF_FOLDED;
  return 1;
}
