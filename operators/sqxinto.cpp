// SELECT INTO: the query's INTO targets. A plain host variable takes its column's value
// from the first row, a SEPARATED BY variable gathers every row's value into one text,
// and a numbered range of variables takes one row each. Values are formatted as the
// output columns show them and set in the host's macro symbol table.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "host/abi/m030_formats.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m040_macro.h"
#include "operators/sqxop.h"
#include "operators/sqxslct.h"
#include "records/sql_node.h"

namespace {

// First allocation for a SEPARATED BY list, in bytes; sqxinto_row enlarges it on demand, up to
// kIntoListLimit.
constexpr int32_t kListStart = 1000;

void set_variable(SQLGCB* gcb, const char* name, int32_t name_length, const char* value, int32_t length) {
  xjsympc(gcb->source_track, name, name_length, value, length, 70, 0);
}

// Narrows the caller's pointer and length and leaves the bytes alone, so the column's text is
// untouched. An all-blank value ends with length 0.
void trimmed(const char*& value, int32_t& length) {
  while (length > 0 && *value == ' ') ++value, --length;
  while (length > 0 && value[length - 1] == ' ') --length;
}

// Ends a list before the last row. INTO_DONE matches no case in sqxinto_row and is passed over by
// sqxinto_close, so the variable is neither extended nor set a second time.
void store_list(SQLGCB* gcb, into_target& t) {
  set_variable(gcb, t.name, t.name_length, t.list, t.used);
  t.kind = INTO_DONE;
  t.capacity = 0;
}

// Appends up to `length` bytes; false when the text had to be cut at the capacity.
bool append(into_target& t, const char* text, int32_t length) {
  // With capacity 1000 and used 998, a 5-byte text has room for 2: those are copied, used becomes
  // 1000 and the result is false.
  int32_t room = t.capacity - t.used;
  int32_t n = length < room ? length : room;
  if (n > 0) std::memcpy(t.list + t.used, text, static_cast<size_t>(n));
  t.used += n > 0 ? n : 0;
  return n == length;
}

// A range item: both names end in digits, with the same leading part.
bool set_up_range(into_target& t, const leaf_name* first, const leaf_name* last) {
  char lead_a[32], lead_b[32];
  std::memset(lead_a, ' ', sizeof lead_a);
  std::memset(lead_b, ' ', sizeof lead_b);
  int32_t a = 0, b = 0;
  int32_t da = znamsuf(0, first->name, first->length, lead_a, 32, &a);
  int32_t db = znamsuf(0, last->name, last->length, lead_b, 32, &b);
  // Every check comes before the first write to the target, so a refused range leaves it as the
  // caller set it up.
  if (da <= 0 || db <= 0 || a < 0 || b < a || std::memcmp(lead_a, lead_b, 32) != 0) return false;
  t.kind = INTO_RANGE;
  t.first = t.current = a;
  t.last = b;
  // The shorter suffix gives the zero-padded width: v01 to v10 counts in two digits, while v1 to
  // v10 uses width 1 and still reaches v10, because the width is only a minimum.
  t.digits = da < db ? da : db;
  int32_t n = 32;
  while (n > 0 && (lead_a[n - 1] == ' ' || lead_a[n - 1] == '\0')) --n;
  std::memcpy(t.name_buffer, lead_a, static_cast<size_t>(n));
  t.name = t.name_buffer;
  t.name_length = n;
  return true;
}

}  // namespace

// Targets pair with output columns by position. Each keeps a pointer to its column's text buffer,
// which sqxinto_row refills in place, so the binding made here serves all rows.
int32_t sqxinto_setup(SQLGCB* gcb, select_state* s, sql_node* list) {
  int32_t count = list->count;
  s->into = static_cast<into_target*>(
      sqlmem(gcb, static_cast<int32_t>(sizeof(into_target)) * (count > 0 ? count : 1), 2));
  s->into_count = count;
  s->into_active = 1;
  for (int32_t i = 0; i < count; ++i) {
    into_target& t = s->into[i];
    sql_node* item = sqwget(list, i);
    if (item == nullptr) continue;
    if (item->kind == NK_HNAM) {
      t.kind = INTO_PLAIN;
      t.name = as_name(item)->name;
      t.name_length = as_name(item)->length;
    } else if (item->kind == NK_INTO) {
      sql_node* var = sqwget(item, 0);
      if (var == nullptr) continue;
      t.name = as_name(var)->name;
      t.name_length = as_name(var)->length;
      sql_node* sep = item->count > 1 ? sqwget(item, 1) : nullptr;
      sql_node* end = item->count > 2 ? sqwget(item, 2) : nullptr;
      if (sep != nullptr && sep->kind == NK_LITC) {
        t.kind = INTO_LIST;
        t.list = static_cast<char*>(sqlmem(gcb, kListStart, 2));
        t.capacity = kListStart;
        t.separator = leaf_text_of(sep);
        t.separator_length = leaf_text_length(sep);
      }
      // Tested after the separator, so a valid range replaces a list kind set just above.
      if (end != nullptr && end->kind == NK_HNAM && !set_up_range(t, as_name(var), as_name(end))) {
        if ((gcb->opts.option_bits & OPT_NO_LOOP_NOTE) == 0)
          xpmlog(642, static_cast<int>(as_name(var)->length), as_name(var)->name,
                 static_cast<int>(as_name(end)->length), as_name(end)->name);
        // The note status is raised even when the option suppresses the message.
        gcb->status_flags |= SQ_NOTE;
      }
      // NOTRIM is marked by a NULL leaf in the item's fourth place.
      sql_node* notrim = item->count > 3 ? sqwget(item, 3) : nullptr;
      t.trim = notrim != nullptr && notrim->kind == NK_NULL ? 0 : 1;
      // NOTRIM alone: a plain target, whose value is never trimmed anyway.
      if (sep == nullptr && end == nullptr) t.kind = INTO_PLAIN;
    } else {
      xebug("sqxslct: into what?");
    }
    if (i < s->column_count) {
      t.value = s->columns[i].text;
      t.value_length = s->columns[i].text_width;
    }
  }
  return 0;
}

