// `zsortap`, the host sort of module 472: a stable sort of the records its caller's
// routines deliver, in memory while the records fit the memory limit, else by sorted
// runs written to one utility file and merged back (several passes when there are more
// runs than one merge takes at once). Records are ordered on 8-byte order-preserving
// pieces of their keys, most significant first (placed by rank when a piece takes few
// values, else by a radix sort when there are many), each piece only between records
// equal on the pieces before it; a record's first piece is made as the record is kept. Equal keys keep their
// input order: within a run by the stable sorts, across runs because the earlier run
// wins a tie.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <queue>
#include <vector>

#include "host/abi/m472_sort.h"
#include "host/kernel/kernel.h"
#include "host/sort/sort.h"
#include "host/utilfile/utilfile.h"

namespace qen::host::sort {
namespace {

constexpr int64_t kDefaultLimit = 256ll << 20;
constexpr size_t kFanIn = 16;             // runs merged at once
constexpr int64_t kReadBuffer = 64 << 10;  // most bytes buffered per run
constexpr size_t kChunk = 1 << 20;        // arena chunk for held records
constexpr int32_t kYieldInterval = 10000;
constexpr size_t kRadixMin = 64;          // records of a range that go through the radix sort
constexpr size_t kRankMost = 256;         // distinct prefixes of a range placed by rank

int64_t g_default_limit = kDefaultLimit;

bool is_end(int32_t rc) { return rc > 0; }

struct run {
  int64_t offset;
  int64_t count;
};

class sorter {
 public:
  explicit sorter(sort_request* r) : req_(r) {}
  ~sorter() {
    if (file_ != nullptr) utilfile::close(file_);
  }

  int32_t execute() {
    req_->yield_interval = kYieldInterval;
    if (req_->init == nullptr || (req_->put_record == nullptr && req_->put_block == nullptr)) {
      return kSortBadRequest;
    }
    int32_t rc = req_->init(req_);
    if (rc < 0) return rc;
    rc = body();
    if (req_->finish != nullptr) {
      int32_t frc = req_->finish(req_);
      if (rc == 0 && frc < 0) rc = frc;
    }
    return rc;
  }

 private:
  enum class mode { record, host_read, block };

  int32_t body() {
    try {
      int32_t rc = set_up();
      if (rc == 0) rc = read_input();
      if (rc == 0) rc = write_output();
      return rc;
    } catch (const std::bad_alloc&) {
      return kOutOfMemory;
    }
  }

  int32_t set_up() {
    if ((req_->block_flags & kSortBlocks) != 0) {
      if (req_->get_block == nullptr || (req_->put_block == nullptr && req_->put_record == nullptr) ||
          (req_->put_record == nullptr && req_->block_size <= 0))
        return kSortBadRequest;
      mode_ = mode::block;
    } else {
      if (req_->get_record == nullptr || req_->put_record == nullptr) return kSortBadRequest;
      mode_ = req_->host_read_init != nullptr ? mode::host_read : mode::record;
    }
    if (req_->record_length <= 0 || req_->key_length < 0) return kSortBadRequest;
    if (mode_ == mode::record) {
      if (req_->sort_record_length < req_->key_length + req_->record_length) return kSortBadRequest;
      item_ = static_cast<size_t>(req_->sort_record_length);
    } else {
      item_ = static_cast<size_t>(req_->record_length);
      if (req_->key_count < 0 || (req_->key_count > 0 && req_->keys == nullptr)) return kSortBadRequest;
      for (int32_t i = 0; i < req_->key_count; ++i) {
        const sort_key_entry& k = req_->keys[i];
        if (k.length <= 0 || k.offset < 0 || k.offset + k.length > req_->record_length) return kSortBadRequest;
        if (k.kind == 1 && (k.length < 3 || k.length > 8)) return kSortBadRequest;
      }
    }
    translate_ = mode_ == mode::block && req_->no_tables == 0 && req_->tables != nullptr;
    make_levels();
    prefixed_ = keyed();
    if (mode_ != mode::record && req_->key_count > 0 && req_->keys[0].kind == 1 && req_->keys[0].length == 8) {
      first_number_ = req_->keys[0].offset;
      first_descending_ = req_->keys[0].order == 2;
    }
    limit_ = req_->memory_limit > 0 ? req_->memory_limit : g_default_limit;
    // Transfer buffers share the limit with the merge's readers, within sensible bounds.
    io_ = static_cast<size_t>(std::clamp<int64_t>(limit_ / static_cast<int64_t>(kFanIn + 2), 4096, kReadBuffer));
    // Room for the expected records (a negative count is a table's rows, of which a
    // filter may pass fewer), up to what the limit holds: no regrowth of the held list.
    const int64_t expected = req_->expected_count < 0 ? -req_->expected_count : req_->expected_count;
    items_.reserve(static_cast<size_t>(std::min<int64_t>(expected, limit_ / static_cast<int64_t>(item_ + sizeof(entry)) + 1)));
    if (mode_ == mode::host_read) {
      int32_t rc = req_->host_read_init(req_);
      if (rc < 0) return rc;
    }
    return 0;
  }

