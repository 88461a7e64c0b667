// Opening and closing a view through the engine (`esoopen`, `esoclos`) and the host's
// information requests on an open view (`esoinfo`). An open view has a statement control
// block of its own (an ESDCB): the procedure and the statement are initialised on it, the
// view's stored tree is read back and hung under a statement node of kind SVW 608, the
// statement is planned like any query, and the read driver is installed as the
// statement's own operator, so that the host's row requests drive the view's plan.
#include <algorithm>
#include <cstring>
#include <vector>

#include "host/abi/m030_supervisor.h"
#include "host/abi/m031_scanner.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m039_utilfile.h"
#include "host/abi/m039_members.h"
#include "host/abi/m054_sqlp.h"
#include "host/abi/m197_debug.h"
#include "host/abi/m203_dataset.h"
#include "host/abi/m477_sqx.h"
#include "records/esdcb.h"
#include "records/ds_ref.h"
#include "records/global.h"
#include "records/sql_node.h"
#include "records/qxst.h"
#include "records/sql_symbol.h"
#include "viewengine/esdcb_access.h"
#include "viewengine/esdriver.h"
#include "viewengine/esengine.h"

namespace {

using namespace qen::esql;

// The block is four bytes longer than what item 1 hands out: 620 - 616 leaves the word at offset
// 616, which only item 61 copies.
constexpr int32_t kInfoBytes = 620;
constexpr int32_t kInfoHanded = 616;
// Either bit alone asks for update. A mode of 0x8 gives a nonzero AND and so does 0x10000000,
// while 0x1 gives 0 and means a read open.
constexpr uint32_t kUpdateModes = 0x10000008u;
constexpr int32_t kExecBind = 0x1;
constexpr int32_t kExecFinish = 0x2;
constexpr int32_t kOpInit = 1;
constexpr int32_t kOpReopen = 9;
constexpr int32_t kOpFree = 21;
constexpr int32_t kOpForce = 43;

// esoopen takes the block's memory from this pool, and release_view works the pool out again from
// the task stored in the block. Both must arrive at the same pool, so host_task has to keep the
// task the view was opened with.
qen::host_pool* pool_for(void* task) {
  auto* t = static_cast<qen::host_task*>(task);
  if (t != nullptr && t->pool != nullptr) return t->pool;
  return es_global_pool();
}

double missing_value() { return qen::binding::g_global->std_missing; }

// Fields are copied bytewise because some offsets do not suit their type: the doubles at 84 and 92
// and the pointer at 420 are not on 8-byte boundaries. The offset counts bytes and is not checked
// against the block's size.
template <class T>
void put(void* block, int32_t offset, const T& value) {
  std::memcpy(static_cast<char*>(block) + offset, &value, sizeof value);
}
template <class T>
T get(const void* block, int32_t offset) {
  T value;
  std::memcpy(&value, static_cast<const char*>(block) + offset, sizeof value);
  return value;
}

// Every table leaf of the view's tree: one-level names take the view's own library, and
// under a view opened for update every table is marked for update.
void walk_tables(sql_node* node, const char* libref, bool for_update) {
  if (node == nullptr) return;
  if (node->kind == NK_TABL) {
    leaf_tabl* t = as_tabl(node);
    // A name that already has a library keeps it; only a blank or zero first byte counts as
    // one-level.
    if (t->libref[0] == ' ' || t->libref[0] == '\0') std::memcpy(t->libref, libref, 8);
    if (for_update) node->flags |= NF_UPDATE_VIEW;
    return;
  }
  if (!holds_children(node)) return;
  // Only the first kNodeSlots children are read straight from the node; later ones are reached
  // through sqwget.
  for (int32_t i = 0; i < node->count; ++i) walk_tables(i < kNodeSlots ? node->child[i] : sqwget(node, i), libref, for_update);
}

// Takes a child out of the tree and leaves its slot null, so that the plan no longer reaches it
// and the caller decides whether to free or keep it. An empty slot gives null and changes nothing.
sql_node* detach(SQLGCB* gcb, sql_node* root, int32_t slot) {
  sql_node* c = node_child(root, slot);
  if (c != nullptr) sqlset(gcb, root, slot, nullptr);
  return c;
}

// The information block: the first 616 bytes go to the host whole.
void build_info(ESDCB* es, const open_request* request, double created) {
  SQLGCB* gcb = &es->common;
  void* b = sqlmem(gcb, kInfoBytes, 0);
  // Every offset not filled below reaches the host as zero, so the clearing has to come before the
  // first store.
  std::memset(b, 0, kInfoBytes);
  std::memcpy(b, request->libref, 8);
  put<int16_t>(b, 8, request->name_length);
  // Thirty bytes from offset 10 end at 40, exactly where the next half-word starts; a longer copy
  // would run into it.
  std::memcpy(static_cast<char*>(b) + 10, request->name, 30);
  put<int16_t>(b, 40, request->word40);
  put<int32_t>(b, 52, request->word52);
  put<uint32_t>(b, 68, request->open_mode);
  std::memcpy(static_cast<char*>(b) + 76, "QENESQL ", 8);
  put<double>(b, 84, created);
  put<double>(b, 92, created);
  const QxSt* root = es->plan_root;
  put<int32_t>(b, 100, root->produced_count);
  put<int32_t>(b, 112, 12);
  put<int32_t>(b, 116, 1);
  std::memset(static_cast<char*>(b) + 124, ' ', 8);
  if (es->label != nullptr && is_leaf(es->label)) {
    // The clamp keeps the text inside its field: 2 bytes of length at 132 and up to 256 of text
    // from 134 make the 258 bytes item 14 copies, ending at 390, before the row length at 392.
    const int16_t n = static_cast<int16_t>(std::clamp(leaf_text_length(es->label), 0, 256));
    put<int16_t>(b, 132, n);
    std::memcpy(static_cast<char*>(b) + 134, leaf_text_of(es->label), static_cast<size_t>(n));
  }
  put<int32_t>(b, 392, root->row_length);
  put<int32_t>(b, 396, -1);
  put<int32_t>(b, 400, -1);
  auto* attributes = static_cast<char*>(sqlmem(gcb, 84, 0));
  std::memset(attributes, 0, 84);
  // The offsets count bytes but the source is indexed by half-word, so offset 38 is taken from
  // element 19. Without a source the attributes stay zero. Items 65, 66 and 74 read this area
  // later through the pointer at 420.
  if (request->attribute_source != nullptr)
    for (int32_t at : {18, 38, 40, 42, 44, 46}) put<int16_t>(attributes, at, request->attribute_source[at / 2]);
  put<void*>(b, 420, attributes);
  put<uint32_t>(b, 448, 1u);
  std::memcpy(static_cast<char*>(b) + 524, "NO      ", 8);
  es->info_block = b;
}

// Needs plan_root and the finished information block, since the label is read back from it;
// build_info must therefore run first.
void fill_open_record(ESDCB* es, open_record* record) {
  const QxSt* root = es->plan_root;
  record->row_length = root->row_length;
  record->esdcb = es;
  record->column_count = root->produced_count;
  int32_t longest = 0;
  for (int32_t i = 0; i < root->produced_count; ++i) {
    const sql_symbol* s = root->produced[i].symbol;
    if (s == nullptr) continue;
    // Blank padding is not counted: a name stored with length 32 but holding only "AGE" counts as
    // 3.
    int32_t n = std::min<int32_t>(s->name_length, 32);
    while (n > 0 && s->name[n - 1] == ' ') --n;
    longest = std::max(longest, n);
  }
  record->longest_name = longest;
  record->record_id_length = 12;
  std::memset(record->blanks, ' ', 8);
  record->label_length = get<int16_t>(es->info_block, 132);
  std::memcpy(record->label, static_cast<const char*>(es->info_block) + 134, 256);
  // These point into the information block instead of copying from it, so they are good only while
  // the view stays open.
  record->info_words[0] = static_cast<char*>(es->info_block) + 396;
  record->info_words[1] = static_cast<char*>(es->info_block) + 404;
}

// Ends the view's statement and procedure and gives the control block back.
void release_view(ESDCB* es) {
  SQLGCB* gcb = &es->common;
  // Only a scanner made for this view is given up here. One that xalanch found belongs to the task
  // and is merely forgotten.
  if (es->own_scanner) xtrakdp(gcb->source_track);
  gcb->source_track = nullptr;
  qen::host_pool* pool = pool_for(gcb->host_task);
  if (pool != nullptr) pool->methods->release(pool, es, sizeof(ESDCB), 0);
}

// Undoes sqlinit and sqlsti in reverse order. The block goes last because gcb lies inside it;
// neither es nor gcb may be used after this call.
void end_view(ESDCB* es) {
  SQLGCB* gcb = &es->common;
  sqlclos(gcb, 0);
  sqlstt(gcb);
  sqlterm(gcb);
  release_view(es);
}

int32_t fail_open(ESDCB* es, const open_request* request, int32_t code) {
  // The mask drops bits 22 to 30, so codes differing only there count as the same: 0x8042E001 and
  // 0x8002E001 both match. The message is made from the request, which outlives the control block.
  if ((static_cast<uint32_t>(code) & 0x803FFFFFu) == 0x8002E001u) wrmksub(1, request, 64);
  end_view(es);
  return code;
}

// Reads the stored tree: by name when the library is assigned to the engine (or the host
// opened no member), else from the member the host opened.
int32_t read_view(ESDCB* es, engine_vector* vector, const open_request* request, sql_node** root, double* created) {
  SQLGCB* gcb = &es->common;
  std::memcpy(es->view_ref.libref, request->libref, 8);
  const int16_t n = static_cast<int16_t>(std::clamp<int32_t>(request->name_length, 0, 32));
  std::memset(es->view_ref.name.name, ' ', 32);
  std::memcpy(es->view_ref.name.name, request->name, static_cast<size_t>(n));
  es->view_ref.name.name_length = n;
  const eng_lib_node* node =
      vector != nullptr ? eszlib(static_cast<eng_lib_node*>(vector->words[kLibraryList]), request->libref) : nullptr;
  if (node != nullptr || request->member == nullptr) {
    if (node != nullptr) {
      // A wholly blank option text leaves the debug text as esoopen set it. Any other text
      // replaces all 200 bytes, so the buffer must have been allocated before this call.
      const bool blank = std::all_of(node->option_text, node->option_text + 200, [](char c) { return c == ' '; });
      if (!blank) std::memcpy(gcb->debug_text, node->option_text, 200);
    }
    *created = missing_value();
    // On this path the creation time stays missing, because no member is at hand to ask.
    return sqlvget(gcb, &es->view_ref, root, 0, nullptr);
  }
  double stored = missing_value();
  const int32_t rc = sqlvrd(gcb, request->member, root, &stored, request->libref);
  double from_member = 0;
  *created = xcinfo(request->member, 3, &from_member) >= 0 ? from_member : stored;
  // The member is closed here whether or not the tree could be read, but only after xcinfo has
  // asked it for the creation time.
  sqlxver(xcclose(request->member, 0));
  return rc;
}

// The tables under the view's plan (those the statement opened).
template <class F>
void each_table(ESDCB* es, F f) {
  // Entries without a handle are passed over, so the callbacks may use the handle unchecked.
  for (ds_ref* r = es->common.ds_list_head; r != nullptr; r = r->next)
    if (r->handle != nullptr) f(static_cast<qen::ds::handle*>(r->handle));
}

// Sort information (item 26): every table is asked; the first half-word is what the
// last one reported (2 in read mode when more than one was asked), the second the
// smallest of 0 and those reported, the word the last nonzero one.
int32_t sort_information(ESDCB* es, void* out) {
  char* area = static_cast<char*>(es->info_block) + 412;
  // The block's present values are the starting point: with no table to ask, the first half-word
  // and the word are handed back unchanged and the second half-word becomes 0.
  int16_t first = get<int16_t>(area, 0), second = 0;
  int32_t word = get<int32_t>(area, 4), asked = 0;
  int32_t code = 0;
  each_table(es, [&](qen::ds::handle* h) {
    char reply[8] = {};
    const int32_t rc = xoinfo(h, 26, reply);
    // A failure ends only this table's turn. The others are still asked, the last failing code is
    // returned, and the block and the caller's area are left untouched.
    if (rc < 0) {
      code = rc;
      return;
    }
    ++asked;
    first = get<int16_t>(reply, 0);
    // Starting from 0, replies of 3 and -1 give -1, while replies of 3 and 5 give 0.
    second = std::min<int16_t>(second, get<int16_t>(reply, 2));
    if (get<int32_t>(reply, 4) != 0) word = get<int32_t>(reply, 4);
  });
  if (code < 0) return code;
  if (es->common.driver_mode == 1 && asked > 1) first = 2;
  put<int16_t>(area, 0, first);
  put<int16_t>(area, 2, second);
  put<int32_t>(area, 4, word);
  std::memcpy(out, area, 8);
  return 0;
}

// Set sort information (item 27): the two words go into the sort area and to every table.
int32_t set_sort_information(ESDCB* es, const void* given) {
  char* area = static_cast<char*>(es->info_block) + 412;
  std::memcpy(area, given, 8);
  int32_t code = 0;
  each_table(es, [&](qen::ds::handle* h) {
    // Each table gets a fresh copy, so anything written into the words during one call cannot
    // reach the next table. The block keeps the new words even when a table reports a failure.
    char words[8];
    std::memcpy(words, given, 8);
    const int32_t rc = xoinfo(h, 27, words);
    if (rc < 0) code = rc;
  });
  return code;
}

}  // namespace