void sqxinto_row(SQLGCB* gcb, select_state* s) {
  // Cleared for each row and raised again by a list or by a range with names left; with plain
  // targets alone it stays 0.
  s->into_active = 0;
  for (int32_t i = 0; i < s->column_count; ++i) {
    output_column& c = s->columns[i];
    if (c.format == nullptr || c.length <= 0) continue;
    int32_t rc;
    if (c.type == 1) {
      double v;
      std::memcpy(&v, c.value, sizeof v);
      rc = xfxpn(v, c.text_width, c.decimals, c.format, c.text);
    } else {
      rc = xfxpc(c.row_address, c.length, c.format, c.text, c.text_width);
    }
    // Any result other than 0 or 2 shows the column as asterisks over its full width, and the
    // variables receive those too.
    if (rc != 0 && rc != 2) std::memset(c.text, '*', static_cast<size_t>(c.text_width));
  }
  // The row count tells the first row from later ones: plain targets are set while it is at most
  // 1, and separators are written from 2 on.
  int64_t obs = gcb->counters.rows_processed;
  for (int32_t i = 0; i < s->into_count; ++i) {
    into_target& t = s->into[i];
    const char* value = t.value;
    int32_t length = t.value != nullptr ? t.value_length : 0;
    switch (t.kind) {
      case INTO_PLAIN:
        if (obs <= 1) set_variable(gcb, t.name, t.name_length, value, length);
        break;
      case INTO_LIST: {
        // An upper bound, taken before trimming and counting a separator even on the first row.
        // With 990 used, a 20-byte value and a 1-byte separator it is 1011, so a 1000-byte list
        // grows to 1011.
        int64_t need = static_cast<int64_t>(t.used) + length + t.separator_length;
        if (need > t.capacity && t.capacity < kIntoListLimit) {
          int32_t grown = static_cast<int32_t>(need < kIntoListLimit ? need : kIntoListLimit);
          auto* bigger = static_cast<char*>(sqlmem(gcb, grown, 2));
          if (bigger == nullptr) {
            if ((gcb->opts.option_bits & OPT_NO_LOOP_NOTE) == 0) xpmlog(643);
            gcb->status_flags |= SQ_NOTE;
            // Without memory for growth the list keeps what earlier rows gave, and this row's
            // value is dropped.
            store_list(gcb, t);
            break;
          }
          if (t.used > 0) std::memcpy(bigger, t.list, static_cast<size_t>(t.used));
          t.list = bigger;
          t.capacity = grown;
        }
        bool whole = true;
        // The separator goes before the value, so none trails the list; if it is cut, the value is
        // not tried.
        if (obs > 1 && t.separator_length > 0) whole = append(t, t.separator, t.separator_length);
        if (whole) {
          if (t.trim) trimmed(value, length);
          if (length > 0) whole = append(t, value, length);
        }
        // A cut means the list is at its limit: the text that fitted is stored now and later rows
        // add nothing.
        if (!whole) store_list(gcb, t);
        s->into_active = 1;
        break;
      }
      case INTO_RANGE: {
        // Rows beyond the last name of the range are ignored.
        if (t.current > t.last) break;
        char number[16];
        int n = std::snprintf(number, sizeof number, "%0*d", static_cast<int>(t.digits), t.current);
        int32_t name_length = t.name_length + n;
        if (name_length > 32) name_length = 32;
        // The number overwrites the previous row's after the fixed lead: lead v, width 2 and
        // current 7 give v07.
        std::memcpy(t.name_buffer + t.name_length, number, static_cast<size_t>(name_length - t.name_length));
        if (t.trim) trimmed(value, length);
        set_variable(gcb, t.name_buffer, name_length, value, length);
        ++t.current;
        if (t.current <= t.last) s->into_active = 1;
        break;
      }
      default:
        break;
    }
  }
}

// Only lists still gathering are left to set; plain and range targets were set as their rows came.
void sqxinto_close(SQLGCB* gcb, select_state* s) {
  for (int32_t i = 0; i < s->into_count; ++i) {
    into_target& t = s->into[i];
    if (t.kind == INTO_LIST) set_variable(gcb, t.name, t.name_length, t.list, t.used);
  }
}
