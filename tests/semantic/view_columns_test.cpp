// Views in FROM: the column list an inline view gets from its query (own names, written
// column names, generated names, too many or too few written names, a view over a
// stored view), the lookup of a written column from outside, the tree of view names
// and the message substitution that names a view.
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "host/abi/m000_kernel.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m477_sqx.h"
#include "semantic/rslv_later.h"
#include "semantic/sqlrslv.h"
#include "semantic/vwtree.h"
#include "tests/semantic/tree_support.h"

namespace {

using tree_test::TreeTest;

// These tests replace host and driver routines through hook, run the view code on hand-built trees
// and check what it leaves there. The column tests build an inline view, pass it to rslv_view and
// read the column list now in child 0, together with the query items, which may have been named or
// wrapped in place. The later tests enter view names into a pooled tree and check the block passed
// on for message substitution. The replacements get no fixture pointer, so they record through
// global pointers that must point at a live vector before the tested code runs.
constexpr uint32_t kWritten = 0x40000;

// Copies the node's bytes only, so whatever pointers they contain are shared between source and
// copy.
void on_sqlcopo(const sql_node* source, sql_node* target) { std::memcpy(target, source, sizeof(sql_node)); }
sql_node* on_sqwget(sql_node* node, int32_t i) { return node_child(node, i); }

// Messages with their arguments, as far as the tests read them.
struct message {
  // Zero stands for a qualified name printed through on_sqlplm, which has no message number of its
  // own.
  int32_t number;
  std::vector<int32_t> ints;
  std::string text;
};
// Points at the running fixture's vector; SetUp sets it and TearDown clears it.
std::vector<message>* g_messages = nullptr;

// A va_list does not tell what it holds, so the number decides what is read: two integers for 376,
// a length followed by text for 406. Other messages are recorded by number alone, with their
// arguments left unread.
int32_t on_xpmlog(int32_t number, va_list args) {
  message m{number, {}, {}};
  if (number == 376) {
    m.ints.push_back(va_arg(args, int32_t));
    m.ints.push_back(va_arg(args, int32_t));
  } else if (number == 406) {
    int32_t length = va_arg(args, int32_t);
    const char* text = va_arg(args, const char*);
    // The text is taken by its length, so it need not end in a zero.
    m.text.assign(text, static_cast<size_t>(length));
  }
  g_messages->push_back(m);
  return 0;
}
int32_t on_xpm(int32_t number, va_list) {
  g_messages->push_back({number, {}, {}});
  return 0;
}
void on_sqlplm(SQLGCB*, const char* libref, int32_t length, const char* member, const char*, int32_t) {
  // The libref is always eight characters with its blanks and the member goes by length, so LIB2
  // and sales are recorded as "LIB2    .sales".
  g_messages->push_back({0, {}, std::string(libref, 8) + "." + std::string(member, static_cast<size_t>(length))});
}

class ViewColumnsTest : public TreeTest {
 protected:
  void SetUp() override {
    // The base fixture goes first because the lines after it use the hooks and gcb that it sets
    // up.
    TreeTest::SetUp();
    g_messages = &messages;
    hook(477, 25, reinterpret_cast<void*>(&on_sqlcopo));
    hook(477, 50, reinterpret_cast<void*>(&on_sqwget));
    hook(30, xpmlog_slot, reinterpret_cast<void*>(&on_xpmlog));
    scope.gcb = gcb;
  }
  void TearDown() override {
    // Cleared before the vector goes away with the fixture, so that no replacement can write to a
    // dead one.
    g_messages = nullptr;
    TreeTest::TearDown();
  }

