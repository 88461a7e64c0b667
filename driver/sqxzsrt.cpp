// The sort driver (`sqxzssp`, `sqxgsor`, `sqxzspf`): hands an operator's records to the
// host's sort and collects the sorted records into a paged result buffer of fixed-size
// slots, from which the operator then reads them one by one.
//
// Records come from one of four sources: a table scan read through its get_next, a step
// pulled through the per-call check, a paged buffer the operator filled, or a utility
// file. The host is spoken to through its record interface (each record carries a
// byte-comparable key in front of it), its host-read variant for large inputs, or its
// block interface under THREADS. Dropping duplicates is done here as the records come
// back: the whole record is added as the last key, so equal records arrive together.
#include "driver/sqxzsrt.h"

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "driver/sqxdrv.h"
#include "driver/sqxexec.h"
#include "driver/sqxhost.h"
#include "driver/sqzmem.h"
#include "host/abi/m472_sort.h"
#include "records/global.h"
#include "runtime/wzstedit.h"
#include "records/ds_ref.h"
#include "records/sql_node.h"

namespace {

using qen::sort_key_entry;
using qen::sort_request;

constexpr int32_t kStopSort = static_cast<int32_t>(0x8001C80Bu);
constexpr int32_t kHostReadBytes = 3145728;
constexpr uint32_t kStepCodeField = 0x3FF800u;
constexpr uint32_t kStepCodeMark = 0xBB800u;
constexpr int32_t kStepCodeBase = 464;

int32_t round4(int32_t n) { return (n + 3) & ~3; }
uint32_t& page_count(void* page) { return *static_cast<uint32_t*>(page); }

// What one run of the sort keeps beside the control; the request's context.
struct sort_run {
  sqxzsrt* c;
  SQLGCB* gcb;
  QxSt* step;
  qen::host_pool* pool;
  const uint8_t* tables;     // collating tables (into the collating form, and back), or null
  bool nodup;
  bool translated;           // host-read mode: key fields are in collating form in the records
  char* last;                // the last record kept, for dropping duplicates
  bool have_last;
  bool input_ended;
  bool blocks_started;
  bool dumpfile_checked;
  int64_t read;
  int32_t since_yield;
};

sort_run* run_of(sort_request* r) { return static_cast<sort_run*>(r->context); }

void* pool_get(qen::host_pool* pool, size_t size) {
  return pool != nullptr ? pool->methods->allocate(pool, size, 0x2020) : nullptr;
}

// A step result carried through the host sort as a negative code it hands back.
int32_t carry(int32_t step_result) {
  if (step_result < -9 || step_result > 10) return kStopSort;
  return static_cast<int32_t>(0x80000000u | kStepCodeMark | static_cast<uint32_t>(kStepCodeBase + step_result));
}
bool carried(int32_t code, int32_t* step_result) {
  const uint32_t u = static_cast<uint32_t>(code);
  const int32_t low = static_cast<int32_t>(u & 0x7FFu);
  if ((u & kStepCodeField) != kStepCodeMark || low < 455 || low > 474) return false;
  *step_result = low - kStepCodeBase;
  return true;
}

void free_input(sqxzsrt* c) {
  if (c->input != nullptr) sqxbtrm(c->input);
  c->input = nullptr;
  c->input_page = nullptr;
}

// The result buffer and its first page. A sort of buffered records makes it only once
// its input is read and that buffer freed, so that the two never hold pages at once.
int32_t open_result(QxSt* step, sqxzsrt* c) {
  if (c->current_page != nullptr) return 0;
  if (c->result == nullptr) {
    int32_t size = round4(c->record_length) + 4;
    c->result = sqxbini(step, 1, &size);
    if (c->result == nullptr) return QX_NO_MEMORY;
  }
  c->current_page = sqxbw1(c->result, 1);
  if (c->current_page == nullptr) return QX_NO_MEMORY;
  page_count(c->current_page) = 0;
  return 0;
}

// The first records beyond one page will spill the result pages.
int32_t need_dumpfile(sort_run* run) {
  if (run->dumpfile_checked || run->read <= run->c->slots_per_page) return 0;
  run->dumpfile_checked = true;
  const page_memory* m = run->gcb->xmem_ctl;
  if (m != nullptr && m->spill != nullptr) return 0;
  return sqxmopn(run->gcb) == 0 ? 0 : kStopSort;
}

// ---- input routines: fill one record, 0, the end code or a stop code -------------

int32_t from_source_step(void* p, void* record) {
  auto* run = static_cast<sort_run*>(p);
  QxSt* src = run->c->source_step;
  src->produced_row = record;
  const int32_t r = src->m.get_next(src->plan_node, 0);
  if (r == QX_ROW) return 0;
  if (r >= 0) return qen::kSortEnd;  // 1 end of data, 5 an input limit: the input ends
  char name[9];
  xpmlog(525, qx_name_text(src->name, name));
  run->gcb->status_flags |= r == QX_USER_STOP ? SQ_STOPPED : (r == -1 || r == -2) ? SQ_INTERNAL : SQ_FATAL;
  return kStopSort;
}

int32_t from_direct_step(void* p, void* record) {
  auto* run = static_cast<sort_run*>(p);
  SQLGCB* gcb = run->gcb;
  QxSt* src = qx_step(run->c->direct);
  int32_t r = sqxintc(gcb);
  gcb->last_check = r;
  if (r == 0) {
    if (gcb->step_trace) sqxtrce(src->name, "action");
    src->produced_row = record;
    r = src->m.get_next != nullptr ? src->m.get_next(run->c->direct, 0) : QX_INTERNAL;
  }
  if (r == QX_ROW) return 0;
  if (r == QX_EOF) return qen::kSortEnd;
  run->c->step_code = r;
  return carry(r);
}

int32_t from_buffer(void* p, void* record) {
  sqxzsrt* c = static_cast<sort_run*>(p)->c;
  const int32_t entry = c->record_length + c->extra_length;
  while (c->input_page != nullptr && page_count(c->input_page) == 0) {
    c->input_page = sqxbrnx(c->input);
    c->input_offset = 4;
  }
  if (c->input_page == nullptr) {
    free_input(c);
    return qen::kSortEnd;
  }
  std::memcpy(record, static_cast<char*>(c->input_page) + c->input_offset, static_cast<size_t>(entry));
  c->input_offset += entry;
  --page_count(c->input_page);
  return 0;
}

int32_t from_file(void* p, void* record) {
  sqxzsrt* c = static_cast<sort_run*>(p)->c;
  const int32_t rc = xcread(c->input_file, record, c->record_length);
  if ((static_cast<uint32_t>(rc) & kCodeMask) == static_cast<uint32_t>(qen::kXcEnd)) return qen::kSortEnd;
  return rc;
}

// ---- keys ------------------------------------------------------------------------

bool is_char(const sqxz_key& k) { return k.type != 1; }

void translate_keys(const sort_run* run, char* record, const uint8_t* table) {
  const sqxzsrt* c = run->c;
  for (int32_t i = 0; i < c->key_count; ++i) {
    const sqxz_key& k = c->keys[i];
    if (k.length > 0 && is_char(k)) wzsttbl(record + k.offset, k.length, table);
  }
}

// Zeros of either sign are one value in every order and duplicate test. Keys order -0
// as 0; when duplicates are dropped, whole records are compared, so a numeric key field
// that holds -0 is given +0's bytes as the record comes in.
void unsign_zero_keys(const sort_run* run, char* record) {
  if (!run->nodup) return;
  const sqxzsrt* c = run->c;
  for (int32_t i = 0; i < c->key_count; ++i) {
    const sqxz_key& k = c->keys[i];
    if (k.length <= 0 || is_char(k)) continue;
    char* field = record + k.offset;
    double v = 0;
    if (k.length >= 8) std::memcpy(&v, field, 8);
    else wzrftrc(field, k.length, &v);
    if (v == 0 && std::signbit(v)) std::memset(field, 0, static_cast<size_t>(k.length < 8 ? k.length : 8));
  }
}

// The byte-comparable key of a record: numbers through the kernel's sortable form,
// characters through the collating table, descending keys complemented; when duplicates
// are dropped the record itself follows as the last key.
void build_key(const sort_run* run, const char* record, uint8_t* key) {
  const sqxzsrt* c = run->c;
  uint8_t* at = key;
  for (int32_t i = 0; i < c->key_count; ++i) {
    const sqxz_key& k = c->keys[i];
    if (k.length <= 0) continue;
    const char* field = record + k.offset;
    if (!is_char(k)) {
      double v = 0;
      if (k.length == 8) std::memcpy(&v, field, 8);
      else wzrftrc(field, k.length, &v);
      if (v == 0) v = 0;  // -0 orders as 0
      uint8_t sortable[8];
      wzcsdbl(v, sortable);
      // A short number keeps the high bytes, so its sortable form's high bytes order it.
      std::memcpy(at, sortable, static_cast<size_t>(k.length < 8 ? k.length : 8));
      if (k.length > 8) std::memset(at + 8, 0, static_cast<size_t>(k.length - 8));
    } else {
      std::memcpy(at, field, static_cast<size_t>(k.length));
      if (run->tables != nullptr) wzsttbl(reinterpret_cast<char*>(at), k.length, run->tables);
    }
    if (k.direction == 2)
      for (int32_t j = 0; j < k.length; ++j) at[j] = static_cast<uint8_t>(~at[j]);
    at += k.length;
  }
  if (run->nodup) std::memcpy(at, record, static_cast<size_t>(c->record_length));
}

// ---- callbacks -------------------------------------------------------------------

int32_t cb_init(sort_request* r) {
  sort_run* run = run_of(r);
  const sqxzsrt* c = run->c;
  const int32_t entries = c->key_count + (run->nodup ? 1 : 0);
  auto* table = static_cast<sort_key_entry*>(pool_get(run->pool, sizeof(sort_key_entry) * (entries > 0 ? entries : 1)));
  if (table == nullptr) return kOutOfMemoryCode;
  int32_t n = 0, key_length = 0;
  for (int32_t i = 0; i < c->key_count; ++i) {
    const sqxz_key& k = c->keys[i];
    if (k.length <= 0) continue;  // a key without bytes orders nothing
    sort_key_entry& e = table[n++];
    e.length = k.length;
    e.offset = k.offset;
    e.kind = !is_char(k) ? 1 : run->tables != nullptr ? -1 : 2;
    e.order = k.direction == 2 ? 2 : 1;
    e.key_offset = key_length;
    key_length += k.length;
  }
  if (run->nodup) {
    table[n++] = sort_key_entry{c->record_length, 0, 2, 1, key_length};
    key_length += c->record_length;
  }
  r->keys = table;
  r->key_count = n;
  r->key_length = key_length;
  r->sort_record_length = round4(key_length + r->record_length);
  return 0;
}

int32_t cb_finish(sort_request*) { return 0; }

void yield(sort_run* run, const sort_request* r) {
  if (r->yield_interval <= 0 || ++run->since_yield < r->yield_interval) return;
  run->since_yield = 0;
  vtdoit();
}

int32_t cb_get_record(sort_request* r, void** record) {
  sort_run* run = run_of(r);
  if (run->input_ended) return qen::kSortEnd;
  char* buffer = static_cast<char*>(*record);
  const int32_t skip = run->c->host_read ? 0 : r->key_length;
  if (run->c->host_read) {
    yield(run, r);
    if (buffer == nullptr) buffer = static_cast<char*>(pool_get(run->pool, static_cast<size_t>(r->record_length)));
    if (buffer == nullptr) return kOutOfMemoryCode;
  }
  int32_t rc = run->c->input_routine(run, buffer + skip);
  if (rc != 0) {
    if (rc > 0) run->input_ended = true;
    return rc;
  }
  unsign_zero_keys(run, buffer + skip);
  if (run->c->host_read) {
    if (run->translated) translate_keys(run, buffer, run->tables);
  } else {
    build_key(run, buffer + skip, reinterpret_cast<uint8_t*>(buffer));
  }
  *record = buffer;
  ++run->read;
  return need_dumpfile(run);
}

int32_t cb_host_read_init(sort_request* r) {
  run_of(r)->c->host_read = 1;
  return 0;
}

// Puts one sorted record into the next result slot, unless it repeats the last one.
int32_t keep(sort_run* run, const char* record) {
  sqxzsrt* c = run->c;
  const size_t length = static_cast<size_t>(c->record_length);
  if (run->nodup) {
    if (run->have_last && std::memcmp(run->last, record, length) == 0) return 0;
    std::memcpy(run->last, record, length);
    run->have_last = true;
  }
  if (c->current_page == nullptr && open_result(run->step, c) != 0) {
    xpmlog(733);
    return kStopSort;
  }
  if (page_count(c->current_page) >= static_cast<uint32_t>(c->slots_per_page)) {
    sqxbwrt(c->result);
    c->current_page = sqxbwnx(c->result);
    if (c->current_page == nullptr) {
      xpmlog(733);
      return kStopSort;
    }
    page_count(c->current_page) = 0;
  }
  char* slot = static_cast<char*>(c->current_page) + 4 + page_count(c->current_page) * c->slot_length;
  std::memcpy(slot, record, length);
  if (c->spare > 0) std::memset(slot + length, 0, static_cast<size_t>(c->spare));
  if (run->translated) translate_keys(run, slot, run->tables + 256);
  ++page_count(c->current_page);
  ++c->stored;
  return 0;
}

int32_t cb_put_record(sort_request* r, void* record) {
  sort_run* run = run_of(r);
  yield(run, r);
  return keep(run, static_cast<const char*>(record) + (run->c->host_read ? 0 : r->key_length));
}

int32_t cb_get_block(sort_request* r, void** block, int32_t* count) {
  sort_run* run = run_of(r);
  sqxzsrt* c = run->c;
  *count = 0;
  if (c->input_routine == &from_buffer) {
    // Whole pages of the input buffer.
    if (run->blocks_started && c->input_page != nullptr) c->input_page = sqxbrnx(c->input);
    run->blocks_started = true;
    while (c->input_page != nullptr && page_count(c->input_page) == 0) c->input_page = sqxbrnx(c->input);
    if (c->input_page == nullptr) {
      free_input(c);
      return qen::kSortEnd;
    }
    *block = static_cast<char*>(c->input_page) + 4;
    *count = static_cast<int32_t>(page_count(c->input_page));
    for (int32_t i = 0; i < *count; ++i) unsign_zero_keys(run, static_cast<char*>(*block) + static_cast<ptrdiff_t>(i) * r->record_length);
    run->read += *count;
    return need_dumpfile(run);
  }
  // A step's rows, gathered in the first result page until the output begins.
  if (run->input_ended) return qen::kSortEnd;
  const int32_t stride = r->record_length;
  int32_t room = (c->page_data_size - 4) / stride;
  if (room > c->slots_per_page) room = c->slots_per_page;
  char* area = static_cast<char*>(c->current_page) + 4;
  while (*count < room) {
    int32_t rc = c->input_routine(run, area + static_cast<ptrdiff_t>(*count) * stride);
    if (rc < 0) return rc;
    if (rc > 0) {
      run->input_ended = true;
      break;
    }
    unsign_zero_keys(run, area + static_cast<ptrdiff_t>(*count) * stride);
    ++*count;
  }
  if (*count == 0) return qen::kSortEnd;
  *block = area;
  run->read += *count;
  return need_dumpfile(run);
}

// Block interface: the host hands each sorted record here rather than copying it into
// a block first.
int32_t cb_put_sorted(sort_request* r, void* record) {
  sort_run* run = run_of(r);
  yield(run, r);
  return keep(run, static_cast<const char*>(record));
}

// ---- the run ---------------------------------------------------------------------

// The expected count of a table scan: minus its recorded row count, else its estimate.
int64_t expected_from_table(const QxSt* src) {
  const sql_node* node = src->plan_node;
  const sql_node* leaf = node != nullptr && node->kind == NK_SRC ? node_child(node, 1) : nullptr;
  const ds_ref* t = leaf != nullptr && leaf->kind == NK_TABL ? as_tabl(leaf)->ref : nullptr;
  if (t == nullptr) return 0;
  if (t->row_count >= 0) return -t->row_count;
  if (t->row_estimate >= 0) return -t->row_estimate;
  return 0;
}

bool msglevel_info() {
  int32_t rc = 0;
  const char* level = xoptcgt("MSGLEVEL", &rc);
  return rc >= 0 && level != nullptr && std::toupper(static_cast<unsigned char>(level[0])) == 'I';
}

// Message 45 of catalog 127, once per statement: the statement's end clears the mark
// (a statement's tree may sit where the one before it was, so its address cannot tell).
const SQLGCB* g_own_sort_noted = nullptr;

void note_own_sort(SQLGCB* gcb) {
  if (g_own_sort_noted == gcb) return;
  g_own_sort_noted = gcb;
  char text[160];
  int32_t length = sizeof text - 1;
  if (wkread(127, 45, text, &length) < 0 || length <= 0) return;
  if (length > static_cast<int32_t>(sizeof text) - 1) length = sizeof text - 1;
  text[length] = '\0';
  xpslog("%s", text);
}

// Key fields may be translated in place only when the tables give every byte back.
bool tables_round_trip(const uint8_t* tables) {
  for (int i = 0; i < 256; ++i)
    if (tables[256 + tables[i]] != i) return false;
  return true;
}

int64_t finish(QxSt* step, sqxzsrt* c) {
  if (int32_t rc = open_result(step, c); rc != 0) return rc;
  sqxbwrt(c->result);
  sqxbwfn(c->result);
  c->current_page = sqxbr1(c->result);
  if (c->current_page == nullptr) {
    xpmlog(698);
    return QX_INTERNAL;
  }
  c->slot_offset = 4 - c->slot_length;
  c->slot_index = -1;
  return c->stored;
}

// The single record of a one-record input, without the host.
int64_t copy_single(QxSt* step, sqxzsrt* c) {
  if (c->input != nullptr) {
    std::vector<char> record(static_cast<const char*>(c->input_page) + 4,
                             static_cast<const char*>(c->input_page) + 4 + c->record_length);
    free_input(c);
    if (int32_t rc = open_result(step, c); rc != 0) return rc;
    std::memcpy(static_cast<char*>(c->current_page) + 4, record.data(), record.size());
  } else {
    const int32_t rc = xcread(c->input_file, static_cast<char*>(c->current_page) + 4, c->record_length);
    // An empty file holds no record after all.
    if ((static_cast<uint32_t>(rc) & kCodeMask) == static_cast<uint32_t>(qen::kXcEnd)) return finish(step, c);
    if (rc < 0) {
      sqlxver(rc);
      return QX_ERROR;
    }
  }
  char* slot = static_cast<char*>(c->current_page) + 4;
  if (c->spare > 0) std::memset(slot + c->record_length, 0, static_cast<size_t>(c->spare));
  page_count(c->current_page) = 1;
  c->stored = 1;
  return finish(step, c);
}

int64_t run_host_sort(QxSt* step, sqxzsrt* c, sort_run* run) {
  SQLGCB* gcb = c->gcb;
  if (xmpoolc(&run->pool, 512, 1024, 0) < 0 || run->pool == nullptr) return QX_NO_MEMORY;
  sort_request r{};
  c->request = &r;
  r.init = &cb_init;
  r.finish = &cb_finish;
  r.pool = run->pool;
  r.record_length = c->record_length + c->extra_length;
  r.expected_count = c->source_step != nullptr ? expected_from_table(c->source_step)
                     : c->input != nullptr     ? c->input_count
                                               : 0;
  r.host_word = reinterpret_cast<void*>(static_cast<intptr_t>(c->host_word));
  // Under a page budget the sort holds no more than the pages left would (one at least);
  // beyond that it writes sorted runs to its own utility file.
  if (gcb->xmem_budget >= 0)
    r.memory_limit = static_cast<int64_t>(gcb->xmem_budget > 0 ? gcb->xmem_budget : 1) * sqxmsiz(gcb);
  r.context = run;
  if (c->source_step != nullptr) c->input_routine = &from_source_step;
  else if (c->direct != nullptr) c->input_routine = &from_direct_step;
  else if (c->input != nullptr) c->input_routine = &from_buffer;
  else c->input_routine = &from_file;

  run->tables = gcb->opts.sortseq_tables;
  if (run->nodup) {
    run->last = static_cast<char*>(pool_get(run->pool, static_cast<size_t>(c->record_length)));
    if (run->last == nullptr) return QX_NO_MEMORY;
  }
  const bool known = c->input != nullptr || (c->input_file != nullptr && c->source_step == nullptr && c->direct == nullptr);
  const bool threads = (gcb->opts.option_bits & OPT_THREADS) != 0;
  if (threads && !(known && c->input_count <= 4LL * c->slots_per_page)) {
    r.block_flags = qen::kSortBlocks;
    r.block_size = c->slots_per_page;
    r.get_block = &cb_get_block;
    r.put_record = &cb_put_sorted;
    if (msglevel_info()) note_own_sort(gcb);
  } else {
    r.get_record = &cb_get_record;
    r.put_record = &cb_put_record;
    // A translation that loses bytes cannot be undone on the way out: such a sort keeps
    // its keys in front of the records instead.
    if (step->est_bytes > kHostReadBytes && (run->tables == nullptr || tables_round_trip(run->tables))) {
      r.host_read_init = &cb_host_read_init;
      run->translated = run->tables != nullptr;
    }
  }
  if (run->tables != nullptr) r.tables = run->tables;
  else r.no_tables = 1;

  QxSt* source = c->source_step != nullptr ? c->source_step : c->direct != nullptr ? qx_step(c->direct) : nullptr;
  // The source writes straight into the host's records; afterwards it gets its row back.
  if (source != nullptr) c->saved_row = source->produced_row;
  // The callbacks are plain addresses: the host calls them within this call only.
  const int32_t rc = zsortap(&r);
  if (source != nullptr) source->produced_row = c->saved_row;
  c->request = nullptr;
  if (rc < 0) {
    int32_t code = 0;
    if (carried(rc, &code)) {
      c->step_code = code;
      return code;
    }
    xprrlog(0, rc);
    return QX_ERROR;
  }
  return finish(step, c);
}

}  // namespace

