// The host kernel's locale service (`wlocale`): the locale a session works in and the
// locales it can make, each as its numbered settings (records/locale_settings.h). A null
// name answers the current locale; a name answers that locale, made on first use, or null
// when the host has no settings for it. The host knows one locale, en_US, which is also
// the current one. Its TIME settings are written in the directives of the host's date and
// time writers and describe what the host's NL formats write; the other categories hold
// what a reader of this locale needs (separators, currency), the rest is empty.
#include <cctype>
#include <cstring>
#include <string>

#include "host/abi/m000_kernel.h"
#include "host/kernel/kernel.h"
#include "records/locale_settings.h"

namespace qen::host {
namespace {

struct numbered {
  int32_t number;
  const char* text;
};

// en_US, by setting number.
const numbered kEnUs[] = {
    {0, "en_US"}, {1, "English"}, {2, "United States"}, {3, "en"}, {4, "en_US"},
    {5, "MDY"},
    // TIME: the patterns of the NL formats, then the date separator.
    {27, "%B %e, %Y"}, {28, "%b %e, %Y"}, {29, "%e%b%Y:%I:%M:%S %p"}, {30, "%d%b%Y:%H:%M:%S"},
    {31, "%d%b%y:%H:%M"}, {32, "%a, %b %e, %Y %H:%M:%S"}, {33, "%a, %b %e, %Y %H:%M"},
    {34, "%I:%M:%S %p"}, {35, "%H:%M:%S"}, {36, "%A, %B %e, %Y"}, {37, "%a, %b %e, %Y"},
    {38, "%YM%m"}, {39, "%YM%m"}, {40, "%B %e"}, {41, "%b %e"}, {42, "/"},
    {43, "Jan"}, {44, "Feb"}, {45, "Mar"}, {46, "Apr"}, {47, "May"}, {48, "Jun"},
    {49, "Jul"}, {50, "Aug"}, {51, "Sep"}, {52, "Oct"}, {53, "Nov"}, {54, "Dec"},
    {55, "January"}, {56, "February"}, {57, "March"}, {58, "April"}, {59, "May"}, {60, "June"},
    {61, "July"}, {62, "August"}, {63, "September"}, {64, "October"}, {65, "November"}, {66, "December"},
    {67, "Sun"}, {68, "Mon"}, {69, "Tue"}, {70, "Wed"}, {71, "Thu"}, {72, "Fri"}, {73, "Sat"},
    {74, "Sunday"}, {75, "Monday"}, {76, "Tuesday"}, {77, "Wednesday"}, {78, "Thursday"},
    {79, "Friday"}, {80, "Saturday"}, {81, "AM"}, {82, "PM"},
    // MONETARY and NUMERIC.
    {83, "USD "}, {84, "$"}, {85, "."}, {86, ","}, {87, "3"}, {88, ""}, {89, "-"}, {90, "2"},
    {91, "2"}, {92, "1"}, {93, "0"}, {94, "1"}, {95, "0"}, {96, "1"}, {97, "1"},
    {100, "."}, {101, ","}, {102, "3"},
    {117, "US"},
};

host_locale make_en_us() {
  host_locale l{};
  std::strcpy(l.name, "en_US");
  for (const numbered& s : kEnUs) {
    const size_t n = std::strlen(s.text);
    l.settings[s.number].length = static_cast<int16_t>(n);
    std::memcpy(l.settings[s.number].text, s.text, n);
  }
  return l;
}

bool names_en_us(const char* name) {
  std::string n;
  for (const char* p = name; *p; ++p) n += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  return n == "en_us" || n == "en-us";
}

const host_locale* k_wlocale(const char* name) {
  static const host_locale en_us = make_en_us();
  if (name == nullptr || names_en_us(name)) return &en_us;
  return nullptr;
}

registrar r([] { QEN_PROVIDE(wlocale, &k_wlocale); });

}  // namespace
}  // namespace qen::host
