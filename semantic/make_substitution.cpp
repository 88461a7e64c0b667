// Naming a view or table in message substitution 1 (`make_substitution`), so that the
// return-code message printed next names the member as the statement's other messages do:
// libref.NAME, a one-level name in WORK.
#include <cstring>

#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m477_sqx.h"
#include "records/ds_ref.h"
#include "semantic/rslv_later.h"

void make_substitution(SQLGCB* gcb, ds_ref* ref) {
  char libref[8];
  const bool blank = ref->libref[0] == ' ' || ref->libref[0] == '\0';
  std::memcpy(libref, blank ? "WORK    " : ref->libref, 8);
  char qualified[64] = {};
  sqlpfn3(gcb, libref, ref->name.name, ref->name.name_length, qualified);
  wrmksub(1, qualified, 64);
}
