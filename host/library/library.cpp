// Library table, LMDB environments and the statement transaction of each library.
#include "host/library/library.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "host/abi/m203_dataset.h"
#include "host/library/dbms_library.h"
#include "host/library/view_library.h"
#include "host/library/work_folders.h"
#include "host/print/print.h"

namespace qen::host {
namespace {

struct registry {
  // Librefs; the librefs of one folder share one library.
  std::map<std::string, std::shared_ptr<lib::library>> libs;
  std::multimap<void*, std::string> by_environment;
  bool statement = false;
  std::string work_dir;
  bool space_failure = false;  // a write of this statement found the disk or map full
  ~registry();
};

registry& reg() {
  static registry r;
  return r;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>((c >= 'a' && c <= 'z') ? c - 32 : c);
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

bool valid_name(std::string_view s, size_t max) {
  if (s.empty() || s.size() > max) return false;
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!letter(s[0])) return false;
  for (char c : s)
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

void log_line(const std::string& text) {
  print_flush(destination::log);
  print_append(destination::log, text);
  print_out(destination::log);
}

// Virtual size of the map; LMDB grows the file only as pages are used. Tests set a small
// map for permanent libraries through QEN_TEST_MAP_SIZE (bytes) to reach a full map
// quickly while WORK holds their input.
size_t map_size(const lib::library& l) {
  constexpr size_t kMapSize = size_t{64} << 30;
  if (l.dir == reg().work_dir) return kMapSize;
  const char* v = std::getenv("QEN_TEST_MAP_SIZE");
  if (v == nullptr || *v == 0) return kMapSize;
  char* end = nullptr;
  unsigned long long n = std::strtoull(v, &end, 10);
  return (end && *end == 0 && n >= 65536) ? static_cast<size_t>(n) : kMapSize;
}

int env_open(lib::library& l, unsigned flags) {
  int rc = mdb_env_create(&l.env);
  if (rc == 0) rc = mdb_env_set_maxdbs(l.env, 8);
  if (rc == 0) rc = mdb_env_set_mapsize(l.env, map_size(l));
  // NOTLS: a read of one library may run while another library's write is open. The
  // temporary WORK library is removed at the end, so nothing in it must survive a crash:
  // its commits are not synced to the disk.
  if (l.dir == reg().work_dir) flags |= MDB_NOSYNC;
  if (rc == 0) rc = mdb_env_open(l.env, l.dir.c_str(), MDB_NOTLS | flags, 0664);
  if (rc != 0 && l.env) {
    mdb_env_close(l.env);
    l.env = nullptr;
  }
  return rc;
}

int open_tables(lib::library& l, bool create) {
  unsigned flags = create ? MDB_CREATE : 0;
  MDB_txn* txn = nullptr;
  int rc = mdb_txn_begin(l.env, nullptr, create ? 0 : MDB_RDONLY, &txn);
  if (rc == 0) rc = mdb_dbi_open(txn, "members", flags, &l.members);
  if (rc == 0) rc = mdb_dbi_open(txn, "rows", flags, &l.rows);
  if (rc == 0) rc = mdb_dbi_open(txn, "keys", flags, &l.keys);
  if (rc == 0) rc = mdb_dbi_open(txn, "blobs", flags, &l.blobs);
  if (rc == 0) {
    rc = mdb_txn_commit(txn);  // a read transaction's commit keeps its table handles
    txn = nullptr;
  }
  if (txn) mdb_txn_abort(txn);
  return rc;
}

int32_t open_env(lib::library& l) {
  // A folder that cannot be written (read-only media) opens for reading only.
  l.read_only = access(l.dir.c_str(), W_OK) != 0 && (errno == EROFS || errno == EACCES);
  int rc = env_open(l, l.read_only ? MDB_RDONLY : 0);
  if (rc != 0 && !l.read_only && (rc == EACCES || rc == EROFS)) {
    l.read_only = true;
    rc = env_open(l, MDB_RDONLY);
  }
  if (rc != 0) return l.read_only ? ds::kLibraryReadOnly : lib::store_code(rc);
  // Reader slots of processes that died (killed in a statement) would pin old pages.
  int dead = 0;
  if (!l.read_only) mdb_reader_check(l.env, &dead);
  // The tables of a library that has them open in a read transaction, so that assigning
  // it does not wait for a writer of another process; a new library makes them.
  rc = open_tables(l, false);
  if (rc == MDB_NOTFOUND && !l.read_only) rc = open_tables(l, true);
  if (rc != 0) {
    mdb_env_close(l.env);
    l.env = nullptr;
    return l.read_only ? ds::kLibraryReadOnly : lib::store_code(rc);
  }
  return 0;
}

void close_env(lib::library& l) {
  if (l.txn) mdb_txn_abort(l.txn);
  l.txn = nullptr;
  if (l.env) mdb_env_close(l.env);
  l.env = nullptr;
}

// After a statement that found the disk or the map full was undone, the data file may
// hold pages its failed commit wrote past the last committed page: they are cut off
// (under the write lock, so no other process is writing; no snapshot reaches them).
std::string give_space_back(lib::library& l) {
  MDB_txn* txn = nullptr;
  if (mdb_txn_begin(l.env, nullptr, 0, &txn) != 0)
    return "NOTE: The space taken by the undone statement in library " + l.libref +
           " could not be given back: its store could not be locked.";
  MDB_envinfo info;
  MDB_stat st;
  mdb_filehandle_t fd = -1;
  std::string note;
  struct stat fs;
  if (mdb_env_info(l.env, &info) == 0 && mdb_env_stat(l.env, &st) == 0 && mdb_env_get_fd(l.env, &fd) == 0 &&
      fstat(fd, &fs) == 0) {
    off_t used = static_cast<off_t>(info.me_last_pgno + 1) * static_cast<off_t>(st.ms_psize);
    if (fs.st_size <= used)
      note = "NOTE: The undone statement wrote no pages to library " + l.libref + ": it took no space there.";
    else if (ftruncate(fd, used) == 0)
      note = "NOTE: The space taken by the undone statement in library " + l.libref + " was given back.";
    else
      note = "NOTE: The space taken by the undone statement in library " + l.libref +
             " could not be given back: " + std::strerror(errno) + ".";
  } else {
    note = "NOTE: The space taken by the undone statement in library " + l.libref +
           " could not be given back: the size of its store is not known.";
  }
  mdb_txn_abort(txn);
  return note;
}

void (*g_commit_hook)(lib::library*, MDB_txn*) = nullptr;

// A commit whose pages did not all reach the file: LMDB says EIO for a short write, which
// on a disk with no room left is the full disk.
int32_t commit_code(const lib::library& l, int rc) {
  if (rc == EIO) {
    struct statvfs fs;
    constexpr unsigned long long kRoom = 1ull << 20;
    if (statvfs(l.dir.c_str(), &fs) == 0 && static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize < kRoom)
      rc = ENOSPC;
  }
  return lib::store_code(rc);
}

// A write transaction that a refused write left unusable: LMDB answers every further
// request of it with MDB_BAD_TXN. This tells which library a refusal came from.
bool txn_refused(const lib::library& l) {
  if (!l.txn || !l.txn_writes) return false;
  MDB_val key{0, nullptr}, data{0, nullptr};
  return mdb_get(l.txn, l.members, &key, &data) == MDB_BAD_TXN;
}

bool space_code(int32_t code) { return code == ds::kDiskFull || code == ds::kMapFull; }

int32_t finish(lib::library& l, bool commit, std::vector<std::string>* notes) {
  // A statement the database ran whole (no table of the library opened here) still ends
  // the database's transaction with the statement.
  if (!l.txn) return l.dbms ? lib::end_dbms_transaction(l, commit) : 0;
  // A DBMS library's changes are the database's: its transaction ends first, and a
  // commit it refuses undoes the statement's rows read here as well.
  int32_t code = lib::end_dbms_transaction(l, commit && !l.doomed);
  if (code < 0) l.doomed = true;
  // Only a library whose own write found its disk or map full gets the space note.
  const bool refused_here = reg().space_failure && txn_refused(l);
  if (!l.txn_writes) {
    // A statement that only read: nothing to keep.
    mdb_txn_abort(l.txn);
  } else {
    if (commit && !l.doomed && g_commit_hook) g_commit_hook(&l, l.txn);
    if (commit && !l.doomed) {
      int rc = mdb_txn_commit(l.txn);
      if (rc != 0) {
        code = commit_code(l, rc);
        ++l.aborts;
      }
    } else {
      mdb_txn_abort(l.txn);
      ++l.aborts;
    }
    if (space_code(code) || (refused_here && (code < 0 || !commit || l.doomed)))
      notes->push_back(give_space_back(l));
  }
  l.txn = nullptr;
  l.txn_writes = false;
  l.doomed = false;
  ++l.changes;
  ++l.epoch;
  return code;
}

// The library's transaction for this kind of access; a first change of a statement that
// only read so far ends its read transaction and begins the write transaction.
int32_t begin_txn(lib::library* l, lib::access a) {
  bool write = a == lib::access::write;
  if (l->txn && (!write || l->txn_writes)) return 0;
  if (write && l->read_only) return ds::kLibraryReadOnly;
  if (l->txn) {
    mdb_txn_abort(l->txn);
    l->txn = nullptr;
    ++l->epoch;    // handles drop their cursors of the read transaction
    ++l->changes;
    ++l->aborts;   // and read their members again: another process may have changed them
  } else {
    l->doomed = false;
  }
  int rc = mdb_txn_begin(l->env, nullptr, write ? 0 : MDB_RDONLY, &l->txn);
  if (rc != 0) {
    l->txn = nullptr;
    return lib::store_code(rc);
  }
  l->txn_writes = write;
  return 0;
}

// At exit every library still assigned closes (a statement still open is undone).
registry::~registry() {
  for (auto& [name, l] : libs)
    if (l->env) close_env(*l);
}

// The library already assigned to the folder, if any.
std::shared_ptr<lib::library> library_of_folder(dev_t device, ino_t inode) {
  for (auto& [name, l] : reg().libs)
    if (l->device == device && l->inode == inode) return l;
  return nullptr;
}

// Drops a libref; its library closes with its last libref, which open handles refuse
// (and, when `idle` is asked, a transaction still open).
int32_t drop_name(std::map<std::string, std::shared_ptr<lib::library>>::iterator it, bool idle) {
  auto& l = *it->second;
  if (l.names <= 1 && (l.users > 0 || (idle && l.txn))) return ds::kLockRefused;
  if (--l.names == 0) {
    close_env(l);
    lib::close_dbms(l);
  }
  reg().libs.erase(it);
  return 0;
}

}  // namespace

bool valid_libref(std::string_view name) { return valid_name(name, 8); }
bool valid_member_name(std::string_view name) { return valid_name(name, 32); }

int32_t assign_library(std::string_view name, const std::string& dir) {
  if (!valid_libref(name)) return ds::kBadName;
  lib::forget_view_library(name);  // a libref assigned again is a plain library unless marked anew
  std::string key = upper(name);
  auto& r = reg();
  struct stat st;
  std::error_code ec;
  if (dir.empty() || !std::filesystem::is_directory(dir, ec) || stat(dir.c_str(), &st) != 0)
    return ds::kNoLibrary;
  if (auto it = r.libs.find(key); it != r.libs.end()) {
    if (it->second->device == st.st_dev && it->second->inode == st.st_ino) return 0;
    int32_t code = drop_name(it, true);
    if (code < 0) return code;
  }
  // A second libref of a folder shares its library: a second environment of one folder
  // in one process would wait for ever on the first one's write lock.
  if (auto shared = library_of_folder(st.st_dev, st.st_ino)) {
    ++shared->names;
    r.libs[key] = shared;
    return 0;
  }
  auto l = std::make_shared<lib::library>();
  l->libref = key;
  l->dir = dir;
  l->device = st.st_dev;
  l->inode = st.st_ino;
  int32_t code = open_env(*l);
  if (code < 0) return code;
  l->names = 1;
  if (l->read_only) log_line("NOTE: Library " + key + " is on read-only media: it is open for reading only.");
  r.libs[key] = std::move(l);
  return 0;
}

int32_t deassign_library(std::string_view name) {
  auto& r = reg();
  auto it = r.libs.find(upper(trim(name)));
  if (it == r.libs.end()) return ds::kNoLibrary;
  lib::forget_view_library(name);
  return drop_name(it, false);
}

int32_t make_work_library() {
  auto& r = reg();
  if (r.libs.count("WORK")) return 0;
  const char* base = std::getenv("TMPDIR");
  work::sweep_stale(base && *base ? base : "/tmp");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/qenwork.XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) return ds::kStoreFailed;
  r.work_dir = buf.data();
  int32_t code = assign_library("WORK", r.work_dir);
  if (code < 0) {
    std::error_code ec;
    std::filesystem::remove_all(r.work_dir, ec);
    r.work_dir.clear();
    return code;
  }
  r.libs["WORK"]->temporary = true;
  work::made(r.work_dir);
  static bool hooked = false;
  if (!hooked) {
    hooked = true;
    std::atexit(remove_work_library);
  }
  return 0;
}

void remove_work_library() {
  auto& r = reg();
  auto it = r.libs.find("WORK");
  if (it != r.libs.end() && it->second->temporary) {
    if (--it->second->names == 0) close_env(*it->second);
    r.libs.erase(it);
  }
  if (!r.work_dir.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(r.work_dir, ec);
    r.work_dir.clear();
    work::gone();
  }
}

int32_t begin_statement() {
  reg().statement = true;
  return 0;
}

// A failed commit is reported here, with the library it failed in; the notes of the
// statement's changes are put out only when every library committed.
int32_t end_statement(bool commit) {
  auto& r = reg();
  r.statement = false;
  int32_t first = 0;
  std::string failed;
  std::vector<std::string> notes;
  std::set<lib::library*> done;
  for (auto& [name, l] : r.libs) {
    if (!done.insert(l.get()).second) continue;
    int32_t code = finish(*l, commit, &notes);
    if (code < 0 && first == 0) {
      first = code;
      failed = l->libref;
    }
  }
  r.space_failure = false;
  release_held_lines(commit && first == 0);
  if (first < 0) {
    set_message_subject("library " + failed);
    log_line(return_code_message(first));
    log_line("NOTE: The statement was undone: none of its changes were kept.");
  }
  for (auto& n : notes) log_line(n);
  return first;
}

}  // namespace qen::host

