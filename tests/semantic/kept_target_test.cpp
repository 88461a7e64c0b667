// The kept INSERT or UPDATE target: whether a new reference is the kept table opened the
// same way, whether an INSERT has the recorded column order and row-source kind, whether
// an UPDATE names the recorded columns, whether caching applies to a table's engine,
// and the check of a reference's index options. The table and library services are
// stood in for by scripted ones.
#include <cstring>
#include <string>

#include "host/abi/m039_members.h"
#include "host/abi/m203_dataset.h"
#include "host/abi/m205_index.h"
#include "records/ds_ref.h"
#include "semantic/kept_target.h"
#include "tests/semantic/tree_support.h"

namespace {

using tree_test::TreeTest;

// What the scripted table and library services answer.
struct table_script {
  // A negative value makes xoinfo fail whatever item is asked; other values count as success.
  int32_t info_rc = 0;         // xoinfo's code for any item
  // At 1, an index name is accepted without being found in the list, as the index test shows.
  int32_t item40 = 0;
  int32_t item38 = 1;
  qen::ds::index_entry* indexes = nullptr;
  int32_t library_rc = 0;      // xhlinf2
  int32_t engine_rc = 0;       // xyhlenm
  char engine[9] = "QENDSV  ";
  int32_t closes = 0;          // sqlclof calls
};
// The scripted services get no context of their own, so they read their answers here; it is set
// between SetUp and TearDown.
table_script* g_script = nullptr;

// Fills area with 8 bytes for item 11 and 4 bytes for items 38 and 40. Another item succeeds and
// leaves area untouched.
int32_t on_xoinfo(qen::ds::handle*, int32_t item, void* area) {
  if (g_script->info_rc < 0) return g_script->info_rc;
  if (item == 11) std::memcpy(area, "WORK    ", 8);
  if (item == 40) std::memcpy(area, &g_script->item40, 4);
  if (item == 38) std::memcpy(area, &g_script->item38, 4);
  return 0;
}
int32_t on_xikobtn(qen::ds::handle*, qen::ds::index_entry** out) {
  *out = g_script->indexes;
  return 0;
}
int32_t on_xhlinf2(void*, const char*, qen::ds::library_info*) { return g_script->library_rc; }
int32_t on_xyhlenm(const char*, char* engine8) {
  // The name is copied even when the code says failure, so a caller that ignored the code would be
  // caught by the caching test.
  std::memcpy(engine8, g_script->engine, 8);
  return g_script->engine_rc;
}
// The memory comes from proc_pool and is zeroed, and the third argument is ignored.
void* on_sqsmem(SQLGCB* gcb, int32_t size, int32_t) {
  void* p = qen::host::pool_alloc(gcb->proc_pool, static_cast<size_t>(size));
  std::memset(p, 0, static_cast<size_t>(size));
  return p;
}
// The driver's close of the kept target: the record is cleared.
void on_sqlclof(SQLGCB* gcb, int32_t) {
  ++g_script->closes;
  // Clearing the whole record drops the handle, the recorded names and the column array pointer
  // together, so nothing old can match afterwards.
  std::memset(&gcb->kept, 0, sizeof gcb->kept);
}

class KeptTarget : public TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    g_script = &script;
    // The two numbers pick the service to replace. The cast drops the signature, so the compiler
    // cannot check that a function fits its caller; a changed service needs a changed function
    // here.
    hook(203, 4, reinterpret_cast<void*>(&on_xoinfo));
    hook(205, 11, reinterpret_cast<void*>(&on_xikobtn));
    hook(39, 43, reinterpret_cast<void*>(&on_xhlinf2));
    hook(39, 44, reinterpret_cast<void*>(&on_xyhlenm));
    hook(477, 84, reinterpret_cast<void*>(&on_sqsmem));
    hook(477, 23, reinterpret_cast<void*>(&on_sqlclof));
  }
  void TearDown() override {
    g_script = nullptr;
    TreeTest::TearDown();
  }

  // Library and member names are blank-padded to 8 and 32 characters without a terminator, so the
  // arguments must not be longer than that. The other fields stay zero: no options, no physical
  // name and no open attributes.
  static ds_ref member(const char* libref, const char* name) {
    ds_ref r{};
    std::memset(r.libref, ' ', 8);
    std::memcpy(r.libref, libref, std::strlen(libref));
    std::memset(r.name.name, ' ', 32);
    std::memcpy(r.name.name, name, std::strlen(name));
    r.name.name_length = static_cast<int16_t>(std::strlen(name));
    return r;
  }

  // INSERT INTO t (columns...) <source>: the column list as resolution leaves it (SYMs
  // of t's columns, by number), the row source a node of the given kind.
  sql_node* insert(std::initializer_list<int32_t> columns, uint16_t source_kind) {
    sql_node* list = node(NK_OBJ);
    for (int32_t c : columns) {
      std::string name = "c" + std::to_string(c);
      // -1 appends, so the list keeps the order of the argument. The columns are bound to target,
      // which is what makes them SYMs rather than names.
      sqlset(gcb, list, -1, column(name.c_str(), c, &target));
    }
    sql_node* stmt = node(NK_SINS, {node(NK_SLCT, {list, node(NK_TABL), node(source_kind)})});
    // The record and compare functions for statements take just gcb and find the statement here.
    gcb->current_stmt = stmt;
    return stmt;
  }

  // UPDATE t SET first = <expression of the others> [WHERE <subquery>]: every name is
  // a NAME leaf but the SET column's, which is written as a UNAM.
  sql_node* update(std::initializer_list<const char*> names, bool subquery = false) {
    sql_node* list = node(NK_OBJ);
    auto it = names.begin();
    sql_node* value = litn(1);
    // The first name is the SET column, so names must not be empty. The others are added to the
    // literal 1: {"a", "b", "c"} becomes a = (1 + b) + c.
    sql_node* set = name_leaf(NK_UNAM, *it);
    for (++it; it != names.end(); ++it) value = node(NK_AADD, {value, name_leaf(NK_NAME, *it)});
    sqlset(gcb, list, -1, node(NK_ASGN, {set, value}));
    sql_node* where = subquery ? node(NK_SLCT, {node(NK_OBJ, {litn(1)}), node(NK_TABL)}) : nullptr;
    sql_node* stmt = node(NK_SUPD, {node(NK_SLCT, {list, node(NK_TABL), where})});
    gcb->current_stmt = stmt;
    return stmt;
  }

  table_script script;
  ds_ref target = member("WORK", "T");
  // Only its address matters, as a handle that the scripted services never look into.
  int32_t fake_handle = 0;
};

