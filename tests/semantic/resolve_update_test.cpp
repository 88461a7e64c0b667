// Binding of UPDATE SET targets against the open target (columns x numeric 8, c
// character 3): each target, whatever resolution made of it (a V symbol, an ANAM or a
// plain NAME), becomes a NAME leaf with the column's number, type and spelling; an item
// without a value gets the column's missing value; an unknown name or a column set twice
// is refused with the resolution-failure bit.
#include <cstring>
#include <string>
#include <vector>

#include "host/abi/m039_members.h"
#include "host/abi/m203_dataset.h"
#include "host/abi/m477_sqx.h"
#include "records/ds_ref.h"
#include "semantic/rslv_later.h"
#include "semantic/sqlrslv.h"
#include "tests/semantic/tree_support.h"

namespace {

using tree_test::TreeTest;

struct table_column {
  const char* name;
  uint8_t type;
  int32_t length;
};
const table_column kColumns[] = {{"x", 1, 8}, {"c", 2, 3}};

std::vector<int32_t>* g_codes = nullptr;

int32_t on_xvfind(qen::ds::handle*, const char* name, int32_t length, int32_t* number, int32_t) {
  *number = 0;
  for (int32_t i = 0; i < 2; ++i)
    if (same_name(kColumns[i].name, static_cast<int32_t>(std::strlen(kColumns[i].name)), name, length)) {
      *number = i + 1;
      return 0;
    }
  return qen::ds::kNoVariable;
}
int32_t on_xvname(qen::ds::handle*, int32_t number, qen::ds::var_desc* d) {
  if (number < 1 || number > 2) return qen::ds::kBadArgument;
  const table_column& c = kColumns[number - 1];
  d->number = number;
  d->type = c.type;
  d->length = c.length;
  d->name = c.name;
  d->name_length = static_cast<int16_t>(std::strlen(c.name));
  return 0;
}
int32_t on_sqlxver(int32_t code) {
  g_codes->push_back(code);
  return code < 0 ? 1 : 0;
}
int32_t on_sqlxvmm(SQLGCB*, int32_t code) { return code < 0 ? 1 : 0; }
sql_node* on_sqwget(sql_node* node, int32_t i) { return node_child(node, i); }

class UpdateBinding : public TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    g_codes = &codes;
    hook(203, 21, reinterpret_cast<void*>(&on_xvfind));
    hook(39, 42, reinterpret_cast<void*>(&on_xvname));
    hook(477, 48, reinterpret_cast<void*>(&on_sqlxver));
    hook(477, 49, reinterpret_cast<void*>(&on_sqlxvmm));
    hook(477, 50, reinterpret_cast<void*>(&on_sqwget));
    target = table(1);
    target->handle = &handle;
  }
  void TearDown() override {
    TreeTest::TearDown();
    g_codes = nullptr;
  }
  // UPDATE of the target with these SET items; slot 0 stays free for the record id.
  sql_node* update(std::vector<sql_node*> items) {
    sql_node* list = node(NK_OBJ);
    sqlset(gcb, list, 0, nullptr);
    for (sql_node* i : items) sqlset(gcb, list, -1, i);
    sql_node* tabl = sqlaloc(gcb, NK_TABL);
    as_tabl(tabl)->ref = target;
    gcb->current_stmt = node(NK_SUPD, {node(NK_SLCT, {list, tabl})});
    return list;
  }
  sql_node* set(sql_node* name, sql_node* value) { return value ? node(NK_ASGN, {name, value}) : node(NK_ASGN, {name}); }
  static std::string name_text(const sql_node* n) { return std::string(as_name(n)->name, static_cast<size_t>(as_name(n)->length)); }

  qen::ds::handle handle{};
  ds_ref* target = nullptr;
  std::vector<int32_t> codes;
};

TEST_F(UpdateBinding, TargetsTakeTheirColumnsNumberTypeAndSpelling) {
  sql_node* list = update({
      set(column("x", 1, target), litn(1)),        // resolved to the column already
      set(name_leaf(NK_ANAM, "C", 7), litc("ab")),  // any case; the sequence number is replaced
      set(name_leaf(NK_NAME, "x", 9), nullptr),      // no value
  });
  // The first and third both set x: only the third is refused.
  rslv_update(gcb);
  EXPECT_EQ(record.count(375), 1);
  EXPECT_EQ(gcb->status_flags, static_cast<uint32_t>(SQ_RESOLVE));
  struct expected {
    int32_t slot;
    const char* name;
    int32_t number;
    int16_t type;
  } bound[] = {{1, "x", 1, -8}, {2, "c", 2, 3}};
  for (const expected& e : bound) {
    SCOPED_TRACE(e.slot);
    const sql_node* target_leaf = node_child(sqwget(list, e.slot), 0);
    ASSERT_EQ(target_leaf->kind, NK_NAME);
    EXPECT_EQ(name_text(target_leaf), e.name);
    EXPECT_EQ(as_name(target_leaf)->number, e.number);
    EXPECT_EQ(target_leaf->type, e.type);
  }
  EXPECT_EQ(node_child(sqwget(list, 3), 1), nullptr);  // the refused item is left as it was
}

TEST_F(UpdateBinding, AnItemWithoutAValueGetsTheMissingValueOfItsColumn) {
  sql_node* list = update({set(name_leaf(NK_NAME, "x"), nullptr), set(name_leaf(NK_NAME, "c"), nullptr)});
  rslv_update(gcb);
  EXPECT_EQ(gcb->status_flags, 0u);
  const sql_node* number = node_child(sqwget(list, 1), 1);
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->kind, NK_LITN);
  EXPECT_EQ(number->type, -8);
  uint64_t bits, missing;
  std::memcpy(&bits, &as_litn(number)->value, 8);
  std::memcpy(&missing, &qen::host::global()->std_missing, 8);
  EXPECT_EQ(bits, missing);
  const sql_node* text = node_child(sqwget(list, 2), 1);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->kind, NK_LITC);
  EXPECT_EQ(std::string(as_text(text)->text, static_cast<size_t>(as_text(text)->length)), " ");
}

TEST_F(UpdateBinding, UnknownNamesAreRefusedWithTheHostsCode) {
  sql_node* list = update({set(name_leaf(NK_ANAM, "nosuch"), litn(1)), set(name_leaf(NK_NAME, "c"), litc("z")),
                           set(name_leaf(NK_ANAM, "other"), litn(2))});
  rslv_update(gcb);
  EXPECT_EQ(codes, (std::vector<int32_t>{qen::ds::kNoVariable, qen::ds::kNoVariable}));
  EXPECT_EQ(gcb->status_flags, static_cast<uint32_t>(SQ_RESOLVE));
  EXPECT_EQ(node_child(sqwget(list, 1), 0)->kind, NK_ANAM);
  EXPECT_EQ(as_name(node_child(sqwget(list, 2), 0))->number, 2);  // the good item is still bound
}

TEST_F(UpdateBinding, ATargetThatIsNotOpenIsLeftAlone) {
  target->handle = nullptr;
  sql_node* list = update({set(name_leaf(NK_ANAM, "nosuch"), litn(1))});
  rslv_update(gcb);
  EXPECT_EQ(gcb->status_flags, 0u);
  EXPECT_EQ(node_child(sqwget(list, 1), 0)->kind, NK_ANAM);
}

}  // namespace