  // An inline view over a SELECT of `items` from table leaf `source`, with the column
  // names written after its alias when `written` is not empty.
  sql_node* ilvw(std::vector<sql_node*> items, std::vector<const char*> written = {},
                 sql_node* source = nullptr) {
    sql_node* query = node(NK_SLCT, {node(NK_OBJ, items), source != nullptr ? source : node(NK_TABL)});
    // Child 0 is left null for the column list that rslv_view makes; the query is child 1 and the
    // written names go into child 4.
    sql_node* v = node(NK_ILVW, {nullptr, query, nullptr, nullptr});
    if (!written.empty()) {
      sql_node* names = node(NK_OBJ);
      // Index -1 appends, so the names keep the order in which they were written.
      for (const char* w : written) sqlset(gcb, names, -1, name_leaf(NK_NAME, w));
      sqlset(gcb, v, 4, names);
    }
    return v;
  }
  // The name is child 0 and the value child 1. The value may be null, as for a column of a stored
  // view.
  sql_node* asgn(sql_node* name, sql_node* value) {
    sql_node* a = node(NK_ASGN, {name});
    sqlset(gcb, a, 1, value);
    return a;
  }
  sql_node* sum(sql_node* left, sql_node* right) { return node(NK_AADD, {left, right}); }
  // Gives an empty string for null or for a node that is not a leaf, so a wrong node shows up as a
  // text mismatch instead of having its payload misread.
  static std::string text_of(const sql_node* n) {
    return n != nullptr && is_leaf(n) ? std::string(as_name(n)->name, static_cast<size_t>(as_name(n)->length)) : "";
  }
  static sql_node* columns(sql_node* v) { return node_child(v, 0); }
  // Valid only while child 1 of the view is the SELECT itself, as ilvw builds it; under a SORT the
  // items lie one level deeper.
  static sql_node* items(sql_node* v) { return node_child(node_child(v, 1), 0); }

  std::vector<message> messages;
  rslv_scope scope{};
};

TEST_F(ViewColumnsTest, ColumnsTakeTheItemsNames) {
  ds_ref* one = table(1);
  sql_node* a = column("a", 1, one);
  sql_node* plain = name_leaf(NK_NAME, "b");
  // The alias number 5 is chosen so that the test can see it carried over to the column.
  sql_node* named = asgn(name_leaf(NK_ANAM, "k", 5), sum(column("a", 1, one), litn(1)));
  sql_node* expression = sum(column("a", 1, one), litn(2));
  sql_node* v = ilvw({plain, a, named, expression});
  rslv_view(&scope, v);

  sql_node* list = columns(v);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->kind, NK_OBJ);
  ASSERT_EQ(list->count, 4);
  // A NAME answers as an alias name; a SYM stays the column; a named item gives its name.
  EXPECT_EQ(sqwget(list, 0)->kind, NK_ANAM);
  EXPECT_EQ(text_of(sqwget(list, 0)), "b");
  EXPECT_EQ(sqwget(list, 1)->kind, NK_SYM);
  EXPECT_EQ(as_sym(sqwget(list, 1))->symbol, as_sym(a)->symbol);
  EXPECT_EQ(text_of(sqwget(list, 2)), "k");
  EXPECT_EQ(as_name(sqwget(list, 2))->number, 5);
  // The expression is wrapped in place under a generated V name; the column names it.
  sql_node* wrapped = sqwget(items(v), 3);
  ASSERT_EQ(wrapped->kind, NK_ASGN);
  EXPECT_EQ(node_child(wrapped, 1), expression);
  const sql_node* generated = node_child(wrapped, 0);
  // Only the fixed prefix is compared, because the rest of a generated name is not known
  // beforehand.
  EXPECT_EQ(text_of(generated).substr(0, 5), "#TEMV");
  EXPECT_NE(as_name(generated)->number, 0);
  EXPECT_EQ(sqwget(list, 3)->kind, NK_ANAM);
  EXPECT_EQ(text_of(sqwget(list, 3)), text_of(generated));
  EXPECT_EQ(as_name(sqwget(list, 3))->number, as_name(generated)->number);
  for (int32_t i = 0; i < 4; ++i) EXPECT_NE(sqwget(list, i), sqwget(items(v), i)) << "copies, not the items";
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(gcb->status_flags, 0u);
}

