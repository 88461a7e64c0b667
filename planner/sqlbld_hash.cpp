// Hash-join choice and sizing of plan building: an inner equijoin that would be merged
// over two sorted inputs may instead hold its smaller input (the build side) in an
// open-addressed table of a prime number of slots and stream the other input past it,
// without sorting either. The choice rests on a small memory model: pages of the
// statement's buffer page size, a load factor of 0.71, between 2 and 13 pages, and a
// test of the expected rows per usable slot. When the join is taken, its sizes go to the
// operator in a `hash_join_params` hung on the step, and its table memory is taken at
// once from the statement pool; when any of that cannot be had, the join stays merged.
#include <cmath>
#include <cstring>

#include "host/abi/m000_kernel.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m477_sqx.h"
#include "planner/sqlbld.h"
#include "planner/sqlbld_hash.h"
#include "records/hash_join_params.h"
#include "records/qxst.h"
#include "records/sql_node.h"
#include "records/sqlgcb.h"

namespace {

constexpr int32_t kMerge = 102, kHash = 103;
constexpr int32_t kMostHashJoins = 4;
constexpr double kInverseLoad = 1.4084507042253522;  // 1 / 0.71
constexpr int32_t kPoolBytes = 102400;

// Usable bytes of a buffer page, less its entry count.
int32_t page_room(SQLGCB* gcb) { return sqxbsiz(gcb) - 4; }

int32_t hash_joins_so_far(SQLGCB* gcb) {
  int32_t n = 0;
  for (QxSt* st = gcb->step_chain; st != nullptr; st = st->older)
    if (st->installer != nullptr && st->installer == gcb->op_installers[QXI_JHSH]) ++n;
  return n;
}

// The hash pool only reserves the partition pages of the statement's hash joins.
bool reserve_pages(SQLGCB* gcb, int32_t pages) {
  if (gcb->hash_pool == nullptr) {
    if (xmpoolc(&gcb->hash_pool, kPoolBytes, 1024, 0) < 0 || gcb->hash_pool == nullptr) return false;
    if (gcb->hash_pool->methods->allocate(gcb->hash_pool, kPoolBytes, 0x2020) == nullptr) return false;
  }
  if (pages < 1) return true;
  const size_t bytes = static_cast<size_t>(pages) * static_cast<size_t>(sqxbsiz(gcb));
  return gcb->hash_pool->methods->allocate(gcb->hash_pool, bytes, 0x2020) != nullptr;
}

}  // namespace

int32_t isa_prime(int32_t n) {
  if (n < 4) return n > 1 ? 1 : 0;
  if (n % 2 == 0) return 0;
  const auto limit = static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(n))));
  for (int32_t d = 3; d <= limit; d += 2)
    if (n % d == 0) return 0;
  return 1;
}

int32_t nearest_prime(int32_t n) {
  if (n < 2) return 0;
  if (isa_prime(n)) return n;
  for (int32_t c = n % 2 == 0 ? n - 1 : n - 2; c >= 2; c -= 2)
    if (isa_prime(c)) return c;
  return 2;
}

int32_t calc_mno(SQLGCB* gcb, int32_t g, int32_t e, double build_bytes, int32_t k) {
  const int32_t room = page_room(gcb);
  if (e > room) return -1;
  const double pages = std::ceil(static_cast<double>(e) / g * build_bytes / room);
  const double m = std::ceil((pages * kInverseLoad - k) / (k - 1));
  return m < 0 ? 0 : m > 1e9 ? 1000000000 : static_cast<int32_t>(m);
}

// 0 when no page is left beside the partitions, -1 when no prime can be had.
int32_t calc_mhc(SQLGCB* gcb, int32_t e, int32_t m, int32_t pages) {
  const int32_t room = page_room(gcb);
  if (e > room) return -1;
  const int32_t x = pages - m > 0 ? pages - m : 0;
  if (x == 0) return 0;
  const int32_t s = nearest_prime(x * (room / e));
  return s > 0 ? s : -1;
}

