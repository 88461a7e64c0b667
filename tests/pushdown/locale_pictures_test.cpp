// Locale formats: the host's locale service numbers its settings as LocaleKeys does, and
// the pictures and names of each NL format are built from the locale's settings, with
// two-digit fields, the datetime prefix, empty patterns and the names' characters as the
// reading of labels needs them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/abi/m000_kernel.h"
#include "host/kernel/kernel.h"
#include "pushdown/fixuni.h"
#include "pushdown/locale_pictures.h"
#include "records/global.h"
#include "records/locale_settings.h"

namespace {

std::string setting(const qen::host_locale& l, int32_t n) {
  return std::string(l.settings[n].text, static_cast<size_t>(l.settings[n].length));
}

int32_t number_of(const char* key) {
  for (int32_t i = 0; i < 118; ++i)
    if (std::strcmp(LocaleKeys[i].key, key) == 0) return i;
  return -1;
}

void put(qen::host_locale& l, const char* key, const char* text) {
  const int32_t n = number_of(key);
  ASSERT_GE(n, 0) << key;
  l.settings[n].length = static_cast<int16_t>(std::strlen(text));
  std::memcpy(l.settings[n].text, text, std::strlen(text));
}

TEST(LocaleService, TheCurrentLocaleIsEnUsNumberedAsLocaleKeys) {
  qen::host::start();
  const qen::host_locale* current = wlocale(nullptr);
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(wlocale("en_US"), current);
  EXPECT_EQ(wlocale("fr_FR"), nullptr) << "a locale the host has no settings for is not made";
  const struct {
    const char* category;
    const char* key;
    const char* value;
  } rows[] = {
      {"ELF", "LOCALE", "en_US"},        {"TIME", "DATE_FORMAT", "%B %e, %Y"}, {"TIME", "ABMON01", "Jan"},
      {"TIME", "MON03", "March"},        {"TIME", "ABDAY1", "Sun"},           {"TIME", "DAY7", "Saturday"},
      {"TIME", "AM", "AM"},              {"TIME", "PM", "PM"},                {"NUMERIC", "DECIMAL_POINT", "."},
      {"MEASUREMENT", "MEASUREMENT", "US"}, {"NAME", "NAME_FMT", ""},
  };
  for (const auto& r : rows) {
    const int32_t n = number_of(r.key);
    ASSERT_GE(n, 0) << r.key;
    EXPECT_STREQ(LocaleKeys[n].category, r.category) << r.key;
    EXPECT_EQ(setting(*current, n), r.value) << r.key;
  }
  EXPECT_EQ(number_of("DATE_FORMAT"), 27);
  EXPECT_EQ(number_of("DATE_MMDD_SHORT_FORMAT"), 41);
  EXPECT_EQ(number_of("PM"), 82);
  EXPECT_EQ(number_of("MEASUREMENT"), 117);
}

TEST(LocalePictures, PicturesFollowTheTemplatesSettings) {
  qen::host_locale l{};
  put(l, "DATE_FORMAT", "%d.%m.%Y");
  put(l, "DATE_SHORT_FORMAT", "%e.%o.%y");
  put(l, "DATETIME_FORMAT", "%d%b%Y:%H:%M:%S");
  put(l, "TIME_AMPM_FORMAT", "%I:%M %p");
  put(l, "TIME_FORMAT", "%H:%M");
  put(l, "DATE_YYMM_FORMAT", "");
  const struct {
    const char* format;
    const char* first;
    const char* second;
  } rows[] = {
      {"NLDATE", "%P%0d.%0m.%Y", "%P%0e.%m.%0y"},            // %e with %o: %o is the month
      {"NLDATM", "%Z%P%0d%b%Y:%0H:%0M:%0S", ""},             // no short pattern: no picture
      {"NLTIMAP", "%P%I:%0M %p", "%P%I:%0M %p"},             // the hour keeps any digits
      {"NLTIME", "%P%0H:%0M", "%P%0H:%0M"},
      {"NLDATEMN", "%P%B", "%P%b"},
      {"NLDATEWN", "%P%A", "%P%a"},
      {"NLDATEYM", "", ""},                                  // an empty pattern fits nothing
  };
  for (const auto& r : rows) {
    const nlfmt_template* t = find_nlfmt(r.format);
    ASSERT_NE(t, nullptr) << r.format;
    const locale_pictures p = make_locale_pictures(*t, l);
    EXPECT_EQ(p.first, r.first) << r.format;
    EXPECT_EQ(p.second, r.second) << r.format;
  }
  EXPECT_EQ(find_nlfmt("NLX"), nullptr);
  EXPECT_EQ(find_nlfmt("DATE"), nullptr);
}

TEST(LocalePictures, NamesAreUpperCasedAndForeignCharactersStarred) {
  qen::host_locale l{};
  put(l, "MON02", "f\xe9vrier");
  put(l, "MON08", "ao\xfbt");
  put(l, "ABDAY1", "dim.");
  put(l, "AM", "am");
  const locale_pictures p = make_locale_pictures(*find_nlfmt("NLDATE"), l);
  EXPECT_EQ(p.names.months[1], "F*VRIER");
  EXPECT_EQ(p.names.months[7], "AO*T");
  EXPECT_EQ(p.names.day_abbreviations[0], "DIM.");
  EXPECT_EQ(p.names.am, "AM");
  EXPECT_EQ(p.names.months.size(), 12u);
  EXPECT_EQ(p.names.days.size(), 7u);
}

// Escapes become the session's characters: in a single-byte session a code point above
// 0xFF has no character and is written as a character reference; 0xA4 is always the
// byte 0x01; a malformed escape is copied as it stands.
TEST(LocaleEscapes, EscapesBecomeTheSessionsCharacters) {
  qen::host::start();
  const struct {
    int32_t multibyte;
    const char* text;
    const char* native;
  } rows[] = {
      {0, "f<U00E9>vrier", "f\xe9vrier"},      {1, "f<U00E9>vrier", "f\xc3\xa9vrier"},
      {0, "<u00e9>t<U00C9>", "\xe9t\xc9"},      {0, "<U0161>", "&#353;"},
      {1, "<U0161>", "\xc5\xa1"},                {0, "a<U00A4>b", "a\x01" "b"},
      {1, "<U00A0>", "\xc2\xa0"},                {0, "<U00G9>x", "<U00G9>x"},
      {0, "<U00E9", "<U00E9"},                    {0, "plain", "plain"},
  };
  qen::host_global* g = qen::binding::g_global;
  const int32_t kept = g->locale.multibyte;
  for (const auto& r : rows) {
    g->locale.multibyte = r.multibyte;
    char out[32];
    int32_t status = -1;
    const int32_t n = uvalue2native(r.text, static_cast<int32_t>(std::strlen(r.text)), out, 32, &status);
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)), r.native) << r.text;
    EXPECT_EQ(status, 0);
  }
  g->locale.multibyte = 0;
  char out[8];
  int32_t status = 0;
  EXPECT_EQ(uvalue2native("ab<U0161>", 9, out, 4, &status), 2) << "the reference does not fit after ab";
  EXPECT_EQ(status, kUvalueTruncated);
  // fixuni: 1 and a blank-filled field when the text held escapes, else 0 and the text.
  char field[10];
  EXPECT_EQ(fixuni("ao<U00FB>t", 10, field, 10), 1);
  EXPECT_EQ(std::string(field, 10), "ao\xfbt      ");
  EXPECT_EQ(fixuni("Mars", 4, field, 10), 0);
  EXPECT_EQ(std::string(field, 10), "Mars      ");
  EXPECT_EQ(fixuni("much too long", 13, field, 10), 0);
  EXPECT_EQ(std::string(field, 10), "much too l");
  g->locale.multibyte = kept;
}

// A locale whose names hold escapes keeps every name as it stands (converted, not
// upper-cased); its patterns are converted too.
TEST(LocaleEscapes, EscapedNamesAreKeptAsTheyStand) {
  qen::host::start();
  qen::host_locale l{};
  put(l, "DATE_FORMAT", "%d<U002E>%m<U002E>%Y");
  put(l, "MON02", "f<U00E9>vrier");
  put(l, "MON03", "mars");
  put(l, "AM", "am");
  const locale_pictures p = make_locale_pictures(*find_nlfmt("NLDATE"), l);
  EXPECT_TRUE(p.names.converted);
  EXPECT_EQ(p.names.months[1], "f\xe9vrier");
  EXPECT_EQ(p.names.months[2], "mars");
  EXPECT_EQ(p.names.am, "am");
  EXPECT_EQ(p.first, "%P%0d.%0m.%Y");
  qen::host_locale plain{};
  put(plain, "MON03", "mars");
  EXPECT_FALSE(make_locale_pictures(*find_nlfmt("NLDATE"), plain).names.converted);
}

}  // namespace
