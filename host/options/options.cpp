// The table of host options, their defaults and the setter of the front end.
//
//   THREADS        number  1      threaded sorting allowed (nonzero)
//   DBIDIRECTEXEC  number  0      whole CREATE TABLE AS statements go to the database
//   NOTES          flag    on     notes are written to the log
//   LABEL          flag    on     column labels head printed results
//   YEARCUTOFF     number  1940   first year of the 100-year window of two-digit years
//   MSGLEVEL       text    N      I: planner notes on index use
//   SORTSEQ        text    blank  collating sequence (up to 8 characters)
//   MISSING        text    .      character printed for a missing number
//   LINESIZE       number  132    listing line width    PAGESIZE number 60
//   4201           number  0      classes of PUT and INPUT (kept as given)
//   4308           number  unset  pass-through fetch limit
#include "host/options/options.h"

#include <cerrno>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>

#include "host/print/print.h"

namespace qen::host {
namespace {

struct option_value {
  option_kind kind;
  std::string text;    // as given (text options: the value)
  double number = 0;   // number options; flags 1/0
  bool set = true;     // false: the option has no value
  double min = -HUGE_VAL, max = HUGE_VAL;
};

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

std::map<std::string, option_value> defaults() {
  auto num = [](double v, double lo, double hi, bool set = true) {
    option_value o{option_kind::number, "", v, set, lo, hi};
    return o;
  };
  auto txt = [](const char* v) { return option_value{option_kind::text, v, 0, true}; };
  auto flag = [](bool v) { return option_value{option_kind::flag, v ? "YES" : "NO", v ? 1.0 : 0.0, true}; };
  return {
      {"THREADS", num(1, 0, 1)},
      {"DBIDIRECTEXEC", num(0, 0, 1)},
      {"NOTES", flag(true)},
      {"LABEL", flag(true)},
      {"YEARCUTOFF", num(1940, 1582, 19900)},
      {"MSGLEVEL", txt("N")},
      {"SORTSEQ", txt("")},
      {"MISSING", txt(".")},
      {"LINESIZE", num(132, 64, 256)},
      {"PAGESIZE", num(60, 15, 32767)},
      {"4201", num(0, -HUGE_VAL, HUGE_VAL)},
      {"4308", num(0, 0, 9.2e18, false)},
  };
}

std::map<std::string, option_value>& table() {
  static std::map<std::string, option_value> t = defaults();
  return t;
}

// A value that looks like a secret (a password, a key, a token, ...) or that is given to
// an option of such a name is not echoed in messages: it is shown masked.
bool looks_secret(std::string_view name, std::string_view value) {
  static const char* const kWords[] = {"password", "passwd", "pwd", "pw=", "pw:", "secret", "token",
                                       "key",      "auth",   "credential", "cookie", "session"};
  auto lower = [](std::string_view s) {
    std::string l(s);
    for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return l;
  };
  const std::string n = lower(name), v = lower(value);
  for (const char* w : kWords)
    if (v.find(w) != std::string::npos || n.find(w) != std::string::npos) return true;
  return n == "pw";
}

std::string shown(std::string_view name, const std::string& value) {
  return looks_secret(name, value) ? std::string("(masked)") : value;
}

int32_t refuse(const std::string& text) {
  print_flush(destination::log);
  print_append(destination::log, "ERROR: " + text);
  print_out(destination::log);
  return -1;
}

}  // namespace

int32_t set_option(std::string_view name, std::string_view value) {
  std::string key = upper(name);
  auto it = table().find(key);
  if (it == table().end()) return refuse("Unknown option " + std::string(name) + ".");
  option_value& o = it->second;
  std::string v(value);
  switch (o.kind) {
    case option_kind::number: {
      std::string u = upper(v);
      double d = 0;
      if (key == "THREADS" || key == "DBIDIRECTEXEC") {
        if (u == "YES" || u == "ON") u = "1";
        if (u == "NO" || u == "OFF") u = "0";
      }
      errno = 0;
      char* end = nullptr;
      d = std::strtod(u.c_str(), &end);
      if (u.empty() || errno != 0 || *end != 0 || !std::isfinite(d))
        return refuse("The value " + shown(key, v) + " is not valid for option " + key + ": a number is expected.");
      if (d < o.min || d > o.max)
        return refuse("The value " + shown(key, v) + " is out of range for option " + key + ".");
      if (key == "YEARCUTOFF" && d != std::floor(d))
        return refuse("The value " + shown(key, v) + " is not valid for option YEARCUTOFF: a year is expected.");
      o.number = d;
      o.text = v;
      o.set = true;
      return 0;
    }
    case option_kind::flag: {
      std::string u = upper(v);
      if (u == "YES" || u == "ON" || u == "1" || u == key) o.number = 1;
      else if (u == "NO" || u == "OFF" || u == "0" || u == "NO" + key) o.number = 0;
      else return refuse("The value " + shown(key, v) + " is not valid for option " + key + ": YES or NO is expected.");
      o.text = o.number != 0 ? "YES" : "NO";
      o.set = true;
      return 0;
    }
    case option_kind::text: {
      if (key == "MISSING" && v.size() > 1)
        return refuse("The value " + shown(key, v) + " is not valid for option MISSING: one character is expected.");
      if (key == "SORTSEQ" && v.size() > 8)
        return refuse("The value " + shown(key, v) + " is not valid for option SORTSEQ: at most 8 characters.");
      if (key == "MSGLEVEL") {
        std::string u = upper(v);
        if (u != "N" && u != "I")
          return refuse("The value " + shown(key, v) + " is not valid for option MSGLEVEL: N or I is expected.");
      }
      o.text = key == "MISSING" ? v : upper(v);
      if (key == "MISSING" && o.text.empty()) o.text = " ";
      o.set = true;
      return 0;
    }
  }
  return -1;
}

void reset_options() { table() = defaults(); }

bool option_number(std::string_view name, double* value) {
  auto it = table().find(upper(name));
  if (it == table().end() || !it->second.set) return false;
  if (value) *value = it->second.number;
  return true;
}

bool option_text(std::string_view name, std::string* value) {
  auto it = table().find(upper(name));
  if (it == table().end() || !it->second.set) return false;
  if (value) *value = it->second.kind == option_kind::text ? it->second.text : it->second.text;
  return true;
}

bool option_flag(std::string_view name, bool* value) {
  auto it = table().find(upper(name));
  if (it == table().end() || !it->second.set) return false;
  if (value) *value = it->second.number != 0;
  return true;
}

}  // namespace qen::host
