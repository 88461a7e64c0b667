// The parser of the view engine's one data-set option, SQLDEBUG= (`espars`), and its
// release routine (`espfre`). The value is a number (the debug word) or a quoted text
// (the debug text, at most 200 bytes); the parsed block hangs in the open request until
// the view is opened.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/abi/binding.h"
#include "host/abi/m031_scanner.h"
#include "records/global.h"
#include "viewengine/esengine.h"

using namespace qen::esql;

int32_t espars(void* /*ignored1*/, void* /*ignored2*/, void* scanner, int32_t* token_count,
               open_request_options* request) {
  int32_t count_word = 0;
  int32_t& count = token_count != nullptr ? *token_count : count_word;
  count = 0;
  const scan_token* t = xttk(scanner);
  if (t == nullptr || t->length != 8 || std::memcmp(t->bytes, "SQLDEBUG", 8) != 0) return kUnknownOption;
  count = 1;
  t = xttk(scanner);
  if (t == nullptr || t->kind != TK_SPECIAL || t->length != 1 || t->bytes[0] != '=') return kBadOptionValue;
  count = 2;
  qen::host_pool* pool = es_global_pool();
  auto* block = pool != nullptr ? static_cast<sqldebug_block*>(pool->methods->allocate(pool, sizeof(sqldebug_block), 0x2000))
                                : nullptr;
  if (block == nullptr) return kNoMemory;
  std::memset(block, 0, sizeof *block);
  count = 3;
  t = xttk(scanner);
  bool taken = false;
  if (t != nullptr && t->kind == TK_STRING) {
    std::vector<char> value(static_cast<size_t>(std::max(t->value_length, 0)) + 1, '\0');
    const int32_t n = xtokstr(t, value.data());
    const int32_t kept = std::clamp(n, 0, static_cast<int32_t>(sizeof block->debug_text));
    std::memcpy(block->debug_text, value.data(), static_cast<size_t>(kept));
    taken = true;
  } else if (t != nullptr && t->kind == TK_NUMBER && std::isfinite(t->number)) {
    // Truncated toward zero; values beyond the word are held at its ends.
    const double v = std::trunc(t->number);
    block->debug_word = v >= 2147483647.0 ? 2147483647 : v <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(v);
    taken = true;
  }
  if (!taken) {
    pool->methods->release(pool, block, sizeof(sqldebug_block), 0);
    return kBadOptionValue;
  }
  if (request != nullptr) request->sqldebug = block;
  return 0;
}

int32_t espfre() { return 0; }
