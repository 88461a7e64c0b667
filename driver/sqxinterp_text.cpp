// Character operators of the expression interpreter: concatenation, SUBSTR, TRIM and
// the LIKE pattern check. Results go into the node's result buffer (its work record),
// so cells never own text.
#include <cstring>

#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "driver/sqxinterp.h"
#include "host/abi/m275_match.h"
#include "records/sql_node.h"

namespace interp {

// The node's text work record; made here when buffer binding left none, and its buffer
// grown to `need` bytes (bounded by 32767) when the declared length is unknown.
text_work* text_work_of(SQLGCB* gcb, sql_node* node, int32_t need) {
  // The record stays on the node, so later rows find the same buffer again.
  auto* w = static_cast<text_work*>(sqlgetx(node));
  if (w == nullptr) {
    w = static_cast<text_work*>(sqlmem(gcb, sizeof(text_work), 2));
    w->parent = static_cast<sql_node*>(node->link);
    const int32_t declared = node->type > 0 ? node->type : 0;
    w->capacity = static_cast<uint16_t>(declared);
    if (declared > 0) w->buffer = static_cast<char*>(sqlmem(gcb, declared, 2));
    sqlsetx(node, w);
  }
  if (need > 32767) need = 32767;
  // Only a node without a declared length grows: with capacity 10 and a need of 25 it gets a new
  // buffer of 25. With a declared length the capacity stays as it is, and callers must cut their
  // text to it.
  if (w->buffer == nullptr || (node->type <= 0 && need > w->capacity)) {
    const int32_t size = need > w->capacity ? need : w->capacity;
    // A size of 0 still allocates one byte, so the buffer is not null and is not made again for
    // the next empty result.
    w->buffer = static_cast<char*>(sqlmem(gcb, size > 0 ? size : 1, 2));
    w->capacity = static_cast<uint16_t>(size);
  }
  return w;
}

namespace {

// The cell points at the node's buffer, so evaluating the same node again overwrites it. The
// length must already be within the capacity.
void set_text(value_cell* out, text_work* w, int32_t length) {
  w->length = static_cast<uint16_t>(length);
  out->kind = VC_CHAR;
  out->text = w->buffer;
  out->length = w->length;
  out->capacity = w->capacity;
}

void copy_result(SQLGCB* gcb, sql_node* node, const char* text, int32_t length, value_cell* out) {
  text_work* w = text_work_of(gcb, node, length);
  // The buffer may be smaller than asked for, because of a declared length or the 32767 limit; the
  // text is then cut at the end.
  if (length > w->capacity) length = w->capacity;
  if (length > 0) std::memmove(w->buffer, text, static_cast<size_t>(length));
  set_text(out, w, length);
}

}  // namespace

// Joins the cells at their full lengths, trailing blanks included, and skips cells that are not
// text.
int32_t concat(SQLGCB* gcb, sql_node* node, value_cell* cells, int32_t n, value_cell* out) {
  int32_t total = 0;
  for (int32_t i = 0; i < n; ++i) total += cells[i].kind == VC_CHAR ? cells[i].length : 0;
  text_work* w = text_work_of(gcb, node, total);
  int32_t at = 0;
  for (int32_t i = 0; i < n && at < w->capacity; ++i) {
    if (cells[i].kind != VC_CHAR) continue;
    int32_t k = cells[i].length;
    // The piece that reaches the capacity is cut and the loop then ends: "abc" and "def" with
    // capacity 5 give "abcde".
    if (k > w->capacity - at) k = w->capacity - at;
    std::memmove(w->buffer + at, cells[i].text, static_cast<size_t>(k));
    at += k;
  }
  set_text(out, w, at);
  return 0;
}

// Positions count from 1. A missing start or length gives an empty text, while a value above
// 2147483647 or a negative length is an argument error, -6.
int32_t sqlsubstr(SQLGCB* gcb, sql_node* node, value_cell* cells, int32_t n, value_cell* out) {
  const value_cell& text = cells[0];
  const double start = cells[1].number;
  const bool given = n > 2;
  const double length = given ? cells[2].number : 0;
  if (missing_order(start) != 0 || (given && missing_order(length) != 0)) {
    copy_result(gcb, node, "", 0, out);
    return 0;
  }
  if (start > 2147483647.0 || (given && length > 2147483647.0)) {
    xpmlog(204);
    return -6;
  }
  // The end is taken from the start as given, before it is raised to 1, so positions ahead of the
  // text use up length: start -1 with length 4 ends at 3 and yields only characters 1 and 2.
  // Fractions are added before cutting too: start 1.5 with length 1.5 ends at 3 and also yields
  // two characters.
  const double end_position = given ? start + length : 0;
  if (given && end_position < start) {
    xpmlog(205);
    return -6;
  }
  const int64_t text_length = text.kind == VC_CHAR ? text.length : 0;
  int64_t from = start < 1 ? 1 : static_cast<int64_t>(start);
  int64_t to = text_length + 1;  // one past the last position
  if (given) {
    const double e = end_position >= 0 ? end_position : -static_cast<double>(static_cast<int64_t>(-end_position));
    if (e < static_cast<double>(to)) to = static_cast<int64_t>(e);
  }
  // A range wholly outside the text is no error and gives an empty result.
  if (from > text_length || to <= 1 || to <= from) {
    copy_result(gcb, node, "", 0, out);
    return 0;
  }
  copy_result(gcb, node, text.text + (from - 1), static_cast<int32_t>(to - from), out);
  return 0;
}

// The node kind selects the side: NK_LEAD trims only the front, NK_TRL only the back, and any
// other kind both.
int32_t sqltrim(SQLGCB* gcb, sql_node* node, value_cell* cells, int32_t n, value_cell* out) {
  const value_cell& text = cells[0];
  char trim = ' ';
  if (n > 1) {
    if (cells[1].kind != VC_CHAR || cells[1].length > 1) {
      xpmlog(207);
      return -6;
    }
    // An empty trim character makes the whole result empty instead of leaving the text as it was.
    if (cells[1].length == 0) {
      copy_result(gcb, node, "", 0, out);
      return 0;
    }
    trim = cells[1].text[0];
  }
  int32_t from = 0, to = text.kind == VC_CHAR ? text.length : 0;
  // The back goes first: "xxaxx" trimmed of x shrinks to = 5 to 3, then moves from to 2, leaving
  // "a". For a text of trim characters only, to meets from here and the front loop has nothing
  // left to do.
  if (node->kind != NK_LEAD)
    while (to > from && text.text[to - 1] == trim) --to;
  if (node->kind != NK_TRL)
    while (from < to && text.text[from] == trim) ++from;
  copy_result(gcb, node, to > from ? text.text + from : "", to - from, out);
  return 0;
}

// The copied pattern and the matcher's state live on the node between rows, and the result is
// whatever sqwlike returns.
int32_t match_like(SQLGCB* gcb, sql_node* node, const char* text, int32_t length, const char* pattern,
                   int32_t pattern_length, const char* escape) {
  auto* w = static_cast<like_work*>(sqlgetx(node));
  if (w == nullptr) {
    w = static_cast<like_work*>(sqlmem(gcb, sizeof(like_work), 2));
    sql_node* p = sqwget(node, 1);
    w->literal = p != nullptr && p->kind == NK_LITC;
    sqlsetx(node, w);
  }
  // The kept pattern is prepared again only when the text of a pattern that is not a
  // literal changes (a pattern length below 0 keeps nothing yet).
  int32_t changed = 1;
  // Once kept, a literal pattern is not compared again, so the pattern argument is then ignored.
  if (w->pattern == nullptr || !w->literal || w->pattern_length < 0) {
    // The lengths are compared first so that memcmp runs only over two texts of equal length.
    if (w->pattern == nullptr || w->pattern_length != pattern_length ||
        std::memcmp(w->pattern, pattern, static_cast<size_t>(pattern_length)) != 0) {
      if (pattern_length > w->pattern_capacity || w->pattern == nullptr) {
        // An empty pattern still gets one byte; with a null pointer it would count as new on each
        // row.
        w->pattern_capacity = pattern_length > 0 ? pattern_length : 1;
        w->pattern = static_cast<char*>(sqlmem(gcb, w->pattern_capacity, 2));
      }
      if (pattern_length > 0) std::memcpy(w->pattern, pattern, static_cast<size_t>(pattern_length));
      w->pattern_length = pattern_length;
      // The value 2 tells sqwlike that the pattern was replaced, 1 that it is the one from the
      // call before.
      changed = 2;
    }
  }
  return sqwlike(text, length, w->pattern, w->pattern_length, changed, &w->state, escape);
}

// The escape must be exactly one character. Callers pass null for an escape that is not text,
// which is refused with the same message.
bool like_escape_refused(const char* escape, int32_t escape_length, const char* pattern, int32_t pattern_length) {
  if (escape == nullptr || escape_length != 1) {
    xpmlog(411);
    return true;
  }
  // An escape as the pattern's last character escapes nothing: refused like any other
  // escape not followed by '_', '%' or itself.
  for (int32_t i = 0; i < pattern_length; ++i) {
    if (pattern[i] != *escape) continue;
    const char next = i + 1 < pattern_length ? pattern[i + 1] : '\0';
    if (i + 1 >= pattern_length || (next != '_' && next != '%' && next != *escape)) {
      xpmlog(410);
      return true;
    }
    // Steps over the escaped character so that it is not read as an escape in turn: with escape
    // '!', the pattern "!!a" is accepted, whereas reading the second '!' afresh would refuse it.
    ++i;
  }
  return false;
}

// The cells are the text, the pattern and, when n is above 2, the escape; the first two must
// already be text, as their kinds are not tested here. A refused escape returns -3 and leaves
// *result untouched.
int32_t checkpat(SQLGCB* gcb, sql_node* node, value_cell* cells, int32_t n, int32_t* result) {
  const value_cell& text = cells[0];
  const value_cell& pattern = cells[1];
  const char* escape = nullptr;
  if (n > 2) {
    const bool text_escape = cells[2].kind == VC_CHAR;
    // The escape is checked on each evaluation, before any matching, so match_like can take it as
    // a bare pointer to one character.
    if (like_escape_refused(text_escape ? cells[2].text : nullptr, text_escape ? cells[2].length : 0, pattern.text,
                            pattern.length))
      return -3;
    escape = cells[2].text;
  }
  const int32_t r = match_like(gcb, node, text.text, text.length, pattern.text, pattern.length, escape);
  *result = r != 0 ? 1 : 0;
  return 0;
}

}  // namespace interp
