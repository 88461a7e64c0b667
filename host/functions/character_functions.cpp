// Character functions: case, length, search, words, trimming, concatenation and
// translation of blank-padded texts.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/abi/m004_charset.h"
#include "host/kernel/kernel.h"
#include "host/functions/call.h"

namespace qen::host::fn {
namespace {

// Character functions.
std::string_view strip_right(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}
std::string_view strip_both(std::string_view s) {
  // Trailing blanks go first, so an all-blank text is already empty when the front is examined.
  s = strip_right(s);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}
// Under a multi-byte locale case goes by characters (the character-set services).
int32_t f_upcase(const call& c) {
  // Works on a copy, because text() is a view of the caller's argument.
  std::string s(c.text(1));
  if (global()->locale.multibyte) {
    wzstrup(s.data(), static_cast<int32_t>(s.size()));
    return c.put(s);
  }
  // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
  for (char& ch : s) ch = static_cast<char>(global()->upcase[static_cast<uint8_t>(ch)]);
  return c.put(s);
}
int32_t f_lowcase(const call& c) {
  std::string s(c.text(1));
  bool mb = global()->locale.multibyte != 0;
  for (size_t i = 0; i < s.size(); ++i) {
    auto u = static_cast<uint8_t>(s[i]);
    // In UTF-8, lead byte C3 covers U+00C0 to U+00FF, where a capital's second byte lies 20 hex
    // below its small letter: C3 89 becomes C3 A9. Second byte 97 is the multiplication sign,
    // which has no case.
    if (mb && u == 0xC3 && i + 1 < s.size()) {
      auto v = static_cast<uint8_t>(s[i + 1]);
      if (v >= 0x80 && v <= 0x9E && v != 0x97) s[i + 1] = static_cast<char>(v + 0x20);
      // Steps over the second byte, so that it is not looked at as a character of its own.
      ++i;
    } else if (!mb || u < 0x80) {
      // In a multi-byte locale only ASCII goes through the table; other bytes stay as they are,
      // since mapping them singly would break characters.
      s[i] = static_cast<char>(global()->xlt[1][u]);
    }
  }
  return c.put(s);
}
// LENGTH: the length without trailing blanks, 1 for an all-blank text.
int32_t f_length(const call& c) {
  size_t n = strip_right(c.text(1)).size();
  return c.put(static_cast<double>(n ? n : 1));
}
int32_t f_index(const call& c) {
  // Only the searched-for text loses its trailing blanks, so looking for "c " in "abc" gives 3.
  // Its leading blanks still count, and an all-blank one gives 0.
  std::string_view s = c.text(1), p = strip_right(c.text(2));
  if (p.empty()) return c.put(0.0);
  size_t k = s.find(p);
  return c.put(k == std::string_view::npos ? 0.0 : static_cast<double>(k + 1));
}
// Positions form the outer loop, so the result is the earliest match over all the lists, not the
// first match of the first list. Blanks in a list count as characters to look for.
int32_t f_indexc(const call& c) {
  std::string_view s = c.text(1);
  for (size_t k = 0; k < s.size(); ++k)
    for (int i = 2; i <= c.n(); ++i)
      if (c.text(i).find(s[k]) != std::string_view::npos) return c.put(static_cast<double>(k + 1));
  return c.put(0.0);
}
// The reverse of f_indexc: the first position whose character is in none of the lists. Trailing
// blanks are tested too, so "ab  " against "ab" gives 3.
int32_t f_verify(const call& c) {
  std::string_view s = c.text(1);
  for (size_t k = 0; k < s.size(); ++k) {
    bool found = false;
    for (int i = 2; i <= c.n() && !found; ++i) found = c.text(i).find(s[k]) != std::string_view::npos;
    if (!found) return c.put(static_cast<double>(k + 1));
  }
  return c.put(0.0);
}
// SCAN(text, n [, delimiters]): the n-th word; a negative n counts from the end.
int32_t f_scan(const call& c) {
  if (c.miss(2)) return c.missing();
  std::string_view s = c.text(1);
  std::string delims = c.n() > 2 ? std::string(c.text(3)) : std::string(" !$%&()*+,-./;<^|");
  std::vector<std::string_view> words;
  size_t i = 0;
  // A run of delimiters separates words just once, and delimiters at either end add no empty word:
  // "a,,b" has two words.
  while (i < s.size()) {
    while (i < s.size() && delims.find(s[i]) != std::string::npos) ++i;
    size_t j = i;
    while (j < s.size() && delims.find(s[j]) == std::string::npos) ++j;
    if (j > i) words.push_back(s.substr(i, j - i));
    i = j;
  }
  // The range test must precede the cast, which is undefined for a value that does not fit. The
  // cast drops fractions, so 0.5 becomes 0 and is refused.
  if (!fits_int32(c.num(2))) return c.bad(2);
  auto k = static_cast<long long>(c.num(2));
  if (k == 0) return c.bad(2);
  // With three words, n = -1 gives index 2, the last word, and n = -4 gives -1. An index outside
  // the list returns a blank value, not an error.
  long long idx = k > 0 ? k - 1 : static_cast<long long>(words.size()) + k;
  if (idx < 0 || idx >= static_cast<long long>(words.size())) return c.put(std::string_view());
  return c.put(words[static_cast<size_t>(idx)]);
}
int32_t f_substr(const call& c) {
  std::string_view s = c.text(1);
  // A missing length is also reported against argument 2.
  if (c.miss(2) || (c.n() > 2 && c.miss(3))) return c.bad(2);
  if (!fits_int32(c.num(2))) return c.bad(2);
  if (c.n() > 2 && !fits_int32(c.num(3))) return c.bad(3);
  auto start = static_cast<long long>(c.num(2));
  // Without a length the rest of the text is taken: 5 characters from position 2 give 4. The start
  // is validated only afterwards, but 64-bit arithmetic on a 32-bit value cannot overflow here.
  long long len = c.n() > 2 ? static_cast<long long>(c.num(3)) : static_cast<long long>(s.size()) - start + 1;
  if (start < 1 || start > static_cast<long long>(s.size())) return c.bad(2);
  // Position 4 with length 3 in a 5-character text ends at 6 and is refused. Without a length
  // argument, a valid start ends exactly at the text's end, so this test does not fire. Length 0
  // is accepted and put() makes it a blank.
  if (len < 0 || start + len - 1 > static_cast<long long>(s.size())) {
    if (c.n() > 2) return c.bad(3);
  }
  return c.put(s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(std::max(0LL, len))));
}
// For an all-blank text put() receives an empty view and sets length 1, not 0, provided the result
// has room.
int32_t f_trim(const call& c) { return c.put(strip_right(c.text(1))); }
int32_t f_strip(const call& c) { return c.put(strip_both(c.text(1))); }
// The leading blanks move to the end: the value keeps its length.
int32_t f_left(const call& c) {
  std::string_view s = c.text(1);
  // b is the number of leading blanks; for an all-blank text it is the full size, so the result is
  // again all blanks.
  size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) b = s.size();
  std::string r(s.substr(b));
  r.append(b, ' ');
  return c.put(r);
}
int32_t f_right(const call& c) {
  std::string_view s = c.text(1);
  std::string_view t = strip_right(s);
  std::string r(s.size() - t.size(), ' ');
  r += t;
  return c.put(r);
}
int32_t f_compress(const call& c) {
  std::string_view s = c.text(1);
  // The one-argument form removes blanks. Given a list, exactly its characters go, so blanks stay
  // unless the list holds one.
  std::string chars = c.n() > 1 ? std::string(c.text(2)) : " ";
  std::string r;
  for (char ch : s)
    if (chars.find(ch) == std::string::npos) r += ch;
  return c.put(r);
}
// CATX(separator, item, ...): the items without leading and trailing blanks, the empty
// ones left out, joined by the separator (its trailing blanks kept).
int32_t f_catx(const call& c) {
  std::string sep(c.text(1));
  std::string r;
  bool first = true;
  for (int i = 2; i <= c.n(); ++i) {
    // Missing numbers are dropped before formatting; any_text would otherwise turn them into text
    // to be joined.
    if (c.numeric(i) && c.miss(i)) continue;
    std::string item(strip_both(c.any_text(i)));
    if (item.empty()) continue;
    // The separator depends on whether an item has been written, not on the position: with "," the
    // items "", "a" and "b" give "a,b".
    if (!first) r += sep;
    r += item;
    first = false;
  }
  return c.put(r);
}
template <int K>  // 0 CAT, 1 CATS, 2 CATT
int32_t f_cat(const call& c) {
  std::string r;
  for (int i = 1; i <= c.n(); ++i) {
    // Numbers arrive without leading blanks in all three variants, so K changes only how texts are
    // trimmed. Unlike f_catx, missing numbers are formatted and joined too.
    std::string item = c.any_text(i);
    if (K == 1) item = std::string(strip_both(item));
    if (K == 2) item = std::string(strip_right(item));
    r += item;
  }
  return c.put(r);
}
int32_t f_repeat(const call& c) {
  if (c.miss(2)) return c.missing();
  double n = c.num(2);
  if (n < 0) return c.bad(2);
  std::string r;
  std::string_view s = c.text(1);
  // Gives n + 1 copies: "ab" with n = 2 becomes "ababab". Clamping n before the cast keeps it in
  // int range and bounds the loop even for an empty text, which never reaches the size limit. The
  // last copy may run past 32767; put() cuts at the capacity.
  for (int i = 0; i <= static_cast<int>(std::min(n, 32767.0)) && r.size() < 32767; ++i) r += s;
  return c.put(r);
}
int32_t f_reverse(const call& c) {
  std::string r(c.text(1));
  std::reverse(r.begin(), r.end());
  return c.put(r);
}
// TRANSLATE(text, to-1, from-1, ...): pairs applied in order, the first pair that
// names a character wins; a shorter to-list gives blanks.
int32_t f_translate(const call& c) {
  std::string r(c.text(1));
  for (char& ch : r) {
    for (int i = 2; i + 1 <= c.n(); i += 2) {
      std::string_view to = c.text(i), from = c.text(i + 1);
      size_t k = from.find(ch);
      if (k != std::string_view::npos) {
        ch = k < to.size() ? to[k] : ' ';
        // Without leaving here, a later pair could translate the new character again: with a to b,
        // then b to c, an "a" must end as "b".
        break;
      }
    }
  }
  return c.put(r);
}
int32_t f_tranwrd(const call& c) {
  std::string s(c.text(1));
  std::string_view from = strip_right(c.text(2)), to = c.text(3);
  // An empty search text would match at every position without moving i, so the loop below would
  // not end.
  if (from.empty()) return c.bad(2);
  std::string r;
  size_t i = 0;
  while (i < s.size()) {
    size_t k = s.find(from, i);
    if (k == std::string::npos) {
      r += s.substr(i);
      break;
    }
    r += s.substr(i, k - i);
    r += to;
    // The search resumes behind the match, so inserted text is not scanned again: replacing "aa"
    // by "b" in "aaa" gives "ba".
    i = k + from.size();
  }
  return c.put(r);
}
int32_t f_byte(const call& c) {
  if (c.miss(1)) return c.missing();
  double v = c.num(1);
  // The limit is tested before truncation: 65.9 gives byte 65, but 255.5 is refused.
  if (v < 0 || v > 255) return c.bad(1);
  char ch = static_cast<char>(static_cast<int>(v));
  return c.put(std::string_view(&ch, 1));
}
int32_t f_rank(const call& c) {
  std::string_view s = c.text(1);
  return c.put(s.empty() ? 0.0 : static_cast<double>(static_cast<uint8_t>(s[0])));
}
int32_t f_coalesce(const call& c) {
  for (int i = 1; i <= c.n(); ++i)
    if (!c.miss(i)) return c.put(c.num(i));
  return c.missing();
}
int32_t f_coalescec(const call& c) {
  for (int i = 1; i <= c.n(); ++i)
    if (!strip_right(c.text(i)).empty()) return c.put(c.text(i));
  return c.put(std::string_view());
}