  // Ordering.
  // A stored number's bits: a length below 8 is a double truncated of its low bytes.
  static uint64_t number_bits(const unsigned char* p, int32_t length) {
    uint64_t bits = 0;
    if (length == 8) {
      std::memcpy(&bits, p, 8);
    } else {
      uint8_t bytes[8] = {0};
      std::memcpy(bytes + (8 - length), p, static_cast<size_t>(length));
      std::memcpy(&bits, bytes, 8);
    }
    return bits;
  }

  static double number_at(const unsigned char* p, int32_t length, bool* missing, int* kind) {
    const uint64_t bits = number_bits(p, length);
    *missing = (bits >> 48) == 0xFFFF;
    *kind = static_cast<int8_t>((bits >> 40) & 0xFF);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
  }

  int compare_key(const sort_key_entry& k, const unsigned char* a, const unsigned char* b) const {
    a += k.offset;
    b += k.offset;
    if (k.kind == 1) {
      bool ma, mb;
      int ka, kb;
      double x = number_at(a, k.length, &ma, &ka);
      double y = number_at(b, k.length, &mb, &kb);
      if (ma || mb) {
        if (!mb) return -1;
        if (!ma) return 1;
        return -ka < -kb ? -1 : (-ka > -kb ? 1 : 0);
      }
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (k.kind == -1 && translate_) {
      for (int32_t i = 0; i < k.length; ++i) {
        uint8_t x = req_->tables[a[i]], y = req_->tables[b[i]];
        if (x != y) return x < y ? -1 : 1;
      }
      return 0;
    }
    return std::memcmp(a, b, static_cast<size_t>(k.length));
  }

  int compare(const char* a, const char* b) const {
    if (mode_ == mode::record) {
      return req_->key_length > 0 ? std::memcmp(a, b, static_cast<size_t>(req_->key_length)) : 0;
    }
    const auto* pa = reinterpret_cast<const unsigned char*>(a);
    const auto* pb = reinterpret_cast<const unsigned char*>(b);
    for (int32_t i = 0; i < req_->key_count; ++i) {
      const sort_key_entry& k = req_->keys[i];
      int c = compare_key(k, pa, pb);
      if (c != 0) return k.order == 2 ? -c : c;
    }
    return 0;
  }

  // Records held in memory.
  char* slot() {
    if (next_chunk_ == 0 || used_ + item_ > chunk_size()) {
      if (next_chunk_ < chunks_.size()) {
        ++next_chunk_;
      } else {
        chunks_.emplace_back(new char[chunk_size()]);
        next_chunk_ = chunks_.size();
      }
      used_ = 0;
    }
    return chunks_[next_chunk_ - 1].get() + used_;
  }
  size_t chunk_size() const { return std::max(item_, std::min(kChunk, static_cast<size_t>(limit_))); }
  // Holds a record with its most significant prefix, made while the record is at hand
  // (a number that is not a number leaves the held records to the full comparison).
  void keep(char* p) {
    if (mode_ != mode::host_read) used_ += item_;
    uint64_t v = 0;
    if (first_number_ >= 0) {
      // The usual first key, a full-length number, without the general path.
      uint64_t bits;
      std::memcpy(&bits, p + first_number_, 8);
      if (!number_prefix(bits, &v)) prefixed_ = false;
      if (first_descending_) v = ~v;
    } else if (prefixed_ && !prefix_of(reinterpret_cast<const unsigned char*>(p), &v)) {
      prefixed_ = false;
    }
    items_.push_back({v, p});
    held_ += static_cast<int64_t>(item_ + sizeof(entry));
  }

  int32_t make_room() {
    if (held_ + static_cast<int64_t>(item_) <= limit_ || items_.empty()) return 0;
    return spill();
  }

  int32_t read_input() {
    if (mode_ == mode::block) {
      for (;;) {
        void* block = nullptr;
        int32_t count = 0;
        int32_t rc = req_->get_block(req_, &block, &count);
        if (rc < 0) return rc;
        if (is_end(rc) || count <= 0 || block == nullptr) return 0;
        const char* p = static_cast<const char*>(block);
        for (int32_t i = 0; i < count; ++i, p += item_) {
          if ((rc = make_room()) != 0) return rc;
          char* s = slot();
          std::memcpy(s, p, item_);
          keep(s);
        }
      }
    }
    for (;;) {
      int32_t rc = make_room();
      if (rc != 0) return rc;
      void* buffer;
      if (mode_ == mode::host_read) {
        buffer = spare_.empty() ? nullptr : spare_.back();
      } else {
        buffer = slot();
      }
      void* given = buffer;
      rc = req_->get_record(req_, &buffer);
      if (rc < 0) return rc;
      if (is_end(rc)) return 0;
      if (buffer == nullptr) return kSortBadRequest;
      if (mode_ == mode::host_read) {
        if (buffer == given && given != nullptr) spare_.pop_back();
        keep(static_cast<char*>(buffer));
      } else {
        if (buffer != given) std::memcpy(given, buffer, item_);
        keep(static_cast<char*>(given));
      }
    }
  }

  struct entry {
    uint64_t prefix;
    char* record;
  };

  // Levels of the key order: 8-byte pieces in which records compare as unsigned
  // numbers, in order of significance. Record interface: the key bytes 8 at a time. Else
  // per key: a number is one level, a character key one level per 8 bytes. Two records
  // compare as the lexicographic order of their levels' prefixes.
  struct level {
    int32_t key;     // index in the key table (record interface: 0)
    int32_t offset;  // first byte of the piece within the key
  };

  void make_levels() {
    levels_.clear();
    if (mode_ == mode::record) {
      for (int32_t at = 0; at < req_->key_length; at += 8) levels_.push_back({0, at});
      return;
    }
    for (int32_t i = 0; i < req_->key_count; ++i) {
      const sort_key_entry& k = req_->keys[i];
      if (k.kind == 1) levels_.push_back({i, 0});
      else
        for (int32_t at = 0; at < k.length; at += 8) levels_.push_back({i, at});
    }
  }

  // A record's piece of level l as an unsigned number that orders as the piece does
  // (descending keys complemented): numbers by their bits with the sign turned into
  // order and zero of either sign alike, missing values below every number in the order
  // of their kinds, character pieces by their 8 bytes, zero-padded (collating form
  // translated). False when the key is a number that is not a number, whose comparisons
  // order nothing.
  // Eight bytes from p as a big-endian number (fewer than 8 padded with zeros).
  static uint64_t big_endian(const unsigned char* p, int32_t n) {
    uint64_t v = 0;
    if (n >= 8) {
      std::memcpy(&v, p, 8);
    } else {
      unsigned char bytes[8] = {0};
      std::memcpy(bytes, p, static_cast<size_t>(n > 0 ? n : 0));
      std::memcpy(&v, bytes, 8);
    }
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
  }

  // A stored number's bits as an unsigned number in its order (false: not a number).
  static bool number_prefix(uint64_t bits, uint64_t* out) {
    double d;
    std::memcpy(&d, &bits, 8);
    if ((bits >> 48) == 0xFFFF) {
      *out = static_cast<uint64_t>(127 - static_cast<int8_t>((bits >> 40) & 0xFF));
    } else if (d != d) {
      return false;
    } else if (d == 0) {
      *out = 0x8000000000000000ull;
    } else {
      *out = (bits >> 63) != 0 ? ~bits : bits | 0x8000000000000000ull;
      // Below 256 lie only the missing values; no finite number maps there.
    }
    return true;
  }

  bool prefix_at(const unsigned char* r, const level& l, uint64_t* out) const {
    uint64_t v = 0;
    if (mode_ == mode::record) {
      *out = big_endian(r + l.offset, req_->key_length - l.offset);
      return true;
    }
    const sort_key_entry& k = req_->keys[l.key];
    const unsigned char* p = r + k.offset;
    if (k.kind == 1) {
      if (!number_prefix(number_bits(p, k.length), &v)) return false;
    } else {
      const int32_t n = std::min<int32_t>(k.length - l.offset, 8);
      p += l.offset;
      if (k.kind == -1 && translate_) {
        for (int32_t i = 0; i < n; ++i) v = v << 8 | req_->tables[p[i]];
        if (n < 8) v <<= 8 * (8 - n);
      } else {
        v = big_endian(p, n);
      }
    }
    *out = k.order == 2 ? ~v : v;
    return true;
  }

  // The most significant level's prefix.
  bool prefix_of(const unsigned char* r, uint64_t* out) const { return prefix_at(r, levels_[0], out); }

  bool keyed() const { return mode_ == mode::record ? req_->key_length > 0 : req_->key_count > 0; }

  // A stable least-significant-digit radix sort of n entries on their prefixes, one pass
  // per byte that differs between them (bytes every prefix shares are skipped); `other`
  // has room for n entries.
  static void radix_sort(entry* first, size_t n, entry* other) {
    std::array<std::array<size_t, 256>, 8> counts{};
    for (size_t i = 0; i < n; ++i) {
      for (int b = 0; b < 8; ++b) ++counts[b][(first[i].prefix >> (8 * b)) & 0xFF];
    }
    entry* from = first;
    entry* to = other;
    for (int b = 0; b < 8; ++b) {
      std::array<size_t, 256>& c = counts[b];
      if (c[(from[0].prefix >> (8 * b)) & 0xFF] == n) continue;
      size_t at = 0;
      for (size_t& x : c) {
        const size_t here = x;
        x = at;
        at += here;
      }
      for (size_t i = 0; i < n; ++i) to[c[(from[i].prefix >> (8 * b)) & 0xFF]++] = from[i];
      std::swap(from, to);
    }
    if (from != first) std::copy(from, from + n, first);
  }

  // A stable placement of n entries by rank when their prefixes take few values: a small
  // table gathers the distinct prefixes and their counts in one pass, the values are
  // ordered, and a second pass puts each entry in its value's place (`other` has room for
  // n entries). False, with the entries untouched, when more than kRankMost values occur.
  static bool rank_sort(entry* first, size_t n, entry* other) {
    constexpr int kBits = 10;
    constexpr size_t kSlots = size_t{1} << kBits;  // four slots per value at most: short probes
    std::array<uint64_t, kSlots> value;
    std::array<int16_t, kSlots> id;  // the value's number in order of appearance, -1 free
    id.fill(-1);
    std::array<size_t, kRankMost> count{};
    std::array<uint64_t, kRankMost> seen;
    size_t distinct = 0;
    const auto slot_of = [&value, &id](uint64_t v) {
      size_t h = static_cast<size_t>((v * 0x9E3779B97F4A7C15ull) >> (64 - kBits));
      while (id[h] >= 0 && value[h] != v) h = (h + 1) & (kSlots - 1);
      return h;
    };
    for (size_t i = 0; i < n; ++i) {
      const uint64_t v = first[i].prefix;
      const size_t h = slot_of(v);
      if (id[h] < 0) {
        if (distinct == kRankMost) return false;
        value[h] = v;
        seen[distinct] = v;
        id[h] = static_cast<int16_t>(distinct++);
      }
      ++count[static_cast<size_t>(id[h])];
    }
    // Where each value's entries begin: the values in order, each after the smaller ones.
    std::array<uint16_t, kRankMost> by_value;
    for (size_t k = 0; k < distinct; ++k) by_value[k] = static_cast<uint16_t>(k);
    std::sort(by_value.begin(), by_value.begin() + static_cast<std::ptrdiff_t>(distinct),
              [&seen](uint16_t a, uint16_t b) { return seen[a] < seen[b]; });
    std::array<size_t, kRankMost> at;
    size_t start = 0;
    for (size_t k = 0; k < distinct; ++k) {
      at[by_value[k]] = start;
      start += count[by_value[k]];
    }
    for (size_t i = 0; i < n; ++i) other[at[static_cast<size_t>(id[slot_of(first[i].prefix)])]++] = first[i];
    std::copy(other, other + n, first);
    return true;
  }

  // Puts entries [first, first + n), equal on every level before `l` and holding their
  // prefixes of level l, in stable order: a radix sort on the prefixes, then each run of
  // equal prefix by the next level, unless its records are all equal. Short runs go
  // through a merge sort on the prefix and the full comparison.
  void order_range(entry* first, size_t n, size_t l, entry* other) {
    if (n < 2) return;
    const auto less = [this](const entry& a, const entry& b) { return compare(a.record, b.record) < 0; };
    if (n < kRadixMin) {
      std::stable_sort(first, first + n, [&less](const entry& a, const entry& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        return less(a, b);
      });
      return;
    }
    // Prefixes already in order stay; strictly descending ones (no ties to keep in
    // order) are reversed; others go through the radix sort.
    bool rising = true, falling = true;
    for (size_t i = 1; i < n && (rising || falling); ++i) {
      if (first[i].prefix < first[i - 1].prefix) rising = false;
      if (first[i].prefix >= first[i - 1].prefix) falling = false;
    }
    if (falling) std::reverse(first, first + n);
    else if (!rising && !rank_sort(first, n, other)) radix_sort(first, n, other);
    if (l + 1 == levels_.size()) return;  // equal prefixes of the last level: equal keys
    for (size_t a = 0; a < n;) {
      size_t b = a + 1;
      while (b < n && first[b].prefix == first[a].prefix) ++b;
      // A run whose records all compare equal (repeated keys) is in order already.
      size_t same = a + 1;
      while (same < b && compare(first[a].record, first[same].record) == 0) ++same;
      if (same < b) {
        bool all = true;
        for (size_t i = a; i < b && all; ++i)
          all = prefix_at(reinterpret_cast<const unsigned char*>(first[i].record), levels_[l + 1], &first[i].prefix);
        if (all) order_range(first + a, b - a, l + 1, other);
        else std::stable_sort(first + a, first + b, less);
      }
      a = b;
    }
  }

  // A stable sort of the held records, level by level from the most significant: the
  // prefixes of each level order the records, the next level only those of equal prefix
  // (a number that is not a number sends its records to the full comparison).
  void sort_held() {
    if (!keyed()) return;
    if (!prefixed_) {
      std::stable_sort(items_.begin(), items_.end(),
                       [this](const entry& a, const entry& b) { return compare(a.record, b.record) < 0; });
      return;
    }
    // The radix sort's second array is written before it is read: left unfilled.
    std::unique_ptr<entry[]> other(items_.size() >= kRadixMin ? new entry[items_.size()] : nullptr);
    order_range(items_.data(), items_.size(), 0, other.get());
  }

  void release_held() {
    if (mode_ == mode::host_read)
      for (const entry& e : items_) spare_.push_back(e.record);
    items_.clear();
    prefixed_ = keyed();
    held_ = 0;
    next_chunk_ = 0;
    used_ = 0;
  }

  // Runs on the utility file.
  class writer {
   public:
    writer(void* file, int64_t offset, size_t room) : file_(file), offset_(offset), room_(room) {}
    int32_t put(const char* p, size_t n) {
      if (!buffer_.empty() && buffer_.size() + n > room_) {
        int32_t rc = flush();
        if (rc != 0) return rc;
      }
      buffer_.insert(buffer_.end(), p, p + n);
      return 0;
    }
    int32_t flush() {
      if (buffer_.empty()) return 0;
      int32_t rc = utilfile::write_at(file_, offset_, buffer_.data(), static_cast<int64_t>(buffer_.size()));
      offset_ += static_cast<int64_t>(buffer_.size());
      buffer_.clear();
      return rc;
    }
    int64_t offset() const { return offset_ + static_cast<int64_t>(buffer_.size()); }

   private:
    void* file_;
    int64_t offset_;
    size_t room_;
    std::vector<char> buffer_;
  };

  class reader {
   public:
    reader(void* file, run r, size_t item, size_t room) : file_(file), run_(r), item_(item), room_(room) {}
    // The next record, or null at the end of the run (rc set on a failure).
    const char* next(int32_t* rc) {
      if (pos_ == have_) {
        if (taken_ == run_.count) return nullptr;
        int64_t n = std::min<int64_t>(run_.count - taken_, std::max<int64_t>(1, room_ / item_));
        buffer_.resize(static_cast<size_t>(n) * item_);
        *rc = utilfile::read_at(file_, run_.offset + taken_ * static_cast<int64_t>(item_), buffer_.data(),
                                static_cast<int64_t>(buffer_.size()));
        if (*rc != 0) {
          if (*rc > 0) *rc = kXcShortRecord;  // a run is never shorter than its count
          return nullptr;
        }
        taken_ += n;
        have_ = static_cast<size_t>(n);
        pos_ = 0;
      }
      return buffer_.data() + (pos_++) * item_;
    }

   private:
    void* file_;
    run run_;
    size_t item_;
    size_t room_;
    std::vector<char> buffer_;
    size_t pos_ = 0, have_ = 0;
    int64_t taken_ = 0;
  };

  int32_t open_file(void** file) {
    if (*file != nullptr) return 0;
    int32_t rc = utilfile::open_scratch(file);
    return rc < 0 ? rc : 0;
  }

  int32_t spill() {
    int32_t rc = open_file(&file_);
    if (rc != 0) return rc;
    sort_held();
    writer w(file_, file_end_, io_);
    for (const entry& e : items_) {
      if ((rc = w.put(e.record, item_)) != 0) return rc;
    }
    if ((rc = w.flush()) != 0) return rc;
    runs_.push_back({file_end_, static_cast<int64_t>(items_.size())});
    file_end_ = w.offset();
    release_held();
    return 0;
  }

  // Merges runs [first, last) of `from`, handing each record to emit(record) in order.
  template <class Emit>
  int32_t merge(void* from, const std::vector<run>& runs, size_t first, size_t last, Emit emit) {
    std::vector<reader> readers;
    readers.reserve(last - first);
    for (size_t i = first; i < last; ++i) readers.emplace_back(from, runs[i], item_, io_);
    // Each run's first record with its key prefix (none for a number that is not a
    // number): different prefixes decide, equal ones or none go to the full comparison.
    struct head {
      uint64_t prefix;
      bool has_prefix;
      const char* record;
      size_t run;
    };
    auto later = [this](const head& a, const head& b) {
      if (a.has_prefix && b.has_prefix && a.prefix != b.prefix) return a.prefix > b.prefix;
      int c = compare(a.record, b.record);
      return c > 0 || (c == 0 && a.run > b.run);
    };
    auto head_of = [this](const char* p, size_t i) {
      head h{0, false, p, i};
      h.has_prefix = keyed() && prefix_of(reinterpret_cast<const unsigned char*>(p), &h.prefix);
      return h;
    };
    std::priority_queue<head, std::vector<head>, decltype(later)> heap(later);
    int32_t rc = 0;
    for (size_t i = 0; i < readers.size(); ++i) {
      if (const char* p = readers[i].next(&rc)) heap.push(head_of(p, i));
      if (rc != 0) return rc;
    }
    while (!heap.empty()) {
      head h = heap.top();
      heap.pop();
      if ((rc = emit(h.record)) != 0) return rc;
      if (const char* p = readers[h.run].next(&rc)) heap.push(head_of(p, h.run));
      if (rc != 0) return rc;
    }
    return 0;
  }

  // Merge passes until one merge can take every run.
  int32_t reduce_runs() {
    while (runs_.size() > kFanIn) {
      void* out = nullptr;
      int32_t rc = open_file(&out);
      if (rc != 0) return rc;
      std::vector<run> merged;
      writer w(out, 0, io_);
      for (size_t first = 0; first < runs_.size() && rc == 0; first += kFanIn) {
        size_t last = std::min(runs_.size(), first + kFanIn);
        int64_t start = w.offset(), count = 0;
        rc = merge(file_, runs_, first, last, [&](const char* p) {
          ++count;
          return w.put(p, item_);
        });
        merged.push_back({start, count});
      }
      if (rc == 0) rc = w.flush();
      if (rc != 0) {
        utilfile::close(out);
        return rc;
      }
      utilfile::close(file_);
      file_ = out;
      file_end_ = w.offset();
      runs_ = std::move(merged);
    }
    return 0;
  }

  // Output.
  // A sorted record to the caller: to put_record when it takes records one at a time
  // (block input included), else into the output block.
  int32_t emit(const char* record) {
    if (mode_ != mode::block || req_->put_record != nullptr)
      return std::min(0, req_->put_record(req_, const_cast<char*>(record)));
    std::memcpy(block_.data() + block_count_ * item_, record, item_);
    if (++block_count_ == static_cast<size_t>(req_->block_size)) return flush_block();
    return 0;
  }

  int32_t flush_block() {
    if (block_count_ == 0) return 0;
    int32_t rc = req_->put_block(req_, block_.data(), static_cast<int32_t>(block_count_));
    block_count_ = 0;
    return std::min(0, rc);
  }

  int32_t write_output() {
    if (mode_ == mode::block && req_->put_record == nullptr) block_.resize(static_cast<size_t>(req_->block_size) * item_);
    int32_t rc = 0;
    if (runs_.empty()) {
      sort_held();
      for (const entry& e : items_) {
        if ((rc = emit(e.record)) != 0) return rc;
      }
    } else {
      if (!items_.empty() && (rc = spill()) != 0) return rc;
      if ((rc = reduce_runs()) != 0) return rc;
      rc = merge(file_, runs_, 0, runs_.size(), [this](const char* p) { return emit(p); });
      if (rc != 0) return rc;
    }
    return mode_ == mode::block && req_->put_record == nullptr ? flush_block() : 0;
  }

  sort_request* req_;
  mode mode_ = mode::record;
  size_t item_ = 0;
  bool translate_ = false;
  std::vector<level> levels_;
  int64_t limit_ = 0;
  size_t io_ = kReadBuffer;  // bytes per run buffer while writing or merging
  std::vector<std::unique_ptr<char[]>> chunks_;
  size_t next_chunk_ = 0;  // chunks in use (the last one partly)
  size_t used_ = 0;        // bytes used in the last chunk in use
  std::vector<entry> items_;  // held records with their first prefixes
  bool prefixed_ = true;      // every held record's first prefix is a number's order
  int32_t first_number_ = -1;  // offset of the first key when it is an 8-byte number, else -1
  bool first_descending_ = false;
  std::vector<char*> spare_;  // host-read buffers handed back for reuse
  int64_t held_ = 0;
  void* file_ = nullptr;
  int64_t file_end_ = 0;
  std::vector<run> runs_;
  std::vector<char> block_;
  size_t block_count_ = 0;
};

int32_t s_zsortap(sort_request* request) {
  if (request == nullptr) return kSortBadRequest;
  try {
    sorter s(request);
    return s.execute();
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
}

registrar r([] { QEN_PROVIDE(zsortap, &s_zsortap); });

}  // namespace

void set_default_memory_limit(int64_t bytes) { g_default_limit = bytes > 0 ? bytes : kDefaultLimit; }
int64_t default_memory_limit() { return g_default_limit; }

}  // namespace qen::host::sort
