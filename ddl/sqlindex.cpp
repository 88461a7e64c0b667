// CREATE [UNIQUE] INDEX and DROP INDEX. An index is defined through the host's index
// services only when every key column was found, so no partial index is ever left; a
// simple index bears the name of its one column. DROP INDEX removes each named index of
// one table, reporting the names it does not find and going on with the others.
#include "ddl/sqlindex.h"

#include <cstdio>
#include <cstring>

#include "ddl/sqlcrea.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m039_members.h"
#include "host/abi/m203_dataset.h"
#include "host/abi/m205_index.h"
#include "host/abi/m477_sqx.h"
#include "records/global.h"
#include "records/sql_node.h"
#include "records/sqlgcb.h"
#include "runtime/wzstcmp.h"

namespace {

constexpr uint32_t kIndexOpenFlags = 0x18000008u;

// Governs message text only: callers set the status bit whether or not the note is written.
bool notes_wanted(const SQLGCB* gcb) { return !(gcb->opts.option_bits & OPT_NO_LOOP_NOTE); }

// The lengths must agree first, so a name that is merely the beginning of another one never
// matches.
bool same_name(const char* a, int32_t la, const char* b, int32_t lb) {
  return la == lb && wzstcmn(a, la, b, lb, 0) == 0;
}

// The library.member of a TABL leaf inside a message block.
void say_member(SQLGCB* gcb, const sql_node* tabl) {
  const leaf_tabl* t = as_tabl(tabl);
  sqlplm(gcb, t->libref, t->member_length, t->member, t->physical, t->physical_length);
}

}  // namespace

// The node's children are the index name, the table and the column list, in that order. Once the
// table is open, a failure only sets result to -1 and control still runs down to the close at the
// end, so nothing after the open may return early.
int32_t cr_index(SQLGCB* gcb, sql_node* node, int32_t kind) {
  sql_node* name = def_child(node, 0);
  sql_node* tabl = def_child(node, 1);
  sql_node* list = def_child(node, 2);
  if (name == nullptr || tabl == nullptr) return -1;
  const char* index_name = as_name(name)->name;
  const int32_t index_length = as_name(name)->length;
  if (list == nullptr) {
    list = sqlaloc(gcb, NK_OBJ);
    sqlset(gcb, node, 2, list);
  }
  // With no columns given, the index name serves as the column name: index X without a list
  // becomes an index on column X. The list gets a copy, so the name node keeps its own place as
  // child 0.
  if (list->count == 0) sqlset(gcb, list, -1, sqlcpy(gcb, name));

  qen::ds::open_request request;
  std::memset(&request, 0, sizeof request);
  request.open_flags = kIndexOpenFlags;
  qen::ds::handle* h = nullptr;
  const int32_t opened = my_open(gcb, tabl, options_of(gcb, tabl), &h, &request, 0, 0);
  // Only -2 gets a note and a status bit here; any other failed open returns -1 without a message
  // from this function.
  if (opened == -2) {
    if (notes_wanted(gcb)) {
      xpselec(0, -1);
      xpm(181);
      say_member(gcb, tabl);
      xpsn(" ");
      xpmout(182);
      xpselec(0, 0);
    }
    gcb->status_flags |= SQ_NOTE;
    return -1;
  }
  if (opened != 0 || h == nullptr) return -1;

  const int32_t count = list->count;
  auto* vars = static_cast<int32_t*>(sqlmem(gcb, static_cast<int32_t>(sizeof(int32_t)) * count, 0));
  int32_t found = 0;
  int32_t result = 0;
  for (int32_t i = 0; i < count; ++i) {
    sql_node* column = def_child(list, i);
    // An unusable entry fails the whole definition, yet the loop goes on so that later missing
    // columns are still reported.
    if (column == nullptr || !is_leaf(column)) {
      result = -1;
      continue;
    }
    const char* column_name = as_name(column)->name;
    const int32_t column_length = as_name(column)->length;
    // An index IX on the single column A stops here, since the two names differ. The break, unlike
    // a return, still reaches the close.
    if (count == 1 && !same_name(column_name, column_length, index_name, index_length)) {
      xpmlog(152);
      result = -1;
      break;
    }
    int32_t number = 0;
    const int32_t code = xvfind(h, column_name, column_length, &number, 0);
    // The lookup can fail in two ways: a negative code, which is passed on as it is, or no
    // positive column number, for which kNoVariable stands in.
    if (code < 0 || number <= 0) {
      // Every missing column is reported, by name, before the definition is dropped.
      wrmksub(1, column_name, column_length);
      sqlxver(code < 0 ? code : qen::ds::kNoVariable);
      result = -1;
      continue;
    }
    vars[found++] = number;
  }
  // Reaching this with result 0 means each column was stored, so found equals count. The
  // definition points at index_name and vars instead of copying them, so both must outlive the
  // xikdef2 call.
  if (result == 0) {
    qen::ds::index_definition d;
    std::memset(&d, 0, sizeof d);
    d.name = index_name;
    d.name_length = static_cast<int16_t>(index_length);
    d.five = 5;
    d.flags = kind == NK_CUNX ? 0x2u : 0u;
    d.vars = vars;
    d.count = found;
    const int32_t code = xikdef2(h, &d, 0);
    // The mask clears bits 22 to 30 before the comparison, so 0x8041F866 counts as 0x8001F866.
    // That code takes the bare name as its subject, other failures "index" and the name.
    if (code < 0) {
      // The host's message names the index.
      const bool exists = (static_cast<uint32_t>(code) & 0x803FFFFFu) == 0x8001F866u;
      char subject[48];
      const int32_t n = std::snprintf(subject, sizeof subject, exists ? "%.*s" : "index %.*s", index_length, index_name);
      wrmksub(1, subject, n);
    }
    if (sqlxvmm(gcb, code) != 0) {
      result = -1;
    } else {
      xpmlog(count == 1 ? 153 : 154, index_length, index_name);
    }
  }
  sqlxvmm(gcb, xoclose(h, 0));
  return result;
}

