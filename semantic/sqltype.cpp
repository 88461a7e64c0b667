// The typing pass: walks every step of a statement and types each expression node from
// its already typed operands. Type errors mark the node -99 and never stop the walk, so
// one statement reports all of its errors; a step reports an error inside it once.
#include "semantic/sqltype.h"

#include <cmath>
#include <cstring>

#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m477_sqx.h"
#include "records/global.h"
#include "records/sql_node.h"
#include "pushdown/reduce_put.h"
#include "semantic/sqltrav.h"
#include "semantic/trial_eval.h"

namespace {

// Gives expression nodes their type: negative for numeric, positive for a character length, 0 for
// not yet typed, -99 for an error. sqltype walks the statement in post-order and calls type_step
// on each step, which walks that step's subtree and hands untyped nodes to type_type, the
// dispatcher to the rule for each kind. Operands are therefore typed before the operators that
// read them, and nodes typed earlier are left alone. Rules log their messages and set SQ_ERROR in
// the control block, while type_step looks for -99 in the step's clauses. Insert and update checks
// run last, on the typed tree.
bool is_step(const sql_node* n) { return n != nullptr && kind_in(n->kind, NK_STLO, NK_STHI); }

void error(SQLGCB* gcb) { gcb->status_flags |= SQ_ERROR; }

// Such a name has no class yet, so it must not decide the class of an operator's operands.
bool untyped_alias(const sql_node* n) {
  return n->type == 0 && (n->kind == NK_ANAM || n->kind == NK_ALIA);
}

void name_arguments(const sql_node* n, int32_t* length, const char** text) {
  *length = as_name(n)->length;
  *text = as_name(n)->name;
}

// Class of a typed value: true numeric. An untyped operand counts as character.
bool numeric(int32_t type) { return type < 0; }

// Arithmetic rule: numeric operands only, the result -8.
void type_arith(SQLGCB* gcb, sql_node* n) {
  n->type = -8;
  const int32_t count = type_child_count(n);
  for (int32_t i = 0; i < count; ++i) {
    sql_node* c = type_child(n, i);
    if (c == nullptr) continue;
    // The loop goes on after a marked operand, so a character operand further along still gets its
    // own message.
    if (c->type == -99) {
      n->type = -99;
      continue;
    }
    // Positive types are character and fail. Type 0 fails too, except for the alias kinds; an XNAM
    // is reported by its name instead of by the operator.
    if (c->type > 0 || (c->type == 0 && c->kind != NK_ANAM && c->kind != NK_ALIA)) {
      if (c->type == 0 && c->kind == NK_XNAM) {
        int32_t length;
        const char* text;
        name_arguments(c, &length, &text);
        xpmlog(486, length, text);
      } else {
        char buffer[40];
        xpmlog(55, type_msg(n->kind, buffer));
      }
      n->type = -99;
      error(gcb);
      return;
    }
  }
}

// A missing value is a NaN whose top 16 bits are all ones. The bits are tested because a NaN
// compares unequal even to itself.
bool is_missing_value(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return (bits >> 48) == 0xFFFF;
}

// Whether literal arithmetic may be folded, decided without evaluating it under a trap:
// a division by zero (or zero to a negative power) is left to the run time, which gives
// a missing value and says why. A missing operand is fine.
bool foldable(uint16_t kind, double a, double b, bool binary) {
  // Missing operands are let through before the zero tests, so a missing value divided by 0 may
  // still be folded.
  if (!binary || is_missing_value(a) || is_missing_value(b)) return true;
  if (kind == NK_ADIV && b == 0) return false;
  if (kind == NK_APOW && a == 0 && b < 0) return false;
  return true;
}

// Trial evaluation of literal arithmetic; false when it is not to be folded or trapped.
bool fold(SQLGCB* gcb, sql_node* n) {
  // On success the node itself becomes the literal, so pointers to it in the parent stay good; on
  // failure it is unchanged and type_type goes on to type_arith.
  const int32_t count = type_child_count(n);
  sql_node* left = type_child(n, 0);
  sql_node* right = count >= 2 ? type_child(n, 1) : nullptr;
  if (left == nullptr || left->kind != NK_LITN) return false;
  if (count >= 2 && (right == nullptr || right->kind != NK_LITN)) return false;
  const int32_t lk = as_litn(left)->datetime;
  const int32_t rk = right ? as_litn(right)->datetime : 0;
  // The result stays -1 for pairs of datetime kinds that have no rule, and those are not folded.
  // Adding kinds 1 and 0 gives 1, and 3 and 2 give 3, but 1 and 2 are left alone. Subtracting two
  // of the same kind gives a plain number, 0.
  int32_t result = -1;
  if (lk == 0 && rk == 0) {
    result = 0;
  } else if (n->kind == NK_AADD && right != nullptr) {
    if ((lk == 1 && rk == 0) || (lk == 0 && rk == 1)) result = 1;
    else if ((lk == 2 && rk == 0) || (lk == 0 && rk == 2)) result = 2;
    else if ((lk == 3 && (rk == 0 || rk == 2)) || (rk == 3 && (lk == 0 || lk == 2))) result = 3;
  } else if (n->kind == NK_ASUB && right != nullptr) {
    if (rk == 0 && lk >= 1 && lk <= 3) result = lk;
    else if (lk == rk) result = 0;
  }
  if (result < 0) return false;
  if (!foldable(n->kind, as_litn(left)->value, right != nullptr ? as_litn(right)->value : 0, right != nullptr))
    return false;

  // The evaluation writes to a scratch node, so the original and its operands survive a failed
  // trial. Every path after this must free the scratch node.
  sql_node* work = sqlaloc(gcb, NK_NULL);
  // A failure or a trapped condition alike: the node is typed by the arithmetic rule.
  const bool trapped = trial_eval(n, work) < 0;
  if (trapped || work->kind != NK_LITN) {
    sqlfree(gcb, &work);
    return false;
  }
  const double value = as_litn(work)->value;
  sqlfree(gcb, &work);
  // A literal holds a number or a missing value, never an infinity or another NaN.
  if (!std::isfinite(value) && !is_missing_value(value)) return false;
  // The operands are freed while the node still has its operator kind, because type_child finds
  // them only in a node that holds children.
  for (int32_t i = 0; i < count; ++i) {
    sql_node* c = type_child(n, i);
    if (c != nullptr) sqlfret(gcb, &c);
  }
  n->kind = NK_LITN;
  std::memset(leaf_payload(n), 0, kLeafPayloadBytes);
  n->continuation = nullptr;
  as_litn(n)->value = value;
  as_litn(n)->datetime = result;
  n->type = -8;
  n->flags |= NF_FOLDED;
  return true;
}

// General rule of the operators without a rule of their own.
void type_general(SQLGCB* gcb, sql_node* n) {
  // This is a placeholder; every way out of the method replaces it.
  n->type = -9999;
  const int32_t count = type_child_count(n);
  bool class_set = false, is_numeric = false;
  int32_t widest = 0;
  const sql_node* first = nullptr;
  const sql_node* block = n;  // the block holding child i: a long list is read in one pass
  for (int32_t i = 0; i < count && block != nullptr; ++i) {
    if (i > 0 && i % kNodeSlots == 0) block = block->continuation;
    sql_node* c = block != nullptr ? block->child[i % kNodeSlots] : nullptr;
    if (c == nullptr) continue;
    if (c->type == -99) {
      type_comp(gcb, n);
      return;
    }
    // The first operand that is not an untyped alias sets the class that the later ones must
    // share.
    if (!class_set) {
      if (untyped_alias(c)) continue;
      class_set = true;
      is_numeric = numeric(c->type);
      widest = c->type;
      first = c;
      continue;
    }
    if (numeric(c->type) != is_numeric) {
      // A class mismatch leaves the node numeric, not -99, so the operators above it do not report
      // the same mistake again.
      n->type = -8;
      error(gcb);
      // If either side is an untyped XNAM, the error flag is set but no mismatch message is
      // logged.
      const bool reported = (c->type == 0 && c->kind == NK_XNAM) ||
                            (first->type == 0 && first->kind == NK_XNAM);
      if (!reported) {
        char buffer[40];
        xpmlog(211, type_msg(n->kind, buffer));
        if (n->kind == NK_IN) xpmlog(484);
      }
      return;
    }
    // Numeric types are negative, so the smaller value is the longer one: -8 wins over -4, while
    // for character operands 20 wins over 8.
    if (is_numeric ? c->type < widest : c->type > widest) widest = c->type;
  }
  // Operators in the BOLO to BOHI range yield a number whatever they compare; other character
  // operators take the longest operand, so lengths 8 and 20 give 20.
  if (kind_in(n->kind, NK_BOLO, NK_BOHI) || !class_set || is_numeric) n->type = -8;
  else n->type = static_cast<int16_t>(widest);
}

void type_conc(SQLGCB* gcb, sql_node* n) {
  int32_t sum = 0;
  bool bad = false;
  const int32_t count = type_child_count(n);
  for (int32_t i = 0; i < count; ++i) {
    sql_node* c = type_child(n, i);
    if (c == nullptr) continue;
    // An operand marked -99 is negative as well and so counts as not character.
    if (c->type < 0) bad = true;
    else sum += c->type;
  }
  if (bad) {
    xpmlog(41);
    // The failed concatenation keeps a character type, so that operators above it treat it as
    // text.
    n->type = 8;
    error(gcb);
    return;
  }
  // The type field has 16 bits, so 20000 plus 20000 is held at 32767. The quiet option drops the
  // message, but SQ_NOTE is set either way.
  if (sum > 32767) {
    sum = 32767;
    if (!type_notes_quiet(gcb)) xpmlog(42);
    gcb->status_flags |= SQ_NOTE;
  }
  n->type = static_cast<int16_t>(sum);
  // The buffer for the result has at least 48 bytes: a sum of 15 gets 48, a sum of 200 gets 200.
  n->link = sqlmem(gcb, sum > 48 ? sum : 48, 0);
}

void type_sym(sql_node* n) {
  const sql_symbol* s = as_sym(n)->symbol;
  // Without a symbol the leaf keeps the type it has.
  if (s == nullptr) return;
  n->type = static_cast<int16_t>(s->type == 1 ? -static_cast<int32_t>(s->length) : s->length);
  as_sym(n)->type_code = s->type;
  as_sym(n)->length = s->length;
}

// Only literals and type 1 columns are recognised here; a numeric expression is left to the class
// check in type_general.
bool numeric_operand(const sql_node* c) {
  if (c == nullptr) return false;
  if (c->kind == NK_LITN) return true;
  return c->kind == NK_SYM && as_sym(c)->symbol != nullptr && as_sym(c)->symbol->type == 1;
}

// Text-comparison and pattern operators: character operands only.
void type_pattern(SQLGCB* gcb, sql_node* n, int32_t message) {
  n->type = -8;
  const int32_t count = type_child_count(n);
  for (int32_t i = 0; i < count; ++i) {
    sql_node* c = type_child(n, i);
    // An operand already marked -99 draws no message here, and the result stays -8.
    if (c != nullptr && c->type < 0 && c->type != -99) {
      xpmlog(message);
      error(gcb);
      return;
    }
  }
}

}  // namespace

