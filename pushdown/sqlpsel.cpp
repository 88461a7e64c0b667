// Implicit pass-through (`sqlpsel`, called by the planner before it plans a statement that
// has been resolved and typed). A DELETE or an UPDATE whose target lives in a DBMS library
// is offered whole to that database. The statement's text is written in the database's dialect
// (the utility module's text generator) and executed by the library's engine; when the
// database takes it, the host does nothing more with the statement, and SQLOBS is the
// number of rows the database deleted or updated. When any part cannot be said, or the
// statement reads a table outside that library, it takes the normal road and the host
// changes row by row (through the same library).
//
// Under DBIDIRECTEXEC a CREATE TABLE AS whose new table and sources are all in one DBMS
// library is offered whole too: the database makes the table from its own CREATE TABLE
// ... AS text. UPDATE and INSERT have no text writer: they are offered, but no text is
// written and they take the normal road. Queries hand the parts one database can run to
// it (sqlpsel_query.cpp). A library without an engine record, or one whose engine is not
// a DBMS, is never offered anything.
//
// A statement that uses a function only the database has fails with message 813 when no
// part holding it went to the database (dbms_functions.cpp).
#include "pushdown/sqlpsel.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "host/abi/m000_kernel.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m039_dbms.h"
#include "host/abi/m039_members.h"
#include "host/abi/m040_macro.h"
#include "host/abi/m053_sqlu.h"
#include "pushdown/dbms_functions.h"
#include "pushdown/sql_ip_trace.h"
#include "pushdown/sqlpsel_offer.h"
#include "pushdown/sym_cache.h"
#include "pushdown/sqlpsel_query.h"
#include "pushdown/tree_walk.h"
#include "records/dbms_engine.h"
#include "records/global.h"
#include "records/sql_node.h"
#include "records/sqlgcb.h"

