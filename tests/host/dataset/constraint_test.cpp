// Integrity constraints: each kind with its refusal on add, update and delete, the
// checks of rows already stored when a constraint is added, foreign-key actions, the
// listing the constraint report reads, deletion by name, and member deletion/rename.
#include "host/abi/m037_services.h"
#include "host/dataset/table.h"
#include "tests/host/dataset/ds_fixture.h"

namespace dstest {
namespace {

// CHECK conditions of these tests: "<variable number>" + "<" or ">" + a number; a
// missing value passes, as an unknown result does in SQL.
int32_t test_evaluator(const void* condition, int32_t length, handle* h, const uint8_t* record) {
  // The condition comes with a length, so exactly that many characters are taken. In "3>0" c[0]
  // gives variable 3, c[1] the comparison and the text from index 2 on the limit 0.
  std::string c(static_cast<const char*>(condition), length);
  int var = c[0] - '0';
  var_desc d;
  if (xvname(h, var, &d) != 0) return kNoVariable;
  double v;
  std::memcpy(&v, record + d.offset, 8);
  // A missing number is stored as a NaN, the one value that differs from itself. It must pass
  // here, since both comparisons below would be false for it and fail the row.
  if (v != v) return 1;
  double limit = std::stod(c.substr(2));
  return c[1] == '>' ? v > limit : v < limit;
}

// Installs the evaluator that CHECK constraints need. Its helpers each open a handle of their own
// and close it again, so the tests see what was stored and not the state of one open handle.
class Constraint : public DataSet {
 protected:
  void SetUp() override {
    DataSet::SetUp();
    qen::host::table::set_condition_evaluator(test_evaluator);
  }
  // The evaluator is set for the host and not for a handle, so it is taken out again before the
  // base fixture lets the library go.
  void TearDown() override {
    qen::host::table::set_condition_evaluator(nullptr);
    DataSet::TearDown();
  }

  // Fills one request to add a constraint. As the tests use them, type 1 is unique, 2 check, 4 not
  // null, 8 primary key and 16 foreign key. When a check is given, vars is ignored and count stays
  // 0.
  static int32_t constrain(handle* h, int32_t type, const char* name, std::vector<int32_t> vars,
                           const char* check = nullptr, const char* parent = nullptr,
                           int32_t on_delete = 0, int32_t on_update = 0) {
    constraint_record c{};
    c.type = type;
    c.h = h;
    c.request = 1;
    c.name = name;
    c.name_length = static_cast<int16_t>(name ? std::strlen(name) : 0);
    // Declared outside the branch because c.columns may point into it until xocset returns; vars
    // is taken by value for the same reason.
    std::vector<uint8_t> form;
    if (check) {
      size_t n = std::strlen(check);
      // A check travels as a 4-byte tag, a 4-byte length and the text without a terminator: "3>0"
      // makes 11 bytes with length 3.
      form.resize(8 + n);
      std::memcpy(form.data(), "QCHK", 4);
      int32_t len = static_cast<int32_t>(n);
      std::memcpy(form.data() + 4, &len, 4);
      std::memcpy(form.data() + 8, check, n);
      c.columns = form.data();
    } else {
      c.columns = vars.data();
      c.count = static_cast<int32_t>(vars.size());
    }
    // The library and member type are blank padded to 8 bytes, while the parent's name goes by its
    // length in a record zeroed above.
    if (parent) {
      std::memcpy(c.ref_libref, "T       ", 8);
      c.ref_name_length = static_cast<int16_t>(std::strlen(parent));
      std::memcpy(c.ref_name, parent, std::strlen(parent));
      std::memcpy(c.ref_type, "DATA    ", 8);
    }
    // The foreign-key tests pass 1 for restrict, 2 for cascade and 4 for setting the child's key
    // to missing.
    c.on_delete = on_delete;
    c.on_update = on_update;
    return xocset(&c);
  }