int32_t f_collate(const call& c) {
  if (c.miss(1)) return c.missing();
  // An absent or missing end means 255, the last single-byte code.
  double a = c.num(1), b = c.n() > 1 && !c.miss(2) ? c.num(2) : 255;
  if (a < 0 || a > 255) return c.bad(1);
  if (b < a) return c.put(std::string_view());
  std::string r;
  // An end above 255 is capped, so the loop stops within one byte: 65 to 67 gives the three bytes
  // 65, 66 and 67.
  for (int i = static_cast<int>(a); i <= static_cast<int>(std::fmin(b, 255)); ++i) r += static_cast<char>(i);
  return c.put(r);
}


}  // namespace

// The least argument counts must cover the slots a routine reads without consulting n(); only
// optional ones are tested there. types() packs three bits per argument, the first lowest:
// types({C, N}) is 2 + 8 = 10.
std::vector<entry> character_functions() {
  return {
      {"BYTE", 1, 1, kChar | kFnLength1, N, &f_byte},
      {"CAT", 1, 32767, kChar | kFnLength200, A, &f_cat<0>},
      {"CATS", 1, 32767, kChar | kFnLength200, A, &f_cat<1>},
      {"CATT", 1, 32767, kChar | kFnLength200, A, &f_cat<2>},
      {"CATX", 2, 32767, kChar | kFnLength200, types({C, A}), &f_catx},
      {"COALESCE", 1, 32767, 0, N, &f_coalesce},
      {"COALESCEC", 1, 32767, kChar | kFnLength200, C, &f_coalescec},
      {"COMPRESS", 1, 2, kChar | kFnLengthArg1, C, &f_compress},
      {"INDEX", 2, 2, 0, C, &f_index},
      {"INDEXC", 2, 32767, 0, C, &f_indexc},
      {"LEFT", 1, 1, kChar | kFnLengthArg1, C, &f_left},
      {"LENGTH", 1, 1, 0, C, &f_length},
      {"LOWCASE", 1, 1, kChar | kFnLengthArg1, C, &f_lowcase},
      {"RANK", 1, 1, 0, C, &f_rank},
      {"REPEAT", 2, 2, kChar | kFnLength200, types({C, N}), &f_repeat},
      {"REVERSE", 1, 1, kChar | kFnLengthArg1, C, &f_reverse},
      {"RIGHT", 1, 1, kChar | kFnLengthArg1, C, &f_right},
      {"SCAN", 2, 3, kChar | kFnLength200, types({C, N, C}), &f_scan},
      {"STRIP", 1, 1, kChar | kFnLengthArg1, C, &f_strip},
      {"SUBSTR", 2, 3, kChar | kFnLengthArg1, types({C, N}), &f_substr},
      {"TRANSLATE", 3, 32767, kChar | kFnLengthArg1, C, &f_translate},
      {"TRANWRD", 3, 3, kChar | kFnLength200, C, &f_tranwrd},
      {"TRIM", 1, 1, kChar | kFnLengthArg1, C, &f_trim},
      {"TRIMN", 1, 1, kChar | kFnLengthArg1, C, &f_trim},
      {"UPCASE", 1, 1, kChar | kFnLengthArg1, C, &f_upcase},
      {"VERIFY", 2, 32767, 0, C, &f_verify},
      {"COLLATE", 1, 2, kChar | kFnLength200, N, &f_collate},
  };
}

}  // namespace qen::host::fn
