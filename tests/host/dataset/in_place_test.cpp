// Records read in place: a reading handle whose caller allows it (kReadInPlace) sees the
// same rows by every kind of read as one whose records are copied, its get vectors move
// the same cells out of them, and it keeps a stable copy wherever the store's pages may
// change under it (a write transaction, a transaction that ends, a buffer handed out).
#include "tests/host/dataset/ds_fixture.h"

namespace dstest {
namespace {

// N lies at offset 3 of the record: read in place it is not aligned.
const std::vector<column> kCols = {{"C", 2, 3}, {"N", 1, 8}, {"S", 2, 5}};
const std::vector<std::vector<cell>> kRows = {
    {"a", 1.0, "one"}, {"bb", cell::miss(), "two"}, {"ccc", 3.0, ""}, {"", -0.5, "four"}, {"e", 5.0, "five"}};

constexpr uint32_t kInPlace = 0x40 | kReadInPlace;

class InPlace : public DataSet {
 protected:
  static uint8_t* own_buffer(handle* h) {
    uint8_t* buffer = nullptr;
    EXPECT_EQ(xoinfo(h, 25, &buffer), 0);
    return buffer;
  }

  // Reads with the flags given: forward from the start, backward from the third record,
  // the second record again by its id, then the records whose N is 3 or 5 by index.
  static std::vector<std::string> every_read(uint32_t flags, bool* moved) {
    handle* h = nullptr;
    std::vector<std::string> out;
    EXPECT_EQ(open("T", 0x2000001, &h), 0);
    uint8_t* buffer = own_buffer(h);
    *moved = false;
    // Up to `limit` records, then a marker.
    auto take = [&](record_request& r, size_t limit) {
      int32_t code = 0;
      for (size_t n = 0; n < limit && (code = xoget(&r)) == 0; ++n) {
        out.push_back(current(h));
        *moved = *moved || h->record != buffer;
      }
      if (code != 0) {
        EXPECT_EQ(code, kEnd);
      }
      out.push_back("|");
    };
    record_request r{h, nullptr, nullptr, 0, flags, 11};
    take(r, 99);
    record_request first{h, nullptr, nullptr, 0, 0, 1};
    EXPECT_EQ(xopnt(&first), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(xoget(&r), 0);
    record_request back{h, nullptr, nullptr, 0, 0, 5};
    EXPECT_EQ(xopnt(&back), 0);
    take(r, 99);
    uint8_t id[8] = {0, 0, 0, 0, 0, 0, 0, 2};
    record_request by_id{h, id, nullptr, 0, 0, 2};
    EXPECT_EQ(xopnt(&by_id), 0);
    take(r, 1);
    index_entry* first_index = nullptr;
    EXPECT_EQ(xikobtn(h, &first_index), 0);
    EXPECT_NE(first_index, nullptr);
    if (first_index != nullptr) {
      double low = 3, high = 5;
      EXPECT_EQ(xikset(h, first_index), 0);
      EXPECT_EQ(xikpnt(h, first_index, &low, 'G', &high, 'L'), 0);
      take(r, 99);
    }
    xoclose(h, 0);
    return out;
  }

  static void make_table() {
    create("T", kCols, kRows);
    handle* h = nullptr;
    ASSERT_EQ(open("T", 0x18000008, &h), 0);
    int32_t vars[] = {2};
    index_definition d{"N", 1, 5, 0, vars, 1};
    ASSERT_EQ(xikdef2(h, &d, 0), 0);
    ASSERT_EQ(xoclose(h, 0), 0);
  }

  // Sets N of the record with the id given through an update handle.
  static void set_n(handle* writer, uint8_t rid, double n) {
    uint8_t id[8] = {0, 0, 0, 0, 0, 0, 0, rid};
    record_request at{writer, id, nullptr, 0, 0, 2};
    ASSERT_EQ(xopnt(&at), 0);
    record_request r{writer, nullptr, nullptr, 0, 0x40, 11};
    ASSERT_EQ(xoget(&r), 0);
    ASSERT_EQ(xvput1(writer, 2, &n, 8), 0);
    ASSERT_EQ(xoupd(&r), 0);
  }
};

TEST_F(InPlace, EveryKindOfReadSeesTheRowsACopyShows) {
  make_table();
  bool copied_moved = true, in_place_moved = false;
  const std::vector<std::string> copied = every_read(0x40, &copied_moved);
  EXPECT_EQ(copied, (std::vector<std::string>{"a,1,one", "bb,.,two", "ccc,3,", ",-0.5,four", "e,5,five", "|",
                                              "bb,.,two", "a,1,one", "|", "bb,.,two", "|", "ccc,3,", "e,5,five",
                                              "|"}));
  EXPECT_FALSE(copied_moved);
  EXPECT_EQ(every_read(kInPlace, &in_place_moved), copied);
  EXPECT_TRUE(in_place_moved);  // a read transaction: the rows were not copied
}

TEST_F(InPlace, GetVectorMovesCellsOutOfTheStoredRow) {
  make_table();
  handle* h = nullptr;
  ASSERT_EQ(open("T", 0x2000001, &h), 0);
  vector* get = nullptr;
  // Texts widened and cut, the number whole and as its 4 high-order bytes, the record id,
  // and C then N side by side as in the record (one move).
  ASSERT_EQ(xvgeti(h, 7, &get), 0);
  ASSERT_EQ(xvgetd(get, 3, 0, 0, 7, 2, 0, 0), 0);    // S widened: 0..6
  ASSERT_EQ(xvgetd(get, 1, 7, 0, 3, 2, 0, 0), 0);    // C: 7..9
  ASSERT_EQ(xvgetd(get, 2, 10, 0, 8, 1, 0, 0), 0);   // N: 10..17, right after C
  ASSERT_EQ(xvgetd(get, 2, 18, 0, 4, 1, 0, 0), 0);   // N cut: 18..21
  ASSERT_EQ(xvgetd(get, 3, 22, 0, 2, 2, 0, 0), 0);   // S cut: 22..23
  ASSERT_EQ(xvgetd(get, 0, 24, 0, 8, 8, 0, 0), 0);   // record id: 24..31
  ASSERT_EQ(xvgete(get), 0);
  ASSERT_NE(get->move, nullptr);
  record_request r{h, nullptr, nullptr, 0, kInPlace, 11};
  for (size_t row = 0; row < kRows.size(); ++row) {
    ASSERT_EQ(xoget(&r), 0);
    uint8_t by_move[32], by_service[32];
    std::memset(by_move, '#', sizeof by_move);
    std::memset(by_service, '#', sizeof by_service);
    ASSERT_EQ(get->move(get, by_move), 0);
    ASSERT_EQ(xyvget(get, by_service), 0);
    EXPECT_EQ(std::memcmp(by_move, by_service, sizeof by_move), 0);
    const std::vector<cell>& want = kRows[row];
    std::string s = want[2].text, c = want[0].text;
    s.resize(7, ' ');
    c.resize(3, ' ');
    EXPECT_EQ(std::string(reinterpret_cast<char*>(by_move), 7), s) << row;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(by_move) + 7, 3), c) << row;
    const double n = want[1].missing ? missing_value() : want[1].number;
    uint8_t whole[8];
    std::memcpy(whole, &n, 8);
    EXPECT_EQ(std::memcmp(by_move + 10, whole, 8), 0) << row;
    EXPECT_EQ(std::memcmp(by_move + 18, whole + 4, 4), 0) << row;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(by_move) + 22, 2), s.substr(0, 2)) << row;
    const uint8_t rid[8] = {0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(row + 1)};
    EXPECT_EQ(std::memcmp(by_move + 24, rid, 8), 0) << row;
  }
  xoclose(h, 0);
}

