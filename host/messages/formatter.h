// The host's text formatter: printf-style formatting with the host's own directives,
// shared by every print service, the message catalogs and the string services.
//
//   %n     a new line                    %*s   (length, text)
//   %*v    (length, name): a name, written as a name literal 'x'n when not a plain name
//   %*t    (column): blanks up to that column of the current line
//   %Nb    (text): an N-character field without its trailing blanks (%*b takes the length)
//   %Nz    N blanks (an indent)          %*o   (length, bytes): two hex digits a byte
//   %'     one apostrophe                and C's conversions (%d %ld %lld %g %s %c %p %x ...).
#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

namespace qen::host {

// Appends the formatted text to `out`. Columns for %*t count from the last new line in
// `out`, so a caller that keeps a pending line passes that line itself.
void format_append(std::string& out, const char* format, va_list args);
std::string format_text(const char* format, ...);

// A plain name: a letter or '_' first, then letters, digits and '_', at most 32 long.
bool is_plain_name(std::string_view name);
// The name as the log writes it: itself when plain, else 'x'n with apostrophes doubled.
std::string name_literal(std::string_view name);

}  // namespace qen::host