// Null nodes, leaves and positions out of range all give null, so calls can be nested, as in
// type_child(type_child(keys, i), 0), without a test at each level.
sql_node* type_child(const sql_node* n, int32_t i) {
  if (n == nullptr || !holds_children(n) || i < 0 || i >= n->count) return nullptr;
  const sql_node* block = chain_block(n, i / kNodeSlots);
  return block != nullptr ? block->child[i % kNodeSlots] : nullptr;
}

int32_t type_child_count(const sql_node* n) {
  return n != nullptr && holds_children(n) ? n->count : 0;
}

bool type_notes_quiet(const SQLGCB* gcb) { return (gcb->opts.option_bits & 0x1000) != 0; }

// The buffer must hold 40 bytes, 39 characters and the closing zero. The result points into it and
// lasts only as long as the caller's buffer does.
const char* type_msg(int32_t kind, char* buffer) {
  int32_t number = 59;
  switch (kind) {
    case NK_AADD: number = 60; break;
    case NK_ASUB: number = 61; break;
    case NK_AMUL: number = 62; break;
    case NK_ADIV: number = 63; break;
    case NK_ANEG: number = 64; break;
    case NK_APOW: number = 65; break;
    case NK_APOS: number = 66; break;
    case NK_IN: case NK_NIN: case NK_TIN: case NK_TNIN: number = 67; break;
    case NK_BETW: case NK_NBTW: number = 68; break;
    case NK_ISNL: number = 69; break;
    case NK_NTNL: number = 70; break;
    case NK_CEQ: case NK_CTEQ: number = 71; break;
    case NK_CNE: case NK_CTNE: number = 72; break;
    case NK_CLT: case NK_CTLT: number = 73; break;
    case NK_CLE: case NK_CTLE: number = 74; break;
    case NK_CGT: case NK_CTGT: number = 75; break;
    case NK_CGE: case NK_CTGE: number = 76; break;
    case NK_MIN: number = 77; break;
    case NK_MAX: number = 78; break;
    default: break;
  }
  char text[256];
  const int32_t length = xpmstr(text, sizeof text, number);
  if (length < 0) {
    std::strcpy(buffer, "**msg err**");
    return buffer;
  }
  int32_t n = length < 39 ? length : 39;
  // The reported length is also cut to the text's real end, so nothing behind its zero is copied.
  if (n > static_cast<int32_t>(std::strlen(text))) n = static_cast<int32_t>(std::strlen(text));
  std::memcpy(buffer, text, static_cast<size_t>(n));
  buffer[n] = '\0';
  return buffer;
}