namespace qen::esql {

// Picks the code for a run that failed: the engine's own code outranks the host's, and
// kOperatorError stands in when neither recorded a failure.
int32_t ret_val(const ESDCB* es) {
  if (es->engine_code < 0) return es->engine_code;
  if (es->last_host_code < 0) return es->last_host_code;
  return kOperatorError;
}

void check_charloss(const ESDCB* es, open_record* record) {
  if (es == nullptr || record == nullptr) return;
  for (const ds_ref* r = es->common.ds_list_head; r != nullptr; r = r->next) {
    const auto* h = static_cast<const qen::ds::handle*>(r->handle);
    if (h != nullptr && (h->flags & qen::ds::kFlagCharLoss) != 0) {
      record->flag_word |= 0x2u;
      return;
    }
  }
}

// Runs one method of a step, chosen by a pointer to member. A missing step or method is reported
// as an internal error, not called.
int32_t es_step_call(SQLGCB* gcb, QxSt* step, qx_slot slot, int32_t status) {
  if (step == nullptr || step->m.*slot == nullptr) {
    xebug("SQL detected an internal inconsistency: a step method is missing.");
    gcb->status_flags |= SQ_INTERNAL;
    return QX_INTERNAL;
  }
  // A nonzero answer stops the request before the method runs, so the step's state is as the last
  // call left it. The answer is also kept in last_check.
  const int32_t r = sqxintc(gcb);
  gcb->last_check = r;
  if (r != 0) return r;
  if (gcb->step_trace) sqxtrce(step->name, "action");
  return (step->m.*slot)(step->plan_node, status);
}

QxSt* es_install_driver(SQLGCB* gcb, sql_node* stmt, void* state, const char* name, qx_installer installer) {
  // A step the statement already has is used again, so changing drivers on reopening replaces the
  // methods on the same step.
  QxSt* st = qx_step(stmt) != nullptr ? qx_step(stmt) : sqxstep(gcb, stmt);
  st->plan_node = stmt;
  st->op_state = state;
  std::memset(st->name, 0, sizeof st->name);
  std::memcpy(st->name, name, std::min(std::strlen(name), sizeof st->name));
  st->installer = installer;
  // The installer comes last, when the step already carries its node, state and name.
  installer(stmt);
  return st;
}

int32_t es_run(ESDCB* es, row_request* request, int32_t flags, int32_t operation) {
  // Both codes are cleared first, so what es_answer and ret_val report afterwards belongs to this
  // operation alone. Requests made by the engine itself pass null, which also drops the host's
  // previous request.
  es->engine_code = 0;
  es->last_host_code = 0;
  es->host_request = request;
  return sqxexec(&es->common, flags, operation);
}

}  // namespace qen::esql

