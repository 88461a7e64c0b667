// The pass-through row source (EXTR steps): delivers the rows of a query that an external
// database runs for the host's explicit pass-through, fetched straight into the step's
// produced row. Each produced column of an external (or carried-up external) column is
// bound to its result column; a result column wanted twice is copied after each fetch,
// one nobody wants is fetched into a scratch buffer. The input-row limit and the
// pass-through fetch limit (host option 4308) end the rows early.
#include <cinttypes>
#include <cstring>
#include <algorithm>

#include "driver/sqxdrv.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m281_passthru.h"
#include "operators/sqxop.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"

namespace {

using qen::passthru::column;
using qen::passthru::statement;

// Both offsets count from the start of the produced row: a repeat takes its bytes from the place
// where the first use of the same result column was fetched, not from the database.
struct copy_entry {
  int32_t from;
  int32_t to;
  int32_t length;
};

struct pad_entry {
  int32_t offset;       // the produced column's place
  int32_t from;         // the result column's length: blanks from here
  int32_t to;           // the produced column's length
};

struct extr_state {
  statement* stmt;
  copy_entry* copies;   // statement pool, one entry per produced column at most
  int32_t copy_count;
  pad_entry* pads;
  int32_t pad_count;
  limit_counter input_rows;
  int64_t rows_fetched;
  int64_t fetch_limit;  // negative: none
  // The row the columns' fetch addresses point into; get_next binds again when produced_row
  // differs from it.
  void* bound_row;
  char* scratch;
  uint8_t truncation_seen;
};

extr_state* state_of(sql_node* node) { return static_cast<extr_state*>(qx_step(node)->op_state); }

// Null when operand 1 is absent or not an NK_EXTL node; init and open both turn that into
// QX_INTERNAL.
statement* statement_of(sql_node* node) {
  sql_node* leaf = sqwget(node, 1);
  if (leaf == nullptr || leaf->kind != NK_EXTL) return nullptr;
  return static_cast<statement*>(leaf->extra);
}

// The result column behind a produced column, or null.
column* result_column(statement* s, sql_symbol* sym) {
  // An SYMK_M symbol is replaced by the one it stands for, so a carried-up column finds the same
  // result column as a direct reference. The owner test keeps out columns of other pass-through
  // statements.
  if (sym != nullptr && sym->kind == SYMK_M) sym = stood_for(sym);
  if (sym == nullptr || sym->kind != SYMK_E || sym->owner != s) return nullptr;
  // The match is by descriptor address, not by name, so result columns that share a name stay
  // distinct.
  for (int32_t i = 0; i < s->column_count; ++i)
    if (&s->columns[i].desc == sym->word1) return &s->columns[i];
  return nullptr;
}

int32_t sqxextr_init(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  sqxdst(step);
  if (node->count > 12) {
    xpmlog(769);
    return QX_ERROR;
  }
  for (int32_t i = 2; i <= 10; ++i)
    if (sqwget(node, i) != nullptr) {
      xpmlog(769);
      return QX_ERROR;
    }
  if (statement_of(node) == nullptr) {
    xpmlog(653);
    return QX_INTERNAL;
  }
  return status;
}

int32_t sqxextr_open(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  SQLGCB* gcb = qx_gcb(node);
  auto* s = sqx_state<extr_state>(node);
  s->stmt = statement_of(node);
  if (s->stmt == nullptr) {
    xpmlog(653);
    return QX_INTERNAL;
  }
  if ((gcb->opts.debug_bits & 0x2000) != 0) xpsnlog(nullptr, "NOTE: sqpextr %p is stmt %p", static_cast<void*>(s), s->stmt->identifier);
  // At least one entry, so a step that produces no columns still asks for a nonzero size.
  const int32_t n = std::max(step->produced_count, 1);
  s->copies = static_cast<copy_entry*>(sqlmem(gcb, static_cast<int32_t>(sizeof(copy_entry)) * n, 2));
  s->pads = static_cast<pad_entry*>(sqlmem(gcb, static_cast<int32_t>(sizeof(pad_entry)) * n, 2));
  s->copy_count = s->pad_count = 0;
  statement* st = s->stmt;
  // The columns belong to the statement, so every mark is reset first: the next loop reads it to
  // tell a column's first use from a repeat.
  for (int32_t i = 0; i < st->column_count; ++i) st->columns[i].produced_offset = qen::passthru::kProducedUnbound;
  for (int32_t i = 0; i < step->produced_count; ++i) {
    const step_column& p = step->produced[i];
    column* c = result_column(st, p.symbol);
    // Not a column of this statement: the fetch gets no address for it.
    if (c == nullptr) continue;
    if (c->produced_offset == qen::passthru::kProducedUnbound) {
      c->produced_offset = p.offset;
      // A result column of length 5 under a produced column of length 8 gives a pad from 5 to 8,
      // which blanks bytes 5, 6 and 7.
      if (c->type == 2 && c->length < p.length) s->pads[s->pad_count++] = {p.offset, c->length, p.length};
    } else {
      // Type 2 copies the shorter of the two lengths, so 10 bytes wanted as 6 copy 6; any other
      // type copies 8.
      s->copies[s->copy_count++] = {c->produced_offset, p.offset, c->type == 2 ? std::min<int32_t>(c->length, p.length) : 8};
    }
  }
  // All unwanted columns share one buffer, as their values are never read, so it takes the largest
  // need. Lengths 8 and 20, the latter with the low flag bit set, give 21.
  int32_t scratch = 8;
  for (int32_t i = 0; i < st->column_count; ++i) {
    const column& c = st->columns[i];
    if (c.produced_offset != qen::passthru::kProducedUnbound) continue;
    scratch = std::max(scratch, c.length + ((c.flag_byte & 0x1) ? 1 : 0));
  }
  s->scratch = static_cast<char*>(sqlmem(gcb, scratch, 2));
  int64_t limit = -1;
  // A failed lookup, zero or a negative value all mean no limit.
  if (xyrn6gf(4308, &limit) < 0 || limit <= 0) limit = -1;
  s->fetch_limit = limit;
  return status;
}

void bind(extr_state* s, QxSt* step) {
  char* row = static_cast<char*>(step->produced_row);
  statement* st = s->stmt;
  // The clearing must precede the blanks below, or it would wipe them. Both happen once per
  // binding, not per row, so the blank tails last only while the fetch writes no more than a
  // column's own length.
  std::memset(row, 0, static_cast<size_t>(step->row_length));
  for (int32_t i = 0; i < st->column_count; ++i) {
    column& c = st->columns[i];
    c.fetch_address = c.produced_offset == qen::passthru::kProducedUnbound ? s->scratch : row + c.produced_offset;
  }
  for (int32_t i = 0; i < s->pad_count; ++i)
    std::memset(row + s->pads[i].offset + s->pads[i].from, ' ', static_cast<size_t>(s->pads[i].to - s->pads[i].from));
  s->bound_row = row;
}

int32_t sqxextr_get_next(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  SQLGCB* gcb = qx_gcb(node);
  extr_state* s = state_of(node);
  if (step->end_of_data) return QX_EOF;
  // With a limit of 100, the call after the hundredth row ends here without asking the database.
  // Unlike the input limit, this end logs no message.
  if (s->fetch_limit >= 0 && s->rows_fetched >= s->fetch_limit) {
    step->end_of_data = 1;
    return QX_EOF;
  }
  if (sqx_row_limit(gcb, QX_INPUT_LIMIT, &s->input_rows) != 0) {
    gcb->status_flags |= SQ_NOTE;
    if ((gcb->opts.option_bits & OPT_NO_LOOP_NOTE) == 0) {
      char name[40] = {};
      std::memcpy(name, s->stmt->connection_name, static_cast<size_t>(s->stmt->connection_name_length));
      xpmlog(553, static_cast<long long>(s->rows_fetched), name);
    }
    step->end_of_data = 1;
    return QX_EOF;
  }
  if (step->produced_row == nullptr) return QX_INTERNAL;
  // The flag also goes to the fetch, telling it that the column addresses have been set anew.
  const int32_t changed = s->bound_row != step->produced_row ? 1 : 0;
  if (changed) bind(s, step);
  statement* st = s->stmt;
  st->result_words[0] = st->result_words[1] = 0;
  int32_t rc = st->fetch(st, changed);
  // Only the low 22 bits are compared, so the sign is tested separately: a negative code with the
  // same low bits is not taken for the end and goes on to the tests below.
  if ((rc & 0x3FFFFF) == qen::passthru::kFetchEnd && rc > 0) {
    sqpmacr(gcb, st, 1);
    if ((gcb->opts.debug_bits & 0x2000) != 0) xpsnlog(nullptr, "NOTE: sqpextr %p gets EOF.", static_cast<void*>(s));
    step->end_of_data = 1;
    return QX_EOF;
  }
  // This mask keeps the sign bit as well as the low 22 bits, so a code of the opposite sign does
  // not match.
  if ((static_cast<uint32_t>(rc) & 0x803FFFFFu) == static_cast<uint32_t>(qen::passthru::kFetchTruncated)) {
    for (int32_t i = 0; i < st->column_count; ++i) {
      column& c = st->columns[i];
      if (!c.truncated) continue;
      // Cleared for every cut column, wanted or not, so that the next row is judged afresh. A cut
      // in the scratch buffer is not counted, since nobody sees that value.
      c.truncated = 0;
      if (c.produced_offset == qen::passthru::kProducedUnbound) continue;
      ++c.truncation_count;
      s->truncation_seen = 49;
    }
    // A cut value does not fail the row: it is delivered, and close reports the totals.
    rc = 0;
  }
  if (rc < 0) return QX_ERROR;  // the pass-through module has logged the database's message
  // Other positive codes skip this call but still deliver the row.
  if (rc == 0) sqpmacr(gcb, st, 1);
  ++s->rows_fetched;
  gcb->rows_fetched = s->rows_fetched;
  char* row = static_cast<char*>(step->produced_row);
  // Must follow the fetch, which fills only the first place of each repeated column.
  for (int32_t i = 0; i < s->copy_count; ++i)
    std::memcpy(row + s->copies[i].to, row + s->copies[i].from, static_cast<size_t>(s->copies[i].length));
  return status;
}

int32_t sqxextr_reopen(sql_node* node, int32_t status) {
  extr_state* s = state_of(node);
  // The rows cannot be read a second time, so a reopen is refused once one has been fetched;
  // before that it passes the status through.
  if (s != nullptr && s->rows_fetched > 0) {
    xpmlog(768);
    return QX_ERROR;
  }
  return status;
}

int32_t sqxextr_close(sql_node* node, int32_t status) {
  extr_state* s = state_of(node);
  // Covers a step closed without a successful open.
  if (s == nullptr || s->stmt == nullptr) return status;
  if (s->truncation_seen) {
    for (int32_t i = 0; i < s->stmt->column_count; ++i) {
      const column& c = s->stmt->columns[i];
      if (c.truncation_count <= 0) continue;
      // A column without a label is shown with its name in the label's place.
      const bool labelled = c.label_length > 0;
      // One message per cut column, with the number of rows in which it was cut.
      xpmlog(554, static_cast<int32_t>(c.name_length), c.name,
             static_cast<int32_t>(labelled ? c.label_length : c.name_length), labelled ? c.label : c.name,
             static_cast<int32_t>(c.truncation_count));
    }
  }
  return status;
}

}  // namespace

// The remaining slots, among them the update-side ones, are not touched here: this source only
// reads.
void sqxextr(sql_node* node) {
  qx_methods& m = qx_step(node)->m;
  m.init = &sqxextr_init;
  m.open = &sqxextr_open;
  m.reopen = &sqxextr_reopen;
  m.get_next = &sqxextr_get_next;
  m.close = &sqxextr_close;
  m.term = &nothing_to_do;
}
