// The column list of an open view (`esvprjl`, `esvprjd`, `esvprje`, `esvnamf`,
// `esvallv`): after opening a view the host asks for its columns as host variable
// descriptions, so that a procedure sees the view like a table. Each column of the
// view's plan-root step gets a description and an entry of the host's column list (where
// its value lies in the row); columns that cannot be changed through the view, that
// share a name with a column of another source, or whose table column feeds a computed
// column are marked.
#include <cctype>
#include <cstring>
#include <vector>

#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_services.h"
#include "host/abi/m203_dataset.h"
#include "host/abi/m477_sqx.h"
#include "records/ds_ref.h"
#include "records/esdcb.h"
#include "records/qxst.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "runtime/wzstcmp.h"
#include "viewengine/esdcb_access.h"
#include "viewengine/esengine.h"

namespace {

using namespace qen::esql;
namespace ds = qen::ds;

constexpr uint32_t kNotUpdatable = 0x4;
constexpr uint32_t kFeedsComputed = 0x8;
constexpr uint8_t kSameNameElsewhere = 0x10;

bool name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; }

bool same_name(const ds::var_desc& a, const ds::var_desc& b) {
  return a.name != nullptr && b.name != nullptr && a.name_length == b.name_length &&
         wzstcmn(a.name, a.name_length, b.name, b.name_length, 0) == 0;
}

// The table column a select item or carried-up column stands for, when it is plainly one
// with a variable description; else null.
const sql_symbol* plain_source(const sql_symbol* sym) {
  const sql_node* expression = nullptr;
  if (sym->kind == SYMK_A) expression = static_cast<const sql_node*>(sym->owner);
  else if (sym->kind == SYMK_M) expression = static_cast<const sql_node*>(sym->word3);
  if (expression == nullptr || expression->kind != NK_SYM) return nullptr;
  const sql_symbol* s = as_sym(expression)->symbol;
  return s != nullptr && s->kind == SYMK_V && s->word1 != nullptr ? s : nullptr;
}

// Marks with 0x8 every description named like a table column the expression reads.
void set_contribs(const sql_node* node, int32_t count, ds::var_desc* descriptions, int32_t depth = 0) {
  if (node == nullptr || depth > 256) return;
  if (node->kind == NK_SYM) {
    const sql_symbol* s = as_sym(node)->symbol;
    if (s == nullptr) return;
    if (s->kind == SYMK_V) {
      for (int32_t i = 0; i < count; ++i)
        if (descriptions[i].name != nullptr && descriptions[i].name_length == s->name_length &&
            wzstcmn(descriptions[i].name, descriptions[i].name_length, s->name, s->name_length, 0) == 0)
          descriptions[i].flags |= kFeedsComputed;
    } else if (s->kind == SYMK_A) {
      set_contribs(static_cast<const sql_node*>(s->owner), count, descriptions, depth + 1);
    } else if (s->kind == SYMK_M) {
      set_contribs(static_cast<const sql_node*>(s->word3), count, descriptions, depth + 1);
    }
    return;
  }
  if (!holds_children(node)) return;
  for (int32_t i = 0; i < node->count; ++i) set_contribs(sqwget(const_cast<sql_node*>(node), i), count, descriptions, depth + 1);
}

}  // namespace