// Up to the scanner a failure only has to give back the memory; once sqlinit and sqlsti have run,
// every failure must go through fail_open, which ends the statement and procedure too.
int32_t esoopen(engine_vector* vector, open_record* record, open_request* request) {
  if (record == nullptr || request == nullptr) return kOpenFailed;
  qen::host_pool* pool = pool_for(request->task);
  auto* es = pool != nullptr ? static_cast<ESDCB*>(pool->methods->allocate(pool, sizeof(ESDCB), 0x2000)) : nullptr;
  if (es == nullptr) return kNoMemory;
  std::memset(static_cast<void*>(es), 0, sizeof(ESDCB));
  SQLGCB* gcb = &es->common;
  std::memcpy(gcb->tag, "ESDCB ", 6);
  gcb->host_task = static_cast<qen::host_task*>(request->task);
  gcb->driver_mode = 1;
  es->open_mode = request->open_mode;
  es->saved_next = -1;
  es->current_number = -1;
  gcb->view_identity.flag = 1;
  std::memcpy(gcb->view_identity.libref, request->libref, 8);
  gcb->view_identity.name_length = static_cast<int16_t>(std::clamp<int32_t>(request->name_length, 0, 32));
  std::memcpy(gcb->view_identity.name, request->name, 32);

  // A scanner of the view's own: the statement's macro variables and messages go there
  // when no program is being read.
  gcb->source_track = xalanch(gcb->host_task);
  if (gcb->source_track == nullptr) {
    gcb->source_track = xtrakcp(gcb->host_task);
    es->own_scanner = 1;
  }
  if (gcb->source_track == nullptr) {
    pool->methods->release(pool, es, sizeof(ESDCB), 0);
    return static_cast<int32_t>(0x80000000u);
  }
  sqlinit(gcb);
  sqlsti(gcb);
  // The debug text: the library's option text, else the data-set option's.
  gcb->debug_text = static_cast<char*>(sqlmem(gcb, 201, 0));
  std::memset(gcb->debug_text, ' ', 200);
  gcb->debug_text[200] = '\0';
  if (const sqldebug_block* d = request->options.sqldebug) {
    gcb->opts.debug_bits = static_cast<uint32_t>(d->debug_word);
    // The length is bounded by the field, as the text need not end in a zero byte. A shorter text
    // overwrites only the front, and the blanks behind it stay.
    const size_t n = strnlen(d->debug_text, sizeof d->debug_text);
    if (n > 0) std::memcpy(gcb->debug_text, d->debug_text, n);
  }

  sql_node* root = nullptr;
  double created = missing_value();
  int32_t rc = read_view(es, vector, request, &root, &created);
  if (rc < 0 || root == nullptr) return fail_open(es, request, rc < 0 ? rc : kOpenFailed);

  // The stored tree: the view's name goes, its label is kept apart from the plan.
  if (sql_node* name = detach(gcb, root, 2)) sqlfret(gcb, &name);
  es->label = detach(gcb, root, 6);
  if (sql_node* text = detach(gcb, root, 7)) sqlfret(gcb, &text);
  const bool for_update = (request->open_mode & kUpdateModes) != 0;
  walk_tables(root, request->libref, for_update);
  sql_node* stmt = sqlaloc(gcb, NK_SVW);
  sqlset(gcb, stmt, 0, root);
  gcb->parse_tree = stmt;
  gcb->current_stmt = stmt;

  // Planning answers whether the view can be updated.
  es->engine_code = 0;
  es->last_host_code = 0;
  sqlprep(gcb, 0);
  if (for_update && es->engine_code == kEsNotUpdatable) return fail_open(es, request, kEsNotUpdatable);
  // The host asked for every variable before the tables were open: they are asked now.
  if (es->view_updatable && es->all_variables_asked)
    each_table(es, [](qen::ds::handle* h) {
      qen::ds::var_list* list = nullptr;
      xvallvr(h, &list);
    });
  if (gcb->status_flags & (SQ_ERROR | SQ_RESOLVE)) {
    // A negative engine code says most about the failure and wins; the flag for a failed open
    // comes next, and kOpenFailed covers the rest.
    const int32_t code = es->engine_code < 0 ? es->engine_code
                         : (gcb->status_flags & SQ_OPEN_FAILED) ? static_cast<int32_t>(0x8042E015u)
                                                                : kOpenFailed;
    return fail_open(es, request, code);
  }
  // The top is read again from the statement's slot, so the step used is that of the node standing
  // there after planning.
  sql_node* top = node_child(stmt, 0);
  if (top == nullptr || qx_step(top) == nullptr) {
    xebug("esoopen: no step pointer?");
    return fail_open(es, request, kOpenFailed);
  }
  es->plan_root = qx_step(top);
  build_info(es, request, created);
  fill_open_record(es, record);

  // The statement's own step: the update driver over an updatable view opened for
  // update, else the read driver (a view that cannot be updated can still be read).
  if (!for_update) es->engine_code = 0;
  if (for_update && es->view_updatable) {
    es->added_record_id = sqlmem(gcb, 12, 0);
    std::memset(es->added_record_id, 0, 12);
    gcb->driver_mode = 2;
    es_install_driver(gcb, stmt, es, "esudrvr", &esudrvr);
  } else {
    gcb->driver_mode = 1;
    es_install_driver(gcb, stmt, es, "eszdrvr", &eszdrvr);
  }

  const int32_t e = sqxexec(gcb, kExecBind, 1);
  // The most specific code is returned first: the engine's, then the host's, and kOpenFailed only
  // when the run failed without leaving either.
  if (es->engine_code < 0) return fail_open(es, request, es->engine_code);
  if (es->last_host_code < 0) return fail_open(es, request, es->last_host_code);
  if (e < 0) return fail_open(es, request, kOpenFailed);
  return es_answer(es);
}

