// User-defined formats kept in the format catalog: a definition written to WORK is found
// by name through xfrname after the process forgets it, a $ format and a named library
// round-trip, a replaced entry gives the new labels, and damaged or missing entries are
// not found.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "host/abi/m030_formats.h"
#include "host/abi/m039_members.h"
#include "host/formats/udf.h"
#include "host/formats/udf_store.h"
#include "host/kernel/kernel.h"
#include "host/library/library.h"

namespace {

namespace fmt = qen::host::fmt;

// The shared definition has a gap on purpose: 1 to 5 gives the caller's label, 10 and above gives
// BIG, and values such as 7 between them give OTHER. The small label is what tells one version of
// a format from the next.
fmt::udf_definition sizes(const char* name, const char* small) {
  fmt::udf_definition d;
  d.name = name;
  fmt::udf_value_range a;
  a.start = 1;
  a.end = 5;
  a.labels = {small};
  fmt::udf_value_range b;
  b.start = 10;
  b.flags = qen::kUdfHigh;
  b.labels = {"BIG"};
  d.ranges = {a, b};
  d.other = "OTHER";
  return d;
}

// Each test has WORK and a second library, FMTLIB, on a fresh directory. TearDown removes FMTLIB
// but not WORK, so tests keep to format names of their own.
class FormatCatalog : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    qen::host::start();
    ASSERT_EQ(qen::host::make_work_library(), 0);
    char tmpl[] = "/tmp/qenfmtXXXXXX";
    // mkdtemp writes the final name into its argument, so the template must be a writable array
    // and not a literal.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    ASSERT_EQ(qen::host::assign_library("FMTLIB", dir), 0);
  }
  void TearDown() override {
    qen::host::deassign_library("FMTLIB");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // A failed lookup becomes the text "<not found>", so a test can expect absence as it expects any
  // other output. The user_defined check makes sure that no built-in format answered in its place.
  static std::string put(double v, const char* name, int32_t w) {
    void* h = nullptr;
    qen::format_info info{};
    int32_t rc = xfrname(nullptr, name, static_cast<int32_t>(std::strlen(name)), qen::kFormatKind, &info, &h);
    if (rc != 0) return "<not found>";
    EXPECT_EQ(info.user_defined, 1);
    std::string out(static_cast<size_t>(w), '?');
    EXPECT_EQ(xfxpn(v, w, 0, h, out.data()), 0);
    return out;
  }
  static std::string putc(const std::string& t, const char* name, int32_t w) {
    void* h = nullptr;
    if (xfrname(nullptr, name, static_cast<int32_t>(std::strlen(name)), qen::kFormatKind, nullptr, &h) != 0)
      return "<not found>";
    std::string out(static_cast<size_t>(w), '?');
    EXPECT_EQ(xfxpc(t.data(), static_cast<int32_t>(t.size()), h, out.data(), w), 0);
    return out;
  }
  // Returns the code of the open, so 0 means the entry exists and anything else that it does not.
  // The name must be in upper case, as it is stored.
  static int32_t entry_exists(const char* lib, const char* name, const char* type) {
    qen::ds::catalog_request r{};
    // The libref is a fixed 8-byte field filled with blanks, whereas the name carries a length.
    // The type has no length either and 8 bytes are copied, so callers must pass it padded, as in
    // "FORMAT  ".
    std::memset(r.libref, ' ', 8);
    std::memcpy(r.libref, lib, std::strlen(lib));
    r.name_length = static_cast<int16_t>(std::strlen(name));
    std::memcpy(r.name, name, std::strlen(name));
    std::memcpy(r.entry_type, type, 8);
    r.mode = 1;
    qen::ds::catalog_entry* e = nullptr;
    int32_t rc = xhoopen(&r, &e);
    if (rc == 0) xhoclos(e, 0);
    return rc;
  }
  // Replaces an entry's bytes directly, as another program would.
  static void write_entry(const char* lib, const char* name, const char* type, const std::string& bytes) {
    qen::ds::catalog_request r{};
    std::memset(r.libref, ' ', 8);
    std::memcpy(r.libref, lib, std::strlen(lib));
    r.name_length = static_cast<int16_t>(std::strlen(name));
    std::memcpy(r.name, name, std::strlen(name));
    std::memcpy(r.entry_type, type, 8);
    r.mode = 2;
    qen::ds::catalog_entry* e = nullptr;
    ASSERT_EQ(xhoopen(&r, &e), 0);
    ASSERT_EQ(xhowrit(e, bytes.data(), static_cast<int32_t>(bytes.size())), 0);
    ASSERT_EQ(xhoclos(e, 0), 0);
  }
};

