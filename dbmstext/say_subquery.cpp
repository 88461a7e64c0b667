// Subqueries in DBMS text: the subquery call (a nested block written while the call is on
// the subquery stack, so that its references to the enclosing query can be read there),
// EXISTS, IN with a subquery, and subqueries that stand for one value.
//
// The host's logic has two values: a missing value is a value, equal to a missing value
// and smaller than every other. The texts keep that meaning:
// - a subquery's own conditions are written as a fresh WHERE, whatever NOT stands around
//   the call (EXISTS itself is never unknown);
// - `x in (select c ...)` is written as an EXISTS whose condition adds the host's equality
//   `c = x` (with its missing-value guard, trimmed and byte-wise for characters): the SQL
//   IN would be unknown where the host answers true or false. Only a subquery whose
//   single item is a column or a computation of a scan or filter has that form (the
//   computation is compared in its WHERE); any other stays with the
//   host, except one that gives exactly one row, which is compared with its value;
// - a subquery used as a value must give at most one row, as the host requires: only a
//   summary without groups is written there (SQLite would take the first of several rows
//   where the host stops);
// - `x op any (select c ...)` is written as an EXISTS holding the host's `x op c`, and
//   `x op all (...)` as a NOT EXISTS holding the opposite comparison;
// - over a summary by groups the comparison joins the summary's HAVING (the value is the
//   group's, before the subquery's own ORDER BY or DISTINCT, which change no answer);
// - over a set operation the comparison is made with each operand and the answers are
//   combined as the operation combines rows: x is in a UNION when it is in either operand,
//   in an INTERSECT when in both, in an EXCEPT when in the first and not in the second
//   (the host's equality sets the rows apart there as it does here). EXCEPT ALL keeps a
//   value by how often it occurs on each side, and an ordering comparison with ANY or ALL
//   cannot be split over INTERSECT or EXCEPT: those stay with the host.
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "dbmstext/txt2.h"
#include "host/abi/m037_nodes.h"
#include "records/ds_ref.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "records/sqlgcb.h"

