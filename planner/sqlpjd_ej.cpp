// Equalities rearranged into join keys, and the computed columns that make a key side a
// plain column. An equality of sums and differences over two inputs (a.x + b.y = 10)
// has its terms moved across so that each side involves one input (a.x = 10 - b.y); a
// key side that is an expression of one input (10 - b.y) becomes a computed column of
// that input. The rearranged equality is not the written one where a value is missing
// (missing - missing is missing on both sides of a.x = 10 - b.y, but a.x + b.y = 10 is
// false), so the written equality stays beside the key as a condition of the join.
#include <cstring>
#include <vector>

#include "records/qxst.h"
#include "records/sqlgcb.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m477_sqx.h"
#include "planner/sqlpjd.h"
#include "planner/sqlpsize.h"
#include "records/sql_node.h"
#include "semantic/sqlrewr.h"
#include "semantic/sqltagn.h"
#include "semantic/sqltree.h"

namespace {

sql_node* kid(sql_node* n, int32_t i) { return n != nullptr && i < n->count ? sqwget(n, i) : nullptr; }

// Inputs of the list whose tables the set touches.
int32_t num_inv_contribs(const tagset_bits& tags, sql_node* from) {
  int32_t n = 0;
  for (int32_t i = 0; i < from->count; ++i)
    if (sql_node* input = sqwget(from, i); input != nullptr && !xowxtgd(&input->tags, &tags)) ++n;
  return n;
}

// Only sums and differences may mix inputs; any other node over several inputs (a
// product, a function, a subquery) cannot be split.
bool splittable(sql_node* n, sql_node* from) {
  if (n == nullptr) return true;
  if (n->kind == NK_SUBC) return false;
  if (num_inv_contribs(n->tags, from) < 2) return true;
  if (n->kind != NK_AADD && n->kind != NK_ASUB) return false;
  return splittable(kid(n, 0), from) && splittable(kid(n, 1), from);
}

struct term {
  sql_node* node;
  bool minus;
};

void flatten(sql_node* n, bool minus, sql_node* from, std::vector<term>* out) {
  if (num_inv_contribs(n->tags, from) >= 2 && (n->kind == NK_AADD || n->kind == NK_ASUB)) {
    flatten(kid(n, 0), minus, from, out);
    flatten(kid(n, 1), n->kind == NK_ASUB ? !minus : minus, from, out);
    return;
  }
  out->push_back({n, minus});
}

sql_node* arith(SQLGCB* gcb, uint16_t kind, sql_node* a, sql_node* b) {
  sql_node* n = sqlaloc(gcb, kind);
  sqlset(gcb, n, 0, a);
  if (b != nullptr) sqlset(gcb, n, 1, b);
  n->type = -8;
  n->tags = a->tags;
  if (b != nullptr) xowxtgu(&n->tags, &b->tags);
  return n;
}

// The sum of the terms, in their order.
sql_node* sum_of(SQLGCB* gcb, const std::vector<term>& terms) {
  sql_node* s = nullptr;
  for (const term& t : terms) {
    if (s == nullptr) s = t.minus ? arith(gcb, NK_ANEG, t.node, nullptr) : t.node;
    else s = arith(gcb, t.minus ? NK_ASUB : NK_AADD, s, t.node);
  }
  return s;
}

std::vector<std::pair<sql_node*, sql_node*>> pending;  // (join, written equality)

}  // namespace