TEST_F(ViewColumnsTest, WrittenNamesReplaceTheItemsNames) {
  ds_ref* one = table(1);
  sql_node* expression = sum(column("a", 1, one), litn(2));
  sql_node* v = ilvw({name_leaf(NK_NAME, "b"), column("a", 1, one),
                      asgn(name_leaf(NK_ANAM, "k", 5), column("a", 1, one)), expression},
                     {"p", "q", "r", "s"});
  rslv_view(&scope, v);
  sql_node* list = columns(v);
  ASSERT_EQ(list->count, 4);
  std::vector<int32_t> numbers;
  for (int32_t i = 0; i < 3; ++i) {
    // A written column over a named item: an ASGN whose value the select-list pass fills.
    sql_node* c = sqwget(list, i);
    ASSERT_EQ(c->kind, NK_ASGN) << i;
    EXPECT_EQ(node_child(c, 1), nullptr);
    sql_node* name = node_child(c, 0);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->kind, NK_ANAM);
    // The flag marks a name that came from the written list. The fourth column, over an
    // expression, must not have it.
    EXPECT_TRUE(name->flags & kWritten);
    EXPECT_EQ(text_of(name), std::string(1, "pqr"[i]));
    numbers.push_back(as_name(name)->number);
  }
  // Each written column gets an alias number of its own, so references to different columns stay
  // apart.
  EXPECT_NE(numbers[0], numbers[1]);
  EXPECT_NE(numbers[1], numbers[2]);
  EXPECT_EQ(text_of(node_child(sqwget(items(v), 2), 0)), "k") << "the item keeps its own name";
  // An expression takes the written name itself; its column is that name, not flagged.
  sql_node* wrapped = sqwget(items(v), 3);
  ASSERT_EQ(wrapped->kind, NK_ASGN);
  EXPECT_EQ(text_of(node_child(wrapped, 0)), "s");
  EXPECT_EQ(sqwget(list, 3)->kind, NK_ANAM);
  EXPECT_EQ(text_of(sqwget(list, 3)), "s");
  EXPECT_FALSE(sqwget(list, 3)->flags & kWritten);
  // The written list is consumed and the node's empty slots are gone.
  EXPECT_EQ(v->count, 2);
  EXPECT_TRUE(messages.empty());
}

TEST_F(ViewColumnsTest, WrongCountsOfWrittenNamesGiveANote) {
  struct Case {
    std::vector<const char*> written;
    bool quiet;
    bool note;
    std::vector<std::string> expected;  // column names; a leading '=' marks a written ASGN column
  };
  // The query has two items. A surplus third name is ignored, and with one name short the second
  // column falls back to its item's name b. The quiet row gives the same columns as the first but
  // neither a message nor the status flag.
  const Case cases[] = {
      {{"x", "y", "z"}, false, true, {"=x", "=y"}},
      {{"x"}, false, true, {"=x", "b"}},
      {{"x", "y", "z"}, true, false, {"=x", "=y"}},
      {{"x", "y"}, false, false, {"=x", "=y"}},
  };
  for (const Case& c : cases) {
    messages.clear();
    gcb->status_flags = 0;
    gcb->opts.option_bits = c.quiet ? static_cast<uint32_t>(OPT_NO_LOOP_NOTE) : 0u;
    sql_node* v = ilvw({name_leaf(NK_ANAM, "a", 1), name_leaf(NK_NAME, "b")}, c.written);
    rslv_view(&scope, v);
    const std::string label = std::to_string(c.written.size()) + (c.quiet ? " quiet" : "");
    if (c.note) {
      ASSERT_EQ(messages.size(), 1u) << label;
      EXPECT_EQ(messages[0].number, 376);
      // The number of written names comes first, then the number of items.
      EXPECT_EQ(messages[0].ints, (std::vector<int32_t>{static_cast<int32_t>(c.written.size()), 2}));
      EXPECT_EQ(gcb->status_flags, static_cast<uint32_t>(SQ_NOTE));
    } else {
      EXPECT_TRUE(messages.empty()) << label;
      EXPECT_EQ(gcb->status_flags, 0u) << label;
    }
    sql_node* list = columns(v);
    ASSERT_EQ(list->count, static_cast<int32_t>(c.expected.size())) << label;
    for (size_t i = 0; i < c.expected.size(); ++i) {
      sql_node* col = sqwget(list, static_cast<int32_t>(i));
      const bool written = c.expected[i][0] == '=';
      ASSERT_EQ(col->kind == NK_ASGN, written) << label << " column " << i;
      EXPECT_EQ(text_of(written ? node_child(col, 0) : col), written ? c.expected[i].substr(1) : c.expected[i]);
    }
    EXPECT_EQ(node_child(v, 4), nullptr);
  }
}

