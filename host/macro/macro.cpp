// The macro symbol table: a global scope and a stack of local scopes of upper-cased
// names, with the module 40 services over it.
#include "host/macro/macro.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "host/abi/m040_macro.h"
#include "host/kernel/kernel.h"

namespace qen::host {
namespace {

using scope = std::map<std::string, std::string>;

// The lock guards scopes, and each function that reads or changes them holds it for the whole
// search or change. scopes is never empty: it starts with one map, macro_pop_scope leaves the last
// one and macro_clear_all puts one back, so scopes[0] needs no check.
struct table {
  std::mutex lock;
  std::vector<scope> scopes{scope{}};  // [0] global
};

table& tab() {
  static table t;
  return t;
}

std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

}  // namespace

bool macro_name_valid(std::string_view name) {
  if (name.empty() || name.size() > kMacroNameMax) return false;
  auto c0 = static_cast<unsigned char>(name[0]);
  if (!std::isalpha(c0) && c0 != '_') return false;
  for (char ch : name) {
    auto c = static_cast<unsigned char>(ch);
    if (!std::isalnum(c) && c != '_') return false;
  }
  return true;
}

bool macro_set(std::string_view name, std::string_view value) {
  if (!macro_name_valid(name)) return false;
  // An overlong value is cut to kMacroValueMax bytes and stored; the caller still gets true.
  if (value.size() > kMacroValueMax) value = value.substr(0, kMacroValueMax);
  std::string key = upper(name);
  table& t = tab();
  std::lock_guard<std::mutex> g(t.lock);
  // Searches from the innermost scope outwards. The test comes before the decrement, so three
  // scopes give i = 2, 1, 0 and the loop ends without using a wrapped index.
  for (size_t i = t.scopes.size(); i-- > 0;) {
    auto it = t.scopes[i].find(key);
    if (it != t.scopes[i].end()) {
      it->second.assign(value);
      return true;
    }
  }
  t.scopes[0][key] = std::string(value);
  return true;
}

std::optional<std::string> macro_get(std::string_view name) {
  if (!macro_name_valid(name)) return std::nullopt;
  std::string key = upper(name);
  table& t = tab();
  std::lock_guard<std::mutex> g(t.lock);
  for (size_t i = t.scopes.size(); i-- > 0;) {
    auto it = t.scopes[i].find(key);
    // The result is a copy made under the lock, so a later set or delete cannot change what the
    // caller holds.
    if (it != t.scopes[i].end()) return it->second;
  }
  return std::nullopt;
}

bool macro_delete(std::string_view name) {
  if (!macro_name_valid(name)) return false;
  std::string key = upper(name);
  table& t = tab();
  std::lock_guard<std::mutex> g(t.lock);
  for (size_t i = t.scopes.size(); i-- > 0;)
    if (t.scopes[i].erase(key)) return true;
  return false;
}

void macro_push_scope() {
  table& t = tab();
  std::lock_guard<std::mutex> g(t.lock);
  t.scopes.emplace_back();
}

void macro_pop_scope() {
  table& t = tab();
  std::lock_guard<std::mutex> g(t.lock);
  if (t.scopes.size() > 1) t.scopes.pop_back();
}

void macro_clear_all() {
  table& t = tab();
  std::lock_guard<std::mutex> g(t.lock);
  t.scopes.assign(1, scope{});
}

namespace {

std::string_view view(const char* p, int32_t n) {
  if (p == nullptr || n <= 0) return {};
  return {p, static_cast<size_t>(n)};
}

// Names from the modules may come blank padded.
std::string_view trim_name(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

int32_t s_xjsympc(void*, const char* name, int32_t nl, const char* value, int32_t vl, int32_t,
                  int32_t) {
  return macro_set(trim_name(view(name, nl)), view(value, vl)) ? 0 : kMacroBadName;
}

// Returns 1 when the name is set, 0 for a valid name that is not set, otherwise an error code.
// Both outputs are cleared first, so on any result but 1 they are null and 0.
int32_t s_xjsymgc(void*, const char* name, int32_t nl, const char** value, int32_t* vl, int32_t,
                  int32_t) {
  if (value) *value = nullptr;
  if (vl) *vl = 0;
  std::string_view n = trim_name(view(name, nl));
  // macro_get gives nullopt for a bad name as well as for an unset one, so the name is tested here
  // to tell the two apart.
  if (!macro_name_valid(n)) return kMacroBadName;
  auto v = macro_get(n);
  if (!v) return 0;
  // The copy outlives this call and belongs to the caller, who gives it back through s_xjsymfr;
  // malloc here must stay paired with free there. The extra byte holds a NUL that *vl does not
  // count.
  auto* copy = static_cast<char*>(std::malloc(v->size() + 1));
  if (copy == nullptr) return kOutOfMemory;
  std::memcpy(copy, v->data(), v->size());
  copy[v->size()] = '\0';
  if (value) *value = copy; else std::free(copy);
  if (vl) *vl = static_cast<int32_t>(v->size());
  return 1;
}

void s_xjsymfr(void*, const char* value) { std::free(const_cast<char*>(value)); }

int32_t s_xjsympn(const char* name, double number) {
  char buf[64];
  if (std::isnan(number)) {
    std::snprintf(buf, sizeof buf, ".");
  } else if (number == std::floor(number) && std::fabs(number) < 1e15) {
    std::snprintf(buf, sizeof buf, "%.0f", number);
  } else {
    std::snprintf(buf, sizeof buf, "%.15g", number);
  }
  return macro_set(trim_name(name ? std::string_view(name) : std::string_view()), buf) ? 0
                                                                                        : kMacroBadName;
}

double s_xjsymgn(const char* name) {
  double missing = global() ? global()->std_missing : std::nan("");
  auto v = macro_get(trim_name(name ? std::string_view(name) : std::string_view()));
  if (!v) return missing;
  std::string s = *v;
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return missing;
  const char* p = s.c_str() + a;
  char* end = nullptr;
  double d = std::strtod(p, &end);
  // The "." that s_xjsympn stores for NaN holds no number for strtod, so it reads back as missing.
  if (end == p) return missing;
  while (*end == ' ') ++end;
  // Only blanks may follow the number: "12 " gives 12, "12abc" gives missing.
  return *end ? missing : d;
}

int32_t s_xjsymdl(void*, const char* name, int32_t nl) {
  return macro_delete(trim_name(view(name, nl))) ? 1 : 0;
}

int32_t s_xjsymsc(void*, int32_t push) {
  if (push) macro_push_scope(); else macro_pop_scope();
  return 0;
}

registrar r([] {
  QEN_PROVIDE(xjsympc, &s_xjsympc);
  QEN_PROVIDE(xjsymgc, &s_xjsymgc);
  QEN_PROVIDE(xjsymfr, &s_xjsymfr);
  QEN_PROVIDE(xjsympn, &s_xjsympn);
  QEN_PROVIDE(xjsymgn, &s_xjsymgn);
  QEN_PROVIDE(xjsymdl, &s_xjsymdl);
  QEN_PROVIDE(xjsymsc, &s_xjsymsc);
});

}  // namespace
}  // namespace qen::host