TEST_F(KeptTarget, SameTargetOnlyWhenNamedAndOpenedTheSameWay) {
  // The attribute area starts with a 4-byte number, here 1, followed by the value at offset 4.
  // other_attrs differs at bytes 4 to 7 and must not match; same_head differs at 8 to 11 and still
  // must.
  uint8_t attrs[36] = {};
  int32_t kind = 1;
  std::memcpy(attrs, &kind, 4);
  std::memcpy(attrs + 4, "ABCD", 4);
  ds_ref kept = member("WORK", "T");
  kept.options_text = "keep=(a)";
  kept.options_length = 8;
  kept.open_attributes = attrs;
  record_target_info(gcb, &kept, 0x11000008);

  uint8_t other_attrs[36] = {};
  std::memcpy(other_attrs, attrs, 36);
  std::memcpy(other_attrs + 4, "WXYZ", 4);
  uint8_t same_head[36] = {};
  std::memcpy(same_head, attrs, 36);
  std::memcpy(same_head + 8, "QQQQ", 4);  // only the first 4 bytes of a value count
  // Each row starts from a matching reference and flags and departs from it in one respect at
  // most, so a 0 can be traced to that one difference.
  struct {
    const char* what;
    void (*change)(ds_ref&, uint32_t&);
    uint8_t* attributes;
    int32_t same;
  } cases[] = {
      {"the same reference", [](ds_ref&, uint32_t&) {}, attrs, 1},
      {"another member", [](ds_ref& r, uint32_t&) { std::memcpy(r.name.name, "U", 1); }, attrs, 0},
      {"another library", [](ds_ref& r, uint32_t&) { std::memcpy(r.libref, "OTHER   ", 8); }, attrs, 0},
      {"a longer name", [](ds_ref& r, uint32_t&) { r.name.name[1] = 'X', r.name.name_length = 2; }, attrs, 0},
      {"other open flags", [](ds_ref&, uint32_t& f) { f = 0x2000001; }, attrs, 0},
      {"other options", [](ds_ref& r, uint32_t&) { r.options_text = "keep=(b)"; }, attrs, 0},
      {"no options", [](ds_ref& r, uint32_t&) { r.options_length = 0; }, attrs, 0},
      {"no open attributes", [](ds_ref&, uint32_t&) {}, nullptr, 0},
      {"other attribute values", [](ds_ref&, uint32_t&) {}, other_attrs, 0},
      {"attribute values equal in their first 4 bytes", [](ds_ref&, uint32_t&) {}, same_head, 1},
      {"the member by a physical name",
       [](ds_ref& r, uint32_t&) {
         r.physical_name = "/data/t.tbl";
         r.physical_length = 11;
       },
       attrs, 0},
  };
  for (const auto& c : cases) {
    ds_ref r = member("WORK", "T");
    r.options_text = "keep=(a)";
    r.options_length = 8;
    r.open_attributes = c.attributes;
    uint32_t flags = 0x11000008;
    c.change(r, flags);
    EXPECT_EQ(same_target_info(gcb, &r, flags), c.same) << c.what;
  }
}

