// `set_const`: one integrity constraint (a table constraint CONS, or a column constraint
// of a CDEF) into the host's constraint record, sent with `xocset` on the open table.
#include "ddl/set_const.h"

#include <cstring>
#include <vector>

#include "ddl/sqlcrea.h"
#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_services.h"
#include "host/abi/m039_members.h"
#include "host/abi/m205_index.h"
#include "host/abi/m477_sqx.h"
#include "records/global.h"
#include "runtime/runtime.h"
#include "records/sql_node.h"

namespace {

using qen::ds::constraint_record;

// Variable numbers of the named columns, in list order; a negative code of the lookup.
int32_t column_numbers(SQLGCB* gcb, qen::ds::handle* table, sql_node* list, constraint_record* r) {
  int32_t count = list != nullptr && holds_children(list) ? list->count : 0;
  auto* vars = static_cast<int32_t*>(sqlmem(gcb, (count > 0 ? count : 1) * 4, 0));
  for (int32_t i = 0; i < count; ++i) {
    sql_node* name = def_child(list, i);
    if (name == nullptr) return qen::ds::kBadArgument;
    const leaf_name* p = as_name(name);
    int32_t code = xvfind(table, p->name, p->length, &vars[i], 0);
    if (code < 0) return code;
  }
  r->columns = vars;
  r->count = count;
  return 0;
}

int32_t one_column(qen::ds::handle* table, SQLGCB* gcb, sql_node* cdef, constraint_record* r) {
  auto* vars = static_cast<int32_t*>(sqlmem(gcb, 4, 0));
  const leaf_name* p = as_name(node_child(cdef, 0));
  int32_t code = xvfind(table, p->name, p->length, &vars[0], 0);
  if (code < 0) return code;
  r->columns = vars;
  r->count = 1;
  return 0;
}

// The referenced table of a REFERENCES node (OBJ {0 TABL, 1 columns}) into the record.
int32_t referenced_table(const sql_node* references, constraint_record* r) {
  const sql_node* tabl = node_child(references, 0);
  if (tabl == nullptr || tabl->kind != NK_TABL) return qen::ds::kBadArgument;
  const leaf_tabl* t = as_tabl(tabl);
  std::memcpy(r->ref_libref, t->libref, 8);
  r->ref_name_length = t->member_length;
  std::memcpy(r->ref_name, t->member, sizeof r->ref_name);
  std::memcpy(r->ref_type, "DATA    ", 8);
  qen::ds::name_block b;
  std::memset(&b, 0, sizeof b);
  std::memcpy(b.libref, t->libref, 8);
  b.name_length = t->member_length;
  std::memcpy(b.name, t->member, sizeof b.name);
  std::memcpy(b.member_type, "DATA    ", 8);
  int32_t code = xdfxst2(qen::binding::g_global->environment, &b);
  return code < 0 ? code : 0;
}

void actions_from(sql_node* node, int32_t first, constraint_record* r) {
  if (node == nullptr) return;
  for (int32_t i = first; i < node->count; ++i) set_referential_action(def_child(node, i), r);
}

bool notes_wanted(const SQLGCB* gcb) { return !(gcb->opts.option_bits & OPT_NO_LOOP_NOTE); }

}  // namespace

void set_referential_action(const sql_node* action, constraint_record* r) {
  if (action == nullptr) return;
  switch (action->kind) {
    case NK_ODC: r->on_delete = 2; break;
    case NK_ODR: r->on_delete = 1; break;
    case NK_ODSN: r->on_delete = 4; break;
    case NK_OUC: r->on_update = 2; break;
    case NK_OUR: r->on_update = 1; break;
    case NK_OUSN: r->on_update = 4; break;
    default: break;
  }
}

void set_msg_and_msgtype(sql_node* node, int32_t message_child, int32_t type_child, constraint_record* r) {
  sql_node* message = def_child(node, message_child);
  if (message != nullptr && is_leaf(message)) {
    r->message = leaf_text_of(message);
    r->message_length = leaf_text_length(message);
  } else {
    r->message = nullptr;
    r->message_length = 0;
  }
  sql_node* type = def_child(node, type_child);
  if (type != nullptr) {
    if (type->kind == NK_CMTN) r->flags |= 0x2000;
    else if (type->kind == NK_CMTU) r->flags |= 0x1000;
  }
}

