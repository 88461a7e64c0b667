// The paged stash both drivers of an open view keep: a paged record stream of the
// driver module whose pages hold a 4-byte entry count followed by fixed-size entries.
// Entry r lies on page r / entries-per-page + 1, in slot r modulo entries-per-page. The
// read driver keeps whole rows in it, the update driver the table's record ids.
#pragma once
#include <cstdint>

struct QxSt;
struct SQLGCB;
struct paged_buffer;

namespace qen::esql {

struct es_pages {
  paged_buffer* buffer;
  int32_t usable;         // page bytes after the count
  int32_t entry_size;
  int64_t per_page;
  int64_t kept;           // entries kept
  char* write_page;       // page being filled
  int32_t write_note;
  int32_t pointed_page;   // page last pointed to for reading, -1 none
  char* pointed;
};

// Makes the buffer on first use (entries of `entry_size` bytes; an entry must fit a page,
// else message 762); 0 or a step error.
int32_t es_pages_make(es_pages* p, SQLGCB* gcb, QxSt* driver, int32_t entry_size);
// Takes page 1 for writing: nothing kept any more. 0 or a step error.
int32_t es_pages_start(es_pages* p);
// The address of kept entry r, pointing the buffer at its page when needed; null when it
// cannot be reached. `who` names the driver in the debug message of a page beyond range.
char* es_pages_entry(es_pages* p, int64_t r, const char* who);
// Where the next entry goes: the next free entry of the page being filled (a new page
// when it is full), or with `keep` false the page's one entry. Null when no page is had.
char* es_pages_next(es_pages* p, bool keep);
// The entry es_pages_next handed out was filled: counted in its page and kept.
void es_pages_keep(es_pages* p);
// The page last pointed to (or being filled) was changed in place.
void es_pages_touched(es_pages* p);
void es_pages_end(es_pages* p);

}  // namespace qen::esql
