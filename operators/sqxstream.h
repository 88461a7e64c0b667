// Entry streams of the data-changing operators: the record ids of added rows and the
// staged rows kept in paged record buffers, each page a 4-byte entry count followed by
// fixed-size entries.
#pragma once
#include <cstddef>
#include <cstdint>

struct QxSt;
struct paged_buffer;

namespace op_stream {

inline int32_t& page_count(char* page) { return *reinterpret_cast<int32_t*>(page); }
inline char* entry(char* page, int32_t i, int32_t size) { return page + 4 + static_cast<ptrdiff_t>(i) * size; }
// The next page of a stream for writing (the first after a start), its count 0; null when
// no page could be had.
char* stream_page(paged_buffer* b, bool first);
// A stream of entries of this size; *per_page is how many fit a page. An entry larger
// than a page gets frames of several pages: it never has to be cut.
paged_buffer* new_stream(QxSt* step, int32_t entry_size, int32_t* per_page);

}  // namespace op_stream
