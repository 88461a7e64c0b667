// Converting one summary call of a query step: the step's source is made ready to
// deliver the call's input (wrapped in an intermediate SELECT where its own columns
// cannot be extended safely), the input is found or appended there, the call becomes a
// copy of a TLST entry naming its G symbol, and at the end of the step the inputs are
// gathered as S symbols in SLST (plain) and DLST (DISTINCT).
#include <cstring>
#include <utility>
#include <vector>

#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m477_sqx.h"
#include "planner/dfl_tests.h"
#include "records/sql_node.h"
#include "semantic/sqlaggr.h"
#include "semantic/sqlrewr.h"
#include "semantic/sqlsym.h"
#include "semantic/sqltrav.h"
#include "semantic/sqltype.h"
#include "records/view_assoc.h"

namespace {

constexpr int kMaxDefinitionDepth = 256;  // deeper alias chains are cycles left by an earlier error

bool is_step(const sql_node* n) { return n != nullptr && kind_in(n->kind, NK_STLO, NK_STHI); }

sql_symbol* sym_of(const sql_node* n) { return n != nullptr && n->kind == NK_SYM ? as_sym(n)->symbol : nullptr; }

sql_node* definition(const sql_symbol* s) { return static_cast<sql_node*>(s->owner); }

intptr_t word(const void* w) { return reinterpret_cast<intptr_t>(w); }

// The DISTINCT flag a G symbol kept (none for MAX and MIN).
int32_t g_distinct(const sql_symbol* g) { return word(g->word3) != 0 ? 1 : 0; }

// Summary calls and this step's own summary results, through alias definitions.
bool nested_summary(SQLGCB* gcb, sql_node* tree, sql_node* tlst, int depth) {
  if (tree == nullptr || depth > kMaxDefinitionDepth) return false;
  for (tree_walk w(gcb, tree, TRAV_PRE); sql_node* n = w.next();) {
    if (n->kind == NK_FLST && sqlstat(n) >= 0) return true;
    const sql_symbol* s = sym_of(n);
    if (s == nullptr) continue;
    if (s->kind == SYMK_A && nested_summary(gcb, definition(s), tlst, depth + 1)) return true;
    if (s->kind == SYMK_G)
      for (int32_t i = 0; i < type_child_count(tlst); ++i)
        if (sym_of(type_child(tlst, i)) == s) return true;
  }
  return false;
}

// The view associations below a new intermediate SELECT sit one level deeper.
void relevel_views(SQLGCB* gcb, sql_node* source) {
  for (sql_node* n = source; is_step(n); n = type_child(n, 1)) {
    view_association* v = gcb->view_list_head;
    while (v != nullptr && v->node != n) v = v->next;
    if (v == nullptr) continue;
    for (; v != nullptr; v = v->next) ++v->level;
    return;
  }
}

bool needs_wrapping(SQLGCB* gcb, sql_node* step, sql_node* source) {
  if (!is_step(source) || source->kind == NK_OTRJ) return true;
  sql_node* list = type_child(step, 0);
  for (int32_t i = 0; i < type_child_count(list); ++i) {
    sql_node* item = type_child(list, i);
    if (item == nullptr || item->kind != NK_ASGN) continue;
    sql_node* name = type_child(item, 0);
    sql_node* value = type_child(item, 1);
    if (name != nullptr && isAliasDefinedAtLowerLevel(name, source, 0)) return true;
    if (value != nullptr && value->kind == NK_SYM && isExprSymDefinedAtLowerLevel(gcb, value, source, 1))
      return true;
  }
  return false;
}

// Decision: leaves other than SYM are identical when their type, flags and payload are;
// the tags and links of the node do not count.
bool same_leaf(const sql_node* a, const sql_node* b) {
  if (a->type != b->type || a->flags != b->flags) return false;
  // A text leaf's pointer may point into the node itself: its text is compared instead.
  if (a->kind == NK_LITC || a->kind == NK_LABL || a->kind == NK_EXTQ || a->kind == NK_CMSG)
    return leaf_text_length(a) == leaf_text_length(b) &&
           std::memcmp(leaf_text_of(a), leaf_text_of(b), static_cast<size_t>(leaf_text_length(a))) == 0;
  return std::memcmp(leaf_payload(a), leaf_payload(b), kLeafPayloadBytes) == 0;
}

// The list entry of an S symbol of `argument`, and its index; -1 when there is none.
int32_t find_input(sql_node* list, const sql_symbol* argument) {
  for (int32_t i = 0; i < type_child_count(list); ++i) {
    const sql_symbol* s = sym_of(type_child(list, i));
    if (s != nullptr && s->kind == SYMK_S && s->owner == argument) return i;
  }
  return -1;
}

}  // namespace

