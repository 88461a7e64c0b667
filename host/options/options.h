// Host (system) options: named values the modules read through the module-30 option
// services, set by the front end with --option NAME=VALUE before the program runs.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace qen::host {

enum class option_kind { number, text, flag };

// Sets an option by name (case ignored). A numbered option is named by its number
// ("4201"). Negative, with an ERROR line on the log, when the name or value is refused.
int32_t set_option(std::string_view name, std::string_view value);
// Puts every option back to its default.
void reset_options();

// Reads for the host layer itself; false when the option is unknown or has no value.
bool option_number(std::string_view name, double* value);
bool option_text(std::string_view name, std::string* value);
bool option_flag(std::string_view name, bool* value);

// The last table made, which the member name _LAST_ stands for: its libref and name, or
// a negative code when no table has been made yet.
int32_t last_name(std::string* libref, std::string* name);
void set_last_name(const std::string& libref, const std::string& name);

}  // namespace qen::host
