// Library assign and deassign hooks of the view engine (`eshlasg`, `eshldas`) and the
// lookup of a library's node (`eszlib`). Every library reference assigned to the engine
// has a node in the vector's list; the part of the library's option text after its first
// 8 bytes becomes the debug text of every view opened through that library.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "host/abi/binding.h"
#include "records/global.h"
#include "runtime/wzstcmp.h"
#include "viewengine/esengine.h"

namespace {

using namespace qen::esql;

eng_lib_node*& list_head(engine_vector* vector) {
  return reinterpret_cast<eng_lib_node*&>(vector->words[kLibraryList]);
}

}  // namespace

eng_lib_node* eszlib(eng_lib_node* head, const char* libref) {
  if (libref == nullptr) return nullptr;
  for (eng_lib_node* n = head; n != nullptr; n = n->next)
    if (wzstcmn(n->libref, 8, libref, 8, 0) == 0) return n;
  return nullptr;
}

int32_t eshlasg(engine_vector* vector, const char* libref, const char* engine, const char** option_text,
                int32_t* option_length, int32_t /*ignored*/, int32_t* flag_word) {
  if (engine != nullptr && std::memcmp(engine, "QENESQL ", 8) == 0) return kOwnEngineName;
  if (vector == nullptr || libref == nullptr) return kNoMemory;
  eng_lib_node* node = eszlib(list_head(vector), libref);
  if (node == nullptr) {
    qen::host_pool* pool = es_global_pool();
    node = pool != nullptr ? static_cast<eng_lib_node*>(pool->methods->allocate(pool, sizeof(eng_lib_node), 0x2000))
                           : nullptr;
    if (node == nullptr) return kNoMemory;
    std::memset(node, 0, sizeof *node);
    node->next = list_head(vector);
    list_head(vector) = node;
    std::memcpy(node->libref, libref, 8);
  }
  const char* text = option_text != nullptr ? *option_text : nullptr;
  int32_t length = option_length != nullptr && text != nullptr ? *option_length : 0;
  if (length < 0) length = 0;
  std::memset(node->engine_text, ' ', sizeof node->engine_text);
  std::memcpy(node->engine_text, text, static_cast<size_t>(std::min(length, 8)));
  node->flag_word = flag_word != nullptr ? *flag_word : 0;
  // The rest of the text, none when it is 8 bytes or shorter, at most 200 bytes.
  const int32_t rest = std::clamp(length - 8, 0, static_cast<int32_t>(sizeof node->option_text));
  std::memset(node->option_text, ' ', sizeof node->option_text);
  for (int32_t i = 0; i < rest; ++i)
    node->option_text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[8 + i])));
  if (option_text != nullptr) *option_text = node->engine_text;
  if (option_length != nullptr) *option_length = 8;
  if (flag_word != nullptr) *flag_word = 32;
  return kAssigned;
}

int32_t eshldas(engine_vector* vector, const char* libref) {
  if (vector == nullptr) return 0;
  if (eng_lib_node* node = eszlib(list_head(vector), libref)) std::memset(node->libref, 0, sizeof node->libref);
  return 0;
}
