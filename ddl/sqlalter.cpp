// ALTER TABLE: ADD, MODIFY and DROP of columns, ADD and DROP of integrity constraints.
// When only column attributes change (no column added, dropped or lengthened, no
// data-set options), the change is made in place in the table's descriptions; otherwise
// the table is rebuilt: a new table with the new column list is written row by row from
// the old one and takes the old one's place when it is closed, with the old table's
// indexes and constraints carried over.
//
// The whole statement is one transaction of its library: a refusal or a failure midway
// leaves the table, its indexes and its constraints exactly as they were. The rebuilt
// table is written under the table's own name and replaces it only when it is complete,
// so no step deletes the old table before its replacement exists.
#include "ddl/sqlalter.h"

#include <cstring>
#include <string>
#include <vector>

#include "ddl/set_const.h"
#include "ddl/sqlcrea.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m039_members.h"
#include "host/abi/m203_dataset.h"
#include "host/abi/m205_index.h"
#include "host/abi/m477_sqx.h"
#include "records/global.h"
#include "records/sql_node.h"
#include "records/sqlgcb.h"
#include "records/value_cell.h"
#include "runtime/wzstcmp.h"

namespace {

using qen::ds::constraint_record;
using qen::ds::handle;
using qen::ds::var_desc;

// Keeps the sign bit and the low 22 bits and clears bits 22 to 30, so codes that differ only there
// compare equal: 0x8040080B becomes 0x8000080B.
constexpr uint32_t kMasked = 0x803FFFFFu;
constexpr uint32_t kAlterOpenFlags = 0x18000008u;
// Marks an index that belongs to a constraint; rebuild leaves these out of its saved list.
constexpr uint32_t kIndexHidden = 0x4000;

// The result is unsigned, so the host's signed codes must be cast before they are compared with
// it.
uint32_t masked(int32_t code) { return static_cast<uint32_t>(code) & kMasked; }
bool notes_wanted(const SQLGCB* gcb) { return !(gcb->opts.option_bits & OPT_NO_LOOP_NOTE); }

// Lengths are compared first, so a name that is merely the beginning of another does not match.
bool same_name(const char* a, int32_t la, const char* b, int32_t lb) {
  return la == lb && wzstcmn(a, la, b, lb, 0) == 0;
}

// One column of the table as the statement leaves it.
struct alter_column {
  // The working description, which modify_var changes. The old_ fields keep what the table held,
  // as rows are still read from the old layout.
  var_desc d;
  int32_t old_number = 0;  // 0: added by this statement
  bool dropped = false;
  // The column as the table held it: a character column made shorter loses what lies
  // past its new length, and the statement says so once per column.
  int32_t old_offset = 0;
  // Compared with the new length in d to decide whether a row's tail has to be examined.
  int32_t old_length = 0;
  bool cut = false;
};

// An index of the old table, copied out so that it can be defined again on the new one. Its keys
// stay old variable numbers until the new numbers are known.
struct saved_index {
  std::string name;
  uint32_t flags = 0;
  std::vector<int32_t> old_vars;
};

// What the steps of one ALTER share. Whoever closes the old handle must also set it to null,
// because alt_table closes it at the end if it is still there.
struct alter_state {
  SQLGCB* gcb;
  sql_node* salt;
  sql_node* tabl;
  handle* old = nullptr;
  std::vector<alter_column> columns;
  constraint_record* constraints = nullptr;  // the old table's, or null

