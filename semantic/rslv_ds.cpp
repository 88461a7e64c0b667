// Binding one table reference (`rslv_ds`): decides whether a TABL, SOBT or ALIA node
// names a dictionary table, a stored view to expand in place, or a table to open, and
// hangs the statement's table reference (`ds_ref`) on the table leaf.
#include <cstring>

#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m039_members.h"
#include "host/abi/m053_sqlu.h"
#include "host/abi/m477_sqx.h"
#include "semantic/rslv_later.h"
#include "records/sql_node.h"
#include "semantic/sqlrslv.h"
#include "semantic/sqltrav.h"

namespace {

// Settles what stands behind a table reference while the tree walk is positioned on it. rslv_ds
// hands a dictionary table to rslv_sob; for a TABL it fills a ds_ref from the leaf and then
// follows a written view down to its table, expands a read view through sqlvin, or opens the
// member with dsopen. The kind of the node above decides between reading and writing. sqlup and
// sqlupn are given no node, so they depend on the walk's current position. Failures show in the
// status flags, as nothing is returned.
constexpr uint32_t kNoSuchMember = 0x8000382Du;
constexpr uint32_t kNoSuchLibrary = 0x80003806u;
constexpr int32_t kMostViewLevels = 12;
constexpr uint32_t kViewMember1 = 0x8002E001u, kViewMember2 = 0x8002E002u, kViewMember7 = 0x8002E007u;

// For these kinds the table is the statement's target, so a view of that name must not be replaced
// by its query.
bool is_target_kind(int32_t kind) {
  return kind == NK_SCRE || kind == NK_SUPD || kind == NK_SDEL || kind == NK_SINS;
}

// The copy is not bounded here: the length must be from 0 up to what the block's name holds. Any
// nonzero answer, failures included, counts as no view.
bool view_exists(SQLGCB* gcb, const char* libref, const char* name, int32_t length) {
  qen::ds::name_block block{};
  std::memcpy(block.libref, libref, 8);
  block.name_length = static_cast<int16_t>(length);
  std::memcpy(block.name, name, static_cast<size_t>(length));
  std::memcpy(block.member_type, "VIEW    ", 8);
  return xdfxst2(gcb->host_task, &block) == 0;
}

// Libraries whose views the host opens itself are never expanded here.
bool expands_view(SQLGCB* gcb, const ds_ref* ref) {
  qen::ds::library_info info{};
  // A failed library query does not rule out expansion; the existence check below then decides
  // alone.
  if (xhlinf2(gcb->host_task, ref->libref, &info) >= 0 &&
      ((info.attribute_block & 0x20) != 0 || (info.flag_word & 0x10) != 0))
    return false;
  return view_exists(gcb, ref->libref, ref->name.name, ref->name.name_length);
}

// When this answers false for a view, rslv_ds goes on to open its name as it would a table.
bool may_expand(SQLGCB* gcb, const ds_ref* ref, double direct) {
  if (!expands_view(gcb, ref)) return false;
  const sql_node* saved = gcb->saved_tree;
  if (saved != nullptr && saved->kind >= NK_SUPD && saved->kind <= NK_SINS) return false;
  // A nonzero DBIDIRECTEXEC stops expansion only while the current statement is an SVW.
  if (direct != 0 && gcb->current_stmt != nullptr && gcb->current_stmt->kind == NK_SVW) return false;
  return true;
}

void print_block(SQLGCB* gcb, int32_t first, const ds_ref* ref, int32_t last, bool blank_after) {
  xpselec(0, -1);
  xpm(first);
  xpsn(" ");
  sqlplm(gcb, ref->libref, ref->name.name_length, ref->name.name, ref->physical_name, ref->physical_length);
  if (blank_after) xpsn(" ");
  xpmout(last);
  xpselec(0, 0);
}

}  // namespace

