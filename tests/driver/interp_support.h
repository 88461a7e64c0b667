// Test support for the expression interpreter: hand-built expression trees with their
// parent links, a step whose work area holds the test row, and one evaluation entry
// that answers the result code and the final cell.
#pragma once
#include <initializer_list>
#include <string>

#include "driver/sqxinterp.h"
#include "host/abi/m030_formats.h"
#include "host/abi/m038_functions.h"
#include "tests/driver/exec_support.h"

namespace interp_test {

// Builds small expression trees in memory, runs them through sqxexpi and keeps the cell left on
// top of the value stack. The builder methods allocate zeroed nodes; op and call tie children to
// their parent in both directions. The column builders also write into row, which SetUp hangs on
// the step as rows[0], so a tree sees the row as it stands when eval runs. number and text call
// eval and add checks on the result. special_missing makes a NaN with the code in bits 40 to 47:
// 0x41 gives 0xFFFF410000000000.
inline double special_missing(uint8_t code) {
  uint64_t bits = 0xFFFF000000000000ull | (static_cast<uint64_t>(code) << 40);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

class InterpFixture : public exec_test::ExecFixture {
 protected:
  void SetUp() override {
    ExecFixture::SetUp();
    step_plan = step_node(NK_SRC, "SRC");
    step = qx_step(step_plan);
    step->rows[0] = row;
    std::memset(row, ' ', sizeof row);
  }

  sql_node* node(int32_t kind, int16_t type = 0) {
    auto* n = static_cast<sql_node*>(std::calloc(1, sizeof(sql_node)));
    nodes.push_back(n);
    n->kind = static_cast<uint16_t>(kind);
    n->type = type;
    return n;
  }
  sql_node* num(double d) {
    sql_node* n = node(NK_LITN, -8);
    as_litn(n)->value = d;
    return n;
  }
  sql_node* str(const char* text) {
    sql_node* n = node(NK_LITC, static_cast<int16_t>(std::strlen(text)));
    leaf_text* t = as_text(n);
    // Keep the text shorter than kLeafInlineText: length is taken from the whole text, while this
    // copy takes at most kLeafInlineText - 1 bytes.
    std::strncpy(t->inline_text, text, kLeafInlineText - 1);
    t->text = t->inline_text;
    t->length = static_cast<int16_t>(std::strlen(text));
    return n;
  }
  // A numeric column at `offset` of the work area, holding `value`.
  sql_node* numcol(int32_t offset, double value) {
    std::memcpy(row + offset, &value, 8);
    sql_node* n = node(NK_SYM, -8);
    as_sym(n)->offset = offset;
    as_sym(n)->length = 8;
    as_sym(n)->type_code = 1;
    return n;
  }
  sql_node* charcol(int32_t offset, const char* text, int32_t length) {
    // Blanks go in first, then the text without its terminator: "ab" with length 4 becomes "ab"
    // and two blanks. The text must fit in length, and offset plus length in the 256 bytes of row.
    std::memset(row + offset, ' ', static_cast<size_t>(length));
    std::memcpy(row + offset, text, std::strlen(text));
    sql_node* n = node(NK_SYM, static_cast<int16_t>(length));
    as_sym(n)->offset = offset;
    as_sym(n)->length = static_cast<uint16_t>(length);
    as_sym(n)->type_code = 2;
    return n;
  }
  sql_node* op(int32_t kind, std::initializer_list<sql_node*> children, int16_t type = 0) {
    sql_node* n = node(kind, type);
    int32_t i = 0;
    for (sql_node* c : children) {
      n->child[i++] = c;
      // A null child keeps its slot and is counted, so later operands stay at their positions.
      if (c != nullptr) c->link = n;
    }
    n->count = i;
    return n;
  }
  // A call of a host library function by name.
  sql_node* call(const char* name, uint32_t cls, int32_t result_length, std::initializer_list<sql_node*> args) {
    auto* s = static_cast<sql_symbol*>(sqlmem(gcb, sizeof(sql_symbol), 2));
    s->kind = SYMK_F;
    s->symbol_class = cls;
    s->type = cls == FCLASS_NUM ? 1 : 2;
    s->length = static_cast<uint16_t>(cls == FCLASS_NUM ? 8 : result_length);
    s->name_length = static_cast<uint16_t>(std::strlen(name));
    std::memcpy(s->name, name, s->name_length);
    qen::function_descriptor d{};
    EXPECT_EQ(xfrname(gcb->host_task, name, s->name_length, 85, &d, &s->word3), 0) << name;
    sql_node* f = node(NK_SYM);
    as_sym(f)->symbol = s;
    sql_node* n = node(NK_FLST, static_cast<int16_t>(cls == FCLASS_NUM ? -8 : result_length));
    n->child[0] = f;
    f->link = n;
    // Slot 0 holds the function symbol, so arguments start at 1 and two arguments give a count of
    // 3.
    int32_t i = 1;
    for (sql_node* c : args) {
      n->child[i++] = c;
      c->link = n;
    }
    n->count = i;
    return n;
  }

  int32_t eval(sql_node* root) {
    used = 0;
    const int32_t rc = sqxexpi(step, root, &gcb->value_stack, &used, 0);
    // With nothing pushed, result keeps the cell of the previous evaluation, which is why number
    // and text also check used.
    if (used > 0 && gcb->value_stack != nullptr) result = gcb->value_stack[used - 1];
    return rc;
  }
  double number(sql_node* root) {
    EXPECT_EQ(eval(root) >= 0, true);
    EXPECT_EQ(used, 1);
    EXPECT_EQ(result.kind, VC_NUMBER);
    return result.number;
  }
  std::string text(sql_node* root) {
    EXPECT_GE(eval(root), 0);
    EXPECT_EQ(used, 1);
    EXPECT_EQ(result.kind, VC_CHAR);
    return result.kind == VC_CHAR ? std::string(result.text, result.length) : std::string("<number>");
  }

  sql_node* step_plan = nullptr;
  QxSt* step = nullptr;
  char row[256];
  int32_t used = 0;
  value_cell result{};
};

}  // namespace interp_test