TEST_F(KeptTarget, PhysicalNamesCompareAsNames) {
  ds_ref kept = member("WORK", "T");
  kept.physical_name = "/data/t.tbl";
  kept.physical_length = 11;
  record_target_info(gcb, &kept, 3);
  ds_ref same = member("WORK", "T");
  same.physical_name = "/data/t.tbl";
  same.physical_length = 11;
  EXPECT_EQ(same_target_info(gcb, &same, 3), 1);
  ds_ref by_member = member("WORK", "T");
  EXPECT_EQ(same_target_info(gcb, &by_member, 3), 0) << "libref and member is another way of naming it";
  // Both paths are 11 characters long and differ in one letter, so the text itself must be
  // compared, not just the length.
  same.physical_name = "/data/u.tbl";
  EXPECT_EQ(same_target_info(gcb, &same, 3), 0);
}

// Order and source kind are kept apart, so a row can fail one and pass the other. The list {2, 1}
// is the start of the recorded {2, 1, 3}, so the counts have to be compared too.
TEST_F(KeptTarget, InsertShapeIsColumnOrderAndSourceKind) {
  insert({2, 1, 3}, NK_IVAL);
  ASSERT_EQ(obj_of_INSERT_all_SYMs(gcb), 1);
  record_INSERT_varnum_sequence(gcb);
  record_INSERT_type(gcb);
  struct {
    const char* what;
    std::initializer_list<int32_t> columns;
    uint16_t source;
    int32_t same_order, same_type;
  } cases[] = {
      {"the same statement", {2, 1, 3}, NK_IVAL, 1, 1},
      {"another column order", {1, 2, 3}, NK_IVAL, 0, 1},
      {"fewer columns", {2, 1}, NK_IVAL, 0, 1},
      {"more columns", {2, 1, 3, 4}, NK_IVAL, 0, 1},
      {"a query after VALUES", {2, 1, 3}, NK_SLCT, 1, 0},
      {"SET after VALUES", {2, 1, 3}, NK_USET, 1, 0},
  };
  for (const auto& c : cases) {
    insert(c.columns, c.source);
    EXPECT_EQ(same_INSERT_varnum_sequence(gcb), c.same_order) << c.what;
    EXPECT_EQ(same_INSERT_type(gcb), c.same_type) << c.what;
  }
}

