// The index options of a table reference (an index name, an index-use flag) checked
// against each other and against the open table: a flag that says how indexes are used
// leaves no room for naming one, and a named index must exist, unless the table's
// engine manages its indexes itself (information item 40).
#include "semantic/kept_target.h"

#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m203_dataset.h"
#include "host/abi/m205_index.h"
#include "host/abi/m477_sqx.h"
#include "runtime/wzstcmp.h"
#include "records/ds_ref.h"
#include "semantic/sqltabck.h"

namespace {

enum : uint8_t { kIndexYes = 0x1, kIndexNo = 0x2 };

int32_t refuse(SQLGCB* gcb, int32_t message) {
  if (message != 0) xpmlog(message);
  gcb->status_flags |= SQ_ERROR;
  return 0;
}

bool has_index(const ds_ref* ref) {
  for (auto* x = static_cast<const qen::ds::index_entry*>(ref->index_list); x != nullptr; x = x->next)
    if (wzsteqn(x->name, x->name_length, ref->index_name, ref->index_name_length) == 1) return true;
  return false;
}

}  // namespace

int32_t validate_index_opts(SQLGCB* gcb, ds_ref* ref) {
  const bool named = ref->index_name_length > 0;
  if (ref->index_where & kIndexNo) return (ref->index_where & kIndexYes) == 0 && !named ? 1 : refuse(gcb, 770);
  if (ref->index_where & kIndexYes) return !named ? 1 : refuse(gcb, 770);
  if (!named) return 1;
  auto* h = static_cast<qen::ds::handle*>(ref->handle);
  int32_t managed = 0;
  if (sqlxver(xoinfo(h, 40, &managed)) != 0) return refuse(gcb, 0);
  if (managed == 0 && sqlxver(xoinfo(h, 38, &ref->info38)) != 0) return refuse(gcb, 0);
  if (ref->info38 != 0) sqlsdsk(ref);
  return has_index(ref) || managed != 0 ? 1 : refuse(gcb, 771);
}
