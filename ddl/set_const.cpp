// `set_const`: one integrity constraint (a table constraint CONS, or a column constraint
// of a CDEF) into the host's constraint record, sent with `xocset` on the open table.
#include "ddl/set_const.h"

#include <cstring>
#include <string>
#include <vector>

#include "ddl/name_subject.h"
#include "ddl/sqlcrea.h"
#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_services.h"
#include "host/abi/m039_members.h"
#include "host/abi/m203_dataset.h"
#include "host/abi/m205_index.h"
#include "host/abi/m477_sqx.h"
#include "records/global.h"
#include "runtime/runtime.h"
#include "records/sql_node.h"

namespace {

using qen::ds::constraint_record;

// What a message calls the constraint: its kind and name, or for a column constraint
// (which has no name of its own) its kind and column.
struct described {
  // Ready-made message texts. Both are owned strings, so they outlive the node and the record they
  // were built from.
  std::string what;
  std::string table;
};

// A type for which the lookup gives an empty word still reads properly in a message, as "integrity
// constraint".
const char* kind_word(int32_t type) {
  const char* kind = qen::ds::constraint_kind(type);
  return *kind ? kind : "integrity";
}

// Only the letters a to z change; other bytes are copied as they stand. The text is counted, not
// terminated, and a null pointer gives an empty string whatever the length says.
std::string upper(const char* text, int32_t length) {
  std::string s;
  for (int32_t i = 0; i < length && text != nullptr; ++i)
    s += static_cast<char>(text[i] >= 'a' && text[i] <= 'z' ? text[i] - 'a' + 'A' : text[i]);
  return s;
}

// The answer serves twice: as text in messages, and in referenced_table as one side of the test
// for a key that refers to its own table. It must therefore keep the form qualified_name gives. A
// null handle, a failed query or an empty answer yields "the table".
std::string table_of(qen::ds::handle* table) {
  char text[96] = {};
  if (table == nullptr || xoinfo(table, 81, text) < 0 || text[0] == 0) return "the table";
  return text;
}

// Needs r.type to be set already, since the kind word comes from it. A constraint name wins over
// the column; with neither, the text is the kind alone.
described describe(qen::ds::handle* table, const constraint_record& r, const sql_node* cdef) {
  described d;
  d.what = std::string(kind_word(r.type)) + " constraint";
  if (r.name != nullptr && r.name_length > 0) {
    d.what += " " + upper(r.name, r.name_length);
  } else if (cdef != nullptr) {
    const leaf_name* p = as_name(node_child(cdef, 0));
    d.what += " of column " + std::string(p->name, static_cast<size_t>(p->length));
  }
  d.table = table_of(table);
  return d;
}

// Prints the message and gives back a negative code, so the callers' "code < 0" tests stop the
// work and no second message follows.
int32_t no_such_column(const described& d, const char* name, int32_t length) {
  xpmlog(901, static_cast<int32_t>(d.what.size()), d.what.c_str(), static_cast<int32_t>(d.table.size()),
         d.table.c_str(), length, name);
  return kConstraintReported;
}

// Variable numbers of the named columns, in list order; a column the table lacks is
// reported.
int32_t column_numbers(SQLGCB* gcb, qen::ds::handle* table, sql_node* list, constraint_record* r) {
  // A null list or a leaf counts as no columns rather than as an error.
  int32_t count = list != nullptr && holds_children(list) ? list->count : 0;
  // At least one slot is asked for, so an empty list still gets a real array. Nothing frees it
  // here, because the record keeps pointing at it until the host has been called.
  auto* vars = static_cast<int32_t*>(sqlmem(gcb, (count > 0 ? count : 1) * 4, 0));
  for (int32_t i = 0; i < count; ++i) {
    sql_node* name = def_child(list, i);
    if (name == nullptr) return qen::ds::kBadArgument;
    const leaf_name* p = as_name(name);
    int32_t code = xvfind(table, p->name, p->length, &vars[i], 0);
    if (code < 0) return no_such_column(describe(table, *r, nullptr), p->name, p->length);
  }
  // The record gets its columns after the last name was found, so a failure midway leaves it
  // without a half-filled array.
  r->columns = vars;
  r->count = count;
  return 0;
}

// A column constraint applies to the column it is written in, so its number list has one entry,
// looked up by the name in child 0 of the CDEF. The column must already exist in the open table.
int32_t one_column(qen::ds::handle* table, SQLGCB* gcb, sql_node* cdef, constraint_record* r) {
  auto* vars = static_cast<int32_t*>(sqlmem(gcb, 4, 0));
  const leaf_name* p = as_name(node_child(cdef, 0));
  int32_t code = xvfind(table, p->name, p->length, &vars[0], 0);
  if (code < 0) return no_such_column(describe(table, *r, cdef), p->name, p->length);
  r->columns = vars;
  r->count = 1;
  return 0;
}

// Every column a CHECK condition names must be a column of the table: the condition is
// tested against each row later, where an unknown name could only fail every change.
int32_t check_columns(qen::ds::handle* table, sql_node* condition, const constraint_record& r,
                      const sql_node* cdef) {
  // An explicit stack keeps a deeply nested condition from using up the call stack. With a null
  // condition it stays empty and the answer is 0.
  std::vector<sql_node*> stack;
  if (condition != nullptr) stack.push_back(condition);
  while (!stack.empty()) {
    sql_node* n = stack.back();
    stack.pop_back();
    if (n->kind == NK_NAME) {
      const leaf_name* p = as_name(n);
      int32_t number = 0;
      if (xvfind(table, p->name, p->length, &number, 0) < 0)
        return no_such_column(describe(table, r, cdef), p->name, p->length);
      continue;
    }
    if (!holds_children(n)) continue;
    // Children are pushed last to first so that the leftmost is popped first: for A, B, C the
    // stack holds C, B, A. The unknown name that gets reported is thus the first one in tree
    // order.
    for (int32_t i = n->count - 1; i >= 0; --i)
      if (sql_node* c = def_child(n, i)) stack.push_back(c);
  }
  return 0;
}

// The referenced table of a REFERENCES node (OBJ {0 TABL, 1 columns}) into the record.
// A key that refers to the table being made needs no lookup: the table is not there yet.
int32_t referenced_table(qen::ds::handle* table, const sql_node* references, constraint_record* r,
                         const sql_node* cdef) {
  const sql_node* tabl = node_child(references, 0);
  if (tabl == nullptr || tabl->kind != NK_TABL) return qen::ds::kBadArgument;
  const leaf_tabl* t = as_tabl(tabl);
  // The parent's name goes into the record before any lookup, because refused builds its messages
  // from these fields if the host turns the key down later.
  std::memcpy(r->ref_libref, t->libref, 8);
  r->ref_name_length = t->member_length;
  std::memcpy(r->ref_name, t->member, sizeof r->ref_name);
  std::memcpy(r->ref_type, "DATA    ", 8);
  std::string parent = qualified_name(t->libref, t->member_length, t->member);
  // Both sides are texts in the same qualified form; a match skips the lookup and leaves the
  // record filled in.
  if (parent == table_of(table)) return 0;
  qen::ds::name_block b;
  std::memset(&b, 0, sizeof b);
  std::memcpy(b.libref, t->libref, 8);
  b.name_length = t->member_length;
  std::memcpy(b.name, t->member, sizeof b.name);
  std::memcpy(b.member_type, "DATA    ", 8);
  int32_t code = xdfxst2(qen::binding::g_global->environment, &b);
  // A missing parent is reported here with both table names, before the host is asked to make the
  // key.
  if (code == qen::ds::kNoMember) {
    described d = describe(table, *r, cdef);
    xpmlog(907, static_cast<int32_t>(d.what.size()), d.what.c_str(), static_cast<int32_t>(d.table.size()),
           d.table.c_str(), static_cast<int32_t>(parent.size()), parent.c_str());
    return kConstraintReported;
  }
  // Other failures go back under their own code, not as reported, so the caller still has to print
  // them. Positive codes become 0 on the next line.
  if (code < 0) name_subject(code, t->libref, t->member_length, t->member);
  return code < 0 ? code : 0;
}

// The host refused the constraint: say which one, of which table, and why.
int32_t refused(SQLGCB* gcb, qen::ds::handle* table, const constraint_record& r, const sql_node* cdef,
                int32_t code) {
  described d = describe(table, r, cdef);
  int32_t what_length = static_cast<int32_t>(d.what.size());
  int32_t table_length = static_cast<int32_t>(d.table.size());
  // Built for every kind of constraint, though only the messages 904, 906 and 907 use it. For a
  // constraint that is no foreign key the fields are still zero from set_const.
  std::string parent = qualified_name(r.ref_libref, r.ref_name_length, r.ref_name);
  int32_t parent_length = static_cast<int32_t>(parent.size());
  switch (code) {
    case qen::ds::kConstraintExists:
      xpmlog(902, what_length, d.what.c_str(), table_length, d.table.c_str());
      break;
    case qen::ds::kSecondPrimaryKey:
      xpmlog(903, what_length, d.what.c_str(), table_length, d.table.c_str());
      break;
    // This message also carries the number of key columns, which the parent's key has to be
    // compared with.
    case qen::ds::kNoParentKey:
      xpmlog(904, what_length, d.what.c_str(), table_length, d.table.c_str(), parent_length, parent.c_str(),
             r.count);
      break;
    case qen::ds::kParentKeyType:
      xpmlog(906, what_length, d.what.c_str(), table_length, d.table.c_str(), parent_length, parent.c_str());
      break;
    case qen::ds::kNoMember:
      xpmlog(907, what_length, d.what.c_str(), table_length, d.table.c_str(), parent_length, parent.c_str());
      break;
    default:
      sqlxvmm(gcb, code);
      xpmlog(908, what_length, d.what.c_str(), table_length, d.table.c_str());
      break;
  }
  // Whichever message was chosen, the caller learns that it is printed; add_constraint in
  // sqlalter.cpp relies on this to stay silent.
  return kConstraintReported;
}

// The index of the first action differs by layout: 2 in a table constraint, after the columns and
// the reference, and 1 in a column constraint, after the reference alone.
void actions_from(sql_node* node, int32_t first, constraint_record* r) {
  if (node == nullptr) return;
  for (int32_t i = first; i < node->count; ++i) set_referential_action(def_child(node, i), r);
}

// The option silences the printing only; callers set SQ_NOTE whether or not the message goes out.
bool notes_wanted(const SQLGCB* gcb) { return !(gcb->opts.option_bits & OPT_NO_LOOP_NOTE); }

}  // namespace

