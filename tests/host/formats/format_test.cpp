// Format applications (value, format, text) including missing and special missing
// values, character formats, date and time pictures, informat round trips, user-defined
// formats and the name services.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "host/abi/m030_formats.h"
#include "host/datetime/calendar.h"
#include "host/formats/udf.h"
#include "host/kernel/kernel.h"
#include "host/options/options.h"

namespace {

using qen::host::cal::missing;

class FormatServices : public ::testing::Test {
 protected:
  void SetUp() override { qen::host::start(); }

  // A failed lookup is reported but does not stop the test, and the caller then gets a null
  // handle. When no info is asked for, a local one takes the details and is dropped.
  static void* handle(const char* name, int32_t kind = qen::kFormatKind, qen::format_info* info = nullptr) {
    void* h = nullptr;
    qen::format_info i{};
    EXPECT_EQ(xfrname(nullptr, name, static_cast<int32_t>(std::strlen(name)), kind, info ? info : &i, &h), 0) << name;
    return h;
  }
  // The buffer starts as question marks, so bytes the format leaves alone show up in the
  // comparison. The return code is handed back and not checked here, because stars and fitted
  // values return codes of their own that Overflow looks at.
  static std::string put(double v, const char* name, int32_t w, int32_t d, int32_t* rc = nullptr) {
    std::string out(static_cast<size_t>(w > 0 ? w : 64), '?');
    int32_t r = xfxpn(v, w, d, handle(name), out.data());
    if (rc) *rc = r;
    return out;
  }
  // Unlike put(), this expects the code 0, so it suits calls that must succeed. A failing call has
  // to go to xfxpc directly, as in Characters.
  static std::string putc(const std::string& t, const char* name, int32_t w) {
    std::string out(static_cast<size_t>(w), '?');
    EXPECT_EQ(xfxpc(t.data(), static_cast<int32_t>(t.size()), handle(name), out.data(), w), 0);
    return out;
  }
};

struct num_case {
  double value;
  const char* format;
  int32_t width, decimals;
  const char* text;
};

// Halves round away from zero (2.5 as F4 gives 3), and a negative that rounds to zero loses its
// sign (-0.001 as F5.2 gives 0.00). HEX4 writes an integer in two's complement, so -1 is FFFF,
// while HEX16 writes the bits of the double. Missing values are told apart by a tag byte: 0xFE
// prints the period, 0xFF the underscore, and the letters count down from 0xFD for A to 0xE4 for
// Z.
TEST_F(FormatServices, Numbers) {
  const num_case cases[] = {
      {3.14159, "F", 8, 2, "    3.14"},        {-2.5, "", 6, 1, "  -2.5"},
      {2.5, "F", 4, 0, "   3"},               {-0.001, "F", 5, 2, " 0.00"},
      {1234.5, "F", 5, 2, " 1235"},           // decimals dropped to fit
      {1.5, "BEST", 12, 0, "         1.5"},   {1.0 / 3, "BEST", 12, 0, "0.3333333333"},
      {1e15, "BEST", 12, 0, "1E15"}, {123456789, "BEST", 8, 0, "1.2346E8"},
      {0.1 + 0.2, "BEST", 12, 0, "         0.3"}, {0, "BEST", 4, 0, "   0"},
      {-17, "BEST", 3, 0, "-17"},             {1234567.891, "COMMA", 12, 2, "1,234,567.89"},
      {-1234, "COMMA", 8, 0, "  -1,234"},     {1234.5, "DOLLAR", 10, 2, " $1,234.50"},
      {42, "Z", 5, 0, "00042"},               {-4.2, "Z", 6, 1, "-004.2"},
      {0.125, "PERCENT", 8, 1, "   12.5%"},   {-0.5, "PERCENT", 7, 0, "  (50%)"},
      {255, "HEX", 4, 0, "00FF"},             {-1, "HEX", 4, 0, "FFFF"},
      {1, "HEX", 16, 0, "3FF0000000000000"},  {12346, "E", 10, 0, " 1.235E+04"},
      {missing(0xFE), "F", 6, 2, "     ."},   {missing(0xFD), "BEST", 4, 0, "   A"},
      {missing(0xFF), "COMMA", 3, 0, "  _"},  {missing(0xE4), "DATE", 9, 0, "        Z"},
  };
  for (const auto& c : cases) {
    std::string expected = c.text;
    // Shorter texts in the table are right-aligned here, so "1E15" at width 12 is compared with
    // eight blanks before it.
    if (expected.size() < static_cast<size_t>(c.width)) expected.insert(0, c.width - expected.size(), ' ');
    expected.resize(static_cast<size_t>(c.width));
    EXPECT_EQ(put(c.value, c.format, c.width, c.decimals), expected) << c.value << " " << c.format << c.width;
  }
}

// BEST between its fixed and its E text at the widths where either can win: a value
// with more digits than the width shows, a small value the E text shows better, a value
// just below 10^15, and integers beyond 15 digits.
TEST_F(FormatServices, BestChoosesBetweenFixedAndE) {
  // One value with its text at widths 6, 8, 12 and 20. For 0.000012345678 six fixed characters
  // would show 0.0000, so the E text 1.2E-5 wins, while width 20 has room for the whole fixed
  // text. -1.5e-7 changes over between 8 and 12, because -0.00000015 takes 11 characters.
  struct best_case {
    double value;
    const char* b6;
    const char* b8;
    const char* b12;
    const char* b20;
  };
  const best_case cases[] = {
      {0.000012345678, "1.2E-5", "1.235E-5", "1.2345678E-5", "0.000012345678"},
      {999999999999999, "1E15", "1E15", "1E15", "999999999999999"},
      {0.123456789012345, "0.1235", "0.123457", "0.123456789", "0.123456789012345"},
      {1e-300, "1E-300", "1E-300", "1E-300", "1E-300"},
      {-1.5e-7, "-1E-7", "-1.5E-7", "-0.00000015", "-0.00000015"},
      {123456.5, "123457", "123456.5", "123456.5", "123456.5"},
      {2.0 / 3, "0.6667", "0.666667", "0.6666666667", "0.666666666666667"},
      {123456789012345678.0, "1.2E17", "1.235E17", "1.2345679E17", "123456789012345680"},
      {-0.00099, "-0.001", "-0.00099", "-0.00099", "-0.00099"},
      {98765.4321, "98765", "98765.43", "98765.4321", "98765.4321"},
      {1e16, "1E16", "1E16", "1E16", "10000000000000000"},
  };
  for (const auto& c : cases) {
    const std::pair<int32_t, const char*> widths[] = {{6, c.b6}, {8, c.b8}, {12, c.b12}, {20, c.b20}};
    for (const auto& [w, text] : widths) {
      std::string expected(text);
      // A text must not be longer than its width: the unsigned subtraction would wrap round and
      // ask for a huge pad.
      expected.insert(0, static_cast<size_t>(w) - expected.size(), ' ');
      EXPECT_EQ(put(c.value, "BEST", w, 0), expected) << c.value << " BEST" << w;
    }
  }
}

// Every width of every numeric format fills exactly its width, whatever the value.
TEST_F(FormatServices, EveryWidthIsFilled) {
  const char* names[] = {"F", "BEST", "E", "COMMA", "DOLLAR", "Z", "PERCENT", "HEX", "DATE", "DATETIME",
                         "TIME", "TIMEAMPM", "TOD", "HHMM", "MMDDYY", "DDMMYYN", "YYMMDDS", "MONYY",
                         "WORDDATE", "WEEKDATE", "WEEKDATX", "JULIAN", "YEAR", "QTR", "QTRR", "DOWNAME", "YYQ",
                         "YYQR", "DTDATE", "IS8601DT", "ENGDFDD", "NLDDFDE", "AFRDFDN", "EURDFDT", "NLDDFDWN",
                         "AFRDFMN", "NLDDFMY", "AFRDFWDX", "NLDDFWKX", "DANDFMN", "ITADFWDX", "SVEDFDT"};
  // Zero, both signs, very large and very small magnitudes, a subnormal, a plain NaN, infinity and
  // two missing values. Many of them make no sense as dates or times, yet the width must still be
  // filled.
  const double values[] = {0, -1, 1.5, -123456.789, 1e300, -1e-300, 5e-324, 16500, 1.4e9, -7e12,
                           std::nan(""), HUGE_VAL, missing(0xFE), missing(0xE4)};
  for (const char* name : names) {
    qen::format_info info{};
    void* h = handle(name, qen::kFormatKind, &info);
    // The widths come from the lookup's own limits, so a format whose limits change is tested over
    // its new range without an edit here.
    for (int32_t w = info.min_width; w <= info.max_width; ++w) {
      for (int32_t d = 0; d <= 3 && d <= info.max_decimals; ++d) {
        for (double v : values) {
          // One byte more than the width serves as a guard. The first '?' must stand at index w:
          // earlier means a byte was left unwritten, none found means the format wrote past its
          // field. For w = 5 the buffer has 6 bytes and the '?' must be at 5. This works because a
          // '?' is not expected in the output itself.
          std::string out(static_cast<size_t>(w) + 1, '?');
          int32_t rc = xfxpn(v, w, d, h, out.data());
          // Positive codes such as kFormatStars are results and not errors, so the check is for a
          // negative code.
          EXPECT_GE(rc, 0) << name << w;
          EXPECT_EQ(out.find('?'), static_cast<size_t>(w)) << name << w << "." << d << " " << v << " [" << out << "]";
        }
      }
    }
  }
}

TEST_F(FormatServices, Overflow) {
  int32_t rc = 0;
  EXPECT_EQ(put(123456, "F", 2, 0, &rc), "**");
  EXPECT_EQ(rc, qen::kFormatStars);
  EXPECT_EQ(put(12, "BEST", 1, 0, &rc), "*");
  // The text of this case, " 1235", is checked in Numbers; what matters here is that dropping
  // decimals returns its own code, different from the one for stars.
  put(1234.5, "F", 5, 2, &rc);
  EXPECT_EQ(rc, qen::kFormatFitted);
  // A plain NaN carries no missing-value tag and fills the field with stars, where missing(0xFE)
  // prints a period.
  EXPECT_EQ(put(std::nan(""), "F", 3, 0), "***");
}

// Lookups take a name in either case, with or without a width and period: "best" and "DATE9." both
// resolve. The width in the name does not narrow the limits, which stay 5 to 11 for DATE.
TEST_F(FormatServices, DefaultsAndInformation) {
  qen::format_info info{};
  handle("best", qen::kFormatKind, &info);
  EXPECT_EQ(info.default_width, 12);
  handle("DATE9.", qen::kFormatKind, &info);
  EXPECT_EQ(info.min_width, 5);
  EXPECT_EQ(info.max_width, 11);
  EXPECT_EQ(info.datetime_kind, 1);
  handle("$", qen::kFormatKind, &info);
  EXPECT_EQ(info.flags & 0x1, 1);
  EXPECT_EQ(info.character, 1);
  void* h = nullptr;
  // The code for an unknown name depends on the kind asked for, and the handle stays null.
  EXPECT_EQ(xfrname(nullptr, "NOSUCH", 6, qen::kFormatKind, &info, &h), qen::kFormatNotFound);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(xfrname(nullptr, "NOSUCH", 6, qen::kInformatKind, &info, &h), qen::kInformatNotFound);
  // With width 0 the format writes its default width, so the buffer has to hold those 12 bytes
  // although the call names no size.
  std::string out(12, '?');
  EXPECT_EQ(xfxpn(7, 0, 0, handle("BEST"), out.data()), 0);   // width 0: the default
  EXPECT_EQ(out, "           7");
}

// Character results are left-aligned, cut on the right when too long and filled with blanks when
// short. $HEX needs two places for each byte: "AB" gives 4142, and at width 6 two blanks follow.
TEST_F(FormatServices, Characters) {
  EXPECT_EQ(putc("abc", "$", 5), "abc  ");
  EXPECT_EQ(putc("abcdef", "$CHAR", 3), "abc");
  EXPECT_EQ(putc("  ab", "$CHAR", 4), "  ab");
  EXPECT_EQ(putc("aBc", "$UPCASE", 3), "ABC");
  EXPECT_EQ(putc("AB", "$HEX", 4), "4142");
  EXPECT_EQ(putc("AB", "$HEX", 6), "4142  ");
  std::string out(4, '?');
  // A numeric format is refused by the character call and a character format by the numeric one,
  // so a handle must go to the routine of its own type.
  EXPECT_EQ(xfxpc("x", 1, handle("F"), out.data(), 4), qen::kFormatBadArgument);
  EXPECT_LT(xfxpn(1, 4, 0, handle("$"), out.data()), 0);
}

struct date_case {
  double value;
  const char* format;
  int32_t width, decimals;
  const char* text;
};

TEST_F(FormatServices, DatesAndTimes) {
  // Dates count days from 01JAN1960 as day 0. 1 January 2005 is 45 * 365 + 12 leap days = 16437,
  // and 63 days more give 16500.
  const double d = 16500;   // 05MAR2005, a Saturday
  // Datetimes count seconds from the same origin. The time part is 37815.3, the number the TIME
  // rows use, and its .3 shows whether a picture with decimals keeps the fraction.
  const double dt = d * 86400 + 10 * 3600 + 30 * 60 + 15.3;
  // The width picks the picture: DATE gives 05MAR at 5, 05MAR05 at 7, 05MAR2005 at 9 and dashes at
  // 11, while 10 is the 9-wide text after a blank. WEEKDAY numbers this Saturday 7, but the
  // language formats number it 6 and the Sunday after it 7. The value 0.01 seconds before midnight
  // rounds up at one decimal and must carry into the date, giving 05MAR2005:00:00:00.0. In the
  // language rows d + 153 is 5 August and d - 59 is 5 January, months whose names differ from the
  // English ones.
  const date_case cases[] = {
      {d, "DATE", 9, 0, "05MAR2005"},        {d, "DATE", 7, 0, "05MAR05"},
      {d, "DATE", 5, 0, "05MAR"},            {d, "DATE", 11, 0, "05-MAR-2005"},
      {d, "DATE", 10, 0, " 05MAR2005"},      {0, "DATE", 9, 0, "01JAN1960"},
      {-1, "DATE", 9, 0, "31DEC1959"},       {d, "MMDDYY", 8, 0, "03/05/05"},
      {d, "MMDDYY", 10, 0, "03/05/2005"},    {d, "MMDDYY", 6, 0, "030505"},
      {d, "DDMMYY", 10, 0, "05/03/2005"},    {d, "YYMMDD", 10, 0, "2005-03-05"},
      {d, "YYMMDD", 8, 0, "05-03-05"},       {d, "YYMMDDN", 8, 0, "20050305"},
      {d, "MMDDYYP", 10, 0, "03.05.2005"},   {d, "DDMMYYD", 8, 0, "05-03-05"},
      {d, "MONYY", 7, 0, "MAR2005"},         {d, "MONYY", 5, 0, "MAR05"},
      {d, "WORDDATE", 18, 0, "     March 5, 2005"}, {d, "WORDDATE", 12, 0, " Mar 5, 2005"},
      {d, "WEEKDATE", 29, 0, "     Saturday, March 5, 2005"}, {d, "WEEKDATE", 3, 0, "Sat"},
      {d, "WORDDATX", 18, 0, "      5 March 2005"}, {d, "JULIAN", 7, 0, "2005064"},
      {d, "JULIAN", 5, 0, "05064"},          {d, "JULDATE", 7, 0, "2005064"},
      {d, "JULDAY", 3, 0, " 64"},            {dt, "DTWKDATX", 29, 0, "     Saturday, 5 March 2005"},          {d, "YEAR", 4, 0, "2005"},
      {d, "MONTH", 2, 0, " 3"},              {d, "QTR", 1, 0, "1"},
      {d, "DAY", 2, 0, " 5"},                {d, "WEEKDAY", 1, 0, "7"},
      {d, "DOWNAME", 9, 0, " Saturday"},     {d, "MONNAME", 3, 0, "Mar"},
      {d, "YYQ", 6, 0, "2005Q1"},            {d, "YYMM", 7, 0, "2005M03"},
      {d, "IS8601DA", 10, 0, "2005-03-05"},
      {dt, "DATETIME", 18, 0, "05MAR05:10:30:15"}, {dt, "DATETIME", 20, 0, " 05MAR2005:10:30:15"},
      {dt, "DATETIME", 22, 1, "05MAR2005:10:30:15.3"}, {dt, "DATETIME", 13, 0, "05MAR05:10:30"},
      {dt, "DTDATE", 9, 0, "05MAR2005"},     {16500 * 86400.0 - 0.01, "DATETIME", 21, 1, "05MAR2005:00:00:00.0"},     {dt, "IS8601DT", 19, 0, "2005-03-05T10:30:15"},
      {37815.3, "TIME", 8, 0, "10:30:15"},   {37815.3, "TIME", 11, 2, "10:30:15.30"},
      {37815.3, "TIME", 5, 0, "10:30"},      {3900, "TIME", 8, 0, " 1:05:00"},
      {-3600, "TIME", 8, 0, "-1:00:00"},     {360000, "TIME", 9, 0, "100:00:00"},
      {3900, "TOD", 8, 0, "01:05:00"},       {46800, "TIMEAMPM", 11, 0, " 1:00:00 PM"},
      {0, "TIMEAMPM", 10, 0, "12:00 AM"}, {0, "TIMEAMPM", 8, 0, "12 AM"},     {37815, "HHMM", 5, 0, "10:30"},
      // Language date formats write their language's names; a lone name is cut to the width.
      {d, "ENGDFDD", 10, 0, "05.03.2005"},   {d, "ENGDFDE", 9, 0, "05MAR2005"},
      {d, "NLDDFDE", 9, 0, "05MRT2005"},     {d, "AFRDFDE", 7, 0, "05MRT05"},
      {d, "ENGDFDN", 1, 0, "6"},             {d + 1, "NLDDFDN", 1, 0, "7"},
      {dt, "NLDDFDT", 18, 0, "05MRT05:10:30:15"}, {d, "NLDDFDWN", 9, 0, " Zaterdag"},
      {d, "AFRDFDWN", 3, 0, "Sat"},          {d, "NLDDFMN", 9, 0, "    Maart"},
      {d, "ENGDFMN", 2, 0, "Ma"},            {d, "AFRDFMY", 7, 0, "MRT2005"},
      {d, "NLDDFWDX", 3, 0, "Mrt"},          {d, "NLDDFWDX", 18, 0, "      5 Maart 2005"},
      {d, "AFRDFWDX", 12, 0, "  5 Mrt 2005"}, {d, "EURDFWKX", 29, 0, "     Saturday, 5 March 2005"},
      {d, "NLDDFWKX", 3, 0, " Za"},          {d, "AFRDFWKX", 17, 0, "Sa, 5 Mrt 2005"},
      // Languages whose month names are held but not their weekday names.
      {d, "DANDFMN", 9, 0, "    Marts"},    {d, "SVEDFMN", 9, 0, "     Mars"},
      {d, "ITADFWDX", 18, 0, "      5 Marzo 2005"}, {d + 153, "MACDFDE", 9, 0, "05AVG2005"},
      {d + 153, "SLODFWDX", 12, 0, "  5 Avg 2005"}, {dt, "NORDFDT", 18, 0, "05MAR05:10:30:15"},
      {d - 59, "ESPDFMY", 7, 0, "ENE2005"},  {d, "DANDFDN", 1, 0, "6"},
      {d, "ESPDFDD", 10, 0, "05.03.2005"},
  };
  for (const auto& c : cases) {
    std::string expected = c.text;
    if (expected.size() < static_cast<size_t>(c.width)) expected.insert(0, c.width - expected.size(), ' ');
    EXPECT_EQ(put(c.value, c.format, c.width, c.decimals), expected) << c.format << c.width;
  }
  // A day number this large has no date text, and stars fill the field as for a number too wide.
  EXPECT_EQ(put(1e12, "DATE", 9, 0), "*********");
  EXPECT_EQ(put(d, "DATE", 4, 0), "****");   // below the format's minimum width
  // No format writes weekday names a language does not hold, nor a language not held.
  for (const char* unknown : {"DANDFDWN", "SVEDFWKX", "ESPDFDWN", "FRADFDE", "CSYDFMN"}) {
    void* h = nullptr;
    // The refusal comes from the lookup, before any value is formatted. Danish shows the line
    // drawn: DANDFDN is accepted in the table above, since a weekday number needs no name, while
    // DANDFDWN is refused.
    EXPECT_LT(xfrname(nullptr, unknown, static_cast<int32_t>(std::strlen(unknown)), qen::kFormatKind, nullptr, &h), 0)
        << unknown;
  }
}

struct in_case {
  const char* text;
  const char* informat;
  int32_t decimals;
  double value;   // NaN: missing
  int32_t rc;
};

// The decimals apply to text without a point: "125" with 2 reads as 1.25, but "1.5" with 2 stays
// 1.5. Empty text and a lone period are missing values with code 0, whereas unreadable text, a
// minute of 75 or 31 February give a missing value together with kInvalidData.
TEST_F(FormatServices, Informats) {
  // Two-digit years depend on this option, so it is fixed before the table is run. With 1920 the
  // hundred years are 1920 to 2019: "05MAR19" is 2019, day 21613, and "05MAR21" falls back to
  // 1921.
  ASSERT_EQ(qen::host::set_option("YEARCUTOFF", "1920"), 0);
  const double M = std::nan("");
  const in_case cases[] = {
      {" 12.5", "F", 0, 12.5, 0},         {"125", "F", 2, 1.25, 0},
      {"1.5", "F", 2, 1.5, 0},            {"-3e2", "BEST", 0, -300, 0},
      {"abc", "F", 0, M, qen::kInvalidData}, {"", "F", 0, M, 0},
      {".", "F", 0, M, 0},                {"$1,234.50", "DOLLAR", 0, 1234.5, 0},
      {"(1,000)", "COMMA", 0, -1000, 0},  {"12%", "PERCENT", 0, 0.12, 0},
      {"FF", "HEX", 0, 255, 0},           {"05MAR2005", "DATE", 0, 16500, 0},
      {"5-mar-05", "DATE", 0, 16500, 0},  {"05MAR19", "DATE", 0, 21613, 0},
      {"05MAR21", "DATE", 0, -14181, 0},   // 1921 under the year cutoff 1920
      {"03/05/2005", "MMDDYY", 0, 16500, 0}, {"030505", "MMDDYY", 0, 16500, 0},
      {"05.03.2005", "DDMMYY", 0, 16500, 0}, {"20050305", "YYMMDD", 0, 16500, 0},
      {"2005-03-05", "YYMMDD", 0, 16500, 0}, {"2005064", "JULIAN", 0, 16500, 0},
      {"MAR2005", "MONYY", 0, 16496, 0},   {"10:30:15.5", "TIME", 0, 37815.5, 0},
      {"1:00 PM", "TIME", 0, 46800, 0},    {"10:75", "TIME", 0, M, qen::kInvalidData},
      {"05MAR2005:10:30:15", "DATETIME", 0, 16500 * 86400.0 + 37815, 0},
      {"31FEB2005", "DATE", 0, M, qen::kInvalidData},
  };
  for (const auto& c : cases) {
    double v = 0;
    int32_t rc = xfxin(c.text, static_cast<int32_t>(std::strlen(c.text)), c.decimals, handle(c.informat, qen::kInformatKind), &v);
    EXPECT_EQ(rc, c.rc) << c.text << " " << c.informat;
    // NaN equals nothing, itself included, so missing results need a test of their own. Since v
    // starts at 0, a missing value here was written by the informat, also when it returned
    // kInvalidData.
    if (std::isnan(c.value)) {
      EXPECT_TRUE(qen::host::cal::is_missing(v)) << c.text;
    } else {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text << " " << c.informat;
    }
  }
  char out[6];
  // $ drops leading blanks on input and $CHAR keeps them; both fill the rest of the 6 bytes with
  // blanks and write no terminator, hence the explicit length below.
  EXPECT_EQ(xfxic("  ab", 4, handle("$", qen::kInformatKind), out, 6), 0);
  EXPECT_EQ(std::string(out, 6), "ab    ");
  EXPECT_EQ(xfxic("  ab", 4, handle("$CHAR", qen::kInformatKind), out, 6), 0);
  EXPECT_EQ(std::string(out, 6), "  ab  ");
  EXPECT_EQ(xfxic("4142", 4, handle("$HEX", qen::kInformatKind), out, 2), 0);
  EXPECT_EQ(std::string(out, 2), "AB");
  // Options are process-wide and would reach later tests. The checks after set_option are EXPECTs,
  // so a failed one does not skip this reset.
  qen::host::reset_options();
}

// The option replaces the period of the ordinary missing value and leaves the special ones alone:
// 0xFD still prints A. It works on input too, where a lone "-" becomes missing and not invalid
// data.
TEST_F(FormatServices, MissingOption) {
  ASSERT_EQ(qen::host::set_option("MISSING", "-"), 0);
  EXPECT_EQ(put(missing(0xFE), "F", 3, 0), "  -");
  EXPECT_EQ(put(missing(0xFD), "F", 3, 0), "  A");
  double v = 0;
  EXPECT_EQ(xfxin("-", 1, 0, handle("F", qen::kInformatKind), &v), 0);
  EXPECT_TRUE(qen::host::cal::is_missing(v));
  qen::host::reset_options();
  EXPECT_EQ(put(missing(0xFE), "F", 3, 0), "  .");
}

TEST_F(FormatServices, RoundTrips) {
  const double values[] = {0, 1.5, -2.25, 16500, 37815, 1e-7, 123456.789};
  const char* formats[] = {"BEST", "F", "COMMA"};
  for (const char* f : formats) {
    for (double v : values) {
      // F and COMMA get three decimals, and BEST, which chooses its own, gets 0. Width 32 leaves
      // room for every value in the list.
      std::string s = put(v, f, 32, f[0] == 'B' ? 0 : 3);
      double back = 0;
      EXPECT_EQ(xfxin(s.data(), 32, 0, handle(f, qen::kInformatKind), &back), 0) << f << " " << s;
      // 5e-4 is half a unit of the third decimal: 1e-7 printed by F is 0.000 and reads back as 0,
      // which is within it. The relative part allows for digits BEST may round off.
      EXPECT_NEAR(back, v, std::fabs(v) * 1e-9 + 5e-4) << f << " " << s;
    }
  }
  const char* dates[] = {"DATE", "MMDDYY", "DDMMYY", "YYMMDD", "JULIAN"};
  for (const char* f : dates) {
    // The days include the origin, one before 1960 (-3000) and 21914, the last day of 2019.
    for (double day : {0.0, 16500.0, -3000.0, 21914.0}) {
      // These widths print a four-digit year. A two-digit one would come back through YEARCUTOFF
      // and could land in another century.
      int32_t w = std::strcmp(f, "DATE") == 0 ? 9 : std::strcmp(f, "JULIAN") == 0 ? 7 : 10;
      std::string s = put(day, f, w, 0);
      double back = 0;
      EXPECT_EQ(xfxin(s.data(), w, 0, handle(f, qen::kInformatKind), &back), 0) << f << " " << s;
      EXPECT_EQ(back, day) << f << " " << s;
    }
  }
  // Midnight, a middle value and 23:59:59, the last whole second of a day, must come back exactly.
  for (double t : {0.0, 37815.0, 86399.0}) {
    std::string s = put(t, "TIME", 8, 0);
    double back = 0;
    EXPECT_EQ(xfxin(s.data(), 8, 0, handle("TIME", qen::kInformatKind), &back), 0);
    EXPECT_EQ(back, t) << s;
  }
}

// One routine serves both directions, and the handle decides which: a format turns the 8-byte
// double into 6 characters, an informat turns 6 characters into the double. Source and target
// therefore swap places in the second request.
TEST_F(FormatServices, Request) {
  double v = 2.5;
  char text[6];
  qen::format_request r{&v, 8, text, 6, 0, 1, 0};
  EXPECT_EQ(xffmt(&r, handle("F")), 0);
  EXPECT_EQ(std::string(text, 6), "   2.5");
  // The blanks before 2.5 count, so produced is the whole field and not the 3 characters of the
  // number.
  EXPECT_EQ(r.produced, 6);
  double back = 0;
  qen::format_request in{"  7.25", 6, &back, 8, 0, 0, 0};
  EXPECT_EQ(xffmt(&in, handle("F", qen::kInformatKind)), 0);
  EXPECT_EQ(back, 7.25);
  qen::format_request bad{"x", 1, &back, 8, 0, 0, 0};
  // A request without a handle is answered with a code and needs no check by the caller first.
  EXPECT_EQ(xffmt(&bad, nullptr), qen::kFormatNotFound);
}

TEST_F(FormatServices, Best12AndNumberText) {
  char b[12];
  EXPECT_EQ(zfmb(1.5, b), 0);
  EXPECT_EQ(std::string(b, 12), "         1.5");
  char t[32];
  const double values[] = {0.1, 1.0 / 3, -1e300, 123456789012.0, 5e-324};
  for (double v : values) {
    EXPECT_EQ(xpfs(v, 32, 16, t), 0);
    // The field has no terminator, so it is copied with its length before strtod reads it. strtod
    // skips the leading blanks.
    std::string s(t, 32);
    // Equality is exact: the text must carry enough digits to give back the very same double, down
    // to the subnormal 5e-324.
    EXPECT_EQ(std::strtod(s.c_str(), nullptr), v) << s;
  }
  EXPECT_EQ(xpfs(12.5, 12, 99, t), 0);
  EXPECT_EQ(std::string(t, 12), "        12.5");
}

// znamsuf splits a name into its leading part and a number, and returns how many digits the number
// took: "a01" gives 2 digits, the value 1 and the leading part "a" followed by blanks. Without
// trailing digits it returns 0 and the field holds the whole name.
TEST_F(FormatServices, Names) {
  char field[32];
  int32_t number = -1;
  EXPECT_EQ(znamsuf(0, "a01", 3, field, 32, &number), 2);
  EXPECT_EQ(number, 1);
  EXPECT_EQ(std::string(field, 2), "a ");
  EXPECT_EQ(znamsuf(0, "abc", 3, field, 32, &number), 0);
  EXPECT_EQ(std::string(field, 4), "abc ");
  EXPECT_EQ(znamsuf(0, "123", 3, field, 32, &number), 0);   // a name needs a leading part
  EXPECT_EQ(znamsuf(4, "_C10", 4, field, 32, &number), 2);
  EXPECT_EQ(number, 10);
  // The first argument changes the answer for a name without digits: "PK" under 4 returns 0xFFFF,
  // where "abc" under 0 returned 0.
  EXPECT_EQ(znamsuf(4, "PK", 2, field, 32, &number), 0xFFFF);
  // Here 0 means the name is valid. A leading digit, a blank inside and an empty name each give a
  // nonzero code.
  EXPECT_EQ(znamver(2, "abc_1", 5), 0);
  EXPECT_NE(znamver(2, "1abc", 4), 0);
  EXPECT_NE(znamver(2, "a b", 3), 0);
  EXPECT_NE(znamver(2, "", 0), 0);
}

TEST_F(FormatServices, UserDefined) {
  using qen::host::fmt::udf_definition;
  udf_definition d;
  d.name = "grade";
  d.ranges.push_back({1, 3, "", "", 0, {"A"}});
  d.ranges.push_back({4, 6, "", "", 0, {"B"}});
  // A special missing value can be a range of its own. It takes in this one value, so the ordinary
  // missing value goes to OTHER, as the table below shows.
  d.ranges.push_back({missing(0xFD), missing(0xFD), "", "", 0, {"special"}});
  // kUdfHigh leaves the range open at the top, so the end of 0 is not used. The start is excluded:
  // 11 is "big", while 10 itself falls to OTHER.
  d.ranges.push_back({10, 0, "", "", qen::kUdfHigh | qen::kUdfStartExcluded, {"big"}});
  d.other = "C";
  ASSERT_EQ(qen::host::fmt::define_user_format(d), 0);
  qen::format_info info{};
  void* h = handle("GRADE", qen::kFormatKind, &info);
  EXPECT_EQ(info.user_defined, 1);
  // No width was given, so the default is the length of the longest label, "special".
  EXPECT_EQ(info.default_width, 7);
  auto* fh = static_cast<qen::format_handle*>(h);
  ASSERT_NE(fh->compiled, nullptr);
  EXPECT_EQ(fh->compiled->kind, 1);
  // OTHER is kept apart from the ranges: there are five labels, but the range count stays 4.
  EXPECT_EQ(fh->compiled->range_counts[0], 4);
  EXPECT_EQ(fh->compiled->other_label, 4);
  const struct {
    double v;
    const char* text;
  } cases[] = {{2, "A      "}, {3, "A      "}, {4.5, "B      "}, {10, "C      "}, {11, "big    "},
               {missing(0xFD), "special"}, {missing(0xFE), "C      "}, {-5, "C      "}};
  for (const auto& c : cases) {
    std::string out(7, '?');
    EXPECT_EQ(xfxpn(c.v, 7, 0, h, out.data()), 0);
    EXPECT_EQ(out, c.text) << c.v;
  }
  udf_definition s;
  s.name = "$sex";
  // Character ranges use the text bounds and leave the numeric ones at 0. Equal bounds stand for a
  // single value.
  s.ranges.push_back({0, 0, "F", "F", 0, {"Female"}});
  s.ranges.push_back({0, 0, "M", "M", 0, {"Male"}});
  ASSERT_EQ(qen::host::fmt::define_user_format(s), 0);
  EXPECT_EQ(putc("M", "$SEX", 6), "Male  ");
  EXPECT_EQ(putc("X", "$SEX", 6), "X     ");   // no OTHER: the value itself
  // A redefinition takes effect for new lookups; a handle taken before keeps working.
  udf_definition again = d;
  again.ranges[0].labels = {"top"};
  ASSERT_EQ(qen::host::fmt::define_user_format(again), 0);
  std::string old_out(7, '?'), new_out(7, '?');
  EXPECT_EQ(xfxpn(2, 7, 0, h, old_out.data()), 0);
  EXPECT_EQ(old_out, "A      ");
  EXPECT_EQ(xfxpn(2, 7, 0, handle("GRADE"), new_out.data()), 0);
  EXPECT_EQ(new_out, "top    ");
  udf_definition bad;
  bad.name = "9x";
  EXPECT_EQ(qen::host::fmt::define_user_format(bad), qen::kFormatBadArgument);
  qen::format_attributes a{};
  EXPECT_EQ(xfxfa(h, &a), 0);
  char out[7];
  double v = 2;
  // apply is called directly and returns the number of bytes written, not a code where 0 means
  // success. The handle dates from before the redefinition, so it still gives "A".
  EXPECT_EQ(a.apply(static_cast<qen::format_handle*>(h), &v, 8, 7, 0, out), 7);
  EXPECT_EQ(std::string(out, 7), "A      ");
  EXPECT_EQ(xfxfa(nullptr, &a), static_cast<int32_t>(0x80000000u));

  udf_definition ml;
  ml.name = "sizes";
  ml.multilabel = true;
  ml.ranges.push_back({1, 5, "", "", 0, {"LOW", "SMALL"}});
  ASSERT_EQ(qen::host::fmt::define_user_format(ml), 0);
  void* mh = handle("SIZES");
  EXPECT_EQ(static_cast<qen::format_handle*>(mh)->compiled->ranges[0].label_count, 2);
  ASSERT_EQ(xfxfa(mh, &a), 0);
  char two[10];
  v = 3;
  // A multilabel range writes its labels side by side, each in a field of the given width: two
  // labels at width 5 make 10 bytes, with LOW filled up to 5. The caller's buffer must hold width
  // times label count.
  EXPECT_EQ(a.apply(static_cast<qen::format_handle*>(mh), &v, 8, 5, 0, two), 10);
  EXPECT_EQ(std::string(two, 10), "LOW  SMALL");
}

}  // namespace
