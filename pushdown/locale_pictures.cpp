// Locale formats for label reduction: the settings table LocaleKeys, the NL formats'
// templates, and the building of a locale format's two pictures and its names from the
// current locale's settings. A pattern of the locale becomes a picture by prefixing "%P"
// (and "%Z" for the datetime formats NLDATM...) and asking exactly two digits of every
// day, month, year, hour, minute and second ("%d" reads as "%0d"), as the locale writes
// them; "%e" and, for NLTIMAP, "%i" and "%I" keep reading any number of digits. The
// names are upper-cased, and a character a name literal cannot hold becomes "*"; a
// locale whose names are written with escapes ("<U00E9>") has them converted to the
// session's characters and compared as they stand.
#include "pushdown/locale_pictures.h"

#include <cctype>
#include <cstring>

#include "pushdown/fixuni.h"
#include "records/locale_settings.h"

const locale_key LocaleKeys[118] = {
    {"ELF", "LOCALE"}, {"ELF", "LANGUAGE"}, {"ELF", "TERRITORY"}, {"ELF", "LANGID"}, {"ELF", "LOCID"},
    {"DEFAULT", "DATESTYLE"}, {"DEFAULT", "PAPERSIZE"}, {"DEFAULT", "FTITLE"}, {"DEFAULT", "FTEXT"},
    {"DEFAULT", "SIMFONT"}, {"DEFAULT", "DEVMAP"}, {"DEFAULT", "KEYMAP"}, {"DEFAULT", "FORMATNAME_DATE"},
    {"DEFAULT", "FORMATNAME_DATETIME"}, {"DEFAULT", "FORMATNAME_TIME"}, {"DEFAULT", "FORMATNAME_NUMERIC"},
    {"DEFAULT", "FORMATNAME_PERCENT"}, {"DEFAULT", "FONT_SERIF"}, {"DEFAULT", "FONT_SANSSERIF"},
    {"DEFAULT", "FONT_CURSIVE"}, {"DEFAULT", "FONT_FANTASY"}, {"DEFAULT", "FONT_MONOSPACE"},
    {"FONT_SUBSTITUTES", "BRUSH"}, {"FONT_SUBSTITUTES", "SIMPLEX"}, {"FONT_SUBSTITUTES", "COMPLEX"},
    {"FONT_SUBSTITUTES", "SWISS"}, {"FONT_SUBSTITUTES", "ITALIC"},
    {"TIME", "DATE_FORMAT"}, {"TIME", "DATE_SHORT_FORMAT"}, {"TIME", "DATETIME_AMPM_FORMAT"},
    {"TIME", "DATETIME_FORMAT"}, {"TIME", "DATETIME_SHORT_FORMAT"}, {"TIME", "DATETIME_WEEK_FORMAT"},
    {"TIME", "DATETIME_WEEK_SHORT_FORMAT"}, {"TIME", "TIME_AMPM_FORMAT"}, {"TIME", "TIME_FORMAT"},
    {"TIME", "DATE_WEEK_FORMAT"}, {"TIME", "DATE_WEEK_SHORT_FORMAT"}, {"TIME", "DATE_YYMM_FORMAT"},
    {"TIME", "DATE_YYMM_SHORT_FORMAT"}, {"TIME", "DATE_MMDD_FORMAT"}, {"TIME", "DATE_MMDD_SHORT_FORMAT"},
    {"TIME", "DATE_SEP"},
    {"TIME", "ABMON01"}, {"TIME", "ABMON02"}, {"TIME", "ABMON03"}, {"TIME", "ABMON04"}, {"TIME", "ABMON05"},
    {"TIME", "ABMON06"}, {"TIME", "ABMON07"}, {"TIME", "ABMON08"}, {"TIME", "ABMON09"}, {"TIME", "ABMON10"},
    {"TIME", "ABMON11"}, {"TIME", "ABMON12"},
    {"TIME", "MON01"}, {"TIME", "MON02"}, {"TIME", "MON03"}, {"TIME", "MON04"}, {"TIME", "MON05"},
    {"TIME", "MON06"}, {"TIME", "MON07"}, {"TIME", "MON08"}, {"TIME", "MON09"}, {"TIME", "MON10"},
    {"TIME", "MON11"}, {"TIME", "MON12"},
    {"TIME", "ABDAY1"}, {"TIME", "ABDAY2"}, {"TIME", "ABDAY3"}, {"TIME", "ABDAY4"}, {"TIME", "ABDAY5"},
    {"TIME", "ABDAY6"}, {"TIME", "ABDAY7"},
    {"TIME", "DAY1"}, {"TIME", "DAY2"}, {"TIME", "DAY3"}, {"TIME", "DAY4"}, {"TIME", "DAY5"},
    {"TIME", "DAY6"}, {"TIME", "DAY7"}, {"TIME", "AM"}, {"TIME", "PM"},
    {"MONETARY", "INT_CURRENCY_SYMBOL"}, {"MONETARY", "CURRENCY_SYMBOL"}, {"MONETARY", "MON_DECIMAL_POINT"},
    {"MONETARY", "MON_THOUSANDS_SEP"}, {"MONETARY", "MON_GROUPING"}, {"MONETARY", "POSITIVE_SIGN"},
    {"MONETARY", "NEGATIVE_SIGN"}, {"MONETARY", "INT_FRAC_DIGITS"}, {"MONETARY", "FRAC_DIGITS"},
    {"MONETARY", "P_CS_PRECEDES"}, {"MONETARY", "P_SEP_BY_SPACE"}, {"MONETARY", "N_CS_PRECEDES"},
    {"MONETARY", "N_SEP_BY_SPACE"}, {"MONETARY", "P_SIGN_POSN"}, {"MONETARY", "N_SIGN_POSN"},
    {"MONETARY", "CURR_FMT_L"}, {"MONETARY", "CURR_FMT_I"},
    {"NUMERIC", "DECIMAL_POINT"}, {"NUMERIC", "THOUSANDS_SEP"}, {"NUMERIC", "GROUPING"},
    {"NUMERIC", "DEC_FMT_L"}, {"NUMERIC", "DEC_FMT_I"}, {"NUMERIC", "PCT_FMT_L"}, {"NUMERIC", "PCT_FMT_I"},
    {"PAPER", "HEIGHT"}, {"PAPER", "WIDTH"},
    {"NAME", "NAME_FMT"}, {"NAME", "NAME_GEN"}, {"NAME", "NAME_MR"}, {"NAME", "NAME_MRS"},
    {"NAME", "NAME_MISS"}, {"NAME", "NAME_MS"},
    {"ADDRESS", "POSTAL_FMT"}, {"TELEPHONE", "TEL_INT_FMT"}, {"MEASUREMENT", "MEASUREMENT"},
};

