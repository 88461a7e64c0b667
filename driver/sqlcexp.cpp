// Whether an expression is constant: literals, select items whose definition is constant,
// and operators whose operands all are; a CASE-style switch when it compares two equal
// literals.
#include <cstdlib>
#include <cstring>

#include "driver/sqxdrv.h"
#include "driver/sqxnode.h"
#include "records/sql_symbol.h"

namespace {

bool is_alias_sym(const sql_node* node) {
  if (node == nullptr || node->kind != K_SYM) return false;
  const sql_symbol* s = node_symbol(node);
  return s != nullptr && s->kind == SYMK_A;
}

// Operators that are constant when every operand is.
bool operator_kind(int32_t k) {
  return (k >= 220 && k <= 222) || (k >= 240 && k <= 256) || (k >= 260 && k <= 265) || (k >= 270 && k <= 275) ||
         (k >= 280 && k <= 286);
}

int32_t padded_equal(const char* a, int32_t la, const char* b, int32_t lb) {
  if (la < 0) la = 0;
  if (lb < 0) lb = 0;
  int32_t common = la < lb ? la : lb;
  if (common > 0 && std::memcmp(a, b, static_cast<size_t>(common)) != 0) return 0;
  for (int32_t i = common; i < la; ++i)
    if (a[i] != ' ') return 0;
  for (int32_t i = common; i < lb; ++i)
    if (b[i] != ' ') return 0;
  return 1;
}

int32_t switch_is_constant(sql_node* node) {
  if (node->count < 2) return 0;
  sql_node* a = walk_syma(node->child[0]);
  sql_node* b = walk_syma(node->child[1]);
  if (a == nullptr || b == nullptr || a->kind != b->kind) return 0;
  if (a->kind == K_LITN) return host_compare(node_number(a), node_number(b)) == 0;
  if (a->kind == K_LITC)
    return padded_equal(node_text_pointer(a), node_text_length(a), node_text_pointer(b), node_text_length(b));
  return 0;
}

}  // namespace

sql_node* walk_syma(sql_node* node) {
  // A chain longer than any statement can make would be a cycle.
  for (int32_t guard = 0; guard < 100000 && is_alias_sym(node); ++guard)
    node = static_cast<sql_node*>(node_symbol(node)->owner);
  return node;
}

int32_t sqlcexp(sql_node* node) {
  // An explicit stack, malloc-grown: nothing below can leave the routine early.
  sql_node* local[64];
  sql_node** stack = local;
  int32_t capacity = 64;
  int32_t top = 0;
  auto push = [&](sql_node* n) {
    if (top == capacity) {
      auto* grown = static_cast<sql_node**>(std::malloc(sizeof(sql_node*) * static_cast<size_t>(capacity) * 2));
      if (grown == nullptr) return false;
      std::memcpy(grown, stack, sizeof(sql_node*) * static_cast<size_t>(capacity));
      if (stack != local) std::free(stack);
      stack = grown;
      capacity *= 2;
    }
    stack[top++] = n;
    return true;
  };
  int32_t result = 1;
  int64_t visited = 0;
  push(node);
  while (top > 0 && result) {
    sql_node* n = stack[--top];
    if (n == nullptr) continue;
    int32_t k = n->kind;
    if (++visited > 10000000) {
      result = 0;  // a cycle through alias symbols
    } else if (k == K_LITN || k == K_LITC) {
      continue;
    } else if (k == K_SYM) {
      result = is_alias_sym(n) && push(static_cast<sql_node*>(node_symbol(n)->owner));
    } else if (k == K_SWIT) {
      result = switch_is_constant(n);
    } else if (!operator_kind(k)) {
      result = 0;
    } else {
      for (int32_t i = 0; i < n->count && result; ++i) result = push(sqwget(n, i));
    }
  }
  if (stack != local) std::free(stack);
  return result;
}
