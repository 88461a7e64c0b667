// Row moves: the routine code generation writes for a step copies its passed-on columns
// into the produced row, merging neighbours, filling gaps and the row's tail with zeros
// whatever the row held before, and is not made for a step that produces only the row
// counter.
#include <cstring>
#include <vector>

#include "host/abi/m346_codegen.h"
#include "host/codegen/cgprog.h"
#include "planner/sqlcg.h"
#include "records/qxst.h"
#include "records/sqxcg.h"
#include "semantic/rslv_later.h"
#include "tests/semantic/tree_support.h"

namespace {

struct moved_column {
  int16_t source_row;
  int32_t source_offset;
  uint16_t length;
  int32_t offset;
  int32_t shares = -1;  // index of an earlier column with the same place
};

class RowMove : public tree_test::TreeTest {
 protected:
  QxSt* step(const std::vector<moved_column>& columns, int32_t row_length, uint16_t first_kind = SYMK_V) {
    auto* st = static_cast<QxSt*>(qen::host::pool_alloc(gcb->stmt_pool, sizeof(QxSt)));
    std::memset(st, 0, sizeof *st);
    std::memcpy(st->tag, "QxSt", 4);
    st->gcb = gcb;
    st->plan_node = sqlaloc(gcb, NK_FIL);
    st->plan_node->link = st;
    st->row_length = row_length;
    st->produced_count = static_cast<int32_t>(columns.size());
    st->produced = static_cast<step_column*>(qen::host::pool_alloc(gcb->stmt_pool, sizeof(step_column) * columns.size()));
    std::memset(st->produced, 0, sizeof(step_column) * columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
      step_column& c = st->produced[i];
      auto* s = static_cast<sql_symbol*>(qen::host::pool_alloc(gcb->stmt_pool, sizeof(sql_symbol)));
      std::memset(s, 0, sizeof *s);
      s->kind = i == 0 ? first_kind : static_cast<uint16_t>(SYMK_V);
      c.symbol = s;
      c.source_row = columns[i].source_row;
      c.source_offset = columns[i].source_offset;
      c.length = columns[i].length;
      c.offset = columns[i].offset;
      if (columns[i].shares >= 0) c.shares = &st->produced[columns[i].shares];
    }
    gcb->step_chain = st;
    return st;
  }
  // Generates, binds and runs the step's row move into row; the number of copies made.
  int32_t move(QxSt* st, char* row) {
    EXPECT_EQ(sqlcg(gcb), 0);
    SQXCGstr* u = gcb->code_unit;
    EXPECT_NE(u, nullptr);
    int32_t work[5] = {};
    EXPECT_EQ(wgbind(u->move_stream, work), 0);
    int32_t copies = 0;
    for (const auto& o : u->move_stream->program->ops) copies += o.opcode == CGO_COPY ? 1 : 0;
    auto* t = static_cast<cg_thread*>(st->row_builder);
    if (t != nullptr) {
      u->move_entry = t->entry;
      u->move_destination = row;
      u->move_stream->entry(u->move_stream);
    }
    wgclose(u->expr_stream);
    wgclose(u->move_stream);
    return copies;
  }
};

TEST_F(RowMove, CopiesMergeFillAndSkip) {
  char input[32];
  for (int i = 0; i < 32; ++i) input[i] = static_cast<char>('a' + i % 26);
  struct row_case {
    const char* what;
    std::vector<moved_column> columns;
    int32_t row_length;
    int32_t copies;        // copies of columns and of filler words
    const char* expected;  // the produced row, '.' a zero byte
  } cases[] = {
      {"neighbours in both rows: one copy", {{1, 0, 5, 0}, {1, 5, 3, 5}, {1, 8, 8, 8}}, 16, 1, "abcdefghijklmnop"},
      {"reversed: three copies", {{1, 8, 8, 0}, {1, 5, 3, 8}, {1, 0, 5, 11}}, 16, 3, "ijklmnopfghabcde"},
      {"two of three neighbours: two copies", {{1, 8, 8, 0}, {1, 0, 5, 8}, {1, 5, 3, 13}}, 16, 2, "ijklmnopabcdefgh"},
      {"a gap before a numeric column is zeros", {{1, 0, 5, 0}, {1, 8, 8, 8}}, 16, 3, "abcde...ijklmnop"},
      {"the row's tail is zeros", {{1, 0, 5, 0}}, 8, 2, "abcde..."},
      {"a shared column is copied once", {{1, 0, 4, 0}, {1, 0, 4, 0, 0}}, 4, 1, "abcd"},
  };
  for (const auto& c : cases) {
    QxSt* st = step(c.columns, c.row_length);
    st->rows[1] = input;
    char row[32];
    std::memset(row, 0xAA, sizeof row);
    EXPECT_EQ(move(st, row), c.copies) << c.what;
    for (int32_t i = 0; i < c.row_length; ++i) {
      const char want = c.expected[i] == '.' ? 0 : c.expected[i];
      EXPECT_EQ(row[i], want) << c.what << " at byte " << i;
    }
    EXPECT_EQ(static_cast<unsigned char>(row[c.row_length]), 0xAA) << c.what << ": past the row";
  }
}

TEST_F(RowMove, OnlyTheRowCounterGetsNoRoutine) {
  QxSt* st = step({{0, 0, 8, 0}}, 8, SYMK_N);
  char row[8] = {};
  EXPECT_EQ(move(st, row), 0);
  EXPECT_EQ(st->row_builder, nullptr);
}

}  // namespace
