// The format model: one look-up of a format, then its labels for value after value, for
// date, user-defined and character formats; a handle the host does not know is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "host/abi/m030_formats.h"
#include "host/formats/udf.h"
#include "host/kernel/kernel.h"
#include "pushdown/zfmtml.h"

namespace {

namespace fmt = qen::host::fmt;

class FormatModel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { qen::host::start(); }
  static void* handle(const char* name, int32_t kind = qen::kFormatKind) {
    qen::format_info info{};
    void* h = nullptr;
    EXPECT_GE(xfrname(nullptr, name, static_cast<int32_t>(std::strlen(name)), kind, &info, &h), 0) << name;
    return h;
  }
};

TEST_F(FormatModel, LabelsOfSuccessiveValues) {
  fmt::udf_definition d;
  d.name = "FMGRADE";
  fmt::udf_value_range r;
  r.start = 1, r.end = 3, r.labels = {"A"};
  d.ranges = {r};
  d.other = "C";
  ASSERT_EQ(fmt::define_user_format(d), 0);
  const struct {
    const char* format;
    int32_t width, decimals;
    double value;
    const char* label;
  } cases[] = {
      {"DATE", 9, 0, 16500, "05MAR2005"},       {"DATE", 9, 0, 16501, "06MAR2005"},
      {"NLDDFWKX", 29, 0, 16500, "       Zaterdag, 5 Maart 2005"},
      {"TIME", 8, 0, 37815, "10:30:15"},        {"TIME", 11, 2, 37815.3, "10:30:15.30"},
      {"FMGRADE", 1, 0, 2, "A"},                {"FMGRADE", 1, 0, 7, "C"},
      {"DATE", 9, 0, NAN, "*********"},
  };
  for (const auto& c : cases) {
    fmt_model* model = nullptr;
    ASSERT_EQ(zfmtml_init(nullptr, handle(c.format), c.decimals, c.width, &model), 0) << c.format;
    // The same model serves value after value; each call rewrites the whole label.
    for (int pass = 0; pass < 2; ++pass) {
      int32_t labels = 0;
      const char* out = nullptr;
      EXPECT_GE(zfmtml_get(model, &c.value, &labels, &out), 0);
      EXPECT_EQ(labels, 1) << c.format;
      EXPECT_EQ(std::string(out, static_cast<size_t>(c.width)), c.label) << c.format << c.width;
    }
    EXPECT_EQ(zfmtml_term(model), 0);
  }
}

TEST_F(FormatModel, CharacterFormatsTakeTheirWidth) {
  fmt_model* model = nullptr;
  ASSERT_EQ(zfmtml_init(nullptr, handle("$UPCASE"), 0, 4, &model), 0);
  int32_t labels = 0;
  const char* out = nullptr;
  EXPECT_GE(zfmtml_get(model, "ab c", &labels, &out), 0);
  EXPECT_EQ(std::string(out, 4), "AB C");
  EXPECT_EQ(zfmtml_term(model), 0);
}

TEST_F(FormatModel, UnknownHandlesAndWidthsAreRefused) {
  char not_a_format[64] = "not a format handle";
  fmt_model* model = reinterpret_cast<fmt_model*>(1);
  EXPECT_EQ(zfmtml_init(nullptr, not_a_format, 0, 8, &model), kFmtModelUnknown);
  EXPECT_EQ(model, nullptr);
  EXPECT_EQ(zfmtml_init(nullptr, nullptr, 0, 8, &model), kFmtModelUnknown);
  EXPECT_EQ(zfmtml_init(nullptr, handle("DATE"), 0, 0, &model), kFmtModelUnknown);
  EXPECT_EQ(zfmtml_term(nullptr), 0);
}

}  // namespace