  // Dropped columns are passed over, so a name dropped earlier in the statement can be added again
  // as a new column. The pointer leads into the vector and is valid only until the next push_back.
  alter_column* find(const char* name, int32_t length) {
    for (auto& c : columns)
      if (!c.dropped && same_name(c.d.name, c.d.name_length, name, length)) return &c;
    return nullptr;
  }
};

const leaf_name* cdef_name(sql_node* cdef) { return as_name(node_child(cdef, 0)); }

// The member named in the messages of this statement.
void say_member(SQLGCB* gcb, const sql_node* tabl) {
  const leaf_tabl* t = as_tabl(tabl);
  sqlplm(gcb, t->libref, t->member_length, t->member, t->physical, t->physical_length);
}

// One message is put together from 178, the member and 179, so these calls have to stay in this
// order.
void refuse(SQLGCB* gcb, const sql_node* tabl) {
  xpselec(0, -1);
  xpm(178);
  say_member(gcb, tabl);
  xpmout(179);
  xpselec(0, 0);
}

// Loads the columns in variable order. Numbers may have gaps, so a column's place in the vector is
// not its number; old_number holds that.
int32_t read_columns(alter_state& s) {
  qen::ds::var_list* list = nullptr;
  const int32_t count = xvallvr(s.old, &list);
  if (sqlxvmm(s.gcb, count < 0 ? count : 0) != 0) return -1;
  for (int32_t v = 1; v <= count; ++v) {
    alter_column c;
    const int32_t code = xvname(s.old, v, &c.d);
    // An absent number is a gap and is skipped, while other failures end the statement.
    if (masked(code) == static_cast<uint32_t>(qen::ds::kVarAbsent)) continue;
    if (sqlxvmm(s.gcb, code) != 0) return -1;
    if (c.d.flags & 0x600) break;
    c.old_number = v;
    c.old_offset = c.d.offset;
    c.old_length = c.d.length;
    s.columns.push_back(c);
  }
  return 0;
}

// A NAME leaf of the column's name anywhere in a stored CHECK condition.
bool check_names(SQLGCB* gcb, const constraint_record* r, const char* name, int32_t length) {
  const auto* form = static_cast<const qen::sqlsvc::check_form*>(r->columns);
  // A constraint without a stored condition names no column.
  if (form == nullptr || form->length <= 0) return false;
  sql_node* root = sqlaloc(gcb, NK_NULL);
  if (sqwtget(gcb, reinterpret_cast<const uint8_t*>(form->bytes), form->length, root) < 0) return false;
  std::vector<sql_node*> stack{root};
  bool found = false;
  while (!stack.empty() && !found) {
    sql_node* n = stack.back();
    stack.pop_back();
    if (n == nullptr) continue;
    // Names are leaves, so the search does not go below them; same_name decides whether this is
    // the column.
    if (n->kind == NK_NAME) {
      found = same_name(as_name(n)->name, as_name(n)->length, name, length);
      continue;
    }
    if (!holds_children(n)) continue;
    // Null children are pushed as well and thrown away when popped.
    for (int32_t i = 0; i < n->count; ++i) stack.push_back(def_child(n, i));
  }
  // The tree is needed just for the search; the answer is a plain bool and refers to nothing in
  // it.
  sqlfret(gcb, &root);
  return found;
}

}  // namespace

int32_t column_participates_in_an_IC(SQLGCB* gcb, const var_desc* column, int32_t old_number,
                                     const constraint_record* list) {
  // The walk goes on after a hit, so message 196 names each constraint that uses the column and
  // the user sees them together.
  int32_t result = 0;
  for (const constraint_record* r = list; r != nullptr; r = r->next) {
    bool uses = false;
    // A CHECK stores names and the other types store variable numbers, hence the two tests. A key
    // on numbers 1 and 3 uses the column numbered 3, whatever it is called.
    if (r->type == 2) {
      uses = check_names(gcb, r, column->name, column->name_length);
    } else {
      const auto* vars = static_cast<const int32_t*>(r->columns);
      for (int32_t i = 0; vars != nullptr && i < r->count && !uses; ++i) uses = vars[i] == old_number;
    }
    if (!uses) continue;
    xpmlog(196, static_cast<int>(column->name_length), column->name, static_cast<int>(r->name_length), r->name);
    result = -1;
  }
  return result;
}