TEST_F(ViewColumnsTest, AnUnnamedItemIsNamedAndOutsideReferencesFollowIt) {
  ds_ref* one = table(1);
  sql_node* value = column("a", 1, one);
  // Only child 1 is filled, which leaves the name slot empty for rslv_view to complete.
  sql_node* item = node(NK_ASGN);
  sqlset(gcb, item, 1, value);
  sql_node* calculated = node(NK_ASGN);
  sqlset(gcb, calculated, 1, sum(column("a", 1, one), litn(1)));
  sql_node* v = ilvw({item, calculated});
  sql_node* inside = column("a", 1, one);
  // Child 2 is the WHERE of the view's own query. Its reference to a must remain a SYM because,
  // inside the view, the column still comes from the table.
  sqlset(gcb, node_child(v, 1), 2, node(NK_CGT, {inside, litn(0)}));
  sql_node* outside = column("a", 1, one);
  sql_node* other = column("c", 3, one);
  sql_node* outer = node(NK_SLCT, {node(NK_OBJ, {outside, other}), v});
  // The outer query has to be part of the current statement, or the reference in its select list
  // could not be found and renamed.
  gcb->current_stmt = node(NK_SSEL, {outer});

  rslv_view(&scope, v);
  const sql_node* name = node_child(item, 0);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->kind, NK_ANAM);
  // A plain column passes its own name to the item; the calculated value has none to give and gets
  // a generated one.
  EXPECT_EQ(text_of(name), "a");
  EXPECT_NE(as_name(name)->number, 0);
  // The reference made outside the view now names the item; inside the query and
  // other columns nothing changes.
  EXPECT_EQ(outside->kind, NK_ANAM);
  EXPECT_EQ(text_of(outside), "a");
  EXPECT_EQ(as_name(outside)->number, as_name(name)->number);
  EXPECT_EQ(inside->kind, NK_SYM);
  EXPECT_EQ(other->kind, NK_SYM);
  EXPECT_EQ(text_of(node_child(calculated, 0)).substr(0, 5), "#TEMV");
  EXPECT_EQ(columns(v)->count, 2);
  EXPECT_EQ(sqwget(columns(v), 0)->kind, NK_ANAM);
}

TEST_F(ViewColumnsTest, ASortedQueryGivesItsItems) {
  sql_node* query = node(NK_SLCT, {node(NK_OBJ, {name_leaf(NK_ANAM, "a", 1)}), node(NK_TABL)});
  // The query is child 1 of the SORT, so rslv_view has to look through the sort to reach the
  // items.
  sql_node* v = node(NK_ILVW, {nullptr, node(NK_SORT, {nullptr, query})});
  rslv_view(&scope, v);
  ASSERT_EQ(columns(v)->count, 1);
  EXPECT_EQ(text_of(sqwget(columns(v), 0)), "a");
}

