// PUT calls as a reason to offer a step to the database. A PUT that the reduction left in
// a condition (a format the reduction does not tabulate, or reduction switched off) would
// make the host read every row only to throw most of them away; the database can run the
// condition when the site names, in SYS_SQL_MAPPUTTO, a database function that formats a
// value as PUT does. A select item computed by PUT is offered on the same terms. The text
// generator writes PUT through that function, or refuses the text.
#include "pushdown/put_candidates.h"

#include <strings.h>

#include "host/abi/m040_macro.h"
#include "pushdown/tree_walk.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "records/sqlgcb.h"

namespace {

constexpr int32_t kLongestFunctionName = 32;

bool named_put(const char* name, int32_t length) { return length == 3 && strncasecmp(name, "PUT", 3) == 0; }

bool holds_put(sql_node* n) {
  if (n == nullptr) return false;
  if (put_call(n)) return true;
  if (!holds_children(n)) return false;
  for (int32_t i = 0; i < n->count; ++i)
    if (holds_put(child_at(n, i))) return true;
  return false;
}

bool plain_function_name(const char* text, int32_t length) {
  if (length <= 0 || length > kLongestFunctionName) return false;
  for (int32_t i = 0; i < length; ++i) {
    const char c = text[i];
    const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    if (!alpha && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

}  // namespace

bool put_symbol(const sql_symbol* s) {
  return s != nullptr && s->kind == SYMK_F && (s->symbol_class == FCLASS_PUTN || s->symbol_class == FCLASS_PUTC) &&
         named_put(s->name, s->name_length);
}

bool put_call(const sql_node* n) {
  if (n == nullptr || n->kind != NK_FLST || n->count < 1) return false;
  const sql_node* name = n->child[0];
  if (name == nullptr) return false;
  if (name->kind == NK_FUNC || name->kind == NK_FNAM) return named_put(as_name(name)->name, as_name(name)->length);
  return put_symbol(symbol_of(name));
}

bool PUT_is_on_a_step_predicate(sql_node* step) {
  if (step == nullptr || !holds_children(step)) return false;
  if (is_step_node(step) && (holds_put(child_at(step, 2)) || holds_put(child_at(step, 3)))) return true;
  for (int32_t i = 0; i < step->count; ++i)
    if (PUT_is_on_a_step_predicate(child_at(step, i))) return true;
  return false;
}

bool refers_to_put_alias(sql_node* step) {
  if (step == nullptr) return false;
  if (step->kind == NK_SYM) return put_call(alias_definition(symbol_of(step)));
  if (!holds_children(step)) return false;
  for (int32_t i = 0; i < step->count; ++i)
    if (refers_to_put_alias(child_at(step, i))) return true;
  return false;
}

bool put_is_mapped(SQLGCB* gcb) {
  const char* value = nullptr;
  int32_t length = 0;
  if (xjsymgc(gcb->source_track, "SYS_SQL_MAPPUTTO", 16, &value, &length, 78, 0) < 0 || value == nullptr) return false;
  int32_t start = 0;
  while (length > 0 && value[length - 1] == ' ') --length;
  while (start < length && value[start] == ' ') ++start;
  const bool plain = plain_function_name(value + start, length - start);
  xjsymfr(gcb->source_track, value);
  return plain;
}
