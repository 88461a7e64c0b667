// Entry streams of the data-changing operators (see operators/sqxstream.h).
#include "operators/sqxstream.h"

#include "records/qxst.h"
#include "driver/sqxbuf.h"

namespace op_stream {

// Creates paged entry streams and hands out their pages, each with its entry count zeroed.
char* stream_page(paged_buffer* b, bool first) {
  auto* p = static_cast<char*>(first ? sqzbw1(b, 1) : sqzbwnx(b));
  if (p != nullptr) page_count(p) = 0;
  return p;
}

paged_buffer* new_stream(QxSt* step, int32_t entry_size, int32_t* per_page) {
  int32_t room = sqzbsiz(step->gcb);
  if (entry_size > room - 4) room = entry_size + 4;
  // Room is passed by address, so per_page is worked out from what the call leaves there.
  paged_buffer* b = sqzbini(step, 1, &room);
  *per_page = (room - 4) / entry_size;
  return b;
}

}  // namespace op_stream
