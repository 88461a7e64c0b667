// Name resolution of the select-list pass: alias names and CALCULATED references are
// looked up in the step's symbol lists (CLST, ALST, MLST) in the order each clause asks
// for, and a name found turns into a SYM leaf of the item's symbol.
#include <cstdlib>
#include <cstring>

#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_services.h"
#include "host/abi/m197_debug.h"
#include "runtime/wzstcmp.h"
#include "records/sql_node.h"
#include "semantic/sqlslst.h"
#include "semantic/sqlsym.h"
#include "semantic/sqltrav.h"
#include "semantic/sqltree.h"
#include "semantic/sqltype.h"

namespace qen::slst {

namespace {

bool is_step(const sql_node* n) { return n != nullptr && kind_in(n->kind, NK_STLO, NK_STHI); }

// CALCULATED never names a plain column or a mere rename of one.
bool plain_column(const sql_symbol* s) {
  if (s->kind == SYMK_V || s->kind == SYMK_M) return true;
  // An A symbol is judged by its defining node: a rename with a changed length is an A symbol, yet
  // still only stands for a column.
  if (s->kind != SYMK_A) return false;
  const auto* def = static_cast<const sql_node*>(s->owner);
  if (def == nullptr || def->kind != NK_SYM || as_sym(def)->symbol == nullptr) return false;
  const uint16_t k = as_sym(def)->symbol->kind;
  return k == SYMK_V || k == SYMK_M;
}

}  // namespace

int32_t list_count(const sql_node* list) { return type_child_count(list); }

// Returns the first match, or null. A number of 0 matches by name alone; otherwise the sign is
// ignored, so -3 finds the symbol numbered 3.
sql_node* find_name(SQLGCB* gcb, const char* text, int32_t length, int32_t number, sql_node* list,
                    int32_t count, int32_t calculated) {
  const int32_t wanted = std::abs(number);
  // `count` may be smaller than the list, which is how asgn_step hides later items.
  for (int32_t i = 0; i < count && i < list_count(list); ++i) {
    sql_node* entry = type_child(list, i);
    if (entry == nullptr || entry->kind != NK_SYM) {
      xpmlog(51);
      gcb->status_flags |= SQ_ERROR;
      return nullptr;
    }
    const sql_symbol* s = as_sym(entry)->symbol;
    if (s == nullptr || !wzsteqn(s->name, s->name_length, text, length)) continue;
    if (wanted != 0 && wanted != std::abs(s->number)) continue;
    // The search goes on after a plain column, so a calculated entry of the same name further down
    // is still found.
    if (calculated && plain_column(s)) continue;
    return entry;
  }
  return nullptr;
}

// Tries the three lists in order and turns the name node into a SYM leaf in place, so pointers to
// the node stay valid. On a miss it returns 0 and leaves the node as it was.
int32_t lookup_tag(SQLGCB* gcb, sql_node* name, const name_list* lists, int32_t level, int32_t calculated) {
  const leaf_name* n = as_name(name);
  char text[34];
  const int32_t length = n->length;
  std::memcpy(text, n->name, sizeof text);
  const int32_t number = n->number;
  for (int32_t k = 0; k < 3; ++k) {
    sql_node* hit = find_name(gcb, text, length, number, lists[k].list, lists[k].count, calculated);
    if (hit == nullptr) continue;
    if (hit->kind != NK_SYM) {
      xebugm(50);
      gcb->status_flags |= SQ_ERROR;
      return 0;
    }
    // sqlsymx rewrites the node, so the link to its place in the tree is saved and restored.
    void* link = name->link;
    sqlsymx(name, as_sym(hit)->symbol);
    name->link = link;
    // Inside a subquery the symbol belongs to an outer step, so the reference is marked and its
    // tags are reset.
    if (level > 0) {
      as_sym(name)->flags |= kSymCorrelatedRef;
      xowxtgi(&name->tags);
    }
    if (calculated) as_sym(name)->flags |= kSymCalculated;
    return 1;
  }
  return 0;
}

// The post-order walk settles the children before their parent. Once an alias has been resolved,
// the tags of the inner nodes that follow are rebuilt from their children, because the new leaf
// brought its symbol's tags.
void set_tags(SQLGCB* gcb, sql_node* expression, sql_node* alst, int32_t alst_count, sql_node*,
              sql_node* mlst, int32_t mlst_count) {
  if (expression == nullptr) return;
  const name_list lists[3] = {{alst, alst_count}, {nullptr, 0}, {mlst, mlst_count}};
  bool resolved = false;
  for (tree_walk w(gcb, expression, TRAV_POST); sql_node* n = w.next();) {
    if (n->kind == NK_ANAM) {
      // A negative number marks a name from an outer query.
      const int32_t level = as_name(n)->number < 0 ? 1 : 0;
      if (lookup_tag(gcb, n, lists, level, 0)) resolved = true;
      else sqlursv(gcb, as_name(n)->name, as_name(n)->length,
                   reinterpret_cast<unresolved_name**>(&gcb->unresolved_lists[0]));
      continue;
    }
    if (!resolved || is_leaf(n)) continue;
    tagset_bits tags{};
    for (int32_t i = 0; i < type_child_count(n); ++i)
      if (const sql_node* c = type_child(n, i)) xowxtgu(&tags, &c->tags);
    n->tags = tags;
  }
}

// Visits each node before and after its children, only to count how many steps enclose it: a name
// in a subquery of the clause has level 1, one directly in the clause level 0. Names that are not
// found are left alone.
void lookup(SQLGCB* gcb, sql_node* expression, const name_list* alias_lists, const name_list* calc_lists) {
  if (expression == nullptr) return;
  int32_t level = 0;
  for (tree_walk w(gcb, expression, TRAV_PRE | TRAV_POST); sql_node* n = w.next();) {
    if (is_step(n)) {
      if (w.visit() == TRAV_PRE) ++level;
      else --level;
      continue;
    }
    if (w.visit() != TRAV_PRE) continue;
    if (n->kind == NK_ANAM) lookup_tag(gcb, n, alias_lists, level, 0);
    else if (n->kind == NK_XNAM) lookup_tag(gcb, n, calc_lists, level, 1);
  }
}

// Each attribute is taken on its own from the first operand that has it. If the left has only a
// label and the right has a label and a format, the label comes from the left and the format from
// the right.
void inherit(SQLGCB*, sql_node* asgn, sql_node* swit) {
  sql_node* target = type_child(asgn, 0);
  if (target == nullptr || target->kind != NK_SYM) return;
  sql_symbol* a = as_sym(target)->symbol;
  if (a == nullptr) return;
  bool label = false, format = false, informat = false, length = false;
  // A width alone is enough, so a format without a name but with width 8 counts as given.
  auto named = [](const format_spec& f) { return (f.name_length > 0 && f.name[0] != ' ') || f.width >= 1; };
  for (int32_t side = 0; side < 2; ++side) {
    const sql_node* operand = type_child(swit, side);
    // An operand that is not a symbol, such as an expression, has nothing to pass on.
    if (operand == nullptr || operand->kind != NK_SYM || as_sym(operand)->symbol == nullptr) continue;
    const sql_symbol* s = as_sym(operand)->symbol;
    if (!label && s->label != nullptr && s->label_length > 0) {
      a->label = s->label;
      a->label_length = s->label_length;
      label = true;
    }
    if (!format && named(s->format)) {
      a->format = s->format;
      format = true;
    }
    if (!informat && named(s->informat)) {
      a->informat = s->informat;
      informat = true;
    }
    if (!length && s->option_length >= 1) {
      a->option_length = s->option_length;
      length = true;
    }
  }
}

}  // namespace qen::slst