TEST_F(KeptTarget, InsertColumnArrayOnlyGrows) {
  insert({1, 2, 3}, NK_IVAL);
  record_INSERT_varnum_sequence(gcb);
  int32_t* first = gcb->kept.column_numbers;
  // Two columns fit in the array made for three, so the pointer stays. What lies beyond the count
  // of 2 must not take part in the comparison.
  insert({3, 1}, NK_IVAL);
  record_INSERT_varnum_sequence(gcb);
  EXPECT_EQ(gcb->kept.column_numbers, first) << "a shorter list reuses the array";
  EXPECT_EQ(gcb->kept.column_count, 2);
  EXPECT_EQ(same_INSERT_varnum_sequence(gcb), 1);
  // Four columns do not fit in three slots, so a larger array is needed. Its contents are checked
  // at both ends.
  insert({4, 3, 2, 1}, NK_IVAL);
  record_INSERT_varnum_sequence(gcb);
  EXPECT_EQ(gcb->kept.column_count, 4);
  ASSERT_NE(gcb->kept.column_numbers, nullptr);
  EXPECT_EQ(gcb->kept.column_numbers[0], 4);
  EXPECT_EQ(gcb->kept.column_numbers[3], 1);
  EXPECT_EQ(same_INSERT_varnum_sequence(gcb), 1);
}

TEST_F(KeptTarget, ColumnListOfSymbolsOnly) {
  sql_node* stmt = insert({1, 2}, NK_IVAL);
  EXPECT_EQ(obj_of_INSERT_all_SYMs(gcb), 1);
  sql_node* list = node_child(node_child(stmt, 0), 0);
  // A single NAME leaf among bound columns is enough to make the answer 0.
  sqlset(gcb, list, -1, name_leaf(NK_NAME, "unbound"));
  EXPECT_EQ(obj_of_INSERT_all_SYMs(gcb), 0);
  update({"a"});
  EXPECT_EQ(obj_of_INSERT_all_SYMs(gcb), 0) << "not an INSERT";
}

TEST_F(KeptTarget, ResolutionRecordsTheShapeOfABoundInsert) {
  struct {
    const char* what;
    int32_t keep;
    uint32_t status;
    bool unbound;
    int32_t recorded;
  } cases[] = {
      {"a bound INSERT with the switch on", 1, 0, false, 1},
      {"the switch off", 0, 0, false, 0},
      {"an error in the statement", 1, SQ_ERROR, false, 0},
      {"a column left unbound", 1, 0, true, 0},
  };
  for (const auto& c : cases) {
    // Without this, a case that records nothing would still show the values left by the case
    // before it, and the expected zeros would fail.
    std::memset(&gcb->kept, 0, sizeof gcb->kept);
    gcb->kept.fresh_open = 1;
    gcb->opts.keep_insert_open = c.keep;
    gcb->status_flags = c.status;
    sql_node* stmt = insert({3, 1}, NK_USET);
    if (c.unbound) sqlset(gcb, node_child(node_child(stmt, 0), 0), -1, name_leaf(NK_NAME, "x"));
    rslv_kept_insert(gcb);
    EXPECT_EQ(gcb->kept.must_record, c.recorded) << c.what;
    EXPECT_EQ(gcb->kept.insert_type, c.recorded ? NK_USET : 0) << c.what;
    EXPECT_EQ(gcb->kept.column_count, c.recorded ? 2 : 0) << c.what;
  }
  gcb->status_flags = 0;
}

