// An open table: the handle the operators see, the member state its handles share
// within a statement, and the row writes that keep indexes and constraints true.
#pragma once
#include <lmdb.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "host/abi/m203_dataset.h"
#include "host/dataset/store.h"

struct sql_node;

namespace qen::host::table {

// One member of one library as the statement sees it; its handles share it so that row
// counts and record ids stay right when a table is read and written at once.
struct state {
  lib::library* lib = nullptr;
  store::member_meta meta;
  bool dirty = false;
  bool pending = false;  // an output member not yet put in place
  uint64_t aborts_seen = 0;  // the library's abort count when meta was read
  // Descriptions of the variables, rebuilt when the variables change.
  std::vector<ds::var_desc> descs;
  ds::var_list list{};
  size_t descs_for = ~size_t{0};
  std::string dbms_table;  // a DBMS library's table: its name as its database spells it
  bool dbms_rows_pending = false;  // its rows are read from the database on first use
  bool dbms_count_pending = false; // its rows are counted in the database when first asked
  uint64_t dbms_loaded_high = 0;   // the last record id of the rows read
  bool chars_lost = false;         // text read from its database was cut to its column
};

// The key values a DBKEY join offers a table of a DBMS library: its rows are read from the
// database only where the key column holds one of them (or is missing, when asked).
struct dbms_key_list {
  int32_t var = 0;  // the key column's variable number
  bool missing = false;
  std::vector<double> numbers;
  std::vector<std::string> texts;
};

// The variable descriptions of a member (pointers into its description).
const ds::var_list* var_table(state& s);
void fill_desc(const store::variable& v, int32_t number, ds::var_desc* d);

// The member state of (library, type, name), loaded on first use.
std::shared_ptr<state> attach(lib::library* l, MDB_txn* txn, std::string_view type,
                              std::string_view name, int32_t* code);
int32_t flush(state& s, MDB_txn* txn);

struct open_table;
struct engine_view;  // a view the view engine reads (view_handle.cpp)
struct engine_view_closer {
  void operator()(engine_view* v) const;
};

// A library's statement transaction and a member state borrowed for one operation on a
// table that no handle names (foreign keys).
struct borrowed {
  lib::library* lib = nullptr;
  MDB_txn* txn = nullptr;
  std::shared_ptr<state> st;
  int32_t open(std::string_view libref, std::string_view name);
  ~borrowed();
};

enum class next_read { first, exact, forward, backward };

struct open_table {
  ds::handle h{};
  lib::library* lib = nullptr;
  std::string libref;           // the libref it was opened under (its display name)
  MDB_txn* txn = nullptr;
  uint64_t txn_epoch = 0;       // the library's epoch when txn was taken
  bool txn_read_only = false;   // txn is a read transaction: its cursor is closed apart
  std::shared_ptr<state> st;
  bool output = false;          // built apart, put in place at a successful close
  MDB_cursor* cursor = nullptr;
  uint64_t cursor_changes = ~uint64_t{0};
  uint64_t cursor_appends = 0;  // the library's appends when cursor_changes was taken
  uint64_t cursor_at = 0;       // the record id the cursor stands on
  uint64_t current = 0;         // current record id (0: none)
  next_read next = next_read::first;
  uint64_t target = 0;          // record id of an exact read
  uint64_t high = 0;            // records added after this id are not read (own inserts)
  std::vector<uint8_t> record, rid;
  int16_t lock_state = 0;       // item 26 reads back what item 27 set
  // Keyed reading (xikset / xikpnt).
  int keyed_index = -1;         // position in meta.indexes
  bool key_active = false;
  std::string key_lo;           // encoded key; reads deliver entries with this prefix
  std::string key_hi;           // a range: entries from key_lo up to (not including) this
  std::string key_last;         // the last entry delivered
  MDB_cursor* key_cursor = nullptr;  // on the index entries; kept like `cursor`
  uint64_t key_cursor_changes = 0;   // the library's changes when it last moved
  std::vector<int32_t> key_lengths;  // part lengths of the last key vector
  // Storage behind xvallvr, xvname and xikobtn results.
  std::vector<ds::var_desc> descs;
  ds::var_list list{};
  std::deque<std::string> texts;
  std::vector<void*> blocks;    // index entries handed out
  std::vector<std::shared_ptr<void>> owned;  // vectors and key vectors
  // A table of a DBMS library: the key list offered to it, the rows this handle had
  // fetched from the database, and whether its read limit (high) knows the rows read.
  std::unique_ptr<dbms_key_list> dbms_keys;
  int64_t dbms_fetched = 0;
  bool dbms_high_set = true;
  // A view of a library whose views the view engine reads: every row request, change and
  // reopen of the handle goes to the engine's open record.
  std::unique_ptr<engine_view, engine_view_closer> view;
  ~open_table();
};

inline open_table* of(ds::handle* h) {
  return h ? static_cast<open_table*>(h->host) : nullptr;
}
inline state& meta_state(open_table& t) { return *t.st; }

// A handle of this statement has the member open.
bool in_use(lib::library* l, std::string_view type, std::string_view name);
// Makes the member state the one its name finds (an output put in place).
void install(const std::shared_ptr<state>& s);
// Brings a handle into the library's current transaction (kept open across statements,
// or after an undo) before any store access. Every row of a scan asks, so the common
// answer (still in the transaction it last used, its member not reloaded since) is
// given here and only a change goes to ensure_changed.
int32_t ensure_changed(open_table& t);
inline int32_t ensure(open_table& t) {
  const lib::library* l = t.lib;
  if (t.view == nullptr && l->txn != nullptr && l->txn == t.txn && t.txn_epoch == l->epoch &&
      (l->txn_writes || (!t.output && t.h.access == 0)) && (t.st->pending || t.st->aborts_seen == l->aborts))
    return 0;
  return ensure_changed(t);
}
// Makes the handle's record its own buffer again, holding the row it shows (a row read in
// place is copied): before the buffer is written, or when the row's transaction ends.
void own_record(open_table& t);
// The read, add and fetch methods of our handles.
int32_t read_method(ds::record_request* r);
int32_t add_method(ds::record_request* r);
int32_t fetch_method(ds::handle* h);

// Defines a variable of a table being built; its number, or a code.
int32_t define_variable(open_table& t, const ds::var_desc* d);

// Indexes of an open table: added with their entries built, or removed.
int32_t add_index(open_table& t, const std::string& name, uint32_t flags,
                  const std::vector<int32_t>& vars);
int32_t remove_index(open_table& t, uint16_t number);

// A foreign key's parent row of a record exists (or its key has a missing part).
int32_t check_parent(state& s, MDB_txn* txn, const store::constraint_def& c, const uint8_t* rec);

// Row writes with index maintenance and integrity checks.
int32_t insert_row(state& s, MDB_txn* txn, const uint8_t* record, uint64_t* rid);
int32_t update_row(state& s, MDB_txn* txn, uint64_t rid, const uint8_t* record);
int32_t delete_row(state& s, MDB_txn* txn, uint64_t rid);
// The stored image of a record (kNoRecord when it is gone).
int32_t fetch_row(state& s, MDB_txn* txn, uint64_t rid, std::string* out);
// The same where the store keeps it: valid until the transaction's next write or its end.
int32_t stored_row(state& s, MDB_txn* txn, uint64_t rid, MDB_val* out);

// Tables of DBMS libraries (dbms_member.cpp): a table's columns described at open, its
// rows read from its database into the library's store when they are first needed (only
// those of a key list offered before), and each row change written to the database before
// it is made in the store (`old` is the record as read).
int32_t load_dbms_member(lib::library* l, MDB_txn* txn, const std::string& name);
int32_t dbms_rows(open_table& t);
// The row count of a DBMS library's table, counted in its database when first asked for.
int32_t dbms_count(open_table& t);
int32_t dbms_take_keys(open_table& t, const void* in_node);
// Whether `handle` is an open table of a DBMS library whose column `name` (any case) its
// database declares NOT NULL; false for any other handle or name.
bool dbms_column_no_nulls(const void* handle, std::string_view name);
int32_t dbms_insert(state& s, const uint8_t* record);
int32_t dbms_update(state& s, const uint8_t* old, const uint8_t* record);
int32_t dbms_delete(state& s, const uint8_t* old);

// Views of a library marked "views not expanded" (view_handle.cpp): the handle is opened
// through the view engine, its variables are the view's column list, and its rows are the
// engine's row requests. open_view leaves null in *out when the library holds no such
// view (the caller's "no member" stands).
int32_t open_view(lib::library* l, MDB_txn* txn, const std::string& libref, const std::string& name,
                  uint32_t mode, uint32_t access, std::unique_ptr<open_table>* out);
int32_t view_read(open_table& t, ds::record_request* r);
int32_t view_point(open_table& t, ds::record_request* r);
int32_t view_add(open_table& t, ds::record_request* r);
int32_t view_update(open_table& t, ds::record_request* r);
int32_t view_delete(open_table& t);
int32_t view_force(open_table& t);
int32_t view_reopen(open_table& t, uint32_t mode);
int32_t view_close(open_table& t, int32_t flags);
// The information items a view answers otherwise than a table; false for the others.
bool view_info(open_table& t, int32_t item, void* area, int32_t* code);
// A WHERE installed in a view handle, its columns given by name, handed to the engine:
// 0 when the engine applies all of it (the host then applies nothing), 0x1F805 when the
// host must still apply it, 1 when the handle is not a view's; a code on failure.
int32_t view_where(ds::handle* h, const void* installed, sql_node* by_name);
// 0 for a table; for a view read through the engine the refusal of a definition (index,
// constraint, column attribute, sort order) in words naming it.
int32_t refuse_view_definition(open_table& t);
inline bool is_view(ds::handle* h) {
  return h != nullptr && std::memcmp(h->tag, "QENDSH  ", 8) == 0 && of(h) != nullptr && of(h)->view != nullptr;
}

// Index entries of existing rows; refused (and nothing written) on a duplicate.
int32_t build_index(state& s, MDB_txn* txn, const store::index_def& x);
// Record ids of entries whose key starts with prefix.
int32_t scan_index(lib::library* l, MDB_txn* txn, const std::string& prefix,
                   std::vector<uint64_t>* rids);

// Evaluator of installed WHERE conditions and CHECK constraints.
void set_condition_evaluator(ds::condition_evaluator e);
int32_t evaluate_condition(const void* condition, int32_t length, ds::handle* h,
                           const uint8_t* record);

}  // namespace qen::host::table
