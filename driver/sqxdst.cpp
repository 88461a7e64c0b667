// Debug listings: a step's produced row description, a row of values, one value and a hex
// dump of memory, all written through the host's message and print services.
#include <cstdio>
#include <cstring>

#include "records/qxst.h"
#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "driver/sqxinterp.h"
#include "records/sql_symbol.h"

void sqxdst(QxSt* step) {
  SQLGCB* gcb = step->gcb;
  // Prints nothing unless the plan-tree debug bit is on, so callers need not test it themselves.
  if (gcb == nullptr || !(gcb->opts.debug_bits & DBG_PLAN_TREES)) return;
  xpmlog(723, step->step_number, step->last_step_number, step->parent ? step->parent->step_number : 0);
  xpmlog(724, step->row_length);
  for (int32_t i = 0; i < step->produced_count; ++i) {
    const step_column& c = step->produced[i];
    // A column without a symbol is listed as eight question marks; the length of 8 set below must
    // agree with this text.
    const char* name = "????????";
    int32_t length = 8;
    if (c.symbol != nullptr) {
      name = c.symbol->name;
      length = c.symbol->name_length;
    }
    xpmlog(725, length, name, static_cast<int32_t>(c.source_row), c.source_offset, static_cast<int32_t>(c.length),
           static_cast<int32_t>(c.type), c.offset);
  }
}

void sqxdbuf(const char* title, const step_column* columns, int32_t count, const void* row) {
  const auto* r = static_cast<const uint8_t*>(row);
  // Paired with the xpselec(0, 0) at the end; a return added in between would skip that second
  // call.
  xpselec(0, -1);
  xpsn("%s", title);
  for (int32_t i = 0; i < count; ++i) {
    const step_column& c = columns[i];
    const char* name = c.symbol ? c.symbol->name : "????????";
    int32_t length = c.symbol ? c.symbol->name_length : 8;
    xpm(734, length, name);
    const uint8_t* at = r + c.offset;
    if (c.type == 1) {
      double d = 0;
      if (c.length >= 8) std::memcpy(&d, at, sizeof d);
      else wzrftrc(at, c.length, &d);
      xpm(735, d);
    } else {
      // Trailing blanks are cut from the printed length only, and the row stays as it is: "AB   "
      // of length 5 prints with n = 2, an all-blank value with 0. The length goes along because
      // text in a row has no terminating null.
      int32_t n = c.length;
      while (n > 0 && at[n - 1] == ' ') --n;
      xpm(736, n, reinterpret_cast<const char*>(at));
    }
  }
  xpsn(" .");
  xpselec(0, 0);
}

void sqxdval(const char* title, const value_cell* cell) {
  if (cell == nullptr) return;
  if (cell->kind == VC_NUMBER) {
    xpmlog(730, title, cell->number);
  } else {
    // A cell with null text prints as an empty string, whatever length it carries.
    int32_t n = cell->text != nullptr ? cell->length : 0;
    xpmlog(731, title, n, cell->text != nullptr ? cell->text : "");
  }
}

// A null address prints the title and a marker; a length of zero or less prints the title alone.
void sqxdump(const char* title, const void* address, int32_t length) {
  xpslog("%s", title);
  if (address == nullptr) {
    xpslog("NULL!!");
    return;
  }
  const auto* p = static_cast<const uint8_t*>(address);
  const uint8_t* cls = qen::binding::g_global->char_class;
  for (int32_t at = 0; at < length; at += 16) {
    int32_t n = length - at < 16 ? length - at : 16;
    // With an 18-character address the line needs 19 characters for it and the colon, 38 for hex
    // and blanks, 2 for ">>", 18 for the text and 3 for " <<": 80 in all. The single-character
    // stores below are unchecked, so a wider layout must still fit in 160.
    char line[160];
    int32_t o = std::snprintf(line, sizeof line, "%p:", static_cast<const void*>(p + at));
    for (int32_t i = 0; i < 16; ++i) {
      // A blank before every group of four, and one more before every group of eight,
      // counted from the end of the line.
      int32_t from_end = 16 - i;
      // Both tests hold at i = 0 and 8, giving two blanks; only this one holds at i = 4 and 12,
      // giving one.
      if (from_end % 4 == 0) line[o++] = ' ';
      if (from_end % 8 == 0) line[o++] = ' ';
      // Bytes past the end become two blanks each, which keeps the text column aligned on a short
      // last line: a length of 20 gives lines of 16 and 4 bytes.
      if (i < n) o += std::snprintf(line + o, sizeof line - static_cast<size_t>(o), "%02x", p[at + i]);
      else o += std::snprintf(line + o, sizeof line - static_cast<size_t>(o), "  ");
    }
    while (o < 50) line[o++] = ' ';
    o += std::snprintf(line + o, sizeof line - static_cast<size_t>(o), ">>");
    for (int32_t i = 0; i < n; ++i) {
      if (i % 8 == 0) line[o++] = ' ';
      uint8_t ch = p[at + i];
      // Bytes whose class is zero in the host's table show as a dot.
      line[o++] = cls[ch] != 0 ? static_cast<char>(ch) : '.';
    }
    // This call also writes the terminating null, which the single-character stores above do not.
    o += std::snprintf(line + o, sizeof line - static_cast<size_t>(o), " <<");
    xpslog("%*s", o, line);
  }
}