  static int32_t constrain_named(const char* table, int32_t type, const char* name,
                                 std::vector<int32_t> vars, const char* check = nullptr,
                                 const char* parent = nullptr, int32_t on_delete = 0,
                                 int32_t on_update = 0) {
    handle* h = nullptr;
    // An open that fails gives -1, which keeps it apart from the 0 of an accepted constraint.
    if (open(table, 0x18000008, &h) != 0) return -1;
    int32_t code = constrain(h, type, name, std::move(vars), check, parent, on_delete, on_update);
    xoclose(h, 0);
    return code;
  }

  // Deletes (or rewrites with `edit`) the first record whose first column is `key`.
  static int32_t change(const char* table, double key, void (*edit)(handle*) = nullptr) {
    handle* h = nullptr;
    if (open(table, 0x11000008, &h) != 0) return -1;
    record_request r{h, nullptr, nullptr, 0, 0x40, 11};
    // Stays kEnd when no record has the key, so a test that expects 0 or a refusal also notices a
    // row that was not found.
    int32_t code = kEnd;
    while (xoget(&r) == 0) {
      double v;
      std::memcpy(&v, h->record, 8);
      // A missing first column is a NaN and equals no key, so such records are passed over.
      if (v != key) continue;
      if (edit) {
        // The edit writes straight into the record buffer, and xoupd then stores that buffer over
        // the record just read.
        edit(h);
        code = xoupd(&r);
      } else {
        code = xodel(h);
      }
      // Stopping at once matters: one record is changed per call, and the scan does not go on over
      // a table whose keys have just moved.
      break;
    }
    xoclose(h, 0);
    return code;
  }

