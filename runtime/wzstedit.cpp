// In-place edits of blank-padded texts.
#include "runtime/wzstedit.h"

#include <cstring>

// Edits byte texts inside the caller's own buffer, so nothing is allocated and no state is kept
// between calls. Trailing blanks count as padding, and an edit that shortens or moves the content
// refills the freed bytes with blanks to keep the field at full length. The replacing routines
// treat each byte independently of its neighbours. Two entry points only forward their arguments
// to a twin.
int32_t wzstrip(const char* text, int32_t length) {
  if (text == nullptr) return 0;
  while (length > 0 && text[length - 1] == ' ') --length;
  return length > 0 ? length : 0;
}

int32_t wzstlen(const char* text) { return text ? static_cast<int32_t>(std::strlen(text)) : 0; }

// Compacts in place: kept never runs ahead of i, so a byte is read before its place can be
// overwritten. With length 5, removing "-" from "a-b-c" leaves "abc" and two blanks and returns 3.
int32_t wzstdel(char* text, int32_t length, const char* characters, int32_t count) {
  if (text == nullptr) return 0;
  bool nul_form = length < 0;
  if (nul_form) length = static_cast<int32_t>(std::strlen(text));
  if (characters == nullptr) count = 0;
  else if (count < 0) count = static_cast<int32_t>(std::strlen(characters));
  int32_t kept = 0;
  for (int32_t i = 0; i < length; ++i) {
    if (count > 0 && std::memchr(characters, text[i], static_cast<size_t>(count)) != nullptr) continue;
    text[kept++] = text[i];
  }
  // The terminator fits because kept is at most the original strlen.
  if (nul_form) text[kept] = 0;
  else if (length > kept) std::memset(text + kept, ' ', static_cast<size_t>(length - kept));
  return kept;
}

void wzstjls(char* text, int32_t length, char mode, int32_t* content_length, int32_t* start) {
  int32_t first = 0;
  while (first < length && text[first] == ' ') ++first;
  int32_t end = length;
  while (end > first && text[end - 1] == ' ') --end;
  int32_t n = end - first;
  int32_t target = first;
  switch (mode) {
    case 'L': case 'l': target = 0; break;
    case 'R': case 'r': target = length - n; break;
    // The division rounds down, so an odd blank goes to the right: 3 content bytes in a field of 8
    // start at 2 and leave 3 blanks behind them.
    case 'C': case 'c': target = (length - n) / 2; break;
    default: break;
  }
  // In an all-blank field first has run up to length, so the reported start is put back to 0.
  if (n == 0) target = 0;
  if (n > 0 && target != first) {
    // The old and new ranges can overlap, which memmove allows; the fills on both sides then erase
    // what is left of the old content.
    std::memmove(text + target, text + first, static_cast<size_t>(n));
    if (target > 0) std::memset(text, ' ', static_cast<size_t>(target));
    if (length > target + n) std::memset(text + target + n, ' ', static_cast<size_t>(length - target - n));
  }
  if (content_length) *content_length = n;
  if (start) *start = target;
}

void wzstrnc(char* text, int32_t length, char to, char from) {
  if (text == nullptr) return;
  for (int32_t i = 0; i < length; ++i)
    if (text[i] == from) text[i] = to;
}

void vzttl(char* text, int32_t length, char to, char from) { wzstrnc(text, length, to, from); }

void wzstrns(char* text, int32_t length, const char* to_list, const char* from_list, int32_t list_length) {
  if (text == nullptr || to_list == nullptr || from_list == nullptr) return;
  for (int32_t i = 0; i < length; ++i) {
    // The first match wins when from_list repeats a byte. Each position is translated once, so
    // from "ab" to "ba" is a true swap.
    const void* hit = std::memchr(from_list, text[i], static_cast<size_t>(list_length > 0 ? list_length : 0));
    if (hit != nullptr) text[i] = to_list[static_cast<const char*>(hit) - from_list];
  }
}

void wzsttbl(char* text, int32_t length, const uint8_t* table) {
  if (text == nullptr || table == nullptr) return;
  for (int32_t i = 0; i < length; ++i) text[i] = static_cast<char>(table[static_cast<uint8_t>(text[i])]);
}

int32_t vzabl(char c, const char* text, int32_t length) {
  for (int32_t i = 0; i < length; ++i)
    if (text[i] != c) return 0;
  return 1;
}

int32_t vzatl(char c, const char* text, int32_t length) { return vzabl(c, text, length); }

int32_t vzbytrv(void* bytes, int32_t n) {
  auto* p = static_cast<uint8_t*>(bytes);
  // The indexes meet in the middle, so the centre byte of an odd count stays, and n of 0 or 1
  // changes nothing.
  for (int32_t i = 0, j = n - 1; i < j; ++i, --j) {
    uint8_t t = p[i];
    p[i] = p[j];
    p[j] = t;
  }
  return 0;
}
