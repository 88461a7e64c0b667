// The variable description of an output column: a table column's description copied
// whole, and for other columns each attribute from the first symbol along the chain of
// symbols the column stands for (names, "#TEM" names, lengths, formats, labels, flag).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "records/qxst.h"
#include "driver/sqxdrv.h"
#include "host/abi/m203_dataset.h"
#include "host/kernel/kernel.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"

namespace {

class OutputColumn : public ::testing::Test {
 protected:
  void SetUp() override {
    qen::host::start();
    gcb = static_cast<SQLGCB*>(std::calloc(1, sizeof(SQLGCB)));
    std::memcpy(gcb->tag, "ESDCB ", 6);
    gcb->source_track = &scanner;
    sqlinit(gcb);
    sqlsti(gcb);
    ASSERT_NE(gcb->stmt_pool, nullptr);
  }
  void TearDown() override {
    sqlstt(gcb);
    sqlterm(gcb);
    for (void* p : blocks) std::free(p);
    std::free(gcb);
  }
  template <class T>
  T* make() {
    void* p = std::calloc(1, sizeof(T));
    blocks.push_back(p);
    return static_cast<T*>(p);
  }
  sql_symbol* symbol(uint16_t kind, const char* name) {
    auto* s = make<sql_symbol>();
    s->kind = kind;
    s->name_length = static_cast<uint16_t>(std::strlen(name));
    std::memcpy(s->name, name, s->name_length);
    s->attribute = 1;
    return s;
  }
  // An M symbol standing for `below`.
  sql_symbol* over(sql_symbol* below, const char* name) {
    sql_symbol* s = symbol(SYMK_M, name);
    auto* n = make<sql_node>();
    n->kind = NK_SYM;
    as_sym(n)->symbol = below;
    s->word3 = n;
    return s;
  }
  static void set_format(format_spec* f, const char* name, uint16_t width, int16_t decimals) {
    f->name_length = static_cast<uint16_t>(std::strlen(name));
    std::memcpy(f->name, name, f->name_length);
    f->width = width;
    f->decimals = decimals;
  }
  qen::ds::var_desc describe(sql_symbol* s, uint16_t type, uint16_t length) {
    step_column c{};
    c.symbol = s;
    c.type = type;
    c.length = length;
    qen::ds::var_desc d;
    std::memset(&d, 0x5A, sizeof d);
    EXPECT_EQ(sqxnmst(gcb, &c, &d), 0);
    return d;
  }
  static std::string name_of(const qen::ds::var_desc& d) { return std::string(d.name, d.name_length); }

  SQLGCB* gcb = nullptr;
  int scanner = 0;
  std::vector<void*> blocks;
};

TEST_F(OutputColumn, TableColumnCopiesItsVariable) {
  auto* source = make<qen::ds::var_desc>();
  std::memcpy(source->tag, "NAME", 4);
  source->length = 12;
  source->flags = 0x804;
  source->name = "AMOUNT";
  source->name_length = 6;
  sql_symbol* v = symbol(SYMK_V, "AMOUNT");
  v->word1 = source;
  qen::ds::var_desc d = describe(v, 1, 8);
  EXPECT_EQ(std::memcmp(&d, source, sizeof d), 0);
}

TEST_F(OutputColumn, NamesAlongTheChain) {
  // The first name that is not a temporary one, its trailing blanks left off.
  sql_symbol* base = symbol(SYMK_A, "TOTAL   ");
  sql_symbol* top = over(over(base, "#TEM0002"), "#TEM0001");
  qen::ds::var_desc d = describe(top, 1, 8);
  EXPECT_EQ(name_of(d), "TOTAL");
  EXPECT_EQ(std::string(d.tag, 4), "NAME");
  // Every name temporary: the column's own, shown with '_' for its '#'.
  sql_symbol* t = over(symbol(SYMK_A, "#TEM0009"), "#TEM0003");
  d = describe(t, 2, 4);
  EXPECT_EQ(name_of(d), "_TEM0003");
  EXPECT_EQ(t->name[0], '_');
}

TEST_F(OutputColumn, LengthTypeFormatsLabelAndFlag) {
  sql_symbol* base = symbol(SYMK_V, "X");  // no variable: described like any other
  base->option_length = 5;
  base->attribute = -1;
  set_format(&base->format, "COMMA", 10, 2);
  set_format(&base->informat, "BEST", 12, -3);
  base->label = const_cast<char*>("Base label");
  base->label_length = 10;
  sql_symbol* mid = over(base, "MID");
  mid->format.width = 7;  // a width without a name stops the search
  sql_symbol* top = over(mid, "TOP");
  top->attribute = 0;     // records nothing: the next one decides
  qen::ds::var_desc d = describe(top, 1, 16);
  EXPECT_EQ(name_of(d), "TOP");
  EXPECT_EQ(d.length, 5);
  EXPECT_EQ(d.type, 1);
  EXPECT_EQ(d.format_length, 0);
  EXPECT_EQ(d.format_width, 7);
  EXPECT_EQ(std::string(d.informat, static_cast<size_t>(d.informat_length)), "BEST");
  EXPECT_EQ(d.informat_width, 12);
  EXPECT_EQ(d.informat_decimals, 0);  // below 0 taken as 0
  EXPECT_EQ(std::string(d.label, static_cast<size_t>(d.label_length)), "Base label");
  EXPECT_EQ(d.flags & 0x800u, 0u);    // mid records +1 first
  mid->attribute = -1;
  mid->format.width = 0;
  d = describe(top, 1, 16);
  EXPECT_EQ(d.flags & 0x800u, 0x800u);
  EXPECT_EQ(std::string(d.format, static_cast<size_t>(d.format_length)), "COMMA");
  EXPECT_EQ(d.format_width, 10);
  EXPECT_EQ(d.format_decimals, 2);
  // No declared length: the column's, at most 8 for a number; a blank format name is none.
  sql_symbol* plain = symbol(SYMK_A, "P");
  set_format(&plain->format, "    ", 0, 0);
  d = describe(plain, 1, 16);
  EXPECT_EQ(d.length, 8);
  EXPECT_EQ(d.format_length, 0);
  EXPECT_EQ(d.label_length, 0);
  d = describe(plain, 2, 200);
  EXPECT_EQ(d.length, 200);
  EXPECT_EQ(d.type, 2);
}

TEST_F(OutputColumn, ACycleInTheChainEnds) {
  sql_symbol* a = symbol(SYMK_M, "#TEMA");
  sql_symbol* b = over(a, "#TEMB");
  auto* n = make<sql_node>();
  n->kind = NK_SYM;
  as_sym(n)->symbol = b;
  a->word3 = n;
  qen::ds::var_desc d = describe(b, 2, 3);
  EXPECT_EQ(name_of(d), "_TEMB");
}

}  // namespace
