// The INPUT routines compiled code calls: what they read, what a text the informat
// cannot read gives (the informat's missing value or blanks, and no note), and how a
// failing informat is reported (once, as a note when it cannot be found; an error the
// informat raised ends the routine with -3) or kept silent by an error-control argument.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "driver/sqxdrv.h"
#include "host/abi/m030_formats.h"
#include "tests/driver/interp_support.h"

namespace {

int32_t refusing_xffmt(qen::format_request*, void*) { return qen::kFormatBadArgument; }

class InputRoutines : public interp_test::InterpFixture {
 protected:
  // An INPUT call node of `children` children (an error-control argument makes four) and
  // its function-result symbol reading with the informat `name` (none: not found).
  sql_symbol* symbol(const char* name, uint32_t cls) {
    auto* s = static_cast<sql_symbol*>(sqlmem(gcb, sizeof(sql_symbol), 2));
    s->kind = SYMK_F;
    s->symbol_class = cls;
    s->type = cls == FCLASS_INPUTN ? 1 : 2;
    std::memcpy(s->name, "INPUT", 5);
    s->name_length = 5;
    if (name != nullptr) {
      qen::format_info info{};
      EXPECT_EQ(xfrname(nullptr, name, static_cast<int32_t>(std::strlen(name)), qen::kInformatKind, &info, &s->word3),
                0);
    }
    return s;
  }
  sql_node* call(int32_t children) {
    sql_node* n = node(NK_FLST);
    n->count = children;
    return n;
  }
  static char_descriptor text_of(const char* t) {
    return char_descriptor{static_cast<uint16_t>(std::strlen(t)), static_cast<uint16_t>(std::strlen(t)),
                           const_cast<char*>(t)};
  }
};

TEST_F(InputRoutines, NumbersReadWithTheWrittenWidthAndDecimals) {
  struct Case {
    const char* text;
    uint16_t width;
    int16_t decimals;
    double expected;  // NaN: missing
  };
  const Case cases[] = {
      {"12", 3, 0, 12}, {" 3.5", 3, 0, 3}, {"12345", 4, 0, 1234}, {"12", 8, 1, 1.2}, {"7.25", 0, 0, 7.25},
      {"ab", 3, 0, NAN}, {"", 3, 0, NAN},
  };
  sql_symbol* s = symbol("F", FCLASS_INPUTN);
  for (const Case& c : cases) {
    format_spec written{};
    written.width = c.width;
    written.decimals = c.decimals;
    const char_descriptor t = text_of(c.text);
    double v = 0;
    EXPECT_EQ(inputnum(call(3), s, &written, &t, &v), 0) << c.text;
    if (std::isnan(c.expected)) EXPECT_NE(missing_order(v), 0) << c.text;
    else EXPECT_EQ(v, c.expected) << c.text;
  }
  // A text that is no number gives missing without a note.
  EXPECT_TRUE(record.messages.empty());
}

TEST_F(InputRoutines, AnInformatNotFoundIsNotedOnceUnlessTheCallControlsErrors) {
  format_spec written{};
  const char_descriptor t = text_of("12");
  sql_symbol* s = symbol(nullptr, FCLASS_INPUTN);
  for (int i = 0; i < 2; ++i) {
    double v = 0;
    EXPECT_EQ(inputnum(call(3), s, &written, &t, &v), 0);
    EXPECT_NE(missing_order(v), 0);
  }
  EXPECT_EQ(record.count(533), 1);
  sql_symbol* quiet = symbol(nullptr, FCLASS_INPUTC);
  char out[4] = {'x', 'x', 'x', 'x'};
  char_descriptor r{4, 1, out};
  EXPECT_EQ(inputchar(call(4), quiet, &written, &t, &r), 0);
  EXPECT_EQ(std::string(out, 4), "    ");
  EXPECT_EQ(record.count(533), 1);
}

TEST_F(InputRoutines, AFailureTheInformatRaisesEndsTheRoutine) {
  hook(30, 45, reinterpret_cast<void*>(&refusing_xffmt));
  format_spec written{};
  const char_descriptor t = text_of("12");
  double v = 0;
  EXPECT_EQ(inputnum(call(3), symbol("F", FCLASS_INPUTN), &written, &t, &v), -3);
  EXPECT_NE(missing_order(v), 0);
  EXPECT_EQ(record.count(774), 1);
  char out[3] = {'a', 'b', 'c'};
  char_descriptor r{3, 3, out};
  EXPECT_EQ(inputchar(call(3), symbol("$", FCLASS_INPUTC), &written, &t, &r), -3);
  EXPECT_EQ(std::string(out, 3), "   ");
}

TEST_F(InputRoutines, TextsFillTheResult) {
  format_spec written{};
  written.width = 3;
  const char_descriptor t = text_of("abcdef");
  char out[5];
  char_descriptor r{5, 0, out};
  EXPECT_EQ(inputchar(call(3), symbol("$", FCLASS_INPUTC), &written, &t, &r), 0);
  EXPECT_EQ(std::string(out, 5), "abc  ");
  EXPECT_EQ(r.current_length, 5);
}

}  // namespace