const nlfmt_template nlfmt_templates[14] = {
    {"NLDATE", 27, 28, "DATE"},       {"NLDATEMD", 40, 41, "DATE"},     {"NLDATEMN", 0, 0, "MONNAME"},
    {"NLDATEW", 36, 37, "WEEKDATE"},  {"NLDATEWN", 0, 0, "DOWNAME"},    {"NLDATEYM", 38, 39, "YYMM"},
    {"NLDATM", 30, 31, "DATETIME"},   {"NLDATMAP", 29, 31, "DATEAMPM"}, {"NLDATMMD", 40, 41, ""},
    {"NLDATMTM", 35, 35, "TOD"},      {"NLDATMW", 32, 33, "TWMDY"},     {"NLDATMYM", 38, 39, "YYMM"},
    {"NLTIMAP", 34, 34, "TIMEAMPM"},  {"NLTIME", 35, 35, "TIME"},
};

namespace {

constexpr int32_t kPatternRoom = 100;  // a pattern's field once its escapes are converted
constexpr int32_t kAbmon = 43, kMon = 55, kAbday = 67, kDay = 74, kAm = 81, kPm = 82;

std::string setting(const qen::host_locale& l, int32_t number) {
  if (number < 0 || number >= qen::kLocaleSettingCount) return {};
  const qen::locale_setting& s = l.settings[number];
  const int32_t n = s.length < 0 ? 0 : s.length > qen::kLocaleSettingRoom ? qen::kLocaleSettingRoom : s.length;
  return std::string(s.text, static_cast<size_t>(n));
}

std::string name_of(const std::string& text) {
  static const char kKept[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz.* ";
  std::string out;
  for (char c : text) {
    const bool kept = c != '\0' && std::strchr(kKept, c) != nullptr;
    out += kept ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : '*';
  }
  return out;
}

// A setting with its escapes turned into the session's characters, in a field of
// `room` characters, trailing blanks dropped; *converted is set when it held escapes.
std::string unescaped(const std::string& text, int32_t room, bool* converted) {
  std::string field(static_cast<size_t>(room), ' ');
  if (fixuni(text.data(), static_cast<int32_t>(text.size()), field.data(), room) == 1) *converted = true;
  const size_t end = field.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : field.substr(0, end + 1);
}

std::vector<std::string> names_from(const qen::host_locale& l, int32_t first, int32_t count, bool* converted) {
  std::vector<std::string> v;
  for (int32_t i = 0; i < count; ++i) v.push_back(unescaped(setting(l, first + i), qen::kLocaleSettingRoom, converted));
  return v;
}

// "%d" ... become "%0d" ...: the locale writes those fields in two digits.
std::string two_digit_fields(const std::string& pattern, bool hours_too) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    out += pattern[i];
    if (pattern[i] != '%' || i + 1 >= pattern.size()) continue;
    const char next = pattern[i + 1];
    if (std::strchr("dmyHMS", next) != nullptr || (hours_too && (next == 'i' || next == 'I'))) out += '0';
    if (next == '%') out += pattern[++i];
  }
  return out;
}

}  // namespace

