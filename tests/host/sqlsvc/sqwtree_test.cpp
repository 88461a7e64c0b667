// Serialised trees: round trips of every leaf payload, flags, tags and wide nodes, and a
// reader that fails cleanly on truncated and damaged bodies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/kernel/kernel.h"
#include "host/sqlsvc/sqlsvc.h"
#include "host/sqlsvc/sqwtree.h"
#include "tests/host/sqlsvc/tree_builders.h"

namespace {

using namespace tb;
namespace svc = qen::host::sqlsvc;

// Texts of a private leaf are its own (malloc'd), as free_clone expects.
const char* dup(const std::string& s) {
  auto* c = static_cast<char*>(std::malloc(s.size() + 1));
  std::memcpy(c, s.c_str(), s.size() + 1);
  return c;
}

// A null text gives an empty string whatever the length says, so a null text and a zero-length one
// compare equal.
std::string str(const char* t, int64_t n) { return t ? std::string(t, static_cast<size_t>(n)) : std::string(); }

// Structural equality, payloads by kind (pointers to run-time records are not kept).
void expect_same(const node* a, const node* b, const std::string& path = "root") {
  // The path names the failing node by child index: root/13/0 is the name under the NK_ILVW node
  // of sample(). An ASSERT leaves just this call, so the caller goes on with the next sibling.
  SCOPED_TRACE(path);
  ASSERT_EQ(a == nullptr, b == nullptr);
  // After the assert both are null or neither is, so testing a alone also covers a pair of
  // matching empty slots.
  if (!a) return;
  ASSERT_EQ(a->kind, b->kind);
  EXPECT_EQ(a->type, b->type);
  // The mask is applied to a alone: bit 0x80 must be gone from b, and a copy that still carried it
  // would fail here.
  EXPECT_EQ(a->flags & ~0x80u, b->flags);
  EXPECT_EQ(a->flags2, b->flags2);
  EXPECT_EQ(std::memcmp(&a->tags, &b->tags, 32), 0);
  switch (a->kind) {
    case NK_LITN:
      // Bits are compared rather than doubles, because missing values are NaNs and a NaN is
      // unequal even to itself.
      EXPECT_EQ(std::memcmp(&as_litn(a)->value, &as_litn(b)->value, 8), 0);
      EXPECT_EQ(as_litn(a)->datetime, as_litn(b)->datetime);
      break;
    case NK_LITC: case NK_LABL: case NK_EXTQ: case NK_CMSG:
      EXPECT_EQ(str(as_text(a)->text, as_text(a)->length), str(as_text(b)->text, as_text(b)->length));
      break;
    case NK_NAME: case NK_FNAM: case NK_ANAM: case NK_FUNC:
      EXPECT_EQ(str(as_name(a)->name, as_name(a)->length), str(as_name(b)->name, as_name(b)->length));
      EXPECT_EQ(as_name(a)->number, as_name(b)->number);
      break;
    case NK_SYM:
      EXPECT_EQ(as_sym(a)->offset, as_sym(b)->offset);
      EXPECT_EQ(as_sym(a)->row, as_sym(b)->row);
      EXPECT_EQ(as_sym(a)->length, as_sym(b)->length);
      EXPECT_EQ(as_sym(a)->type_code, as_sym(b)->type_code);
      // The symbol pointer belongs to the tree that was written, so the copy must hold null here
      // while the offset, row, length and type code survive.
      EXPECT_EQ(as_sym(b)->symbol, nullptr);
      break;
    case NK_SUBP:
      EXPECT_EQ(as_subp(a)->column, as_subp(b)->column);
      break;
    case NK_TABL: {
      const leaf_tabl *x = as_tabl(a), *y = as_tabl(b);
      EXPECT_EQ(str(x->libref, 8), str(y->libref, 8));
      EXPECT_EQ(str(x->member, x->member_length), str(y->member, y->member_length));
      EXPECT_EQ(str(x->options, x->options_length), str(y->options, y->options_length));
      EXPECT_EQ(str(x->physical, x->physical_length), str(y->physical, y->physical_length));
      // Presence is asserted first; if one side had lost its block, the memcmp below would read
      // through a null pointer.
      ASSERT_EQ(x->passwords == nullptr, y->passwords == nullptr);
      if (x->passwords) {
        EXPECT_EQ(std::memcmp(x->passwords, y->passwords, 36), 0);
      }
      EXPECT_EQ(x->generation, y->generation);
      break;
    }
    case NK_SOBT:
      EXPECT_EQ(str(as_sobt(a)->name, as_sobt(a)->length), str(as_sobt(b)->name, as_sobt(b)->length));
      EXPECT_EQ(str(as_sobt(a)->alias, as_sobt(a)->alias_length), str(as_sobt(b)->alias, as_sobt(b)->alias_length));
      EXPECT_EQ(as_sobt(a)->dictionary, as_sobt(b)->dictionary);
      break;
    case NK_JTAG:
      EXPECT_EQ(as_jtag(a)->code, as_jtag(b)->code);
      break;
    case NK_FMT:
      EXPECT_EQ(std::memcmp(&as_fmt(a)->spec, &as_fmt(b)->spec, sizeof(format_spec)), 0);
      break;
    case NK_EXTL:
      EXPECT_EQ(str(as_extl(a)->query, as_extl(a)->query_length), str(as_extl(b)->query, as_extl(b)->query_length));
      EXPECT_EQ(str(as_extl(a)->alias, as_extl(a)->alias_length), str(as_extl(b)->alias, as_extl(b)->alias_length));
      break;
    case NK_ILVW:
      // The identity record hangs off the node itself, not off a child, so the walk over the
      // children would not notice its loss.
      ASSERT_NE(b->extra, nullptr);
      EXPECT_EQ(std::memcmp(a->extra, b->extra, sizeof(table_ident)), 0);
      break;
    default:
      break;
  }
  if (is_leaf(a)) return;
  // The loop runs to a's count and indexes b with the same i, so the counts must agree first.
  // Empty slots count too, which is how a lost trailing slot shows up.
  ASSERT_EQ(svc::nchildren(a), svc::nchildren(b));
  for (int32_t i = 0; i < svc::nchildren(a); ++i)
    expect_same(svc::child_at(a, i), svc::child_at(b, i), path + "/" + std::to_string(i));
}

// A tree with one leaf of every payload kind, wide lists, empty slots and marks.
node* sample() {
  // A special missing value instead of a plain number makes the round trip keep the code byte
  // inside the NaN.
  node* litn = num(missing(0xFD));
  as_litn(litn)->datetime = LITN_DATE;
  node* sym = svc::new_node(nullptr, NK_SYM);
  *as_sym(sym) = leaf_sym{nullptr, 16, 2, 8, 1, 0, 0x2};
  node* subp = svc::new_node(nullptr, NK_SUBP);
  as_subp(subp)->column = 3;
  node* tabl = svc::new_node(nullptr, NK_TABL);
  {
    // The libref and member are arrays inside the leaf, while options and physical are heap texts
    // that the leaf owns. Lengths are set by hand and must match the texts: keep=name has 9
    // characters, the quoted path 15 with its quotes.
    leaf_tabl* t = as_tabl(tabl);
    std::memcpy(t->libref, "WORK    ", 8);
    std::memcpy(t->member, "CLASS", 5);
    t->member_length = 5;
    t->options = dup("keep=name");
    t->options_length = 9;
    t->physical = dup("'/data/class.x'");
    t->physical_length = 15;
    // calloc zeroes the entries left unset, so expect_same can compare the block as raw bytes.
    t->passwords = static_cast<open_attributes*>(std::calloc(1, sizeof(open_attributes)));
    t->passwords->entry[1].kind = 3;
    std::memcpy(t->passwords->entry[1].value, "XXXXXXXX", 8);
    t->generation = 4;
  }
  node* sobt = svc::new_node(nullptr, NK_SOBT);
  std::memcpy(as_sobt(sobt)->name, "TABLES", 6);
  as_sobt(sobt)->length = 6;
  as_sobt(sobt)->dictionary = 7;
  as_sobt(sobt)->alias = dup("T");
  as_sobt(sobt)->alias_length = 1;
  node* extl = svc::new_node(nullptr, NK_EXTL);
  as_extl(extl)->dbms = dup("ODBC");
  as_extl(extl)->dbms_length = 4;
  as_extl(extl)->query = dup("select * from t");
  as_extl(extl)->query_length = 15;
  std::memcpy(as_extl(extl)->alias, "Q", 1);
  as_extl(extl)->alias_length = 1;
  node* jtag = svc::new_node(nullptr, NK_JTAG);
  as_jtag(jtag)->code = JT_LEFT + JT_NATURAL;
  node* fmt = svc::new_node(nullptr, NK_FMT);
  std::memcpy(as_fmt(fmt)->spec.name, "DATE", 4);
  as_fmt(fmt)->spec.name_length = 4;
  as_fmt(fmt)->spec.width = 9;
  node* ilvw = op(NK_ILVW, {name("A")});
  // Zeroed as well, since the whole record goes through memcmp. After the assignment to extra it
  // belongs to the node, and the test keeps no pointer to free.
  auto* ident = static_cast<table_ident*>(std::calloc(1, sizeof(table_ident)));
  std::memcpy(ident->alias, "V1", 2);
  ident->alias_length = 2;
  ilvw->extra = ident;
  node* wide = svc::new_node(nullptr, NK_SET);
  // Slots 3, 10, 17, 24 and 31 stay empty, which leaves 28 number leaves in 33 slots, the last
  // slot being a filled one.
  for (int i = 0; i < 33; ++i) svc::set_child(nullptr, wide, i, i % 7 == 3 ? nullptr : num(i));
  // These 16 children take slots 0 to 15, and the code below reaches the NK_NAME leaf by its index
  // 4, so a new child belongs at the end. The 300-character text has a length too big for one
  // byte, and the label has no text at all.
  node* root = op(NK_SSEL, {litn, text("short"), text(std::string(300, 'x')), text("", NK_LABL),
                            name("COL", NK_NAME), name("SUBSTR", NK_FNAM), sym, subp, tabl, sobt,
                            jtag, fmt, svc::new_node(nullptr, NK_STAR), ilvw, wide, extl});
  root->flags = 0x80000 | 0x80;  // the view-association flag is not kept
  root->flags2 = 0x1000000;
  // A negative type here and a negative name number below show whether signed fields keep their
  // sign.
  root->type = -8;
  as_name(svc::child_at(root, 4))->number = -12;
  // Slot 16 is skipped and 17 and 18 are set to null, so the count becomes 19 although the last
  // real child sits in slot 15.
  svc::set_child(nullptr, root, 17, nullptr);  // an empty slot in the middle and at the end
  svc::set_child(nullptr, root, 18, nullptr);
  for (int n : {1, 9, 200}) {
    // Tag n is bit (n - 1) % 32 of word (n - 1) / 32: tag 1 is bit 0 and tag 9 bit 8 of word 0,
    // tag 200 is bit 7 of word 6.
    auto* w = root->tags.w;
    w[(n - 1) / 32] |= 1u << ((n - 1) % 32);
  }
  return root;
}

std::vector<uint8_t> bytes_of(const node* t) {
  std::vector<uint8_t> b;
  // EXPECT is used because ASSERT returns without a value and does not compile in a function that
  // has a result. The bytes begin with the 4-byte body length, so callers skip four before
  // reading.
  EXPECT_EQ(svc::serialise_tree(t, &b), 0);
  return b;
}

class SerialisedTree : public ::testing::Test {
 protected:
  void SetUp() override { qen::host::start(); }
};

TEST_F(SerialisedTree, RoundTripThroughTheServices) {
  node* t = sample();
  qen::host_pool* pool = qen::host::pool_create(0, 1024, 0);
  qen::sqlsvc::tree_piece* first = nullptr;
  ASSERT_EQ(sqwtput(t, pool, &first), 0);
  std::vector<uint8_t> all;
  for (auto* p = first; p; p = p->next) all.insert(all.end(), p->bytes, p->bytes + p->length);
  // 14 bytes are the length word and two 5-byte markers; anything shorter would make the
  // comparisons below overlap or run outside the buffer.
  ASSERT_GT(all.size(), 14u);
  uint32_t body;
  std::memcpy(&body, all.data(), 4);
  // The length word does not count itself: a stream of 104 bytes announces a body of 100.
  ASSERT_EQ(body, all.size() - 4);
  // The body opens and closes with the same 5-byte marker.
  EXPECT_EQ(std::memcmp(all.data() + 4, all.data() + all.size() - 5, 5), 0);

  // sqwtget fills a root that the caller has made, while read_tree_clone returns a tree of its
  // own. They are released differently too: this root by sqlfret, a clone by drop.
  sql_node* root = sqlaloc(nullptr, 0);
  ASSERT_EQ(sqwtget(nullptr, all.data() + 4, static_cast<int32_t>(body), root), 0);
  expect_same(t, root);
  // expect_same would also pass if both sides had too few slots, so the 19 with its trailing empty
  // slots is pinned here.
  EXPECT_EQ(svc::nchildren(root), 19);
  sqlfret(nullptr, &root);
  qen::host::pool_delete(pool);
  drop(t);
}

TEST_F(SerialisedTree, LargeTreesComeInSeveralPieces) {
  node* set = svc::new_node(nullptr, NK_SET);
  for (int i = 0; i < 4000; ++i) svc::set_child(nullptr, set, i, num(i));
  qen::host_pool* pool = qen::host::pool_create(0, 1024, 0);
  qen::sqlsvc::tree_piece* first = nullptr;
  ASSERT_EQ(sqwtput(set, pool, &first), 0);
  int pieces = 0;
  std::vector<uint8_t> all;
  for (auto* p = first; p; p = p->next, ++pieces) all.insert(all.end(), p->bytes, p->bytes + p->length);
  EXPECT_GT(pieces, 1);
  // Joined in list order, the pieces equal the output of serialise_tree, so a piece boundary adds
  // no bytes and the length word occurs once, at the front.
  EXPECT_EQ(all, bytes_of(set));
  sql_node* root = sqlaloc(nullptr, 0);
  ASSERT_EQ(sqwtget(nullptr, all.data() + 4, static_cast<int32_t>(all.size() - 4), root), 0);
  expect_same(set, root);
  sqlfret(nullptr, &root);
  qen::host::pool_delete(pool);
  drop(set);
}

TEST_F(SerialisedTree, PrivateCopyRoundTripAndStableBytes) {
  node* t = sample();
  const std::vector<uint8_t> b = bytes_of(t);
  int32_t rc = 0;
  // The reader wants the body alone, hence the step over the length word and the size less four.
  node* back = svc::read_tree_clone(b.data() + 4, static_cast<int32_t>(b.size() - 4), &rc);
  ASSERT_EQ(rc, 0);
  ASSERT_NE(back, nullptr);
  expect_same(t, back);
  // Writing the rebuilt tree again gives the same bytes.
  EXPECT_EQ(bytes_of(back), b);
  drop(back);
  drop(t);
}

TEST_F(SerialisedTree, TruncatedBodiesFailCleanly) {
  node* t = sample();
  const std::vector<uint8_t> b = bytes_of(t);
  const int32_t body = static_cast<int32_t>(b.size() - 4);
  // Each proper prefix is tried, from no bytes to one byte short of the whole, so the cut falls
  // inside every field once.
  for (int32_t len = 0; len < body; ++len) {
    SCOPED_TRACE(len);
    // The prefix is copied into a vector of its own, so a read past len leaves that vector instead
    // of quietly finding the rest of the intact body.
    std::vector<uint8_t> cut(b.begin() + 4, b.begin() + 4 + len);
    int32_t rc = 0;
    EXPECT_EQ(svc::read_tree_clone(cut.data(), len, &rc), nullptr);
    EXPECT_LT(rc, 0);
    sql_node* root = sqlaloc(nullptr, 0);
    EXPECT_LT(sqwtget(nullptr, cut.data(), len, root), 0);
    // A failed read must leave no half-built children on the caller's root, which still has to be
    // freed.
    EXPECT_EQ(root->count, 0);
    sqlfret(nullptr, &root);
  }
  drop(t);
}

TEST_F(SerialisedTree, DamagedBytesNeverCrash) {
  node* t = sample();
  const std::vector<uint8_t> b = bytes_of(t);
  const int32_t body = static_cast<int32_t>(b.size() - 4);
  // Every byte replaced by a few values that make lengths and counts lie.
  for (int32_t at = 0; at < body; ++at) {
    // The flipped low bit differs from the original at each position; the three fixed values may
    // equal it, and then the body is intact and reads back.
    for (uint8_t v : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x7F}, static_cast<uint8_t>(b[4 + at] ^ 0x01)}) {
      std::vector<uint8_t> bad(b.begin() + 4, b.end());
      bad[at] = v;
      int32_t rc = 0;
      node* back = svc::read_tree_clone(bad.data(), body, &rc);
      // Both outcomes are allowed, since a changed letter in a text still makes a valid tree. What
      // must hold is that a null result comes with a negative code.
      if (back) drop(back);
      else EXPECT_LT(rc, 0);
    }
  }
  drop(t);
}

