// The names an UPDATE of the kept target references. The UPDATE operator keeps its
// set-up for a statement that names the same columns (in any order, repeated or not)
// and reads no subquery; these routines record and compare those names.
#include "semantic/kept_target.h"

#include <cstring>

#include "records/sqlgcb.h"
#include "host/abi/m477_sqx.h"
#include "runtime/wzstcmp.h"
#include "records/sql_node.h"
#include "semantic/sqltrav.h"

namespace {

// An entry of the names array: 32 characters, then a signed 16-bit length.
constexpr int32_t kEntry = 34;

// Gives null unless the current statement is an UPDATE; both public routines test for that before
// they start a walk.
sql_node* update_step(const SQLGCB* gcb) {
  const sql_node* stmt = gcb->current_stmt;
  if (stmt == nullptr || stmt->kind != NK_SUPD) return nullptr;
  return node_child(stmt, 0);
}

// The walks start at the step itself, so it is excluded here whatever its kind; only a query block
// below it counts.
bool is_subquery(const sql_node* n, const sql_node* step) {
  return n != step && (n->kind == NK_SLCT || n->kind == NK_SELU);
}
bool is_name(const sql_node* n) { return n->kind == NK_NAME || n->kind == NK_UNAM; }

int16_t entry_length(const char* names, int32_t i) {
  int16_t length;
  std::memcpy(&length, names + i * kEntry + 32, 2);
  return length;
}

// Linear search of the first `count` entries; with a count of 0 it reads nothing, so a null or
// still unfilled array is acceptable then.
bool among(const char* names, int32_t count, const leaf_name* name) {
  for (int32_t i = 0; i < count; ++i)
    if (wzsteqn(names + i * kEntry, entry_length(names, i), name->name, name->length) == 1) return true;
  return false;
}

void put_entry(char* names, int32_t i, const leaf_name* name) {
  // Text beyond 32 characters is cut to fit the entry: a length of 40 is stored as 32. A negative
  // length copies no text.
  const int16_t length = name->length > 32 ? 32 : name->length;
  char* e = names + i * kEntry;
  std::memset(e, ' ', 32);
  std::memcpy(e, name->name, static_cast<size_t>(length < 0 ? 0 : length));
  std::memcpy(e + 32, &length, 2);
}

}  // namespace

void record_UPDATE_referenced_names(SQLGCB* gcb) {
  kept_target& k = gcb->kept;
  sql_node* step = update_step(gcb);
  if (step == nullptr) return;
  int32_t count = 0;
  // The first pass counts name nodes with repeats, an upper bound for the array, and finds any
  // subquery before the recorded names are touched.
  for (tree_walk w(gcb, step, TRAV_PRE); sql_node* n = w.next();) {
    if (is_subquery(n, step)) {
      k.has_subquery = 1;
      return;  // the walk is abandoned; nothing else is recorded
    }
    if (is_name(n)) ++count;
  }
  k.has_subquery = 0;
  if (count == 0) return;
  if (k.names == nullptr || k.name_capacity < count) {
    // The release needs the old capacity, so it comes before `name_capacity` is overwritten.
    if (k.names != nullptr && gcb->proc_pool != nullptr)
      gcb->proc_pool->methods->release(gcb->proc_pool, k.names, static_cast<size_t>(k.name_capacity) * kEntry, 0);
    k.names = static_cast<char*>(sqsmem(gcb, count * kEntry, 0));
    k.name_capacity = count;
  }
  int32_t distinct = 0;
  // The second pass stores each name once: nodes x, y, x give a capacity of 3 but a `name_count`
  // of 2.
  for (tree_walk w(gcb, step, TRAV_PRE); sql_node* n = w.next();) {
    if (!is_name(n) || among(k.names, distinct, as_name(n))) continue;
    put_entry(k.names, distinct++, as_name(n));
  }
  k.name_count = distinct;
}

int32_t same_UPDATE_referenced_names(SQLGCB* gcb) {
  const kept_target& k = gcb->kept;
  sql_node* step = update_step(gcb);
  if (k.has_subquery != 0 || step == nullptr) return 0;
  const int32_t room = k.name_count > 0 ? k.name_count : 1;
  // Scratch list of the distinct names met so far, with room for at least one entry even when no
  // names were recorded.
  auto* seen = static_cast<char*>(sqlmem(gcb, room * kEntry, 0));
  int32_t distinct = 0;
  int32_t same = 1;
  for (tree_walk w(gcb, step, TRAV_PRE); sql_node* n = w.next();) {
    // Leaves by `break`, not `return`, so that the scratch list is still released below.
    if (is_subquery(n, step)) {
      same = 0;
      break;
    }
    if (!is_name(n)) continue;
    const leaf_name* name = as_name(n);
    if (k.names == nullptr || !among(k.names, k.name_count, name)) {
      same = 0;
      break;
    }
    if (among(seen, distinct, name)) continue;
    // Keeps `put_entry` inside the scratch list, which has room for `name_count` names.
    if (distinct == k.name_count) {
      same = 0;
      break;
    }
    put_entry(seen, distinct++, name);
  }
  // Catches a statement that names only some of the recorded columns: x, x against x, y ends with
  // 1 distinct name, not 2.
  if (same == 1 && distinct != k.name_count) same = 0;
  if (gcb->stmt_pool != nullptr) gcb->stmt_pool->methods->release(gcb->stmt_pool, seen, static_cast<size_t>(room) * kEntry, 0);
  return same;
}