// Flag 0x20000 skips both the finishing run and the release of the control block; the statement
// and procedure are ended in either case. A record with no block answers 0, so closing it again
// does no harm.
int32_t esoclos(open_record* record, int32_t flags) {
  ESDCB* es = esdcb_of(record);
  if (es == nullptr) return 0;
  SQLGCB* gcb = &es->common;
  es->engine_code = 0;
  es->last_host_code = 0;
  if ((flags & 0x20000) == 0) sqxexec(gcb, kExecFinish, 4);
  // The answer must be taken now, because the block it is read from may be released below.
  const int32_t answer = es_answer(es);
  sqlclos(gcb, flags);
  sqlstt(gcb);
  sqlterm(gcb);
  record->esdcb = nullptr;
  if ((flags & 0x20000) == 0) release_view(es);
  return answer;
}

// Nothing is said about the size of the caller's area, so it must fit the item: 616 bytes for item
// 1, 258 for item 14, 2 for the attribute items.
int32_t esoinfo(open_record* record, int32_t item, void* out) {
  const ESDCB* es = esdcb_of(record);
  if (es == nullptr || out == nullptr) return kNotAvailable;
  const void* b = es->info_block;
  auto copy = [&](int32_t offset, int32_t length) { std::memcpy(out, static_cast<const char*>(b) + offset, static_cast<size_t>(length)); };
  auto copy_attribute = [&](int32_t offset) {
    const char* attributes = get<char*>(b, 420);
    std::memcpy(out, attributes + offset, 2);
  };
  switch (item) {
    case 1: copy(0, kInfoHanded); return 0;
    case 2: copy(396, 8); return 0;
    case 6: copy(84, 8); return 0;
    case 7: copy(92, 8); return 0;
    case 8: copy(392, 4); return 0;
    case 9: copy(112, 4); return 0;
    case 13: copy(124, 8); return 0;
    case 14: copy(132, 258); return 0;
    case 17: copy(116, 4); return 0;
    case 38: case 44: case 50: case 51: std::memset(out, 0, 4); return 0;
    case 49: copy(524, 8); return 0;
    case 56: copy(424, 20); return 0;
    case 61: copy(616, 4); return 0;
    case 67: std::memcpy(out, &record->longest_name, 4); return 0;
    case 95: copy(100, 4); return 0;
    case 65: copy_attribute(38); return 0;
    case 66: copy_attribute(40); return 0;
    case 74: copy_attribute(46); return 0;
    case 26: return sort_information(const_cast<ESDCB*>(es), out);
    case 27: return set_sort_information(const_cast<ESDCB*>(es), out);
    case 68: {
      int32_t longest = 0;
      const auto* d = static_cast<const qen::ds::var_desc*>(es->descriptions);
      // The size is in bytes, so dividing by one description gives their number. Without
      // descriptions the loop does not run and the answer is 0.
      const int32_t n = es->descriptions_size / static_cast<int32_t>(sizeof(qen::ds::var_desc));
      for (int32_t i = 0; d != nullptr && i < n; ++i) longest = std::max<int32_t>(longest, d[i].label_length);
      std::memcpy(out, &longest, 4);
      return 0;
    }
    default: return kNotAvailable;
  }
}

