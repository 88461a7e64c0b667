// Checks on an opened table that several planner passes make: whether it is (or can be
// made) exclusively controlled, whether a unique index has exactly given key columns,
// and its index list, fetched once per table reference.
#include "semantic/sqltabck.h"

#include <cctype>
#include <cstring>

#include "records/sqlgcb.h"
#include "host/abi/m203_dataset.h"
#include "host/abi/m205_index.h"
#include "host/abi/m477_sqx.h"
#include "records/ds_ref.h"
#include "records/sql_node.h"

namespace {

// Answers questions about an opened table from its handle and keeps what it learns in the ds_ref.
// sqlexcl reads the control level and, unless the user's options name one, tries to raise it by
// reopening the table. sqlfuk has sqlsdsk fetch the index list once, then compares each candidate
// index with the key list through has_key_column.
constexpr uint32_t kMask = 0x803FFFFFu;

bool control_bits(qen::ds::handle* h) {
  int64_t word = 0;
  if (xoinfo(h, 26, &word) < 0) return false;
  return (word & 0x3) != 0;
}

// "CNTLLEV" then, after blanks, "=": the user chose the control level.
bool names_control_level(const char* text, int32_t length) {
  static const char kWord[] = "CNTLLEV";
  const int32_t n = static_cast<int32_t>(sizeof kWord - 1);
  // The bound keeps each comparison inside the text, which need not end in a zero.
  for (int32_t i = 0; text != nullptr && i + n <= length; ++i) {
    int32_t k = 0;
    while (k < n && std::toupper(static_cast<unsigned char>(text[i + k])) == kWord[k]) ++k;
    if (k < n) continue;
    int32_t j = i + n;
    while (j < length && text[j] == ' ') ++j;
    if (j < length && text[j] == '=') return true;
  }
  return false;
}

const sql_symbol* key_symbol(const sql_node* item) {
  // An ASC or DESC wrapper is looked through; a key that is an expression yields null and so
  // matches no column.
  if (item != nullptr && (item->kind == NK_ASC || item->kind == NK_DESC)) item = node_child(item, 0);
  if (item == nullptr || item->kind != NK_SYM) return nullptr;
  const sql_symbol* s = as_sym(item)->symbol;
  return s != nullptr && s->kind == SYMK_M ? stood_for(s) : s;
}

const sql_node* item_at(const sql_node* n, int32_t i) {
  const sql_node* block = n;
  // With 15 slots to a block, position 17 is slot 2 of the second block.
  for (int32_t b = i / kNodeSlots; b > 0 && block != nullptr; --b) block = block->continuation;
  return block != nullptr ? block->child[i % kNodeSlots] : nullptr;
}

bool has_key_column(const sql_node* keys, int32_t column) {
  for (int32_t i = 0; i < keys->count; ++i) {
    const sql_symbol* s = key_symbol(item_at(keys, i));
    if (s != nullptr && s->number == column) return true;
  }
  return false;
}

}  // namespace

int32_t sqlexcl(SQLGCB*, ds_ref* table) {
  if (table == nullptr || table->handle == nullptr) return 0;
  auto* h = static_cast<qen::ds::handle*>(table->handle);
  int64_t word = 0;
  if (xoinfo(h, 26, &word) < 0) return 0;
  if (word & 0x3) return 1;
  if (names_control_level(table->options_text, table->options_length)) return 0;
  int16_t level = 2;  // member-level control
  if (xoinfo(h, 27, &level) < 0) return 0;
  // The new level is set before the reopen, and the control bits are read again afterwards because
  // a successful reopen alone does not prove control.
  if (xoreopn(h, table->open_flags) < 0) return 0;
  return control_bits(h) ? 1 : 0;
}

void sqlsdsk(ds_ref* table) {
  if (table == nullptr || table->index_list != nullptr || table->handle == nullptr) return;
  if (table->info38 == 0) return;  // the table has no indexes
  auto* h = static_cast<qen::ds::handle*>(table->handle);
  xoinfo(h, 73, nullptr);
  qen::ds::index_entry* list = nullptr;
  // A failed fetch stores null, so the next call tries again.
  if (xikobtn(h, &list) < 0) list = nullptr;
  table->index_list = list;
}

int32_t sqlfuk(sql_node* key_list, ds_ref* table) {
  if (key_list == nullptr || is_leaf(key_list) || table == nullptr) return 0;
  sqlsdsk(table);
  auto* h = static_cast<qen::ds::handle*>(table->handle);
  const int32_t wanted = key_list->count;
  for (auto* x = static_cast<qen::ds::index_entry*>(table->index_list); x != nullptr; x = x->next) {
    // Equal counts plus every index key found in the list make the two column sets equal, in
    // whatever order: an index on a, b fits the list b, a but not a, b, c.
    if (!(x->flags & 0x2) || x->count != wanted) continue;
    qen::ds::index_stats stats{};
    const int32_t rc = xikstat(h, x, &stats);
    if (rc < 0) {
      // The mask ignores bits 22 to 30 of the status. This one status, with bit 0x8 of info38 set,
      // lets the index be judged without statistics; other failures skip it.
      const bool unavailable = (static_cast<uint32_t>(rc) & kMask) == 0x8001F84Fu && (table->info38 & 0x8);
      if (!unavailable) {
        sqlxver(rc);
        continue;
      }
    } else if (stats.rows == 0 && stats.distinct_low == 0) {
      continue;
    }
    // An index of more than 16 keys is refused before its keys are read.
    bool all = x->count <= 16;
    for (int32_t j = 0; all && j < x->count; ++j) all = has_key_column(key_list, x->keys[j].var);
    if (all && !(x->flags & 0x4)) return 1;
  }
  return 0;
}