  static int32_t insert(const char* table, const std::vector<cell>& row) {
    handle* h = nullptr;
    if (open(table, 0x11000008, &h) != 0) return -1;
    int32_t code = add(h, row);
    xoclose(h, 0);
    return code;
  }
};

// K lies at offset 0 of the record, NAME at 8 and V at 16; the edits below write to these offsets
// directly.
const std::vector<column> kCols = {{"K", 1, 8}, {"NAME", 2, 8}, {"V", 1, 8}};

TEST_F(Constraint, EachKindRefusesWhatItForbids) {
  create("T1", kCols, {{1.0, "a", 5.0}});
  ASSERT_EQ(constrain_named("T1", 8, "PK", {1}), 0);
  ASSERT_EQ(constrain_named("T1", 4, nullptr, {2}), 0);
  ASSERT_EQ(constrain_named("T1", 2, "POSITIVE", {}, "3>0"), 0);
  ASSERT_EQ(constrain_named("T1", 1, "UNAME", {2}), 0);
  // The rows are added in this order and the accepted ones stay, so later cases are judged against
  // them too. Each refused row breaks a single rule, which makes the expected code unambiguous.
  struct {
    const char* what;
    std::vector<cell> row;
    int32_t expected;
  } cases[] = {
      {"a good row", {2.0, "b", 1.0}, 0},
      {"primary key repeated", {1.0, "c", 1.0}, kUniqueViolated},
      {"primary key missing", {cell::miss(), "d", 1.0}, kNotNull},
      {"not null column blank", {3.0, "", 1.0}, kNotNull},
      {"check broken", {4.0, "e", -1.0}, kCheckFailed},
      {"check unknown (missing) passes", {5.0, "f", cell::miss()}, 0},
      {"unique repeated", {6.0, "a", 1.0}, kUniqueViolated},
  };
  for (auto& c : cases) EXPECT_EQ(insert("T1", c.row), c.expected) << c.what;
  EXPECT_EQ(rows("T1"), (std::vector<std::string>{"1,a,5", "2,b,1", "5,f,."}));
  // Updates are held to the same rules.
  EXPECT_EQ(change("T1", 2, [](handle* h) { double v = -3; std::memcpy(h->record + 16, &v, 8); }),
            kCheckFailed);
  // Giving row 2 the key 1 collides with the first row. The listing further down still shows key
  // 2, so a refused update leaves the stored row as it was.
  EXPECT_EQ(change("T1", 2, [](handle* h) { double v = 1; std::memcpy(h->record, &v, 8); }),
            kUniqueViolated);
  EXPECT_EQ(change("T1", 2, [](handle* h) { double v = 9; std::memcpy(h->record + 16, &v, 8); }), 0);
  EXPECT_EQ(rows("T1"), (std::vector<std::string>{"1,a,5", "2,b,9", "5,f,."}));
}

TEST_F(Constraint, UniqueAllowsMissingKeysButPrimaryKeyDoesNot) {
  // Two rows with a missing K are no repeat to a unique constraint, but the same rows stop a
  // primary key on that column.
  create("T1", kCols, {{cell::miss(), "a", 1.0}, {cell::miss(), "b", 1.0}});
  EXPECT_EQ(constrain_named("T1", 1, "UK", {1}), 0);
  EXPECT_EQ(insert("T1", {cell::miss(), "c", 1.0}), 0);
  EXPECT_EQ(constrain_named("T1", 8, "PK", {1}), kNotNull);
}

TEST_F(Constraint, StoredRowsMustAlreadyObeyANewConstraint) {
  // These two rows break each rule tried below: V is -5 in the first, NAME is blank in the second,
  // and K is 1 in both.
  create("T1", kCols, {{1.0, "a", -5.0}, {1.0, "", 2.0}});
  struct {
    const char* what;
    int32_t type;
    std::vector<int32_t> vars;
    const char* check;
    int32_t expected;
  } cases[] = {
      {"not null over a blank", 4, {2}, nullptr, kNotNull},
      {"check over a negative", 2, {}, "3>0", kCheckFailed},
      {"unique over a repeat", 1, {1}, nullptr, kUniqueViolated},
      {"primary key over a repeat", 8, {1}, nullptr, kUniqueViolated},
      {"a column the table lacks", 4, {7}, nullptr, kNoVariable},
      {"a check that holds", 2, {}, "3<10", 0},
  };
  for (auto& c : cases)
    EXPECT_EQ(constrain_named("T1", c.type, nullptr, c.vars, c.check), c.expected) << c.what;
  // The unnamed check that held was given the name _CK0001_, so asking for that name again is
  // refused even though the condition holds.
  EXPECT_EQ(constrain_named("T1", 2, "_CK0001_", {}, "3<10"), static_cast<int32_t>(0x8001F867u));
  // Only the one that held was kept, and nothing refused stays in the listing.
  handle* h = nullptr;
  ASSERT_EQ(open("T1", 0x2000001, &h), 0);
  // Request 16 fills this record with the first constraint and chains further ones through next.
  // For a check, columns points to a form with length and bytes instead of variable numbers.
  constraint_record list{};
  list.h = h;
  list.request = 16;
  ASSERT_EQ(xocset(&list), 0);
  EXPECT_EQ(list.type, 2);
  EXPECT_EQ(std::string(list.name, list.name_length), "_CK0001_");
  auto* form = static_cast<const qen::sqlsvc::check_form*>(list.columns);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(form->bytes), form->length), "3<10");
  EXPECT_EQ(list.next, nullptr);
  xoclose(h, 0);
}

TEST_F(Constraint, CopiedToARebuiltTable) {
  create("OLD", kCols, {{1.0, "a", 5.0}});
  ASSERT_EQ(constrain_named("OLD", 8, "PK", {1}), 0);
  ASSERT_EQ(constrain_named("OLD", 2, "POS", {}, "3>0"), 0);
  handle* old = nullptr;
  ASSERT_EQ(open("OLD", 0x18000008, &old), 0);
  constraint_record list{};
  list.h = old;
  list.request = 16;
  ASSERT_EQ(xocset(&list), 0);
  handle* h = nullptr;
  ASSERT_EQ(open("NEW", 0x2000002, &h), 0);
  std::vector<var_desc> d(3);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(xvname(old, i + 1, &d[i]), 0);
  ASSERT_EQ(xvputt(h, 3, d.data()), 0);
  ASSERT_EQ(add(h, {1.0, "a", 5.0}), 0);
  // The list read from the old table is passed on as it stands, with only its handle, request and
  // flags changed. The old handle therefore stays open until the copy is done.
  list.h = h;
  for (int request : {4, 8}) {
    list.request = request;
    list.flags |= 0x200;
    ASSERT_EQ(xocset(&list), 0) << request;
  }
  EXPECT_EQ(add(h, {1.0, "b", 5.0}), kUniqueViolated);
  EXPECT_EQ(add(h, {2.0, "b", -5.0}), kCheckFailed);
  ASSERT_EQ(xoclose(h, 0), 0);
  xoclose(old, 0);
  // A fresh handle is refused as well, so the copied check was stored with the table and did not
  // live only in the handle that wrote it.
  EXPECT_EQ(insert("NEW", {3.0, "c", -1.0}), kCheckFailed);
  EXPECT_EQ(rows("NEW"), (std::vector<std::string>{"1,a,5"}));
}

