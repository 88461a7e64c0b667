// The DBKEY check of plan building (`check_for_DBKEY`). A merge join on one key whose
// inputs are both table scans, where one table's engine takes key lists, asks the
// utility module (`sqldbwh`) to read the other table's distinct keys and offer them to
// that table, which then fetches only the rows whose key is listed.
//
// Only a side whose unmatched rows are dropped by the join may be narrowed: either side
// of an inner join (and they may exchange roles), the left side of a one-sided outer join
// (whose preserved input is on the right by then), neither side of a full join.
// Narrowing a preserved side would lose the rows it keeps without a match.
#include "planner/sqlbld_dbkey.h"

#include <cstring>
#include <vector>

#include "host/abi/m037_services.h"
#include "host/abi/m053_sqlu.h"
#include "host/abi/m203_dataset.h"
#include "host/abi/m477_sqx.h"
#include "records/ds_ref.h"
#include "records/join_keys.h"
#include "records/qxst.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "records/sqlgcb.h"

namespace {

namespace ds = qen::ds;

constexpr uint32_t kDbkeyScan = 0x1000000;  // second flags word: a scan condition of a DBKEY join
constexpr uint32_t kMask = 0x803FFFFFu;

sql_node* kid(sql_node* n, int32_t i) { return n != nullptr && i < n->count ? sqwget(n, i) : nullptr; }

ds::handle* handle_of(sql_node* scan) {
  if (scan == nullptr || scan->kind != NK_SRC) return nullptr;
  sql_node* leaf = kid(scan, 1);
  const ds_ref* t = leaf != nullptr && leaf->kind == NK_TABL ? as_tabl(leaf)->ref : nullptr;
  return t != nullptr ? static_cast<ds::handle*>(t->handle) : nullptr;
}

bool takes_key_lists(const ds::handle* h) { return h != nullptr && (h->capability[4] & 0x01) != 0; }

// The variable number of a key operand: the column it reads (a carried column: the one
// below), 0 when it is no column of the scanned table.
int32_t column_number(const sql_symbol* s) {
  if (s != nullptr && s->kind == SYMK_M && s->word3 != nullptr) {
    const auto* below = static_cast<const sql_node*>(s->word3);
    if (below->kind == NK_SYM) s = as_sym(below)->symbol;
  }
  return s != nullptr && s->kind == SYMK_V ? s->number : 0;
}

void mark_conditions(sql_node* scan) {
  for (int32_t i : {2, 3})
    if (sql_node* c = kid(scan, i)) c->flags2 |= kDbkeyScan;
}

}  // namespace

int32_t check_for_DBKEY(SQLGCB* gcb, sql_node* join) {
  const QxSt* st = qx_step(join);
  const join_keys* jk = st != nullptr ? st->keys : nullptr;
  if (jk == nullptr || jk->key_count <= 0) return 0;
  const uint32_t kind = st->join_kind & 0x3;  // 0 inner, 1 right side preserved, 2 full
  if (kind > 1) return 0;
  sql_node* inputs = kid(join, 1);
  sql_node* left = kid(inputs, 0);
  sql_node* right = kid(inputs, 1);
  ds::handle* lh = handle_of(left);
  ds::handle* rh = handle_of(right);
  if (lh == nullptr || rh == nullptr) return 0;
  bool list_left;
  if (kind == 0 && (takes_key_lists(lh) || takes_key_lists(rh))) list_left = takes_key_lists(lh);
  else if (kind == 1 && takes_key_lists(lh)) list_left = true;
  else return 0;
  std::vector<int32_t> left_keys, right_keys;
  for (int32_t k = 0; k < jk->key_count; ++k) {
    const int32_t l = column_number(*jk->left_keys[k]);
    const int32_t r = column_number(*jk->right_keys[k]);
    if (l <= 0 || r <= 0) return 0;
    left_keys.push_back(l);
    right_keys.push_back(r);
  }
  mark_conditions(left);
  mark_conditions(right);
  const int32_t swap = kind == 0 ? 1 : 0;
  const int32_t rc = list_left ? sqldbwh(gcb, rh, lh, right_keys.data(), left_keys.data(), jk->key_count, swap)
                               : sqldbwh(gcb, lh, rh, left_keys.data(), right_keys.data(), jk->key_count, swap);
  if ((static_cast<uint32_t>(rc) & kMask) != 0 && sqlxver(rc) != 0) return -1;
  return 0;
}
