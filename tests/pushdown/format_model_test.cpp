// The format model: one look-up of a format, then its labels for value after value, for
// date, user-defined and character formats; a handle the host does not know is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "host/abi/m000_kernel.h"
#include "host/abi/m030_formats.h"
#include "host/formats/udf.h"
#include "host/kernel/kernel.h"
#include "pushdown/zfmtml.h"

namespace {

namespace fmt = qen::host::fmt;

// These tests drive the format model through two families of calls: one takes a handle already
// looked up, the other a format name and the caller's allocator. In both, init builds a model, get
// may then be called for value after value, and term releases the model. Get hands back a label
// count and a pointer to text whose labels are as wide as the width given at init. User formats
// are defined in the host before the look-up that needs them, and the host with its locale flag is
// shared by the whole suite.
class FormatModel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { qen::host::start(); }
  // A failed look-up is only recorded, not fatal, so the caller goes on with whatever the host
  // left in h, which starts as null.
  static void* handle(const char* name, int32_t kind = qen::kFormatKind) {
    qen::format_info info{};
    void* h = nullptr;
    EXPECT_GE(xfrname(nullptr, name, static_cast<int32_t>(std::strlen(name)), kind, &info, &h), 0) << name;
    return h;
  }
};

// Values from 1 to 3 show A and the rest show C, so 2 gives A and 7 gives C. The ASSERT leaves
// only this function; the calling test carries on.
void define_grade() {
  fmt::udf_definition d;
  d.name = "FMGRADE";
  fmt::udf_value_range r;
  r.start = 1, r.end = 3, r.labels = {"A"};
  d.ranges = {r};
  d.other = "C";
  ASSERT_EQ(fmt::define_user_format(d), 0);
}

// Each label is exactly width characters long, leading blanks included, because that many are
// compared. The time 37815 is 10*3600 + 30*60 + 15 seconds, hence 10:30:15; a NaN under DATE fills
// the width with stars.
const struct label_case {
  const char* format;
  int32_t width, decimals;
  double value;
  const char* label;
} kCases[] = {
    {"DATE", 9, 0, 16500, "05MAR2005"},       {"DATE", 9, 0, 16501, "06MAR2005"},
    {"NLDDFWKX", 29, 0, 16500, "       Zaterdag, 5 Maart 2005"},
    {"TIME", 8, 0, 37815, "10:30:15"},        {"TIME", 11, 2, 37815.3, "10:30:15.30"},
    {"FMGRADE", 1, 0, 2, "A"},                {"FMGRADE", 1, 0, 7, "C"},
    {"DATE", 9, 0, NAN, "*********"},
};

// The caller's allocator of the kernel variants: counts what is held, and can be told
// to fail after some allocations.
struct counting_allocator {
  // Bytes, not blocks: it returns to zero only if each release passes the size its block was
  // allocated with.
  int64_t held = 0;
  int32_t allocations = 0;
  // Number of allocations that succeed before the rest fail: 0 refuses the first, 2 refuses the
  // third, and a negative value never refuses.
  int32_t fail_after = -1;
  // The context is this object's own address, so a copied counter would still charge the original.
  qen::rq_allocator allocator{this, &allocate, &release};
  static void* allocate(void* context, size_t size) {
    auto* self = static_cast<counting_allocator*>(context);
    if (self->fail_after >= 0 && self->allocations >= self->fail_after) return nullptr;
    ++self->allocations;
    self->held += static_cast<int64_t>(size);
    return ::operator new(size);
  }
  static void release(void* context, void* block, size_t size) {
    static_cast<counting_allocator*>(context)->held -= static_cast<int64_t>(size);
    ::operator delete(block);
  }
};

