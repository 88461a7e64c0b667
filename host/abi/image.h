// The image-information record a module's connect entry returns.
#pragma once
#include <cstdint>

namespace qen {

struct host_global;

struct image_info {
  char name[8];           // module file name, blank padded
  int32_t module_number;  // 477, 54, 53; 0 for the view engine (no export table)
  int32_t version;
  int32_t table_words;    // words of the export table, the four leading zero words included
};

// connect entry: (global record, process anchor) -> image information
using connect_entry_fn = const image_info* (*)(host_global* global, void* anchor);
using named_entry_fn = int32_t (*)();

}  // namespace qen