// The hash join for an inner equijoin `join` whose inputs are not sorted yet: its
// descriptor when taken, else null (the join is then merged).
hash_join_params* handle_jm(SQLGCB* gcb, sql_node* join) {
  const int32_t method = gcb->opts.join_method;
  if (method == kMerge || join->kind != NK_JOIN) return nullptr;
  if (hash_joins_so_far(gcb) >= kMostHashJoins) return nullptr;
  sql_node* inputs = join->count > 1 ? sqwget(join, 1) : nullptr;
  QxSt* left = inputs != nullptr && inputs->count > 1 ? qx_step(sqwget(inputs, 0)) : nullptr;
  QxSt* right = inputs != nullptr && inputs->count > 1 ? qx_step(sqwget(inputs, 1)) : nullptr;
  if (left == nullptr || right == nullptr) return nullptr;
  // The smaller input by estimated bytes is the build side; the right one on a tie.
  const bool build_left = left->est_bytes < right->est_bytes;
  const QxSt* side = build_left ? left : right;

  const double build_bytes = side->est_bytes > 0 ? side->est_bytes : 0;
  const double build_rows = side->est_rows > 0 ? side->est_rows : 0;
  const int32_t length = side->row_length < 0 ? -side->row_length : side->row_length == 0 ? 1 : side->row_length;
  const int32_t r = (length + 3) / 4 * 4;
  const int32_t e = r + 8;
  const int32_t g = (length + 4 + 3) / 4 * 4;
  const int32_t room = page_room(gcb);

  // The smallest page count whose table holds the whole build side, or 13 pages with
  // partitions when 13 are not enough.
  int32_t pages = 0, partitions = 0;
  for (int32_t k = 13; k >= 2; --k) {
    const int32_t m = calc_mno(gcb, g, e, build_bytes, k);
    if (m < 0) return nullptr;
    if (m >= k) break;
    if (m == 0) {
      pages = k;
      partitions = 0;
      continue;
    }
    if (k == 13) pages = 13, partitions = m;
    break;
  }
  if (pages == 0) return nullptr;
  const int32_t slots = calc_mhc(gcb, e, partitions, pages + 3 < 13 ? pages + 3 : 13);
  if (slots <= 0) return nullptr;
  const auto capacity = static_cast<int32_t>(0.71 * slots);
  if (g > room || capacity < 1) return nullptr;
  const int32_t per_page = room / g;
  const int32_t table_pages = (slots + per_page - 1) / per_page;
  const int32_t total = partitions + table_pages;
  const double load = (static_cast<double>(table_pages) / total) * build_rows / capacity;
  if (method != kHash && !(load <= 5.0 && (8.0 / e <= 0.3 || load <= 1.0))) return nullptr;

  if (!reserve_pages(gcb, 2 * partitions)) return nullptr;
  const int64_t table_bytes = static_cast<int64_t>(slots) * e;
  if (table_bytes > 0x7fffffff) return nullptr;
  void* table = sqlmem(gcb, static_cast<int32_t>(table_bytes), 0x3);
  if (table == nullptr) return nullptr;
  auto* p = static_cast<hash_join_params*>(sqlmem(gcb, static_cast<int32_t>(sizeof(hash_join_params)), 2));
  p->table = table;
  p->headers = static_cast<char*>(table) + static_cast<int64_t>(slots) * r;
  p->row_stride = r;
  p->header_size = 8;
  p->table_bytes = static_cast<int32_t>(table_bytes);
  p->slots = slots;
  p->capacity = capacity;
  p->pages = pages;
  p->total_pages = total;
  p->table_pages = table_pages;
  p->partitions = partitions;
  p->build_side = build_left ? HASH_BUILD_LEFT : HASH_BUILD_RIGHT;
  if (method == kHash || (gcb->opts.debug_bits & 0x20) != 0) xpmlog(345);
  return p;
}

// The hash pool lives only while the statement's joins are planned.
void end_hash_pool(SQLGCB* gcb) {
  if (gcb->hash_pool == nullptr) return;
  xmpoold(gcb->hash_pool);
  gcb->hash_pool = nullptr;
}