// Another handle's write in the same transaction may change a page the store has already
// copied for that transaction: a row read there is a copy, and it stays as it was read.
TEST_F(InPlace, WriteTransactionRowsAreCopies) {
  make_table();
  qen::host::begin_statement();
  handle* writer = nullptr;
  ASSERT_EQ(open("T", 0x11000008, &writer), 0);
  set_n(writer, 2, 20);  // the page of the rows is now the transaction's own
  handle* reader = nullptr;
  ASSERT_EQ(open("T", 0x2000001, &reader), 0);
  uint8_t* buffer = own_buffer(reader);
  record_request r{reader, nullptr, nullptr, 0, kInPlace, 11};
  ASSERT_EQ(xoget(&r), 0);
  ASSERT_EQ(xoget(&r), 0);
  EXPECT_EQ(reader->record, buffer);
  set_n(writer, 2, 21);
  set_n(writer, 3, 31);
  EXPECT_EQ(current(reader), "bb,20,two");
  ASSERT_EQ(xoget(&r), 0);
  EXPECT_EQ(current(reader), "ccc,31,");
  ASSERT_EQ(xoclose(reader, 0), 0);
  ASSERT_EQ(xoclose(writer, 0), 0);
  ASSERT_EQ(qen::host::end_statement(true), 0);
}

