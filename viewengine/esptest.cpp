// The SQL statement interface (`esptest` and the routines of its table): a caller outside
// the system connects, prepares a query and fetches its rows into buffers of its own,
// describes the query's columns, and executes any other statement, through the whole
// back end (the host's parser, planning, the operators and execution). Every call leaves
// its code in the caller's record as a decimal text with its message; the ERROR and NOTE
// lines a statement writes to the log while it runs become that message. A connection's
// executed statements share one control block whose statement options carry over from
// one statement to the next; a prepared query has a procedure of its own until it is
// destroyed.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "host/abi/m030_supervisor.h"
#include "host/abi/m031_scanner.h"
#include "host/abi/m052_parser.h"
#include "host/abi/m053_sqlu.h"
#include "host/abi/m054_sqlp.h"
#include "host/abi/m203_dataset.h"
#include "host/abi/m477_sqx.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "viewengine/esdcb_access.h"
#include "viewengine/esengine.h"
#include "viewengine/espt.h"

namespace {

using namespace qen::esql;

// Fills a table with routines through which a caller connects, prepares, describes, fetches,
// executes and disconnects. The connection hangs in the caller's record and owns the result texts
// and one control block reused by executed statements, while each prepared query gets a control
// block of its own. Preparing and executing follow the same path: hook the log, parse, run or
// open, unhook the log into the result code, then clean up. Fetching drives the root operator in
// esptdrv, which copies columns into the buffers given to the describe call. Options saved by an
// executed statement are laid over each later parse on that connection.
constexpr int32_t kModePrepare = 2;
constexpr int32_t kModeExecute = 1;
// Keeps the sign bit and the low 22 bits, so codes that differ only in bits 22 to 30 compare
// equal: 0x80400001 becomes 0x80000001.
constexpr uint32_t kMasked = 0x803FFFFFu;
constexpr int32_t kNoScanner = static_cast<int32_t>(0x80000000u);
constexpr int32_t kDebugTree = 0x1000;

uint32_t masked(int32_t code) { return static_cast<uint32_t>(code) & kMasked; }

// The pool of the caller's task comes first and the global pool is the fallback; a null result
// makes si_connect answer kNoMemory.
qen::host_pool* pool_of(void* owner) {
  auto* task = static_cast<qen::host_task*>(owner);
  if (task != nullptr && task->pool != nullptr) return task->pool;
  return es_global_pool();
}

qen::host_task* task_of(const espt_connection* c, const espt_vector* caller) {
  auto* task = static_cast<qen::host_task*>(caller != nullptr ? caller->pool_owner : nullptr);
  if (task == nullptr && qen::binding::g_global != nullptr) task = qen::binding::g_global->current_task;
  (void)c;
  return task;
}

espt_connection* connection_of(const espt_vector* caller) {
  return caller != nullptr ? static_cast<espt_connection*>(caller->connection) : nullptr;
}

// The code as text and its message into the connection and the caller's record.
int32_t setrc(espt_vector* caller, int32_t code, const char* message = nullptr, int32_t message_length = -1) {
  espt_connection* c = connection_of(caller);
  // Without a connection there is nowhere to keep the texts, so the code is only returned.
  if (c == nullptr) return code;
  c->rc_length = std::snprintf(c->rc_text, sizeof c->rc_text, "%ld", static_cast<long>(code));
  if (message != nullptr) {
    c->message_length = std::clamp<int32_t>(message_length, 0, 200);
    std::memcpy(c->message, message, static_cast<size_t>(c->message_length));
  } else {
    // Code 0 gives an empty message, other codes the host's text. The clamp to 200 keeps the
    // terminator below inside the 201 bytes.
    c->message_length = code == 0 ? 0 : std::clamp<int32_t>(xprlstr(code, c->message, 201), 0, 200);
  }
  c->message[c->message_length] = '\0';
  // These pointers lead into the connection block: the next call that sets a code overwrites the
  // texts, and si_disconnect clears the pointers before the block goes.
  caller->rc_text = c->rc_text;
  caller->rc_text_length = c->rc_length;
  caller->message = c->message;
  caller->message_length = c->message_length;
  return code;
}

// The log hook: only ERROR and NOTE lines are kept, trimmed, one after the other.
void logline(void* context, const char* line, int32_t length) {
  auto* capture = static_cast<log_capture*>(context);
  if (capture == nullptr || std::memcmp(capture->tag, "ESPTGstr", 8) != 0) return;
  while (length > 0 && *line == ' ') ++line, --length;
  while (length > 0 && line[length - 1] == ' ') --length;
  // Only the line is raised to upper case, so the word passed in must already be upper case.
  auto starts = [&](const char* word, int32_t n) {
    if (length < n) return false;
    for (int32_t i = 0; i < n; ++i)
      if (std::toupper(static_cast<unsigned char>(line[i])) != word[i]) return false;
    return true;
  };
  if (!starts("ERROR", 5) && !starts("NOTE", 4)) return;
  const int32_t room = 200 - capture->length;
  const int32_t n = std::min(room, length);
  if (n > 0) std::memcpy(capture->text + capture->length, line, static_cast<size_t>(n));
  capture->length += std::max(n, 0);
  // The separator goes in only where its 5 bytes fit. A first line of 100 bytes leaves the length
  // at 105, a second of 100 is cut to 95 and fills the 200, and no separator follows. The
  // terminator then takes byte 201.
  if (capture->length <= 193) {
    std::memcpy(capture->text + capture->length, "...  ", 5);
    capture->length += 5;
  }
  capture->text[capture->length] = '\0';
}

// The hook's context points into the control block, so poplog must run before that block is freed.
// Where hooks are forbidden, hooked stays 0 and poplog passes the code through without captured
// text.
void pushlog(ESPT* e) {
  qen::host_global* g = qen::binding::g_global;
  if (g == nullptr || g->forbid_hooks) return;
  log_capture& c = e->capture;
  c.previous = g->hook;
  std::memcpy(c.tag, "ESPTGstr", 8);
  c.length = 0;
  c.text[0] = '\0';
  c.hooked = 1;
  g->hook.context = &c;
  g->hook.routine = &logline;
}

// Ends the capture; the code the caller gets, with the captured lines as its message.
int32_t poplog(ESPT* e, int32_t code) {
  log_capture& c = e->capture;
  if (!c.hooked || std::memcmp(c.tag, "ESPTGstr", 8) != 0) return setrc(e->caller, code);
  // The earlier hook is back before xprrlog prints, so that line cannot land in this capture.
  qen::binding::g_global->hook = c.previous;
  c.hooked = 0;
  // A failure other than a failed statement (whose lines say why) is printed.
  if (code != 0 && masked(code) != masked(kSiFailed)) xprrlog(0, code);
  if (c.length == 0) return setrc(e->caller, code);
  // Captured text changes the code by its sign: negative becomes kSiFailedWithText, positive
  // kSiNoteWithText. Zero stays zero, but the lines still reach the caller as the message.
  int32_t final_code = code;
  if (code < 0) final_code = kSiFailedWithText;
  else if (code != 0) final_code = kSiNoteWithText;
  return setrc(e->caller, final_code, c.text, c.length);
}

// The block starts zeroed, so no part of it counts as initialised, open or hooked. The debug text
// is 200 blanks inside the block itself, and the zero in byte 201 ends it.
ESPT* new_espt(espt_connection* c, espt_vector* caller) {
  auto* e = static_cast<ESPT*>(c->pool->methods->allocate(c->pool, sizeof(ESPT), 0x2000));
  if (e == nullptr) return nullptr;
  std::memset(static_cast<void*>(e), 0, sizeof(ESPT));
  std::memcpy(e->common.tag, "ESPT  ", 6);
  e->common.host_task = task_of(c, caller);
  e->caller = caller;
  e->connection = c;
  e->interface_mode = 1;
  std::memset(e->debug_room, ' ', 200);
  e->common.debug_text = e->debug_room;
  return e;
}

// Reads one statement of the text into the control block's tree.
int32_t parse_string(ESPT* e, const char* text, int32_t length, int32_t mode) {
  SQLGCB* gcb = &e->common;
  espt_connection* c = e->connection;
  // The track is made once and serves later statements of the same block until cleanst ends the
  // procedure.
  if (gcb->source_track == nullptr) {
    gcb->source_track = xtrakcp(gcb->host_task);
    if (gcb->source_track == nullptr) return kNoScanner;
  }
  // A prepared query comes with a new block and is initialised here each time. The connection's
  // shared block is initialised for its first statement only.
  if (mode == kModePrepare || !e->proc_initialised) {
    sqlinit(gcb);
    e->proc_initialised = 1;
    if (mode == kModeExecute) c->initialised = 1;
  }
  if (xttpshi(gcb->source_track) < 0 || xttpsh(gcb->source_track, text, length) < 0) return kNoMemory;
  // This must follow sqlinit and precede the parse, so that the statement starts from the carried
  // options and can still change them. A prepared query takes them too, although its own options
  // are not saved back.
  if (c->options_saved) {
    gcb->opts = c->saved_options;
    std::memcpy(gcb->debug_text, c->saved_debug_text, 200);
  }
  sqlsti(gcb);
  e->stmt_initialised = 1;
  for (int32_t option : {14, 19, 11}) xttksp(gcb->source_track, option, 1);
  int32_t read = 0;
  int32_t syntax_error = 0;
  xhqrel(gcb->source_track, -1, 0);
  sqlstmt(gcb, &read, &syntax_error);
  xhqrel(gcb->source_track, -2, 5);
  // The pushed text is taken off before the syntax check returns, so a failed statement does not
  // leave it on the track for the next one.
  xttpshe(gcb->source_track);
  if (syntax_error) return kSiFailed;
  // Text without a statement leaves a null tree, which si_prepare treats as a failure and
  // si_execute accepts unless a failure flag is set.
  if (!read) gcb->current_stmt = nullptr;
  return 0;
}

bool failed(const SQLGCB* gcb) { return (gcb->status_flags & SQ_FAILED_MASK) != 0; }

// Runs a parsed statement that is not a query.
int32_t exectail(ESPT* e) {
  SQLGCB* gcb = &e->common;
  // Flags and host code are cleared first because the outcome at the end is judged from them. The
  // caller has already checked that current_stmt is not null.
  gcb->status_flags = 0;
  e->last_host_code = 0;
  sql_node* stmt = gcb->current_stmt;
  const int32_t kind = stmt->kind;
  int32_t code = 0;
  bool planned = false;
  switch (kind) {
    case NK_SDRP: sqldrop(gcb); break;
    case NK_SALT:
    case NK_SCRE:
      // Only a result of 2 sends the statement on to planning; after any other the flags alone
      // decide the outcome.
      if (sqlcrea(gcb) == 2) planned = true;
      break;
    case NK_SUPD: case NK_SDEL: case NK_SINS: case NK_SVAL:
      planned = true;
      break;
    case NK_SDES: sqldesc(gcb); break;
    case NK_SCON: case NK_SDIS: case NK_SEXE: return kSiPassThrough;
    case NK_SGRT: case NK_SSET: case NK_SCMT: case NK_SRBK: return kSiFailed;
    default:
      xpmlog(19, kind, sqlcode(gcb, kind));
      sqltrep(gcb, stmt);
      return kSiFailed;
  }
  if (planned) {
    // Update, delete and insert are first offered whole to sqlpnas, and 0 means that nothing is
    // left to plan or run here. Otherwise they take the ordinary path of sqlprep and sqxexec.
    const bool whole = (kind == NK_SUPD || kind == NK_SDEL || kind == NK_SINS) && sqlpnas(gcb, 0) == 0;
    if (!whole) {
      sqlprep(gcb, 0);
      if (gcb->opts.debug_bits & kDebugTree) {
        xpmlog(17);
        sqltrep(gcb, gcb->current_stmt);
      }
      // This kind is planned but not executed; a plan without failure only writes its log message.
      if (kind == NK_SVAL) {
        if (!failed(gcb)) xpmlog(15);
      } else if (!failed(gcb) && gcb->run_state == RUN_RUNNING) {
        sqxexec(gcb, 0x3, 0);
      }
    }
    sqlclos(gcb, 0);
    if (failed(gcb)) sqlclof(gcb, 0);
  }
  // A negative host code left by the run is more precise than kSiFailed and wins over it.
  if (failed(gcb) || gcb->run_state != RUN_RUNNING) code = e->last_host_code < 0 ? e->last_host_code : kSiFailed;
  return code;
}

// Ends the statement of a control block; `terminate` also ends its procedure.
void cleanst(ESPT* e, bool terminate) {
  // The order matters: the open query is closed while its statement still exists, then the
  // statement ends, then the procedure, and last the track. Each part clears its flag or pointer,
  // so a repeated call skips what is already done.
  SQLGCB* gcb = &e->common;
  if (e->query_open) {
    sqxexec(gcb, 0x2, 4);
    e->query_open = 0;
  }
  if (e->stmt_initialised) {
    sqlclos(gcb, 0);
    if (gcb->opts.keep_insert_open == 0 && gcb->opts.keep_update_open == 0) sqlclof(gcb, 0);
    sqlstt(gcb);
    e->stmt_initialised = 0;
  }
  // si_execute passes false, which keeps the procedure and track for the connection's next
  // statement.
  if (terminate) {
    if (e->proc_initialised) sqlterm(gcb);
    e->proc_initialised = 0;
    if (gcb->source_track != nullptr) xtrakdp(gcb->source_track);
    gcb->source_track = nullptr;
  }
}

// Needs cleanst with `terminate` first, and a connection that still exists, because the block goes
// back to the connection's pool. Prepared statements must therefore be destroyed before
// si_disconnect, which frees only the embedded block.
void free_espt(ESPT* e) {
  espt_connection* c = e->connection;
  c->pool->methods->release(c->pool, e, sizeof(ESPT), 0);
}

int32_t si_connect(espt_vector* caller);
int32_t si_execute(espt_vector* caller, const char* text, int32_t length);

int32_t si_disconnect(espt_vector* caller) {
  espt_connection* c = connection_of(caller);
  if (c == nullptr) return 0;
  if (c->embedded != nullptr) {
    cleanst(c->embedded, true);
    free_espt(c->embedded);
  }
  // Clearing the record makes a second disconnect return 0 at once.
  caller->connection = nullptr;
  caller->rc_text = caller->message = nullptr;
  caller->rc_text_length = caller->message_length = 0;
  c->pool->methods->release(c->pool, c, sizeof(espt_connection), 0);
  return 0;
}

int32_t si_nothing() { return 0; }

int32_t si_prepare(espt_vector* caller, const char* text, int32_t length, void** statement, int32_t* columns) {
  // The results are cleared before any check, so a failed call leaves a null statement and 0
  // columns.
  if (statement != nullptr) *statement = nullptr;
  if (columns != nullptr) *columns = 0;
  espt_connection* c = connection_of(caller);
  if (c == nullptr || text == nullptr || length < 0) return kSiFailed;
  ESPT* e = new_espt(c, caller);
  if (e == nullptr) return setrc(caller, kNoMemory);
  SQLGCB* gcb = &e->common;
  pushlog(e);
  int32_t code = parse_string(e, text, length, kModePrepare);
  if (code == 0 && gcb->current_stmt == nullptr) code = kSiFailed;
  bool handed = false;
  if (code == 0 && gcb->current_stmt->kind == NK_SSEL) {
    sql_node* stmt = gcb->current_stmt;
    // An ORDER BY is a sort over the query; the caller is told that the rows come ordered.
    const bool ordered = node_child(stmt, 0) != nullptr && node_child(stmt, 0)->kind == NK_SORT;
    sqlprep(gcb, 0);
    sql_node* top = node_child(stmt, 0);
    if ((gcb->status_flags & (SQ_ERROR | SQ_RESOLVE)) == 0 && top != nullptr && qx_step(top) != nullptr) {
      // The query's own step is noted before the driver goes over it: esptdrv pulls its rows from
      // this step, and describing reads the columns there.
      e->column_step = qx_step(top);
      QxSt* st = es_install_driver(gcb, stmt, e, "esptdrv", &esptdrv);
      e->driver_step = st;
      const int32_t r = sqxexec(gcb, 0x1, 1);
      if (r < 0 || r > 1) code = kSiFailed;
    } else {
      code = kSiFailed;
    }
    if (code == 0) {
      // Set only once the open succeeded, since cleanst runs the closing call on this flag and
      // describe and fetch refuse a statement without it.
      e->query_open = 1;
      handed = true;
      if (columns != nullptr) *columns = e->column_step->produced_count;
      if (statement != nullptr) *statement = e;
      caller->out_word = 0;
      if (ordered) code = kSiOrdered;
    }
  } else if (code == 0) {
    // Any other statement runs at once; no statement is handed out.
    code = exectail(e);
    caller->out_word = code < 0 ? -1 : gcb->counters.rows_processed;
  }
  if (code < 0) caller->out_word = -1;
  // The log is released before cleanup, so lines written by cleanst stay out of the message, and
  // before the block that holds the capture is freed.
  code = poplog(e, code);
  // `handed` decides, not the code, because a handed-out query may carry a nonzero code such as
  // kSiOrdered.
  if (!handed) {
    cleanst(e, true);
    free_espt(e);
  }
  return code;
}

int32_t si_describe(void* statement, column_descriptor* out) {
  auto* e = static_cast<ESPT*>(statement);
  if (e == nullptr || !e->query_open || out == nullptr) return kSiFailed;
  SQLGCB* gcb = &e->common;
  const QxSt* q = e->column_step;
  for (int32_t i = 0; i < q->produced_count; ++i) {
    const step_column& col = q->produced[i];
    column_descriptor& d = out[i];
    // The buffer address survives the clearing, so the caller may set it before or after
    // describing. The array needs one descriptor for each column counted by si_prepare.
    void* keep = d.buffer;
    std::memset(&d, 0, sizeof d);
    d.buffer = keep;
    qen::ds::var_desc v{};
    sqxnmst(gcb, &col, &v);
    d.type = col.type == 2 ? 2 : 1;
    // Columns of other types are described as 8 bytes whatever their stored length, because
    // esptdrv widens shorter numbers: one stored in 4 bytes still fills 8.
    d.length = col.type == 2 ? col.length : 8;
    d.name_length = static_cast<int16_t>(std::clamp<int32_t>(v.name_length, 0, 32));
    if (v.name != nullptr) std::memcpy(d.name, v.name, static_cast<size_t>(d.name_length));
    d.name_length2 = d.name_length;
    std::memcpy(d.name2, d.name, sizeof d.name);
    d.label_length = static_cast<int16_t>(std::clamp<int32_t>(v.label_length, 0, 256));
    if (v.label != nullptr) std::memcpy(d.label, v.label, static_cast<size_t>(d.label_length));
    d.format_length = static_cast<int16_t>(std::clamp<int32_t>(v.format_length, 0, 32));
    if (v.format != nullptr) std::memcpy(d.format, v.format, static_cast<size_t>(d.format_length));
    d.format_width = v.format_width;
    d.format_decimals = v.format_decimals;
    d.informat_length = static_cast<int16_t>(std::clamp<int32_t>(v.informat_length, 0, 32));
    if (v.informat != nullptr) std::memcpy(d.informat, v.informat, static_cast<size_t>(d.informat_length));
    d.informat_width = v.informat_width;
    d.informat_decimals = v.informat_decimals;
  }
  // The array is kept by address and read at each fetch, so it must outlive the fetches. Without a
  // describe call a fetch still advances a row but copies nothing.
  e->described = out;
  return setrc(e->caller, 0);
}

int32_t si_fetch(void* statement) {
  auto* e = static_cast<ESPT*>(statement);
  if (e == nullptr || !e->query_open) return kSiFailed;
  const int32_t r = sqxexec(&e->common, 0, 3);
  int32_t code = 0;
  // esptdrv sets the host code to 0 before it reads, so a delivered row normally answers 0.
  // Results outside the cases below fall back on a nonzero host code before kOperatorError.
  if (r == QX_ROW) code = e->last_host_code;
  else if (r == QX_EOF) code = kEndOfRows;
  else if (r == QX_NO_MEMORY) code = kNoMemory;
  else if (r <= -1 && r >= -5) code = kOperatorError;
  else code = e->last_host_code != 0 ? e->last_host_code : kOperatorError;
  return setrc(e->caller, code);
}

int32_t si_destroy(void* statement) {
  auto* e = static_cast<ESPT*>(statement);
  if (e == nullptr) return 0;
  // The caller is read out first because the block may be gone when the code is set. The embedded
  // block stays, as the connection owns it.
  espt_vector* caller = e->caller;
  cleanst(e, true);
  if (e != e->connection->embedded) free_espt(e);
  return setrc(caller, 0);
}

int32_t si_connect(espt_vector* caller) {
  if (caller == nullptr) return kSiFailed;
  qen::host_pool* pool = pool_of(caller->pool_owner);
  auto* c = pool != nullptr ? static_cast<espt_connection*>(pool->methods->allocate(pool, sizeof(espt_connection), 0x2000))
                            : nullptr;
  if (c == nullptr) return kNoMemory;
  std::memset(static_cast<void*>(c), 0, sizeof *c);
  c->pool = pool;
  // Must be set before the connect text runs, since si_execute and setrc find the connection
  // through the caller's record. If that text fails the connection remains, and the caller still
  // has to disconnect.
  caller->connection = c;
  if (caller->connect_text != nullptr && caller->connect_text_length > 0)
    return si_execute(caller, caller->connect_text, caller->connect_text_length);
  return setrc(caller, 0);
}

int32_t si_execute(espt_vector* caller, const char* text, int32_t length) {
  espt_connection* c = connection_of(caller);
  if (c == nullptr || text == nullptr || length < 0) return kSiFailed;
  if (c->embedded == nullptr) {
    c->embedded = new_espt(c, caller);
    if (c->embedded == nullptr) return setrc(caller, kNoMemory);
  }
  ESPT* e = c->embedded;
  // The block outlives the call, so the record that receives the codes is set anew each time.
  e->caller = caller;
  SQLGCB* gcb = &e->common;
  pushlog(e);
  int32_t code = parse_string(e, text, length, kModeExecute);
  if (code == 0) {
    // Options are saved after a successful parse and before the run, so they carry over even when
    // execution fails, while a syntax error leaves the earlier ones in force.
    c->saved_options = gcb->opts;
    if (gcb->debug_text != nullptr) std::memcpy(c->saved_debug_text, gcb->debug_text, 200);
    c->options_saved = 1;
    if (gcb->current_stmt == nullptr) code = failed(gcb) ? kSiFailed : 0;
    else if (gcb->current_stmt->kind == NK_SSEL) code = kSiQueryExecuted;
    else code = exectail(e);
  }
  // Read before cleanst ends the statement whose row count this is.
  caller->out_word = code < 0 ? -1 : gcb->counters.rows_processed;
  code = poplog(e, code);
  cleanst(e, false);
  return code;
}

}  // namespace

// Each word holds a routine with its own signature, so the user of the table must cast it back to
// exactly that type. The terminate, is-select and is-execute entries share a routine that just
// returns 0, and words not named here keep their value.
int32_t esptest(interface_table* table) {
  if (table == nullptr) return 0;
  table->words[kSiConnect] = reinterpret_cast<void*>(&si_connect);
  table->words[kSiDisconnect] = reinterpret_cast<void*>(&si_disconnect);
  table->words[kSiTerminate] = reinterpret_cast<void*>(&si_nothing);
  table->words[kSiPrepare] = reinterpret_cast<void*>(&si_prepare);
  table->words[kSiDescribe] = reinterpret_cast<void*>(&si_describe);
  table->words[kSiFetch] = reinterpret_cast<void*>(&si_fetch);
  table->words[kSiDestroy] = reinterpret_cast<void*>(&si_destroy);
  table->words[kSiExecute] = reinterpret_cast<void*>(&si_execute);
  table->words[kSiIsSelect] = reinterpret_cast<void*>(&si_nothing);
  table->words[kSiIsExecute] = reinterpret_cast<void*>(&si_nothing);
  return 0;
}