// Restarts an open view, changing the driver when the new mode calls for it. In read mode, 0x8
// installs the update driver and runs operation 1; a further reopen with 0x8 changes nothing and
// runs operation 9.
int32_t esoropn(open_record* record, uint32_t mode) {
  ESDCB* es = esdcb_of(record);
  if (es == nullptr) return kNotAvailable;
  SQLGCB* gcb = &es->common;
  put<uint32_t>(es->info_block, 68, mode);
  es->open_mode = mode;
  es->engine_code = 0;
  es->last_host_code = 0;
  es->host_request = nullptr;
  sql_node* stmt = gcb->current_stmt;
  bool changed = false;
  if (gcb->driver_mode == 1 && (mode & kUpdateModes) != 0) {
    if (!es->view_updatable) return kEsNotUpdatable;
    // The old driver must free its state before the new one is installed, since both use the same
    // step and its methods are about to be replaced. The current row is dropped with it.
    es_run(es, nullptr, 0, kOpFree);
    es->current_row = nullptr;
    if (es->added_record_id == nullptr) {
      es->added_record_id = sqlmem(gcb, 12, 0);
      std::memset(es->added_record_id, 0, 12);
    }
    gcb->driver_mode = 2;
    es_install_driver(gcb, stmt, es, "esudrvr", &esudrvr);
    changed = true;
  } else if (gcb->driver_mode == 2 && (mode & 0x1) != 0) {
    // The force operation must succeed before the update driver is freed; if it fails, that driver
    // stays installed and the view stays in update mode.
    const int32_t forced = es_run(es, nullptr, 0, kOpForce);
    if (forced < 0) return ret_val(es);
    es_run(es, nullptr, 0, kOpFree);
    es->current_row = nullptr;
    gcb->driver_mode = 1;
    es_install_driver(gcb, stmt, es, "eszdrvr", &eszdrvr);
    changed = true;
  }
  const int32_t r = es_run(es, nullptr, 0, changed ? kOpInit : kOpReopen);
  if (r != 0 || es->engine_code < 0) {
    char name[40];
    std::memcpy(name, es->info_block, 8);
    std::memcpy(name + 8, static_cast<const char*>(es->info_block) + 10, 32);
    wrmksub(1, name, 40);
    return kOpenFailed;
  }
  if (const int32_t p = es_point_first(es, record); p != 0) return p;
  es->sort_info_at_open = get<int16_t>(es->info_block, 412);
  return es_answer(es);
}

