// ODBC environments, named connections, dialects, masked messages and the status macro
// variables of the pass-through module (see odbc_link.h).
#include "host/dbms/odbc_link.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "host/kernel/kernel.h"
#include "host/macro/macro.h"

namespace qen::host::dbms {
namespace {

struct registry {
  std::mutex lock;
  SQLHENV env = SQL_NULL_HENV;
  std::map<std::string, connection> open;
};

registry& reg() {
  static registry r;
  return r;
}

// The environment is made on first use and kept for the process.
SQLHENV environment() {
  registry& r = reg();
  if (r.env == SQL_NULL_HENV) {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &r.env))) return r.env = SQL_NULL_HENV;
    SQLSetEnvAttr(r.env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  }
  return r.env;
}

// Which option names mean what in the connection string.
struct option_name {
  const char* name;
  const char* key;  // null: the value is a whole connection string
  bool secret;
};
const option_name kOptions[] = {
    {"DSN", "DSN", false},           {"DATASRC", "DSN", false},        {"USER", "UID", false},
    {"UID", "UID", false},           {"USERNAME", "UID", false},       {"PASSWORD", "PWD", true},
    {"PWD", "PWD", true},            {"PW", "PWD", true},              {"USING", "PWD", true},
    {"DATABASE", "DATABASE", false}, {"DB", "DATABASE", false},        {"SERVER", "SERVER", false},
    {"PORT", "PORT", false},         {"NOPROMPT", nullptr, true},      {"COMPLETE", nullptr, true},
    {"REQUIRED", nullptr, true},     {"PROMPT", nullptr, true},
};

bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A value of the connection string in braces when it holds a character that would end it.
std::string braced(const std::string& v) {
  if (v.find_first_of(";{}= ") == std::string::npos) return v;
  std::string out = "{";
  for (char c : v) {
    out += c;
    if (c == '}') out += '}';
  }
  return out + "}";
}

void mask(std::string* text, const std::vector<std::string>& secrets) {
  for (const std::string& s : secrets) {
    if (s.empty()) continue;
    for (size_t at = text->find(s); at != std::string::npos; at = text->find(s, at + 5)) text->replace(at, s.size(), "XXXXX");
  }
}

}  // namespace

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool connection_string(const std::string& options, std::string* out, std::string* error,
                       std::vector<std::string>* secrets) {
  out->clear();
  size_t i = 0;
  const size_t n = options.size();
  auto skip = [&] {
    while (i < n && (options[i] == ' ' || options[i] == ',' || options[i] == '\t' || options[i] == '\n')) ++i;
  };
  skip();
  while (i < n) {
    size_t start = i;
    while (i < n && is_name_char(options[i])) ++i;
    std::string name = upper(options.substr(start, i - start));
    while (i < n && options[i] == ' ') ++i;
    if (name.empty() || i >= n || options[i] != '=') {
      *error = name.empty() ? "The connection options must be NAME=VALUE items."
                            : "The connection option " + name + " has no value.";
      return false;
    }
    ++i;
    while (i < n && options[i] == ' ') ++i;
    std::string value;
    if (i < n && (options[i] == '\'' || options[i] == '"')) {
      const char q = options[i++];
      bool closed = false;
      while (i < n) {
        if (options[i] == q) {
          if (i + 1 < n && options[i + 1] == q) {
            value += q;
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        value += options[i++];
      }
      if (!closed) {
        *error = "The value of the connection option " + name + " has no closing quote.";
        return false;
      }
    } else {
      while (i < n && options[i] != ' ' && options[i] != ',') value += options[i++];
    }
    const option_name* known = nullptr;
    for (const option_name& o : kOptions)
      if (name == o.name) known = &o;
    if (known == nullptr) {
      *error = "The connection option " + name + " is not known.";
      return false;
    }
    if (known->secret) secrets->push_back(value);
    if (known->key == nullptr) {
      // A whole connection string: its password items are secrets too.
      std::string u = upper(value);
      for (const char* key : {"PWD=", "PASSWORD="}) {
        for (size_t at = u.find(key); at != std::string::npos; at = u.find(key, at + 1)) {
          size_t b = at + std::char_traits<char>::length(key);
          size_t e = value.find(';', b);
          secrets->push_back(value.substr(b, e == std::string::npos ? std::string::npos : e - b));
        }
      }
      if (!out->empty() && out->back() != ';') *out += ';';
      *out += value;
    } else {
      if (!out->empty() && out->back() != ';') *out += ';';
      *out += std::string(known->key) + "=" + braced(value);
    }
    skip();
  }
  const std::string u = upper(*out);
  if (u.find("DSN=") == std::string::npos && u.find("DRIVER=") == std::string::npos) {
    *error = "The connection options name no data source (DSN=) and no driver.";
    return false;
  }
  return true;
}

std::string diagnostic(int16_t handle_type, void* handle, const connection* c, int32_t* native) {
  std::string text;
  *native = 0;
  for (SQLSMALLINT record = 1;; ++record) {
    SQLCHAR state[8] = {};
    SQLINTEGER code = 0;
    SQLCHAR message[1024] = {};
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQLGetDiagRec(handle_type, handle, record, state, &code, message, sizeof message, &length);
    if (!SQL_SUCCEEDED(rc)) break;
    if (record == 1) *native = code;
    if (!text.empty()) text += " ";
    text += reinterpret_cast<char*>(message);
    if (record == 4) break;
  }
  // One line in the log: the drivers' own line breaks become blanks.
  for (char& ch : text)
    if (ch == '\n' || ch == '\r') ch = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text.empty()) text = "The database gave no message.";
  if (c != nullptr) mask(&text, c->secrets);
  return text;
}

bool open_connection(connection* c, const std::string& connect_string, std::string* error, int32_t* native) {
  *native = -1;
  std::lock_guard<std::mutex> guard(reg().lock);
  SQLHENV env = environment();
  if (env == SQL_NULL_HENV) {
    *error = "The ODBC driver manager could not be started.";
    return false;
  }
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
    *error = "The ODBC driver manager gave no connection handle.";
    return false;
  }
  SQLCHAR completed[1024];
  SQLSMALLINT completed_length = 0;
  SQLRETURN rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(connect_string.c_str())),
                                  SQL_NTS, completed, sizeof completed, &completed_length, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(rc)) {
    *error = diagnostic(SQL_HANDLE_DBC, dbc, c, native);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    return false;
  }
  c->handle = dbc;
  SQLCHAR product[128] = {};
  SQLSMALLINT product_length = 0;
  SQLGetInfo(dbc, SQL_DBMS_NAME, product, sizeof product, &product_length);
  c->product = reinterpret_cast<char*>(product);
  std::string p = upper(c->product);
  c->kind = p.find("POSTGRES") != std::string::npos ? dialect::postgresql
            : p.find("MARIADB") != std::string::npos || p.find("MYSQL") != std::string::npos ? dialect::mariadb
            : p.find("SQLITE") != std::string::npos ? dialect::sqlite
                                                     : dialect::other;
  if (c->kind == dialect::mariadb) {
    // Text goes to the database as standard SQL: identifiers in double quotes, || for
    // concatenation, and a backslash in a literal is just a backslash.
    SQLHSTMT st = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
    const char* set =
        "SET SESSION sql_mode = CONCAT_WS(',', NULLIF(@@SESSION.sql_mode, ''), 'ANSI_QUOTES', "
        "'NO_BACKSLASH_ESCAPES', 'PIPES_AS_CONCAT')";
    rc = SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(const_cast<char*>(set)), SQL_NTS);
    if (!SQL_SUCCEEDED(rc)) {
      *error = diagnostic(SQL_HANDLE_STMT, st, c, native);
      SQLFreeHandle(SQL_HANDLE_STMT, st);
      SQLDisconnect(dbc);
      SQLFreeHandle(SQL_HANDLE_DBC, dbc);
      c->handle = nullptr;
      return false;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
  }
  return true;
}