TEST_F(SerialisedTree, LyingHeadersAreRefused) {
  struct row {
    const char* what;
    std::vector<uint8_t> body;
  };
  // Wraps the given bytes in a correct start marker, format number 1 as a little-endian 32-bit
  // value, and end marker, so that a refusal comes from the bytes between them. These start with
  // the node count.
  auto with = [](std::initializer_list<uint8_t> head) {
    std::vector<uint8_t> v{'Q', 'V', 'T', 'R', 'E', 1, 0, 0, 0};
    v.insert(v.end(), head);
    v.insert(v.end(), {'Q', 'V', 'T', 'R', 'E'});
    return v;
  };
  const row rows[] = {
      {"empty", {}},
      {"wrong marker", {'X', 'V', 'T', 'R', 'E', 1, 0, 0, 0, 1, 0, 0, 0, 0, 'X', 'V', 'T', 'R', 'E'}},
      {"wrong format", {'Q', 'V', 'T', 'R', 'E', 9, 0, 0, 0, 1, 0, 0, 0, 0, 'Q', 'V', 'T', 'R', 'E'}},
      {"no nodes", with({0, 0, 0, 0, 1, 2, 0})},
      {"huge node count", with({0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 0})},
      {"unknown kind", with({1, 0, 0, 0, 1, 0x39, 0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
      {"child count past the end",
       with({1, 0, 0, 0, 1, 0xDD, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x0F})},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    int32_t rc = 0;
    EXPECT_EQ(svc::read_tree_clone(r.body.data(), static_cast<int32_t>(r.body.size()), &rc), nullptr);
    EXPECT_LT(rc, 0);
  }
  // A text leaf whose length claims more than the body holds.
  node* t = text("abcdef");
  std::vector<uint8_t> b = bytes_of(t);
  drop(t);
  // The tree is one leaf, so its text is the last thing before the end marker. Counting back from
  // the end, 5 marker bytes, 6 text bytes and 4 length bytes put the length at size - 15.
  const size_t len_at = b.size() - 5 - 6 - 4;  // the i32 text length before the text
  const uint32_t lie = 5000;
  std::memcpy(b.data() + len_at, &lie, 4);
  int32_t rc = 0;
  EXPECT_EQ(svc::read_tree_clone(b.data() + 4, static_cast<int32_t>(b.size() - 4), &rc), nullptr);
  EXPECT_EQ(rc, qen::sqlsvc::kTreeDamaged);
}

// Nodes whose fixed slots must hold a table leaf or an operand list: a body that breaks
// the rule is damaged, wherever the node sits, and the node as it is made reads back.
TEST_F(SerialisedTree, FixedSlotsHoldWhatTheirKindReads) {
  // Each call makes a new leaf, because a tree owns its nodes and drop frees them; one leaf shared
  // by two rows would be freed twice.
  auto tabl = [] {
    node* t = svc::new_node(nullptr, NK_TABL);
    std::memcpy(as_tabl(t)->libref, "WORK    ", 8);
    std::memcpy(as_tabl(t)->member, "E", 1);
    as_tabl(t)->member_length = 1;
    return t;
  };
  auto sobt = [] {
    node* t = svc::new_node(nullptr, NK_SOBT);
    std::memcpy(as_sobt(t)->name, "TABLES", 6);
    as_sobt(t)->length = 6;
    return t;
  };
  auto query = [&] { return op(NK_SLCT, {op(NK_OBJ, {name("ID")}), tabl()}); };
  struct row {
    const char* what;
    node* tree;
    bool reads;
  };
  // Slot 1 must hold a table leaf under NK_SRC and a dictionary leaf under NK_SOB; slot 0 of
  // NK_ALIA takes either. Set operators and joins want an NK_FROM list in slot 1: two operands
  // read back, one is refused, and a join also takes three. NK_VDOT needs its second child. The
  // last row buries a bad scan three levels down, to show that the check is not limited to the
  // root.
  const row rows[] = {
      {"scan of a table", op(NK_SRC, {nullptr, tabl()}), true},
      {"scan of a table with a WHERE", op(NK_SRC, {nullptr, tabl(), op(NK_CEQ, {name("ID"), num(1)})}), true},
      {"scan over a query step", op(NK_SRC, {nullptr, query()}), false},
      {"scan over a sort", op(NK_SRC, {nullptr, op(NK_SORT, {nullptr, query()})}), false},
      {"scan of a name", op(NK_SRC, {nullptr, name("E")}), false},
      {"scan with an empty table slot", op(NK_SRC, {nullptr, nullptr}), false},
      {"scan without a table slot", op(NK_SRC, {op(NK_OBJ, {})}), false},
      {"dictionary step of a dictionary table", op(NK_SOB, {nullptr, sobt()}), true},
      {"dictionary step of a table", op(NK_SOB, {nullptr, tabl()}), false},
      {"alias of a table", op(NK_ALIA, {tabl(), name("X")}), true},
      {"alias of a dictionary table", op(NK_ALIA, {sobt(), name("X")}), true},
      {"alias of a name", op(NK_ALIA, {name("E"), name("X")}), false},
      {"alias of a query", op(NK_ALIA, {query(), name("X")}), false},
      {"union of two queries", op(NK_UNIO, {nullptr, op(NK_FROM, {query(), query()})}), true},
      {"outer union with CORRESPONDING", op(NK_OTRU, {nullptr, op(NK_FROM, {query(), query()}), nullptr,
                                                      svc::new_node(nullptr, NK_BYNM)}), true},
      {"union of one query", op(NK_UNIO, {nullptr, op(NK_FROM, {query()})}), false},
      {"intersect with an empty operand", op(NK_NSCT, {nullptr, op(NK_FROM, {query(), nullptr})}), false},
      {"except over a bare query", op(NK_XCPT, {nullptr, query()}), false},
      {"union without operands", op(NK_UALL, {}), false},
      {"join of two tables", op(NK_JOIN, {nullptr, op(NK_FROM, {tabl(), tabl()})}), true},
      {"flattened join of three", op(NK_JOIN, {nullptr, op(NK_FROM, {tabl(), tabl(), tabl()})}), true},
      {"outer join of one table", op(NK_OTRJ, {nullptr, op(NK_FROM, {tabl()})}), false},
      {"join without sources", op(NK_JOIN, {nullptr, nullptr, op(NK_CEQ, {name("A"), name("B")})}), false},
      {"qualified name", op(NK_VDOT, {name("E"), name("ID")}), true},
      {"qualified star", op(NK_VDOT, {name("E"), svc::new_node(nullptr, NK_STAR)}), true},
      {"qualifier without a column", op(NK_VDOT, {name("E")}), false},
      {"bad scan deep in a view",
       op(NK_VIEW, {nullptr, op(NK_SLCT, {op(NK_OBJ, {name("ID")}), op(NK_SRC, {nullptr, query()})})}), false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // The writer accepts the broken trees as well, since bytes_of expects success for each row;
    // the rule is enforced on reading.
    const std::vector<uint8_t> b = bytes_of(r.tree);
    const int32_t body = static_cast<int32_t>(b.size() - 4);
    int32_t rc = 0;
    node* back = svc::read_tree_clone(b.data() + 4, body, &rc);
    sql_node* root = sqlaloc(nullptr, 0);
    const int32_t got = sqwtget(nullptr, b.data() + 4, body, root);
    if (r.reads) {
      EXPECT_EQ(rc, 0);
      ASSERT_NE(back, nullptr);
      expect_same(r.tree, back);
      EXPECT_EQ(got, 0);
      drop(back);
    } else {
      EXPECT_EQ(back, nullptr);
      // The exact code is checked for both readers, because a bare negative result could come from
      // an unrelated failure.
      EXPECT_EQ(rc, qen::sqlsvc::kTreeDamaged);
      EXPECT_EQ(got, qen::sqlsvc::kTreeDamaged);
      EXPECT_EQ(root->count, 0);
    }
    sqlfret(nullptr, &root);
    // The rows were all built before the loop, so each tree is released at the end of its own
    // turn.
    drop(r.tree);
  }
}

TEST_F(SerialisedTree, DeepTreesUseNoMachineStack) {
  node* t = num(1);
  // A single chain of 9000 operators above one leaf, so any reader or writer that recursed per
  // level would go 9000 calls deep.
  for (int i = 0; i < 9000; ++i) t = op(NK_ANEG, {t});
  const std::vector<uint8_t> b = bytes_of(t);
  int32_t rc = 0;
  node* back = svc::read_tree_clone(b.data() + 4, static_cast<int32_t>(b.size() - 4), &rc);
  ASSERT_EQ(rc, 0);
  // Compared as bytes because expect_same calls itself for each level and would use the very stack
  // this test avoids.
  EXPECT_EQ(bytes_of(back), b);
  drop(back);
  // Past the depth the reader accepts, the writer refuses rather than writing it.
  for (int i = 0; i < 2000; ++i) t = op(NK_ANEG, {t});
  std::vector<uint8_t> none;
  // Called directly, as bytes_of expects success. The chain is now 11000 operators deep, so the
  // accepted depth lies somewhere between 9000 and that.
  EXPECT_LT(svc::serialise_tree(t, &none), 0);
  drop(t);
}

}  // namespace
