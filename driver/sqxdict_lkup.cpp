// The index lookup of an IN-subquery that the planner turned into an index probe:
// whether the probed table has a row with the key built from the operand cells. The
// probe record hangs at the link of the INX node's LKUP child.
#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "driver/sqxinterp.h"
#include "host/abi/m205_index.h"
#include "runtime/wzstedit.h"
#include "records/join_keys.h"
#include "records/sql_node.h"

int32_t sqxlkup(SQLGCB* gcb, const value_cell* cells, int32_t count, sql_node* inx) {
  (void)gcb;
  sql_node* lookup = inx != nullptr && inx->count > 1 ? sqwget(inx, 1) : nullptr;
  const auto* p = lookup != nullptr && lookup->kind == NK_LKUP ? static_cast<const index_probe*>(lookup->link) : nullptr;
  if (p == nullptr || p->handle == nullptr || p->index == nullptr) return 0;
  auto* table = static_cast<qen::ds::handle*>(p->handle);
  const auto* index = static_cast<const qen::ds::index_entry*>(p->index);
  for (int32_t i = 1; i <= index->count; ++i) {
    const int32_t which = p->key_map != nullptr ? p->key_map[i - 1] : i - 1;
    if (which < 0 || which >= count) return 0;
    const value_cell& c = cells[which];
    const void* value = &c.number;
    int32_t length = 8;
    if (c.kind == VC_CHAR) {
      qen::ds::var_desc column{};
      if (sqlxver(xvname(table, index->keys[i - 1].var, &column)) != 0) return 0;
      length = c.length;
      // A text longer than the column can match only when the excess is blank.
      if (length > column.length) {
        if (!vzabl(' ', c.text + column.length, length - column.length)) return 0;
        length = column.length;
      }
      value = c.text;
      if (length == 0) {
        value = " ";
        length = 1;
      }
    }
    if (sqlxver(xvkput1(table, index, p->key_buffer, i, value, length)) != 0) return 0;
  }
  if (sqlxver(xikpnt(table, index, p->key_buffer, 'E', p->second_key_buffer, 'E')) != 0) return 0;
  const int32_t rc = xikget(table, p->row_buffer);
  if (rc == 0) return 1;
  if ((static_cast<uint32_t>(rc) & qen::ds::kMask) == static_cast<uint32_t>(qen::ds::kEnd)) return 0;
  sqlxver(rc);
  return 0;
}
