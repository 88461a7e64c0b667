// The drivers the view engine installs as the operator of an open view's statement step:
// the read driver (`eszdrvr`), which keeps the view's rows in a stash so that the host can
// position in a plan that only reads forward.
#pragma once

struct sql_node;

void eszdrvr(sql_node* node);
