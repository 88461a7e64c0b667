// Tag sets: 256-bit sets of table numbers 1..256, 32 bytes each, kept as eight 32-bit
// words with tag n at bit (n-1) % 32 of word (n-1) / 32. Every set operation of the
// tree services goes through these routines.
#include <cstdio>
#include <cstring>

#include "host/abi/m037_services.h"
#include "host/kernel/kernel.h"
#include "host/sqlsvc/tagset.h"

namespace qen::host::sqlsvc {

void tag_clear(void* set) { std::memset(set, 0, kTagBytes); }

void tag_set(void* set, int32_t n) {
  // Tags outside 1..256 have no bit; dropping them keeps the set's neighbours intact.
  if (n < 1 || n > kTagCount) return;
  auto* w = static_cast<uint32_t*>(set);
  w[(n - 1) / 32] |= 1u << ((n - 1) % 32);
}

bool tag_has(const void* set, int32_t n) {
  if (n < 1 || n > kTagCount) return false;
  const auto* w = static_cast<const uint32_t*>(set);
  return (w[(n - 1) / 32] >> ((n - 1) % 32)) & 1u;
}

void tag_copy(void* dst, const void* src) { std::memmove(dst, src, kTagBytes); }

void tag_union(void* dst, const void* src) {
  auto* d = static_cast<uint32_t*>(dst);
  const auto* s = static_cast<const uint32_t*>(src);
  for (int i = 0; i < kTagWords; ++i) d[i] |= s[i];
}

void tag_minus(void* dst, const void* a, const void* b) {
  // Read both operands before writing: the destination may be either of them.
  uint32_t r[kTagWords];
  const auto* x = static_cast<const uint32_t*>(a);
  const auto* y = static_cast<const uint32_t*>(b);
  for (int i = 0; i < kTagWords; ++i) r[i] = x[i] & ~y[i];
  std::memcpy(dst, r, kTagBytes);
}

bool tag_equal(const void* a, const void* b) { return std::memcmp(a, b, kTagBytes) == 0; }

bool tag_contains(const void* a, const void* b) {
  const auto* x = static_cast<const uint32_t*>(a);
  const auto* y = static_cast<const uint32_t*>(b);
  for (int i = 0; i < kTagWords; ++i)
    if ((x[i] & y[i]) != y[i]) return false;
  return true;
}

bool tag_disjoint(const void* a, const void* b) {
  const auto* x = static_cast<const uint32_t*>(a);
  const auto* y = static_cast<const uint32_t*>(b);
  for (int i = 0; i < kTagWords; ++i)
    if (x[i] & y[i]) return false;
  return true;
}

bool tag_empty(const void* set) {
  const auto* w = static_cast<const uint32_t*>(set);
  for (int i = 0; i < kTagWords; ++i)
    if (w[i]) return false;
  return true;
}

int32_t tag_count(const void* set) {
  const auto* w = static_cast<const uint32_t*>(set);
  int32_t n = 0;
  for (int i = 0; i < kTagWords; ++i) n += __builtin_popcount(w[i]);
  return n;
}

int32_t tag_lowest(const void* set) {
  const auto* w = static_cast<const uint32_t*>(set);
  for (int i = 0; i < kTagWords; ++i)
    if (w[i]) return i * 32 + __builtin_ctz(w[i]) + 1;
  return 0;
}

char* tag_text(const void* set, int32_t table_count, char* buffer, int32_t size) {
  if (buffer == nullptr || size <= 0) return buffer;
  if (table_count > kTagCount || table_count < 0) table_count = kTagCount;
  // Members as numbers and runs "a-b", blank separated. A text that would not fit ends
  // in "..." after the last whole item, so that a message never shows a partial number.
  char full[kTagCount * 5];
  int32_t len = 0;
  for (int32_t n = 1; n <= table_count; ++n) {
    if (!tag_has(set, n)) continue;
    int32_t last = n;
    while (last < table_count && tag_has(set, last + 1)) ++last;
    if (len) full[len++] = ' ';
    if (last > n + 1) {
      len += std::snprintf(full + len, sizeof full - static_cast<size_t>(len), "%d-%d", n, last);
      n = last;
    } else {
      len += std::snprintf(full + len, sizeof full - static_cast<size_t>(len), "%d", n);
    }
  }
  const int32_t room = size - 1;
  if (len > room) {
    int32_t cut = room - 4;
    if (cut < 0) cut = 0;
    while (cut > 0 && full[cut] != ' ') --cut;  // back to an item boundary
    const char* dots = cut ? " ..." : "...";
    len = cut;
    for (const char* d = dots; *d && len < room; ++d) full[len++] = *d;
  }
  std::memcpy(buffer, full, static_cast<size_t>(len));
  buffer[len] = '\0';
  return buffer;
}

namespace {

void h_xowxtgi(void* s) { tag_clear(s); }
void h_xowxtgs(void* s, int32_t n) { tag_set(s, n); }
void h_xowxtga(void* d, const void* s) { tag_copy(d, s); }
void h_xowxtgu(void* d, const void* s) { tag_union(d, s); }
void h_xowxtgt(void* d, const void* a, const void* b) { tag_minus(d, a, b); }
int32_t h_xowxtge(const void* a, const void* b) { return tag_equal(a, b) ? 1 : 0; }
int32_t h_xowxtgc(const void* a, const void* b) { return tag_contains(a, b) ? 1 : 0; }
int32_t h_xowxtgd(const void* a, const void* b) { return tag_disjoint(a, b) ? 1 : 0; }
int32_t h_xowxtgm(const void* s) { return tag_empty(s) ? 1 : 0; }
int32_t h_xowxtgn(const void* s) { return tag_count(s); }
// One answer for both ways the callers describe this: the lowest member n gives n - 1,
// the zero-based index of its table entry (so a set of the one member n gives n - 1,
// and entry i stands for tag i + 1 as the push-down grouping numbers them). An empty
// set gives -1, which no member can give.
int32_t h_xowxtgw(const void* s) { return tag_lowest(s) - 1; }
char* h_xowxtgp(const void* s, int32_t count, char* buffer, int32_t size) {
  return tag_text(s, count, buffer, size);
}

registrar r([] {
  QEN_PROVIDE(xowxtgi, &h_xowxtgi);
  QEN_PROVIDE(xowxtgs, &h_xowxtgs);
  QEN_PROVIDE(xowxtga, &h_xowxtga);
  QEN_PROVIDE(xowxtgu, &h_xowxtgu);
  QEN_PROVIDE(xowxtgt, &h_xowxtgt);
  QEN_PROVIDE(xowxtge, &h_xowxtge);
  QEN_PROVIDE(xowxtgc, &h_xowxtgc);
  QEN_PROVIDE(xowxtgd, &h_xowxtgd);
  QEN_PROVIDE(xowxtgm, &h_xowxtgm);
  QEN_PROVIDE(xowxtgn, &h_xowxtgn);
  QEN_PROVIDE(xowxtgw, &h_xowxtgw);
  QEN_PROVIDE(xowxtgp, &h_xowxtgp);
});

}  // namespace
}  // namespace qen::host::sqlsvc