// Passes an ordering request down to the table. It works only when the view's top node is itself a
// table source; a view topped by a join, sort or filter answers kNotAvailable.
int32_t esoordr(open_record* record, int32_t word, int32_t count, const int32_t* columns, int32_t last) {
  ESDCB* es = esdcb_of(record);
  if (es == nullptr || es->plan_root == nullptr) return kNotAvailable;
  const sql_node* top = es->plan_root->plan_node;
  if (top == nullptr || top->kind != NK_SRC || count < 0 || (count > 0 && columns == nullptr)) return kNotAvailable;
  const sql_node* table = node_child(top, 1);
  const ds_ref* ref = table != nullptr && table->kind == NK_TABL ? as_tabl(table)->ref : nullptr;
  if (ref == nullptr || ref->handle == nullptr) return kNotAvailable;
  // Column numbers of the view (sign kept) become the table's variable numbers.
  std::vector<int32_t> keys(static_cast<size_t>(count));
  // Columns are numbered from 1 and 0 is refused. If view columns 1 and 2 are table variables 3
  // and 5, then {2, -1} becomes {5, -3}. A column that is not a plain table variable refuses the
  // whole request before the table is touched.
  for (int32_t i = 0; i < count; ++i) {
    const int32_t position = columns[i] < 0 ? -columns[i] : columns[i];
    if (position < 1 || position > es->plan_root->produced_count) return kNotAvailable;
    const sql_symbol* s = es->plan_root->produced[position - 1].symbol;
    if (s != nullptr && s->kind == SYMK_M) s = stood_for(s);
    if (s == nullptr || s->kind != SYMK_V) return kNotAvailable;
    keys[static_cast<size_t>(i)] = columns[i] < 0 ? -s->number : s->number;
  }
  (void)last;
  es->engine_code = xoordr(static_cast<qen::ds::handle*>(ref->handle), word, count, keys.data());
  return es->engine_code;
}
