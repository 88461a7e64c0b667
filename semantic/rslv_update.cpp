// The SET list of an UPDATE (`rslv_update`): every target name is bound to a column of
// the open target table, by number and type, before the select-list pass turns it into
// the item's U symbol. A name the table lacks, or a column set a second time, fails the
// statement in resolution, so that nothing is planned and no row changes.
//
// Resolution has already looked the names up in the step's FROM: a target that named a
// column is a V symbol of the target by now, one that named nothing is an ANAM. Both
// are brought back to a NAME leaf carrying the column's own spelling.
#include <cstring>

#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m039_members.h"
#include "host/abi/m203_dataset.h"
#include "host/abi/m477_sqx.h"
#include "records/ds_ref.h"
#include "semantic/rslv_later.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "semantic/sqlrslv.h"
#include "semantic/sqltype.h"

namespace {

struct target_name {
  const char* text = nullptr;
  int32_t length = 0;
};

// The name a SET target was written with; false for a node that names nothing.
bool name_of_target(const sql_node* n, target_name* out) {
  if (n == nullptr) return false;
  if (n->kind == NK_SYM) {
    const sql_symbol* s = as_sym(n)->symbol;
    if (s == nullptr) return false;
    out->text = s->name;
    out->length = s->name_length;
    return true;
  }
  if (n->kind == NK_NAME || n->kind == NK_ANAM || n->kind == NK_WNAM) {
    out->text = as_name(n)->name;
    out->length = as_name(n)->length;
    return out->length > 0;
  }
  return false;
}

// An earlier SET item (from slot 1) that names the same column.
bool set_before(sql_node* list, int32_t slot, const target_name& name) {
  for (int32_t i = 1; i < slot; ++i) {
    sql_node* item = sqwget(list, i);
    target_name other;
    if (item != nullptr && item->kind == NK_ASGN && name_of_target(node_child(item, 0), &other) &&
        same_name(other.text, other.length, name.text, name.length))
      return true;
  }
  return false;
}

void refuse(SQLGCB* gcb) { gcb->status_flags |= SQ_RESOLVE; }

}  // namespace

void rslv_update(SQLGCB* gcb) {
  sql_node* stmt = gcb->current_stmt;
  sql_node* step = node_child(stmt, 0);
  sql_node* list = node_child(step, 0);
  sql_node* table = node_child(step, 1);
  if (list == nullptr || is_leaf(list) || table == nullptr || table->kind != NK_TABL) return;
  const ds_ref* ref = as_tabl(table)->ref;
  if (ref == nullptr || ref->handle == nullptr) return;
  auto* handle = static_cast<qen::ds::handle*>(ref->handle);

  for (int32_t slot = 1; slot < list->count; ++slot) {
    sql_node* item = sqwget(list, slot);
    if (item == nullptr || item->kind != NK_ASGN) continue;
    sql_node* target = node_child(item, 0);
    target_name name;
    if (!name_of_target(target, &name)) continue;
    if (set_before(list, slot, name)) {
      xpmlog(375, name.length, name.text);
      refuse(gcb);
      continue;
    }
    int32_t number = 0;
    int32_t rc = xvfind(handle, name.text, name.length, &number, 0);
    if (rc >= 0 && number == 0) rc = qen::ds::kNoVariable;
    if (rc < 0) {
      wrmksub(1, name.text, name.length);
      sqlxver(rc);
      wrmksub(1, nullptr, 0);
      refuse(gcb);
      continue;
    }
    auto* column = static_cast<qen::ds::var_desc*>(rslv_alloc(gcb, sizeof(qen::ds::var_desc)));
    if (sqlxvmm(gcb, xvname(handle, number, column)) != 0 || column->name == nullptr) {
      refuse(gcb);
      continue;
    }
    const bool numeric = column->type == 1;
    // The leaf keeps the table's spelling of the name, so the symbol and its messages do.
    char spelled[34] = {};
    const int32_t length = column->name_length > 32 ? 32 : column->name_length;
    std::memcpy(spelled, column->name, static_cast<size_t>(length));
    target->kind = NK_NAME;
    std::memset(leaf_payload(target), 0, kLeafPayloadBytes);
    leaf_set_name(target, spelled, length);
    as_name(target)->number = number;
    target->type = static_cast<int16_t>(numeric ? -8 : column->length);
    if (node_child(item, 1) == nullptr) sqlset(gcb, item, 1, type_missing(gcb, numeric));
  }
}