void type_comp(SQLGCB* gcb, sql_node* n) {
  n->type = -99;
  xpmlog(56);
  error(gcb);
}

// The operands must be typed already. Single kinds are tested before the broad EXLO to EXHI range,
// which would otherwise catch any of them lying inside it; a kind that fits no test keeps its
// type.
void type_type(SQLGCB* gcb, sql_node* n) {
  if (n == nullptr) return;
  const uint16_t k = n->kind;
  if (k == NK_SYM) return type_sym(n);
  if (k == NK_USER) return type_user(gcb, n);
  if (k == NK_OBJ) {
    const int32_t count = type_child_count(n);
    sql_node* c = type_child(n, 0);
    // A list with one item has that item's type, which lets a one-column subquery serve as a
    // value; two or more items give -99.
    n->type = static_cast<int16_t>(count == 0 ? 0 : count == 1 ? (c ? c->type : 0) : -99);
    return;
  }
  if (k == NK_SALL || k == NK_SANY) {
    sql_node* c = type_child(n, 0);
    n->type = c ? c->type : 0;
    return;
  }
  if (k == NK_EXST || k == NK_NEXS || kind_in(k, NK_LGLO, NK_LGHI)) {
    n->type = -8;
    return;
  }
  if (k == NK_LIKE || k == NK_NLKE) return type_pattern(gcb, n, 44);
  if (k == NK_CONT || k == NK_NCON) return type_pattern(gcb, n, 45);
  if (k == NK_SDX || k == NK_NSDX) return type_pattern(gcb, n, 47);
  if (kind_in(k, NK_CTLO, NK_CTHI)) {
    // Only operands that are plainly numeric get message 247; the rest are compared by the general
    // rule.
    for (int32_t i = 0; i < type_child_count(n); ++i)
      if (numeric_operand(type_child(n, i))) {
        xpmlog(247);
        error(gcb);
        n->type = -99;
        return;
      }
    return type_general(gcb, n);
  }
  if (kind_in(k, NK_ARLO, NK_ARHI)) {
    // Folding comes first because it replaces the node; when it declines, the operands are still
    // there for type_arith.
    if (fold(gcb, n)) return;
    return type_arith(gcb, n);
  }
  if (k == NK_CONC) return type_conc(gcb, n);
  if (k == NK_FLST) return type_func(gcb, n);
  if (k == NK_SWIT) return type_swit(gcb, n);
  if (k == NK_CASE) return type_case(gcb, n);
  if (k == NK_WHEN) return;
  if (k == NK_CMPS) {
    n->type = -99;
    return;
  }
  if (k == NK_ASGN) return type_asgn(gcb, n);
  if (is_step(n)) {
    // A step takes the type of the OBJ list reached by following child 0 downwards, or 0 if there
    // is none.
    const sql_node* c = n;
    while (c != nullptr && c->kind != NK_OBJ) c = type_child(c, 0);
    n->type = c ? c->type : 0;
    return;
  }
  if (kind_in(k, NK_EXLO, NK_EXHI)) return type_general(gcb, n);
}

