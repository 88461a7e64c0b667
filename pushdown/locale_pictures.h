// The locale side of label reduction for date and time formats: the numbering of locale
// settings (LocaleKeys), the NL formats with the settings that hold their patterns
// (nlfmt_templates), and the pictures and names a locale format is read back through.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qen {
struct host_locale;
}

struct locale_key {
  const char* category;
  const char* key;
};
// The 118 settings of a locale, numbered from 0, as (category, key).
extern const locale_key LocaleKeys[118];

struct nlfmt_template {
  const char* name;    // NLDATE ...
  int32_t first;       // setting numbers of the two patterns (0: none)
  int32_t second;
  const char* fixed;   // the fixed format whose pictures serve as fallback ("" none)
};
extern const nlfmt_template nlfmt_templates[14];

// The names a picture's %b, %B, %a, %A and %p directives read, upper case.
struct picture_names {
  std::vector<std::string> month_abbreviations, months, day_abbreviations, days;
  std::string am = "AM", pm = "PM";
  // Set when some locale name was written with escapes: names and labels are then
  // compared as they stand, not upper-cased.
  bool converted = false;
};
const picture_names& english_names();

// The template of an NL format name (upper case), or null.
const nlfmt_template* find_nlfmt(const std::string& name);

// The two pictures of a locale format in the locale, and the locale's names. An empty
// picture is one no literal fits.
struct locale_pictures {
  std::string first, second;
  picture_names names;
};
locale_pictures make_locale_pictures(const nlfmt_template& t, const qen::host_locale& locale);
