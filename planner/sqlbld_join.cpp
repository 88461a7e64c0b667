// Join-method choice of plan building: every two-input join step gets its operator. A
// join without an equality between its two inputs is a step-loop join (any condition
// goes); an equijoin is a sort-merge join over its inputs sorted on the keys, the keys
// being the equalities join determination put in slot 3. The statement's join-method
// override can ask for the step loop, the merge join or the hash join. An inner equijoin
// whose build side fits the hash join's memory model (sqlbld_hash) is a hash join, any
// other equijoin is merged, and the override's note names the method taken. Before
// either, an equijoin with an index over its keys on one input may read that input
// through the index (sqlbld_ixjoin).
#include <cstring>
#include <strings.h>

#include "records/qxst.h"
#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m477_sqx.h"
#include "planner/sqlbld.h"
#include "planner/sqlbld_dbkey.h"
#include "planner/sqlbld_hash.h"
#include "planner/sqlbld_ixjoin.h"
#include "planner/sqlpjd.h"
#include "records/hash_join_params.h"
#include "records/join_keys.h"
#include "records/sql_node.h"
#include "semantic/sqlrewr.h"

void adorn_jm(SQLGCB* gcb, QxSt* st, list_ops* ops);

namespace {

sql_node* kid(sql_node* n, int32_t i) { return n != nullptr && i < n->count ? sqwget(n, i) : nullptr; }

constexpr int32_t kLoop = 101, kMerge = 102, kHash = 103;

bool same_name(const sql_symbol* a, const sql_symbol* b) {
  return a->name_length == b->name_length && strncasecmp(a->name, b->name, a->name_length) == 0;
}

// The equijoin keys from slot 3: each equality of two columns, oriented so that its
// first operand belongs to the left input, is a key unless a key before it uses a column
// of the same name on either side. Every other condition goes back to slot 2.
join_keys* find_jccs(SQLGCB* gcb, sql_node* join, const tagset_bits& left_tags) {
  sql_node* keys = kid(join, 3);
  const int32_t n = keys == nullptr ? 0 : keys->kind == NK_LAND ? keys->count : 1;
  auto* jk = static_cast<join_keys*>(sqlmem(gcb, static_cast<int32_t>(sizeof(join_keys)), 2));
  std::memset(jk, 0, sizeof *jk);
  jk->left_input = 1;
  jk->right_input = 2;
  jk->capacity = n;
  if (n == 0) return jk;
  const int32_t ptr = static_cast<int32_t>(sizeof(void*));
  jk->left_keys = static_cast<sql_symbol***>(sqlmem(gcb, ptr * n, 2));
  jk->right_keys = static_cast<sql_symbol***>(sqlmem(gcb, ptr * n, 2));
  jk->conditions = static_cast<sql_node**>(sqlmem(gcb, ptr * n, 2));
  tagset_bits key_tags{};
  xowxtgi(&key_tags);
  sql_node* rest = nullptr;  // the conditions that are no keys
  for (int32_t i = 0; i < n; ++i) {
    sql_node* c = keys->kind == NK_LAND ? sqwget(keys, i) : keys;
    if (c == nullptr) continue;
    sql_node* l = nullptr;
    sql_node* r = nullptr;
    if (c->kind == NK_CEQ) {
      sqlmako(gcb, c, &left_tags);
      l = kid(c, 0);
      r = kid(c, 1);
    }
    bool key = l != nullptr && r != nullptr && l->kind == NK_SYM && r->kind == NK_SYM && as_sym(l)->symbol != nullptr &&
               as_sym(r)->symbol != nullptr;
    for (int32_t k = 0; key && k < jk->key_count; ++k)
      if (same_name((*jk->left_keys[k]), as_sym(l)->symbol) || same_name((*jk->right_keys[k]), as_sym(r)->symbol))
        key = false;
    if (key) {
      jk->left_keys[jk->key_count] = &as_sym(l)->symbol;
      jk->right_keys[jk->key_count] = &as_sym(r)->symbol;
      jk->conditions[jk->key_count] = c;
      ++jk->key_count;
      xowxtgu(&key_tags, &c->tags);
      continue;
    }
    if (rest == nullptr) rest = sqlaloc(gcb, NK_LAND);
    if (keys->kind == NK_LAND) sqlset(gcb, keys, i, nullptr);
    else sqlset(gcb, join, 3, nullptr);
    // An inferred comparison that is no key is implied by the others: it goes.
    if ((c->flags2 & kInferred) != 0) {
      sqlfret(gcb, &c);
      continue;
    }
    sqlset(gcb, rest, -1, c);
    xowxtgu(&rest->tags, &c->tags);
  }
  if (rest != nullptr) {
    // They join the join's other conditions.
    if (sql_node* old = kid(join, 2)) {
      sqlset(gcb, join, 2, nullptr);
      if (old->kind == NK_LAND) {
        for (int32_t i = 0; i < old->count; ++i) {
          sql_node* c = sqwget(old, i);
          sqlset(gcb, old, i, nullptr);
          if (c != nullptr) sqlset(gcb, rest, -1, c);
        }
        old->count = 0;
        sqlfree(gcb, &old);
      } else {
        sqlset(gcb, rest, -1, old);
      }
    }
    sqlset(gcb, join, 2, simp_and(gcb, rest));
  }
  if (sql_node* k = kid(join, 3); k != nullptr && k->kind == NK_LAND) {
    sqlset(gcb, join, 3, nullptr);
    sqlset(gcb, join, 3, simp_and(gcb, k));
  }
  if (sql_node* k = kid(join, 3)) k->tags = key_tags;
  return jk;
}

// Inferred comparisons left among a join's conditions are implied by the written ones
// and need no evaluation there.
void eliminate_inf_expr(SQLGCB* gcb, sql_node* join) {
  sql_node* w = kid(join, 2);
  if (join->kind != NK_JOIN || w == nullptr) return;
  auto inferred = [](const sql_node* c) {
    return c != nullptr && c->kind != NK_LITN && c->kind != NK_LITC && (c->flags2 & kInferred) != 0;
  };
  if (w->kind == NK_LAND) {
    for (int32_t i = 0; i < w->count; ++i) {
      sql_node* c = sqwget(w, i);
      if (!inferred(c)) continue;
      sqlset(gcb, w, i, nullptr);
      sqlfret(gcb, &c);
    }
    sqlset(gcb, join, 2, nullptr);
    sqlset(gcb, join, 2, simp_and(gcb, w));
  } else if (kind_in(w->kind, NK_CLO, NK_CHI) && inferred(w)) {
    sqlset(gcb, join, 2, nullptr);
    sqlfret(gcb, &w);
  }
  while (join->count > 1 && kid(join, join->count - 1) == nullptr) --join->count;
}

void count_cartesian(sql_node* join, int32_t* cartesian) {
  if (join->flags & 0x4) return;
  if (++*cartesian == 1) xpmlog(333);
}

// The note naming the method a requested join method gave. The texts of 307, 304 and 322
// say "as requested", which holds for a requested step loop or merge; a requested hash
// join that could not be had says which method the join got instead (930).
void method_note(int32_t override_method, bool merge, bool index) {
  if (override_method == kLoop) xpmlog(307);
  else if (override_method == kMerge) xpmlog(index ? 322 : merge ? 304 : 307);
  else if (override_method == kHash) {
    const char* taken = index ? "an index" : merge ? "a sort-merge" : "a step-loop";
    xpmlog(930, static_cast<int32_t>(std::strlen(taken)), taken);
  }
}

// The method of one join (`do_join` of plan building): 0, or -1 when a sort could not be
// put below it.
int32_t choose(SQLGCB* gcb, sql_node* join, list_ops* ops, int32_t* cartesian, int32_t notes) {
  QxSt* st = qx_step(join);
  const int32_t override_method = gcb->opts.join_method;
  const bool outer = join->kind == NK_OTRJ;
  if (kid(join, 3) == nullptr || override_method == kLoop) {
    if (kid(join, 3) == nullptr) count_cartesian(join, cartesian);
    sqlbopr(gcb, st, "sqxjsl", QXI_JSL);
    return 0;
  }
  sql_node* inputs = kid(join, 1);
  st->keys = find_jccs(gcb, join, kid(inputs, 0)->tags);
  if (st->keys->key_count == 0) {
    st->keys = nullptr;
    count_cartesian(join, cartesian);
    sqlbopr(gcb, st, "sqxjsl", QXI_JSL);
    return 0;
  }
  // An index over the keys of one input may answer each row of the other.
  if (const int32_t ix = plan_index_join(gcb, join, st->keys, notes); ix != 0) {
    if (ix < 0) return -1;
    sqlbopr(gcb, st, "sqxjndx", QXI_JNDX);
    return 0;
  }
  // An inner equijoin may hold its right input in a hash table instead of sorting both.
  if (hash_join_params* p = handle_jm(gcb, join)) {
    sqlbopr(gcb, st, "sqxjhsh", QXI_JHSH);
    st->method_params = p;
    return 0;
  }
  sqlbopr(gcb, st, "sqxjm", QXI_JM);
  adorn_jm(gcb, st, ops);
  if (check_for_DBKEY(gcb, join) < 0) return -1;
  if (ins_sort_or_uniq(gcb, join, 0, 0, ops) != 0) return -1;
  if (ins_sort_or_uniq(gcb, join, 1, 0, ops) != 0) return -1;
  (void)outer;
  return 0;
}

}  // namespace

int32_t plan_join_method(SQLGCB* gcb, sql_node* join, list_ops* ops, int32_t* cartesian, int32_t notes) {
  QxSt* st = qx_step(join);
  if (st == nullptr) return -1;
  if (st->installer != nullptr && st->installer == gcb->op_installers[QXI_JTRE]) return 0;
  const int32_t override_method = gcb->opts.join_method;
  const int32_t r = choose(gcb, join, ops, cartesian, notes);
  if (r != 0) return r;
  eliminate_inf_expr(gcb, join);
  const bool merge = st->keys != nullptr;
  const bool hashed = st->installer == gcb->op_installers[QXI_JHSH];
  const bool index = st->installer == gcb->op_installers[QXI_JNDX];
  if (!hashed && (join->kind == NK_JOIN || override_method != kHash)) method_note(override_method, merge, index);
  return 0;
}
