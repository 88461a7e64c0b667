// Library table, LMDB environments and the statement transaction of each library.
#include "host/library/library.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "host/abi/m203_dataset.h"
#include "host/library/work_folders.h"

namespace qen::host {
namespace {

struct registry {
  std::map<std::string, std::unique_ptr<lib::library>> libs;
  std::multimap<void*, std::string> by_environment;
  bool statement = false;
  std::string work_dir;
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

// Virtual size of the map; LMDB grows the file only as pages are used.
constexpr size_t kMapSize = size_t{64} << 30;

int32_t open_env(lib::library& l) {
  int rc = mdb_env_create(&l.env);
  if (rc == 0) rc = mdb_env_set_maxdbs(l.env, 8);
  if (rc == 0) rc = mdb_env_set_mapsize(l.env, kMapSize);
  // NOTLS: a read of one library may run while another library's write is open.
  if (rc == 0) rc = mdb_env_open(l.env, l.dir.c_str(), MDB_NOTLS, 0664);
  MDB_txn* txn = nullptr;
  if (rc == 0) rc = mdb_txn_begin(l.env, nullptr, 0, &txn);
  if (rc == 0) rc = mdb_dbi_open(txn, "members", MDB_CREATE, &l.members);
  if (rc == 0) rc = mdb_dbi_open(txn, "rows", MDB_CREATE, &l.rows);
  if (rc == 0) rc = mdb_dbi_open(txn, "keys", MDB_CREATE, &l.keys);
  if (rc == 0) rc = mdb_dbi_open(txn, "blobs", MDB_CREATE, &l.blobs);
  if (rc == 0) {
    rc = mdb_txn_commit(txn);
    txn = nullptr;
  }
  if (txn) mdb_txn_abort(txn);
  if (rc != 0 && l.env) {
    mdb_env_close(l.env);
    l.env = nullptr;
  }
  return rc == 0 ? 0 : lib::store_code(rc);
}

void close_env(lib::library& l) {
  if (l.txn) mdb_txn_abort(l.txn);
  l.txn = nullptr;
  if (l.env) mdb_env_close(l.env);
  l.env = nullptr;
}

void (*g_commit_hook)(lib::library*, MDB_txn*) = nullptr;

int32_t finish(lib::library& l, bool commit) {
  if (!l.txn) return 0;
  int32_t code = 0;
  if (commit && !l.doomed && g_commit_hook) g_commit_hook(&l, l.txn);
  if (commit && !l.doomed) {
    int rc = mdb_txn_commit(l.txn);
    if (rc != 0) {
      code = lib::store_code(rc);
      ++l.aborts;
    }
  } else {
    mdb_txn_abort(l.txn);
    ++l.aborts;
  }
  l.txn = nullptr;
  l.doomed = false;
  ++l.changes;
  ++l.epoch;
  return code;
}

}  // namespace

bool valid_libref(std::string_view name) { return valid_name(name, 8); }
bool valid_member_name(std::string_view name) { return valid_name(name, 32); }

int32_t assign_library(std::string_view name, const std::string& dir) {
  if (!valid_libref(name)) return ds::kBadName;
  std::string key = upper(name);
  auto& r = reg();
  if (auto it = r.libs.find(key); it != r.libs.end()) {
    if (it->second->users > 0 || it->second->txn) return ds::kLockRefused;
    close_env(*it->second);
    r.libs.erase(it);
  }
  std::error_code ec;
  if (dir.empty() || !std::filesystem::is_directory(dir, ec)) return ds::kNoLibrary;
  auto l = std::make_unique<lib::library>();
  l->libref = key;
  l->dir = dir;
  int32_t code = open_env(*l);
  if (code < 0) return code;
  r.libs[key] = std::move(l);
  return 0;
}

int32_t deassign_library(std::string_view name) {
  auto& r = reg();
  auto it = r.libs.find(upper(trim(name)));
  if (it == r.libs.end()) return ds::kNoLibrary;
  if (it->second->users > 0) return ds::kLockRefused;
  close_env(*it->second);
  r.libs.erase(it);
  return 0;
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
    close_env(*it->second);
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

int32_t end_statement(bool commit) {
  auto& r = reg();
  r.statement = false;
  int32_t first = 0;
  for (auto& [name, l] : r.libs) {
    int32_t code = finish(*l, commit);
    if (code < 0 && first == 0) first = code;
  }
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

int32_t acquire(library* l, MDB_txn** out) {
  if (!l->txn) {
    int rc = mdb_txn_begin(l->env, nullptr, 0, &l->txn);
    if (rc != 0) {
      l->txn = nullptr;
      return store_code(rc);
    }
    l->doomed = false;
  }
  ++l->users;
  *out = l->txn;
  return 0;
}

int32_t current_txn(library* l, MDB_txn** out) {
  if (!l->txn) {
    int rc = mdb_txn_begin(l->env, nullptr, 0, &l->txn);
    if (rc != 0) {
      l->txn = nullptr;
      return store_code(rc);
    }
  }
  *out = l->txn;
  return 0;
}

int32_t release(library* l) {
  if (l->users > 0) --l->users;
  if (l->users == 0 && !reg().statement) return finish(*l, true);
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
  return ds::kStoreFailed;
}

}  // namespace qen::host::lib
