// Printing a pass-through connection's DBMS name and options with the value of every
// password-like option replaced by "XXXXX" (the masking itself: runtime/blot_text.h).
#include <cstring>

#include "runtime/blot_text.h"

#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "driver/sqxnode.h"

namespace {

void print_options(int32_t indent, const leaf_extl* p, const char* text, int32_t length, int32_t new_line,
                   int32_t comment) {
  if (new_line) xpsn("%n");
  if (comment)
    xpsn("%*t/* dbms=%*s, connect options=(%*s) */ ", indent, p->dbms_length, p->dbms, length, text);
  else
    xpsn("%*s", length, text);
}

}  // namespace

// Text without an '=' is printed straight from the node; otherwise a masked copy from the
// statement pool is printed and the node keeps its own options. Both paths return 0.
int32_t sqlblot(SQLGCB* gcb, int32_t indent, const sql_node* node, int32_t new_line, int32_t comment) {
  const leaf_extl* p = as_extl(node);
  const char* text = p->options;
  int32_t length = text ? p->options_length : 0;
  bool has_equals = false;
  bool all_blank = true;
  for (int32_t i = 0; i < length; ++i) {
    has_equals |= text[i] == '=';
    all_blank &= text[i] == ' ';
  }
  // Null options arrive here as length 0 and print as an empty string; a negative length is also
  // printed as 0.
  if (length <= 0 || !has_equals || all_blank) {
    print_options(indent, p, text ? text : "", length < 0 ? 0 : length, new_line, comment);
    return 0;
  }
  int32_t size = blot_size(text, length);
  // With flags 0 a failed allocation leaves through sqlmxit instead of returning null, so copy
  // needs no check.
  char* copy = static_cast<char*>(sqlmem(gcb, size, 0));
  int32_t copied = blot_text(text, length, copy);
  print_options(indent, p, copy, copied, new_line, comment);
  // The release takes the size that was allocated, not the printed length in copied.
  gcb->stmt_pool->methods->release(gcb->stmt_pool, copy, static_cast<size_t>(size), 0);
  return 0;
}
