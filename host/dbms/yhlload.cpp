// The DBMS engine interface: `yhlload` hands out the engine behind an open explicit
// connection as a module record ("SQPMODUL") whose methods prepare, release and execute
// texts in that database, connect a descriptor (its dialect's capabilities and function
// map) and spell names and literals through the name callback. Push-down and the SQL
// text generator reach the database only through these methods.
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/abi/m039_dbms.h"
#include "host/abi/m281_passthru.h"
#include "host/dbms/dialects.h"
#include "host/dbms/odbc_link.h"
#include "host/dbms/query.h"
#include "host/kernel/kernel.h"
#include "records/dbms_engine.h"

namespace qen::host::dbms {
namespace {

using passthru::statement;

// A prepared result with the memory it lives in.
struct prepared {
  std::vector<void*> blocks;
  dbms_description description{};
  ~prepared() {
    for (void* b : blocks) std::free(b);
  }
};

struct engine_state {
  std::mutex lock;
  std::map<void*, std::unique_ptr<prepared>> results;
  std::map<dbms_module*, std::unique_ptr<dbms_module>> modules;
};

engine_state& state() {
  static engine_state s;
  return s;
}

void* block_alloc(void* context, size_t size) {
  void* p = std::calloc(1, size);
  if (p == nullptr) abort_with(1016, 0x80000803u);
  static_cast<prepared*>(context)->blocks.push_back(p);
  return p;
}

connection* served(const dbms_connection* c) {
  if (c == nullptr || c->module == nullptr) return nullptr;
  return find_connection(c->module->connection_name);
}

int32_t gone() { return refuse("The connection behind the DBMS engine is no longer open."); }

int32_t prepare_bound(dbms_connection* c, const char* text, int32_t length, const dbms_parameter* values,
                      int32_t count, void** result, dbms_description** description) {
  *result = nullptr;
  if (description != nullptr) *description = nullptr;
  connection* hc = served(c);
  if (hc == nullptr) return gone();
  if (text == nullptr || length <= 0) return refuse("The DBMS engine was handed an empty text.");
  if (count < 0 || (count > 0 && values == nullptr)) return refuse("The DBMS engine was handed no parameters.");
  auto p = std::make_unique<prepared>();
  std::unique_ptr<quiet_refusals> quiet;
  if ((c->flags & DBCONN_QUIET) != 0) quiet = std::make_unique<quiet_refusals>();
  statement* s = prepare_query(hc, std::string(text, static_cast<size_t>(length)), allocator{&block_alloc, p.get()},
                               values, count);
  if (s == nullptr) return passthru::kPassThroughFailed;
  p->description = {s->column_count, s->columns};
  if (description != nullptr) *description = &p->description;
  *result = s;
  std::lock_guard<std::mutex> guard(state().lock);
  state().results[s] = std::move(p);
  return 0;
}

int32_t e_prepare(dbms_connection* c, const char* text, int32_t length, void** result,
                  dbms_description** description) {
  return prepare_bound(c, text, length, nullptr, 0, result, description);
}

int32_t e_release(void* result) { return release_engine_result(result) ? 0 : passthru::kPassThroughFailed; }

int32_t e_execute(dbms_connection* c, const char* text, int32_t length) {
  connection* hc = served(c);
  if (hc == nullptr) return gone();
  if (text == nullptr || length <= 0) return refuse("The DBMS engine was handed an empty text.");
  int64_t rows = -1;
  int32_t native = 0;
  std::string message;
  if (!execute_statement(hc, std::string(text, static_cast<size_t>(length)), &rows, &message, &native))
    return refuse("The database of connection " + hc->name + " refused the statement: " + message, native, message);
  set_status_macros(0, "");
  return 0;
}

int32_t e_execute_with(dbms_connection* c, const char* text, int32_t length, const dbms_parameter* parameters,
                       int32_t count, int64_t* rows) {
  *rows = -1;
  connection* hc = served(c);
  if (hc == nullptr) return gone();
  if (text == nullptr || length <= 0) return refuse("The DBMS engine was handed an empty text.");
  if (count < 0 || (count > 0 && parameters == nullptr)) return refuse("The DBMS engine was handed no parameters.");
  int32_t native = 0;
  std::string message;
  if (!execute_bound(hc, std::string(text, static_cast<size_t>(length)), parameters, count, rows, &message, &native))
    return refuse("The database of connection " + hc->name + " refused the statement: " + message, native, message);
  // SQLite counts no rows for a table made by CREATE TABLE ... AS: the count is unknown.
  if ((c->flags & DBCONN_CREATE_TABLE) != 0 && hc->kind == dialect::sqlite) *rows = -1;
  set_status_macros(0, "");
  return 0;
}

int32_t e_control(int32_t code, dbms_caps* descriptor) {
  // 9 hands over the text kept in the descriptor, 11 ends its use: neither keeps state here.
  if (code == 9 || code == 11) return descriptor != nullptr ? 0 : passthru::kPassThroughFailed;
  return refuse("The DBMS engine has no control request " + std::to_string(code) + ".");
}

int32_t e_connect(dbms_connection* c, void**, dbms_caps* descriptor, int32_t) {
  connection* hc = served(c);
  if (hc == nullptr) return gone();
  if (descriptor == nullptr) return passthru::kPassThroughFailed;
  descriptor->capabilities = capabilities_of(hc->kind);
  descriptor->connection = c;
  c->descriptor = descriptor;
  return 0;
}

// Table names are spelled as the database lists the table (found without regard to case),
// so that a name the host upper-cased still names the database's table; a table the
// database does not list keeps the host's spelling. The last answer is kept, since a
// text asks for the same table once for every column it qualifies.
int32_t e_name(int32_t mode, dbms_caps* caps) {
  if (caps != nullptr && (mode == NAMECB_TABLE || mode == NAMECB_TABLE_LIBREF || mode == NAMECB_TABLE_MISSING) &&
      caps->name_in_len > 0 && caps->name_in_len <= static_cast<int32_t>(sizeof caps->name_in)) {
    static const connection* last_link = nullptr;
    static std::string last_in, last_out;
    if (connection* hc = served(caps->connection)) {
      std::string in(caps->name_in, static_cast<size_t>(caps->name_in_len));
      while (!in.empty() && in.back() == ' ') in.pop_back();
      std::string found, message;
      if (hc == last_link && in == last_in) {
        found = last_out;
      } else if (find_table(hc, in, &found, &message)) {
        last_link = hc;
        last_in = in;
        last_out = found;
      }
      if (!found.empty() && found.size() <= sizeof caps->name_in) {
        std::memcpy(caps->name_in, found.data(), found.size());
        caps->name_in_len = static_cast<int32_t>(found.size());
      }
    }
  }
  return name_callback(mode, caps);
}

int32_t e_init(dbms_module* m) {
  m->prepare = &e_prepare;
  m->release = &e_release;
  m->execute = &e_execute;
  m->execute_with = &e_execute_with;
  m->prepare_with = &prepare_bound;
  m->control = &e_control;
  m->connect = &e_connect;
  m->name = &e_name;
  m->issl_gate = lookup(sqpissl_module, sqpissl_slot);
  m->isex_gate = lookup(sqpisex_module, sqpisex_slot);
  return 0;
}

const dbms_engine_methods kMethods{&e_init};

int32_t h_yhlload(const char* name, int32_t flag, dbms_module** out) {
  *out = nullptr;
  std::string n(name != nullptr ? name : "", name != nullptr ? strnlen(name, 8) : 0);
  while (!n.empty() && n.back() == ' ') n.pop_back();
  if (n.empty() || upper(n) == "USER") return kDbmsNoUser;
  connection* hc = find_connection(n);
  if (hc == nullptr) return kDbmsSkip;
  auto m = std::make_unique<dbms_module>();
  std::memcpy(m->tag, "SQPMODUL", 8);
  const size_t product = std::min<size_t>(hc->product.size(), sizeof m->dbms_name);
  std::memcpy(m->dbms_name, hc->product.data(), product);
  m->dbms_name_length = static_cast<int16_t>(product);
  std::memset(m->record_name, ' ', sizeof m->record_name);
  std::memcpy(m->record_name, hc->dbms.data(), std::min<size_t>(hc->dbms.size(), sizeof m->record_name));
  m->methods = &kMethods;
  std::memcpy(m->connection_name, hc->name.data(), std::min<size_t>(hc->name.size(), sizeof m->connection_name - 1));
  if (flag == 1) {
    int32_t rc = kMethods.init(m.get());
    if (rc < 0) return rc;
  }
  *out = m.get();
  std::lock_guard<std::mutex> guard(state().lock);
  state().modules[m.get()] = std::move(m);
  return 0;
}

int32_t h_yhlunld(dbms_module* module) {
  std::lock_guard<std::mutex> guard(state().lock);
  return state().modules.erase(module) == 1 ? 0 : passthru::kPassThroughFailed;
}

}  // namespace

bool release_engine_result(void* result) {
  std::unique_ptr<prepared> p;
  {
    std::lock_guard<std::mutex> guard(state().lock);
    auto it = state().results.find(result);
    if (it == state().results.end()) return false;
    p = std::move(it->second);
    state().results.erase(it);
  }
  end_query(static_cast<statement*>(result));
  return true;
}

namespace {

registrar r([] {
  QEN_PROVIDE(yhlload, &h_yhlload);
  QEN_PROVIDE(yhlunld, &h_yhlunld);
});

}  // namespace
}  // namespace qen::host::dbms
