// `sqltxt2`, the entry of the DBMS SQL text generator (export slot 9 of the utility
// module), and the frame every writer shares: the run's pool, the growing text buffer and
// the one way text is appended, the operator table of the run, the name callback, the
// query-context frames, the refusal trace and the clearing of marks after a run.
//
// A run turns a tree into text in the database's dialect, or refuses it: the result is 0
// with the text, or a negative code with the partial text (NUL-terminated) that the caller
// must not send. The text and the run state live in the run's own pool, which the
// control block keeps in text_state.words[1] until the caller deletes it (sqltxt2_release).
#include "dbmstext/sqltxt2.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "dbmstext/txt2.h"
#include "ddl/sqlcode.h"
#include "ddl/sqltrep.h"
#include "host/abi/m037_services.h"
#include "host/abi/m000_kernel.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m477_sqx.h"
#include "records/global.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "records/sqlgcb.h"
#include "records/view_assoc.h"

namespace dbtext {
namespace {

constexpr uint32_t kSymbolSaid = 0x800;  // symbol flag: its alias was written in a FROM
constexpr int32_t kReasonRoom = 512;

void* pool_get(qen::host_pool* pool, size_t size) { return pool->methods->allocate(pool, size, 0x2002); }
void pool_put(qen::host_pool* pool, void* block, size_t size) {
  if (block != nullptr) pool->methods->release(pool, block, size, 0);
}

// The host's trace switch; read again around the formatting of the line.
bool tracing() { return qen::binding::g_global != nullptr && qen::binding::g_global->trace_switch != 0; }

void trace_reason(int32_t entry) {
  if (entry == 0 || !tracing()) return;
  char reason[kReasonRoom + 1];
  int32_t length = kReasonRoom;
  if (wkread(578, entry, reason, &length) < 0 || length <= 0) return;
  reason[length] = 0;
  if (tracing()) xpslog("QEN_SQL:  %s ", reason);
}

// Clears the marks the writers leave on SYM nodes and their symbols.
void clear_marks(sql_node* node) {
  if (node == nullptr) return;
  if (node->kind == NK_SYM) {
    node->flags &= ~static_cast<uint32_t>(NODE_SAID);
    if (sql_symbol* s = as_sym(node)->symbol) {
      s->symbol_class &= ~kSymbolSaid;
      s->once_flag = 0;
    }
    return;
  }
  if (!holds_children(node)) return;
  const int32_t n = kid_count(node);
  for (int32_t i = 0; i < n; ++i) clear_marks(kid(node, i));
}

const int32_t kPatches[][2] = {{DBCAP_CONCAT_WORD, 0}, {DBCAP_CONCAT_PLUS, 1}, {DBCAP_CONCAT_FUNC, 2}};
const char* const kConcatTexts[] = {" CONCAT ", " + ", " , "};

// The operator table of the run: the shared one, or a copy whose concatenation row is
// spelled the database's way (a later flag wins).
int32_t choose_op_table(SQLGCB* gcb, txt2_run* run) {
  run->op_table = sqloprep_txt2;
  if (!has_cap(gcb, DBCAP_CONCAT_WORD | DBCAP_CONCAT_PLUS | DBCAP_CONCAT_FUNC)) return 0;
  run->op_copy = static_cast<optext2_entry*>(pool_get(run->pool, sizeof sqloprep_txt2));
  if (run->op_copy == nullptr) return kTextOutOfMemory;
  std::memcpy(run->op_copy, sqloprep_txt2, sizeof sqloprep_txt2);
  run->op_table = run->op_copy;
  optext2_entry* row = run->op_copy;
  while (row->kind != NK_CONC && row->kind != 29999) ++row;
  if (row->kind != NK_CONC) return 0;
  for (const auto& p : kPatches)
    if (has_cap(gcb, static_cast<uint32_t>(p[0]))) std::snprintf(row->text, sizeof row->text, "%s", kConcatTexts[p[1]]);
  return 0;
}

constexpr uint32_t kDebugListings = 0x400;  // debug bit: listings before each run
constexpr uint32_t kPushedMarks[] = {0x1000, 0x2000};

void each_node(sql_node* node, void (*visit)(SQLGCB*, sql_node*, int32_t*), SQLGCB* gcb, int32_t* count) {
  if (node == nullptr) return;
  visit(gcb, node, count);
  if (!holds_children(node)) return;
  const int32_t n = kid_count(node);
  for (int32_t i = 0; i < n; ++i) each_node(kid(node, i), visit, gcb, count);
}

void show_association(SQLGCB* gcb, sql_node* node, int32_t* count) {
  if ((node->flags & NF_VIEW_ASSOC) == 0) return;
  ++*count;
  for (const view_association* v = gcb->view_list_head; v != nullptr; v = v->next) {
    if (v->skip != 0 || std::memcmp(&v->tags, &node->tags, sizeof v->tags) != 0) continue;
    char buffer[65] = {};
    const char* tags = xowxtgp(&node->tags, gcb->table_count, buffer, sizeof buffer);
    if (tags == nullptr) tags = "";
    const char* name = sqlcode(gcb, node->kind);
    const int length = static_cast<int>(std::strlen(name));
    xpslog("view_association: node = %*s, %*s node_tag = %s, level = %2d, vw_tag=%4x, vw_alias = \"%*v\"", length, name,
           length < 10 ? 10 - length : 0, "          ", tags, v->step_level, v->step_level, static_cast<int>(v->name.alias_length),
           v->name.alias);
  }
}

void show_pushed(SQLGCB* gcb, sql_node* node, int32_t* count) {
  for (uint32_t mark : kPushedMarks) {
    if ((node->flags & mark) == 0) continue;
    ++*count;
    xpslog("QEN_SQL: marked predicate node");
    sqltrep(gcb, node);
  }
}

// The debug listings of a run: the tree, its view associations, its pushed predicates.
void debug_listings(SQLGCB* gcb, sql_node* root) {
  xpmlog(482);
  sqltrep(gcb, root);
  xpmlog(482);
  sqltrep(gcb, root);
  int32_t associations = 0;
  each_node(root, &show_association, gcb, &associations);
  xpslog("QEN_SQL: %d nodes with view associations", associations);
  xpmlog(482);
  int32_t pushed = 0;
  each_node(root, &show_pushed, gcb, &pushed);
  xpslog("QEN_SQL: %d predicates pushed down from a where or on clause", pushed);
  sqltrep(gcb, root);
}

}  // namespace

txt2_run* txt2_of(SQLGCB* gcb) { return static_cast<txt2_run*>(gcb->text_state.words[0]); }
uint32_t& txt_flags(SQLGCB* gcb) { return gcb->text_state.flags; }
uint32_t caps_of(SQLGCB* gcb) {
  const dbms_caps* d = txt2_of(gcb)->dbms;
  return d != nullptr && d->capabilities != nullptr ? d->capabilities->cap_flags : 0;
}

void unsay_since(SQLGCB* gcb, int32_t said_from, sql_node* subtree) {
  txt2_run* r = txt2_of(gcb);
  for (int32_t i = said_from; i < r->said_count; ++i) r->said[i]->flags &= ~static_cast<uint32_t>(NODE_SAID);
  if (said_from < r->said_count) r->said_count = said_from;
  clear_marks(subtree);
}

void mark_said(SQLGCB* gcb, sql_node* node) {
  txt2_run* r = txt2_of(gcb);
  if (node == nullptr || (node->flags & NODE_SAID) != 0) return;
  if (node->kind != NK_SYM) {
    if (r->said_count == r->said_room) {
      const int32_t room = r->said_room == 0 ? 32 : 2 * r->said_room;
      auto** bigger = new sql_node*[static_cast<size_t>(room)];
      for (int32_t i = 0; i < r->said_count; ++i) bigger[i] = r->said[i];
      delete[] r->said;
      r->said = bigger;
      r->said_room = room;
    }
    r->said[r->said_count++] = node;
  }
  node->flags |= NODE_SAID;
}

int32_t text_written(SQLGCB* gcb) {
  txt2_run* r = txt2_of(gcb);
  return static_cast<int32_t>(r->text_pos - r->text_start);
}

int32_t realloc_text_buf(SQLGCB* gcb, int32_t needed) {
  txt2_run* r = txt2_of(gcb);
  const int64_t cap = 2 * static_cast<int64_t>(r->text_cap) + needed - 1;
  if (cap > INT32_MAX) return kRefused;
  auto* bigger = static_cast<char*>(pool_get(r->pool, static_cast<size_t>(cap)));
  if (bigger == nullptr) return kRefused;
  const int32_t written = text_written(gcb);
  std::memcpy(bigger, r->text_start, static_cast<size_t>(written));
  pool_put(r->pool, r->text_start, static_cast<size_t>(r->text_cap));
  r->text_start = bigger;
  r->text_pos = bigger + written;
  r->text_cap = static_cast<int32_t>(cap);
  r->text_room = r->text_cap - written - 1;
  return 0;
}

int32_t txt_raw(SQLGCB* gcb, const char* bytes, int32_t length) {
  txt2_run* r = txt2_of(gcb);
  if (length <= 0) return 0;
  if (r->text_room < length) {
    if (int32_t rc = realloc_text_buf(gcb, length); rc < 0) return rc;
  }
  std::memcpy(r->text_pos, bytes, static_cast<size_t>(length));
  r->text_pos += length;
  r->text_room -= length;
  return 0;
}

int32_t txt_put(SQLGCB* gcb, const char* format, ...) {
  txt2_run* r = txt2_of(gcb);
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(r->scratch, static_cast<size_t>(r->scratch_size), format, args);
  va_end(args);
  if (n < 0 || n >= r->scratch_size) return kRefused;  // a piece never outgrows the scratch
  return txt_raw(gcb, r->scratch, n);
}

int32_t txt_refuse(SQLGCB*, int32_t entry) {
  trace_reason(entry);
  return kRefused;
}

int32_t txt_ask(SQLGCB* gcb, int32_t mode, const char* name, int32_t length) {
  dbms_caps* d = txt2_of(gcb)->dbms;
  if (d == nullptr || d->name_callback == nullptr) return kRefused;
  if (length < 0) length = 0;
  if (length > static_cast<int32_t>(sizeof d->name_in)) return kRefused;
  std::memset(d->name_in, 0, sizeof d->name_in);
  if (length > 0) std::memcpy(d->name_in, name, static_cast<size_t>(length));
  d->name_in_len = length;
  d->name_out_len = 0;
  const int32_t rc = d->name_callback(mode, d);
  if (rc != 0) return kRefused;
  if (d->name_out_len < 0 || d->name_out_len > static_cast<int32_t>(sizeof d->name_out)) return kRefused;
  return 0;
}

int32_t txt_put_answer(SQLGCB* gcb) {
  const dbms_caps* d = txt2_of(gcb)->dbms;
  return txt_raw(gcb, d->name_out, d->name_out_len);
}

void push_frame(SQLGCB* gcb, select_frame* frame, sql_node* query, uint32_t context) {
  txt2_run* r = txt2_of(gcb);
  frame->previous = r->frame;
  frame->query = query;
  frame->context = context;
  frame->nesting = 0;
  frame->order_by = nullptr;
  frame->distinct = 0;
  frame->definitions = nullptr;
  r->frame = frame;
}

void pop_frame(SQLGCB* gcb, select_frame* frame) {
  txt2_run* r = txt2_of(gcb);
  r->frame = frame->previous;
  if ((frame->context & CTX_NESTED) != 0 && gcb->select_level > 0) --gcb->select_level;
}

sql_node* kid(sql_node* node, int32_t i) {
  if (node == nullptr || !holds_children(node) || i < 0 || i >= node->count) return nullptr;
  return sqwget(node, i);
}
int32_t kid_count(const sql_node* node) {
  return node != nullptr && holds_children(node) ? node->count : 0;
}

bool is_missing(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return (bits >> 48) == 0xFFFF;
}
sql_node* alias_definition(const sql_symbol* symbol) {
  return symbol != nullptr && symbol->kind == SYMK_A ? static_cast<sql_node*>(symbol->owner) : nullptr;
}

bool is_missing_literal(const sql_node* node) {
  return node != nullptr && node->kind == NK_LITN && is_missing(as_litn(node)->value);
}

bool is_special_missing(const sql_node* node) {
  if (!is_missing_literal(node)) return false;
  uint64_t bits;
  std::memcpy(&bits, &as_litn(node)->value, sizeof bits);
  return static_cast<int8_t>((bits >> 40) & 0xFF) != -2;  // not the plain missing value
}

int32_t say_tree(SQLGCB* gcb, sql_node* root) {
  txt2_run* r = txt2_of(gcb);
  gcb->negated_list = 0;
  gcb->subcall_top = -1;
  gcb->subcall_stack = static_cast<sql_node**>(sqlmem(gcb, kSubcallSlots * static_cast<int32_t>(sizeof(sql_node*)), 0));
  gcb->select_level = 0;
  txt_flags(gcb) &= TS_ROWS_READ;  // the caller's word: rows are read back
  r->fn_index = -1;
  r->lit_context = 0;
  r->lit_flags = 0;
  r->field_type = 0;
  push_frame(gcb, &r->bottom, nullptr, 0);
  if ((gcb->opts.debug_bits & kDebugListings) != 0) debug_listings(gcb, root);
  r->say_root = root;
  const int32_t rc = root == nullptr ? txt_put(gcb, " .null. ") : say_expr(gcb, root, 0);
  r->frame = nullptr;
  gcb->subcall_stack = nullptr;
  return rc < 0 ? rc : 0;
}

}  // namespace dbtext