TEST_F(KeptTarget, UpdateNamesInAnyOrderRepeatedOrNot) {
  update({"a", "b", "A"});  // a = 1 + b + A: two distinct names, case ignored
  record_UPDATE_referenced_names(gcb);
  ASSERT_EQ(gcb->kept.has_subquery, 0);
  ASSERT_EQ(gcb->kept.name_count, 2);
  // The names are compared as a set without regard to case: {"b", "b", "a", "b"} matches the two
  // recorded names, while {"a"} fails though a was recorded. A subquery fails even with the right
  // names.
  struct {
    const char* what;
    std::initializer_list<const char*> names;
    bool subquery;
    int32_t same;
  } cases[] = {
      {"the same names", {"a", "b", "A"}, false, 1},
      {"another order", {"B", "a"}, false, 1},
      {"repeated", {"b", "b", "a", "b"}, false, 1},
      {"one fewer", {"a"}, false, 0},
      {"one more", {"a", "b", "c"}, false, 0},
      {"another name", {"a", "x"}, false, 0},
      {"a subquery", {"a", "b"}, true, 0},
  };
  for (const auto& c : cases) {
    update(c.names, c.subquery);
    EXPECT_EQ(same_UPDATE_referenced_names(gcb), c.same) << c.what;
  }
}

TEST_F(KeptTarget, RecordedSubqueryNeverMatches) {
  update({"a", "b"}, true);
  record_UPDATE_referenced_names(gcb);
  EXPECT_EQ(gcb->kept.has_subquery, 1);
  // The names now agree and this statement has no subquery, so the 0 comes from the recorded flag
  // alone.
  update({"a", "b"});
  EXPECT_EQ(same_UPDATE_referenced_names(gcb), 0);
  // Recorded again without the subquery, the names array grows to the new count.
  update({"a", "b", "c"});
  record_UPDATE_referenced_names(gcb);
  EXPECT_EQ(gcb->kept.has_subquery, 0);
  EXPECT_EQ(gcb->kept.name_count, 3);
  EXPECT_GE(gcb->kept.name_capacity, 3);
  EXPECT_EQ(same_UPDATE_referenced_names(gcb), 1);
}

TEST_F(KeptTarget, CachingOnlyForTheNativeEngines) {
  struct {
    const char* what;
    const char* engine;
    int32_t info_rc, library_rc, engine_rc;
    int32_t valid;
  } cases[] = {
      {"this release's engine", "QENDSV  ", 0, 0, 0, 1},
      {"the earlier release's engine", "QENBASE ", 0, 0, 0, 1},
      {"a database engine", "ORACLE  ", 0, 0, 0, 0},
      {"the library item refused", "QENDSV  ", -1, 0, 0, 0},
      {"no library information", "QENDSV  ", 0, -1, 0, 0},
      {"no engine name", "QENDSV  ", 0, 0, -1, 0},
  };
  // Rows with a failing code keep a native engine name, so a 1 there would mean the code was
  // ignored. A failure of any one of the three services is enough to refuse.
  for (const auto& c : cases) {
    std::memcpy(script.engine, c.engine, 8);
    script.info_rc = c.info_rc;
    script.library_rc = c.library_rc;
    script.engine_rc = c.engine_rc;
    EXPECT_EQ(valid_INSERT_or_UPDATE_target(&fake_handle), c.valid) << c.what;
    // The two switches are set opposite to each other: keep = 1 turns INSERT caching on and UPDATE
    // caching off. A function that read the wrong switch would fail for the native engines.
    for (int32_t keep = 0; keep <= 1; ++keep) {
      gcb->opts.keep_insert_open = keep;
      gcb->opts.keep_update_open = 1 - keep;
      EXPECT_EQ(insert_caching_is_in_effect(gcb, &fake_handle), keep & c.valid) << c.what;
      EXPECT_EQ(update_caching_is_in_effect(gcb, &fake_handle), (1 - keep) & c.valid) << c.what;
    }
  }
  EXPECT_EQ(valid_INSERT_or_UPDATE_target(nullptr), 0);
}