TEST_F(Constraint, ForeignKeysAndTheirActions) {
  const std::vector<column> parent = {{"ID", 1, 8}, {"NAME", 2, 8}};
  const std::vector<column> child = {{"CID", 1, 8}, {"PID", 1, 8}};
  create("P", parent, {{1.0, "one"}, {2.0, "two"}, {3.0, "three"}});
  ASSERT_EQ(constrain_named("P", 8, "PKP", {1}), 0);
  EXPECT_EQ(constrain_named("P", 8, "PK2", {2}), kSecondPrimaryKey);  // one primary key per table
  create("RESTR", child, {{10.0, 1.0}});
  create("CASC", child, {{20.0, 2.0}, {21.0, 2.0}, {22.0, 3.0}});
  create("SETN", child, {{30.0, 3.0}});
  create("NOPK", child);
  EXPECT_EQ(constrain_named("RESTR", 16, "FKR", {2}, nullptr, "P", 1, 1), 0);
  EXPECT_EQ(constrain_named("CASC", 16, "FKC", {2}, nullptr, "P", 2, 2), 0);
  EXPECT_EQ(constrain_named("SETN", 16, "FKS", {2}, nullptr, "P", 4, 4), 0);
  // RESTR has a foreign key but no primary key, so it cannot serve as a parent.
  EXPECT_EQ(constrain_named("NOPK", 16, "FKX", {2}, nullptr, "RESTR"), kNoParentKey);
  create("ORPHAN", child, {{40.0, 9.0}});
  EXPECT_EQ(constrain_named("ORPHAN", 16, "FKO", {2}, nullptr, "P"), kForeignKeyMissing);

  // Children need parents; a missing key refers to nothing.
  EXPECT_EQ(insert("RESTR", {11.0, 7.0}), kForeignKeyMissing);
  EXPECT_EQ(insert("RESTR", {12.0, cell::miss()}), 0);
  EXPECT_EQ(change("RESTR", 10, [](handle* h) { double v = 8; std::memcpy(h->record + 8, &v, 8); }),
            kForeignKeyMissing);
  // RESTRICT: the parent row stays while a child refers to it, on delete and key update.
  EXPECT_EQ(change("P", 1), kRestricted);
  EXPECT_EQ(change("P", 1, [](handle* h) { double v = 5; std::memcpy(h->record, &v, 8); }), kRestricted);
  // A change that keeps the key is no change to the children.
  EXPECT_EQ(change("P", 1, [](handle* h) { std::memcpy(h->record + 8, "uno     ", 8); }), 0);
  // CASCADE on update carries the new key; on delete removes the children.
  EXPECT_EQ(change("P", 2, [](handle* h) { double v = 6; std::memcpy(h->record, &v, 8); }), 0);
  EXPECT_EQ(rows("CASC"), (std::vector<std::string>{"20,6", "21,6", "22,3"}));
  // Deleting parent 3: CASC's child goes, SETN's child loses its key.
  EXPECT_EQ(change("P", 3), 0);
  EXPECT_EQ(rows("CASC"), (std::vector<std::string>{"20,6", "21,6"}));
  EXPECT_EQ(rows("SETN"), (std::vector<std::string>{"30,."}));
  EXPECT_EQ(rows("P"), (std::vector<std::string>{"1,uno", "6,two"}));

  // The parent cannot go while children refer to it; the report lists the referring keys.
  name_block nb{};
  std::memcpy(nb.libref, "T       ", 8);
  nb.name_length = 1;
  std::memcpy(nb.name, "P", 1);
  std::memcpy(nb.member_type, "DATA    ", 8);
  EXPECT_EQ(xddel2(nullptr, &nb, nullptr, 0, 0, -1000), kRestricted);
  // Nor can an output of its name replace it; the old member stays whole.
  handle* h = nullptr;
  // Opening the output succeeds; the refusal comes only at the close, when the new member would
  // take the old one's place.
  ASSERT_EQ(open("P", 0x2000002, &h), 0);
  EXPECT_EQ(xoclose(h, 0), kRestricted);
  qen::host::end_statement(false);
  EXPECT_EQ(rows("P"), (std::vector<std::string>{"1,uno", "6,two"}));
  ASSERT_EQ(open("P", 0x2000001, &h), 0);
  constraint_record list{};
  list.h = h;
  list.request = 16;
  ASSERT_EQ(xocset(&list), 0);
  EXPECT_EQ(list.type, 8);
  // RESTR, CASC and SETN count. The keys of NOPK and ORPHAN were refused and left no trace at the
  // parent.
  EXPECT_EQ(list.referring_count, 3);
  ASSERT_NE(list.referring, nullptr);
  EXPECT_EQ(std::string(list.referring->name, list.referring->name_length), "RESTR");
  EXPECT_EQ(list.referring->on_delete, 1);
  xoclose(h, 0);
  // Dropping the foreign keys frees the parent.
  for (const char* t : {"RESTR", "CASC", "SETN"}) {
    ASSERT_EQ(open(t, 0x18000008, &h), 0);
    constraint_record del{};
    del.h = h;
    del.request = 2;
    // Builds the names given above from the table's first letter, so RESTR yields FKR. The string
    // must outlive the xocset call, which gets a pointer into it.
    std::string name = std::string("FK") + t[0];
    del.name = name.c_str();
    del.name_length = static_cast<int16_t>(name.size());
    EXPECT_EQ(xocset(&del), 0) << t;
    xoclose(h, 0);
  }
  EXPECT_EQ(xddel2(nullptr, &nb, nullptr, 0, 0, -1000), 0);
  EXPECT_EQ(xdfxst2(nullptr, &nb), kNoMember);
}

