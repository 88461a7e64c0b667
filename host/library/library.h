// Libraries: a libref names a folder holding one LMDB environment; librefs assigned to
// one folder share its library (one environment per folder and process, so that they
// also share its transaction). WORK is a temporary library made at host start and
// removed at exit. A statement reads a library in an LMDB read transaction, which
// neither waits for nor blocks writers of other processes; its first change turns that
// into the library's write transaction, so all of a statement's changes to a library are
// one write transaction. The driver brackets statements with begin_statement and
// end_statement, and outside such a bracket a library ends its transaction when its last
// user lets go. A folder on read-only media opens for reading only, with a note.
#pragma once
#include <lmdb.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qen::host {

// The front end's entry points.
int32_t assign_library(std::string_view name, const std::string& dir);
int32_t deassign_library(std::string_view name);
int32_t make_work_library();
void remove_work_library();

// Librefs: 1..8 of [A-Za-z_][A-Za-z0-9_]*. Member names: the same pattern, up to 32.
bool valid_libref(std::string_view name);
bool valid_member_name(std::string_view name);

// Statement bracket: every library touched between the two is committed (or aborted) at
// the end, all or nothing per library.
int32_t begin_statement();
int32_t end_statement(bool commit);

}  // namespace qen::host

namespace qen::host::lib {

struct dbms_source;  // dbms_library.h

struct library {
  std::string libref;          // upper case, no blanks: the first libref of the folder
  std::string dir;
  bool temporary = false;      // WORK: the folder goes at exit
  bool read_only = false;      // on read-only media: opened for reading only
  dev_t device = 0;            // the folder's identity: a second libref of it shares this
  ino_t inode = 0;
  int names = 0;               // librefs assigned to this library
  MDB_env* env = nullptr;
  MDB_dbi members = 0;         // type(8) + NAME -> member description
  MDB_dbi rows = 0;            // member id(8) + record id(8) -> record image
  MDB_dbi keys = 0;            // member id(8) + index number(2) + key + record id -> empty
  MDB_dbi blobs = 0;           // member id(8) + piece(8) -> bytes of a catalog entry or view
  MDB_txn* txn = nullptr;      // the statement's transaction
  bool txn_writes = false;     // txn is the write transaction (else a read transaction)
  int users = 0;               // open handles and entries using txn
  bool doomed = false;         // the statement's changes are to be undone
  uint64_t changes = 0;        // bumped on every write: cursors re-seek when it moved
  uint64_t appends = 0;        // the writes among them that only added a row at the end
  uint64_t epoch = 1;          // bumped when a transaction ends: its cursors are gone
  uint64_t aborts = 0;         // bumped when one is aborted: member states reload
  std::shared_ptr<dbms_source> dbms;  // a DBMS library's database (dbms_library.h), else null
};

// What a user of a library's transaction does with it. A writer of a library whose
// transaction only reads ends that one and begins the write transaction: a handle notices
// the new transaction (epoch) and reloads its member (aborts), as after an undo.
enum class access { read, write };

// The library's current transaction, begun when there is none (a handle kept open
// across statements goes on in the next one).
int32_t current_txn(library* l, MDB_txn** out, access a);

// Blank-padded or plain libref, case-insensitive; null when not assigned.
library* find(std::string_view libref);
// The librefs assigned now, in name order (the dictionary tables list them all).
std::vector<std::string> librefs();
// The statement transaction of the library (started on first use); counts a user.
int32_t acquire(library* l, MDB_txn** out, access a);
// Drops a user; outside a statement bracket the last one commits (or aborts when doomed).
int32_t release(library* l);
// The statement's changes to this library are to be undone at its end.
void doom(library* l);
bool in_statement();
// Assigns a library in an environment (USING LIBNAME); removed with remove_environment.
int32_t assign_in(void* environment, std::string_view name, const std::string& dir);
void remove_environment(void* environment);

// Called with a library and its transaction just before the transaction commits (the
// table layer writes out member descriptions still held in memory).
void set_commit_hook(void (*hook)(library* l, MDB_txn* txn));

// An LMDB code as a host return code. A full disk or map is remembered: the space the
// failed transaction took is given back when it ends.
int32_t store_code(int rc);

}  // namespace qen::host::lib