void sqxzsrt_end_statement() { g_own_sort_noted = nullptr; }

int64_t sqxzssp(QxSt* step, sqxzsrt* c) {
  std::memcpy(c->eye, "SQXZSRT!", 8);
  SQLGCB* gcb = step->gcb;
  c->gcb = gcb;
  c->host_read = 0;
  c->step_code = 0;
  if (c->record_length <= 0) {
    xebugm(727);  // no record to sort
    return QX_INTERNAL;
  }
  // A sort of buffered records makes its result buffer once that input is read.
  const bool defer = c->result == nullptr && c->input != nullptr;
  if (defer) {
    c->page_data_size = sqxbdat(gcb, round4(c->record_length) + 4);
  } else if (c->result == nullptr) {
    int32_t size = round4(c->record_length) + 4;
    c->result = sqxbini(step, 1, &size);
    if (c->result == nullptr) return QX_NO_MEMORY;
    c->page_data_size = size;
  }
  if (c->input != nullptr) {
    sqxbwrt(c->input);
    c->input_page = sqxbr1(c->input);
    c->input_offset = 4;
    if (c->input_page == nullptr) {
      xpmlog(698);
      return QX_INTERNAL;
    }
  } else if (c->input_file != nullptr && c->source_step == nullptr && c->direct == nullptr) {
    if (sqlxver(xcpoint(c->input_file, qen::kXcStart)) != 0) return QX_ERROR;
  }
  c->slot_length = round4(c->record_length);
  c->spare = c->slot_length - c->record_length;
  if (sqlr2bg(gcb, c->slot_length, c->page_data_size) != 0) return QX_ERROR;
  c->slots_per_page = (c->page_data_size - 4) / c->slot_length;
  if (c->slots_per_page <= 0) {
    xebugm(727);
    return QX_INTERNAL;
  }
  c->current_page = nullptr;
  if (!defer) {
    const int32_t rc = open_result(step, c);
    if (rc != 0) return rc;
  }
  c->slot_offset = 4;
  c->slot_index = -1;
  c->delivered = 0;
  c->end_flag = 0;
  c->stored = 0;

  const bool counted = c->source_step == nullptr && c->direct == nullptr;
  if (counted && (c->input != nullptr || c->input_file != nullptr) && c->input_count <= 1) {
    if (c->input_count <= 0) {
      free_input(c);
      return finish(step, c);
    }
    return copy_single(step, c);
  }

  sort_run run{};
  run.c = c;
  run.gcb = gcb;
  run.step = step;
  run.nodup = (c->host_word & SQXZ_NODUP) != 0;
  const int64_t result = run_host_sort(step, c, &run);
  if (run.pool != nullptr) xmpoold(run.pool);
  return result;
}