namespace {

// Drops the constraints an ALTC, ALTF or ALTP clause names.
int32_t drop_constraints(SQLGCB* gcb, handle* h, sql_node* clause) {
  // Lists the table's constraints first, then drops from that list. The record is the head of the
  // list and the others hang from its next field, so it must stay alive while the list is used.
  constraint_record first;
  std::memset(&first, 0, sizeof first);
  first.request = 16;
  first.h = h;
  first.columns = gcb->stmt_pool;
  const int32_t code = xocset(&first);
  const uint32_t m = masked(code);
  // These codes mean that there is nothing to list. The head then describes no constraint, so the
  // loops below start from null instead of from it.
  const bool none = m == static_cast<uint32_t>(qen::ds::kNoConstraints) || m == 0x8000080Bu || m == 0x8001F84Fu;
  if (!none && code < 0) {
    sqlxver(code);
    gcb->status_flags |= SQ_ERROR;
    return -1;
  }
  // A warning from the listing does not stop the drop; it is printed if notes are wanted and
  // leaves the note status set.
  if (!none && code > 0) {
    if (notes_wanted(gcb)) xprrlog(0, code);
    gcb->status_flags |= SQ_NOTE;
  }
  // The request goes out in a record of its own, so the list stays unchanged for the names that
  // follow.
  auto drop = [&](const constraint_record* r) {
    constraint_record d;
    std::memset(&d, 0, sizeof d);
    d.request = 2;
    d.h = h;
    d.name = r->name;
    d.name_length = r->name_length;
    const int32_t rc = xocset(&d);
    if (rc < 0) {
      wrmksub(1, r->name, r->name_length);
      sqlxver(rc);
      gcb->status_flags |= SQ_ERROR;
      return -1;
    }
    xpmlog(190);
    return 0;
  };
  // ALTP gives no name: the first constraint of type 8 is taken and the clause is done. A table
  // without one gets a note and counts as success.
  if (clause->kind == NK_ALTP) {
    for (const constraint_record* r = none ? nullptr : &first; r != nullptr; r = r->next)
      if (r->type == 8) return drop(r);
    if (notes_wanted(gcb)) xpmlog(193);
    gcb->status_flags |= SQ_NOTE;
    return 0;
  }
  for (int32_t i = 0; i < clause->count; ++i) {
    sql_node* leaf = def_child(clause, i);
    if (leaf == nullptr) continue;
    const constraint_record* found = nullptr;
    for (const constraint_record* r = none ? nullptr : &first; r != nullptr && found == nullptr; r = r->next)
      if (same_name(r->name, r->name_length, as_name(leaf)->name, as_name(leaf)->length)) found = r;
    // A name the table does not have is skipped with a note, and the remaining names are still
    // handled.
    if (found == nullptr) {
      if (notes_wanted(gcb)) xpmlog(191);
      gcb->status_flags |= SQ_NOTE;
      continue;
    }
    if (drop(found) != 0) return -1;
  }
  return 0;
}

int32_t add_constraint(SQLGCB* gcb, handle* h, sql_node* item) {
  int32_t rc = 0;
  if (item->kind == NK_CONS) {
    const int32_t code = set_const(gcb, h, item, 0);
    // The reported code is tested first, so sqlxvmm does not print a second message for a
    // constraint set_const has already explained.
    if (code == kConstraintReported || sqlxvmm(gcb, code) != 0) rc = -1;
  } else if (item->kind == NK_CDEF) {
    // The column's constraints are made in two passes, and the second runs only when the first
    // gave 0.
    rc = set_cdef_const(gcb, h, item, false);
    if (rc == 0) rc = set_cdef_const(gcb, h, item, true);
  }
  if (rc != 0) gcb->status_flags |= SQ_ERROR;
  return rc;
}

}  // namespace

// Works on whichever table it is given: the old one for a change in place, the new one in a
// rebuild. Clauses that concern columns alone fall through to 0, so callers can pass every clause.
int32_t process_constraint_ADDs_and_DROPs(SQLGCB* gcb, sql_node* clause, handle* h) {
  switch (clause->kind) {
    case NK_ALTA:
      for (int32_t i = 0; i < clause->count; ++i) {
        sql_node* item = def_child(clause, i);
        if (item == nullptr) continue;
        // A column definition without constraints is column work alone and has been handled
        // before.
        if (item->kind == NK_CDEF && !has_column_constraints(item)) continue;
        if (add_constraint(gcb, h, item) != 0) return -1;
      }
      return 0;
    case NK_ALTC:
    case NK_ALTF:
    case NK_ALTP:
      return drop_constraints(gcb, h, clause);
    default:
      return 0;
  }
}