int32_t ej_transformable(SQLGCB* gcb, sql_node* eq, sql_node* from, sql_node* join) {
  if (eq->kind != NK_CEQ || (eq->flags2 & kKeptAsWritten) != 0) return 0;
  sql_node* l = kid(eq, 0);
  sql_node* r = kid(eq, 1);
  if (l == nullptr || r == nullptr || l->type >= 0 || r->type >= 0) return 0;
  if (!splittable(l, from) || !splittable(r, from)) return 0;
  const int32_t nl = num_inv_contribs(l->tags, from), nr = num_inv_contribs(r->tags, from);
  if (nl >= 2 && nr >= 2) return 0;
  if (nl < 2 && nr < 2) {
    // Nothing to move: a key when each side lies in its own input.
    const int32_t a = sqltgff(&l->tags, from), b = sqltgff(&r->tags, from);
    return nl == 1 && nr == 1 && a >= 0 && b >= 0 && a != b ? 1 : 0;
  }
  tagset_bits left_target{}, right_target{};
  xowxtgi(&left_target);
  xowxtgi(&right_target);
  if (nl == 1) {
    const int32_t at = sqltgff(&l->tags, from);
    if (at >= 0) left_target = sqwget(from, at)->tags;
    xowxtgt(&right_target, &r->tags, &left_target);
  } else if (nr == 1) {
    const int32_t at = sqltgff(&r->tags, from);
    if (at >= 0) right_target = sqwget(from, at)->tags;
    xowxtgt(&left_target, &l->tags, &right_target);
  } else {
    int32_t first = -1;
    for (int32_t i = 0; i < from->count && first < 0; ++i)
      if (xowxtgc(&eq->tags, &sqwget(from, i)->tags)) first = i;
    if (first < 0) return 0;
    left_target = sqwget(from, first)->tags;
    xowxtgt(&right_target, &eq->tags, &left_target);
  }
  // The side over several inputs loses the terms the other side's inputs cover.
  const bool split_left = nl >= 2;
  std::vector<term> terms;
  flatten(split_left ? l : r, false, from, &terms);
  const tagset_bits& other_target = split_left ? right_target : left_target;
  std::vector<term> stay, move;
  for (const term& t : terms) {
    const bool covered = !xowxtgm(&t.node->tags) && xowxtgc(&other_target, &t.node->tags);
    (covered ? move : stay).push_back(t);
  }
  if (move.empty() || stay.empty()) return 0;
  // The written equality stays as a condition; the copy is rewritten.
  sql_node* written = sqlcpy(gcb, eq);
  written->flags2 |= kKeptAsWritten;
  written->tags = eq->tags;
  pending.push_back({join, written});
  sql_node* other = split_left ? r : l;
  for (const term& t : move) other = arith(gcb, t.minus ? NK_AADD : NK_ASUB, other, t.node);
  sql_node* kept = sum_of(gcb, stay);
  eq->child[split_left ? 0 : 1] = kept;
  eq->child[split_left ? 1 : 0] = other;
  return num_inv_contribs(kept->tags, from) == 1 && num_inv_contribs(other->tags, from) == 1 ? 1 : 0;
}

void pjd_flush_written(SQLGCB* gcb) {
  std::vector<std::pair<sql_node*, sql_node*>> items;
  items.swap(pending);
  for (auto& [join, written] : items) {
    while (join->count < 3) sqlset(gcb, join, join->count, nullptr);
    sqlmand(gcb, written, -1, join, 2);
  }
}

void make_ass(SQLGCB* gcb, sql_node* comparison, int32_t k, sql_node* input) {
  sql_node* e = kid(comparison, k);
  const char* name = sqltemp(gcb, 'J');
  sql_node* sym = sqltmx(gcb, e, name, static_cast<int32_t>(std::strlen(name)), nullptr, 0);
  sym->tags = e->tags;
  sym->type = e->type;
  if (input->kind == NK_SRC || input->kind == NK_EXTR || input->kind == NK_SOB) {
    // A scan computes no columns: a filter over it does.
    sql_node* scan = sqlaloc(gcb, input->kind);
    std::memcpy(scan, input, sizeof *scan);
    scan->link = nullptr;
    QxSt* st = sqxstep(gcb, scan);
    st->plan_node = scan;
    std::memset(input->child, 0, sizeof input->child);
    input->continuation = nullptr;
    input->count = 0;
    input->kind = NK_FIL;
    input->flags = 0;
    input->flags2 = 0;
    input->extra = nullptr;
    sql_node* list = kid(scan, 0);
    sqlset(gcb, input, 0, list != nullptr ? sqlcpy(gcb, list) : sqlaloc(gcb, NK_OBJ));
    sqlset(gcb, input, 1, scan);
    guess_size(gcb, scan, st);
  }
  sql_node* list = kid(input, 0);
  sql_node* item = sqlcpy(gcb, sym);
  sqlset(gcb, list, -1, item);
  xowxtgu(&list->tags, &item->tags);
  while (input->count < 7) sqlset(gcb, input, input->count, nullptr);
  if (kid(input, 6) == nullptr) sqlset(gcb, input, 6, sqlaloc(gcb, NK_OBJE));
  sql_node* asgn = sqlaloc(gcb, NK_ASGN);
  sqlset(gcb, asgn, 0, sqlcpy(gcb, sym));
  sqlset(gcb, asgn, 1, e);
  asgn->tags = e->tags;
  sqlset(gcb, kid(input, 6), -1, asgn);
  xowxtgu(&kid(input, 6)->tags, &asgn->tags);
  sqlset(gcb, comparison, k, sym);
}