TEST_F(FormatCatalog, DefinitionIsStoredAndFoundByName) {
  ASSERT_EQ(fmt::define_user_format(sizes("sizea", "SMALL")), 0);
  EXPECT_EQ(entry_exists("WORK", "SIZEA", "FORMAT  "), 0);
  EXPECT_EQ(put(3, "sizea.", 5), "SMALL");
  EXPECT_EQ(put(1e6, "SIZEA", 5), "BIG  ");
  // The name may carry a width and a period in any mix of case, and 7 lies in the gap between the
  // ranges.
  EXPECT_EQ(put(7, "SizeA5.", 5), "OTHER");
  // Another program replaces the entry: the next lookup compiles the new definition.
  write_entry("WORK", "SIZEA", "FORMAT  ", fmt::encode_user_format(sizes("SIZEA", "TINY")));
  EXPECT_EQ(put(3, "SIZEA", 5), "TINY ");
}

TEST_F(FormatCatalog, HandleStaysWhileTheEntryIsUnchanged) {
  ASSERT_EQ(fmt::define_user_format(sizes("SIZEB", "SMALL")), 0);
  void* h1 = nullptr;
  void* h2 = nullptr;
  ASSERT_EQ(xfrname(nullptr, "SIZEB", 5, qen::kFormatKind, nullptr, &h1), 0);
  ASSERT_EQ(xfrname(nullptr, "SIZEB", 5, qen::kFormatKind, nullptr, &h2), 0);
  // Equal pointers show that the second lookup reused the compiled format while its entry was
  // unchanged.
  EXPECT_EQ(h1, h2);
  // Replaced: a handle taken before still applies the old definition.
  ASSERT_EQ(fmt::define_user_format(sizes("SIZEB", "WEE")), 0);
  std::string out(5, '?');
  // h1 was taken before the replacement, so its compiled definition must stay allocated and
  // unaltered for as long as the handle may be used.
  EXPECT_EQ(xfxpn(3, 5, 0, h1, out.data()), 0);
  EXPECT_EQ(out, "SMALL");
  EXPECT_EQ(put(3, "SIZEB", 5), "WEE  ");
}

TEST_F(FormatCatalog, CharacterFormatInANamedLibrary) {
  fmt::udf_definition d;
  d.name = "$grade";
  // The library is given in lower case and matches FMTLIB. The "$" is not part of the stored name:
  // the entry is GRADE, and its type FORMATC marks it as a character format.
  d.library = "fmtlib";
  fmt::udf_value_range a;
  a.start_text = "A";
  a.end_text = "C";
  a.labels = {"GOOD"};
  fmt::udf_value_range b;
  // These 32 characters check that a long bound is stored and compared whole. The first range
  // shows an ordinary span: "B" lies between "A" and "C".
  b.start_text = "a very long value beyond sixteen";
  b.end_text = b.start_text;
  b.labels = {"LONG"};
  d.ranges = {a, b};
  ASSERT_EQ(fmt::define_user_format(d), 0);
  EXPECT_EQ(entry_exists("FMTLIB", "GRADE", "FORMATC "), 0);
  EXPECT_NE(entry_exists("WORK", "GRADE", "FORMATC "), 0);
  // The lookup names no library and still finds the entry in FMTLIB, although WORK has none.
  EXPECT_EQ(putc("B", "$GRADE.", 4), "GOOD");
  EXPECT_EQ(putc("a very long value beyond sixteen", "$GRADE", 4), "LONG");
  EXPECT_EQ(putc("Z", "$GRADE", 4), "Z   ");
}