namespace ip {
namespace {
constexpr uint8_t kEngineIsDbms = 0x2;  // engine record byte 24
constexpr uint32_t kWithheld = 0x1;      // library information: whole statements withheld
}  // namespace

std::string libref_of(const sql_node* tabl) {
  const leaf_tabl* t = as_tabl(tabl);
  std::string s(t->libref, 8);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

bool dbms_library(SQLGCB* gcb, const std::string& libref, bool whole) {
  if (libref.empty()) return false;  // the default library is the host's
  qen::ds::library_info info{};
  char name[8];
  std::memset(name, ' ', sizeof name);
  std::memcpy(name, libref.data(), libref.size() < 8 ? libref.size() : 8);
  if (xhlinf2(gcb->host_task, name, &info) < 0) return false;
  if (info.engine == nullptr || (info.engine->flags & kEngineIsDbms) == 0) return false;
  return !whole || (info.withhold & kWithheld) == 0;
}

offer::~offer() {
  if (module != nullptr && module->control != nullptr && link.descriptor != nullptr) module->control(11, &caps);
  if (module != nullptr) yhlunld(module);
}

int32_t connect_offer(SQLGCB* gcb, offer& o, const std::string& libref, uint32_t flags) {
  char name[9] = {};
  std::memset(name, ' ', 8);
  std::memcpy(name, libref.data(), libref.size() < 8 ? libref.size() : 8);
  if (yhlload(name, 1, &o.module) < 0 || o.module == nullptr) return -1;
  if (o.module->methods == nullptr || o.module->methods->init == nullptr || o.module->methods->init(o.module) < 0)
    return -1;
  if (o.module->connect == nullptr) return -1;
  std::memcpy(o.link.tag, "SQPCONN!", 8);
  o.link.module = o.module;
  o.link.dbms_name_length = o.module->dbms_name_length;
  std::memcpy(o.link.dbms_name, o.module->dbms_name, sizeof o.link.dbms_name);
  o.link.flags = flags;
  o.link.environment = gcb->host_task;
  if (o.module->connect(&o.link, nullptr, &o.caps, 1) < 0) return -1;
  o.caps.name_callback = o.module->name;
  o.caps.connection = &o.link;
  std::memcpy(o.caps.libref, name, 8);
  return 0;
}

int32_t write_with_reasons(SQLGCB* gcb, offer& o, sql_node* tree, char** text, int32_t* length, uint32_t trace) {
  qen::host_global* global = qen::binding::g_global;
  const uint8_t kept = global != nullptr ? global->trace_switch : 0;
  if (global != nullptr && (trace & (IP_TRACE_NOTE | IP_TRACE_SOURCE)) != 0) global->trace_switch = 1;
  const int32_t rc = sqltxt2(gcb, tree, text, length, &o.caps);
  if (global != nullptr) global->trace_switch = kept;
  return rc;
}

void release_text(SQLGCB* gcb) {
  if (auto* pool = static_cast<qen::host_pool*>(gcb->text_state.words[1])) xmpoold(pool);
  gcb->text_state.words[0] = nullptr;
  gcb->text_state.words[1] = nullptr;
  gcb->text_state.dbms = nullptr;
}

}  // namespace ip

namespace {

using ip::connect_offer;
using ip::dbms_library;
using ip::libref_of;
using ip::offer;
using ip::release_text;

constexpr int32_t kNotOffered = -1;
constexpr int32_t kMostTables = 256;

sql_node* child(sql_node* n, int32_t i) { return child_at(n, i); }

// Every table the statement names is in the target's library (names compared without
// regard to case, as librefs are).
bool all_in_library(sql_node* n, const std::string& libref, int32_t* tables) {
  if (n == nullptr) return true;
  if (n->kind == NK_TABL) return ++*tables <= kMostTables && strcasecmp(libref_of(n).c_str(), libref.c_str()) == 0;
  if (!holds_children(n)) return true;
  for (int32_t i = 0; i < n->count; ++i)
    if (!all_in_library(child_at(n, i), libref, tables)) return false;
  return true;
}

// The target's library when it is a DBMS library that holds every table `scope` names;
// empty otherwise.
std::string offered_library(SQLGCB* gcb, sql_node* target, sql_node* scope) {
  if (target == nullptr || target->kind != NK_TABL) return {};
  std::string libref = libref_of(target);
  int32_t tables = 0;
  if (!dbms_library(gcb, libref, true) || !all_in_library(scope, libref, &tables)) return {};
  return libref;
}

// Connects to the library's database and has the statement's text written; 0 with the
// text, negative when the database cannot be reached or the text cannot be said.
int32_t write_text(SQLGCB* gcb, offer& o, const std::string& libref, sql_node* statement, uint32_t flags, char** text,
                   int32_t* length, uint32_t trace) {
  if (connect_offer(gcb, o, libref, DBCONN_STATEMENT | flags) < 0 || o.module->execute_with == nullptr) return kNotOffered;
  return ip::write_with_reasons(gcb, o, statement, text, length, trace);
}

// What became of a statement's text: not written, written but refused by the database
// (whose message is on the log), or run by the database.
enum class handed { unsaid, refused, done };

// Takes the text the generator wrote (or its refusal), keeps it in SYS_SQL_IP_STMT and
// has the database run it. When the database ran it, the statement is done: planning
// ends, SQLOBS is the database's row count and SYS_SQL_IP_ALL is 1 (the same value as a
// whole query that went).
handed hand_over(SQLGCB* gcb, offer& o, int32_t written, const char* text, int32_t length, uint32_t trace) {
  if (written < 0 || text == nullptr || length <= 0) {
    release_text(gcb);
    return handed::unsaid;
  }
  const std::string sql(text, static_cast<size_t>(length));
  release_text(gcb);
  xjsympc(gcb->source_track, "SYS_SQL_IP_STMT", 15, sql.data(), static_cast<int32_t>(sql.size()), 70, 0);
  if ((trace & IP_TRACE_SOURCE) != 0) xpslog("QEN_SQL_IP_TRACE: passed down query: %s", sql.c_str());
  int64_t rows = -1;
  if (o.module->execute_with(&o.link, sql.data(), static_cast<int32_t>(sql.size()), nullptr, 0, &rows) < 0)
    return handed::refused;
  xjsympn("SYS_SQL_IP_ALL", 1);
  gcb->counters.rows_processed = rows;
  gcb->text_state.flags |= TS_HANDED_WHOLE;  // planning ends; the driver runs nothing
  return handed::done;
}

std::string shown_name(const std::string& libref, const leaf_tabl* t) {
  std::string shown = libref;
  for (char& c : shown) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  shown += '.';
  for (int32_t i = 0; i < t->member_length; ++i)
    shown += static_cast<char>(t->member[i] >= 'a' && t->member[i] <= 'z' ? t->member[i] - 32 : t->member[i]);
  return shown;
}

// CREATE TABLE AS under DBIDIRECTEXEC: the driver plans the statement's query (the CAS
// node, retyped as a query, is the current statement) with the CREATE as the parse tree.
// When the new table and every table the query reads are in one DBMS library, the
// database makes the table from its own CREATE TABLE ... AS text; otherwise (or when
// the database refuses) the driver takes the statement's normal road.
int32_t create_as(SQLGCB* gcb, sql_node* query) {
  sql_node* create = gcb->parse_tree;
  sql_node* ctbl = child(create, 0);
  if (ctbl == nullptr || ctbl->kind != NK_CTBL || child(ctbl, 1) != query) return kNotOffered;
  sql_node* target = child(ctbl, 0);
  const std::string libref = offered_library(gcb, target, query);
  if (libref.empty()) return kNotOffered;

  offer o;
  char* text = nullptr;
  int32_t length = 0;
  const uint32_t trace = sql_ip_trace(gcb);
  // The text writer reads the statement as parsed: the query under its CAS node.
  const uint16_t planned_kind = query->kind;
  query->kind = NK_CAS;
  const int32_t written =
      write_text(gcb, o, libref, create, DBCONN_STATEMENT | DBCONN_CREATE_TABLE, &text, &length, trace);
  query->kind = planned_kind;
  const handed h = hand_over(gcb, o, written, text, length, trace);
  if (h != handed::done) {
    // The normal road decides what happens.
    if ((trace & IP_TRACE_NOTE) != 0) xpmlog(806);
    return kNotOffered;
  }
  const int64_t rows = gcb->counters.rows_processed;
  if (rows < 0) gcb->counters.rows_processed = 0;
  const std::string shown = shown_name(libref, as_tabl(target));
  int32_t columns = 0;
  for (sql_node* step = child(query, 0); step != nullptr && columns == 0; step = holds_children(step) && step->count > 1 ? child(step, 1) : nullptr)
    if (sql_node* list = child(step, 0)) columns = list->count;
  if (rows >= 0 && columns > 0) xpmlog(737, static_cast<int>(shown.size()), shown.c_str(), static_cast<long long>(rows), columns);
  else xpslog("NOTE: Table %s was created by the database.", shown.c_str());
  return 0;
}

}  // namespace

namespace {

int32_t offer_statement(SQLGCB* gcb) {
  if ((gcb->opts.option_bits & (OPT_NO_IP_CHANGES | OPT_SYNTAX_CHECK)) != 0) return kNotOffered;
  if (gcb->status_flags > SQ_NOTE) return kNotOffered;
  sql_node* statement = gcb->current_stmt;
  if (statement != nullptr && gcb->parse_tree != nullptr && gcb->parse_tree->kind == NK_SCRE && statement != gcb->parse_tree)
    return create_as(gcb, statement);
  if (statement != nullptr && statement->kind == NK_SSEL) return pass_query(gcb);
  if (statement == nullptr || (statement->kind != NK_SDEL && statement->kind != NK_SUPD && statement->kind != NK_SINS))
    return kNotOffered;
  const bool update = statement->kind == NK_SUPD;
  const bool insert = statement->kind == NK_SINS;
  const char* what = update ? "UPDATE" : insert ? "INSERT" : "DELETE";
  // The target table: below the statement's step, down its chain of inputs.
  sql_node* target = child(child(statement, 0), 1);
  for (int32_t guard = 0; target != nullptr && (target->kind == NK_SRC || target->kind == NK_FIL) && guard < 8; ++guard)
    target = child(target, 1);
  if (target != nullptr && target->kind == NK_ALIA) target = child(target, 0);
  const std::string libref = offered_library(gcb, target, statement);
  if (libref.empty()) return kNotOffered;

  offer o;
  char* text = nullptr;
  int32_t length = 0;
  const uint32_t trace = sql_ip_trace(gcb);
  const int32_t written =
      write_text(gcb, o, libref, statement, update ? DBCONN_UPDATE : insert ? DBCONN_INSERT : DBCONN_DELETE, &text, &length,
                 trace);
  const handed h = hand_over(gcb, o, written, text, length, trace);
  if (h == handed::unsaid) {
    if ((trace & IP_TRACE_NOTE) != 0) xpslog("QEN_SQL_IP_TRACE: The %s statement cannot be passed to the database.", what);
    return kNotOffered;
  }
  if (h == handed::refused) {
    // The database's message is on the log; the host runs the statement.
    if ((trace & IP_TRACE_NOTE) != 0) xpslog("QEN_SQL_IP_TRACE: The database did not take the %s statement.", what);
    return kNotOffered;
  }
  if ((trace & IP_TRACE_NOTE) != 0) xpslog("QEN_SQL_IP_TRACE: The %s statement was passed to the database.", what);
  const int64_t rows = gcb->counters.rows_processed;
  if (rows < 0) gcb->counters.rows_processed = 0;
  const std::string shown = shown_name(libref, as_tabl(target));
  const int32_t message = update ? (rows == 1 ? 713 : 714) : insert ? (rows == 1 ? 561 : 718) : (rows > 1 ? 521 : rows == 1 ? 520 : 719);
  if (rows >= 0) xpmlog(message, static_cast<long long>(rows), static_cast<int>(shown.size()), shown.c_str());
  return 0;
}

}  // namespace

int32_t sqlpsel(SQLGCB* gcb) {
  const int32_t rc = offer_statement(gcb);
  // The text of a whole statement marks its query blocks too: the symbol cache lives in
  // the statement's pool and goes with the statement.
  cache_destroy(static_cast<sym_cache*>(gcb->sym_cache));
  gcb->sym_cache = nullptr;
  // A function only the database has must not be left to the host.
  if (refuse_dbms_functions(gcb)) return static_cast<int32_t>(0x80000000u);
  return rc;
}
