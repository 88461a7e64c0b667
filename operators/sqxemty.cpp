// The empty source (EMTY steps): a relation known to have no rows. Every call succeeds
// with 0, whatever status the caller passed; reading gives end of data at once.
#include <initializer_list>

#include "operators/sqxop.h"

int32_t nothing_to_do(sql_node*, int32_t) { return 0; }

int32_t immediate_eof(sql_node*, int32_t) { return QX_EOF; }

void sqxemty(sql_node* node) {
  qx_methods& m = qx_step(node)->m;
  m.get_next = m.iopen = m.ipoint = &immediate_eof;
  for (qx_slot slot : {&qx_methods::init, &qx_methods::open, &qx_methods::reopen, &qx_methods::close,
                       &qx_methods::term, &qx_methods::open_vr, &qx_methods::open_vu, &qx_methods::add,
                       &qx_methods::del, &qx_methods::uforce, &qx_methods::unote, &qx_methods::update,
                       &qx_methods::upoint, &qx_methods::urecal, &qx_methods::urecmov, &qx_methods::free,
                       &qx_methods::getwh, &qx_methods::sb_x, &qx_methods::rewind})
    m.*slot = &nothing_to_do;
}