namespace {

// Calls f(item, name) for each column definition of an ADD/MODIFY clause, in order, while
// f answers true; true when every call did.
template <class F>
bool each_column_item(sql_node* clause, F f) {
  for (int32_t j = 0; j < clause->count; ++j) {
    sql_node* item = def_child(clause, j);
    // Constraints written in the same clause are passed over without ending the walk.
    if (item == nullptr || item->kind != NK_CDEF) continue;
    if (!f(item, cdef_name(item))) return false;
  }
  return true;
}

// In place: 0 the change needs a rebuild, 1 made, 2 failure.
int32_t alt_modify(alter_state& s) {
  // Works in three passes: decide, change the descriptions in memory, write them. The first must
  // finish before anything is changed, because on 0 rebuild starts from the same column list and
  // applies the changes itself.
  SQLGCB* gcb = s.gcb;
  for (int32_t i = 1; i < s.salt->count; ++i) {
    sql_node* clause = def_child(s.salt, i);
    if (clause == nullptr) continue;
    if (clause->kind == NK_ALTD) return 0;
    if (clause->kind != NK_ALTA) continue;
    for (int32_t j = 0; j < clause->count; ++j) {
      sql_node* item = def_child(clause, j);
      if (item == nullptr || item->kind != NK_CDEF) continue;
      const leaf_name* n = cdef_name(item);
      alter_column* c = s.find(n->name, n->length);
      // An unknown name means a new column, and rows have no room for it.
      if (c == nullptr) return 0;
      sql_node* type = node_child(item, 1);
      if (type != nullptr && type->kind == NK_CDCH && c->d.type == 2) {
        sql_node* length = node_child(type, 0);
        // A character type without a written length counts as 8. Any difference needs a rebuild,
        // shorter as well as longer: 12 or 6 on a column of 10 both return 0, while 10 stays in
        // place.
        const int32_t wanted = length != nullptr && length->kind == NK_LITN ? static_cast<int32_t>(leaf_number(length)) : 8;
        if (wanted != c->d.length) return 0;
      }
    }
  }
  // Every column item changes attributes only.
  for (int32_t i = 1; i < s.salt->count; ++i) {
    // Child 0 of the statement is the table, so the clauses start at 1.
    sql_node* clause = def_child(s.salt, i);
    if (clause == nullptr || clause->kind != NK_ALTA) continue;
    const bool refused = !each_column_item(clause, [&](sql_node* item, const leaf_name* n) {
      // find cannot give null here, since the first pass returned for any name it did not know.
      return modify_var(gcb, item, &s.find(n->name, n->length)->d, 0) == 0;
    });
    // A failure must be 2, not 0, or alt_table would go on to a rebuild after a refused change.
    if (refused) return 2;
  }
  for (int32_t i = 1; i < s.salt->count; ++i) {
    sql_node* clause = def_child(s.salt, i);
    if (clause == nullptr) continue;
    // A clause other than ALTA has no descriptions to write and goes straight to the constraint
    // code. For ALTA the columns are written first, then the constraints on them are made.
    const bool written = clause->kind != NK_ALTA || each_column_item(clause, [&](sql_node*, const leaf_name* n) {
      const alter_column* c = s.find(n->name, n->length);
      return sqlxvmm(gcb, xvnameu(s.old, c->old_number, &c->d)) == 0;
    });
    if (!written) return 2;
    // Constraints, the column constraints of MODIFY included, go through the constraint code.
    if (process_constraint_ADDs_and_DROPs(gcb, clause, s.old) != 0) return 2;
  }
  return 1;
}

// The column items of the statement applied to the column list: 0 or -1.
int32_t process_column_ADDs_and_DROPs(alter_state& s) {
  // Clauses take effect in the order written, each on the list the earlier ones left. rebuild must
  // have read the constraints before this, since the drop check looks at them.
  SQLGCB* gcb = s.gcb;
  for (int32_t i = 1; i < s.salt->count; ++i) {
    sql_node* clause = def_child(s.salt, i);
    if (clause == nullptr) continue;
    if (clause->kind == NK_ALTA) {
      for (int32_t j = 0; j < clause->count; ++j) {
        sql_node* item = def_child(clause, j);
        if (item == nullptr || item->kind != NK_CDEF) continue;
        const leaf_name* n = cdef_name(item);
        // A name the table already has is treated as a change to that column, even when the clause
        // adds columns. The last argument of modify_var is 0 here and 1 for a new column.
        if (alter_column* c = s.find(n->name, n->length)) {
          if (modify_var(gcb, item, &c->d, 0) != 0) return -1;
          continue;
        }
        alter_column c;
        if (sqlxvmm(gcb, xvnamei(&c.d)) != 0) return -1;
        // A new column must have a type, as there is no old description to take it from.
        if (node_child(item, 1) == nullptr) {
          xpmlog(180, static_cast<int>(n->length), n->name);
          return -1;
        }
        if (modify_var(gcb, item, &c.d, 1) != 0) return -1;
        // New columns go to the end, so the old ones keep their order and are numbered first;
        // copy_ics depends on that.
        s.columns.push_back(c);
      }
    } else if (clause->kind == NK_ALTD) {
      for (int32_t j = 0; j < clause->count; ++j) {
        sql_node* leaf = def_child(clause, j);
        if (leaf == nullptr) continue;
        alter_column* c = s.find(as_name(leaf)->name, as_name(leaf)->length);
        // Dropping an unknown column is a note, not a failure.
        if (c == nullptr) {
          if (notes_wanted(gcb)) xpmlog(162);
          gcb->status_flags |= SQ_NOTE;
          continue;
        }
        // A column added by this same statement has no old number and cannot be in an old
        // constraint, so it skips the check.
        if (c->old_number > 0 && column_participates_in_an_IC(gcb, &c->d, c->old_number, s.constraints) != 0) {
          xpmlog(197);
          gcb->status_flags |= SQ_ERROR;
          return -1;
        }
        // Marked rather than erased: copy_ics still needs its old number in order to map it to 0.
        c->dropped = true;
      }
    }
  }
  return 0;
}

// The old table's constraints on the new one: variable numbers mapped to the kept
// columns' new numbers, then made (request 4) and the referring keys carried (request 8).
int32_t copy_ics(alter_state& s, handle* h) {
  // Maps old variable numbers to new ones, with 0 for a column that is gone. Columns 1, 2, 3 with
  // 2 dropped give the map 0, 1, 0, 2, where entry 0 is unused. The numbers agree with those
  // rebuild assigns because added columns come last.
  std::vector<int32_t> map;
  int32_t next = 0;
  for (const auto& c : s.columns) {
    if (c.old_number <= 0) continue;
    if (static_cast<int32_t>(map.size()) < c.old_number + 1) map.resize(static_cast<size_t>(c.old_number) + 1, 0);
    map[static_cast<size_t>(c.old_number)] = c.dropped ? 0 : ++next;
  }
  for (constraint_record* r = s.constraints; r != nullptr; r = r->next) {
    r->flags |= 0x200;
    // A CHECK refers to its columns by name, so it has no numbers to map.
    if (r->type == 2 || r->columns == nullptr) continue;
    // The new numbers go into a fresh array; the extra slot keeps the request above zero bytes for
    // an empty key.
    auto* vars = static_cast<int32_t*>(sqlmem(s.gcb, static_cast<int32_t>(sizeof(int32_t)) * (r->count + 1), 0));
    const auto* old = static_cast<const int32_t*>(r->columns);
    for (int32_t i = 0; i < r->count; ++i)
      vars[i] = old[i] > 0 && old[i] < static_cast<int32_t>(map.size()) ? map[static_cast<size_t>(old[i])] : 0;
    r->columns = vars;
  }
  for (int32_t request : {4, 8}) {
    constraint_record* first = s.constraints;
    for (constraint_record* r = first; r != nullptr; r = r->next) r->request = request;
    // The request is set on each record of the list, but the handle on the head alone. The caller
    // makes sure that the list is not null.
    first->h = h;
    const int32_t code = xocset(first);
    if (code < 0) return code;
  }
  return 0;
}

// The rebuild road: 0 altered, -1 failure.
int32_t rebuild(alter_state& s) {
  // Order matters here: indexes and constraints are read from the old table, the column list is
  // settled, the new table is opened and filled, and then constraints and indexes are put on it.
  // Any failure up to the last close discards the new table.
  SQLGCB* gcb = s.gcb;
  const leaf_tabl* t = as_tabl(s.tabl);
  // Refuses a member whose name ends in # and three digits. SALES#001 has length 9, so position 5
  // is the # and 6 to 8 are the digits. A name of just four characters passes this test.
  if (t->member_length > 4 && t->member[t->member_length - 4] == '#') {
    bool digits = true;
    for (int32_t k = t->member_length - 3; k < t->member_length; ++k)
      digits = digits && t->member[k] >= '0' && t->member[k] <= '9';
    if (digits) {
      xpmlog(186);
      return -1;
    }
  }
  // The user's indexes; the constraints' own come back with the constraints.
  std::vector<saved_index> indexes;
  qen::ds::index_entry* chain = nullptr;
  if (sqlxvmm(gcb, xikobtn(s.old, &chain)) != 0) return -1;
  for (const qen::ds::index_entry* e = chain; e != nullptr; e = e->next) {
    if (e->flags & kIndexHidden) continue;
    saved_index x;
    x.name.assign(e->name, static_cast<size_t>(e->name_length));
    x.flags = e->flags & 0x6u;
    // Old numbers are kept, because the new ones are assigned only when the put vector is built.
    for (int32_t k = 0; k < e->count; ++k) x.old_vars.push_back(e->keys[k].var);
    indexes.push_back(std::move(x));
  }
  // Allocated rather than local, since s.constraints points at it and copy_ics uses the list much
  // later.
  auto* first = static_cast<constraint_record*>(sqlmem(gcb, sizeof(constraint_record), 0));
  std::memset(first, 0, sizeof *first);
  first->request = 16;
  first->h = s.old;
  first->columns = gcb->stmt_pool;
  const int32_t listed = xocset(first);
  if (listed == 0) {
    s.constraints = first;
  } else if (listed < 0 && masked(listed) != 0x8000080Bu && masked(listed) != 0x8001F84Fu && sqlxver(listed) != 0) {
    return -1;
  }
  // Done before the new table is opened, so a refused column change leaves nothing to discard.
  if (process_column_ADDs_and_DROPs(s) != 0) return -1;
  if (sqlxvmm(gcb, xoreopn(s.old, 1)) != 0) return -1;

  // The new table under the table's own name: it replaces the old one when it is closed.
  qen::ds::open_request request;
  request.open_flags = qen::ds::kOpenCreate;
  handle* h = nullptr;
  if (my_open(gcb, s.tabl, options_of(gcb, s.tabl), &h, &request, 4, 1) != 0 || h == nullptr) return -1;
  // Closes the unfinished table without letting it replace the old one. The old handle stays open
  // for alt_table to close. Once h exists, failures before its final close go through here.
  auto discard = [&] {
    xoclose(h, qen::ds::kCloseDiscard);
    return -1;
  };

  // Sizes one row buffer for the kept columns: a character column takes its length, others 8
  // bytes. A number with characters of 10 and 3 makes 21.
  int32_t kept = 0, kept_old = 0, row_length = 0;
  for (const auto& c : s.columns) {
    if (c.dropped) continue;
    ++kept;
    if (c.old_number > 0) ++kept_old;
    row_length += c.d.type == 2 ? c.d.length : 8;
  }
  auto* row = static_cast<uint8_t*>(sqlmem(gcb, row_length > 0 ? row_length : 1, 0));
  qen::ds::vector* get = nullptr;
  qen::ds::vector* put = nullptr;
  // If no old column is kept there is nothing to fetch, so get stays null and each later use of it
  // is guarded.
  if (kept_old > 0 && sqlxvmm(gcb, xvgeti(s.old, kept_old, &get)) != 0) return discard();
  if (sqlxvmm(gcb, xvputi(h, kept, 10240, &put)) != 0) return discard();
  int32_t offset = 0;
  int32_t position = 0;
  // Both vectors use the same offsets in one buffer: get fills a column's place and put takes it
  // from there. Added columns are set once here, to blanks or to the missing value; get has no
  // entry for them, so the value stays for each row.
  for (auto& c : s.columns) {
    if (c.dropped) continue;
    const int32_t length = c.d.type == 2 ? c.d.length : 8;
    if (c.old_number > 0) {
      if (sqlxvmm(gcb, xvgetd(get, c.old_number, offset, 0, length, c.d.type == 2 ? 2 : 1, 0, 0)) != 0)
        return discard();
    } else if (c.d.type == 2) {
      std::memset(row + offset, ' ', static_cast<size_t>(length));
    } else {
      const double missing = qen::binding::g_global->std_missing;
      std::memcpy(row + offset, &missing, sizeof missing);
    }
    // The new number is assigned in list order and is what the index step looks up later.
    c.d.number = c.d.position = ++position;
    const int32_t code = xvputd(put, &c.d, offset, nullptr, length, 0, 0);
    // A name already defined counts as failure, although it is tested apart from sqlxvmm.
    if (code == qen::ds::kNameDefined || sqlxvmm(gcb, code) != 0) return discard();
    offset += length;
  }
  if (get != nullptr && sqlxvmm(gcb, xvgete(get)) != 0) return discard();
  if (sqlxvmm(gcb, xvpute(put)) != 0) return discard();

  // The rows.
  qen::ds::record_request in{s.old, nullptr, nullptr, 0, 0, 0};
  for (;;) {
    in.kind = 11;
    in.flags |= 0x40;
    int32_t rc = s.old->read(&in);
    // Also called after a clean read when the handle has the filter flag, and its result replaces
    // the code. The end test must therefore come after it.
    if (rc != 0 || (s.old->flags & qen::ds::kFlagFilter)) rc = xofprc(&in, rc, 1);
    if (masked(rc) == static_cast<uint32_t>(qen::ds::kEnd)) break;
    if (rc < 0) {
      xpmlog(167);
      return discard();
    }
    // Rows are still read when get is null, so the new table has as many rows as the old even if
    // no old column survives.
    if (get != nullptr && (rc = xyvget(get, row)) < 0) {
      xpmlog(167);
      return discard();
    }
    // Looks at the bytes of the old record that the new length leaves out: going from 10 to 6, the
    // column's bytes 6 to 9. Trailing blanks are no loss. Once a column is marked it is not
    // scanned again.
    for (auto& c : s.columns) {
      if (c.dropped || c.cut || c.old_number <= 0 || c.d.type != 2 || c.old_length <= c.d.length) continue;
      const uint8_t* tail = s.old->record + c.old_offset + c.d.length;
      for (int32_t i = 0; i < c.old_length - c.d.length && !c.cut; ++i) c.cut = tail[i] != ' ';
    }
    rc = xyvput(put, row);
    qen::ds::record_request out{h, nullptr, nullptr, 0, 0, 0};
    // The row is added only if the put step succeeded; otherwise its code goes on to the error
    // handling below.
    if (rc == 0) rc = h->add(&out);
    if (rc != 0 || (h->flags & qen::ds::kFlagFilter)) rc = xofprc(&out, rc, 4);
    if (rc < 0) {
      sqlxver(rc);
      xpmlog(167);
      return discard();
    }
  }
  if (sqlxvmm(gcb, xvputt(h, 0, nullptr)) != 0) return discard();
  if (get != nullptr) xvgett(get);
  // Told after the last row, so a shortened column gives one note however many rows lost text.
  for (const auto& c : s.columns) {
    if (!c.cut) continue;
    if (notes_wanted(gcb)) xpmlog(932, static_cast<int>(c.d.name_length), c.d.name, c.d.length);
    gcb->status_flags |= SQ_NOTE;
  }

  // Constraints, the statement's constraint clauses, then the indexes on kept columns.
  if (s.constraints != nullptr) {
    // The old constraints come before the statement's own clauses, so a DROP clause finds the
    // constraint on the new table and can remove it there.
    const int32_t code = copy_ics(s, h);
    if (sqlxvmm(gcb, code) != 0) return discard();
  }
  for (int32_t i = 1; i < s.salt->count; ++i) {
    sql_node* clause = def_child(s.salt, i);
    if (clause != nullptr && process_constraint_ADDs_and_DROPs(gcb, clause, h) != 0) return discard();
  }
  for (const saved_index& x : indexes) {
    std::vector<int32_t> vars;
    for (int32_t old_var : x.old_vars) {
      int32_t number = 0;
      for (const auto& c : s.columns)
        if (c.old_number == old_var && !c.dropped) number = c.d.number;
      // A key column that is gone stops the mapping and leaves the list short. Keys 2 and 3 with 3
      // dropped give one number instead of two, and the whole index is then left out.
      if (number == 0) break;
      vars.push_back(number);
    }
    if (vars.size() != x.old_vars.size()) continue;  // a key column is gone
    qen::ds::index_definition d;
    std::memset(&d, 0, sizeof d);
    // The definition points into the saved index and the local vector; both live until the call is
    // over.
    d.name = x.name.c_str();
    d.name_length = static_cast<int16_t>(x.name.size());
    d.five = 5;
    d.flags = x.flags;
    d.vars = vars.data();
    d.count = static_cast<int32_t>(vars.size());
    if (sqlxvmm(gcb, xikdef2(h, &d, 0)) != 0) return discard();
  }
  // The old table is closed before the new one, whose close puts it in the old one's place. The
  // handle is set to null so that alt_table does not close it again.
  xoclose(s.old, 0);
  s.old = nullptr;
  if (sqlxvmm(gcb, xoclose(h, 0)) != 0) return -1;
  return 0;
}

// Called only after a successful change. The block is cleared first and the name copied at full
// field width, with its real length beside it.
void set_last(const sql_node* tabl) {
  qen::ds::name_block name;
  std::memset(&name, 0, sizeof name);
  const leaf_tabl* t = as_tabl(tabl);
  std::memcpy(name.libref, t->libref, 8);
  name.name_length = t->member_length;
  std::memcpy(name.name, t->member, sizeof name.name);
  std::memcpy(name.member_type, "DATA    ", 8);
  xoslast(&name);
}

}  // namespace

