// Display names of open tables, the host's note that a table's names are quoted, and the
// closing of a newly created table with its note of rows and columns.
#include <cstring>

#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "runtime/zquote.h"

namespace {

int32_t store_display(char* buffer, const char* text, int32_t length) {
  int16_t n = static_cast<int16_t>(length);
  std::memcpy(buffer, &n, sizeof n);
  std::memcpy(buffer + 2, text, static_cast<size_t>(length));
  return length;
}

}  // namespace

// The buffer receives a 16-bit length and the text, at most 255 characters.
int32_t sqlxodn(SQLGCB* gcb, qen::ds::handle* table, char* buffer, int32_t plain) {
  if (plain || !(gcb->opts.option_bits & OPT_QUOTE_NAMES)) {
    char name[300];
    std::memset(name, 0, sizeof name);
    if (xoinfo(table, 81, name) < 0) return store_display(buffer, "", 0);
    int32_t length = static_cast<int32_t>(strnlen(name, 255));
    return store_display(buffer, name, length);
  }
  char libref[9] = {0};
  char member[33] = {0};
  xoinfo(table, 11, libref);
  xoinfo(table, 12, member);
  int32_t ll = 8;
  while (ll > 0 && (libref[ll - 1] == ' ' || libref[ll - 1] == 0)) --ll;
  int32_t ml = 32;
  while (ml > 0 && (member[ml - 1] == ' ' || member[ml - 1] == 0)) --ml;
  if (library_keeps_case(gcb, libref, nullptr) == 0)
    for (int32_t i = 0; i < ml; ++i) member[i] = static_cast<char>(qen::binding::g_global->xlt[2][static_cast<uint8_t>(member[i])]);
  char text[260];
  std::memcpy(text, libref, static_cast<size_t>(ll));
  text[ll] = '.';
  int32_t q = zquote(member, ml, text + ll + 1, 255 - ll - 1);
  if (q < 0) q = 0;
  return store_display(buffer, text, ll + 1 + q);
}

void sqldquo(SQLGCB* gcb, qen::ds::handle* table, uint32_t open_flags) {
  if ((gcb->opts.option_bits & OPT_QUOTE_NAMES) && (open_flags & 0x1000000Bu)) {
    int32_t quoted = 1;
    xoinfo(table, 82, &quoted);
  }
}

int32_t sqxclom(SQLGCB* gcb, qen::ds::handle* table, int32_t close_flags, int64_t row_count, int32_t plain) {
  if (table == nullptr) return 0;
  char display[260];
  int32_t length = sqlxodn(gcb, table, display, plain);
  int32_t columns = 0;
  int64_t rows = 0;
  xoinfo(table, 97, &columns);
  xoinfo(table, 2, &rows);
  if (columns == 0) {
    xpmlog(157);
    int32_t rc = xoclose(table, 1);
    if (rc < 0) return rc;
    sqlxver(rc);
    return static_cast<int32_t>(0x80000000u);
  }
  int32_t rc = xoclose(table, close_flags);
  if (rc < 0 || (static_cast<uint32_t>(rc) & kCodeMask) == 0x1F802) return rc;
  xpselec(0, -1);
  xostmt(4);  // the table is there once the statement commits
  if (row_count < 0)
    xpmout(738, length, display + 2, columns);
  else
    xpmout(737, length, display + 2, static_cast<long long>(row_count == 0 ? 0 : rows), columns);
  xpselec(0, 0);
  return rc;
}