uint16_t aggr_entry_index(const sql_node* entry) { return as_sym(entry)->reserved; }
uint16_t aggr_entry_distinct(const sql_node* entry) {
  return static_cast<uint16_t>(as_sym(entry)->flags >> kAggrDistinctShift);
}

sql_node* get_list(SQLGCB* gcb, sql_node* node, int32_t slot, uint16_t kind) {
  if (node == nullptr || !holds_children(node)) return nullptr;
  sql_node* list = type_child(node, slot);
  if (list == nullptr) {
    list = sqlaloc(gcb, kind);
    sqlset(gcb, node, slot, list);
  }
  return list;
}

void check_cont(SQLGCB* gcb, sql_node* source) {
  if (source == nullptr || source->kind != NK_EXTR) return;
  sql_node* extr = sqlaloc(gcb, NK_EXTR);
  sql_node* columns = type_child(source, 0);
  sqlset(gcb, extr, 0, columns != nullptr ? sqlcpy(gcb, columns) : nullptr);
  sqlset(gcb, extr, 1, type_child(source, 1));
  extr->tags = source->tags;
  source->kind = NK_FIL;
  sqlset(gcb, source, 1, extr);
}

void make_source(SQLGCB* gcb, tagset_bits* tags, sql_node* step) {
  sql_node* source = type_child(step, 1);
  if (!needs_wrapping(gcb, step, source)) {
    sqlmand(gcb, step, 2, source, 2);
    *tags = source->tags;
    return;
  }
  sql_node* slct = sqlaloc(gcb, NK_SLCT);
  slct->flags |= kAggrIntermediate;
  if (source != nullptr) slct->tags = source->tags;
  sqlset(gcb, slct, 1, source);
  sqlset(gcb, step, 1, slct);
  relevel_views(gcb, source);
  sqlmand(gcb, step, 2, slct, 2);
  *tags = slct->tags;
}

int32_t comp_expr(const sql_node* a, const sql_node* b) {
  std::vector<std::pair<const sql_node*, const sql_node*>> pending{{a, b}};
  while (!pending.empty()) {
    auto [x, y] = pending.back();
    pending.pop_back();
    if (x == nullptr || y == nullptr) {
      if (x != y) return 0;
      continue;
    }
    if (x->kind != y->kind) return 0;
    if (x->kind == NK_SYM) {
      if (as_sym(x)->symbol != as_sym(y)->symbol) return 0;
    } else if (!holds_children(x) || x->kind == NK_NULL) {
      if (!same_leaf(x, y)) return 0;
    } else {
      if (x->count != y->count) return 0;
      for (int32_t i = 0; i < x->count; ++i) pending.emplace_back(type_child(x, i), type_child(y, i));
    }
  }
  return -1;
}

sql_node* find_expr(sql_node* list, sql_node* expression) {
  const sql_symbol* wanted = sym_of(expression);
  for (int32_t i = 0; i < type_child_count(list); ++i) {
    sql_node* item = type_child(list, i);
    if (item == nullptr) continue;
    if (item->kind == NK_ASGN) {
      sql_node* name = type_child(item, 0);
      if (comp_expr(type_child(item, 1), expression)) return name;
      if (wanted != nullptr && sym_of(name) == wanted) return name;
      continue;
    }
    const sql_symbol* s = sym_of(item);
    if (s != nullptr && wanted != nullptr && s == wanted) return item;
    const sql_node* against = s != nullptr && s->kind == SYMK_A ? definition(s) : item;
    if (comp_expr(against, expression)) return item;
  }
  return nullptr;
}

void aggr_check(SQLGCB* gcb, sql_node* argument, sql_node* tlst) {
  if (!nested_summary(gcb, argument, tlst, 0)) return;
  xpmlog(27);
  gcb->status_flags |= SQ_ERROR;
}