void type_step(SQLGCB* gcb, sql_node* step) {
  sql_node* parent = nullptr;
  int32_t slot = 0;
  // The parent must be asked for before the walk below begins: sqlup reads the top of the walk
  // stack, which then belongs to the inner walk.
  sqlup(gcb, &parent, &slot);
  if (step->kind == NK_SORT) {
    sql_node* keys = type_child(step, 3);
    for (int32_t i = 0; i < type_child_count(keys); ++i) {
      sql_node* key = type_child(type_child(keys, i), 0);
      if (key != nullptr && key->type == -99) {
        xpmlog(232);
        error(gcb);
        break;
      }
    }
  }
  // Nested steps come earlier in sqltype's walk, so their typed nodes are passed over and their
  // messages are not repeated.
  for (tree_walk w(gcb, step, TRAV_POST); sql_node* n = w.next();)
    if (n->type == 0) type_type(gcb, n);
  sql_node* list = type_child(step, 0);
  step->type = list ? list->type : 0;
  // An ORDER BY shows its query's columns: until the data-flow pass copies them into its
  // own list, its type is its input's.
  for (const sql_node* in = step; in->kind == NK_SORT && type_child_count(list) == 0;) {
    in = type_child(in, 1);
    // A chain of SORT steps is followed through child 1. The first step of another kind supplies
    // the type and ends the search without having its items checked here.
    if (in == nullptr || !is_step(in)) break;
    step->type = in->type;
    if (in->kind != NK_SORT) break;
    list = type_child(in, 0);
  }
  for (int32_t i = 0; i < type_child_count(list); ++i) {
    sql_node* item = type_child(list, i);
    if (item != nullptr && item->type == -99) {
      xpmlog(232);
      error(gcb);
      // Returning here keeps a second message 232 for the same step from following in the clause
      // checks.
      return;
    }
  }
  // The step under an insert can hold its VALUES rows in child 2, where other steps have their
  // WHERE.
  if (parent != nullptr && parent->kind == NK_SINS) return;
  sql_node* where = type_child(step, 2);
  bool bad = where != nullptr && where->type == -99;
  sql_node* group = type_child(step, 3);
  if (!bad && group != nullptr && group->kind == NK_GRP)
    for (int32_t i = 0; i < type_child_count(group) && !bad; ++i) {
      sql_node* g = type_child(group, i);
      bad = g != nullptr && g->type == -99;
    }
  sql_node* having = type_child(step, 4);
  if (!bad) bad = having != nullptr && having->type == -99;
  // The marks from WHERE, GROUP BY and HAVING are gathered first, so that together they give one
  // message.
  if (bad) {
    xpmlog(232);
    error(gcb);
  }
}

