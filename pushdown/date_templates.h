// The pictures of the host's date and time formats, as the label reduction reads labels
// back: every date and time format name the reduction knows (fmtnamelist, in name
// order), the first row of each format's pictures (startlist) and the pictures
// themselves by width (templateinfo). A format's rows run from its start to the next
// format's start, in rising widths; a format with no rows is one whose output this host
// does not write (its labels stay unreduced).
#pragma once
#include <cstdint>
#include <string>

struct template_row {
  int16_t min_width, max_width;
  const char* picture;  // the directive vocabulary of derive_components
};

inline constexpr int32_t kDateFormatCount = 275;
inline constexpr int32_t kTemplateRowCount = 452;

// Each name in a 9-character field with a leading blank.
extern const char fmtnamelist[kDateFormatCount][10];
extern const int32_t startlist[kDateFormatCount];
extern const template_row templateinfo[kTemplateRowCount];

// The position of a format name (upper case, at most 8 characters) in fmtnamelist, or -1.
int32_t find_date_format(const std::string& name);
// The rows of format k: templateinfo[*first] up to, not including, templateinfo[*end].
void date_format_rows(int32_t k, int32_t* first, int32_t* end);
