// The hash join's magic set. While the build input is read, the distinct values of one
// character join key are collected, up to 250 of them; when the build is complete and
// no more were seen, the probe input, a table scan, is given an extra WHERE that tests
// the key column for membership in the list of those values, so that the scan itself
// skips probe rows that cannot match. The join stays correct without it: every probe
// row still goes through the hash, ON and WHERE. A value longer than the probe column
// (once its trailing blanks are gone) can equal no probe value and is never listed.
#include "operators/sqxjhsh_magic.h"

#include <cstring>

#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "driver/sqxinterp.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m197_debug.h"
#include "host/abi/m203_dataset.h"
#include "operators/sqxop.h"
#include "operators/sqxsrc.h"
#include "records/ds_ref.h"
#include "records/global.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"

namespace {

// The engine whose tables are not given the list.
constexpr char kUnarmedEngine[] = "QENDSV  ";

// Increments of the value sort, ending with 0.
constexpr int32_t kIncrements[] = {34807, 15823, 7193, 3271, 1489, 677, 307, 137, 61, 29, 13, 5, 2, 1, 0};

int32_t trimmed_length(const char* v, int32_t length) {
  while (length > 1 && v[length - 1] == ' ') --length;
  return length;
}

const sql_symbol* underlying(const sql_symbol* s) {
  return s != nullptr && s->kind == SYMK_M && stood_for(s) != nullptr ? stood_for(s) : s;
}

// Whether the engine of the table under the probe input (through filters) leaves the
// magic set unarmed.
bool engine_refuses(sql_node* probe) {
  sql_node* n = probe;
  while (n != nullptr && n->kind == NK_FIL) n = qx_input(n);
  if (n == nullptr || n->kind != NK_SRC) return false;
  const auto* scan = static_cast<const scan_state*>(qx_step(n)->op_state);
  if (scan == nullptr || scan->table == nullptr || scan->table->handle == nullptr) return true;
  char engine[8];
  if (xoinfo(static_cast<qen::ds::handle*>(scan->table->handle), 16, engine) != 0) return true;
  return std::memcmp(engine, kUnarmedEngine, 8) == 0;
}

void free_tree(SQLGCB* gcb, magic_set* m) {
  if (m->tree != nullptr) sqlfret(gcb, &m->tree);
  m->tree = nullptr;
}

}  // namespace

void do_magicSet(QxSt* join, magic_set* m, sql_node* probe, const magic_candidate* keys, int32_t count) {
  m->armed = 0;
  if (engine_refuses(probe)) return;
  m->collected = 0;
  m->limit = kMagicLimit;
  if (probe == nullptr || probe->kind != NK_SRC) return;
  const magic_candidate* chosen = nullptr;
  for (int32_t k = 0; k < count; ++k)
    if (keys[k].character && (chosen == nullptr || keys[k].build_length > chosen->build_length)) chosen = &keys[k];
  if (chosen == nullptr || chosen->probe_leaf == nullptr || chosen->probe_leaf->kind != NK_SYM) return;
  // The list names the probe column as stored in the scanned table.
  auto* symbol = as_sym(chosen->probe_leaf)->symbol;
  const sql_symbol* stored = underlying(symbol);
  if (stored == nullptr || stored->kind != SYMK_V || stored->type != 2) return;
  SQLGCB* gcb = join->gcb;
  if (m->key == nullptr) m->key = static_cast<magic_key*>(sqlmem(gcb, static_cast<int32_t>(sizeof(magic_key)), 2));
  *m->key = magic_key{symbol, chosen->build_offset, static_cast<int16_t>(chosen->build_length), 2, 0};
  if (m->values == nullptr || m->key_length != chosen->build_length)
    m->values = static_cast<char*>(sqlmem(gcb, kMagicLimit * chosen->build_length, 2));
  m->key_length = chosen->build_length;
  m->armed = 1;
}