namespace qen::host::lib {

library* find(std::string_view libref) {
  libref = trim(libref);
  if (!valid_libref(libref)) return nullptr;
  auto& r = reg();
  auto it = r.libs.find(upper(libref));
  return it == r.libs.end() ? nullptr : it->second.get();
}

std::vector<std::string> librefs() {
  std::vector<std::string> out;
  for (auto& [name, l] : reg().libs) out.push_back(name);
  return out;
}

int32_t acquire(library* l, MDB_txn** out, access a) {
  int32_t code = begin_txn(l, a);
  if (code < 0) return code;
  ++l->users;
  *out = l->txn;
  return 0;
}

int32_t current_txn(library* l, MDB_txn** out, access a) {
  int32_t code = begin_txn(l, a);
  if (code < 0) return code;
  *out = l->txn;
  return 0;
}

int32_t release(library* l) {
  if (l->users > 0) --l->users;
  if (l->users == 0 && !reg().statement) {
    std::vector<std::string> notes;
    int32_t code = finish(*l, true, &notes);
    reg().space_failure = false;
    for (auto& n : notes) log_line(n);
    return code;
  }
  return 0;
}

void doom(library* l) { l->doomed = true; }

void set_commit_hook(void (*hook)(library* l, MDB_txn* txn)) { g_commit_hook = hook; }

bool in_statement() { return reg().statement; }

int32_t assign_in(void* environment, std::string_view name, const std::string& dir) {
  std::string key = upper(trim(name));
  if (library* l = find(key)) {
    // Already assigned to the same folder: nothing to do; elsewhere: refused, so a stored
    // view cannot silently redirect a libref the session uses.
    std::error_code ec;
    return std::filesystem::equivalent(l->dir, dir, ec) ? 0 : ds::kLockRefused;
  }
  int32_t code = assign_library(key, dir);
  if (code >= 0) reg().by_environment.emplace(environment, key);
  return code;
}

void remove_environment(void* environment) {
  auto& r = reg();
  auto range = r.by_environment.equal_range(environment);
  std::vector<std::string> names;
  for (auto it = range.first; it != range.second; ++it) names.push_back(it->second);
  r.by_environment.erase(range.first, range.second);
  for (auto& n : names) deassign_library(n);
}

int32_t store_code(int rc) {
  if (rc == MDB_NOTFOUND) return ds::kNoMember;
  if (rc == MDB_MAP_FULL || rc == ENOSPC) {
    reg().space_failure = true;
    // Refused during a statement: the message printed next names the library whose
    // write it was (at the end of a statement the failed commit names it).
    for (auto& [name, l] : reg().libs)
      if (txn_refused(*l)) {
        set_message_subject("library " + l->libref);
        break;
      }
    return rc == ENOSPC ? ds::kDiskFull : ds::kMapFull;
  }
  if (rc == EROFS) return ds::kLibraryReadOnly;  // the media turned read-only under us
  return ds::kStoreFailed;
}

}  // namespace qen::host::lib