TEST_F(FormatCatalog, MultilabelAndFlagsRoundTrip) {
  fmt::udf_definition d;
  d.name = "ML";
  d.multilabel = true;
  d.fuzz = 0.5;
  d.default_width = 9;
  fmt::udf_value_range a;
  a.start = 0;
  a.end = 10;
  a.flags = qen::kUdfStartExcluded;
  a.labels = {"LOW", "SMALL"};
  d.ranges = {a};
  fmt::udf_definition back;
  // The first half goes through the encoded bytes in memory alone, so a fault in the encoding
  // shows up apart from one in the catalog.
  ASSERT_TRUE(fmt::decode_user_format(fmt::encode_user_format(d), &back));
  EXPECT_EQ(back.name, "ML");
  EXPECT_TRUE(back.multilabel);
  EXPECT_EQ(back.fuzz, 0.5);
  EXPECT_EQ(back.default_width, 9);
  // An OTHER that was never set must come back unset and not as an empty label, or unmatched
  // values would print blank.
  EXPECT_FALSE(back.other.has_value());
  ASSERT_EQ(back.ranges.size(), 1u);
  EXPECT_EQ(back.ranges[0].flags, qen::kUdfStartExcluded);
  EXPECT_EQ(back.ranges[0].labels, (std::vector<std::string>{"LOW", "SMALL"}));
  // The compiled layout read back from the catalog keeps the multilabel option.
  ASSERT_EQ(fmt::define_user_format(d), 0);
  void* h = nullptr;
  ASSERT_EQ(xfrname(nullptr, "ML", 2, qen::kFormatKind, nullptr, &h), 0);
  auto* fh = static_cast<const qen::format_handle*>(h);
  ASSERT_TRUE(fh->user_defined);
  EXPECT_EQ(fh->compiled->kind, 1);
  // The option is the character '1', not the number 1.
  EXPECT_EQ(fh->compiled->options[2], '1');
  EXPECT_EQ(fh->compiled->range_counts[0], 1);
  EXPECT_EQ(fh->compiled->ranges[0].label_count, 2);
  EXPECT_EQ(fh->info.default_width, 9);
}

TEST_F(FormatCatalog, DamagedMissingAndBadEntries) {
  // Truncated, foreign and over-long counts are refused, never read past their end.
  std::string good = fmt::encode_user_format(sizes("DMG", "SMALL"));
  fmt::udf_definition d;
  // The cuts run from nothing at all to a single byte short, and each must be refused, so an
  // incomplete definition is never used in part.
  for (size_t cut : {size_t{0}, size_t{5}, size_t{12}, good.size() / 2, good.size() - 1})
    EXPECT_FALSE(fmt::decode_user_format(good.substr(0, cut), &d)) << cut;
  std::string huge = good;
  // The length stays right while these two bytes claim far more than follows, so the decoder has
  // to check against the size it was given.
  huge[8] = '\xFF';
  huge[9] = '\xFF';
  EXPECT_FALSE(fmt::decode_user_format(huge, &d));
  // The catalog stores the bytes without looking at them; it is the lookup that rejects them, and
  // the caller sees an ordinary missing format.
  write_entry("WORK", "DMG", "FORMAT  ", std::string(300, 'x'));
  EXPECT_EQ(put(3, "DMG", 5), "<not found>");
  // An entry naming another format is not taken for this one.
  write_entry("WORK", "OTHERNM", "FORMAT  ", good);
  EXPECT_EQ(put(3, "OTHERNM", 5), "<not found>");
  EXPECT_EQ(put(3, "NEVERDEFINED", 5), "<not found>");
  // A bad definition writes nothing.
  fmt::udf_definition bad = sizes("BAD1", "X");
  // The ranges are the ones other tests store without trouble; the name is refused because it ends
  // in a digit, which could not be told from a width.
  EXPECT_EQ(fmt::define_user_format(bad), qen::kFormatBadArgument);
  EXPECT_NE(entry_exists("WORK", "BAD1", "FORMAT  "), 0);
  bad.name = "OK";
  bad.library = "NOSUCH";
  // The name is good this time, so the failure comes from the library that was never assigned.
  EXPECT_NE(fmt::define_user_format(bad), 0);
}

}  // namespace