// Looks for a query anywhere in the condition, with an explicit stack.
int32_t constraint_has_an_embedded_subquery(SQLGCB*, sql_node* condition) {
  std::vector<sql_node*> stack;
  if (condition != nullptr) stack.push_back(condition);
  while (!stack.empty()) {
    sql_node* n = stack.back();
    stack.pop_back();
    if (n->kind == NK_SLCT) return 0x7FFFFFFF;
    if (!holds_children(n)) continue;
    for (int32_t i = 0; i < n->count; ++i)
      if (sql_node* c = def_child(n, i)) stack.push_back(c);
  }
  return 0;
}

int32_t set_const(SQLGCB* gcb, qen::ds::handle* table, sql_node* node, int32_t kind) {
  constraint_record r;
  std::memset(&r, 0, sizeof r);
  sql_node* condition = nullptr;
  int32_t code = 0;
  if (kind == 0) {
    if (const sql_node* name = node_child(node, 0)) {
      r.name = as_name(name)->name;
      r.name_length = as_name(name)->length;
    }
    set_msg_and_msgtype(node, 3, 4, &r);
    sql_node* body = node_child(node, 1);
    int32_t body_kind = body ? body->kind : 0;
    sql_node* columns = nullptr;
    switch (body_kind) {
      case NK_CUNI: r.type = 1; columns = body; break;
      case NK_CNNL: r.type = 4; columns = body; break;
      case NK_CPK: r.type = 8; columns = body; break;
      case NK_CCHK:
        r.type = 2;
        condition = node_child(body, 0);
        if (constraint_has_an_embedded_subquery(gcb, condition)) {
          xpmlog(202);
          gcb->status_flags |= SQ_ERROR;
          return kCheckHasQuery;
        }
        break;
      case NK_CFK: {
        r.type = 16;
        sql_node* references = node_child(body, 1);
        sql_node* referenced = node_child(references, 1);
        if (referenced != nullptr && holds_children(referenced) && referenced->count > 0) {
          if (notes_wanted(gcb)) xpmlog(195);
          gcb->status_flags |= SQ_NOTE;
        }
        code = referenced_table(references, &r);
        if (code < 0) return code;
        actions_from(body, 2, &r);
        columns = node_child(body, 0);
        break;
      }
      case NK_CONS:
        r.type = 2;
        condition = node_child(body, 0);
        break;
      default:
        xpsnlog(nullptr, "SQL: constraint type ?%d?", body_kind);
        break;
    }
    if (columns != nullptr) {
      code = column_numbers(gcb, table, columns, &r);
      if (code < 0) return code;
    }
  } else {
    set_msg_and_msgtype(node, 11, 12, &r);
    switch (kind) {
      case NK_CUNI: r.type = 1; break;
      case NK_CNNL: r.type = 4; break;
      case NK_CPK: r.type = 8; break;
      case NK_CCHK:
        r.type = 2;
        condition = node_child(node_child(node, 2), 0);
        if (constraint_has_an_embedded_subquery(gcb, condition)) {
          xpmlog(202);
          gcb->status_flags |= SQ_ERROR;
          return kCheckHasQuery;
        }
        break;
      case NK_CFK: {
        r.type = 16;
        sql_node* fk = node_child(node, 5);
        code = referenced_table(node_child(fk, 0), &r);
        if (code < 0) return code;
        actions_from(fk, 1, &r);
        break;
      }
      default: break;
    }
    if (r.type == 1 || r.type == 4 || r.type == 8 || r.type == 16) {
      code = one_column(table, gcb, node, &r);
      if (code < 0) return code;
    }
  }
  r.request = 1;
  r.h = table;
  if (r.type == 2) {
    xowrinit(gcb->host_task, 0);
    qen::sqlsvc::check_form* form = xowrcpyt(gcb->host_task, condition);
    r.columns = form;
    code = xocset(&r);
    xowrfret(gcb->host_task, &form);
    return code;
  }
  return xocset(&r);
}