// Opens the table, reads its columns, tries the change in place and falls back to a rebuild. The
// result starts as -1 and becomes 0 only when the altered table has also been closed without
// error.
int32_t alt_table(SQLGCB* gcb, sql_node* salt) {
  alter_state s{gcb, salt, def_child(salt, 0)};
  if (s.tabl == nullptr || s.tabl->kind != NK_TABL) return -1;
  // Tested before the open, so a refused target is not touched.
  if (s.tabl->flags & NF_TARGET_REFUSED) {
    xpselec(0, -1);
    xpm(183);
    sqlpma(gcb, 0, as_tabl(s.tabl)->member_length, as_tabl(s.tabl)->member);
    xpsn(" ");
    xpmout(179);
    xpselec(0, 0);
    return -1;
  }
  qen::ds::open_request request;
  request.open_flags = kAlterOpenFlags;
  const int32_t opened = my_open(gcb, s.tabl, options_of(gcb, s.tabl), &s.old, &request, 4, 0);
  // This code gets the refusal message here; other failures return without a further one.
  if (opened == -2) {
    refuse(gcb, s.tabl);
    return -1;
  }
  if (opened != 0 || s.old == nullptr) return -1;
  // The open reports the member type in the request; an empty one is accepted, and anything else
  // but DATA is refused and closed again.
  if (std::memcmp(request.member_type, "DATA    ", 8) != 0 && request.member_type[0] != 0) {
    refuse(gcb, s.tabl);
    xoclose(s.old, 0);
    return -1;
  }
  int32_t result = -1;
  if (read_columns(s) == 0) {
    int32_t in_place = 0;
    // Options on the table skip the attempt in place, since in_place stays 0 and leads to the
    // rebuild.
    if (as_tabl(s.tabl)->options_length == 0) in_place = alt_modify(s);
    if (in_place == 1) {
      // A failed close turns a finished change into a failure.
      result = sqlxvmm(gcb, xoclose(s.old, 0)) == 0 ? 0 : -1;
      s.old = nullptr;
    } else if (in_place == 0) {
      result = rebuild(s);
    }
  }
  // Reached with an open handle when a step failed; the paths that closed it have set it to null.
  if (s.old != nullptr) xoclose(s.old, 0);
  if (result == 0) {
    set_last(s.tabl);
    xpmlog(721);
  }
  return result;
}