// The same model serves value after value; each call rewrites the whole label.
template <class Model>
void expect_label(const label_case& c, Model* model,
                  int32_t (*get)(Model*, const void*, int32_t*, const char**)) {
  for (int pass = 0; pass < 2; ++pass) {
    int32_t labels = 0;
    const char* out = nullptr;
    EXPECT_GE(get(model, &c.value, &labels, &out), 0);
    EXPECT_EQ(labels, 1) << c.format;
    // The length comes from the case, since get returns a count of labels but no length for them.
    EXPECT_EQ(std::string(out, static_cast<size_t>(c.width)), c.label) << c.format << c.width;
  }
}

TEST_F(FormatModel, LabelsOfSuccessiveValues) {
  define_grade();
  for (const auto& c : kCases) {
    fmt_model* model = nullptr;
    // Decimals go before the width here, so the TIME 11.2 case passes 2 and then 11.
    ASSERT_EQ(zfmtml_init(nullptr, handle(c.format), c.decimals, c.width, &model), 0) << c.format;
    expect_label(c, model, &zfmtml_get);
    EXPECT_EQ(zfmtml_term(model), 0);
  }
}

TEST_F(FormatModel, KernelVariantsFindTheFormatByNameAndUseTheCallersMemory) {
  define_grade();
  for (const auto& c : kCases) {
    counting_allocator memory;
    fmt_model_rq* model = nullptr;
    ASSERT_EQ(zfmtml_initRQ(&memory.allocator, c.format, static_cast<int32_t>(std::strlen(c.format)), c.decimals,
                            c.width, &model),
              0)
        << c.format;
    EXPECT_GT(memory.held, 0);
    expect_label(c, model, &zfmtml_getRQ);
    EXPECT_EQ(zfmtml_termRQ(model), 0);
    // Term must give back through the same allocator all that init and get took from it.
    EXPECT_EQ(memory.held, 0) << c.format;
  }
}

TEST_F(FormatModel, KernelVariantsRefuseUnknownNamesAndShortMemory) {
  counting_allocator memory;
  // A junk non-null start shows that a refused init itself sets the pointer to null.
  fmt_model_rq* model = reinterpret_cast<fmt_model_rq*>(1);
  EXPECT_EQ(zfmtml_initRQ(&memory.allocator, "NOSUCHFMT", 9, 0, 8, &model), kFmtModelUnknown);
  EXPECT_EQ(model, nullptr);
  EXPECT_EQ(zfmtml_initRQ(&memory.allocator, "DATE", 4, 0, 0, &model), kFmtModelUnknown);
  EXPECT_EQ(zfmtml_initRQ(nullptr, "DATE", 4, 0, 9, &model), kFmtModelUnknown);
  // Failing the first, second and third allocation in turn checks that init gives back the blocks
  // it already had, whichever step runs short.
  for (int32_t fail_after : {0, 1, 2}) {
    counting_allocator short_memory;
    short_memory.fail_after = fail_after;
    EXPECT_EQ(zfmtml_initRQ(&short_memory.allocator, "DATE", 4, 0, 9, &model), kFmtModelNoMemory) << fail_after;
    EXPECT_EQ(model, nullptr);
    EXPECT_EQ(short_memory.held, 0) << fail_after;
  }
  EXPECT_EQ(zfmtml_termRQ(nullptr), 0);
  // The kernel loads its format extension by name and no other.
  qen::kernel_methods* kernel = qen::host::global()->kernel;
  ASSERT_NE(kernel, nullptr);
  EXPECT_NE(kernel->load_extension(u"rqefmt", 6, 0), nullptr);
  EXPECT_EQ(kernel->load_extension(u"rqefmx", 6, 0), nullptr);
  // Five characters of the same text name "rqefm", so the length passed decides the match.
  EXPECT_EQ(kernel->load_extension(u"rqefmt", 5, 0), nullptr);
}

