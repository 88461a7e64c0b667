// The languages of the language date formats (ENGDFDE, NLDDFWKX, ...: a three-letter
// language code followed by DF and the kind of date text). The host's format catalog
// writes dates with these names; the PUT reduction reads the labels back with them. The
// names are held upper case; the formats write them with the first letter upper case and
// the rest lower case, and the reduction compares labels upper-cased.
//
// Only languages whose names are plain letters A-Z are held: a name with letters outside
// that set would need the locale's native spelling, which this table does not carry.
#pragma once

namespace qen {

struct date_names {
  const char* month_abbreviations[12];    // from January
  const char* months[12];
  const char* day_abbreviations[7];       // from Sunday
  const char* days[7];
};

struct date_language {
  const char* code;  // "ENG"
  const date_names* names;
};

inline constexpr date_names kAfrNames = {
    {"JAN", "FEB", "MRT", "APR", "MEI", "JUN", "JUL", "AUG", "SEP", "OKT", "NOV", "DES"},
    {"JANUARIE", "FEBRUARIE", "MAART", "APRIL", "MEI", "JUNIE", "JULIE", "AUGUSTUS", "SEPTEMBER", "OKTOBER",
     "NOVEMBER", "DESEMBER"},
    {"SO", "MA", "DI", "WO", "DO", "VR", "SA"},
    {"SONDAG", "MAANDAG", "DINSDAG", "WOENSDAG", "DONDERDAG", "VRYDAG", "SATERDAG"}};

inline constexpr date_names kEngNames = {
    {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"},
    {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE", "JULY", "AUGUST", "SEPTEMBER", "OCTOBER", "NOVEMBER",
     "DECEMBER"},
    {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"},
    {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"}};

inline constexpr date_names kNldNames = {
    {"JAN", "FEB", "MRT", "APR", "MEI", "JUN", "JUL", "AUG", "SEP", "OKT", "NOV", "DEC"},
    {"JANUARI", "FEBRUARI", "MAART", "APRIL", "MEI", "JUNI", "JULI", "AUGUSTUS", "SEPTEMBER", "OKTOBER",
     "NOVEMBER", "DECEMBER"},
    {"ZO", "MA", "DI", "WO", "DO", "VR", "ZA"},
    {"ZONDAG", "MAANDAG", "DINSDAG", "WOENSDAG", "DONDERDAG", "VRIJDAG", "ZATERDAG"}};

// EUR writes the English names.
inline constexpr date_language kDateLanguages[] = {
    {"AFR", &kAfrNames}, {"ENG", &kEngNames}, {"EUR", &kEngNames}, {"NLD", &kNldNames}};

// The kinds of language date format, each written after the language code and "DF".
inline constexpr const char* kDateLanguageKinds[] = {"DD", "DE", "DN", "DT", "DWN", "MN", "MY", "WDX", "WKX"};

}  // namespace qen