namespace dbtext {

namespace {

constexpr int32_t kSubcallDepth = 118, kNoSubquery = 126;
constexpr int32_t kSeveralRows = 160, kInSubquery = 161, kAnyAll = 162, kSameQualifier = 163;
constexpr int32_t kExceptAll = 175, kSetOrdering = 176, kSetCorresponding = 177, kGroupedCharacter = 178;

// The qualifier the database would read for a column of `ref`: its alias, else its name.
std::string qualifier_of(const ds_ref* ref) {
  const table_ident& t = ref->name;
  int32_t n = t.alias_length;
  while (n > 0 && t.alias[n - 1] == ' ') --n;
  std::string q = n > 0 ? std::string(t.alias, static_cast<size_t>(n)) : std::string(t.name, static_cast<size_t>(t.name_length));
  for (char& c : q) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return q;
}

// The tables a query reads itself, not through a subquery of its own (a derived table's
// count too: the database may see them from here).
void scope_tables(sql_node* n, std::vector<const ds_ref*>* refs) {
  if (n == nullptr || n->kind == NK_SUBC) return;
  if (n->kind == NK_TABL) {
    if (as_tabl(n)->ref != nullptr) refs->push_back(as_tabl(n)->ref);
    return;
  }
  if (is_leaf(n)) return;
  const int32_t count = kid_count(n);
  for (int32_t i = 0; i < count; ++i) scope_tables(kid(n, i), refs);
}

// A column of an enclosing query is written with its table's qualifier inside the
// subquery `call`: two tables with one qualifier in the queries from the outermost one down
// to the subquery would make the database read another column there. Subqueries beside
// these (two EXISTS of one condition) are scopes of their own and may repeat a qualifier.
bool qualifiers_apart(SQLGCB* gcb, sql_node* call) {
  if (has_cap(gcb, DBCAP_UNQUALIFIED)) return false;
  std::vector<const ds_ref*> refs;
  scope_tables(txt2_of(gcb)->say_root, &refs);
  for (int32_t i = 0; i <= gcb->subcall_top; ++i) scope_tables(kid(gcb->subcall_stack[i], 0), &refs);
  scope_tables(kid(call, 0), &refs);
  std::set<std::string> seen;
  std::set<const ds_ref*> distinct;
  for (const ds_ref* ref : refs)
    if (distinct.insert(ref).second && !seen.insert(qualifier_of(ref)).second) return false;
  return true;
}

// The step a subquery call reads, past the SORT steps that order nothing there.
sql_node* called_step(sql_node* call) {
  sql_node* step = call != nullptr ? kid(call, 0) : nullptr;
  while (step != nullptr && step->kind == NK_SORT) step = kid(step, 1);
  return step;
}

bool no_groups(sql_node* aggr) {
  sql_node* groups = kid(aggr, 3);
  return groups == nullptr || groups->kind == NK_NULL || kid_count(groups) == 0;
}

// The subquery gives one row at most: a summary of the whole input.
bool one_row(sql_node* call) {
  sql_node* step = called_step(call);
  while (step != nullptr && step->kind == NK_UNIQ) step = kid(step, 1);
  return step != nullptr && step->kind == NK_AGGR && no_groups(step);
}

// The subquery gives exactly one row: a summary of the whole input without HAVING (a
// summary of no rows is one row of missing values).
bool exactly_one_row(sql_node* call) {
  sql_node* step = called_step(call);
  while (step != nullptr && step->kind == NK_UNIQ) step = kid(step, 1);
  if (step == nullptr || step->kind != NK_AGGR || !no_groups(step)) return false;
  sql_node* having = kid(step, 2);
  return having == nullptr || having->kind == NK_NULL;
}

// The block whose WHERE a match condition joins: through DISTINCT to a scan or a filter,
// whose rows are the subquery's rows before any summary; or a summary, whose HAVING it
// joins (child 2 of a summary step).
sql_node* match_block(sql_node* step) {
  while (step != nullptr && (step->kind == NK_UNIQ || step->kind == NK_SORT)) step = kid(step, 1);
  return step != nullptr && (step->kind == NK_SRC || step->kind == NK_FIL || step->kind == NK_AGGR) ? step : nullptr;
}

// The set operation whose rows the subquery gives, past DISTINCT and ORDER BY; or null.
sql_node* set_operation(sql_node* step) {
  while (step != nullptr && (step->kind == NK_UNIQ || step->kind == NK_SORT)) step = kid(step, 1);
  return step != nullptr && kind_in(step->kind, NK_UNIO, NK_NALL) ? step : nullptr;
}

// What the single item of the subquery's select list stands for in its WHERE: a column,
// or the computation of a computed item.
sql_node* single_column(sql_node* step) {
  sql_node* list = step != nullptr ? kid(step, 0) : nullptr;
  if (list == nullptr || kid_count(list) != 1) return nullptr;
  sql_node* item = kid(list, 0);
  if (item == nullptr || item->kind != NK_SYM || as_sym(item)->symbol == nullptr) return nullptr;
  const sql_symbol* s = as_sym(item)->symbol;
  if (s->kind == SYMK_V) return item;
  // A summary's group column or statistic is compared in its HAVING.
  sql_node* block = match_block(step);
  if (block != nullptr && block->kind == NK_AGGR && (s->kind == SYMK_M || s->kind == SYMK_G)) return item;
  sql_node* definition = s->kind == SYMK_A ? alias_definition(s) : nullptr;
  return definition != nullptr && definition->kind != NK_ASGN ? definition : nullptr;
}

bool grouped_as_written(SQLGCB* gcb) {
  const dbms_caps* d = txt2_of(gcb)->dbms;
  return d != nullptr && d->capabilities != nullptr && d->capabilities->character_keys == DBKEYS_COLLATE_C;
}

// The call written as a nested block; `rows` when the caller reads its rows (EXISTS, IN),
// otherwise it stands for one value.
int32_t say_call(SQLGCB* gcb, sql_node* call, bool rows) {
  sql_node* step = kid(call, 0);
  if (step == nullptr) return txt_refuse(gcb, kNoSubquery);
  if (step->kind == NK_SALL || step->kind == NK_SANY) return txt_refuse(gcb, kAnyAll);
  if (!rows && !one_row(call)) return txt_refuse(gcb, kSeveralRows);
  if (gcb->subcall_top + 1 >= kSubcallSlots) return txt_refuse(gcb, kSubcallDepth);
  if (kid_count(call) > 1 && !qualifiers_apart(gcb, call)) return txt_refuse(gcb, kSameQualifier);
  txt2_run* r = txt2_of(gcb);
  // The subquery's conditions are its own: no NOT of the enclosing condition reaches them.
  const int32_t negations = r->negations;
  const int32_t negated_list = gcb->negated_list;
  r->negations = 0;
  gcb->negated_list = 0;
  scoped_flag position(r->value_position, false);
  scoped_flag characters(r->char_operands, false);
  const int32_t said_from = r->said_count;
  gcb->subcall_stack[++gcb->subcall_top] = call;
  const int32_t rc = say_query(gcb, step, nullptr, 0, CTX_NESTED | CTX_SUBQUERY);
  --gcb->subcall_top;
  unsay_since(gcb, said_from, step);
  r->negations = negations;
  gcb->negated_list = negated_list;
  return rc;
}

}  // namespace

bool subquery_operand(SQLGCB* gcb, sql_node* node) {
  if (node == nullptr) return false;
  if (node->kind == NK_SUBC) return one_row(node);
  if (node->kind != NK_SUBP) return false;
  const sql_node* value = correlated_value(gcb, node);
  return value != nullptr && (value->kind == NK_NAME || value->kind == NK_VDOT || value->kind == NK_LITN ||
                              value->kind == NK_LITC || (value->kind == NK_SYM && as_sym(value)->symbol != nullptr &&
                                                         as_sym(value)->symbol->kind == SYMK_V));
}

int32_t say_subcall(SQLGCB* gcb, sql_node* node) { return say_call(gcb, node, false); }

int32_t say_exists(SQLGCB* gcb, sql_node* node) {
  sql_node* call = kid(node, 0);
  if (call == nullptr) return txt_refuse(gcb, kNoSubquery);
  if (int32_t rc = txt_put(gcb, node->kind == NK_NEXS ? "not exists" : "exists"); rc < 0) return rc;
  // A query not yet made a subquery call (a set operation, a block as parsed) is written
  // as it stands.
  return call->kind == NK_SUBC ? say_call(gcb, call, true) : say_expr(gcb, call, 1);
}

namespace {

// "exists (select ... where w and (x op c))" for the subquery `step` of `call` whose single
// column is c, the comparison written with the host's rules (`negated`: "not exists").
int32_t say_matching(SQLGCB* gcb, sql_node* call, sql_node* step, sql_node* operand, uint16_t op, bool negated,
                     int32_t refusal) {
  sql_node* block = match_block(step);
  sql_node* item = single_column(step);
  if (operand == nullptr || block == nullptr || item == nullptr || block->count + 1 >= kNodeSlots)
    return txt_refuse(gcb, refusal);
  // A database that groups character values by their trimmed bytes and takes no other
  // form of a grouped column in the HAVING than the GROUP BY's own.
  if (block->kind == NK_AGGR && character_value(item) && grouped_as_written(gcb))
    return txt_refuse(gcb, kGroupedCharacter);
  // The operand is read from the enclosing query through a correlation value of its own:
  // a copy of the call (over the step itself) with the operand after the call's own
  // correlation values.
  sql_node* with_operand = sqlaloc(gcb, NK_SUBC);
  const int32_t n = kid_count(call);
  sqlset(gcb, with_operand, 0, step);
  for (int32_t i = 1; i < n; ++i) sqlset(gcb, with_operand, i, kid(call, i));
  sqlset(gcb, with_operand, n, operand);
  with_operand->tags = call->tags;
  with_operand->flags = call->flags;
  sql_node* outer = sqlaloc(gcb, NK_SUBP);
  as_subp(outer)->column = static_cast<int16_t>(n);
  outer->type = operand->type;
  outer->tags = operand->tags;
  sql_node* match = sqlaloc(gcb, op);
  sqlset(gcb, match, 0, outer);
  sqlset(gcb, match, 1, item);
  match->type = item->type;
  match->tags = block->tags;
  // The block's slots are given back exactly as they were (an extra pointer after its last
  // child moves when a slot past the end is set).
  sql_node* kept[kNodeSlots];
  for (int32_t i = 0; i < kNodeSlots; ++i) kept[i] = block->child[i];
  const int32_t kept_count = block->count;
  sql_node* where = kid(block, 2);
  sql_node* both = nullptr;
  if (where != nullptr && where->kind != NK_NULL) {
    both = sqlaloc(gcb, NK_LAND);
    sqlset(gcb, both, 0, where);
    sqlset(gcb, both, 1, match);
    both->tags = block->tags;
  }
  sqlset(gcb, block, 2, both != nullptr ? both : match);
  int32_t rc = txt_put(gcb, negated ? "not exists" : "exists");
  if (rc >= 0) rc = say_call(gcb, with_operand, true);
  for (int32_t i = 0; i < kNodeSlots; ++i) block->child[i] = kept[i];
  block->count = kept_count;
  if (both != nullptr) sqlfree(gcb, &both);
  sqlfree(gcb, &match);
  sqlfree(gcb, &outer);
  sqlfree(gcb, &with_operand);
  return rc;
}

// The comparison that is false exactly where `op` is true: the host's comparisons order
// every value, a missing value included.
uint16_t complement(uint16_t op) {
  switch (op) {
    case NK_CEQ: return NK_CNE;
    case NK_CNE: return NK_CEQ;
    case NK_CLT: return NK_CGE;
    case NK_CGE: return NK_CLT;
    case NK_CGT: return NK_CLE;
    default: return NK_CGT;  // CLE
  }
}

// The comparison of `operand` with the rows of the subquery `step` of `call`, true when
// `positive` (else its negation): with some row (`every` false: IN, ANY) or with every row
// (ALL). A set operation is split into its operands.
int32_t say_member(SQLGCB* gcb, sql_node* call, sql_node* step, sql_node* operand, uint16_t op, bool every,
                   bool positive, int32_t refusal) {
  sql_node* setop = set_operation(step);
  if (setop == nullptr)
    return say_matching(gcb, call, step, operand, every ? complement(op) : op, every == positive, refusal);
  sql_node* corresponding = kid(setop, 3);
  if (corresponding != nullptr && corresponding->kind != NK_NULL) return txt_refuse(gcb, kSetCorresponding);
  sql_node* operands = kid(setop, 1);
  if (operands == nullptr || kid_count(operands) != 2) return txt_refuse(gcb, refusal);
  const uint16_t kind = setop->kind;
  if (kind == NK_XALL) return txt_refuse(gcb, kExceptAll);
  const bool joined = kind == NK_UNIO || kind == NK_UALL;
  const bool membership = op == NK_CEQ && !every;
  if (!joined && !membership) return txt_refuse(gcb, kSetOrdering);
  // Some row of a UNION: of either operand; every row: of both. A row of an INTERSECT is
  // in both operands; one of an EXCEPT in the first and not in the second.
  const bool second_positive = kind == NK_XCPT ? !positive : positive;
  bool both = joined ? every : true;
  if (!positive) both = !both;
  if (int32_t rc = txt_put(gcb, "("); rc < 0) return rc;
  if (int32_t rc = say_member(gcb, call, kid(operands, 0), operand, op, every, positive, refusal); rc < 0) return rc;
  if (int32_t rc = txt_put(gcb, both ? " and " : " or "); rc < 0) return rc;
  if (int32_t rc = say_member(gcb, call, kid(operands, 1), operand, op, every, second_positive, refusal); rc < 0)
    return rc;
  return txt_put(gcb, ")");
}

}  // namespace

// `x in (select c from ... where w)`: "exists (select ... where w and (x = c ...))", the
// equality written with the host's rules; NOT IN is its negation, which EXISTS, never
// unknown, keeps exact.
int32_t say_in_subquery(SQLGCB* gcb, sql_node* node) {
  const bool negated = node->kind == NK_NIN || gcb->negated_list != 0;
  gcb->negated_list = 0;
  sql_node* operand = kid(node, 0);
  sql_node* call = kid(node, 1);
  sql_node* step = call != nullptr ? kid(call, 0) : nullptr;
  if (operand != nullptr && call != nullptr && exactly_one_row(call)) {
    // Its one value: the host's equality (NOT IN: inequality) with that value.
    sql_node* compare = sqlaloc(gcb, negated ? NK_CNE : NK_CEQ);
    sqlset(gcb, compare, 0, operand);
    sqlset(gcb, compare, 1, call);
    compare->tags = node->tags;
    const int32_t rc = say_in_position(gcb, compare, 1, false);
    sqlfree(gcb, &compare);
    return rc;
  }
  if (call == nullptr) return txt_refuse(gcb, kInSubquery);
  return say_member(gcb, call, step, operand, NK_CEQ, false, !negated, kInSubquery);
}

bool quantified(const sql_node* node) {
  if (node == nullptr || node->kind != NK_SUBC) return false;
  const sql_node* q = kid(const_cast<sql_node*>(node), 0);
  return q != nullptr && (q->kind == NK_SALL || q->kind == NK_SANY);
}

// `x op any (select c ...)`: some row has the host's x op c, "exists (... and x op c)";
// `x op all (...)`: no row has the opposite, "not exists (... and x op' c)".
int32_t say_quantified(SQLGCB* gcb, sql_node* node) {
  sql_node* operand = kid(node, 0);
  sql_node* call = kid(node, 1);
  sql_node* quantifier = kid(call, 0);
  const bool all = quantifier->kind == NK_SALL;
  return say_member(gcb, call, kid(quantifier, 0), operand, node->kind, all, true, kAnyAll);
}

}  // namespace dbtext
