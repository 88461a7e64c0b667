// The hash join (JOIN steps planned as hash joins; inner joins only): one input, the
// right one unless the planner names the left, is the build side, read whole into an
// open-addressed table of a fixed prime number of slots whose memory and geometry the
// planner hands over; the other input is the probe side. A probe row's keys are hashed
// the way the build rows' were, the table is walked by double hashing from the hash,
// and every build row of the same hash is a candidate: equality is never decided by the
// hash, each candidate pair goes through ON and WHERE.
// Rows that do not fit are handled in two ways at once. The hash decides a partition:
// the planner's page model makes some partitions resident (held in the table) and
// spills the others, whose build and probe rows go, with their hashes, to paged buffers
// (sqxjhsh_part.cpp) that are joined pair by pair once both inputs are read, each chunk
// of a table's capacity of build rows against the whole probe partition. When the
// resident partitions outgrow the table's capacity, each full table is written as an
// image to a utility spill file and the table starts again empty; the resident probe
// rows are then kept in a paged stash and probed against every image in turn. Either
// way each pair is produced once. The magic set (sqxjhsh_magic.cpp) collects the
// distinct values of one character key while the build side is read and hands them to a
// table-scan probe input as an IN list, reopening the scan before the probe pass.
#include "operators/sqxjhsh.h"

#include <cstring>
#include <vector>

#include "driver/sqxbuf.h"
#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "driver/sqzmem.h"
#include "host/abi/m000_kernel.h"
#include "host/abi/m039_utilfile.h"
#include "operators/sqxjhsh_key.h"
#include "operators/sqxjhsh_magic.h"
#include "operators/sqxjhsh_part.h"
#include "operators/sqxjoin_rows.h"
#include "operators/sqxsrc.h"
#include "operators/sqxop.h"
#include "records/hash_join_params.h"
#include "records/join_keys.h"
#include "records/sql_node.h"
#include "records/value_cell.h"