TEST_F(FormatModel, KernelVariantsStarTheRestOfALabelThatDoesNotConvert) {
  // A Latin-1 label in a session whose characters are UTF-8: the letter after "caf" is
  // two bytes there and does not fit the width.
  fmt::udf_definition d;
  d.name = "FMCAFE";
  fmt::udf_value_range r;
  r.start = 1, r.end = 1, r.labels = {"caf\xE9"};
  d.ranges = {r};
  ASSERT_EQ(fmt::define_user_format(d), 0);
  counting_allocator memory;
  fmt_model_rq* model = nullptr;
  ASSERT_EQ(zfmtml_initRQ(&memory.allocator, "FMCAFE", 6, 0, 4, &model), 0);
  const double one = 1;
  int32_t labels = 0;
  const char* out = nullptr;
  EXPECT_GE(zfmtml_getRQ(model, &one, &labels, &out), 0);
  EXPECT_EQ(std::string(out, 4), "caf\xE9");
  // The flag changes under a model already built, so the next get must follow the session as it is
  // now, not as it was at init.
  qen::host::global()->locale.multibyte = 1;
  EXPECT_GE(zfmtml_getRQ(model, &one, &labels, &out), 0);
  // Reset before the text is checked, because the flag is global and would otherwise carry over
  // into later tests.
  qen::host::global()->locale.multibyte = 0;
  EXPECT_EQ(std::string(out, 4), "caf*");
  EXPECT_EQ(zfmtml_termRQ(model), 0);
  EXPECT_EQ(memory.held, 0);
}

TEST_F(FormatModel, EveryLabelOfAMultilabelRangeHasRoom) {
  // One range with more labels than the usual room of 16.
  fmt::udf_definition d;
  d.name = "FMMANY";
  d.multilabel = true;
  fmt::udf_value_range r;
  r.start = 1, r.end = 5;
  // Labels run from a to t, one character each, to fit the width of 1 used below.
  for (int k = 0; k < 20; ++k) r.labels.push_back(std::string(1, static_cast<char>('a' + k)));
  d.ranges = {r};
  ASSERT_EQ(fmt::define_user_format(d), 0);
  // Room is counted in labels per value: 20 for this range, and 1 for a format that shows a single
  // label.
  EXPECT_EQ(zfmtml_label_room(static_cast<const qen::format_handle*>(handle("FMMANY"))), 20);
  EXPECT_EQ(zfmtml_label_room(static_cast<const qen::format_handle*>(handle("DATE"))), 1);
  const double three = 3;
  fmt_model* model = nullptr;
  ASSERT_EQ(zfmtml_init(nullptr, handle("FMMANY"), 0, 1, &model), 0);
  int32_t labels = 0;
  const char* out = nullptr;
  EXPECT_GE(zfmtml_get(model, &three, &labels, &out), 0);
  EXPECT_EQ(labels, 20);
  // Labels lie end to end, each taking the width: at width 1 the 20 labels fill 20 bytes, in the
  // order they were defined.
  EXPECT_EQ(std::string(out, 20), "abcdefghijklmnopqrst");
  EXPECT_EQ(zfmtml_term(model), 0);
  counting_allocator memory;
  fmt_model_rq* rq = nullptr;
  ASSERT_EQ(zfmtml_initRQ(&memory.allocator, "FMMANY", 6, 0, 1, &rq), 0);
  EXPECT_GE(zfmtml_getRQ(rq, &three, &labels, &out), 0);
  EXPECT_EQ(labels, 20);
  EXPECT_EQ(std::string(out, 20), "abcdefghijklmnopqrst");
  EXPECT_EQ(zfmtml_termRQ(rq), 0);
  EXPECT_EQ(memory.held, 0);
}

TEST_F(FormatModel, CharacterFormatsTakeTheirWidth) {
  fmt_model* model = nullptr;
  ASSERT_EQ(zfmtml_init(nullptr, handle("$UPCASE"), 0, 4, &model), 0);
  int32_t labels = 0;
  const char* out = nullptr;
  // For a character format the value pointer leads to the text itself. No length is passed, so the
  // model's width of 4 says how much is read.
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
  // The handle is good here; the zero width alone causes the refusal.
  EXPECT_EQ(zfmtml_init(nullptr, handle("DATE"), 0, 0, &model), kFmtModelUnknown);
  EXPECT_EQ(zfmtml_term(nullptr), 0);
}

}  // namespace
