// Utility files of module 39: transfers, positioning, end and short reads, deletion on
// close, stale handles, and requests for members that go to the catalog's service; each
// with files held in memory and with files on disk, and files moving to disk as they
// outgrow the room held in memory.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/abi/m039_utilfile.h"
#include "host/kernel/kernel.h"
#include "host/utilfile/utilfile.h"

namespace {

qen::xc_request utility_request() {
  qen::xc_request r{};
  std::memset(r.libref, ' ', 8);
  r.name[0] = ' ';
  std::memcpy(r.member_type, "UTILITY ", 8);
  r.flags = qen::kUtilityOpenFlags;
  r.mode = 1;
  return r;
}

int entries_in(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return -1;
  int n = 0;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) ++n;
  }
  closedir(d);
  return n;
}

int open_descriptors() { return entries_in("/proc/self/fd"); }

void* open_utility() {
  qen::xc_request r = utility_request();
  void* h = nullptr;
  EXPECT_EQ(xcopen(&r, &h), 0);
  EXPECT_NE(h, nullptr);
  return h;
}

// The parameter: the resident limit (-1 the default, files held in memory; 0 on disk).
class UtilFile : public ::testing::TestWithParam<int64_t> {
 protected:
  void SetUp() override {
    qen::host::start({QEN_MODULE_DIR});
    qen::host::utilfile::set_resident_limit(GetParam());
  }
  void TearDown() override { qen::host::utilfile::set_resident_limit(-1); }
  void* open() { return open_utility(); }
};

// Files held in memory under a small resident limit.
class UtilFileRoom : public ::testing::Test {
 protected:
  void SetUp() override { qen::host::start({QEN_MODULE_DIR}); }
  void TearDown() override { qen::host::utilfile::set_resident_limit(-1); }
  void* open() { return open_utility(); }
};

TEST_P(UtilFile, WriteRewindReadAndEnd) {
  void* h = open();
  char rec[3][10] = {"first....", "second...", "third...."};
  for (auto& r : rec) ASSERT_EQ(xcwrite(h, r, 10), 0);
  ASSERT_EQ(xcpoint(h, qen::kXcStart), 0);
  char got[10];
  for (auto& r : rec) {
    ASSERT_EQ(xcread(h, got, 10), 0);
    EXPECT_STREQ(got, r);
  }
  EXPECT_EQ(xcread(h, got, 10), qen::kXcEnd);
  // A rewind after the end reads from the start again.
  ASSERT_EQ(xcpoint(h, qen::kXcStart), 0);
  ASSERT_EQ(xcread(h, got, 10), 0);
  EXPECT_STREQ(got, "first....");
  int64_t size = 0;
  EXPECT_EQ(xcinfo(h, 1, &size), 0);
  EXPECT_EQ(size, 30);
  EXPECT_EQ(xcclose(h, qen::kXcDelete), 0);
}

TEST_P(UtilFile, ShortRecordAtTheEndIsAnError) {
  void* h = open();
  ASSERT_EQ(xcwrite(h, "abcdef", 6), 0);
  ASSERT_EQ(xcpoint(h, qen::kXcStart), 0);
  char got[8];
  EXPECT_EQ(xcread(h, got, 8), qen::kXcShortRecord);
  EXPECT_EQ(xcclose(h, qen::kXcDelete), 0);
}

TEST_P(UtilFile, PagesByByteOffsetInAnyOrder) {
  void* h = open();
  constexpr int kPage = 4096;
  std::string page(kPage, '\0');
  for (int slot : {5, 0, 2}) {
    std::memset(page.data(), 'a' + slot, kPage);
    ASSERT_EQ(xcpntd(h, static_cast<double>(slot) * kPage), 0);
    ASSERT_EQ(xcwrite(h, page.data(), kPage), 0);
  }
  for (int slot : {2, 5, 0}) {
    ASSERT_EQ(xcpntd(h, static_cast<double>(slot) * kPage), 0);
    ASSERT_EQ(xcread(h, page.data(), kPage), 0);
    EXPECT_EQ(page, std::string(kPage, static_cast<char>('a' + slot))) << slot;
  }
  // A slot never written inside the file reads as zeros.
  ASSERT_EQ(xcpntd(h, 1.0 * kPage), 0);
  ASSERT_EQ(xcread(h, page.data(), kPage), 0);
  EXPECT_EQ(page, std::string(kPage, '\0'));
  EXPECT_EQ(xcpntd(h, -1.0), qen::kXcBadRequest);
  EXPECT_EQ(xcpntd(h, 0.5), qen::kXcBadRequest);
  EXPECT_EQ(xcclose(h, qen::kXcProcedure), 0);
}