namespace {

// The probe rows kept while the table images are replayed: pages of a u32 count, then
// entries of u32 hash, u32 step and the probe row.
constexpr int32_t kStashHead = 4;

struct probe_stash {
  paged_buffer* buffer;
  char* page;
  int32_t entry_size;
  int32_t per_page;
  int32_t in_page;       // entries written to, or read from, the current page
  int32_t pages;         // pages written
  int32_t entries;       // entries written
  int32_t pages_read;
};

// The last slot used for a hash, so that a run of build rows of one hash goes on where
// the previous one stopped.
struct cache_node {
  uint32_t hash;
  int32_t last_slot;
  int32_t step;
  uint32_t stamp;
  cache_node* next;
  // Stamp order: every stamp is the newest, so the least recently stamped node is the
  // oldest end of this list and is found without looking at the others.
  cache_node* older;
  cache_node* newer;
};
constexpr int32_t kCacheNodes = 128;
constexpr int32_t kCacheBuckets = 97;

struct key_column {
  int32_t offset;
  int32_t length;
  int32_t numeric;
};

struct hash_key {
  key_column probe;      // in the left row
  key_column build;      // in the right row
  int32_t width;         // bytes in the key buffer
  int32_t convert;       // 1: the numeric columns differ in length, the double is hashed
};

// A stretch of a probe row that rules the row out: a positive length must be blanks, a
// negative one is a number that must not be missing.
struct disqualifier {
  int32_t offset;
  int32_t length;
};

// Phases of get_next. PH_STASH reads the next stash entry against a table image read
// back; PH_PAIRS chooses the next spilled partition pair, PH_CHUNK loads its next chunk
// of build entries and PH_PART_PROBE reads the next entry of its probe partition.
enum : uint32_t {
  PH_OPENING = 9, PH_READY = 2, PH_BUILD = 7, PH_PROBE = 8, PH_EMIT = 5, PH_EMIT_STASH = 6, PH_STASH = 12,
  PH_PAIRS = 10, PH_EMIT_PART = 11, PH_CHUNK = 13, PH_PART_PROBE = 14,
};

struct hash_join_state {
  uint32_t phase;
  int32_t rewind_before_write;
  sql_node* probe;       // the probe input (the left one unless the build side is)
  sql_node* build;
  int32_t probe_slot;    // QX_ROW_LEFT or QX_ROW_RIGHT
  int32_t build_slot;
  void* probe_row;       // the inputs' own produced rows
  void* build_row;
  int32_t ansi;
  char* table;
  hash_slot_header* headers;
  int32_t stride;
  int32_t table_bytes;
  int32_t slots;
  int32_t capacity;
  unsigned char* key_buffer;
  int32_t key_bytes;     // key words x 4
  hash_key* keys;
  int32_t key_count;
  disqualifier* disq;
  int32_t disq_count;
  int32_t probe_bytes;
  int32_t build_bytes;
  void* spill;           // utility file of table images
  int32_t spilled;
  int32_t images;        // images written in this run
  int32_t images_read;
  int32_t rows_in_table;
  int32_t rows_put;
  char** candidates;
  int32_t candidate_count;
  int32_t next_candidate;
  uint32_t last_hash;
  int32_t candidates_valid;
  probe_stash* stash;
  int32_t stash_mode;
  uint32_t clock;
  cache_node pool[kCacheNodes];
  cache_node* heads[kCacheBuckets];
  int32_t nodes_in_use;
  cache_node* oldest_stamp;
  cache_node* newest_stamp;
  // The page model's partitions: P of them, the first B resident, M spilled.
  int32_t partitions;
  int32_t resident;
  int32_t spilled_parts;
  uint32_t resident_mask;
  partition_set probe_parts;
  partition_set build_parts;
  // Per spilled partition: 1 when its buffers could not have pages under the budget, so
  // that its rows are held in the table after all.
  uint8_t* kept;
  int32_t current_partition;
  magic_set magic;
};

hash_join_state* state_of(sql_node* node) { return static_cast<hash_join_state*>(qx_step(node)->op_state); }

key_column column_of(sql_node* leaf) {
  const leaf_sym* s = as_sym(leaf);
  return {s->offset, s->length, s->type_code == 1 ? 1 : 0};
}

// A stored number, widened to a double when it is kept in fewer than 8 bytes.
double number_at(const char* p, int32_t length) {
  double d = 0;
  if (length >= 8) std::memcpy(&d, p, sizeof d);
  else wzrftrc(p, length, &d);
  return d;
}

// The hash of a row from its key columns (`probe`: the left row's, else the right's):
// the keys packed into the key buffer and hashed by `xform_key`. Zero of either sign
// packs as zero bytes; a number whose columns differ in length packs as its double.
uint32_t build_hash_key(hash_join_state* s, const char* row, bool probe) {
  unsigned char* out = s->key_buffer;
  for (int32_t k = 0; k < s->key_count; ++k) {
    const hash_key& key = s->keys[k];
    const key_column& c = probe ? key.probe : key.build;
    const char* p = row + c.offset;
    if (key.build.numeric) {
      const double d = number_at(p, c.length);
      if (!is_missing(d) && d == 0) std::memset(out, 0, static_cast<size_t>(key.width));
      else if (key.convert) std::memcpy(out, &d, sizeof d);
      else std::memcpy(out, p, static_cast<size_t>(key.width));
    } else {
      std::memcpy(out, p, static_cast<size_t>(key.width));
    }
    out += key.width;
  }
  return xform_key(s->key_buffer, s->key_bytes);
}

int32_t step_of(const hash_join_state* s, uint32_t h) {
  const auto n = static_cast<uint32_t>(s->slots);
  const auto step = static_cast<int32_t>((h / n) % n);
  return step == 0 ? 1 : step;
}

int32_t advance_slot(const hash_join_state* s, int32_t slot, int32_t step) {
  slot += step;
  return slot >= s->slots ? slot - s->slots : slot;
}

// The spilled partition of hash h, or -1 when its rows are held in the table.
int32_t spilled_partition(const hash_join_state* s, uint32_t h) {
  if (s->spilled_parts == 0) return -1;
  const uint32_t p = h % static_cast<uint32_t>(s->partitions);
  if ((s->resident_mask & (1u << (p % 32))) != 0) return -1;
  const int32_t i = static_cast<int32_t>(p) - s->resident;
  return s->kept[i] != 0 ? -1 : i;
}

void empty_cache(hash_join_state* s) {
  std::memset(s->pool, 0, sizeof s->pool);
  std::memset(s->heads, 0, sizeof s->heads);
  s->nodes_in_use = 0;
  s->oldest_stamp = s->newest_stamp = nullptr;
  s->clock = 0;
}

// A node takes the next stamp and moves to the newest end of the stamp order.
void stamp_node(hash_join_state* s, cache_node* node, bool linked) {
  if (linked && node != s->newest_stamp) {
    (node->older != nullptr ? node->older->newer : s->oldest_stamp) = node->newer;
    node->newer->older = node->older;
    linked = false;
  }
  if (!linked) {
    node->older = s->newest_stamp;
    node->newer = nullptr;
    (s->newest_stamp != nullptr ? s->newest_stamp->newer : s->oldest_stamp) = node;
    s->newest_stamp = node;
  }
  node->stamp = s->clock++;
}

void empty_table(hash_join_state* s) {
  std::memset(s->table, 0, static_cast<size_t>(s->table_bytes));
  s->rows_in_table = 0;
  s->candidates_valid = 0;
  empty_cache(s);
}

// The slot a build row of hash h goes into, through the last-slot cache.
int32_t free_slot(hash_join_state* s, uint32_t h) {
  cache_node** head = &s->heads[h % kCacheBuckets];
  cache_node* node = *head;
  while (node != nullptr && node->hash != h) node = node->next;
  int32_t slot;
  if (node != nullptr) {
    slot = advance_slot(s, node->last_slot, node->step);
    stamp_node(s, node, true);
  } else {
    slot = static_cast<int32_t>(h % static_cast<uint32_t>(s->slots));
    const int32_t step = step_of(s, h);
    bool linked = false;
    if (s->nodes_in_use < kCacheNodes) {
      node = &s->pool[s->nodes_in_use++];
    } else {
      // The least recently stamped node is reused: unlinked from its bucket.
      node = s->oldest_stamp;
      cache_node** link = &s->heads[node->hash % kCacheBuckets];
      while (*link != node) link = &(*link)->next;
      *link = node->next;
      linked = true;
    }
    node->hash = h;
    node->step = step;
    stamp_node(s, node, linked);
    node->next = *head;
    *head = node;
  }
  while (s->headers[slot].used != 0) slot = advance_slot(s, slot, node->step);
  node->last_slot = slot;
  return slot;
}

// Writes the whole table as one image to the spill file and empties it.
int32_t flush_hash_aux(QxSt* step, hash_join_state* s) {
  if (s->spill == nullptr) {
    // A failure to open is reported by the open itself.
    if (sqxcopn(step->gcb, &s->spill) == 0) return QX_ERROR;
  }
  if (s->rewind_before_write) {
    if (int32_t rc = xcpoint(s->spill, qen::kXcStart); rc != 0) return sqlxver(rc), QX_ERROR;
    s->rewind_before_write = 0;
  }
  if (int32_t rc = xcwrite(s->spill, s->table, s->table_bytes); rc != 0) return xpmlog(589), QX_ERROR;
  s->spilled = 1;
  ++s->images;
  empty_table(s);
  return 0;
}

// One build row of hash h into the table (a full table is written out first).
int32_t put_in_table(QxSt* step, hash_join_state* s, const char* row, uint32_t h) {
  if (s->rows_in_table >= s->capacity)
    if (int32_t r = flush_hash_aux(step, s); r != 0) return r;
  const int32_t slot = free_slot(s, h);
  std::memcpy(s->table + static_cast<int64_t>(slot) * s->stride, row, static_cast<size_t>(s->build_bytes));
  s->headers[slot].used = 1;
  s->headers[slot].hash = h;
  ++s->rows_in_table;
  ++s->rows_put;
  return 0;
}

// The buffers of spilled partition i are made with its first build row, the probe
// side's too, while the page budget can give both and still a page for the stash;
// otherwise the partition is kept in the table. 0 or a result that passes up.
int32_t open_partition(QxSt* step, hash_join_state* s, int32_t i) {
  const int32_t available = sqxmavl(step->gcb);
  if (available >= 0 && available < 2 + (s->stash == nullptr ? 1 : 0)) {
    s->kept[i] = 1;
    return 0;
  }
  if (int32_t r = part_open(step, &s->build_parts, i); r != 0) return r;
  return part_open(step, &s->probe_parts, i);
}

// One row of the build input: into its spilled partition, or into the table.
int32_t put_inner_rec(QxSt* step, hash_join_state* s, const char* row) {
  const uint32_t h = build_hash_key(s, row, false);
  if (int32_t r = magic_collect(step->gcb, &s->magic, row); r != 0) return r;
  int32_t i = spilled_partition(s, h);
  if (i >= 0 && !part_exists(&s->build_parts, i)) {
    if (int32_t r = open_partition(step, s, i); r != 0) return r;
    i = spilled_partition(s, h);
  }
  if (i >= 0) return part_put(step, &s->build_parts, i, h, row);
  return put_in_table(step, s, row, h);
}

bool disq_o_r_aux(const hash_join_state* s, const char* row) {
  for (int32_t i = 0; i < s->disq_count; ++i) {
    const disqualifier& d = s->disq[i];
    const char* p = row + d.offset;
    if (d.length > 0) {
      for (int32_t j = 0; j < d.length; ++j)
        if (p[j] != ' ') return true;
    } else if (is_missing(number_at(p, -d.length))) {
      return true;
    }
  }
  return false;
}

// The build rows of hash h on the double-hashing walk from its start slot.
int32_t f_all_matches(hash_join_state* s, uint32_t h, int32_t step) {
  if (s->candidates_valid && h == s->last_hash) return s->candidate_count;
  s->candidate_count = 0;
  const int32_t start = static_cast<int32_t>(h % static_cast<uint32_t>(s->slots));
  int32_t stop = start - step;
  if (stop < 0) stop += s->slots;
  for (int32_t slot = start; s->headers[slot].used != 0; slot = advance_slot(s, slot, step)) {
    if (s->headers[slot].hash == h && s->candidate_count < s->capacity)
      s->candidates[s->candidate_count++] = s->table + static_cast<int64_t>(slot) * s->stride;
    if (slot == stop) break;
  }
  s->candidates_valid = 1;
  s->last_hash = h;
  return s->candidate_count;
}

int32_t stash_page(probe_stash* t, bool first) {
  if (!first) sqxbwrt(t->buffer);
  t->page = static_cast<char*>(first ? sqxbw1(t->buffer, 1) : sqxbwnx(t->buffer));
  if (t->page == nullptr) return xpmlog(589), QX_ERROR;
  *sqxj_page_count(t->page) = 0;
  t->in_page = 0;
  ++t->pages;
  return 0;
}

// Keeps a probe row with its hash and step for the replay of the table images.
int32_t stash_o_r(QxSt* step, hash_join_state* s, const char* row, uint32_t h, int32_t walk_step) {
  probe_stash* t = s->stash;
  if (t == nullptr) {
    t = static_cast<probe_stash*>(sqlmem(step->gcb, static_cast<int32_t>(sizeof(probe_stash)), 2));
    t->entry_size = (s->probe_bytes + 8 + 3) / 4 * 4;
    int32_t room = t->entry_size + kStashHead;
    t->buffer = sqxbini(step, 1, &room);
    if (t->buffer == nullptr) return QX_NO_MEMORY;
    if (sqlr2bg(step->gcb, t->entry_size + kStashHead, room) != 0) return QX_ERROR;
    t->per_page = (room - kStashHead) / t->entry_size;
    s->stash = t;
  }
  if (t->page == nullptr || t->entries == 0) {
    t->pages = 0;
    if (int32_t r = stash_page(t, true); r != 0) return r;
  } else if (t->in_page == t->per_page) {
    if (int32_t r = stash_page(t, false); r != 0) return r;
  }
  char* e = t->page + kStashHead + static_cast<int64_t>(t->in_page) * t->entry_size;
  std::memcpy(e, &h, 4);
  std::memcpy(e + 4, &walk_step, 4);
  std::memcpy(e + 8, row, static_cast<size_t>(s->probe_bytes));
  ++t->in_page;
  ++*sqxj_page_count(t->page);
  ++t->entries;
  return 0;
}

// Probes with the probe row in hand: the candidate count. A row of a spilled partition
// goes to its probe partition when the build partition holds rows (else it can meet
// nothing); a resident one is stashed first when the table images will be replayed.
int32_t put_outer_rec(QxSt* step, hash_join_state* s, const char* row) {
  s->next_candidate = 0;
  if (s->disq != nullptr && disq_o_r_aux(s, row)) return 0;
  const uint32_t h = build_hash_key(s, row, true);
  if (const int32_t i = spilled_partition(s, h); i >= 0) {
    if (part_rows(&s->build_parts, i) == 0) return 0;
    return part_put(step, &s->probe_parts, i, h, row);
  }
  if (s->rows_put == 0) return 0;
  const int32_t walk_step = step_of(s, h);
  if (s->spilled && s->stash_mode)
    if (int32_t r = stash_o_r(step, s, row, h, walk_step); r != 0) return r;
  return f_all_matches(s, h, walk_step);
}

// The candidates of the current probe row from the next one on: a produced row, or
// QX_FALSE when none qualifies.
int32_t emit(sql_node* node, hash_join_state* s, int32_t status) {
  QxSt* step = qx_step(node);
  QxSt* build = qx_step(s->build);
  int32_t unused = 0;
  while (s->next_candidate < s->candidate_count) {
    char* row = s->candidates[s->next_candidate++];
    build->produced_row = row;
    step->rows[s->build_slot] = row;
    const int32_t r = sqxj_produce(node, 0, 0, 0, &unused, true, status);
    if (r != QX_FALSE) return r;
  }
  return QX_FALSE;
}

void restore_rows(sql_node* node, hash_join_state* s) {
  QxSt* step = qx_step(node);
  qx_step(s->probe)->produced_row = s->probe_row;
  qx_step(s->build)->produced_row = s->build_row;
  step->rows[s->probe_slot] = s->probe_row;
  step->rows[s->build_slot] = s->build_row;
}

// Reads the whole build input into the table.
int32_t build(sql_node* node, hash_join_state* s) {
  QxSt* step = qx_step(node);
  for (;;) {
    const int32_t r = sqx_get_next(s->build, 0);
    if (r == QX_EOF) break;
    if (qx_passes_up(r)) return r;
    if (int32_t f = put_inner_rec(step, s, static_cast<const char*>(s->build_row)); f != 0) return f;
  }
  part_finish(&s->build_parts);
  bool partitioned = false;
  for (int32_t i = 0; i < s->spilled_parts && !partitioned; ++i) partitioned = part_rows(&s->build_parts, i) > 0;
  if (s->rows_put == 0 && !partitioned) return QX_EOF;
  if (s->spilled && s->rows_in_table != 0)
    if (int32_t f = flush_hash_aux(step, s); f != 0) return f;
  if (s->spilled) {
    if (int32_t rc = xcpoint(s->spill, qen::kXcStart); rc != 0) return sqlxver(rc), QX_ERROR;
    s->images_read = 0;
  }
  s->stash_mode = 1;
  s->candidates_valid = 0;
  return 0;
}

// The next table image read back into the table, the stash set to be read from its
// first entry: 0, or QX_EOF when every image has been replayed.
int32_t next_image(hash_join_state* s) {
  probe_stash* t = s->stash;
  if (!s->spilled || t == nullptr || t->entries == 0 || s->images_read == s->images) return QX_EOF;
  if (int32_t rc = xcread(s->spill, s->table, s->table_bytes); rc != 0) return sqlxver(rc), QX_ERROR;
  ++s->images_read;
  s->candidates_valid = 0;
  t->page = nullptr;
  t->pages_read = 0;
  return 0;
}

// The next stash entry probed against the table image, its candidate count in `*found`:
// 0, QX_EOF at the end of the stash, or an error.
int32_t next_stash_entry(sql_node* node, hash_join_state* s, int32_t* found) {
  QxSt* step = qx_step(node);
  probe_stash* t = s->stash;
  if (t->page == nullptr || t->in_page == static_cast<int32_t>(*sqxj_page_count(t->page))) {
    if (t->pages_read == t->pages) return QX_EOF;
    t->page = static_cast<char*>(t->pages_read == 0 ? sqxbr1(t->buffer) : sqxbrnx(t->buffer));
    if (t->page == nullptr) {
      xebug("SQL detected an internal inconsistency: the hash join could not read its stash.");
      return QX_ERROR;
    }
    ++t->pages_read;
    t->in_page = 0;
  }
  char* e = t->page + kStashHead + static_cast<int64_t>(t->in_page++) * t->entry_size;
  uint32_t h;
  int32_t walk_step;
  std::memcpy(&h, e, 4);
  std::memcpy(&walk_step, e + 4, 4);
  step->rows[s->probe_slot] = e + 8;
  qx_step(s->probe)->produced_row = e + 8;
  s->next_candidate = 0;
  *found = f_all_matches(s, h, walk_step);
  return 0;
}

// Closes the probe pass: the probe partitions and the stash are finished for reading,
// then the images replayed.
int32_t end_probe_pass(hash_join_state* s) {
  s->stash_mode = 0;
  part_finish(&s->probe_parts);
  if (s->stash != nullptr && s->stash->entries != 0) {
    sqxbwrt(s->stash->buffer);
    sqxbwfn(s->stash->buffer);
  }
  return next_image(s);
}

// The build is complete: the probe scan is reopened with the IN list of the collected
// key values and its first row read again. 0 with a probe row in hand, QX_EOF when the
// scan has none, or a stop or error result.
int32_t apply_magic(hash_join_state* s) {
  QxSt* probe = qx_step(s->probe);
  SQLGCB* gcb = probe->gcb;
  if (probe->keyed_access == nullptr) {
    probe->keyed_access = static_cast<qx_keyed_access*>(sqlmem(gcb, static_cast<int32_t>(sizeof(qx_keyed_access)), 2));
    std::memset(probe->keyed_access, 0, sizeof(qx_keyed_access));
  }
  probe->keyed_access->magic_where = do_inClause(gcb, &s->magic);
  int32_t r = sqx_reopen(s->probe, 0);
  if (r != 0) {
    const auto* scan = static_cast<const scan_state*>(probe->op_state);
    const auto masked = [](int32_t code) { return static_cast<uint32_t>(code) & 0x803FFFFFu; };
    if (scan != nullptr && masked(scan->last_code) == masked(qen::ds::kMemberNotAvailable)) {
      // The scan cannot be had again: this run goes on without the list.
      probe->keyed_access->magic_where = nullptr;
      return 0;
    }
    if (qx_passes_up(r)) return r;
  }
  r = sqx_call(s->probe, &qx_methods::attach_magic_set_where, 0);
  if (qx_passes_up(r)) return r;
  r = sqx_get_next(s->probe, 0);
  if (r == QX_EOF || qx_passes_up(r)) return r;
  return 0;
}

// The first spilled partition from the current one on whose build and probe sides both
// hold rows, its build side set to be read from the start: 0, or QX_EOF when none is left.
int32_t next_pair(hash_join_state* s) {
  for (; s->current_partition < s->spilled_parts; ++s->current_partition) {
    const int32_t i = s->current_partition;
    if (part_rows(&s->build_parts, i) > 0 && part_rows(&s->probe_parts, i) > 0) break;
  }
  if (s->current_partition == s->spilled_parts) return QX_EOF;
  s->rows_put = 0;
  s->build_parts.restart = 1;
  return 0;
}

int32_t unreadable_partition() {
  xebug("SQL detected an internal inconsistency: the hash join could not read a partition.");
  return QX_INTERNAL;
}

// The next chunk of up to a table's capacity of the current partition's build entries,
// loaded into the emptied table under their stored hashes: 0, or QX_EOF when the
// partition has no entry left.
int32_t load_chunk(QxSt* step, hash_join_state* s) {
  empty_table(s);
  while (s->rows_in_table < s->capacity) {
    uint32_t h = 0;
    char* row = nullptr;
    const int32_t r = part_next(&s->build_parts, s->current_partition, &h, &row);
    if (r == 1) break;
    if (r != 0) return unreadable_partition();
    if (int32_t f = put_in_table(step, s, row, h); f != 0) return f;
  }
  if (s->rows_in_table == 0) return QX_EOF;
  s->probe_parts.restart = 1;
  return 0;
}

// The next entry of the current probe partition searched in the chunk: 0 with its
// candidate count in `*found`, QX_EOF at the end of the partition.
int32_t next_partition_probe(sql_node* node, hash_join_state* s, int32_t* found) {
  uint32_t h = 0;
  char* row = nullptr;
  const int32_t r = part_next(&s->probe_parts, s->current_partition, &h, &row);
  if (r == 1) return QX_EOF;
  if (r != 0) return unreadable_partition();
  qx_step(node)->rows[s->probe_slot] = row;
  qx_step(s->probe)->produced_row = row;
  s->next_candidate = 0;
  *found = f_all_matches(s, h, step_of(s, h));
  return 0;
}

// Every pair has been produced: the pages of the partitions and the stash go back to the
// statement's page memory at once, so that the steps reading this join's rows (a sort
// above it) can have them; a reopen makes the buffers again on first use.
void release_pages(sql_node* node, hash_join_state* s) {
  restore_rows(node, s);
  part_free(&s->probe_parts);
  part_free(&s->build_parts);
  if (s->stash != nullptr && s->stash->buffer != nullptr) sqxbtrm(s->stash->buffer);
  s->stash = nullptr;
}

int32_t run(sql_node* node, hash_join_state* s, int32_t status) {
  QxSt* step = qx_step(node);
  for (;;) {
    switch (s->phase) {
      case PH_READY: {
        const int32_t r = sqx_get_next(s->probe, 0);
        if (r == QX_EOF || qx_passes_up(r)) return r;
        s->phase = PH_BUILD;
        break;
      }
      case PH_BUILD: {
        if (int32_t r = build(node, s); r != 0) return r;
        if (magic_applies(&s->magic))
          if (int32_t r = apply_magic(s); r != 0) return r;
        const int32_t n = put_outer_rec(step, s, static_cast<const char*>(s->probe_row));
        if (n < 0) return n;
        s->phase = n > 0 ? PH_EMIT : PH_PROBE;
        break;
      }
      case PH_PROBE: {
        const int32_t r = sqx_get_next(s->probe, 0);
        if (r == QX_EOF) {
          const int32_t f = end_probe_pass(s);
          if (f == QX_EOF) s->phase = PH_PAIRS, s->current_partition = 0;
          else if (f != 0) return f;
          else s->phase = PH_STASH;
          break;
        }
        if (qx_passes_up(r)) return r;
        const int32_t n = put_outer_rec(step, s, static_cast<const char*>(s->probe_row));
        if (n < 0) return n;
        if (n > 0) s->phase = PH_EMIT;
        break;
      }
      case PH_STASH: {
        int32_t n = 0;
        const int32_t r = next_stash_entry(node, s, &n);
        if (r == QX_EOF) {
          const int32_t f = next_image(s);
          if (f == QX_EOF) s->phase = PH_PAIRS, s->current_partition = 0;
          else if (f != 0) return f;
          break;
        }
        if (r != 0) return r;
        if (n > 0) s->phase = PH_EMIT_STASH;
        break;
      }
      case PH_PAIRS: {
        if (int32_t r = next_pair(s); r != 0) {
          release_pages(node, s);
          return r;
        }
        s->phase = PH_CHUNK;
        break;
      }
      case PH_CHUNK: {
        const int32_t r = load_chunk(step, s);
        if (r == QX_EOF) ++s->current_partition, s->phase = PH_PAIRS;
        else if (r != 0) return r;
        else s->phase = PH_PART_PROBE;
        break;
      }
      case PH_PART_PROBE: {
        int32_t n = 0;
        const int32_t r = next_partition_probe(node, s, &n);
        if (r == QX_EOF) {
          // The whole probe partition met this chunk: the next chunk, or the next pair
          // when the build partition is used up.
          const bool used_up = s->build_parts.read_total == part_rows(&s->build_parts, s->current_partition);
          if (used_up) ++s->current_partition, s->phase = PH_PAIRS;
          else s->phase = PH_CHUNK;
          break;
        }
        if (r != 0) return r;
        if (n > 0) s->phase = PH_EMIT_PART;
        break;
      }
      case PH_EMIT:
      case PH_EMIT_STASH:
      case PH_EMIT_PART: {
        const int32_t r = emit(node, s, status);
        if (r != QX_FALSE) return r;
        s->phase = s->phase == PH_EMIT ? PH_PROBE : s->phase == PH_EMIT_STASH ? PH_STASH : PH_PART_PROBE;
        break;
      }
      default:
        xebug("SQL detected an internal inconsistency: hash join phase %u.", s->phase);
        return QX_INTERNAL;
    }
  }
}

// Key widths, conversion flags and the disqualifiers of the step's keys.
int32_t setup_keys(QxSt* step, hash_join_state* s) {
  const join_keys* jk = step->keys;
  SQLGCB* gcb = step->gcb;
  s->key_count = jk == nullptr ? 0 : jk->key_count;
  if (s->key_count == 0) {
    xebug("SQL detected an internal inconsistency: a hash join has no keys.");
    return QX_INTERNAL;
  }
  const auto n = s->key_count;
  s->keys = static_cast<hash_key*>(sqlmem(gcb, static_cast<int32_t>(sizeof(hash_key)) * n, 2));
  s->disq = static_cast<disqualifier*>(sqlmem(gcb, static_cast<int32_t>(sizeof(disqualifier)) * (n + 1), 2));
  int32_t total = 0;
  s->disq_count = 0;
  for (int32_t k = 0; k < n; ++k) {
    hash_key& key = s->keys[k];
    // A key's first operand belongs to the left input.
    const int32_t probe_operand = s->probe_slot == QX_ROW_LEFT ? 0 : 1;
    key.probe = column_of(sqwget(jk->conditions[k], probe_operand));
    key.build = column_of(sqwget(jk->conditions[k], 1 - probe_operand));
    if (key.build.numeric) {
      key.convert = key.probe.length != key.build.length ? 1 : 0;
      key.width = key.convert ? 8 : key.build.length;
      if (s->ansi) s->disq[s->disq_count++] = {key.probe.offset, -key.probe.length};
    } else {
      key.width = key.probe.length < key.build.length ? key.probe.length : key.build.length;
      if (key.probe.length > key.build.length)
        s->disq[s->disq_count++] = {key.probe.offset + key.build.length, key.probe.length - key.build.length};
    }
    total += key.width;
  }
  if (s->disq_count == 0) s->disq = nullptr;
  std::vector<magic_candidate> candidates;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t probe_operand = s->probe_slot == QX_ROW_LEFT ? 0 : 1;
    const hash_key& key = s->keys[k];
    candidates.push_back({sqwget(jk->conditions[k], probe_operand), key.build.offset, key.build.length,
                          key.build.numeric ? 0 : 1});
  }
  do_magicSet(step, &s->magic, s->probe, candidates.data(), n);
  s->key_bytes = (total + 3) / 4 * 4;
  s->key_buffer = static_cast<unsigned char*>(sqlmem(gcb, s->key_bytes == 0 ? 4 : s->key_bytes, 2));
  return 0;
}

