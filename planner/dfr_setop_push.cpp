// WHERE push-down into set operations: each conjunct of the WHERE above a UNION, EXCEPT,
// INTERSECT or OUTER UNION is rewritten in the columns of each operand (the set
// operation's column becomes that operand's alternative; a column that the operand does
// not supply becomes a missing value) and handed to the operands the operator allows:
// both for UNION and OUTER UNION, the left one for EXCEPT, either for INTERSECT.
#include <string>

#include "records/sqlgcb.h"
#include "host/abi/binding.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m053_sqlu.h"
#include "host/abi/m197_debug.h"
#include "host/abi/m477_sqx.h"
#include "records/global.h"
#include "planner/dfr.h"
#include "runtime/wzstcmp.h"
#include "records/sql_node.h"
#include "semantic/sqltrav.h"
#include "semantic/sqltree.h"

namespace {

sql_node* child(sql_node* n, int32_t i) {
  return n != nullptr && holds_children(n) && i >= 0 && i < n->count ? sqwget(n, i) : nullptr;
}

bool is_setop(const sql_node* n) { return n != nullptr && kind_in(n->kind, NK_SETL, NK_SETH); }

// What one conjunct's rewriting found: which operands can take it, and their copies in
// the order in which they qualified.
struct side_info {
  int32_t qualifies[2] = {0, 0};
  int32_t count = 0;
  sql_node* operand[2] = {nullptr, nullptr};
  sql_node* copy[2] = {nullptr, nullptr};
};

bool is_setop_column(const sql_node* n) {
  if (n == nullptr || n->kind != NK_SYM) return false;
  const sql_symbol* s = as_sym(n)->symbol;
  const auto* definition = s != nullptr && s->kind == SYMK_A ? static_cast<const sql_node*>(s->owner) : nullptr;
  return definition != nullptr && definition->kind == NK_SWIT;
}

void retag(sql_node* n) {
  xowxtgi(&n->tags);
  for (int32_t i = 0; i < n->count; ++i)
    if (sql_node* c = child(n, i)) xowxtgu(&n->tags, &c->tags);
}

// The set operation's select item that is the column named like `sym`: an ASGN of a
// SWIT whose tag set the reference covers.
sql_node* column_item(sql_node* setop, const sql_node* sym) {
  const sql_symbol* s = as_sym(sym)->symbol;
  sql_node* list = child(setop, 0);
  for (int32_t i = 0; list != nullptr && i < list->count; ++i) {
    sql_node* item = child(list, i);
    if (item == nullptr || item->kind != NK_ASGN) continue;
    sql_node* target = child(item, 0);
    sql_node* value = child(item, 1);
    if (value == nullptr || value->kind != NK_SWIT || !xowxtgc(&sym->tags, &item->tags)) continue;
    const sql_symbol* t = target != nullptr && target->kind == NK_SYM ? as_sym(target)->symbol : nullptr;
    if (t != nullptr && wzsteqn(t->name, t->name_length, s->name, s->name_length)) return item;
  }
  return nullptr;
}

void debug_print(SQLGCB* gcb, const char* text, sql_node* tree) {
  xebug(text);
  sqltrep(gcb, tree);
}

// Copy k of a conjunct (under `holder`) in the columns of operand k.
void modify_and_retag(SQLGCB* gcb, sql_node* setop, sql_node* holder, int32_t k) {
  const bool trace = sqldbg(gcb, "pisetop$") != 0;
  if (trace) {
    debug_print(gcb, "%nmodify_and_retag: gets this source.%n", setop);
    debug_print(gcb, "%nmodify_and_retag: gets this where.%n", child(holder, 0));
  }
  for (tree_walk w(gcb, holder, TRAV_POST); sql_node* n = w.next();) {
    if (is_leaf(n)) continue;
    for (int32_t i = 0; i < n->count; ++i) {
      sql_node* c = child(n, i);
      if (!is_setop_column(c)) continue;
      sql_node* item = column_item(setop, c);
      sql_node* value = item != nullptr ? child(item, 1) : nullptr;
      // Decision: operand k's alternative is the SWIT's child k (the set operation's
      // columns are built left, right); the tag test would give a literal left
      // alternative's right neighbour to the left operand. A side without a column
      // shares no table with the other.
      sql_node* chosen = child(value, k);
      sql_node* other = child(value, 1 - k);
      if (chosen == nullptr || (other != nullptr && !xowxtgd(&chosen->tags, &other->tags))) continue;
      sqlset(gcb, n, i, sqlcpy(gcb, chosen));
      sqlfree(gcb, &c);
    }
    retag(n);
  }
  if (trace) debug_print(gcb, "%nmodify_and_retag: exits with this source.%n", setop);
}

// References to columns of the other operand become missing values of their type.
void replace_with_missing_value(SQLGCB* gcb, sql_node* holder, const sql_node* operand, const sql_node* operands) {
  for (tree_walk w(gcb, holder, TRAV_POST); sql_node* n = w.next();) {
    if (is_leaf(n)) continue;
    for (int32_t i = 0; i < n->count; ++i) {
      sql_node* c = child(n, i);
      if (c == nullptr || c->kind != NK_SYM || !xowxtgd(&c->tags, &operand->tags) ||
          xowxtgd(&c->tags, &operands->tags))
        continue;
      sql_node* value;
      if (c->type >= 0) {
        value = sqlaloc(gcb, NK_LITC);
        const std::string blanks(static_cast<size_t>(c->type), ' ');
        sqlstxt(gcb, value, blanks.data(), c->type);
        value->type = c->type;
      } else {
        value = sqlaloc(gcb, NK_LITN);
        as_litn(value)->value = qen::binding::g_global->std_missing;
        value->type = c->type;
      }
      sqlset(gcb, n, i, value);
      sqlfree(gcb, &c);
    }
    retag(n);
  }
}

void update_info_for_side(side_info* info, int32_t k, sql_node* operand, sql_node* copy) {
  info->qualifies[k] = 1;
  info->operand[info->count] = operand;
  info->copy[info->count] = copy;
  ++info->count;
}

// A column of this set operation that stayed in a copy: the operand cannot evaluate it.
bool holds_own_column(SQLGCB* gcb, sql_node* setop, sql_node* tree) {
  for (tree_walk w(gcb, tree, TRAV_PRE); sql_node* n = w.next();) {
    if (!is_setop_column(n)) continue;
    sql_node* items = child(setop, 0);
    for (int32_t i = 0; items != nullptr && i < items->count; ++i) {
      sql_node* item = child(items, i);
      if (item != nullptr && item->kind == NK_ASGN && child(item, 1) == as_sym(n)->symbol->owner) return true;
    }
  }
  return false;
}

// Rewrites the conjunct for each operand and notes those that can take it.
void find_qc(SQLGCB* gcb, sql_node* setop, sql_node* conjunct, side_info* info) {
  sql_node* operands = child(setop, 1);
  for (int32_t k = 0; k < 2; ++k) {
    sql_node* operand = child(operands, k);
    if (operand == nullptr) continue;
    // The holder lets a rewrite replace the conjunct's root.
    sql_node* holder = sqlaloc(gcb, NK_LAND);
    sqlset(gcb, holder, 0, sqlcpy(gcb, conjunct));
    bool qualifies;
    if (!xowxtgd(&child(holder, 0)->tags, &operand->tags)) {
      modify_and_retag(gcb, setop, holder, k);
      tagset_bits rest;
      xowxtgt(&rest, &child(holder, 0)->tags, &setop->tags);
      qualifies = xowxtgc(&operand->tags, &rest) != 0;
      if (!qualifies) {
        replace_with_missing_value(gcb, holder, operand, operands);
        qualifies = xowxtgc(&operand->tags, &child(holder, 0)->tags) != 0;
      }
    } else {
      // Decision: the set operation's columns take operand k's alternative here too; a
      // literal alternative is the operand's value, not a column it lacks.
      modify_and_retag(gcb, setop, holder, k);
      replace_with_missing_value(gcb, holder, operand, operands);
      qualifies = xowxtgd(&child(holder, 0)->tags, &setop->tags) != 0;
    }
    if (qualifies && holds_own_column(gcb, setop, child(holder, 0))) qualifies = false;
    if (qualifies) {
      update_info_for_side(info, k, operand, child(holder, 0));
      sqlset(gcb, holder, 0, nullptr);
      sqlfree(gcb, &holder);
    } else {
      sqlfret(gcb, &holder);
    }
  }
}

// Hands each collected copy to its operand. False when an operand that is itself a set
// operation could not place its copy: the conjunct must then stay above.
bool stick_conjunct(SQLGCB* gcb, side_info* info) {
  bool placed = true;
  for (int32_t i = 0; i < info->count; ++i) {
    sql_node* operand = info->operand[i];
    sql_node* copy = info->copy[i];
    info->copy[i] = nullptr;
    if (!is_setop(operand)) {
      move_and(gcb, copy, -1, operand, 2);
      continue;
    }
    sql_node* temporary = sqlaloc(gcb, NK_FIL);
    sqlset(gcb, temporary, 2, copy);
    temporary->tags = copy->tags;
    const int32_t rc = push_into_setop(gcb, temporary, operand);
    if (rc != 0 && sqlxver(rc) != 0) gcb->status_flags |= SQ_ERROR;
    // Decision: a copy the inner operation cannot place is dropped and the conjunct
    // stays in the outer WHERE, where it filters that operand's rows too.
    if (sql_node* rest = child(temporary, 2)) {
      placed = false;
      sqlset(gcb, temporary, 2, nullptr);
      sqlfret(gcb, &rest);
    }
    sqlfret(gcb, &temporary);
  }
  return placed;
}

void drop_copies(SQLGCB* gcb, side_info* info) {
  for (int32_t i = 0; i < info->count; ++i)
    if (info->copy[i] != nullptr) sqlfret(gcb, &info->copy[i]);
}

// A conjunct with a subquery or a call of a function outside the deterministic list
// stays above; `code` gets the safety test's failure.
bool must_stay(SQLGCB* gcb, sql_node* conjunct, int32_t* code) {
  for (tree_walk w(gcb, conjunct, TRAV_PRE); sql_node* n = w.next();) {
    if (n->kind == NK_SUBC) return true;
    const bool function = n->kind == NK_FNAM ||
                          (n->kind == NK_SYM && as_sym(n)->symbol != nullptr && as_sym(n)->symbol->kind == SYMK_F);
    if (!function) continue;
    const int32_t safe = sqlsafe(gcb, n, code);
    if (*code < 0 || safe == 0) return true;
  }
  return false;
}

bool moves(uint16_t kind, const side_info& info) {
  switch (kind) {
    case NK_UNIO: case NK_UALL: case NK_OTRU: return info.qualifies[0] && info.qualifies[1];
    case NK_XCPT: case NK_XALL: return info.qualifies[0] != 0;
    default: return info.qualifies[0] || info.qualifies[1];
  }
}

}  // namespace

