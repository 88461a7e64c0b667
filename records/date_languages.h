// The languages of the language date formats (ENGDFDE, NLDDFWKX, ...: a three-letter
// language code followed by DF and the kind of date text). The host's format catalog
// writes dates with these names; the PUT reduction reads the labels back with them. The
// names are held upper case; the formats write them with the first letter upper case and
// the rest lower case, and the reduction compares labels upper-cased.
//
// Only names that are plain letters A-Z are held: a name with letters outside that set
// would need the locale's native spelling, which this table does not carry. A language
// whose month names are plain but some weekday name is not holds no weekday names; its
// formats that write weekday names (DFDWN, DFWKX) do not exist.
#pragma once

namespace qen {

struct date_names {
  const char* month_abbreviations[12];    // from January
  const char* months[12];
  const char* day_abbreviations[7];       // from Sunday; null when not held
  const char* days[7];
};

struct date_language {
  const char* code;  // "ENG"
  const date_names* names;
  // Whether the weekday names are held (the formats DFDWN and DFWKX exist).
  constexpr bool has_weekdays() const { return names->days[0] != nullptr; }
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

inline constexpr date_names kDanNames = {
    {"JAN", "FEB", "MAR", "APR", "MAJ", "JUN", "JUL", "AUG", "SEP", "OKT", "NOV", "DEC"},
    {"JANUAR", "FEBRUAR", "MARTS", "APRIL", "MAJ", "JUNI", "JULI", "AUGUST", "SEPTEMBER", "OKTOBER", "NOVEMBER", "DECEMBER"},
    {},
    {}};

inline constexpr date_names kEspNames = {
    {"ENE", "FEB", "MAR", "ABR", "MAY", "JUN", "JUL", "AGO", "SEP", "OCT", "NOV", "DIC"},
    {"ENERO", "FEBRERO", "MARZO", "ABRIL", "MAYO", "JUNIO", "JULIO", "AGOSTO", "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"},
    {},
    {}};

inline constexpr date_names kItaNames = {
    {"GEN", "FEB", "MAR", "APR", "MAG", "GIU", "LUG", "AGO", "SET", "OTT", "NOV", "DIC"},
    {"GENNAIO", "FEBBRAIO", "MARZO", "APRILE", "MAGGIO", "GIUGNO", "LUGLIO", "AGOSTO", "SETTEMBRE", "OTTOBRE", "NOVEMBRE", "DICEMBRE"},
    {},
    {}};

inline constexpr date_names kMacNames = {
    {"JAN", "FEV", "MAR", "APR", "MAJ", "JUN", "JUL", "AVG", "SEP", "OKT", "NOE", "DEK"},
    {"JANUARI", "FEVRUARI", "MART", "APRIL", "MAJ", "JUNI", "JULI", "AVGUST", "SEPTEMVRI", "OKTOMVRI", "NOEMVRI", "DEKEMVRI"},
    {},
    {}};

inline constexpr date_names kNorNames = {
    {"JAN", "FEB", "MAR", "APR", "MAI", "JUN", "JUL", "AUG", "SEP", "OKT", "NOV", "DES"},
    {"JANUAR", "FEBRUAR", "MARS", "APRIL", "MAI", "JUNI", "JULI", "AUGUST", "SEPTEMBER", "OKTOBER", "NOVEMBER", "DESEMBER"},
    {},
    {}};

inline constexpr date_names kSloNames = {
    {"JAN", "FEB", "MAR", "APR", "MAJ", "JUN", "JUL", "AVG", "SEP", "OKT", "NOV", "DEC"},
    {"JANUAR", "FEBRUAR", "MAREC", "APRIL", "MAJ", "JUNIJ", "JULIJ", "AVGUST", "SEPTEMBER", "OKTOBER", "NOVEMBER", "DECEMBER"},
    {},
    {}};

inline constexpr date_names kSveNames = {
    {"JAN", "FEB", "MAR", "APR", "MAJ", "JUN", "JUL", "AUG", "SEP", "OKT", "NOV", "DEC"},
    {"JANUARI", "FEBRUARI", "MARS", "APRIL", "MAJ", "JUNI", "JULI", "AUGUSTI", "SEPTEMBER", "OKTOBER", "NOVEMBER", "DECEMBER"},
    {},
    {}};

// EUR writes the English names.
inline constexpr date_language kDateLanguages[] = {
    {"AFR", &kAfrNames}, {"DAN", &kDanNames}, {"ENG", &kEngNames}, {"ESP", &kEspNames},
    {"EUR", &kEngNames}, {"ITA", &kItaNames}, {"MAC", &kMacNames}, {"NLD", &kNldNames},
    {"NOR", &kNorNames}, {"SLO", &kSloNames}, {"SVE", &kSveNames}};

// The kinds of language date format, each written after the language code and "DF".
inline constexpr const char* kDateLanguageKinds[] = {"DD", "DE", "DN", "DT", "DWN", "MN", "MY", "WDX", "WKX"};

}  // namespace qen