int32_t free_all(sql_node* node, hash_join_state* s);

int32_t sqxjhsh_open(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  SQLGCB* gcb = step->gcb;
  auto* s = sqx_state<hash_join_state>(node);
  if (int32_t f = free_all(node, s); f != 0) return f;
  std::memset(s, 0, sizeof *s);
  const auto* p = static_cast<const hash_join_params*>(step->method_params);
  if (p == nullptr || p->table == nullptr || p->slots < 2 || p->capacity < 1) {
    xebug("SQL detected an internal inconsistency: a hash join has no table.");
    return QX_INTERNAL;
  }
  int32_t r = sqx_open(qx_right(node), status);
  if (qx_passes_up(r)) return r;
  r = sqx_open(qx_left(node), r);
  if (qx_passes_up(r)) return r;
  s->phase = PH_OPENING;
  const bool build_left = p->build_side == HASH_BUILD_LEFT;
  s->probe = build_left ? qx_right(node) : qx_left(node);
  s->build = build_left ? qx_left(node) : qx_right(node);
  s->probe_slot = build_left ? QX_ROW_RIGHT : QX_ROW_LEFT;
  s->build_slot = build_left ? QX_ROW_LEFT : QX_ROW_RIGHT;
  s->probe_bytes = sqxj_row_bytes(qx_step(s->probe));
  s->build_bytes = sqxj_row_bytes(qx_step(s->build));
  if ((s->build_bytes + 3) / 4 * 4 > p->row_stride) {
    xebug("SQL detected an internal inconsistency: a hash join's build rows do not fit its table.");
    return QX_INTERNAL;
  }
  s->probe_row = sqlmem(gcb, s->probe_bytes, 2);
  s->build_row = sqlmem(gcb, s->build_bytes, 2);
  restore_rows(node, s);
  s->ansi = static_cast<int32_t>(step->join_kind & 0x8);
  s->table = static_cast<char*>(p->table);
  s->headers = static_cast<hash_slot_header*>(p->headers);
  s->stride = p->row_stride;
  s->table_bytes = p->table_bytes;
  s->slots = p->slots;
  s->capacity = p->capacity;
  s->candidates = static_cast<char**>(sqlmem(gcb, static_cast<int32_t>(sizeof(char*)) * s->capacity, 2));
  // Words 8 to 10: P partitions, the first B resident, M spilled.
  s->partitions = p->total_pages;
  s->resident = p->table_pages;
  s->spilled_parts = p->partitions;
  if (s->spilled_parts < 0 || s->resident < 0 || s->partitions != s->resident + s->spilled_parts ||
      (s->spilled_parts > 0 && s->resident == 0)) {
    xebug("SQL detected an internal inconsistency: a hash join's partition counts do not add up.");
    return QX_INTERNAL;
  }
  s->resident_mask = s->resident >= 32 ? 0xFFFFFFFFu : (1u << s->resident) - 1;
  part_setup(step, &s->probe_parts, s->spilled_parts, s->probe_bytes);
  part_setup(step, &s->build_parts, s->spilled_parts, s->build_bytes);
  if (s->spilled_parts > 0) s->kept = static_cast<uint8_t*>(sqlmem(gcb, s->spilled_parts, 2));
  if (int32_t f = setup_keys(step, s); f != 0) return f;
  empty_table(s);
  s->phase = PH_READY;
  return r;
}

