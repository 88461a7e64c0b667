// Catalog entries and view members: named byte streams kept in a library beside its
// tables ("VIEW    " members byte-exact, "TRANTAB " translation tables, "FORMAT  " and
// "FORMATC " user-defined formats, any other entry type). An entry is read whole at
// open; a written entry is built apart and replaces the old one only at a successful
// close, inside the statement's transaction of its library.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace qen::host::catalog {

struct entry;

inline constexpr int kRead = 1;
inline constexpr int kWrite = 2;

// libref blank: WORK. The resolved libref is written back when asked for.
int32_t open(std::string_view libref, std::string_view name, std::string_view type, int mode,
             entry** out, std::string* resolved_libref = nullptr);
// Bytes moved (fewer than length only at the end), or a negative code.
int32_t read(entry* e, void* buffer, int32_t length);
int32_t write(entry* e, const void* buffer, int32_t length);
// where: 0 start, -1 end.
int32_t point(entry* e, int64_t offset);
int64_t size(entry* e);
double created(entry* e);
const std::string& libref_of(entry* e);
const std::string& name_of(entry* e);
int32_t close(entry* e, bool discard);

// 0 when the entry exists, else a negative code.
int32_t exists(std::string_view libref, std::string_view name, std::string_view type);

}  // namespace qen::host::catalog