TEST_F(ViewColumnsTest, AViewOverAStoredViewUsesOnlyItsColumns) {
  // The stored view offers x, y and w, numbered 1 and 2 for the first two.
  sql_node* inner = node(NK_VIEW, {node(NK_OBJ, {name_leaf(NK_ANAM, "x", 1), asgn(name_leaf(NK_ANAM, "y", 2), nullptr),
                                                 name_leaf(NK_NAME, "w")})});
  // Item x and the y inside the value of t are both offered by the inner view. The z with number 3
  // is not, and it alone is reported. The new name t is not looked up.
  sql_node* v = ilvw({name_leaf(NK_ANAM, "x", 1), asgn(name_leaf(NK_ANAM, "t", 4), sum(name_leaf(NK_ANAM, "y", 2), litn(1))),
                      sum(name_leaf(NK_ANAM, "z", 3), litn(1))},
                     {}, inner);
  rslv_view(&scope, v);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].number, 406);
  EXPECT_EQ(messages[0].text, "z");
  EXPECT_TRUE(gcb->status_flags & SQ_ERROR);
  // The error does not cut the list short; each item still gets its column.
  EXPECT_EQ(columns(v)->count, 3);
}

TEST_F(ViewColumnsTest, AWrittenColumnIsFoundByItsNameNode) {
  sql_node* v = ilvw({name_leaf(NK_ANAM, "a", 1)}, {"p"});
  rslv_view(&scope, v);
  const sql_node* column = sqwget(columns(v), 0);
  ASSERT_EQ(column->kind, NK_ASGN);
  // The target is spelled in capitals while the column was written as p. The match ignores case,
  // and the reference then takes the column's spelling.
  sql_node* target = name_leaf(NK_NAME, "P");
  EXPECT_EQ(find_in_source(gcb, v, "P", 1, target, 0), 1);
  // The reference becomes the column's alias name, never a second ASGN over its children.
  EXPECT_EQ(target->kind, NK_ANAM);
  EXPECT_EQ(text_of(target), "p");
  EXPECT_EQ(as_name(target)->number, as_name(node_child(column, 0))->number);
  EXPECT_EQ(find_in_source(gcb, v, "a", 1, name_leaf(NK_NAME, "a"), 0), 0) << "the written name hides the item's";
}

class ViewTreeTest : public TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    g_messages = &messages;
    hook(30, xpm_slot, reinterpret_cast<void*>(&on_xpm));
    hook(30, xpmout_slot, reinterpret_cast<void*>(&on_xpm));
    hook(477, 37, reinterpret_cast<void*>(&on_sqlplm));
    // The tree's entries are placed with this pool, so it is made before the first place() call.
    // TearDown deletes it, and after that tree must not be read.
    xmpoolc(&pool, 500, 500, 4098);
  }
  void TearDown() override {
    if (pool != nullptr) xmpoold(pool);
    g_messages = nullptr;
    TreeTest::TearDown();
  }
  // Pads the libref with blanks to its fixed eight bytes; a longer one would overrun the buffer.
  // The tree goes in by address because the first entry becomes its root. The result is 0 for a
  // new name and 1 for one already present.
  int32_t place(const char* libref, const char* name) {
    char lib[8];
    std::memset(lib, ' ', 8);
    std::memcpy(lib, libref, std::strlen(libref));
    return place_in_vwtree(gcb, pool, &tree, lib, name, static_cast<int32_t>(std::strlen(name)));
  }
  // Counts recursively, with null as zero. The casts are needed because the links do not point to
  // view_tree itself.
  static int count(const view_tree* t) {
    return t == nullptr ? 0 : 1 + count(static_cast<const view_tree*>(t->link.left)) +
                                  count(static_cast<const view_tree*>(t->link.right));
  }

  qen::host_pool* pool = nullptr;
  view_tree* tree = nullptr;
  std::vector<message> messages;
};

