// The macro symbol table as the host's own code uses it: the front end's --set, the
// scanner's %let, %put and &NAME references, and the tests. The modules reach the same
// table through module 40 (host/abi/m040_macro.h).
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace qen::host {

inline constexpr size_t kMacroNameMax = 32;
inline constexpr size_t kMacroValueMax = 65534;

// A valid name: a letter or underscore, then letters, digits, underscores; 1..32 long.
bool macro_name_valid(std::string_view name);
// Sets NAME (nearest scope holding it, else global). False for a bad name.
bool macro_set(std::string_view name, std::string_view value);
std::optional<std::string> macro_get(std::string_view name);
bool macro_delete(std::string_view name);
void macro_push_scope();
void macro_pop_scope();   // the global scope is never popped
void macro_clear_all();   // tests: an empty table

}  // namespace qen::host
