// Message catalogs: numbered texts of catalog 375 (the SQL messages) and of the small
// catalogs 58, 127, 453 and 578. A text is a format for the host's formatter; its
// arguments are those the caller passes with the number, in order. Texts of whole lines
// start with "ERROR: ", "WARNING: " or "NOTE: "; pieces printed inside a line do not.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qen::host {

struct catalog_entry {
  int32_t number;
  const char* text;
};

struct catalog_table {
  int32_t catalog;
  const catalog_entry* entries;  // sorted by number
  size_t count;
};

// The text of a message, or null when the catalog has no such number.
const char* message_text(int32_t catalog, int32_t number);

// The tables, one per catalog file.
catalog_table catalog_375();
catalog_table catalog_58();
catalog_table catalog_127();
catalog_table catalog_453();
catalog_table catalog_578();

}  // namespace qen::host
