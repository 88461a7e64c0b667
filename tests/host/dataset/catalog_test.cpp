// Catalog entries: view members written and read back byte-exact through xcopen, a
// discarded write that leaves the old member, translation-table entries in 256-byte
// records through xhoopen, and the codes for entries that are not there.
#include "host/abi/m039_utilfile.h"
#include "host/catalog/catalog.h"
#include "tests/host/dataset/ds_fixture.h"

namespace dstest {
namespace {

class Catalog : public DataSet {
 protected:
  static qen::xc_request view_request(const char* name, uint32_t flags) {
    qen::xc_request r{};
    std::memcpy(r.libref, "T       ", 8);
    r.name_length = static_cast<int16_t>(std::strlen(name));
    std::memcpy(r.name, name, std::strlen(name));
    std::memcpy(r.member_type, "VIEW    ", 8);
    r.flags = flags;
    return r;
  }

  static int32_t write_view(const char* name, const std::vector<std::string>& pieces, int32_t flags) {
    qen::xc_request r = view_request(name, 0x2000002);
    void* h = nullptr;
    int32_t code = xcopen(&r, &h);
    if (code != 0) return code;
    for (auto& p : pieces) EXPECT_EQ(xcwrite(h, p.data(), static_cast<int32_t>(p.size())), 0);
    return xcclose(h, flags);
  }

  static std::string read_view(const char* name, int32_t* code = nullptr) {
    qen::xc_request r = view_request(name, 0x2000001);
    void* h = nullptr;
    int32_t rc = xcopen(&r, &h);
    if (code) *code = rc;
    if (rc != 0) return "<none>";
    std::string out;
    char buf[64];
    int32_t c;
    while ((c = xcread(h, buf, sizeof buf)) == 0) out.append(buf, sizeof buf);
    EXPECT_TRUE(c == qen::kXcEnd || c == qen::kXcShortRecord) << c;
    // A short last piece: what is left, read by the size the entry reports.
    EXPECT_EQ(xcclose(h, 0), 0);
    return out;
  }
};

TEST_F(Catalog, ViewMembersAreKeptByteExact) {
  std::string header(64, '\0');
  for (int i = 0; i < 64; ++i) header[i] = static_cast<char>(i * 7);
  std::string body(128, '\xFF');
  ASSERT_EQ(write_view("V1", {header, body}, 0), 0);
  EXPECT_EQ(read_view("V1"), header + body);
  // Read piece by piece with a rewind between.
  qen::xc_request r = view_request("v1", 0x2000001);
  void* h = nullptr;
  ASSERT_EQ(xcopen(&r, &h), 0);
  EXPECT_EQ(std::string(r.libref, 8), "T       ");
  char head[64];
  ASSERT_EQ(xcread(h, head, 64), 0);
  EXPECT_EQ(std::string(head, 64), header);
  ASSERT_EQ(xcpoint(h, qen::kXcStart), 0);
  ASSERT_EQ(xcread(h, head, 64), 0);
  EXPECT_EQ(std::string(head, 64), header);
  double created = 0;
  EXPECT_EQ(xcinfo(h, 3, &created), 0);
  EXPECT_GT(created, 0);
  ASSERT_EQ(xcclose(h, 0), 0);
  // A discarded rewrite leaves the old member; a kept one replaces it.
  ASSERT_EQ(write_view("V1", {"partial"}, qen::kXcDelete), 0);
  EXPECT_EQ(read_view("V1"), header + body);
  ASSERT_EQ(write_view("V1", {std::string(64, 'n')}, 0), 0);
  EXPECT_EQ(read_view("V1"), std::string(64, 'n'));
  // Not there: the code the view loader maps.
  int32_t code = 0;
  read_view("NOVIEW", &code);
  EXPECT_EQ(code, kNoMember);
  // A view and a table of one name are separate members.
  create("V1", {{"X", 1, 8}});
  EXPECT_EQ(read_view("V1"), std::string(64, 'n'));
  name_block nb{};
  std::memcpy(nb.libref, "T       ", 8);
  nb.name_length = 2;
  std::memcpy(nb.name, "V1", 2);
  std::memcpy(nb.member_type, "VIEW    ", 8);
  EXPECT_EQ(xdfxst2(nullptr, &nb), 0);
  EXPECT_EQ(xddel2(nullptr, &nb, nullptr, 0, 0, -1000), 0);
  EXPECT_EQ(xdfxst2(nullptr, &nb), kNoMember);
  EXPECT_EQ(count("V1"), 0);  // the table stays
}

TEST_F(Catalog, TranslationTableEntriesInRecords) {
  catalog_request w{};
  std::memcpy(w.libref, "T       ", 8);
  w.name_length = 6;
  std::memcpy(w.name, "EBCDIC", 6);
  std::memcpy(w.entry_type, "TRANTAB ", 8);
  w.mode = 2;
  catalog_entry* e = nullptr;
  ASSERT_EQ(xhoopen(&w, &e), 0);
  uint8_t rec[256];
  for (int t = 0; t < 2; ++t) {
    rec[0] = t == 0 ? '^' : '_';
    for (int i = 1; i < 256; ++i) rec[i] = static_cast<uint8_t>(255 - i + t);
    ASSERT_EQ(xhowrit(e, rec, 256), 0);
  }
  ASSERT_EQ(xhoclos(e, 0), 0);

  catalog_request r = w;
  r.mode = 1;
  ASSERT_EQ(xhoopen(&r, &e), 0);
  uint8_t got[256];
  ASSERT_EQ(xhoread(e, got), 0);
  EXPECT_EQ(got[0], '^');
  EXPECT_EQ(got[1], 254);
  ASSERT_EQ(xhoread(e, got), 0);
  EXPECT_EQ(got[0], '_');
  EXPECT_EQ(static_cast<uint32_t>(xhoread(e, got)) & kMask, static_cast<uint32_t>(kEntryEnd));
  ASSERT_EQ(xhoclos(e, 0), 0);

  std::memcpy(r.name, "NOSUCH", 6);
  EXPECT_EQ(static_cast<uint32_t>(xhoopen(&r, &e)) & kMask, static_cast<uint32_t>(kEntryNotFound) & kMask);
  // Entry names follow member-name rules.
  r.name_length = 5;
  std::memcpy(r.name, "../AB", 5);
  EXPECT_EQ(xhoopen(&r, &e), kBadName);
  qen::host::catalog::entry* ce = nullptr;
  EXPECT_EQ(qen::host::catalog::open("T", "X", "../../", qen::host::catalog::kRead, &ce), kBadName);
}

}  // namespace
}  // namespace dstest
