// The symbol dump of the resolution debug output: a symbol subtree in order, one line
// per symbol.
#include <cstdint>

#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_services.h"
#include "semantic/sqlsym.h"

const char* sym_dump_word(uint16_t kind) {
  static const char* const words[] = {"?   ", "var ", "asgn", "stat", "ss  ", "rid ",
                                      "coun", "func", "sob ", "ext ", "mod ", "upd "};
  return kind < sizeof words / sizeof words[0] ? words[kind] : words[0];
}

// In order without recursion: the symbol tree is height-balanced, so 64 levels hold
// any tree that fits in memory.
void sqlsymd(sql_symbol* symbol) {
  sql_symbol* stack[64];
  int32_t top = 0;
  sql_symbol* s = symbol;
  while (s != nullptr || top > 0) {
    while (s != nullptr && top < 64) {
      stack[top++] = s;
      s = s->left;
    }
    s = stack[--top];
    char tags[65];
    xowxtgp(&s->tags, 256, tags, sizeof tags);
    xpmlog(445, static_cast<void*>(s), sym_dump_word(s->kind), static_cast<int32_t>(s->name_length),
           s->name, s->number, static_cast<int32_t>(reinterpret_cast<intptr_t>(s->owner)), tags,
           static_cast<int32_t>(s->type), static_cast<int32_t>(s->length));
    s = s->right;
  }
}
