// CREATE TABLE, CREATE TABLE AS and CREATE VIEW each replace a member of their own kind,
// but never make a table beside a view of the same name or a view beside such a table:
// the library would hold both, the view would be read whenever the name is used, and
// DROP TABLE would leave the view behind.
#include "ddl/name_taken.h"

#include <cstring>
#include <string>

#include "ddl/name_subject.h"
#include "host/abi/binding.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m039_members.h"
#include "host/abi/m203_dataset.h"
#include "records/global.h"
#include "records/sqlgcb.h"

namespace {

constexpr int32_t kViewOfThatName = 921;
constexpr int32_t kTableOfThatName = 922;

}  // namespace

bool name_taken(SQLGCB* gcb, const sql_node* tabl, const char* other_type) {
  if (tabl == nullptr || tabl->kind != NK_TABL) return false;
  const leaf_tabl* t = as_tabl(tabl);
  qen::ds::name_block b;
  std::memset(&b, 0, sizeof b);
  std::memcpy(b.libref, t->libref, 8);
  b.name_length = t->member_length;
  std::memcpy(b.name, t->member, sizeof b.name);
  std::memcpy(b.member_type, other_type, 8);
  if (xdfxst2(qen::binding::g_global->environment, &b) != 0) return false;
  const std::string name = qualified_name(t->libref, t->member_length, t->member);
  const bool view = std::memcmp(other_type, "VIEW", 4) == 0;
  xpmlog(view ? kViewOfThatName : kTableOfThatName, static_cast<int32_t>(name.size()), name.c_str());
  gcb->status_flags |= SQ_ERROR;
  return true;
}