int32_t push_into_setop(SQLGCB* gcb, sql_node* step, sql_node* input) {
  sql_node* where = child(step, 2);
  sql_node* operands = child(input, 1);
  if (where == nullptr || operands == nullptr || operands->count < 2) return 0;
  sql_node* land = sqlaloc(gcb, NK_LAND);
  sqlcpyt(gcb, step, 2, land, 0);
  if (child(land, 0) != nullptr && child(land, 0)->kind == NK_LAND) {
    sql_node* holder = land;
    land = child(holder, 0);
    sqlset(gcb, holder, 0, nullptr);
    sqlfree(gcb, &holder);
  }
  for (int32_t j = 0; j < land->count; ++j) {
    sql_node* conjunct = child(land, j);
    if (conjunct == nullptr) continue;
    int32_t code = 0;
    const bool stays = must_stay(gcb, conjunct, &code);
    if (code < 0) {
      sqlfret(gcb, &land);
      return code;
    }
    if (stays) continue;
    side_info info;
    find_qc(gcb, input, conjunct, &info);
    if (!moves(input->kind, info)) {
      drop_copies(gcb, &info);
      continue;
    }
    if (stick_conjunct(gcb, &info)) {
      sqlset(gcb, land, j, nullptr);
      sqlfret(gcb, &conjunct);
    }
  }
  sqlset(gcb, step, 2, nullptr);
  sqlfret(gcb, &where);
  sqlcln(gcb, land);
  if (land->count == 0) {
    sqlfree(gcb, &land);
  } else if (land->count == 1) {
    sqlset(gcb, step, 2, child(land, 0));
    sqlset(gcb, land, 0, nullptr);
    sqlfree(gcb, &land);
  } else {
    retag(land);
    sqlset(gcb, step, 2, land);
  }
  return 0;
}
