// The join-tree installer: a marker that planning compares step installers against and
// never calls. Being called means the plan is corrupt, so the procedure ends.
#include "operators/sqxop.h"

#include "driver/sqxhost.h"

void sqxjtre(sql_node*) {
  xpslog("ERROR: sqxjtre is a stub.");
  xexit(1012, 0);
}