void aggr_func(SQLGCB* gcb, sql_node* call, int32_t statistic, sql_node* step, sql_node* parent, int32_t slot) {
  if (call == nullptr || call->count > 2) return;
  sql_node* holder = call;  // the node whose child 0 or 1 is the argument
  int32_t at = 1;
  sql_node* argument = type_child(call, 1);
  int32_t distinct = 0;
  if (argument != nullptr && (argument->kind == NK_FALL || argument->kind == NK_FDIS)) {
    distinct = argument->kind == NK_FDIS ? 1 : 0;
    holder = argument;
    at = 0;
    argument = type_child(holder, 0);
  }
  tagset_bits tags{};
  make_source(gcb, &tags, step);
  aggr_check(gcb, argument, type_child(step, 8));
  sql_node* source = type_child(step, 1);
  sql_node* inputs = get_list(gcb, source, 0, NK_OBJ);
  sql_node* tlst = get_list(gcb, step, 8, NK_TLST);
  if (inputs == nullptr || tlst == nullptr) return;

  sql_symbol* argument_symbol = nullptr;
  if (argument == nullptr || argument->kind == NK_STAR) {
    if (argument == nullptr) {
      argument = sqlaloc(gcb, NK_STAR);
      sqlset(gcb, holder, at, argument);
    }
    argument->tags = tags;
  } else {
    sql_node* input = find_expr(inputs, argument);
    if (input != nullptr) {
      if (input->kind == NK_LITN || input->kind == NK_LITC) {
        // A literal item of the source becomes a named column there.
        int32_t index = 0;
        while (index < type_child_count(inputs) && type_child(inputs, index) != input) ++index;
        input = sqltmx(gcb, input, nullptr, 0, inputs, index);
        const tagset_bits& own = parent != nullptr && parent->kind == NK_ASGN ? parent->tags : tags;
        input->tags = own;
        as_sym(input)->symbol->tags = own;
      }
      if (input->kind == NK_SYM) {
        sqlset(gcb, holder, at, nullptr);
        sqlfret(gcb, &argument);
      }
    } else {
      const bool whole = argument->kind == NK_LITN || argument->kind == NK_LITC || !is_leaf(argument) ||
                         (argument->kind == NK_SYM && (as_sym(argument)->flags & kAggrCorrelated));
      if (whole) {
        check_cont(gcb, source);
        sqlset(gcb, holder, at, nullptr);
        input = sqltmxa(gcb, argument, nullptr, 0, inputs, type_child_count(inputs));
        as_sym(input)->flags |= kAggrAppendedInput;
      } else if (argument->kind == NK_SYM) {
        check_cont(gcb, source);
        sqlset(gcb, holder, at, nullptr);
        sqlset(gcb, inputs, -1, argument);
        as_sym(argument)->flags |= kAggrAppendedInput;
        input = argument;
      } else {
        input = argument;
      }
    }
    if (input->kind != NK_SYM) {
      // A name that resolution failed on has been reported already.
      if (input->kind != NK_NAME && input->kind != NK_WNAM && input->kind != NK_ANAM) xpmlog(31);
      gcb->status_flags |= SQ_ERROR;
      return;
    }
    argument_symbol = as_sym(input)->symbol;
  }

  const int32_t code = statistic & 0xFF;
  const int32_t kept_distinct = code == 5 || code == 6 ? 0 : distinct;
  sql_node* entry = nullptr;
  for (int32_t i = 0; entry == nullptr && i < type_child_count(tlst); ++i) {
    sql_node* e = type_child(tlst, i);
    const sql_symbol* g = sym_of(e);
    // Decision: a summary shares a G symbol only with the same statistic word (MEAN and
    // AVG each keep the name they print under).
    if (g != nullptr && g->owner == argument_symbol && g_distinct(g) == kept_distinct &&
        word(g->word1) == statistic)
      entry = e;
  }
  if (entry == nullptr) {
    entry = sqlaloc(gcb, 0);
    sqlsymg(gcb, entry, statistic, distinct, argument_symbol, call->type, &tags);
    sqlset(gcb, tlst, -1, entry);
  }
  const sql_symbol* g = sym_of(entry);
  sqlset(gcb, parent, slot, sqlcpy(gcb, entry));
  if (parent != nullptr && parent->kind == NK_ASGN) {
    sql_node* name = type_child(parent, 0);
    if (sql_symbol* alias = sym_of(name)) {
      alias->owner = entry;
      alias->tags = g->tags;
      name->tags = g->tags;
    }
  }
  // Decision: the call's own nodes are not freed but stay in the statement pool: a
  // definition or clause copy made before this pass may still point at them.
}

void aggr_stats(SQLGCB* gcb, sql_node* step) {
  sql_node* tlst = type_child(step, 8);
  for (int32_t i = 0; i < type_child_count(tlst); ++i) {
    sql_node* entry = type_child(tlst, i);
    const sql_symbol* g = sym_of(entry);
    if (g == nullptr) continue;
    const int32_t distinct = g_distinct(g);
    sql_node* list = distinct ? get_list(gcb, step, 10, NK_DLST) : get_list(gcb, step, 9, NK_SLST);
    auto* argument = static_cast<sql_symbol*>(g->owner);
    const intptr_t mask = sqlstss(static_cast<int32_t>(word(g->word1)));
    int32_t index = find_input(list, argument);
    if (index < 0) {
      sql_node* input = sqlaloc(gcb, 0);
      sqlsyms(gcb, input, argument, reinterpret_cast<void*>(mask));
      index = type_child_count(list);
      sqlset(gcb, list, -1, input);
    } else {
      sql_symbol* s = sym_of(type_child(list, index));
      s->word2 = reinterpret_cast<void*>(word(s->word2) | mask);
    }
    as_sym(entry)->reserved = static_cast<uint16_t>(index);
    as_sym(entry)->flags = (as_sym(entry)->flags & 0xFFFFu) | (static_cast<uint32_t>(distinct) << kAggrDistinctShift);
  }
}