TEST_F(ViewTreeTest, ANameIsEnteredOncePerTablePass) {
  EXPECT_EQ(place("LIB1", "SALES"), 0);
  EXPECT_EQ(place("LIB1", "COSTS"), 0);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(gcb->status_flags, 0u);
  // The same name in another library, in other case, is the same view name.
  EXPECT_EQ(place("LIB2", "sales"), 1);
  EXPECT_TRUE(gcb->status_flags & SQ_RESOLVE);
  // A repeated name gives message 404, then the qualified name from on_sqlplm, then message 405.
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].number, 404);
  EXPECT_EQ(messages[1].text, "LIB2    .sales");
  EXPECT_EQ(messages[2].number, 405);
  // The repeated name was not entered a second time.
  EXPECT_EQ(count(tree), 2);
  // A longer name that begins alike is another name.
  EXPECT_EQ(place("LIB1", "SALESX"), 0);
  EXPECT_EQ(count(tree), 3);
}

TEST_F(ViewTreeTest, EntriesCompareByNameIgnoringCase) {
  view_tree a{}, b{};
  std::memcpy(a.name, "Alpha", 5);
  a.name_length = 5;
  std::memcpy(b.name, "ALPHA", 5);
  b.name_length = 5;
  // The librefs now differ, and the comparison must still find the two entries equal.
  std::memcpy(b.libref, "OTHER   ", 8);
  EXPECT_EQ(nmlz_cmp(&a, &b, 0, 0), 0);
  // Five bytes are written to cover all of ALPHA, and the length of 4 keeps the trailing blank out
  // of the comparison.
  std::memcpy(b.name, "BETA ", 5);
  b.name_length = 4;
  // Swapping the arguments must turn the sign round, since the tree's order depends on it.
  EXPECT_LT(nmlz_cmp(&a, &b, 0, 0), 0);
  EXPECT_GT(nmlz_cmp(&b, &a, 0, 0), 0);
}

// The driver's qualified-name record: libref, then the name's length and text.
void on_sqlpfn3(SQLGCB*, const char* libref, const char* name, int32_t length, char* record) {
  std::memcpy(record, libref, 8);
  // Narrowed first because the record has only two bytes for the length, at offset 20, with the
  // text directly after it at 22.
  auto l = static_cast<int16_t>(length);
  std::memcpy(record + 20, &l, 2);
  std::memcpy(record + 22, name, static_cast<size_t>(length));
}
std::vector<std::string>* g_substitutions = nullptr;
// Packs the call into one string: number, block length, libref and name. Offset 22 has to agree
// with on_sqlpfn3, and the fixed five characters suit SALES only.
int32_t on_wrmksub(int32_t which, const void* block, int32_t length) {
  g_substitutions->push_back(std::to_string(which) + ":" + std::to_string(length) + ":" +
                             std::string(static_cast<const char*>(block), 8) + "/" +
                             std::string(static_cast<const char*>(block) + 22, 5));
  return 0;
}

TEST_F(ViewTreeTest, TheSubstitutionNamesTheView) {
  std::vector<std::string> substitutions;
  // Set before make_substitution runs and cleared at the end, because the vector is local to this
  // test.
  g_substitutions = &substitutions;
  hook(477, 36, reinterpret_cast<void*>(&on_sqlpfn3));
  hook(30, 27, reinterpret_cast<void*>(&on_wrmksub));
  ds_ref* ref = table(1);
  std::memcpy(ref->libref, "MYLIB   ", 8);
  std::memcpy(ref->name.name, "SALES", 5);
  ref->name.name_length = 5;
  make_substitution(gcb, ref);
  // Expects a single call, for substitution 1, with a block of 64 bytes that starts with the
  // padded libref.
  EXPECT_EQ(substitutions, (std::vector<std::string>{"1:64:MYLIB   /SALES"}));
  g_substitutions = nullptr;
}

}  // namespace