// A reader of a read transaction that a writer ends (the library's write transaction
// begins) goes on in the new one; a buffer handed out after an in-place read holds the
// current row.
TEST_F(InPlace, ReadTransactionEndedUnderTheReader) {
  make_table();
  qen::host::begin_statement();
  handle* reader = nullptr;
  ASSERT_EQ(open("T", 0x2000001, &reader), 0);
  record_request r{reader, nullptr, nullptr, 0, kInPlace, 11};
  ASSERT_EQ(xoget(&r), 0);
  uint8_t* buffer = own_buffer(reader);
  EXPECT_EQ(reader->record, buffer);
  EXPECT_EQ(current(reader), "a,1,one");
  ASSERT_EQ(xoget(&r), 0);
  EXPECT_NE(reader->record, buffer);
  handle* writer = nullptr;
  ASSERT_EQ(open("T", 0x11000008, &writer), 0);
  set_n(writer, 3, 30);
  EXPECT_EQ(current(reader), "bb,.,two");
  ASSERT_EQ(xoget(&r), 0);
  EXPECT_EQ(current(reader), "ccc,30,");
  EXPECT_EQ(reader->record, buffer);  // now a write transaction's row
  ASSERT_EQ(xoclose(writer, 0), 0);
  ASSERT_EQ(xoclose(reader, 0), 0);
  ASSERT_EQ(qen::host::end_statement(true), 0);
}

// The keys cursor a reader keeps between keyed reads follows another handle's changes
// to the index between them: a deleted entry is not delivered, nor one moved out of the
// range.
TEST_F(InPlace, KeyedReadsFollowChangesBetweenThem) {
  make_table();
  qen::host::begin_statement();
  handle* writer = nullptr;
  ASSERT_EQ(open("T", 0x11000008, &writer), 0);
  handle* reader = nullptr;
  ASSERT_EQ(open("T", 0x2000001, &reader), 0);
  index_entry* index = nullptr;
  ASSERT_EQ(xikobtn(reader, &index), 0);
  ASSERT_NE(index, nullptr);
  double low = -1, high = 10;
  ASSERT_EQ(xikset(reader, index), 0);
  ASSERT_EQ(xikpnt(reader, index, &low, 'G', &high, 'L'), 0);
  record_request r{reader, nullptr, nullptr, 0, kInPlace, 11};
  ASSERT_EQ(xoget(&r), 0);
  EXPECT_EQ(current(reader), ",-0.5,four");
  uint8_t first[8] = {0, 0, 0, 0, 0, 0, 0, 1};
  record_request at{writer, first, nullptr, 0, 0, 2};
  ASSERT_EQ(xopnt(&at), 0);
  record_request w{writer, nullptr, nullptr, 0, 0x40, 11};
  ASSERT_EQ(xoget(&w), 0);
  ASSERT_EQ(xodel(writer), 0);  // N = 1, the next entry
  ASSERT_EQ(xoget(&r), 0);
  EXPECT_EQ(current(reader), "ccc,3,");
  set_n(writer, 5, 50);         // N = 5, the last entry in the range, moves out of it
  EXPECT_EQ(xoget(&r), kEnd);
  ASSERT_EQ(xoclose(reader, 0), 0);
  ASSERT_EQ(xoclose(writer, 0), 0);
  ASSERT_EQ(qen::host::end_statement(true), 0);
}

}  // namespace
}  // namespace dstest
