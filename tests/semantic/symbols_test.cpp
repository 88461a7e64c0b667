// Symbols: sharing through the symbol tree (names compared ignoring case, length-exact),
// the per-kind order, fresh numbers, the attribute checks, the dump and the export slot.
#include "tests/semantic/tree_support.h"

#include "host/abi/m203_dataset.h"
#include "semantic/sqltree.h"

// The planner's table of entry points. ExternalColumnOverride looks up the address of sqlsyme in
// it.
extern void* sqlptbl[32];

namespace {

using tree_test::TreeTest;

class Symbols : public TreeTest {};

// Two leaves are the same column when they point to the same symbol, so the test compares symbol
// addresses and not names.
TEST_F(Symbols, ColumnNamesShareBySpellingAndTable) {
  ds_ref* t1 = table(1);
  ds_ref* t2 = table(2);
  struct { const char* a; ds_ref* ta; const char* b; ds_ref* tb; bool shared; } cases[] = {
      {"NAME", t1, "NAME", t1, true},
      {"Name", t1, "nAME", t1, true},   // case is ignored
      {"AB", t1, "ABC", t1, false},     // lengths count
      {"AGE", t1, "AGE", t2, false},    // owners' tag sets differ
  };
  for (const auto& c : cases) {
    sql_node* a = column(c.a, 3, c.ta);
    sql_node* b = column(c.b, 3, c.tb);
    ASSERT_EQ(a->kind, NK_SYM);
    ASSERT_EQ(b->kind, NK_SYM);
    EXPECT_EQ(as_sym(a)->symbol == as_sym(b)->symbol, c.shared) << c.a << " / " << c.b;
  }
  // The first spelling is the one kept.
  sql_node* again = column("name", 3, t1);
  EXPECT_EQ(std::string(as_sym(again)->symbol->name, as_sym(again)->symbol->name_length), "NAME");
}

TEST_F(Symbols, SymLeafCarriesTypeLengthAndTags) {
  ds_ref* t = table(4);
  // The type holds kind and length together: -8 is a numeric value of 8 bytes, with type code 1,
  // and 20 is a character value of 20 bytes, with type code 2.
  sql_node* n = column("X", 1, t, -8);
  EXPECT_EQ(n->type, -8);
  EXPECT_EQ(as_sym(n)->length, 8);
  EXPECT_EQ(as_sym(n)->type_code, 1);
  EXPECT_EQ(tag_text(n->tags), "4");
  sql_node* c = column("C", 2, t, 20);
  EXPECT_EQ(c->type, 20);
  EXPECT_EQ(as_sym(c)->type_code, 2);
  // A negative column number flags the leaf.
  sql_node* f = sqlaloc(gcb, NK_NAME);
  sqlsymv(gcb, f, "X", 1, -1, t, -8, nullptr);
  EXPECT_EQ(as_sym(f)->flags & 0x2, 0x2u);
  // The flag is on the leaf. The symbol is still the shared one, so the negative number does not
  // make a second X.
  EXPECT_EQ(as_sym(f)->symbol, as_sym(n)->symbol);
}

// For calculated items the number counts along with the name: x with number 1 and x with number 2
// are two items, while X with number 1 is the first one again.
TEST_F(Symbols, CalculatedItemsByNumber) {
  sql_node* e1 = litn(1);
  sql_node* x1 = name_leaf(NK_ANAM, "x", 1);
  sql_node* x2 = name_leaf(NK_ANAM, "x", 2);
  sql_node* x1b = name_leaf(NK_ANAM, "X", 1);
  sql_symbol* a = sqlsyma(gcb, x1, e1, nullptr, 0, nullptr, nullptr, 0, 0);
  sql_symbol* b = sqlsyma(gcb, x2, litn(2), nullptr, 0, nullptr, nullptr, 0, 0);
  sql_symbol* c = sqlsyma(gcb, x1b, litn(3), nullptr, 0, nullptr, nullptr, 0, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(a, c);
  EXPECT_EQ(a->kind, SYMK_A);
  // The later call for the same item brought another literal, 3, yet the symbol keeps the
  // expression it was first entered with.
  EXPECT_EQ(a->owner, e1);
  EXPECT_EQ(a->type, 1);
  EXPECT_EQ(a->length, 8);
}

TEST_F(Symbols, ItemSpelledAsItsColumnAndLabelled) {
  ds_ref* t = table(1);
  sql_node* col = column("Price", 5, t);
  // No open table to ask: spelled as the symbol is.
  sql_symbol* s = sqlsyma(gcb, name_leaf(NK_ANAM, "PRICE", 1), col, nullptr, 0, nullptr, nullptr, 0, 0);
  EXPECT_EQ(std::string(s->name, s->name_length), "Price");
  EXPECT_EQ(s->label, nullptr);  // same name: no label
  EXPECT_EQ(gcb->status_flags, 0u);
  // A table that cannot name the column: the statement is marked, the item entered.
  qen::ds::handle h{};
  t->handle = &h;
  // The stub makes the column lookup fail with a negative code. The handle h is there just to make
  // the table count as open, so that the lookup is tried.
  hook(39, 42, reinterpret_cast<void*>(+[](qen::ds::handle*, int32_t, qen::ds::var_desc*) -> int32_t {
         return static_cast<int32_t>(0x8001F874u);
       }));
  // Number 3 makes this a new item and not the one entered above with number 1.
  sql_symbol* s2 = sqlsyma(gcb, name_leaf(NK_ANAM, "price", 3), column("Price", 5, t), nullptr, 0, nullptr,
                           nullptr, 0, 0);
  EXPECT_EQ(s2->kind, SYMK_A);
  EXPECT_EQ(gcb->status_flags & SQ_ERROR, SQ_ERROR);
  // Without the handle the table is again not asked, so the failing stub cannot mark the status in
  // the next step. It also drops the pointer to the local h.
  t->handle = nullptr;
  gcb->status_flags = 0;
  sql_symbol* r = sqlsyma(gcb, name_leaf(NK_ANAM, "COST", 2), column("Price", 5, t), nullptr, 0, nullptr,
                          nullptr, 0, 0);
  // The item is renamed from Price to COST, and the new name is kept as its label.
  ASSERT_NE(r->label, nullptr);
  EXPECT_EQ(std::string(r->label, r->label_length), "COST");
  EXPECT_EQ(gcb->status_flags, 0u);
}

// A numeric length must lie between 3 and 8, and 0 stands for no length given. The values 2 and 9
// lie just outside and give message 800. Name and number are the same in all rounds, so the check
// must also run for an item already in the tree.
TEST_F(Symbols, NumericOptionLength) {
  struct { int32_t length; bool error; } cases[] = {{0, false}, {2, true}, {3, false}, {8, false}, {9, true}};
  for (const auto& c : cases) {
    record.messages.clear();
    gcb->status_flags = 0;
    sqlsyma(gcb, name_leaf(NK_ANAM, "N", 1), litn(0), nullptr, 0, nullptr, nullptr, c.length, 0);
    EXPECT_EQ(record.count(800), c.error ? 1 : 0) << c.length;
    EXPECT_EQ((gcb->status_flags & SQ_ERROR) != 0, c.error) << c.length;
  }
}

TEST_F(Symbols, FormatTypeChecks) {
  // The name is copied without a terminating zero, so name_length has to be set along with it.
  auto fmt = [](const char* name, int width) {
    format_spec f{};
    std::memcpy(f.name, name, std::strlen(name));
    f.name_length = static_cast<uint16_t>(std::strlen(name));
    f.width = static_cast<uint16_t>(width);
    return f;
  };
  // A character value (type 2) accepts just a format starting with a dollar sign. An empty name
  // with width 8 is still a numeric format and gives message 39. A numeric value (type 1) rejects
  // the dollar sign with message 40, and a wholly empty specification passes.
  struct { uint16_t type; format_spec f; int32_t message; } cases[] = {
      {2, fmt("BEST", 8), 39}, {2, fmt("", 8), 39}, {2, fmt("$CHAR", 8), 0},
      {1, fmt("$CHAR", 8), 40}, {1, fmt("BEST", 8), 0}, {1, format_spec{}, 0},
  };
  for (const auto& c : cases) {
    record.messages.clear();
    gcb->status_flags = 0;
    sql_symbol s{};
    s.type = c.type;
    s.format = c.f;
    chk_fmt_type(gcb, &s);
    EXPECT_EQ(record.messages, c.message ? std::vector<int32_t>{c.message} : std::vector<int32_t>{});
    EXPECT_EQ((gcb->status_flags & SQ_ERROR) != 0, c.message != 0);
  }
  // A modified column goes through the check when it enters the tree.
  record.messages.clear();
  ds_ref* t = table(1);
  sql_node* col = column("NAME", 1, t, 10);
  format_spec best = fmt("BEST", 8);
  sql_node* target = sqlaloc(gcb, 0);
  // The column is a character column of length 10 and BEST is a numeric format, so entering the
  // item must give message 39 without a direct call of the check. The symbol is entered and the
  // target leaf filled in all the same.
  sql_symbol* m = sqlsymm(gcb, name_leaf(NK_ANAM, "NAME", 1), col, target, nullptr, 0, &best, nullptr, nullptr, 0);
  EXPECT_EQ(m->kind, SYMK_M);
  EXPECT_EQ(m->symbol_class, 0x14u);
  EXPECT_EQ(record.count(39), 1);
  EXPECT_EQ(target->kind, NK_SYM);
}

TEST_F(Symbols, ModifiedColumnRenamed) {
  ds_ref* t = table(1);
  sql_node* col = column("NAME", 1, t, 10);
  // No target leaf is passed, so just the symbol is made. It has the new name and the item's
  // number 2, while word3 and owner lead back to the column and its table.
  sql_symbol* m = sqlsymm(gcb, name_leaf(NK_ANAM, "WHO", 2), col, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(std::string(m->name, m->name_length), "WHO");
  EXPECT_EQ(m->symbol_class, 0x11u);
  EXPECT_EQ(m->word3, col);
  EXPECT_EQ(m->owner, t);
  EXPECT_EQ(m->number, 2);
}

// The four kinds of generated symbol take their numbers from one counter, and the column X entered
// before them uses none up. The number is also part of the generated name, as in #TEMG001.
TEST_F(Symbols, FreshNumbersAndGeneratedNames) {
  ds_ref* t = table(3);
  sql_node* x = column("X", 1, t);
  sql_symbol* arg = as_sym(x)->symbol;
  sql_symbol* g = sqlsymg(gcb, sqlaloc(gcb, 0), 8, 1, arg, -8, nullptr);
  sql_symbol* s = sqlsyms(gcb, sqlaloc(gcb, 0), nullptr, nullptr);
  sql_symbol* r = sqlsymr(gcb, sqlaloc(gcb, 0), t);
  sql_symbol* n = sqlsymn(gcb);
  EXPECT_EQ(g->number, 1);
  EXPECT_EQ(s->number, 2);
  EXPECT_EQ(r->number, 3);
  EXPECT_EQ(n->number, 4);
  EXPECT_EQ(std::string(g->name, g->name_length), "#TEMG001");
  EXPECT_EQ(g->owner, arg);
  EXPECT_EQ(tag_text(g->tags), "3");
  // The 1 passed as the fourth argument is kept in word3 for statistic 8. The same 1 passed with
  // statistic 5 further down is not kept.
  EXPECT_EQ(g->word3, reinterpret_cast<void*>(1));
  EXPECT_EQ(std::string(s->name, s->name_length), "*(VSTAR)");
  EXPECT_EQ(std::string(r->name, r->name_length), "#RID_PTR");
  EXPECT_EQ(std::string(n->name, n->name_length), "#COUNT");
  EXPECT_EQ(n->type, 2);
  EXPECT_EQ(n->length, 1);
  // MAX and MIN keep no extra word.
  sql_symbol* mx = sqlsymg(gcb, sqlaloc(gcb, 0), 5, 1, arg, -8, nullptr);
  EXPECT_EQ(mx->word3, nullptr);
}

TEST_F(Symbols, MissingOwnersAreReportedAndEqual) {
  sql_symbol a{}, b{};
  a.kind = b.kind = SYMK_V;
  std::memcpy(a.name, "X", 1);
  std::memcpy(b.name, "X", 1);
  a.name_length = b.name_length = 1;
  // Both symbols lack an owner. The comparison reports it with message 444 but still returns 0, so
  // the names and kinds decide.
  EXPECT_EQ(com_sym(&a, &b, 0, 1), 0);
  EXPECT_EQ(record.count(444), 1);
  // Kind first, then the name.
  b.kind = SYMK_A;
  // Both names are still X, so the difference comes from the kind alone: SYMK_V sorts before
  // SYMK_A.
  EXPECT_LT(com_sym(&a, &b, 0, 1), 0);
  a.kind = SYMK_A;
  a.number = 1;
  b.number = 2;
  EXPECT_LT(com_sym(&a, &b, 0, 1), 0);
  EXPECT_EQ(com_sym(&a, &b, 0, 0), 0);  // A symbols compare by number only under a key offset
}

TEST_F(Symbols, ExternalColumnOverride) {
  qen::ds::var_desc d{};
  d.number = 7;
  d.type = 2;
  d.length = 12;
  d.name = "CITY";
  d.name_length = 4;
  sql_symbol over{};
  std::memcpy(over.name, "TOWN", 4);
  over.name_length = 4;
  over.option_length = 20;
  int source = 0;
  sql_node* n = sqlaloc(gcb, 0);
  // The override wins over the description: TOWN replaces CITY in both names and length 20
  // replaces 12. The column number 7 still comes from the description.
  sql_symbol* e = sqlsyme(gcb, n, &source, &d, 0, &over);
  EXPECT_EQ(e->kind, SYMK_E);
  EXPECT_EQ(std::string(e->name, e->name_length), "TOWN");
  EXPECT_EQ(std::string(e->second_name, e->second_name_length), "TOWN");
  EXPECT_EQ(e->length, 20);
  EXPECT_EQ(e->number, 7);
  EXPECT_EQ(e->attribute, 1);
  // A generated override name keeps the description's.
  std::memcpy(over.name, "#TEMV001", 8);
  over.name_length = 8;
  sql_symbol* e2 = sqlsyme(gcb, sqlaloc(gcb, 0), &source, &d, 0, &over);
  EXPECT_EQ(std::string(e2->name, e2->name_length), "CITY");
  // Exported in planner slot 10 (word 13).
  EXPECT_EQ(sqlptbl[13], reinterpret_cast<void*>(&sqlsyme));
}

TEST_F(Symbols, DictionaryColumnWords) {
  // Stands in for the message text lookup. The text is returned with its length and no terminating
  // zero, and a catalog other than 453 gives an empty text.
  hook(0, 18, reinterpret_cast<void*>(+[](int32_t catalog, int32_t number, char* text, int32_t* length) -> int32_t {
         const char* word = catalog != 453 ? "" : number == 1 ? "%DATE9. $CHAR12 Date of birth" : "Plain label";
         *length = static_cast<int32_t>(std::strlen(word));
         std::memcpy(text, word, static_cast<size_t>(*length));
         return 0;
       }));
  tagset_bits t = tags_of({6});
  // The name comes padded with blanks to 8 characters, and the symbol must hold BIRTH with length
  // 5.
  sym_object o1{"BIRTH   ", 8, -8, 3, 1};
  sql_node* n1 = sqlaloc(gcb, 0);
  sql_symbol* b = sqlsymb(gcb, n1, &o1, &t, reinterpret_cast<void*>(11), 0);
  EXPECT_EQ(b->kind, SYMK_B);
  EXPECT_EQ(std::string(b->name, b->name_length), "BIRTH");
  // A leading percent sign says that a format and an informat come before the label. DATE9. is
  // split into DATE and width 9, $CHAR12 into $CHAR and width 12 even without a period, and the
  // rest is the label. Text without the sign, as for NAME below, is label throughout.
  EXPECT_EQ(std::string(b->format.name, b->format.name_length), "DATE");
  EXPECT_EQ(b->format.width, 9);
  EXPECT_EQ(std::string(b->informat.name, b->informat.name_length), "$CHAR");
  EXPECT_EQ(b->informat.width, 12);
  EXPECT_EQ(std::string(b->label, b->label_length), "Date of birth");
  EXPECT_EQ(tag_text(n1->tags), "6");
  sym_object o2{"NAME", 4, 20, 4, 2};
  sql_symbol* p = sqlsymb(gcb, sqlaloc(gcb, 0), &o2, &t, reinterpret_cast<void*>(12), 0);
  EXPECT_EQ(std::string(p->label, p->label_length), "Plain label");
  EXPECT_EQ(p->format.name_length, 0);
  // Dictionary columns of one name are told apart by their word.
  sql_symbol* again = sqlsymb(gcb, sqlaloc(gcb, 0), &o2, &t, reinterpret_cast<void*>(12), 0);
  EXPECT_EQ(again, p);
  sql_symbol* other = sqlsymb(gcb, sqlaloc(gcb, 0), &o2, &t, reinterpret_cast<void*>(13), 0);
  EXPECT_NE(other, p);
}

TEST_F(Symbols, DumpIsInOrder) {
  ds_ref* t = table(1);
  // The names go in unsorted, so the sorted result must come from the order of the tree and not
  // from the order of entry.
  for (const char* name : {"M", "C", "X", "A", "Q"}) column(name, 1, t);
  sqlsymd(gcb->symbol_tree);
  EXPECT_EQ(record.names, (std::vector<std::string>{"A", "C", "M", "Q", "X"}));
  EXPECT_STREQ(sym_dump_word(SYMK_V), "var ");
  EXPECT_STREQ(sym_dump_word(SYMK_B), "sob ");
}

}  // namespace