// Delete and update use the same codes, 1, 2 and 4, in separate fields. A null or unknown node
// changes nothing, so an action not written stays 0 from the cleared record, and if one is given
// twice the later wins.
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
  // A child that is absent or not a leaf counts as no message, and both fields are cleared
  // together so that pointer and length agree.
  if (message != nullptr && is_leaf(message)) {
    r->message = leaf_text_of(message);
    r->message_length = leaf_text_length(message);
  } else {
    r->message = nullptr;
    r->message_length = 0;
  }
  sql_node* type = def_child(node, type_child);
  if (type != nullptr) {
    // The bits are added to the flags rather than assigned, so others already set survive. Without
    // a type node neither bit is set.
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
    // Callers test this for non-zero only; it is a yes, not a host code.
    if (n->kind == NK_SLCT) return 0x7FFFFFFF;
    if (!holds_children(n)) continue;
    // The order of the visit does not matter here, unlike in check_columns, since one query
    // anywhere settles the answer.
    for (int32_t i = 0; i < n->count; ++i)
      if (sql_node* c = def_child(n, i)) stack.push_back(c);
  }
  return 0;
}

// Reads one of two node layouts, a CONS or a CDEF, into the same record, then sends it from one
// common tail. Type codes are single bits: 1, 2, 4, 8 and 16. A negative result other than
// kConstraintReported has not been printed as a refusal here.
int32_t set_const(SQLGCB* gcb, qen::ds::handle* table, sql_node* node, int32_t kind) {
  constraint_record r;
  // Clearing comes first because later code reads fields that many constraints do not set: the
  // name, the actions and the parent's name.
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
        // Tested before the column check and the copy, so a condition with a query never reaches
        // the host. The code returned equals kConstraintReported, as message 202 is already out.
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
        // Parent columns named in the statement do not enter the record; they just cause note 195
        // and the note status.
        if (referenced != nullptr && holds_children(referenced) && referenced->count > 0) {
          if (notes_wanted(gcb)) xpmlog(195);
          gcb->status_flags |= SQ_NOTE;
        }
        code = referenced_table(table, references, &r, nullptr);
        if (code < 0) return code;
        actions_from(body, 2, &r);
        // Taken after the parent lookup, so a missing parent table is reported ahead of an unknown
        // key column.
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
    // A CDEF keeps the message and its type in children 11 and 12, where a CONS has them in 3 and
    // 4.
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
        code = referenced_table(table, node_child(fk, 0), &r, node);
        if (code < 0) return code;
        actions_from(fk, 1, &r);
        break;
      }
      default: break;
    }
    // A CHECK is left out because its columns field will hold the condition instead of variable
    // numbers.
    if (r.type == 1 || r.type == 4 || r.type == 8 || r.type == 16) {
      code = one_column(table, gcb, node, &r);
      if (code < 0) return code;
    }
  }
  r.request = 1;
  r.h = table;
  const sql_node* cdef = kind == 0 ? nullptr : node;
  if (r.type == 2) {
    code = check_columns(table, condition, r, cdef);
    if (code < 0) return code;
    // The columns field has two meanings: an array of variable numbers for keys, a copied
    // condition for type 2. That copy lives just for the host call and is freed right after it, so
    // r.columns must not be read from there on; refused does not touch it.
    xowrinit(gcb->host_task, 0);
    qen::sqlsvc::check_form* form = xowrcpyt(gcb->host_task, condition);
    r.columns = form;
    code = xocset(&r);
    xowrfret(gcb->host_task, &form);
  } else {
    code = xocset(&r);
  }
  if (code < 0) return refused(gcb, table, r, cdef, code);
  // Positive codes pass through, so the caller can still treat them as warnings.
  return code;
}

// Only a CONS with a CFK body answers true; a null, a CONS without a body or any other node gives
// false.
bool is_foreign_key(const sql_node* cons) {
  if (cons == nullptr || cons->kind != NK_CONS) return false;
  const sql_node* body = node_child(cons, 1);
  return body != nullptr && body->kind == NK_CFK;
}