// There is no return value: the outcome shows only in the status bits, a note for an index not
// found and an error for other failures.
void dr_index(SQLGCB* gcb, sql_node* dind) {
  sql_node* names = def_child(dind, 0);
  sql_node* tabl = def_child(dind, 1);
  if (names == nullptr || tabl == nullptr) return;
  const leaf_tabl* t = as_tabl(tabl);
  qen::ds::open_request request;
  std::memset(&request, 0, sizeof request);
  request.open_flags = kIndexOpenFlags;
  if (tabl->flags & NF_GENERATION) {
    // The two lowest integers are refused before the table is opened. The library lookup only
    // decides which message appears; the error bit is set either way.
    if (t->generation == INT32_MIN || t->generation == INT32_MIN + 1) {
      qen::ds::library_info info;
      std::memset(&info, 0, sizeof info);
      const int32_t code = xhlinf2(gcb->host_task, t->libref, &info);
      if (code < 0) {
        xprrlog(0, code);
      } else {
        xpselec(0, -1);
        xpm(185);
        say_member(gcb, tabl);
        xpsn(" ");
        xpmout(758);
        xpselec(0, 0);
      }
      gcb->status_flags |= SQ_ERROR;
      return;
    }
  }
  qen::ds::handle* h = nullptr;
  if (my_open(gcb, tabl, options_of(gcb, tabl), &h, &request, 0, 0) != 0 || h == nullptr) {
    gcb->status_flags |= SQ_ERROR;
    return;
  }
  for (int32_t i = 0; i < names->count; ++i) {
    sql_node* leaf = def_child(names, i);
    if (leaf == nullptr) continue;
    const char* name = as_name(leaf)->name;
    const int32_t length = as_name(leaf)->length;
    qen::ds::index_entry* first = nullptr;
    // The index list is fetched again for each name because a drop in an earlier round changes it.
    // A failed fetch ends the loop, while a failed drop moves on to the next name.
    if (sqlxvmm(gcb, xikobtn(h, &first)) != 0) {
      gcb->status_flags |= SQ_ERROR;
      break;
    }
    const qen::ds::index_entry* found = nullptr;
    for (const qen::ds::index_entry* e = first; e != nullptr && found == nullptr; e = e->next)
      if (same_name(e->name, e->name_length, name, length)) found = e;
    if (found == nullptr) {
      gcb->status_flags |= SQ_NOTE;
      if (notes_wanted(gcb)) xpmlog(156, length, name);
      continue;
    }
    const int32_t code = xikdrop(h, found);
    if (sqlxvmm(gcb, code) != 0) {
      gcb->status_flags |= SQ_ERROR;
      continue;
    }
    xpmlog(155, length, name);
  }
  sqlxvmm(gcb, xoclose(h, 0));
}
