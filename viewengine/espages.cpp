// The paged stash of an open view's drivers: page arithmetic, pointing back and forth
// between the page being filled and the page an earlier entry lies on, and taking the
// next page when one is full.
#include "viewengine/espages.h"

#include <cstring>
#include <string>

#include "host/abi/m197_debug.h"
#include "host/abi/m477_sqx.h"
#include "records/qxst.h"

namespace qen::esql {

namespace {

// Holds fixed-size entries in a paged buffer in which either the page being filled or an earlier
// page is current; pointed_page tells which, with -1 for the page being filled. The buffer is made
// first and page 1 is taken next, which also empties the stash. Adding an entry takes two calls:
// one hands out its address, the other counts it once it is filled. Reading an old entry may move
// the buffer, and asking for the next free entry moves it back.
constexpr int32_t kFrames = 3;

int32_t page_count(const char* page) {
  int32_t n;
  std::memcpy(&n, page, 4);
  return n;
}
void set_page_count(char* page, int32_t n) { std::memcpy(page, &n, 4); }

}  // namespace

int32_t es_pages_make(es_pages* p, SQLGCB* gcb, QxSt* driver, int32_t entry_size) {
  if (p->buffer != nullptr) return QX_ROW;
  p->entry_size = entry_size;
  int32_t room = entry_size + 4;
  p->buffer = sqxbini(driver, kFrames, &room);
  if (p->buffer == nullptr) return QX_NO_MEMORY;
  if (sqlr2bg(gcb, entry_size + 4, room) != 0) return QX_ERROR;
  // With a page of 4096 bytes and entries of 13, usable is 4092 and per_page is 314.
  p->usable = room - 4;
  p->per_page = p->usable / entry_size;
  return QX_ROW;
}

int32_t es_pages_start(es_pages* p) {
  p->write_page = static_cast<char*>(sqxbw1(p->buffer, 1));
  if (p->write_page == nullptr) return QX_ERROR;
  set_page_count(p->write_page, 0);
  sqxbwrt(p->buffer);
  p->write_note = sqxbnot(p->buffer);
  p->kept = 0;
  p->pointed_page = -1;
  p->pointed = nullptr;
  return QX_ROW;
}

char* es_pages_entry(es_pages* p, int64_t r, const char* who) {
  if (r < 0 || r >= p->kept || p->per_page <= 0 || p->buffer == nullptr) return nullptr;
  // Pages count from 1: with 314 entries of 13 bytes a page, entry 700 lies on page 3 in slot 72,
  // at byte 940.
  const int64_t page = r / p->per_page + 1;
  if (page > INT32_MAX) {
    xebug((std::string(who) + ": page > MACINT..").c_str());
    return nullptr;
  }
  char* base = nullptr;
  if (p->pointed_page == -1 && page == p->write_note) {
    base = p->write_page;
  } else if (page == p->pointed_page) {
    base = p->pointed;
  } else {
    base = static_cast<char*>(sqxbpnt(p->buffer, static_cast<int32_t>(page)));
    if (base == nullptr) return nullptr;
    p->pointed_page = static_cast<int32_t>(page);
    p->pointed = base;
  }
  return base + 4 + (r % p->per_page) * p->entry_size;
}

char* es_pages_next(es_pages* p, bool keep) {
  if (p->pointed_page != -1) {
    // A stash read moved the buffer: back to the page being filled.
    p->write_page = static_cast<char*>(sqxbpnt(p->buffer, p->write_note));
    p->pointed_page = -1;
    p->pointed = nullptr;
    if (p->write_page == nullptr) return nullptr;
  }
  // es_pages_keep is not called for such an entry, so the next one overwrites it.
  if (!keep) return p->write_page + 4;
  if (page_count(p->write_page) >= p->per_page) {
    p->write_page = static_cast<char*>(sqxbwnx(p->buffer));
    if (p->write_page == nullptr) return nullptr;
    set_page_count(p->write_page, 0);
    sqxbwrt(p->buffer);
    p->write_note = sqxbnot(p->buffer);
  }
  return p->write_page + 4 + static_cast<int64_t>(page_count(p->write_page)) * p->entry_size;
}

void es_pages_keep(es_pages* p) {
  // Counts on write_page, so no es_pages_entry call may come between es_pages_next and this.
  set_page_count(p->write_page, page_count(p->write_page) + 1);
  sqxbwrt(p->buffer);
  ++p->kept;
}

void es_pages_touched(es_pages* p) { sqxbwrt(p->buffer); }

void es_pages_end(es_pages* p) {
  if (p->buffer != nullptr) sqxbtrm(p->buffer);
  // A second call then does nothing, and es_pages_make can build a new buffer.
  p->buffer = nullptr;
}

}  // namespace qen::esql