int32_t sqxjhsh_reopen(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  step->end_of_data = 0;
  if (hash_join_state* s = state_of(node); s != nullptr && s->table != nullptr) {
    s->rewind_before_write = 1;
    s->spilled = 0;
    s->images = s->images_read = 0;
    empty_table(s);
    s->rows_put = 0;
    s->next_candidate = s->candidate_count = 0;
    s->stash_mode = 0;
    if (probe_stash* t = s->stash) {
      t->page = nullptr;
      t->entries = t->pages = t->pages_read = t->in_page = 0;
    }
    part_restart_writing(&s->probe_parts);
    part_restart_writing(&s->build_parts);
    s->current_partition = 0;
    restore_rows(node, s);
    // The list of the last run goes; the next build collects again.
    QxSt* probe = qx_step(s->probe);
    const bool attached = s->magic.tree != nullptr && probe->keyed_access != nullptr;
    if (attached) probe->keyed_access->magic_where = nullptr;
    if (magic_reset(step->gcb, &s->magic) != 0) return QX_ERROR;
    if (attached) {
      const int32_t a = sqx_call(s->probe, &qx_methods::attach_magic_set_where, status);
      if (qx_passes_up(a)) return a;
      status = a;
    }
    s->phase = PH_READY;
  }
  const int32_t r = sqx_reopen(qx_right(node), status);
  if (qx_passes_up(r)) return r;
  return sqx_reopen(qx_left(node), r);
}