TEST_F(KeptTarget, IndexOptionsAcceptedAndRefused) {
  // Static: the fixture's script keeps their addresses past this scope's analysis.
  static qen::ds::index_entry second{};
  std::memcpy(second.name, "BYNAME", 6);
  second.name_length = 6;
  static qen::ds::index_entry first{};
  first.next = &second;
  std::memcpy(first.name, "A", 1);
  first.name_length = 1;
  script.indexes = &first;
  // Message 770 marks options that contradict each other: both bits set, or either bit along with
  // a name. Message 771 marks a name not in the list; BYNAM is refused because a prefix of BYNAME
  // is not a match, whereas byname passes with case ignored.
  struct {
    const char* what;
    uint8_t where;      // 1 IDXWHERE=YES, 2 IDXWHERE=NO
    const char* index;  // IDXNAME=, or null
    int32_t item40, info_rc;
    int32_t accepted, message;
  } cases[] = {
      {"IDXWHERE=NO alone", 2, nullptr, 0, 0, 1, 0},
      {"both index-use bits", 3, nullptr, 0, 0, 0, 770},
      {"IDXWHERE=NO with a name", 2, "A", 0, 0, 0, 770},
      {"IDXWHERE=YES alone", 1, nullptr, 0, 0, 1, 0},
      {"IDXWHERE=YES with a name", 1, "A", 0, 0, 0, 770},
      {"no index option", 0, nullptr, 0, 0, 1, 0},
      {"an index the table has", 0, "byname", 0, 0, 1, 0},
      {"an index the table lacks", 0, "BYNAM", 0, 0, 0, 771},
      {"any name when the engine keeps the indexes", 0, "NONE", 1, 0, 1, 0},
      {"the table cannot be asked", 0, "A", 0, -1, 0, 0},
  };
  for (const auto& c : cases) {
    record.messages.clear();
    gcb->status_flags = 0;
    ds_ref r = member("WORK", "T");
    r.handle = &fake_handle;
    r.index_where = c.where;
    if (c.index != nullptr) {
      r.index_name_length = static_cast<int16_t>(std::strlen(c.index));
      std::memcpy(r.index_name, c.index, std::strlen(c.index));
    }
    script.item40 = c.item40;
    script.info_rc = c.info_rc;
    EXPECT_EQ(validate_index_opts(gcb, &r), c.accepted) << c.what;
    // A refusal sets the error flag even when no message is issued, as in the row where the table
    // cannot be asked.
    EXPECT_EQ(gcb->status_flags, c.accepted ? 0u : uint32_t{SQ_ERROR}) << c.what;
    std::vector<int32_t> expected;
    if (c.message != 0) expected.push_back(c.message);
    EXPECT_EQ(record.messages, expected) << c.what;
  }
}

// The opening step: what an INSERT or UPDATE target does with the kept target, as
// consecutive statements meet it.
class KeptOpen : public KeptTarget {
 protected:
  // One opening of the target by a statement of `role`; the table is opened (the fake
  // handle given) unless the kept one was taken. Returns 1 when the kept one was.
  int32_t open_target(ds_ref& r, int32_t role, uint32_t flags = 0x11000008) {
    // Starting with an empty list lets a test see from the tail whether this opening listed the
    // reference.
    gcb->ds_list_head = gcb->ds_list_tail = nullptr;
    bool offer = false;
    int32_t reused = kept_target_enter(gcb, &r, role, flags, &offer);
    if (reused == 0) {
      // The handle has to be in place before the offer, since it is what gets kept for the next
      // statement.
      r.handle = &fake_handle;
      if (offer) kept_target_offer(gcb, &r, role);
    }
    gcb->prev_kind = role;
    return reused;
  }
};

