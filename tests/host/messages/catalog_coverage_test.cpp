// Every message number the code can issue has a text in its catalog. The sources of the
// modules, the host and the front end are scanned for the calls that issue a message by
// number: the catalog-375 services (xpm, xpmout, xpmlog, xpmstr, xebugm, log_message) and
// the by-catalog services (wkread, przmsg). A number argument is taken when it is a
// literal, a conditional choosing between literals, or a plain name whose assignments in
// the same file are such; anything else (a parameter passed through) is left to the call
// that supplies it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/messages/catalog.h"

namespace {

namespace fs = std::filesystem;

struct issued {
  int32_t catalog;
  int32_t number;
  std::string where;
};

bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string trim(std::string s) {
  while (!s.empty() && (std::isspace(static_cast<unsigned char>(s.back())) || s.back() == ')')) s.pop_back();
  size_t i = 0;
  while (i < s.size() && (std::isspace(static_cast<unsigned char>(s[i])) || s[i] == '(')) ++i;
  return s.substr(i);
}

bool is_number(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool is_name(const std::string& s) {
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
  for (char c : s)
    if (!ident_char(c)) return false;
  return true;
}

// The top-level arguments of the call whose '(' is at text[open].
std::vector<std::string> arguments(const std::string& text, size_t open) {
  std::vector<std::string> out;
  std::string current;
  int depth = 0;
  for (size_t i = open + 1; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"' || c == '\'') {  // a literal's commas and brackets are not the call's
      size_t j = i + 1;
      while (j < text.size() && text[j] != c) j += text[j] == '\\' ? 2 : 1;
      current.append(text, i, j + 1 - i);
      i = j;
      continue;
    }
    if (c == '(' || c == '[' || c == '{') ++depth;
    if (c == ')' || c == ']' || c == '}') {
      if (depth == 0) {
        out.push_back(trim(current));
        return out;
      }
      --depth;
    }
    if (c == ',' && depth == 0) {
      out.push_back(trim(current));
      current.clear();
      continue;
    }
    current += c;
  }
  return out;
}

std::vector<int32_t> resolve(const std::string& expr, const std::string& file, int depth = 0);

// The literals an expression can give: itself, or the branches of its conditionals.
std::vector<int32_t> literals(const std::string& expr) {
  std::vector<int32_t> out;
  if (is_number(expr)) return {std::stoi(expr)};
  if (expr.find('?') == std::string::npos) return out;
  std::string part;
  auto take = [&] {
    std::string p = trim(part);
    if (is_number(p)) out.push_back(std::stoi(p));
    part.clear();
  };
  for (size_t i = 0; i < expr.size(); ++i) {
    if (expr[i] == ':' && i + 1 < expr.size() && expr[i + 1] == ':') {
      part += "::";
      ++i;
    } else if (expr[i] == '?' || expr[i] == ':') {
      take();
    } else {
      part += expr[i];
    }
  }
  take();
  return out;
}

// A plain name: the values assigned to it in the file ("name = 123;", "name{123}").
std::vector<int32_t> resolve(const std::string& expr, const std::string& file, int depth) {
  if (!is_name(expr)) return literals(expr);
  std::vector<int32_t> out;
  if (depth > 0) return out;
  for (size_t at = file.find(expr); at != std::string::npos; at = file.find(expr, at + 1)) {
    if (at > 0 && ident_char(file[at - 1])) continue;
    size_t i = at + expr.size();
    if (i < file.size() && ident_char(file[i])) continue;
    while (i < file.size() && file[i] == ' ') ++i;
    if (i >= file.size()) break;
    std::string value;
    if (file[i] == '=' && i + 1 < file.size() && file[i + 1] != '=') {
      size_t end = file.find(';', i);
      if (end == std::string::npos) continue;
      value = trim(file.substr(i + 1, end - i - 1));
    } else if (file[i] == '{') {
      size_t end = file.find('}', i);
      if (end == std::string::npos) continue;
      value = trim(file.substr(i + 1, end - i - 1));
    } else {
      continue;
    }
    for (int32_t n : resolve(value, file, depth + 1)) out.push_back(n);
  }
  return out;
}

void scan_file(const fs::path& path, std::vector<issued>& found) {
  std::ifstream in(path);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string file = buffer.str();
  struct service {
    const char* name;
    int number_arg;   // which argument holds the number
    int catalog_arg;  // which holds the catalog; -1: catalog 375
  };
  static const service services[] = {{"xpm", 0, -1},    {"xpmout", 0, -1}, {"xpmlog", 0, -1},
                                     {"xpmstr", 2, -1}, {"xebugm", 0, -1}, {"log_message", 0, -1},
                                     {"wkread", 1, 0},  {"przmsg", 1, 0}};
  for (const service& s : services) {
    const std::string name = s.name;
    for (size_t at = file.find(name); at != std::string::npos; at = file.find(name, at + 1)) {
      if (at > 0 && ident_char(file[at - 1])) continue;
      size_t i = at + name.size();
      if (i < file.size() && ident_char(file[i])) continue;
      while (i < file.size() && file[i] == ' ') ++i;
      if (i >= file.size() || file[i] != '(') continue;
      std::vector<std::string> args = arguments(file, i);
      if (static_cast<int>(args.size()) <= s.number_arg) continue;
      std::vector<int32_t> catalogs = {375};
      if (s.catalog_arg >= 0) catalogs = resolve(args[static_cast<size_t>(s.catalog_arg)], file);
      const int line = 1 + static_cast<int>(std::count(file.begin(), file.begin() + static_cast<long>(at), '\n'));
      for (int32_t c : catalogs)
        for (int32_t n : resolve(args[static_cast<size_t>(s.number_arg)], file))
          found.push_back({c, n, path.string() + ":" + std::to_string(line)});
    }
  }
}

std::vector<issued> scan_sources() {
  std::vector<issued> found;
  const fs::path root = QEN_SOURCE_DIR;
  for (const char* area : {"driver", "semantic", "planner", "operators", "ddl", "viewengine", "pushdown",
                           "dbmstext", "runtime", "host", "tools"}) {
    const fs::path dir = root / area;
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      const std::string ext = entry.path().extension().string();
      if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h")) scan_file(entry.path(), found);
    }
  }
  return found;
}