int32_t esvprjl(open_record* record, esvprjl_callback callback, void* host_data) {
  ESDCB* es = esdcb_of(record);
  if (es == nullptr || es->plan_root == nullptr) return kNotAvailable;
  QxSt* root = es->plan_root;
  const int32_t n = root->produced_count;
  if (n <= 0) return 0;
  if (record->column_list == nullptr) return kNotAvailable;
  SQLGCB* gcb = &es->common;
  auto* d = static_cast<ds::var_desc*>(sqlmem(gcb, static_cast<int32_t>(sizeof(ds::var_desc)) * n, 0));
  std::memset(static_cast<void*>(d), 0, sizeof(ds::var_desc) * static_cast<size_t>(n));
  es->descriptions = d;
  es->descriptions_size = static_cast<int32_t>(sizeof(ds::var_desc)) * n;
  std::vector<const sql_symbol*> source(static_cast<size_t>(n), nullptr);
  std::vector<bool> described(static_cast<size_t>(n), false);
  bool renamed = false;
  for (int32_t i = 0; i < n; ++i) {
    const step_column& c = root->produced[i];
    sql_symbol* sym = c.symbol;
    if (sym != nullptr && sym->name_length > 0 && sym->name[0] == '#') {
      // The host's names cannot begin with a hash sign.
      sym->name[0] = '_';
      renamed = true;
    }
    column_entry& entry = record->column_list[i];
    entry.offset = c.offset;
    entry.length = c.length;
    entry.type = static_cast<int16_t>(c.type == 2 ? 2 : 1);
    if (callback != nullptr && sym != nullptr && callback(host_data, sym->name, sym->name_length, record->column_list, i + 1) != 0) {
      if (record->descriptors != nullptr) record->descriptors[i] = nullptr;
      continue;
    }
    const int32_t rc = sqxnmst(gcb, &c, &d[i]);
    if (rc < 0) return rc;
    described[static_cast<size_t>(i)] = true;
    if (sym != nullptr && sym->kind == SYMK_E && sym->label != nullptr && sym->label_length > 0) {
      d[i].label = sym->label;
      d[i].label_length = static_cast<int16_t>(sym->label_length);
    }
    d[i].type = static_cast<uint8_t>(c.type == 2 ? 2 : 1);
    d[i].offset = c.offset;
    d[i].position = i + 1;
    d[i].length = c.length;
    d[i].char_length = c.type == 2 ? c.length : 0;
    if (record->descriptors != nullptr) record->descriptors[i] = &d[i];
    if (sym == nullptr) {
      d[i].flags |= kNotUpdatable;
      continue;
    }
    if (sym->kind == SYMK_V) {
      if (name_start(sym->name[0])) source[static_cast<size_t>(i)] = sym;
      for (int32_t k = 0; k < i; ++k) {
        const sql_symbol* other = root->produced[k].symbol;
        if (other != nullptr && described[static_cast<size_t>(k)] && xowxtge(&other->tags, &sym->tags) &&
            same_name(d[k], d[i])) {
          entry.offset = d[i].offset = d[k].offset;
          break;
        }
      }
      continue;
    }
    if (sym->kind != SYMK_A && sym->kind != SYMK_M) {
      d[i].flags |= kNotUpdatable;
      continue;
    }
    es->calculated_columns = 1;
    const sql_symbol* from = plain_source(sym);
    if (from == nullptr) {
      d[i].flags |= kNotUpdatable;
      continue;
    }
    source[static_cast<size_t>(i)] = from;
    if (!name_start(sym->name[0])) continue;
    bool clash = false;
    for (int32_t k = 0; k < i; ++k) {
      if (!described[static_cast<size_t>(k)] || (d[k].flag_byte & kSameNameElsewhere) != 0 || !same_name(d[k], d[i]))
        continue;
      if (source[static_cast<size_t>(k)] != from) {
        d[k].flag_byte |= kSameNameElsewhere;
        d[k].flags |= kNotUpdatable;
        clash = true;
      }
    }
    if (clash) {
      d[i].flag_byte |= kSameNameElsewhere;
      d[i].flags |= kNotUpdatable;
      continue;
    }
    for (int32_t k = 0; k < i; ++k)
      if (described[static_cast<size_t>(k)] && source[static_cast<size_t>(k)] == from) {
        // The same table column under another name: one place in the row.
        entry.offset = d[i].offset = d[k].offset;
        break;
      }
  }
  for (int32_t i = 0; i < n; ++i) {
    const sql_symbol* sym = root->produced[i].symbol;
    if (sym != nullptr && sym->kind == SYMK_A && plain_source(sym) == nullptr)
      set_contribs(static_cast<const sql_node*>(sym->owner), n, d);
  }
  if (renamed) {
    xpm(7);
    sqlplm(gcb, es->common.view_identity.libref, es->common.view_identity.name_length, es->common.view_identity.name,
           nullptr, 0);
    xpmout(8);
  }
  return 0;
}

int32_t esvprjd() { return 0; }

int32_t esvprje(open_record* record, int32_t* out) {
  ESDCB* es = esdcb_of(record);
  if (es == nullptr || es->plan_root == nullptr || out == nullptr) return kNotAvailable;
  *out = es->plan_root->row_length;
  check_charloss(es, record);
  return 0;
}

int32_t esvnamf(open_record* record, int32_t flags) {
  ESDCB* es = esdcb_of(record);
  if (es != nullptr && (flags & 0x1) != 0) {
    // Statement memory: the array goes with the view's statement.
    es->descriptions = nullptr;
    es->descriptions_size = 0;
  }
  return 0;
}

int32_t esvallv(open_record* record) {
  ESDCB* es = esdcb_of(record);
  if (es == nullptr) return kNotAvailable;
  bool any_open = false;
  for (const ds_ref* r = es->common.ds_list_head; r != nullptr; r = r->next) any_open = any_open || r->handle != nullptr;
  if (!any_open) {
    es->all_variables_asked = 1;
    return 0;
  }
  if (!es->view_updatable) return 0;
  int32_t code = 0;
  for (const ds_ref* r = es->common.ds_list_head; r != nullptr; r = r->next) {
    if (r->handle == nullptr) continue;
    ds::var_list* list = nullptr;
    code = xvallvr(static_cast<ds::handle*>(r->handle), &list);
  }
  check_charloss(es, record);
  return code < 0 ? code : 0;
}