TEST_F(KeptOpen, InsertsTakeTheKeptHandleOnlyForTheSameTableAndSourceKind) {
  gcb->opts.keep_insert_open = 1;
  gcb->opts.undo_policy = 3;
  gcb->prev_kind = NK_SCRE;
  // The steps run in order and each meets what the one before left. Just one target is kept: U
  // displaces T, so going back to T opens it anew. SET after VALUES is refused, but its kind is
  // then recorded, so SET again is reused.
  struct {
    const char* what;
    const char* table;
    uint16_t source;
    int32_t reused;
  } steps[] = {
      {"first INSERT", "T", NK_IVAL, 0},
      {"same table, VALUES again", "T", NK_IVAL, 1},
      {"SET after VALUES", "T", NK_USET, 0},
      {"SET again", "T", NK_USET, 1},
      {"another table", "U", NK_USET, 0},
      {"back to the first table", "T", NK_USET, 0},
      {"a query after SET", "T", NK_SLCT, 0},
      {"a query after a query under an undo policy", "T", NK_SLCT, 0},
      {"VALUES after a query", "T", NK_IVAL, 0},
      {"VALUES again", "T", NK_IVAL, 1},
  };
  for (const auto& s : steps) {
    // A new reference for each step, so a match has to come from recorded values and not from a
    // reference that was kept.
    ds_ref r = member("WORK", s.table);
    insert({1}, s.source);
    const int32_t closes = script.closes;
    EXPECT_EQ(open_target(r, NK_SINS), s.reused) << s.what;
    EXPECT_EQ(gcb->kept.reused, s.reused) << s.what;
    EXPECT_EQ(gcb->kept.fresh_open, 1 - s.reused) << s.what;
    EXPECT_EQ(gcb->kept.handle, &fake_handle) << s.what;
    EXPECT_EQ(r.table_number, 0) << s.what;
    if (s.reused) {
      EXPECT_EQ(script.closes, closes) << s.what;
      EXPECT_EQ(gcb->ds_list_tail, &r) << "listed, without a table number: " << s.what;
    }
    record_INSERT_type(gcb);  // as resolution does after the scope walks
  }
}

TEST_F(KeptOpen, NoReuseWithoutACachedHandle) {
  gcb->opts.keep_insert_open = 1;
  gcb->prev_kind = NK_SCRE;
  // The engine is not a native one, so the handle is not kept and a second identical INSERT opens
  // the table again.
  std::memcpy(script.engine, "ORACLE  ", 8);
  for (int i = 0; i < 2; ++i) {
    ds_ref r = member("WORK", "T");
    insert({1}, NK_IVAL);
    EXPECT_EQ(open_target(r, NK_SINS), 0) << "statement " << i + 1;
    EXPECT_EQ(gcb->kept.handle, nullptr);
    record_INSERT_type(gcb);
  }
}

TEST_F(KeptOpen, UpdatesTakeTheKeptHandleForTheSameNames) {
  gcb->opts.keep_update_open = 1;
  gcb->prev_kind = NK_SINS;
  // Unlike the INSERT test, nothing here calls a record function, so the opening step itself must
  // record the names: after the third step adds c, the fourth is matched against three names in
  // another order.
  struct {
    const char* what;
    std::initializer_list<const char*> names;
    int32_t reused;
  } steps[] = {
      {"first UPDATE", {"a", "b"}, 0},
      {"the same names", {"b", "a"}, 1},
      {"one more name", {"a", "b", "c"}, 0},
      {"the names recorded anew", {"c", "b", "a"}, 1},
  };
  for (const auto& s : steps) {
    ds_ref r = member("WORK", "T");
    update(s.names);
    EXPECT_EQ(open_target(r, NK_SUPD), s.reused) << s.what;
    EXPECT_EQ(gcb->kept.must_record, 1) << s.what;
    EXPECT_EQ(gcb->kept.fresh_open, 1 - s.reused) << s.what;
  }
}

// Neither switch is turned on here, so the opening ends with no handle, no recorded name and no
// close.
TEST_F(KeptOpen, NothingKeptWithoutTheSwitch) {
  ds_ref r = member("WORK", "T");
  insert({1}, NK_IVAL);
  EXPECT_EQ(open_target(r, NK_SINS), 0);
  EXPECT_EQ(gcb->kept.handle, nullptr);
  EXPECT_EQ(gcb->kept.name_length, 0);
  EXPECT_EQ(script.closes, 0);
}

}  // namespace
