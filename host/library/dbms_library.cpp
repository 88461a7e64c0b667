// DBMS libraries (see dbms_library.h): assigning a libref to an external database, its
// engine record and connection record, the database transaction of each statement, and
// the names of its tables in the database's own spelling.
#include "host/library/dbms_library.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "host/abi/m039_dbms.h"
#include "host/abi/m203_dataset.h"
#include "host/dbms/odbc_link.h"
#include "host/print/print.h"

namespace qen::host::lib {
namespace {

// Folds only the ASCII letters a to z, whatever the locale; other bytes, such as those of UTF-8
// text, pass through unchanged.
std::string upper_text(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>((c >= 'a' && c <= 'z') ? c - 32 : c);
  return out;
}

// The connection string of a spec, and the values of its password items (masked in
// every message). A spec without '=' is a data source name.
std::string connect_string(const std::string& spec, std::vector<std::string>* secrets) {
  // A spec of "sales" becomes "DSN=sales". It has no items, so no secrets are collected.
  if (spec.find('=') == std::string::npos) return "DSN=" + spec;
  size_t i = 0;
  // The walk only collects secrets; the spec itself is returned unchanged. For "DSN=a; Pwd ={xy}"
  // the second item gives the key PWD after folding and trimming, and the secret xy.
  while (i < spec.size()) {
    size_t end = spec.find(';', i);
    if (end == std::string::npos) end = spec.size();
    std::string item = spec.substr(i, end - i);
    size_t eq = item.find('=');
    if (eq != std::string::npos) {
      std::string key = upper_text(item.substr(0, eq));
      while (!key.empty() && key.back() == ' ') key.pop_back();
      while (!key.empty() && key.front() == ' ') key.erase(key.begin());
      std::string value = item.substr(eq + 1);
      // The braces are left out of the secret, so masking turns {xy} into {XXXXX} and also finds
      // the bare value.
      if (value.size() >= 2 && value.front() == '{' && value.back() == '}') value = value.substr(1, value.size() - 2);
      if ((key == "PWD" || key == "PASSWORD") && !value.empty()) secrets->push_back(value);
    }
    i = end + 1;
  }
  return spec;
}

std::string masked(std::string text, const std::vector<std::string>& secrets) {
  for (const auto& s : secrets) {
    if (s.empty()) continue;
    // The search resumes after the five characters just written. A secret such as "X" would
    // otherwise be found again in its own replacement, and the loop would never end.
    for (size_t at = text.find(s); at != std::string::npos; at = text.find(s, at + 5)) text.replace(at, s.size(), "XXXXX");
  }
  return text;
}

// Returns the new folder's path, or an empty string when it cannot be made. mkdtemp writes the
// chosen name over the X's, so it needs a writable buffer ending in a null byte.
std::string make_folder() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/qendbms.XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

// With the error_code overload a failed removal is ignored rather than thrown, since callers are
// already closing or undoing.
void remove_folder(const std::string& dir) {
  std::error_code ec;
  if (!dir.empty()) std::filesystem::remove_all(dir, ec);
}

}  // namespace

bool is_dbms_spec(std::string_view spec) { return spec.size() >= 5 && upper_text(spec.substr(0, 5)) == "ODBC:"; }

// Works in stages: open the connection, register it, load the engine, make the private store, then
// attach the source to the library. A failure at any stage undoes the earlier ones, so a refused
// libref leaves no connection registered. `problem` is written only on failure.
int32_t assign_dbms_library(std::string_view name, const std::string& spec, std::string* problem) {
  const std::string key = upper_text(name);
  const std::string lib = "The library " + key + " cannot be assigned: ";
  if (!valid_libref(name)) {
    *problem = lib + "a libref is 1 to 8 letters, digits or underscores, not starting with a digit.";
    return ds::kBadName;
  }
  // Drops the five characters of "odbc:"; the caller must have checked the spec with is_dbms_spec,
  // as a shorter one would make substr throw.
  const std::string source = spec.substr(5);
  if (source.empty() || source.find('\0') != std::string::npos) {
    *problem = lib + "no data source was given after odbc:.";
    return ds::kBadArgument;
  }
  // Must be refused here: assign_library would drop a libref held on another folder and put the
  // new store in its place.
  if (find(key) != nullptr) {
    *problem = lib + "the libref is already assigned.";
    return ds::kLockRefused;
  }
  if (dbms::find_connection(key) != nullptr) {
    *problem = lib + "a connection named " + key + " is already open.";
    return ds::kLockRefused;
  }
  dbms::connection c;
  c.name = key;
  c.dbms = "ODBC";
  const std::string text = connect_string(source, &c.secrets);
  std::string error;
  int32_t native = 0;
  if (!dbms::open_connection(&c, text, &error, &native)) {
    *problem = lib + "the database of " + masked(source, c.secrets) + " could not be reached: " + error;
    return ds::kNoLibrary;
  }
  // Changes must wait for end_dbms_transaction instead of being committed one by one. The
  // connection is still a local here, so closing it is the whole cleanup.
  if (!dbms::manual_commit(&c, &error, &native)) {
    dbms::close_connection(&c);
    *problem = lib + "the database does not take transactions: " + error;
    return ds::kNoLibrary;
  }
  // Read before the move below, after which `c` must not be relied on.
  const dbms::dialect kind = c.kind;
  dbms::add_connection(std::move(c));
  auto src = std::make_shared<dbms_source>();
  src->connection = key;
  src->identity = kind == dbms::dialect::sqlite       ? row_identity::rowid
                  : kind == dbms::dialect::postgresql ? row_identity::ctid
                  : kind == dbms::dialect::mariadb    ? row_identity::limit_one
                                                      : row_identity::none;
  // The engine takes a blank-padded name with no terminator: SALES is followed by three blanks.
  // valid_libref has limited the key to 8 characters, so the copy fits.
  char name8[8];
  std::memset(name8, ' ', sizeof name8);
  std::memcpy(name8, key.data(), key.size());
  int32_t code = yhlload(name8, 1, &src->module);
  if (code == 0 && src->module != nullptr) {
    std::memcpy(src->link.tag, "SQPCONN!", 8);
    src->link.module = src->module;
    code = src->module->connect(&src->link, nullptr, &src->caps, 0);
    src->caps.name_callback = src->module->name;
  }
  // A positive code, or a zero code without a module, also counts as failure and is returned as
  // kNoLibrary, so callers can test for a negative result.
  if (code != 0 || src->module == nullptr) {
    if (src->module != nullptr) yhlunld(src->module);
    dbms::connection* held = dbms::find_connection(key);
    if (held != nullptr) dbms::close_connection(held);
    dbms::remove_connection(key);
    *problem = lib + "the database's engine could not be loaded.";
    return code < 0 ? code : ds::kNoLibrary;
  }
  src->folder = make_folder();
  // The rows read are kept in an ordinary library on the private folder, under the same libref.
  code = src->folder.empty() ? ds::kStoreFailed : assign_library(key, src->folder);
  library* l = code < 0 ? nullptr : find(key);
  if (l == nullptr) {
    remove_folder(src->folder);
    yhlunld(src->module);
    if (dbms::connection* held = dbms::find_connection(key)) dbms::close_connection(held);
    dbms::remove_connection(key);
    *problem = lib + "its store of rows read could not be made.";
    return code < 0 ? code : ds::kStoreFailed;
  }
  // A plain pointer back to the library, which owns the source, so no ownership cycle arises. Once
  // `dbms` is set, finish() ends the database's transaction and drop_name() calls close_dbms.
  src->link.environment = l;
  l->dbms = std::move(src);
  return 0;
}

// Returns 0 when there is nothing to end: a plain library, or a connection already gone. On a
// negative code finish() dooms the library's own transaction, so the local rows are undone too.
int32_t end_dbms_transaction(library& l, bool commit) {
  if (!l.dbms) return 0;
  dbms::connection* c = dbms::find_connection(l.dbms->connection);
  if (c == nullptr) return 0;
  std::string message;
  int32_t native = 0;
  if (dbms::end_transaction(c, commit, &message, &native)) return 0;
  set_code_detail(ds::kStoreFailed, "The database of library " + l.libref + " did not " +
                                        (commit ? "commit" : "roll back") + " the statement's changes: " + message);
  return ds::kStoreFailed;
}

// Taking the source out of the library first makes a second call do nothing. drop_name closes the
// LMDB environment before this, so the folder is no longer in use when removed.
void close_dbms(library& l) {
  if (!l.dbms) return;
  auto src = std::move(l.dbms);
  if (src->module != nullptr) yhlunld(src->module);
  if (dbms::connection* c = dbms::find_connection(src->connection)) {
    std::string message;
    int32_t native = 0;
    // Work still open is rolled back; the result is ignored because the connection closes either
    // way.
    dbms::end_transaction(c, false, &message, &native);
    dbms::close_connection(c);
  }
  dbms::remove_connection(src->connection);
  remove_folder(src->folder);
}

int32_t dbms_table_name(library& l, const std::string& member, std::string* name) {
  dbms::connection* c = l.dbms ? dbms::find_connection(l.dbms->connection) : nullptr;
  if (c == nullptr) {
    set_code_detail(ds::kNoLibrary, "The connection of library " + l.libref + " is no longer open.");
    return ds::kNoLibrary;
  }
  std::string message;
  if (dbms::find_table(c, member, name, &message)) return 0;
  // A missing table is told from other failures only by how the message begins, so this text must
  // match the wording of find_table.
  if (message.rfind("The database has no table", 0) == 0) return ds::kNoMember;
  set_code_detail(ds::kStoreFailed, "The tables of library " + l.libref + " could not be listed: " + message);
  return ds::kStoreFailed;
}

// The name passes through the library's shared `caps` buffers, so each call overwrites the last
// one's result. `out` is changed only on success.
bool dbms_quote(library& l, int32_t mode, const std::string& name, std::string* out) {
  if (!l.dbms || l.dbms->caps.name_callback == nullptr) return false;
  dbms_caps& caps = l.dbms->caps;
  if (name.size() > sizeof caps.name_in) return false;
  std::memset(caps.name_in, ' ', sizeof caps.name_in);
  std::memcpy(caps.name_in, name.data(), name.size());
  caps.name_in_len = static_cast<int32_t>(name.size());
  if (caps.name_callback(mode, &caps) != 0) return false;
  out->assign(caps.name_out, static_cast<size_t>(caps.name_out_len));
  return true;
}

// Returns 0 for a null or plain library, so a caller can ask before any definition without testing
// the kind of library first.
int32_t refuse_dbms_definition(const library* l, std::string_view member) {
  if (l == nullptr || !l->dbms) return 0;
  set_code_detail(ds::kNotAvailable, "The table " + l->libref + "." + std::string(member) +
                                         " is in a database: its tables are defined there, through EXECUTE ... BY.");
  return ds::kNotAvailable;
}

}  // namespace qen::host::lib