const picture_names& english_names() {
  static const picture_names names = [] {
    picture_names n;
    n.month_abbreviations = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    n.months = {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE", "JULY", "AUGUST", "SEPTEMBER",
                "OCTOBER", "NOVEMBER", "DECEMBER"};
    n.day_abbreviations = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
    n.days = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};
    return n;
  }();
  return names;
}

const nlfmt_template* find_nlfmt(const std::string& name) {
  if (name.size() < 6 || name.compare(0, 2, "NL") != 0) return nullptr;
  for (const nlfmt_template& t : nlfmt_templates)
    if (name == t.name) return &t;
  return nullptr;
}

locale_pictures make_locale_pictures(const nlfmt_template& t, const qen::host_locale& locale) {
  locale_pictures p;
  const std::string name = t.name;
  const std::string start = (name.compare(0, 6, "NLDATM") == 0 ? "%Z" : "") + std::string("%P");
  auto picture = [&](const std::string& body) { return body.empty() ? std::string() : start + body; };
  if (name == "NLDATEMN") {
    p.first = picture("%B"), p.second = picture("%b");
  } else if (name == "NLDATEWN") {
    p.first = picture("%A"), p.second = picture("%a");
  } else {
    const bool hours = name != "NLTIMAP";
    bool ignored = false;
    p.first = picture(two_digit_fields(unescaped(setting(locale, t.first), kPatternRoom, &ignored), hours));
    std::string second = two_digit_fields(unescaped(setting(locale, t.second), kPatternRoom, &ignored), hours);
    const size_t e = second.find("%e"), o = second.find("%o");
    if (e != std::string::npos && o != std::string::npos) {
      second.replace(o, 2, "%m");
      second.replace(second.find("%e"), 2, "%0e");
    }
    p.second = picture(second);
  }
  // Names converted from escapes are kept as they stand; otherwise all are upper-cased.
  bool converted = false;
  picture_names& n = p.names;
  n.month_abbreviations = names_from(locale, kAbmon, 12, &converted);
  n.months = names_from(locale, kMon, 12, &converted);
  n.day_abbreviations = names_from(locale, kAbday, 7, &converted);
  n.days = names_from(locale, kDay, 7, &converted);
  n.am = unescaped(setting(locale, kAm), qen::kLocaleSettingRoom, &converted);
  n.pm = unescaped(setting(locale, kPm), qen::kLocaleSettingRoom, &converted);
  n.converted = converted;
  if (!converted) {
    for (auto* list : {&n.month_abbreviations, &n.months, &n.day_abbreviations, &n.days})
      for (std::string& name : *list) name = name_of(name);
    n.am = name_of(n.am), n.pm = name_of(n.pm);
  }
  return p;
}