// Files of several megabytes written in odd-sized pieces that cross the boundaries of
// the memory's blocks, with gaps of more than a block, overwritten in the middle, and
// read back in pieces of other sizes, against a model of the bytes (a gap reads as
// zeros); under a resident limit the same file moves to disk part way with its bytes.
TEST_P(UtilFile, LargeFilesKeepEveryByteAcrossWritesGapsAndOverwrites) {
  for (int64_t limit : {int64_t{-1}, int64_t{1} << 20}) {
    if (limit > 0 && GetParam() == 0) continue;  // already on disk throughout
    if (limit > 0) qen::host::utilfile::set_resident_limit(limit);
    SCOPED_TRACE(limit);
    void* h = open();
    std::string model;
    const auto write_at = [&](int64_t offset, int64_t length, char seed) {
      std::string bytes(static_cast<size_t>(length), '\0');
      for (int64_t i = 0; i < length; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(seed + i % 251);
      ASSERT_EQ(xcpntd(h, static_cast<double>(offset)), 0);
      ASSERT_EQ(xcwrite(h, bytes.data(), static_cast<int32_t>(length)), 0);
      if (model.size() < static_cast<size_t>(offset + length)) model.resize(static_cast<size_t>(offset + length), '\0');
      model.replace(static_cast<size_t>(offset), static_cast<size_t>(length), bytes);
    };
    for (int64_t at = 0; at < 900000; at += 100003) write_at(at, 100003, 'a');
    write_at(1700001, 77777, 'k');           // a gap of several blocks
    write_at(262100, 300, 'x');              // across the first block's end
    write_at(0, 1, 'z');
    write_at(2 * 262144 - 5, 10, 'q');       // across a later block's end
    write_at(static_cast<int64_t>(model.size()), 0, 'n');
    int64_t size = 0;
    ASSERT_EQ(xcinfo(h, 1, &size), 0);
    EXPECT_EQ(size, static_cast<int64_t>(model.size()));
    if (limit > 0) {
      EXPECT_TRUE(qen::host::utilfile::on_disk(h));
    }
    std::string back(model.size(), '\1');
    ASSERT_EQ(xcpoint(h, qen::kXcStart), 0);
    for (size_t at = 0; at < back.size();) {
      const size_t n = std::min<size_t>(65537, back.size() - at);
      ASSERT_EQ(xcread(h, back.data() + at, static_cast<int32_t>(n)), 0) << at;
      at += n;
    }
    EXPECT_TRUE(back == model);
    char c = 0;
    EXPECT_EQ(xcread(h, &c, 1), qen::kXcEnd);
    EXPECT_EQ(xcclose(h, qen::kXcDelete), 0);
    qen::host::utilfile::set_resident_limit(GetParam());
  }
}

TEST_P(UtilFile, NothingLeftInTheFolderOrOpenAfterClose) {
  char dir[] = "/tmp/qenutiltestXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const char* old = std::getenv("TMPDIR");
  std::string saved = old != nullptr ? old : "";
  setenv("TMPDIR", dir, 1);
  int before = open_descriptors();
  int files_before = qen::host::utilfile::open_count();
  void* h = open();
  EXPECT_EQ(xcwrite(h, "data", 4), 0);
  EXPECT_EQ(entries_in(dir), 0);  // no name while open
  EXPECT_EQ(qen::host::utilfile::open_count(), files_before + 1);
  EXPECT_EQ(xcclose(h, qen::kXcKeep), 0);
  EXPECT_EQ(entries_in(dir), 0);
  EXPECT_EQ(open_descriptors(), before);
  EXPECT_EQ(qen::host::utilfile::open_count(), files_before);
  if (old != nullptr) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  rmdir(dir);
}

TEST_P(UtilFile, StaleHandlesAndBadArguments) {
  void* h = open();
  ASSERT_EQ(xcclose(h, qen::kXcDelete), 0);
  char b[4];
  EXPECT_EQ(xcclose(h, qen::kXcDelete), qen::kXcBadHandle);
  EXPECT_EQ(xcread(h, b, 4), qen::kXcBadHandle);
  EXPECT_EQ(xcwrite(h, b, 4), qen::kXcBadHandle);
  EXPECT_EQ(xcpoint(h, 0), qen::kXcBadHandle);
  EXPECT_EQ(xcread(nullptr, b, 4), qen::kXcBadHandle);
  EXPECT_EQ(xcopen(nullptr, &h), qen::kXcBadRequest);
  void* g = open();
  EXPECT_EQ(xcread(g, b, -1), qen::kXcBadRequest);
  EXPECT_EQ(xcpoint(g, 7), qen::kXcBadRequest);
  EXPECT_EQ(xcclose(g, qen::kXcDelete), 0);
}

// A stand-in catalog service that records what reached it.
struct fake_member {
  std::string data;
  int32_t closed_with = -99;
};
fake_member* g_last = nullptr;
int32_t f_open(qen::xc_request* r, void** m) {
  if (std::memcmp(r->member_type, "VIEW    ", 8) != 0) return static_cast<int32_t>(0x80003809u);
  g_last = new fake_member;
  *m = g_last;
  return 0;
}
int32_t f_close(void* m, int32_t flags) {
  static_cast<fake_member*>(m)->closed_with = flags;
  return 0;
}
int32_t f_write(void* m, const void* b, int32_t n) {
  static_cast<fake_member*>(m)->data.append(static_cast<const char*>(b), n);
  return 0;
}
const qen::host::utilfile::member_ops kFake = {&f_open, &f_close, nullptr, &f_write, nullptr, nullptr, nullptr};

TEST_P(UtilFile, OtherMemberTypesGoToTheCatalogService) {
  qen::xc_request r{};
  std::memcpy(r.member_type, "VIEW    ", 8);
  void* h = nullptr;
  const qen::host::utilfile::member_ops* saved = qen::host::utilfile::current_member_ops();
  qen::host::utilfile::set_member_ops(nullptr);
  EXPECT_EQ(xcopen(&r, &h), qen::kXcNoMemberService);
  qen::host::utilfile::set_member_ops(&kFake);
  ASSERT_EQ(xcopen(&r, &h), 0);
  EXPECT_EQ(xcwrite(h, "hdr", 3), 0);
  char b[4];
  EXPECT_EQ(xcread(h, b, 3), qen::kXcBadRequest);  // the service has no read
  fake_member* m = g_last;
  EXPECT_EQ(xcclose(h, qen::kXcDelete), 0);
  EXPECT_EQ(m->data, "hdr");
  EXPECT_EQ(m->closed_with, qen::kXcDelete);
  std::memcpy(r.member_type, "CATALOG ", 8);
  EXPECT_EQ(xcopen(&r, &h), static_cast<int32_t>(0x80003809u));
  EXPECT_EQ(h, nullptr);
  qen::host::utilfile::set_member_ops(saved);
  delete m;
}

// Files held in memory share the resident limit: a write that would pass it moves its
// file to disk with every byte written so far (gaps still read as zeros), and closing a
// file gives its room back.
TEST_F(UtilFileRoom, AFileOutgrowingTheRoomInMemoryMovesToDiskWithItsBytes) {
  constexpr int kPage = 4096;
  qen::host::utilfile::set_resident_limit(3 * kPage);
  void* a = open();
  void* b = open();
  std::string page(kPage, '\0');
  auto write_page = [&](void* h, int slot) {
    std::memset(page.data(), 'a' + slot, kPage);
    ASSERT_EQ(xcpntd(h, static_cast<double>(slot) * kPage), 0);
    ASSERT_EQ(xcwrite(h, page.data(), kPage), 0);
  };
  write_page(a, 1);  // a holds two pages: slot 0 never written
  write_page(b, 0);
  EXPECT_FALSE(qen::host::utilfile::on_disk(a));
  EXPECT_FALSE(qen::host::utilfile::on_disk(b));
  write_page(a, 2);  // four pages in memory would pass the limit
  EXPECT_TRUE(qen::host::utilfile::on_disk(a));
  EXPECT_FALSE(qen::host::utilfile::on_disk(b));
  for (int slot : {0, 1, 2}) {
    ASSERT_EQ(xcpntd(a, static_cast<double>(slot) * kPage), 0);
    ASSERT_EQ(xcread(a, page.data(), kPage), 0);
    EXPECT_EQ(page, std::string(kPage, slot == 0 ? '\0' : static_cast<char>('a' + slot))) << slot;
  }
  int64_t size = 0;
  EXPECT_EQ(xcinfo(a, 1, &size), 0);
  EXPECT_EQ(size, 3 * kPage);
  EXPECT_EQ(xcclose(a, qen::kXcDelete), 0);
  // a's room is back: b grows to the limit in memory, and one byte more moves it.
  write_page(b, 2);
  EXPECT_FALSE(qen::host::utilfile::on_disk(b));
  ASSERT_EQ(xcpoint(b, qen::kXcEndOfFile), 0);
  ASSERT_EQ(xcwrite(b, "z", 1), 0);
  EXPECT_TRUE(qen::host::utilfile::on_disk(b));
  ASSERT_EQ(xcpntd(b, 0.0), 0);
  ASSERT_EQ(xcread(b, page.data(), kPage), 0);
  EXPECT_EQ(page, std::string(kPage, 'a'));
  ASSERT_EQ(xcpntd(b, 3.0 * kPage), 0);
  char z = 0;
  ASSERT_EQ(xcread(b, &z, 1), 0);
  EXPECT_EQ(z, 'z');
  EXPECT_EQ(xcread(b, &z, 1), qen::kXcEnd);
  EXPECT_EQ(xcclose(b, qen::kXcDelete), 0);
}

INSTANTIATE_TEST_SUITE_P(InMemoryAndOnDisk, UtilFile, ::testing::Values(int64_t{-1}, int64_t{0}));

}  // namespace
