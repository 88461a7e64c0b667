// The host's text formatter: C conversions handed to snprintf one at a time, the host's
// own directives (%n, %*s, %*v, %*t, %Nb, %Nz, %*o, %') done here.
#include "host/messages/formatter.h"

#include <cstdio>
#include <cstring>

namespace qen::host {
namespace {

// Counts the bytes after the last new line: "ab\ncd" gives 5 - 2 - 1 = 2. Without a new line the
// whole string is the current line.
size_t current_column(const std::string& out) {
  size_t nl = out.rfind('\n');
  return nl == std::string::npos ? out.size() : out.size() - nl - 1;
}

bool name_start(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool name_char(unsigned char c) { return name_start(c) || (c >= '0' && c <= '9'); }

std::string_view counted(int32_t length, const char* text) {
  if (text == nullptr || length <= 0) return {};
  return {text, static_cast<size_t>(length)};
}

std::string_view drop_trailing_blanks(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

}  // namespace

bool is_plain_name(std::string_view name) {
  if (name.empty() || name.size() > 32 || !name_start(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name)
    if (!name_char(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string name_literal(std::string_view name) {
  // Padding goes before the test, so a blank-padded plain name stays unquoted. "my var  " gives
  // 'my var'n, "it's" gives 'it''s'n and an empty name gives ''n.
  name = drop_trailing_blanks(name);
  if (is_plain_name(name)) return std::string(name);
  std::string s = "'";
  for (char c : name) {
    s += c;
    if (c == '\'') s += '\'';
  }
  s += "'n";
  return s;
}

void format_append(std::string& out, const char* format, va_list args) {
  if (format == nullptr) return;
  va_list ap;
  // Works on a copy, so the caller's own list is not advanced.
  va_copy(ap, args);
  for (const char* p = format; *p;) {
    if (*p != '%') {
      const char* q = std::strchr(p, '%');
      size_t n = q ? static_cast<size_t>(q - p) : std::strlen(p);
      out.append(p, n);
      p += n;
      continue;
    }
    const char* start = p++;
    // These three take no argument and are recognised only directly after the percent sign.
    // Handling %n here also keeps it away from snprintf, where it would store through a pointer.
    if (*p == '%') { out += '%'; ++p; continue; }
    if (*p == '\'') { out += '\''; ++p; continue; }
    if (*p == 'n') { out += '\n'; ++p; continue; }
    // Flags, width, precision, length: gathered for C's conversions.
    std::string conversion = "%";
    while (*p && std::strchr("-+ #0", *p)) conversion += *p++;
    // Tells %*s and %*o, which take a counted length, from %5s and %5o, which go to C with a
    // minimum width.
    bool star_width = false;
    int width = -1;
    if (*p == '*') {
      star_width = true;
      width = va_arg(ap, int);
      ++p;
    } else if (*p >= '0' && *p <= '9') {
      width = 0;
      while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
    }
    int precision = -1;
    if (*p == '.') {
      ++p;
      precision = 0;
      if (*p == '*') {
        precision = va_arg(ap, int);
        ++p;
      } else {
        while (*p >= '0' && *p <= '9') precision = precision * 10 + (*p++ - '0');
      }
    }
    // "%zu" keeps z as a length modifier, while in "%4z:" it stays behind as the indent directive.
    // The p[1] == 0 test is needed because strchr also finds the terminating NUL.
    std::string length_mod;
    while (*p && std::strchr("hlLqjzt", *p)) {
      // 't' and 'z' are the host's tab and indent unless an integer conversion follows.
      if ((*p == 't' || *p == 'z') && (p[1] == 0 || !std::strchr("diouxX", p[1]))) break;
      length_mod += *p++;
    }
    char conv = *p ? *p++ : 0;
    switch (conv) {
      case 't': {
        size_t col = width < 0 ? 0 : static_cast<size_t>(width);
        size_t cur = current_column(out);
        // At column 4 a target of 10 adds 6 blanks; a line already at or past the target gets
        // none.
        if (cur < col) out.append(col - cur, ' ');
        continue;
      }
      case 'v': {
        const char* text = va_arg(ap, const char*);
        out += name_literal(counted(width, text));
        continue;
      }
      case 'b': {
        const char* text = va_arg(ap, const char*);
        // Without a width the field is 8 bytes long.
        out += drop_trailing_blanks(counted(width < 0 ? 8 : width, text));
        continue;
      }
      case 'z':
        if (width > 0) out.append(static_cast<size_t>(width), ' ');
        continue;
      case 'o':
        if (star_width) {
          const auto* bytes = va_arg(ap, const unsigned char*);
          static const char kHex[] = "0123456789ABCDEF";
          // The bytes 1F A0 with length 2 give 1FA0; a null pointer prints nothing.
          for (int i = 0; bytes && i < width; ++i) {
            out += kHex[bytes[i] >> 4];
            out += kHex[bytes[i] & 15];
          }
          continue;
        }
        break;
      case 's':
        if (star_width) {
          const char* text = va_arg(ap, const char*);
          std::string_view t = counted(width, text);
          // The arguments come as length, precision, text: length 5, precision 3 and "hello" give
          // "hel". The text is never padded, and it needs no NUL.
          if (precision >= 0 && t.size() > static_cast<size_t>(precision)) t = t.substr(0, precision);
          out += t;
          continue;
        }
        break;
      default:
        break;
    }
    // The test for 0 covers a format that ends inside a directive, since strchr would match it as
    // the terminator.
    if (conv == 0 || !std::strchr("diouxXcspeEfFgGaA", conv)) {
      out.append(start, static_cast<size_t>(p - start));  // unknown: shown as written
      continue;
    }
    // Star values are written in as digits, so snprintf is left with one argument to take:
    // "%-*.*f" with 8 and 2 becomes "%-8.2f".
    if (width >= 0) conversion += std::to_string(width);
    if (precision >= 0) conversion += "." + std::to_string(precision);
    conversion += length_mod;
    conversion += conv;
    char buf[512];
    int n = 0;
    if (conv == 's') {
      const char* s = va_arg(ap, const char*);
      n = std::snprintf(buf, sizeof buf, conversion.c_str(), s ? s : "(null)");
      // snprintf returns the full length it needed, so a long string is formatted again into a
      // buffer of that size plus the NUL. s is reused, because a second va_arg would take the next
      // argument.
      if (n >= static_cast<int>(sizeof buf)) {
        std::string big(static_cast<size_t>(n) + 1, '\0');
        std::snprintf(big.data(), big.size(), conversion.c_str(), s ? s : "(null)");
        out.append(big.data(), static_cast<size_t>(n));
        continue;
      }
    } else if (conv == 'p') {
      n = std::snprintf(buf, sizeof buf, conversion.c_str(), va_arg(ap, void*));
    } else if (std::strchr("eEfFgGaA", conv)) {
      if (length_mod == "L")
        n = std::snprintf(buf, sizeof buf, conversion.c_str(), va_arg(ap, long double));
      else
        n = std::snprintf(buf, sizeof buf, conversion.c_str(), va_arg(ap, double));
    } else if (conv == 'c') {
      int c = va_arg(ap, int);
      std::string pad = width > 1 ? std::string(static_cast<size_t>(width - 1), ' ') : "";
      // Negative widths and precisions are not written into conversion, so a '-' found here can
      // only be the flag. "%-3c" puts two blanks after the character.
      if (conversion.find('-') != std::string::npos) out += static_cast<char>(c), out += pad;
      else out += pad, out += static_cast<char>(c);
      continue;
    } else if (length_mod == "ll" || length_mod == "q" || length_mod == "j") {
      n = std::snprintf(buf, sizeof buf, conversion.c_str(), va_arg(ap, long long));
    } else if (length_mod == "l" || length_mod == "z" || length_mod == "t") {
      n = std::snprintf(buf, sizeof buf, conversion.c_str(), va_arg(ap, long));
    } else {
      // h and hh values also arrive as int through the variable arguments, and the modifier in
      // conversion narrows them.
      n = std::snprintf(buf, sizeof buf, conversion.c_str(), va_arg(ap, int));
    }
    // A negative n is an error and adds nothing. Output too long for buf is cut to the 511 bytes
    // it holds before the NUL.
    if (n > 0) out.append(buf, static_cast<size_t>(n < static_cast<int>(sizeof buf) ? n : sizeof buf - 1));
  }
  va_end(ap);
}

std::string format_text(const char* format, ...) {
  std::string out;
  va_list ap;
  va_start(ap, format);
  format_append(out, format, ap);
  va_end(ap);
  return out;
}

}  // namespace qen::host