bool execute_statement(connection* c, const std::string& text, int64_t* rows, std::string* message, int32_t* native) {
  *rows = -1;
  *native = -1;
  SQLHSTMT st = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(c->handle), &st))) {
    *message = diagnostic(SQL_HANDLE_DBC, c->handle, c, native);
    return false;
  }
  std::string copy = text;
  SQLRETURN r = SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(copy.data()), static_cast<SQLINTEGER>(copy.size()));
  if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) {
    *message = diagnostic(SQL_HANDLE_STMT, st, c, native);
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return false;
  }
  SQLLEN n = 0;
  if (SQL_SUCCEEDED(SQLRowCount(st, &n))) *rows = n;
  SQLFreeHandle(SQL_HANDLE_STMT, st);
  *native = 0;
  return true;
}

void close_connection(connection* c) {
  if (c->handle == nullptr) return;
  SQLHDBC dbc = static_cast<SQLHDBC>(c->handle);
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  c->handle = nullptr;
}

connection* find_connection(const std::string& name) {
  registry& r = reg();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.open.find(upper(name));
  return it == r.open.end() ? nullptr : &it->second;
}

connection* add_connection(connection c) {
  registry& r = reg();
  std::lock_guard<std::mutex> guard(r.lock);
  std::string key = c.name;
  return &(r.open[key] = std::move(c));
}

void remove_connection(const std::string& name) {
  registry& r = reg();
  std::lock_guard<std::mutex> guard(r.lock);
  r.open.erase(upper(name));
}

std::vector<std::string> connection_names() {
  registry& r = reg();
  std::lock_guard<std::mutex> guard(r.lock);
  std::vector<std::string> names;
  for (auto& [name, c] : r.open) names.push_back(name);
  return names;
}

void set_status_macros(int32_t code, const std::string& message) {
  macro_set("SQLXRC", std::to_string(code));
  macro_set("SQLXMSG", message);
}

int32_t refuse(const std::string& text, int32_t native, const std::string& database_message) {
  log_write("ERROR: " + text);
  set_status_macros(native, database_message.empty() ? text : database_message);
  return static_cast<int32_t>(0x80121043u);
}

}  // namespace qen::host::dbms