int32_t magic_collect(SQLGCB* gcb, magic_set* m, const char* build_row) {
  if (m->armed == 0 || m->collected > m->limit) return 0;
  if (m->dict == nullptr) {
    m->dict = sqxdcre(gcb, m->key_length, 0);
    if (m->dict == nullptr) {
      xpmlog(564);
      m->armed = 0;
      return 0;
    }
  }
  const char* value = build_row + m->key->build_offset;
  if (trimmed_length(value, m->key_length) > underlying(m->key->probe)->length) return 0;
  if (sqxdfnd(m->dict, value, nullptr) >= 0) return 0;
  if (m->collected >= m->limit) {
    m->collected = kMagicOverflow;
    return 0;
  }
  if (sqxdput(m->dict, value, nullptr) == -2) {
    xpmlog(685);
    return QX_ERROR;
  }
  std::memcpy(m->values + static_cast<int64_t>(m->collected) * m->key_length, value,
              static_cast<size_t>(m->key_length));
  ++m->collected;
  return 0;
}

void Shellsort(char** values, int32_t low, int32_t high, int32_t length) {
  const auto greater = [length](const char* a, const char* b) {
    return std::memcmp(a, b, static_cast<size_t>(length)) > 0;
  };
  for (const int32_t h : kIncrements) {
    if (h == 0) break;
    for (int32_t j = high - h; j >= low; --j) {
      char* v = values[j];
      int32_t i = j + h;
      for (; i <= high && greater(v, values[i]); i += h) values[i - h] = values[i];
      values[i - h] = v;
    }
  }
}

sql_node* do_inClause(SQLGCB* gcb, magic_set* m) {
  free_tree(gcb, m);
  if (m->collected == 0) {
    sql_node* none = sqlaloc(gcb, NK_LITN);
    none->type = -8;
    as_litn(none)->value = qen::binding::g_global->std_missing;
    return m->tree = none;
  }
  const sql_symbol* stored = underlying(m->key->probe);
  // The column as the table services name it: its name, number, length and description.
  sql_node* name = sqlaloc(gcb, NK_NAME);
  name->type = static_cast<int16_t>(stored->length);
  name->tags = stored->tags;
  leaf_set_name(name, stored->name, stored->name_length);
  as_name(name)->number = stored->number;
  as_name(name)->word1 = reinterpret_cast<void*>(static_cast<intptr_t>(stored->length));
  as_name(name)->word2 = stored->word1;
  sql_node* set = sqlaloc(gcb, NK_SET);
  sql_node* in = sqlaloc(gcb, NK_IN);
  sqlset(gcb, in, 0, name);
  sqlset(gcb, in, 1, set);
  in->tags = name->tags;
  in->type = -8;
  auto** order = static_cast<char**>(sqlmem(gcb, static_cast<int32_t>(sizeof(char*)) * m->collected, 2));
  for (int32_t i = 0; i < m->collected; ++i) order[i] = m->values + static_cast<int64_t>(i) * m->key_length;
  Shellsort(order, 0, m->collected - 1, m->key_length);
  for (int32_t i = 0; i < m->collected; ++i) {
    const int32_t n = trimmed_length(order[i], m->key_length);
    if (n > stored->length) continue;
    sql_node* literal = sqlaloc(gcb, name->type >= 0 ? NK_LITC : NK_LITN);
    sqlstxt(gcb, literal, order[i], n);
    literal->type = static_cast<int16_t>(n);
    sqlset(gcb, set, -1, literal);
  }
  return m->tree = in;
}

int32_t magic_reset(SQLGCB* gcb, magic_set* m) {
  free_tree(gcb, m);
  if (m->dict != nullptr && sqxdclr(m->dict) == nullptr) {
    xebugm(688);
    return QX_ERROR;
  }
  m->collected = 0;
  return 0;
}

int32_t magic_end(SQLGCB* gcb, magic_set* m) {
  free_tree(gcb, m);
  if (m->dict == nullptr) return 0;
  const int32_t ok = sqxdtrm(m->dict);
  m->dict = nullptr;
  if (ok == 0) {
    xebugm(689);
    return QX_ERROR;
  }
  return 0;
}