TEST_F(Constraint, RenameKeepsForeignKeysPointingRight) {
  const std::vector<column> two = {{"ID", 1, 8}, {"PID", 1, 8}};
  create("P", two, {{1.0, cell::miss()}});
  ASSERT_EQ(constrain_named("P", 8, "PKP", {1}), 0);
  create("C", two, {{10.0, 1.0}});
  ASSERT_EQ(constrain_named("C", 16, "FK", {2}, nullptr, "P", 1, 1), 0);
  name_block nb{};
  std::memcpy(nb.libref, "T       ", 8);
  nb.name_length = 1;
  std::memcpy(nb.name, "P", 1);
  // C already exists, so the name is taken and P keeps its own.
  EXPECT_EQ(xdren2(&nb, "C", 1, -1000, nullptr), static_cast<int32_t>(0x8001F868u));
  handle* h = nullptr;
  ASSERT_EQ(open("P", 0x2000001, &h), 0);
  EXPECT_EQ(xdren2(&nb, "P2", 2, -1000, nullptr), kLockRefused);  // open: not renamed
  xoclose(h, 0);
  ASSERT_EQ(xdren2(&nb, "P2", 2, -1000, nullptr), 0);
  EXPECT_EQ(rows("P"), (std::vector<std::string>{"<no table>"}));
  // The refusal is for a key not found, and the next insert with key 1 succeeds: the child's
  // reference now leads to P2. The delete after that shows the link also holds from the parent's
  // side.
  EXPECT_EQ(insert("C", {11.0, 2.0}), kForeignKeyMissing);
  EXPECT_EQ(insert("C", {12.0, 1.0}), 0);
  EXPECT_EQ(change("P2", 1), kRestricted);
}

}  // namespace
}  // namespace dstest
