// Expanding a stored view in place (`sqlvin`): the view's tree is read back, trimmed to
// what a view in FROM keeps (its query, its column names, its USING LIBNAME clauses),
// given an alias no other table of the statement uses, associated with the statement,
// and put where the table reference stood, so that the walk of the table pass resolves
// the view's own tables next. A chain of expansions holds one view name at most 11
// times: a view that refers to itself stops there, while a view used many times side by
// side expands every time.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m477_sqx.h"
#include "records/ds_ref.h"
#include "records/sql_node.h"
#include "records/sqlgcb.h"
#include "records/view_assoc.h"
#include "runtime/wzstcmp.h"
#include "semantic/rslv_later.h"
#include "semantic/sqlrslv.h"
#include "semantic/sqltrav.h"
#include "semantic/sqlvget.h"
#include "semantic/vwtree.h"

namespace {

constexpr uint32_t kMasked = 0x803FFFFFu;
constexpr int32_t kNotAView = 0x0042E006;
constexpr int32_t kTooDeep = static_cast<int32_t>(0x8042E007u);
constexpr int32_t kMostExpansions = 11;

bool alias_present(const char* text, int32_t length) { return length >= 1 && text[0] != ' '; }

// A view under a view opened for update through the engine: its tables are opened for
// update too, so that the plan they reduce to can be updated.
void mark_for_update(sql_node* node) {
  if (node == nullptr) return;
  if (node->kind == NK_TABL) {
    node->flags |= NF_UPDATE_VIEW;
    return;
  }
  if (!holds_children(node)) return;
  for (int32_t i = 0; i < node->count; ++i) mark_for_update(sqwget(node, i));
}

}  // namespace

int32_t existAlias(SQLGCB* gcb, const char* text, int32_t length) {
  for (const view_association* v = gcb->view_list_head; v != nullptr; v = v->next)
    if (!v->skip && v->name.alias_length == length && std::memcmp(v->name.alias, text, static_cast<size_t>(length)) == 0)
      return 1;
  for (const ds_ref* r = gcb->ds_list_head; r != nullptr; r = r->next)
    if (r->name.alias_length == length && std::memcmp(r->name.alias, text, static_cast<size_t>(length)) == 0) return 1;
  return 0;
}

// The decimal digits of n (none for 0) in `text`, their count in `length`.
void genNum(int32_t n, char* text, int32_t* length) {
  if (n == 0) {
    *length = 0;
    return;
  }
  *length = std::snprintf(text, 12, "%d", n);
}

void make_Alias(SQLGCB* gcb, sql_node* root) {
  auto* ident = static_cast<table_ident*>(root->extra);
  for (int32_t n = 0;; ++n) {
    char digits[12];
    int32_t d = 0;
    genNum(n, digits, &d);
    char candidate[32];
    int32_t base = ident->name_length;
    if (base + d > 32) base = 32 - d;
    std::memcpy(candidate, ident->name, static_cast<size_t>(base));
    std::memcpy(candidate + base, digits, static_cast<size_t>(d));
    const int32_t length = base + d;
    if (existAlias(gcb, candidate, length)) continue;
    std::memset(ident->alias, ' ', sizeof ident->alias);
    std::memcpy(ident->alias, candidate, static_cast<size_t>(length));
    ident->alias_length = static_cast<int16_t>(length);
    return;
  }
}

int32_t sqlvin(SQLGCB* gcb, sql_node* node, ds_ref* ref, qen::host_pool* pool, view_tree** tree, int32_t flag) {
  sql_node* root = nullptr;
  int32_t rc = sqlvget(gcb, ref, &root, flag, nullptr);
  const uint32_t masked = static_cast<uint32_t>(rc) & kMasked;
  if (masked == 0x80003809u || masked == 0x0002E006u) {
    make_substitution(gcb, ref);
    return kNotAView;
  }
  if (rc < 0 || root == nullptr) return rc < 0 ? rc : kNotAView;

  // The views this reference lies inside: a view may be used any number of times, but a
  // chain of expansions holds one name at most 11 times (a view that names itself stops).
  int32_t depth = 0;
  for (int32_t up = 1;; ++up) {
    sql_node* above = nullptr;
    int32_t index = 0;
    sqlupn(gcb, up, &above, &index);
    if (above == nullptr) break;
    if (above->kind != NK_VIEW || (above->flags & NF_VIEW_ASSOC) != 0 || above->extra == nullptr) continue;
    const auto* ident = static_cast<const table_ident*>(above->extra);
    if (ident->name_length == ref->name.name_length &&
        wzstcmn(ident->name, ident->name_length, ref->name.name, ref->name.name_length, 0) == 0)
      ++depth;
  }
  (void)pool;
  (void)tree;
  if (depth >= kMostExpansions) {
    make_substitution(gcb, ref);
    sqlfret(gcb, &root);
    return kTooDeep;
  }

  // What a view in FROM keeps of the stored tree.
  for (int32_t slot : {2, 3, 6, 7}) {
    sql_node* c = node_child(root, slot);
    if (c == nullptr) continue;
    sqlfret(gcb, &c);
    sqlset(gcb, root, slot, nullptr);
  }
  for (int32_t slot : {0, 1}) {
    sql_node* c = node_child(root, slot);
    if (c == nullptr || c->kind != NK_NULL) continue;
    sqlfret(gcb, &c);
    sqlset(gcb, root, slot, nullptr);
  }
  root->kind = NK_VIEW;
  const int32_t libname = set_libname(gcb, root, ref->libref);
  if (node != nullptr && (node->flags & NF_UPDATE_VIEW) != 0) mark_for_update(root);

  auto* ident = static_cast<table_ident*>(root->extra);
  if (alias_present(ref->name.alias, ref->name.alias_length)) {
    std::memcpy(ident->alias, ref->name.alias, sizeof ident->alias);
    ident->alias_length = ref->name.alias_length;
    ident->alias_given = 1;
  } else {
    make_Alias(gcb, root);
  }
  auto* va = static_cast<view_association*>(rslv_alloc(gcb, sizeof(view_association)));
  va->kind = NK_VIEW;
  va->node = root;
  va->level = sqltlvl(gcb);
  va->name = *ident;
  if (gcb->view_list_tail != nullptr) gcb->view_list_tail->next = va;
  else gcb->view_list_head = va;
  gcb->view_list_tail = va;
  ++gcb->view_count;

  // The view takes the reference's place in its parent, and the walk goes on inside it.
  sql_node* parent = nullptr;
  int32_t slot = 0;
  sqlup(gcb, &parent, &slot);
  if (parent != nullptr) sqlset(gcb, parent, slot, root);
  sqltrst(gcb, root);
  if (libname < 0) return libname;
  rslv_release(gcb, ref);
  return libname;
}
