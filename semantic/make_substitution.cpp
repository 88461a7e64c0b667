// Naming a view in message substitution 1 (`make_substitution`), so that the return-code
// message printed next names the view whose member could not be read.
#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m477_sqx.h"
#include "records/ds_ref.h"
#include "semantic/rslv_later.h"

void make_substitution(SQLGCB* gcb, ds_ref* ref) {
  char qualified[64] = {};
  sqlpfn3(gcb, ref->libref, ref->name.name, ref->name.name_length, qualified);
  wrmksub(1, qualified, 64);
}
