// The table of summary statistics: which function names are summary functions, the
// statistic code of each, the name to print for a code, and the running sums a
// statistic needs.
#include <cstring>

#include "driver/sqxdrv.h"
#include "driver/sqxnode.h"

// clang-format off
const stat_entry stattab[21] = {
    {{'C','O','U','N','T',' ',' ',' '}, 0},  {{'C','O','U','N','T',' ',' ',' '}, 1},
    {{'F','R','E','Q',' ',' ',' ',' '}, 1},  {{'N',' ',' ',' ',' ',' ',' ',' '}, 1},
    {{'N','M','I','S','S',' ',' ',' '}, 2},  {{'A','V','G',' ',' ',' ',' ',' '}, 3},
    {{'M','E','A','N',' ',' ',' ',' '}, 3},  {{'S','T','D',' ',' ',' ',' ',' '}, 4},
    {{'M','A','X',' ',' ',' ',' ',' '}, 5},  {{'M','I','N',' ',' ',' ',' ',' '}, 6},
    {{'R','A','N','G','E',' ',' ',' '}, 7},  {{'S','U','M',' ',' ',' ',' ',' '}, 8},
    {{'V','A','R',' ',' ',' ',' ',' '}, 9},  {{'U','S','S',' ',' ',' ',' ',' '}, 10},
    {{'C','S','S',' ',' ',' ',' ',' '}, 11}, {{'C','V',' ',' ',' ',' ',' ',' '}, 12},
    {{'S','T','D','E','R','R',' ',' '}, 13}, {{'T',' ',' ',' ',' ',' ',' ',' '}, 14},
    {{'P','R','T',' ',' ',' ',' ',' '}, 15}, {{'S','U','M','W','G','T',' ',' '}, 16},
    {{'l','a','s','t',' ','o','n','e'}, -1},
};
// clang-format on

namespace {

const uint16_t ss_stat[17] = {1, 2, 4, 224, 482, 8, 16, 24, 544, 482, 480, 480, 482, 482, 482, 482, 32};

}  // namespace

int32_t sqlstat(sql_node* call) {
  if (call == nullptr || call->kind != K_FLST || call->count > 2 || call->count < 1) return -1;
  for (int32_t i = 0; i < call->count; ++i)
    if (call->child[i] == nullptr) return -1;
  char name[8];
  std::memset(name, ' ', sizeof name);
  const char* text = nullptr;
  int32_t length = 0;
  node_name_text(call->child[0], &text, &length);
  if (text == nullptr || length <= 0) return -1;
  if (length > 8) return -1;  // no statistic has a longer name
  std::memcpy(name, text, static_cast<size_t>(length));
  for (int32_t i = 0; stattab[i].code != -1; ++i) {
    if (std::memcmp(stattab[i].name, name, 8) != 0) continue;
    if (i == 0 || i == 1) {
      // COUNT(*) has a STAR leaf for its argument.
      if (call->count == 2 && call->child[1]->kind == K_STAR) return 0;
      return (1 << 8) | 1;
    }
    return (i << 8) | stattab[i].code;
  }
  return -1;
}

const stat_entry* sqlstnm(int32_t classified) {
  int32_t code = classified & 0xFF;
  int32_t index = (classified >> 8) & 0xFF;
  for (int32_t i = 0; stattab[i].code != -1; ++i)
    if (stattab[i].code == code) return index < 20 ? &stattab[index] : nullptr;
  return nullptr;
}

int32_t sqlstss(int32_t classified) {
  int32_t code = classified & 0xFF;
  return code <= 16 ? ss_stat[code] : 0;
}