int32_t sqxgsor(sqxzsrt* c, void** record) {
  if (c->end_flag || c->current_page == nullptr) return QX_EOF;
  c->slot_offset += c->slot_length;
  ++c->slot_index;
  if (c->slot_index >= static_cast<int32_t>(page_count(c->current_page))) {
    if (c->delivered >= c->stored) {
      c->end_flag = 1;
      return QX_EOF;
    }
    c->current_page = sqxbrnx(c->result);
    if (c->current_page == nullptr) {
      xpmlog(728);
      return QX_ERROR;
    }
    c->slot_offset = 4;
    c->slot_index = 0;
  }
  *record = static_cast<char*>(c->current_page) + c->slot_offset;
  ++c->delivered;
  return 0;
}

void sqxznot(const sqxzsrt* c, sqxz_position* p) {
  p->page = c->result != nullptr ? sqxbnot(c->result) : 0;
  p->slot_offset = c->slot_offset;
  p->slot_index = c->slot_index;
  p->end_flag = c->end_flag;
  p->delivered = c->delivered;
}

int32_t sqxzpnt(sqxzsrt* c, const sqxz_position* p) {
  if (c->result == nullptr) return QX_ERROR;
  if (p->page > 0) {
    c->current_page = sqxbpnt(c->result, p->page);
    if (c->current_page == nullptr) {
      xpmlog(728);
      return QX_ERROR;
    }
  }
  c->slot_offset = p->slot_offset;
  c->slot_index = p->slot_index;
  c->end_flag = p->end_flag;
  c->delivered = p->delivered;
  return 0;
}

int32_t sqxzspf(SQLGCB*, sqxzsrt* c) {
  if (c != nullptr && c->result != nullptr) sqxbtrm(c->result);
  if (c != nullptr) {
    c->result = nullptr;
    c->current_page = nullptr;
  }
  return 0;
}
