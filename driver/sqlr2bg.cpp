// The note on a record that does not fit a page.
#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"

int32_t sqlr2bg(SQLGCB* gcb, int32_t record_length, int32_t room) {
  if (record_length <= room) return 0;
  xpmlog(762, record_length, room, gcb->opts.page_size);
  return 1;
}