// The rows of a VALUES list of literals, which the walk steps over, typed as the walk
// types them (their values were typed by resolution).
static void type_literal_rows(SQLGCB* gcb, sql_node* rows) {
  // Other lists need nothing here, since the ordinary walk enters their rows.
  if (rows == nullptr || rows->kind != NK_IVAL || (rows->flags2 & NF2_LITERAL_ROWS) == 0) return;
  const sql_node* block = rows;
  for (int32_t r = 0; r < rows->count && block != nullptr; ++r) {
    // Carrying the block along avoids following the chain from its start for each row.
    if (r > 0 && r % kNodeSlots == 0) block = block->continuation;
    sql_node* row = block != nullptr ? block->child[r % kNodeSlots] : nullptr;
    if (row != nullptr && row->type == 0) type_type(gcb, row);
  }
}

void sqltype(SQLGCB* gcb) {
  gcb->udf_count = 0;
  sql_node* stmt = gcb->current_stmt;
  if (stmt == nullptr) return;
  // The swap visits a step's child 1, its input, before child 0, its select list. type_step may
  // start its own walk inside this one because walks nest on the stack.
  for (tree_walk w(gcb, stmt, TRAV_POST | TRAV_STEP_SWAP); sql_node* n = w.next();)
    if (is_step(n)) type_step(gcb, n);
  // The literal rows are typed before type_insert runs, as no walk has reached them.
  if (stmt->kind == NK_SINS) type_literal_rows(gcb, type_child(type_child(stmt, 0), 2));
  if (stmt->kind == NK_SINS) type_insert(gcb, type_child(stmt, 0));
  else if (stmt->kind == NK_SUPD) chk_upd_set(gcb, type_child(stmt, 0));
  reduce_put_funcs(gcb);
  reduce_put_funcs2(gcb);
}
