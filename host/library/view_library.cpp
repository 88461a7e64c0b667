// Libraries of views read through the view engine: the libref marks, the host's link to
// the engine's vector and the engine's library assign and deassign hooks.
#include "host/library/view_library.h"

#include <cstring>
#include <map>

#include "host/kernel/kernel.h"
#include "host/library/library.h"

namespace qen::host::lib {
namespace {

constexpr char kPrefix[] = "views:";
constexpr size_t kPrefixLength = sizeof kPrefix - 1;
constexpr int32_t kNotHanded = -1;  // marked, not yet given to the engine

std::string upper_libref(std::string_view name) {
  std::string s(name);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  for (char& c : s) c = static_cast<char>((c >= 'a' && c <= 'z') ? c - 32 : c);
  return s;
}

void blank8(char* out, const std::string& s) {
  std::memset(out, ' ', 8);
  std::memcpy(out, s.data(), s.size() < 8 ? s.size() : 8);
}

struct engine_link {
  esql::engine_vector* vector = nullptr;
  std::map<std::string, int32_t> marks;  // libref -> flag word the engine gave back
};

engine_link& link() {
  static engine_link l;
  return l;
}

// Before the module goes, the vector goes back to the engine; marked librefs are handed
// to the next vector again.
void release_engine() {
  engine_link& l = link();
  if (l.vector == nullptr) return;
  if (auto term = reinterpret_cast<esql::eshterm_fn>(l.vector->words[esql::kEshterm])) term(l.vector);
  l.vector = nullptr;
  for (auto& [libref, flag] : l.marks) flag = kNotHanded;
}

// The engine's assign hook for one libref: the flag word it answers, or 0 when it
// refused the libref.
int32_t hand_to_engine(esql::engine_vector* vector, const std::string& libref) {
  auto assign = reinterpret_cast<esql::eshlasg_fn>(vector->words[esql::kEshlasg]);
  if (assign == nullptr) return 0;
  char ref[8];
  blank8(ref, libref);
  const char* option_text = "";
  int32_t option_length = 0;
  int32_t flag_word = 0;
  const int32_t rc = assign(vector, ref, "QENDSV  ", &option_text, &option_length, 0, &flag_word);
  return rc < 0 ? 0 : flag_word;
}

}  // namespace

bool is_view_spec(std::string_view spec) {
  if (spec.size() < kPrefixLength) return false;
  for (size_t i = 0; i < kPrefixLength; ++i) {
    char c = spec[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != kPrefix[i]) return false;
  }
  return true;
}

std::string view_folder(std::string_view spec) {
  return std::string(is_view_spec(spec) ? spec.substr(kPrefixLength) : spec);
}

int32_t assign_view_library(std::string_view name, std::string_view spec) {
  const int32_t rc = assign_library(name, view_folder(spec));
  if (rc < 0) return rc;
  link().marks[upper_libref(name)] = kNotHanded;
  return rc;
}

void forget_view_library(std::string_view name) {
  engine_link& l = link();
  auto it = l.marks.find(upper_libref(name));
  if (it == l.marks.end()) return;
  if (l.vector != nullptr && it->second != kNotHanded) {
    if (auto deassign = reinterpret_cast<esql::eshldas_fn>(l.vector->words[esql::kEshldas])) {
      char ref[8];
      blank8(ref, it->first);
      deassign(l.vector, ref);
    }
  }
  l.marks.erase(it);
}

esql::engine_vector* view_engine() {
  engine_link& l = link();
  if (l.vector != nullptr) return l.vector;
  auto entry = reinterpret_cast<void (*)(void*, esql::entry_out*)>(module_symbol("qenesql", "qenesql"));
  if (entry == nullptr) return nullptr;
  int32_t result = -1;
  esql::entry_out out{};
  out.result = &result;
  entry(nullptr, &out);
  if (result != 0 || out.vector == nullptr) return nullptr;
  l.vector = out.vector;
  before_unload("qenesql", &release_engine);
  return l.vector;
}

uint8_t view_attributes(std::string_view libref) {
  engine_link& l = link();
  std::string name = upper_libref(libref);
  if (name.empty()) name = "WORK";
  auto it = l.marks.find(name);
  if (it == l.marks.end()) return 0;
  if (it->second == kNotHanded) {
    esql::engine_vector* vector = view_engine();
    if (vector == nullptr) return 0;
    it->second = hand_to_engine(vector, name);
  }
  return static_cast<uint8_t>(it->second & 0xFF);
}

}  // namespace qen::host::lib
