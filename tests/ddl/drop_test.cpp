// DROP from hand-built statement trees: the name flags the parser's callers set
// (generation numbers, refused names, a refused statement) and a child that is no name.
#include <stdlib.h>

#include <climits>
#include <filesystem>

#include "ddl/sqldrop.h"
#include "host/abi/m039_members.h"
#include "host/abi/m203_dataset.h"
#include "host/library/library.h"
#include "tests/ddl/ddl_support.h"

namespace {

using namespace qen::ds;

// Checks sqldrop by building a DROP statement by hand, running it against real tables in a
// temporary WORK library, and comparing the log, the status flags and what is left on disk. tabl
// makes the name nodes, drop wraps the clauses in a statement and runs it, and exists asks the
// library afterwards. The library is set up after the base fixture and undone in reverse:
// detached, its directory deleted, and only then the base TearDown, which frees the control block.
class Drop : public ddl_test::DdlTest {
 protected:
  void SetUp() override {
    DdlTest::SetUp();
    // mkdtemp writes the final name over the X characters, so the template has to be a writable
    // array and not a pointer to a literal.
    char tmpl[] = "/tmp/qendropXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    ASSERT_EQ(qen::host::assign_library("WORK", dir), 0);
  }
  void TearDown() override {
    qen::host::end_statement(false);
    qen::host::deassign_library("WORK");
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::filesystem::remove_all(dir, ec);
    DdlTest::TearDown();
  }
  // Creates a table with one 8-byte variable x and writes no rows, which is enough for a drop to
  // find. The return type must stay void because the ASSERT macros return from the function
  // without a value.
  static void make_table(const char* name) {
    open_request r{};
    // The libref field is blank padded to eight bytes, and copying exactly 8 leaves out the
    // literal's terminator.
    std::memcpy(r.libref, "WORK    ", 8);
    r.name_length = static_cast<int16_t>(std::strlen(name));
    std::memcpy(r.name, name, std::strlen(name));
    r.open_flags = kOpenCreate;
    handle* h = nullptr;
    ASSERT_EQ(xoopen(&r, &h), 0);
    var_desc d;
    xvnamei(&d);
    d.name = "x";
    d.name_length = 1;
    d.type = 1;
    d.length = 8;
    ASSERT_EQ(xvputt(h, 1, &d), 0);
    ASSERT_EQ(xoclose(h, 0), 0);
  }
  static bool exists(const char* name) {
    name_block b{};
    std::memcpy(b.libref, "WORK    ", 8);
    b.name_length = static_cast<int16_t>(std::strlen(name));
    std::memcpy(b.name, name, std::strlen(name));
    std::memcpy(b.member_type, "DATA    ", 8);
    return xdfxst2(nullptr, &b) == 0;
  }
  // Builds a table name the way the parser would hand it over. The libref stays blank, yet the
  // messages are expected to say WORK.A, so these tests also rely on a one-level name resolving to
  // WORK. The member name is copied without a terminator, its length being carried in
  // member_length.
  sql_node* tabl(const char* name, uint32_t flags = 0, int32_t generation = 0) {
    sql_node* t = sqlaloc(gcb, NK_TABL);
    leaf_tabl* p = as_tabl(t);
    std::memset(p->libref, ' ', 8);
    p->member_length = static_cast<int16_t>(std::strlen(name));
    std::memcpy(p->member, name, std::strlen(name));
    p->generation = generation;
    t->flags = flags;
    return t;
  }
  int32_t drop(std::vector<sql_node*> clauses) {
    gcb->current_stmt = node(NK_SDRP, std::move(clauses));
    // Cleared for each statement, so the flags a test reads afterwards come from this drop alone.
    gcb->status_flags = 0;
    return sqldrop(gcb);
  }
  bool has_message(const char* text) const { return joined().find(text) != std::string::npos; }
  std::string dir;
};

// Each row pairs a name's flags and generation with the message, the status and the fate of its
// table. A refusal still returns 0 from sqldrop; it shows only in status_flags, as SQ_NOTE for B
// and SQ_ERROR for C. Generation 0 with NF_GENERATION set, as for D, must act like a plain drop.
TEST_F(Drop, GenerationsAndRefusedNames) {
  for (const char* t : {"A", "B", "C", "D"}) make_table(t);
  struct {
    sql_node* name;
    const char* message;
    uint32_t status;
    bool gone;
    const char* table;
  } cases[] = {
      {tabl("A", NF_GENERATION, -1001), "All generations of table WORK.A have been dropped.", 0, true, "A"},
      {tabl("B", NF_GENERATION, INT_MIN), "An index cannot be dropped from a generation of WORK.B.", SQ_NOTE, false, "B"},
      {tabl("C", NF_NAME_REFUSED), "Members of this kind cannot be dropped: WORK.C.", SQ_ERROR, false, "C"},
      {tabl("D", NF_GENERATION, 0), "Table WORK.D has been dropped.", 0, true, "D"},
  };
  for (const auto& c : cases) {
    log.clear();
    EXPECT_EQ(drop({node(NK_DTBL, {c.name})}), 0);
    EXPECT_TRUE(has_message(c.message)) << joined();
    // Compares the whole word and not one bit, so an unexpected extra flag fails the case too.
    EXPECT_EQ(gcb->status_flags, c.status) << c.table;
    EXPECT_EQ(exists(c.table), !c.gone) << c.table;
  }
}

// The refused name comes first on purpose: A can only disappear if the loop over the names goes on
// after an error.
TEST_F(Drop, ReadOnlyNameIsRefusedAndTheOthersAreDropped) {
  make_table("A");
  EXPECT_EQ(drop({node(NK_DTBL, {tabl("TABLES", NF_TARGET_REFUSED), tabl("A")})}), 0);
  EXPECT_TRUE(has_message("ERROR: TABLES cannot be dropped: it is a read-only name.")) << joined();
  EXPECT_TRUE(has_message("Table WORK.A has been dropped.")) << joined();
  EXPECT_FALSE(exists("A"));
  EXPECT_EQ(gcb->status_flags, static_cast<uint32_t>(SQ_ERROR));
}

// Inside the front end's statement bracket a failed name fails the statement, whose
// changes are then rolled back: the names reported dropped must stay dropped.
TEST_F(Drop, ReportedDeletionsOutliveTheFailedStatement) {
  // The tables are made once for both cases, so the cases depend on their order: the first drops A
  // and must leave B and C for the second.
  for (const char* t : {"A", "B", "C"}) make_table(t);
  struct {
    std::vector<const char*> names;
    std::vector<const char*> gone, kept;
  } cases[] = {
      {{"NOSUCH", "A"}, {"A"}, {"B", "C"}},
      {{"B", "NOSUCH", "C"}, {"B", "C"}, {}},
  };
  for (const auto& c : cases) {
    log.clear();
    ASSERT_EQ(xostmt(1), 0);
    // The test plays the front end here: it opens the bracket with xostmt and must also set this
    // field itself to tell sqldrop that it runs inside one.
    gcb->stmt_bracket = 1;
    std::vector<sql_node*> names;
    for (const char* n : c.names) names.push_back(tabl(n));
    EXPECT_EQ(drop({node(NK_DTBL, names)}), 0);
    EXPECT_TRUE(has_message("ERROR: Table WORK.NOSUCH does not exist.")) << joined();
    EXPECT_EQ(gcb->status_flags & SQ_ERROR, SQ_ERROR);
    gcb->stmt_bracket = 0;
    ASSERT_EQ(xostmt(3), 0);  // the failed statement is rolled back
    // Checked after the rollback, because a deletion that was merely pending would have been
    // undone by now and the table would be back.
    for (const char* n : c.gone) {
      EXPECT_TRUE(has_message((std::string("Table WORK.") + n + " has been dropped.").c_str())) << joined();
      EXPECT_FALSE(exists(n)) << n;
    }
    for (const char* n : c.kept) EXPECT_TRUE(exists(n)) << n;
  }
}

// A name_leaf among the table names must be reported without undoing the drop of A before it. B is
// a table, so the view clause has to leave it alone and the later table clause can still remove
// it.
TEST_F(Drop, ClausesInOrderAndANodeThatIsNoName) {
  make_table("A");
  make_table("B");
  EXPECT_EQ(drop({node(NK_DTBL, {tabl("A"), name_leaf("x")}), node(NK_DVEW, {tabl("B")}), node(NK_DTBL, {tabl("B")})}), 0);
  std::string all = joined();
  EXPECT_NE(all.find("drop expects TABL."), std::string::npos) << all;
  size_t view = all.find("View WORK.B has not been dropped.");
  size_t table = all.find("Table WORK.B has been dropped.");
  // Both positions must be real before they are compared, since npos is the largest size_t and
  // would make the order check meaningless.
  ASSERT_NE(view, std::string::npos) << all;
  ASSERT_NE(table, std::string::npos) << all;
  EXPECT_LT(view, table);
  EXPECT_FALSE(exists("A"));
  EXPECT_FALSE(exists("B"));
  EXPECT_EQ(gcb->status_flags & SQ_ERROR, SQ_ERROR);
}

}  // namespace
