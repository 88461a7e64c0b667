// The date and time format tables of the label reduction: every name of fmtnamelist is
// found where it stands and nothing else is, each format's rows lie in rising widths
// between its start and the next format's, and the pictures the host's date writers are
// known to print read as those rows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pushdown/date_templates.h"

namespace {

std::string name_at(int32_t k) {
  std::string n(fmtnamelist[k] + 1, 8);
  while (!n.empty() && n.back() == ' ') n.pop_back();
  return n;
}

// The picture format `name` reads labels of `width` characters through, or "" for none.
std::string picture_for(const std::string& name, int32_t width) {
  int32_t first = 0, end = 0;
  date_format_rows(find_date_format(name), &first, &end);
  for (int32_t k = first; k < end; ++k)
    if (width >= templateinfo[k].min_width && width <= templateinfo[k].max_width) return templateinfo[k].picture;
  return "";
}

TEST(DateTemplates, EveryListedNameIsFoundAtItsPlaceAndNoOther) {
  for (int32_t k = 0; k < kDateFormatCount; ++k) {
    ASSERT_EQ(std::strlen(fmtnamelist[k]), 9u) << k;
    EXPECT_EQ(fmtnamelist[k][0], ' ') << k;
    EXPECT_EQ(find_date_format(name_at(k)), k) << name_at(k);
    if (k > 0) {
      EXPECT_LT(std::memcmp(fmtnamelist[k - 1], fmtnamelist[k], 9), 0) << name_at(k);
    }
  }
  EXPECT_EQ(name_at(0), "AFRDFDD");
  EXPECT_EQ(name_at(kDateFormatCount - 1), "YYQZ");
  // Formats outside the list: other date writers, the locale formats (served by their
  // fixed formats) and a language without its own formats.
  for (const char* other : {"HHMM", "E8601DA", "NLDATE", "EURDFDE", "DATE9", "", "DATETIMEX", "date"})
    EXPECT_EQ(find_date_format(other), -1) << other;
}

TEST(DateTemplates, EachFormatsRowsRiseInWidthAndAgreeOnDatetime) {
  int32_t previous_end = 0;
  for (int32_t k = 0; k < kDateFormatCount; ++k) {
    int32_t first = 0, end = 0;
    date_format_rows(k, &first, &end);
    EXPECT_EQ(first, previous_end) << name_at(k);
    ASSERT_LE(first, end) << name_at(k);
    for (int32_t r = first; r < end; ++r) {
      EXPECT_LE(templateinfo[r].min_width, templateinfo[r].max_width) << name_at(k);
      if (r > first) {
        EXPECT_LT(templateinfo[r - 1].max_width, templateinfo[r].min_width) << name_at(k);
      }
      EXPECT_EQ(std::strncmp(templateinfo[r].picture, "%Z", 2) == 0,
                std::strncmp(templateinfo[first].picture, "%Z", 2) == 0)
          << name_at(k);
    }
    previous_end = end;
  }
  EXPECT_EQ(previous_end, kTemplateRowCount);
}

TEST(DateTemplates, PicturesByWidth) {
  struct row {
    const char* name;
    int32_t width;
    const char* picture;
  };
  static const row kRows[] = {
      {"DATE", 5, "%P%0d%ub"},          {"DATE", 8, "%P%0d%ub%0y"},         {"DATE", 10, "%P%0d%ub%Y"},
      {"DATE", 11, "%P%0d-%ub-%Y"},     {"DATE", 4, ""},                    {"DATE", 12, ""},
      {"DATETIME", 9, "%Z%P%0d%ub%Y"},  {"DATETIME", 15, "%Z%P%0d%ub%0y:%0H:%0M"},
      {"DATETIME", 40, "%Z%P%0d%ub%Y:%0H:%0M:%0S"},
      {"TIME", 4, "%P%i"},              {"TIME", 5, "%P%i:%0M"},            {"TIME", 20, "%P%i:%0M:%0S"},
      {"TIMEAMPM", 8, "%P%i %p"},       {"TIMEAMPM", 11, "%P%i:%0M:%0S %p"},
      {"MMDDYY", 2, "%P%0m"},           {"MMDDYY", 4, "%P%0m%0d"},          {"MMDDYY", 5, "%P%0m/%0d"},
      {"MMDDYY", 7, "%P%0m%0d%0y"},     {"MMDDYY", 9, "%P%0m/%0d/%0y"},     {"MMDDYY", 10, "%P%0m/%0d/%Y"},
      {"DDMMYYC", 10, "%P%0d:%0m:%Y"},  {"YYMMDDD", 10, "%P%Y-%0m-%0d"},    {"DDMMYYB", 8, "%P%0d %0m %0y"},
      {"DDMMYYN", 8, "%P%0d%0m%Y"},     {"MMDDYYN", 10, ""},
      {"WORDDATE", 8, "%P%b"},          {"WORDDATE", 11, "%P%B"},           {"WORDDATE", 17, "%P%b %d, %Y"},
      {"WORDDATE", 18, "%P%B %d, %Y"},  {"WEEKDATE", 16, "%P%a, %b %d, %0y"},
      {"WEEKDATE", 29, "%P%A, %B %d, %Y"},
      {"YYQ", 5, "%P%0yQ%q"},           {"YYQ", 6, "%P%YQ%q"},              {"YYQR", 6, "%P%xyQ%r"},
      {"JULDATE", 6, "%P%0y%0j"},       {"JULDATE", 7, "%P%Y%0j"},
      {"IS8601DT", 19, "%Z%P%Y-%0m-%0dT%0H:%0M:%0S"},
      {"DTWKDATX", 3, "%Z%P%a"},        {"DTWKDATX", 37, "%Z%P%A, %d %B %Y"},
      {"ENGDFDD", 10, "%P%0d.%0m.%Y"},  {"ENGDFDE", 9, "%P%0d%ub%Y"},       {"ENGDFDN", 1, "%P%w1"},
      {"ENGDFDT", 16, "%Z%P%0d%ub%0y:%0H:%0M:%0S"},                         {"ENGDFDWN", 32, "%P%xA"},
      {"ENGDFMN", 1, "%P%xB"},          {"ENGDFMY", 7, "%P%ub%Y"},          {"ENGDFWDX", 12, "%P%d %u1b %Y"},
      {"ENGDFWKX", 15, "%P%a, %d %u1b %0y"},                                {"ENGDFWKX", 29, "%P%A, %d %B %Y"},
      // Formats the host does not write have no rows.
      {"DATEAMPM", 19, ""},             {"FRADFWDX", 12, ""},               {"TWMDY", 20, ""},
  };
  for (const row& r : kRows) EXPECT_EQ(picture_for(r.name, r.width), r.picture) << r.name << r.width;
}

}  // namespace