using namespace dbtext;

int32_t sqltxt2(SQLGCB* gcb, sql_node* tree, char** text, int32_t* length, dbms_caps* dbms) {
  if (text != nullptr) *text = nullptr;
  if (length != nullptr) *length = 0;
  sqltxt2_release(gcb);
  qen::host_pool* pool = nullptr;
  void* environment = gcb->host_task != nullptr ? gcb->host_task->environment : nullptr;
  if (int32_t rc = wmrpc(&pool, 0, 1024, 2, environment); rc < 0 || pool == nullptr) {
    trace_reason(92);
    return rc < 0 ? rc : kTextOutOfMemory;
  }
  gcb->text_state.words[1] = pool;
  auto* r = static_cast<txt2_run*>(pool_get(pool, sizeof(txt2_run)));
  char* buffer = static_cast<char*>(pool_get(pool, kTextFirstCap));
  char* scratch = static_cast<char*>(pool_get(pool, kScratchSize));
  if (r == nullptr || buffer == nullptr || scratch == nullptr) {
    trace_reason(92);
    return kTextOutOfMemory;
  }
  std::memset(r, 0, sizeof *r);
  buffer[0] = 0;
  if (text != nullptr) *text = buffer;
  r->dbms = dbms;
  r->scratch = scratch;
  r->scratch_size = kScratchSize;
  r->text_start = r->text_pos = buffer;
  r->text_room = kTextFirstCap - 1;
  r->text_cap = kTextFirstCap;
  r->pool = pool;
  gcb->text_state.words[0] = r;
  gcb->text_state.dbms = dbms;
  txt_flags(gcb) &= ~(TXF_OJ_NESTED | TXF_OJ_WRITTEN | TXF_LIBREF_ASKED);
  int32_t rc = choose_op_table(gcb, r);
  if (rc < 0) {
    trace_reason(92);
    return rc;
  }
  rc = say_tree(gcb, tree);
  clear_marks(r->say_root);
  // Steps and conditions marked said by this run lose the mark again, so that a later
  // run over the same tree (another part of the query, a retry) writes them.
  for (int32_t i = 0; i < r->said_count; ++i) r->said[i]->flags &= ~static_cast<uint32_t>(NODE_SAID);
  delete[] r->said;
  r->said = nullptr;
  r->said_count = r->said_room = 0;
  *r->text_pos = 0;
  if (text != nullptr) *text = r->text_start;
  if (length != nullptr) *length = text_written(gcb);
  pool_put(pool, r->op_copy, sizeof sqloprep_txt2);
  pool_put(pool, r->scratch, kScratchSize);
  r->op_copy = nullptr;
  r->scratch = nullptr;
  if (rc >= 0) return 0;
  txt_flags(gcb) |= TXF_REFUSED;
  trace_reason(92);
  return rc;
}

void sqltxt2_release(SQLGCB* gcb) {
  if (auto* pool = static_cast<qen::host_pool*>(gcb->text_state.words[1])) xmpoold(pool);
  gcb->text_state.words[0] = nullptr;
  gcb->text_state.words[1] = nullptr;
  gcb->text_state.dbms = nullptr;
}
