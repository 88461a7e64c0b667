// Masking secrets in option texts (see blot_text.h).
#include "runtime/blot_text.h"

#include <cstring>

#include "host/abi/binding.h"
#include "records/global.h"

namespace {

struct blot_name_entry {
  int32_t length;
  char text[12];
};

// The options whose values are always hidden; a zero length ends the table.
const blot_name_entry blot_these[] = {
    {1, "P"},        {2, "PW"},       {3, "PWD"},      {4, "PASS"},     {8, "PASSWORD"}, {5, "ORAPW"},
    {7, "SQLDSPW"},  {5, "SYBPW"},    {8, "SYBASEPW"}, {5, "USING"},    {6, "PROMPT"},   {8, "NOPROMPT"},
    {8, "COMPLETE"}, {8, "REQUIRED"}, {4, "SAPW"},     {6, "PASSWD"},   {0, ""},
};

// Words that mark a name as naming a secret wherever they occur in it.
const char* const kSecretWords[] = {"PW", "PASS", "PWD", "SECRET", "TOKEN", "KEY"};

constexpr char kMask[] = "XXXXX";
constexpr int32_t kMaskLength = 5;

uint8_t upper(char c) { return qen::binding::g_global->upcase[static_cast<uint8_t>(c)]; }

bool is_name_char(char c) {
  uint8_t cls = qen::binding::g_global->char_class[static_cast<uint8_t>(c)];
  return cls == 1 || cls == 2 || cls == 3;
}

bool contains_word(const char* name, int32_t length, const char* word) {
  int32_t n = static_cast<int32_t>(std::strlen(word));
  for (int32_t i = 0; i + n <= length; ++i) {
    int32_t k = 0;
    while (k < n && upper(name[i + k]) == static_cast<uint8_t>(word[k])) ++k;
    if (k == n) return true;
  }
  return false;
}

}  // namespace

bool blot_name(const char* name, int32_t length) {
  // A quoted name is judged by what is inside its quotes.
  if (length >= 2 && (name[0] == '\'' || name[0] == '"') && name[length - 1] == name[0]) {
    ++name;
    length -= 2;
  }
  if (length <= 0) return false;
  for (const blot_name_entry* e = blot_these; e->length != 0; ++e) {
    if (e->length != length) continue;
    int32_t k = 0;
    while (k < length && upper(name[k]) == static_cast<uint8_t>(e->text[k])) ++k;
    if (k == length) return true;
  }
  for (const char* w : kSecretWords)
    if (contains_word(name, length, w)) return true;
  return false;
}

int32_t blot_size(const char* text, int32_t length) {
  int32_t equals = 0;
  for (int32_t i = 0; i < length; ++i) equals += text[i] == '=';
  // Each '=' can start at most one hidden value, and the mask may be longer than the value
  // it replaces (an empty one included).
  return length + equals * kMaskLength + 1;
}

int32_t blot_text(const char* text, int32_t n, char* out) {
  int32_t i = 0;
  int32_t o = 0;
  char quote = 0;
  auto track = [&](char c) {
    if (c == '\'' || c == '"') {
      if (quote == 0) quote = c;
      else if (quote == c) quote = 0;
    }
  };
  while (i < n && text[i] == ' ') ++i;
  while (i < n) {
    // The option name.
    int32_t name_start = i;
    if (text[i] == '\'' || text[i] == '"') {
      // A quoted name runs to its closing quote; a doubled quote stays part of it.
      char q = text[i];
      out[o++] = text[i++];
      while (i < n) {
        char c = text[i++];
        out[o++] = c;
        if (c != q) continue;
        if (i < n && text[i] == q) {
          out[o++] = text[i++];
          continue;
        }
        break;
      }
    } else if (is_name_char(text[i])) {
      while (i < n && is_name_char(text[i])) out[o++] = text[i++];
    } else if (text[i] != '=') {
      // Neither a name nor '=': copied as it is, and the scan goes on after it.
      track(text[i]);
      out[o++] = text[i++];
      continue;
    }
    int32_t name_length = i - name_start;
    while (i < n && text[i] == ' ') out[o++] = text[i++];
    if (i >= n || text[i] != '=') continue;
    out[o++] = text[i++];
    while (i < n && text[i] == ' ') out[o++] = text[i++];
    // The value runs to the first blank outside quotes.
    bool hide = blot_name(text + name_start, name_length);
    while (i < n && (text[i] != ' ' || quote != 0)) {
      track(text[i]);
      if (!hide) out[o++] = text[i];
      ++i;
    }
    if (hide) {
      std::memcpy(out + o, kMask, kMaskLength);
      o += kMaskLength;
    }
    quote = 0;
    while (i < n && text[i] == ' ') out[o++] = text[i++];
  }
  out[o] = 0;
  return o;
}