// The scan itself reads each form of argument: a literal, a conditional, a named value.
TEST(CatalogCoverage, TheScanReadsEachFormOfNumber) {
  const struct {
    const char* expr;
    std::vector<int32_t> want;
  } cases[] = {
      {"55", {55}},
      {"done > 1 ? 714 : done == 1 ? 713 : 720", {714, 713, 720}},
      {"(flags & 0x20) ? 101 : 102", {101, 102}},
      {"kind == K_SDEL ? 22 : 23", {22, 23}},
      {"qen::x::y ? 5 : 6", {5, 6}},
      {"number", {59, 60, 61}},
      {"kLimit", {70}},
      {"some_call(s)", {}},
  };
  const std::string file = "int32_t number = 59;\n switch (k) { case 1: number = 60; break; case 2: number = 61; }\n"
                           "constexpr int32_t kLimit{70};\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expr);
    std::vector<int32_t> got = resolve(c.expr, file);
    EXPECT_EQ(got, c.want);
  }
}

TEST(CatalogCoverage, EveryIssuedMessageHasAText) {
  const std::vector<issued> found = scan_sources();
  ASSERT_FALSE(found.empty()) << "no message calls found under " << QEN_SOURCE_DIR;
  for (const issued& m : found)
    EXPECT_NE(qen::host::message_text(m.catalog, m.number), nullptr)
        << "message " << m.number << " of catalog " << m.catalog << " issued at " << m.where;
}

}  // namespace