int32_t sqxjhsh_get_next(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  hash_join_state* s = state_of(node);
  if (s == nullptr || s->table == nullptr) {
    xebug("SQL detected an internal inconsistency: a hash join was read before it was opened.");
    return QX_INTERNAL;
  }
  if (step->end_of_data) return QX_EOF;
  const int32_t r = run(node, s, status);
  if (r == QX_EOF) step->end_of_data = 1;
  return r;
}

int32_t sqxjhsh_close(sql_node* node, int32_t status) {
  const int32_t r = sqx_close(qx_right(node), status);
  if (qx_passes_up(r)) return r;
  return sqx_close(qx_left(node), r);
}

// Releases the stash and the spill file; the table memory goes with the statement pool.
int32_t free_all(sql_node* node, hash_join_state* s) {
  int32_t r = 0;
  if (s->table != nullptr) release_pages(node, s);
  if (s->spill != nullptr && sqxcclo(qx_step(node)->gcb, &s->spill, qen::kXcDelete) == 0) r = QX_ERROR;
  if (s->magic.tree != nullptr && s->probe != nullptr && qx_step(s->probe)->keyed_access != nullptr)
    qx_step(s->probe)->keyed_access->magic_where = nullptr;
  if (magic_end(qx_step(node)->gcb, &s->magic) != 0) r = QX_ERROR;
  s->spill = nullptr;
  s->table = nullptr;
  return r;
}

int32_t sqxjhsh_term(sql_node* node, int32_t status) {
  hash_join_state* s = state_of(node);
  if (s == nullptr) return status;
  const int32_t r = free_all(node, s);
  return r != 0 ? r : status;
}

}  // namespace

void sqxjhsh(sql_node* node) {
  qx_methods& m = qx_step(node)->m;
  m.init = &sqxj_init;
  m.open = &sqxjhsh_open;
  m.reopen = &sqxjhsh_reopen;
  m.get_next = &sqxjhsh_get_next;
  m.close = &sqxjhsh_close;
  m.term = &sqxjhsh_term;
}
