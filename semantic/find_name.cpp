// Column lookup: the select-list search (`find_name`) and the search for a column inside
// one source of a FROM clause (`find_in_source`), which turns the naming node into the
// column's symbol leaf, or into a copy of a derived table's select item.
#include <cstring>

#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_services.h"
#include "host/abi/m039_members.h"
#include "host/abi/m203_dataset.h"
#include "host/abi/m272_dictionary.h"
#include "host/abi/m281_passthru.h"
#include "host/abi/m477_sqx.h"
#include "records/sql_node.h"
#include "semantic/sqlrslv.h"
#include "semantic/sqlsym.h"

namespace {

constexpr uint32_t kSymCorrelated = 0x02;  // SYM flag: a reference to an enclosing query

bool is_step(const sql_node* n) { return n != nullptr && kind_in(n->kind, NK_STLO, NK_STHI); }

bool generated(const char* text, int32_t length) {
  return length > 3 && std::memcmp(text, "#TEM", 4) == 0;
}

// The name a node answers to; false when it has none.
bool node_name(const sql_node* n, const char** text, int32_t* length) {
  if (n == nullptr) return false;
  if (n->kind == NK_SYM) {
    const sql_symbol* s = as_sym(n)->symbol;
    if (s == nullptr) return false;
    *text = s->name;
    *length = s->name_length;
    return true;
  }
  if (n->kind == NK_VDOT) return node_name(node_child(n, 1), text, length);
  if (n->kind == NK_NAME || n->kind == NK_ANAM || n->kind == NK_WNAM) {
    *text = as_name(n)->name;
    *length = as_name(n)->length;
    return true;
  }
  return false;
}

bool item_name(const sql_node* item, const char** text, int32_t* length) {
  if (item->kind != NK_ASGN) return node_name(item, text, length);
  const sql_node* name = node_child(item, 0);
  if (name != nullptr && name->kind != NK_NULL && node_name(name, text, length) &&
      !generated(*text, *length))
    return true;
  return node_name(node_child(item, 1), text, length);
}

int32_t find_in_table(SQLGCB* gcb, ds_ref* ref, const char* name, int32_t length, sql_node* target,
                      int32_t outer) {
  if (ref == nullptr || ref->handle == nullptr) return 0;
  auto* h = static_cast<qen::ds::handle*>(ref->handle);
  int32_t number = 0;
  if (xvfind(h, name, length, &number, 0) < 0 || number == 0) return 0;
  auto* d = static_cast<qen::ds::var_desc*>(rslv_alloc(gcb, sizeof(qen::ds::var_desc)));
  if (xvname(h, number, d) < 0 || d->name == nullptr) return 0;
  int32_t type = d->type == 1 ? -d->length : d->length;
  sqlsymv(gcb, target, d->name, d->name_length, outer ? -number : number, ref, type, d);
  return 1;
}

int32_t find_in_sobt(SQLGCB* gcb, sql_node* sobt, const char* name, int32_t length, sql_node* target,
                     int32_t outer) {
  const leaf_sobt* s = as_sobt(sobt);
  if (s->dictionary < 1 || s->dictionary > 32) return 0;
  const uint32_t bit = 1u << (s->dictionary - 1);
  for (const qen::dict::column_entry* e = sqxsobv(); e != nullptr && e->mask != 0; ++e) {
    if ((e->mask & bit) == 0 || !same_name(e->name, e->name_length, name, length)) continue;
    sym_object object{e->name, e->name_length, e->length, e->word, e->text};
    sqlsymb(gcb, target, &object, &sobt->tags,
            reinterpret_cast<void*>(static_cast<intptr_t>(s->table_number)), outer);
    return 1;
  }
  return 0;
}

// A column of a pass-through source: the column descriptions that the pass-through
// module hung on the source when it described the query.
int32_t find_in_extr(SQLGCB* gcb, sql_node* extr, const char* name, int32_t length, sql_node* target,
                     int32_t outer) {
  sql_node* leaf = node_child(extr, 1);
  auto* s = leaf != nullptr && leaf->kind == NK_EXTL ? static_cast<qen::passthru::statement*>(leaf->extra) : nullptr;
  if (s == nullptr) return 0;
  for (int32_t i = 0; i < s->column_count; ++i) {
    qen::passthru::column& c = s->columns[i];
    if (!same_name(c.name, c.name_length, name, length)) continue;
    sql_symbol* e = sqlsyme(gcb, target, s, &c.desc, outer, nullptr);
    xowxtga(&e->tags, &leaf->tags);  // the source's table number
    return 1;
  }
  return 0;
}

}  // namespace

sql_node* find_name(SQLGCB* gcb, const char* name, int32_t length, sql_node* step, int32_t* count) {
  if (count != nullptr) *count = 0;
  if (step == nullptr) return nullptr;
  sql_node* list = node_child(step, 0);
  if (list == nullptr && (step->kind == NK_VIEW || step->kind == NK_ILVW))
    list = node_child(node_child(step, 1), 0);
  if (list == nullptr || is_leaf(list)) return nullptr;
  sql_node* first = nullptr;
  int32_t matches = 0;
  for (int32_t i = 0; i < list->count; ++i) {
    sql_node* item = sqwget(list, i);
    const char* text;
    int32_t text_length;
    if (item == nullptr || !item_name(item, &text, &text_length)) continue;
    if (!same_name(text, text_length, name, length)) continue;
    if (first == nullptr) first = item;
    ++matches;
  }
  if (count != nullptr) {
    *count = matches;
  } else if (matches > 1 && (gcb->opts.option_bits & OPT_NO_LOOP_NOTE) == 0) {
    gcb->status_flags |= SQ_NOTE;
    xpmlog(36, length, name);
  }
  return first;
}

int32_t find_in_source(SQLGCB* gcb, sql_node* source, const char* name, int32_t length,
                       sql_node* target, int32_t outer) {
  switch (source->kind) {
    case NK_TABL:
      return find_in_table(gcb, as_tabl(source)->ref, name, length, target, outer);
    case NK_SOBT:
      return find_in_sobt(gcb, source, name, length, target, outer);
    case NK_EXTR:
      return find_in_extr(gcb, source, name, length, target, outer);
    default:
      break;
  }
  if (!is_step(source)) return 0;
  sql_node* item = find_name(gcb, name, length, source, nullptr);
  if (item == nullptr) return 0;
  // A column found in an inline view, named with or without the view's alias, is the
  // view's column: the statement text writes it through the view's alias, never through
  // a table inside the view that the outer query cannot see.
  const bool mark = source->kind == NK_ILVW;
  if (mark) item->flags |= NF_ILVW_ITEM;
  // A named item is referred to by its name node: copying the ASGN itself would leave
  // the reference sharing the item's children.
  if (item->kind == NK_ASGN && node_child(item, 0) != nullptr) {
    item = node_child(item, 0);
    if (mark) item->flags |= NF_ILVW_ITEM;
  }
  sqlcopo(item, target);
  if (target->kind == NK_SYM) {
    if (outer) as_sym(target)->flags |= kSymCorrelated;
    else as_sym(target)->flags &= ~kSymCorrelated;
  } else if (is_leaf(target) && outer) {
    as_name(target)->number = -as_name(target)->number;
  }
  return 1;
}