void rslv_ds(SQLGCB* gcb, sql_node* node, qen::host_pool* pool, view_tree** tree, free_entry** list) {
  double direct = 0;
  // An option that cannot be read counts as 0, the same as switched off.
  if (xyrngef("DBIDIRECTEXEC", &direct) < 0) direct = 0;
  const char* alias = nullptr;
  int32_t alias_length = 0;
  sql_node* table = node;
  sql_node* above = nullptr;
  int32_t index = 0;
  // From here on `table` is the source itself, while `node` stays the ALIA until it is unwrapped
  // at the end.
  if (node->kind == NK_ALIA) {
    sql_node* a = node_child(node, 1);
    if (a != nullptr && is_leaf(a)) {
      alias = as_name(a)->name;
      alias_length = as_name(a)->length;
    }
    table = node_child(node, 0);
  }
  // The role is the kind two levels above the place the table takes: an ALIA stands in
  // that place for its table, so an aliased UPDATE, DELETE or INSERT target is opened for
  // update like an unaliased one.
  sqlupn(gcb, 2, &above, &index);
  const int32_t role = above != nullptr ? above->kind : 0;
  bool expand = !is_target_kind(role);
  if (table == nullptr) return;

  ds_ref* ref = nullptr;
  if (table->kind == NK_SOBT) {
    // A dictionary table cannot be written, so it is refused as a target with message 401.
    if (!expand) {
      xpmlog(401, static_cast<int32_t>(as_sobt(table)->length), as_sobt(table)->name);
      gcb->status_flags |= SQ_ERROR | SQ_OPEN_FAILED;
    } else {
      rslv_sob(gcb, table, alias, alias_length);
    }
  } else if (table->kind == NK_TABL) {
    leaf_tabl* t = as_tabl(table);
    if (gcb->view_identity.flag != 0) {
      // The pending identity is used up by one reference: the flag is cleared before the name is
      // entered, so the next reference does not enter it again and report a false recursion.
      gcb->view_identity.flag = 0;
      if (place_in_vwtree(gcb, pool, tree, gcb->view_identity.libref, gcb->view_identity.name,
                          gcb->view_identity.name_length) != 0)
        return;
    }
    ref = static_cast<ds_ref*>(rslv_alloc(gcb, sizeof(ds_ref)));
    // -1 means the count is not known; rslv_dsfin resets and fills both counts for tables that are
    // open.
    ref->row_count = -1;
    ref->row_estimate = -1;
    std::memcpy(ref->libref, t->libref, 8);
    std::memset(ref->name.name, ' ', 32);
    // The length is held to 0 to 32: 40 copies 32 characters and -1 copies none, with the rest
    // left as blanks.
    int32_t member_length = t->member_length > 32 ? 32 : (t->member_length < 0 ? 0 : t->member_length);
    std::memcpy(ref->name.name, t->member, static_cast<size_t>(member_length));
    ref->name.name_length = static_cast<int16_t>(member_length);
    if (t->physical_length > 0) {
      ref->physical_name = t->physical;
      ref->physical_length = t->physical_length;
      // A table given by its physical name is opened directly, and the condition further down
      // keeps it out of view following too.
      expand = false;
    }
    if (same_name(ref->name.name, member_length, "_LAST_", 6)) {
      unsigned char last[64] = {};
      if (int32_t code = xoglast(gcb->host_task, last); code < 0) {
        sqlxver(code);
        gcb->status_flags |= SQ_ERROR;
        return;
      }
      // The record holds the libref at its start, a two-byte length at offset 20 and the name at
      // 22. If that member is a view, it is entered in the tree so that a recursion through _LAST_
      // is caught; ref itself keeps the name _LAST_.
      int16_t length = 0;
      std::memcpy(&length, last + 20, 2);
      if (length > 0 && length <= 32 &&
          view_exists(gcb, reinterpret_cast<const char*>(last), reinterpret_cast<const char*>(last + 22), length) &&
          place_in_vwtree(gcb, pool, tree, reinterpret_cast<const char*>(last),
                          reinterpret_cast<const char*>(last + 22), length) != 0)
        return;
    }
    std::memset(ref->name.alias, ' ', 32);
    if (alias != nullptr && alias_length > 0) {
      int32_t n = alias_length > 32 ? 32 : alias_length;
      std::memcpy(ref->name.alias, alias, static_cast<size_t>(n));
      ref->name.alias_length = static_cast<int16_t>(n);
    }
    ref->options_length = t->options_length;
    ref->options_text = t->options;
    ref->open_attributes = t->passwords;
    ref->library_context = table->link != nullptr ? table->link : static_cast<void*>(gcb->host_task);
    // The link now belongs to the reference, so the leaf gives it up.
    table->link = nullptr;

    bool open = true;
    if (!expand && role >= NK_SUPD && role <= NK_SINS && t->physical_length == 0) {
      // A statement that writes through a stored view writes the view's table.
      sql_node* check = nullptr;
      // A row the view's condition refuses is reported under the name the statement wrote.
      if (expands_view(gcb, ref)) {
        // The name is saved before the loop, which goes on until ref no longer names a view to
        // follow.
        const bool blank = ref->libref[0] == ' ' || ref->libref[0] == '\0';
        sqlpfn3(gcb, blank ? "WORK    " : ref->libref, ref->name.name, ref->name.name_length, ref->view_name);
      }
      for (int32_t level = 0; open && expands_view(gcb, ref); ++level) {
        // Levels 0 to 11 follow twelve views; if ref still names a view at level 12, the chain is
        // refused instead of being followed without end.
        if (level == kMostViewLevels) {
          make_substitution(gcb, ref);
          xprrlog(0, static_cast<int32_t>(kViewMember7));
          gcb->status_flags |= SQ_ERROR | SQ_OPEN_FAILED;
          open = false;
        } else if (rslv_view_target(gcb, role, t, ref, &check) != 0) {
          open = false;
        }
      }
      ref->view_check = check;
    }
    if (expand && may_expand(gcb, ref, direct)) {
      int32_t rc = sqlvin(gcb, node, ref, pool, tree, 1);
      if (rc == 0) {
        // Options written on the reference have no table to apply to once the view is expanded, so
        // they are reported as an error and dropped.
        if (t->options_length > 0) {
          print_block(gcb, 382, ref, 758, false);
          gcb->status_flags |= SQ_ERROR;
          t->options = nullptr;
          t->options_length = 0;
        }
        return;  // the expansion replaced the node
      }
      const uint32_t masked = static_cast<uint32_t>(rc) & qen::ds::kMask;
      // A view that exists but cannot be read back fails with its own code, never by
      // being opened as a table of that name.
      if (rc < 0 || masked == kNoSuchMember || masked == kNoSuchLibrary || masked == kViewMember1 ||
          masked == kViewMember2 || masked == kViewMember7) {
        const bool bad_name = masked == (static_cast<uint32_t>(qen::ds::kBadName) & qen::ds::kMask);
        // These codes have messages that name the member, so substitution 1 must be filled before
        // xprrlog prints.
        if (masked == kNoSuchMember || masked == kViewMember1 || masked == kViewMember2 || masked == kViewMember7 ||
            bad_name)
          make_substitution(gcb, ref);
        xprrlog(0, rc);
        gcb->status_flags |= SQ_ERROR | SQ_OPEN_FAILED;
        open = false;
      }
    }
    if (open) {
      dsopen(gcb, ref, role, table->flags);
      // dsopen works on ref, so for a physical name the leaf takes its libref and member from
      // there afterwards.
      if (t->physical_length > 0) {
        std::memcpy(t->libref, ref->libref, 8);
        std::memcpy(t->member, ref->name.name, 32);
        t->member_length = ref->name.name_length;
      }
    }
    // The reference is hung on the leaf even when nothing was opened. Code that reads it must test
    // the handle first, as nj_columns and rslv_dsfin do.
    t->ref = ref;
    std::memcpy(t->libref, ref->libref, 8);
  }

  // The table moves into the ALIA's slot. The alias name can be freed because ref holds its own
  // copy of the text, but the ALIA itself is only queued, so pointers to it stay valid until the
  // list is worked off.
  if (node->kind == NK_ALIA) {
    sql_node* parent = nullptr;
    int32_t slot = 0;
    sqlup(gcb, &parent, &slot);
    if (parent != nullptr) {
      sql_node* a = node_child(node, 1);
      if (a != nullptr) sqlfree(gcb, &a);
      sqlset(gcb, parent, slot, table);
      queue_free(gcb, list, node);
    }
  }
  // Both debug bits are needed; one alone prints nothing.
  if ((gcb->opts.debug_bits & (DBG_RESOLVE | DBG_TABLES)) == (DBG_RESOLVE | DBG_TABLES)) {
    sql_node* parent = nullptr;
    int32_t slot = 0;
    sqlup(gcb, &parent, &slot);
    xpmlog(386, slot);
    if (parent != nullptr) sqltrep(gcb, parent);
  }
  sqlhold(gcb);
}
