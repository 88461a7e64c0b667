// The settings of a locale, as the host kernel's locale service (`wlocale`) hands them to
// the modules, which only read them. Settings are numbered as the table LocaleKeys of the
// PUT reduction numbers them (0 LOCALE ... 27 DATE_FORMAT ... 117 MEASUREMENT); each is a
// 16-bit length and up to 160 characters. A setting the locale does not define has
// length 0.
#pragma once
#include <cstdint>

namespace qen {

inline constexpr int32_t kLocaleSettingCount = 118;
inline constexpr int32_t kLocaleSettingRoom = 160;

struct locale_setting {
  int16_t length;
  char text[kLocaleSettingRoom];
};

struct host_locale {
  char name[16];  // "en_US", NUL-terminated
  locale_setting settings[kLocaleSettingCount];
};

}  // namespace qen
