// The two print destinations, their pending lines and the selection: the lines go to the
// kernel's raw sinks (or the log hook that the statement interface installs, or files
// the front end names), and the module-30 services that select, flush and report them.
#include <cstdio>
#include <string>
#include <vector>

#include "host/abi/m030_supervisor.h"
#include "host/kernel/kernel.h"
#include "host/messages/formatter.h"
#include "host/options/options.h"
#include "host/print/print.h"

namespace qen::host {
namespace {

struct stream_state {
  std::string pending;
  FILE* file = nullptr;  // a file named by the front end, else the kernel's sink
};

stream_state g_log;
stream_state g_listing;
destination g_selected = destination::log;
destination g_block = destination::log;
std::vector<destination> g_saved;

stream_state& state(destination d) { return d == destination::log ? g_log : g_listing; }

// With NOTES=NO the log leaves out notes: a line starting "NOTE:" and the indented
// lines that continue it.
bool g_in_dropped_note = false;

bool drop_note(std::string_view line) {
  bool notes = true;
  if (!option_flag("NOTES", &notes) || notes) return g_in_dropped_note = false;
  if (line.rfind("NOTE:", 0) == 0) return g_in_dropped_note = true;
  if (g_in_dropped_note && !line.empty() && line[0] == ' ') return true;
  return g_in_dropped_note = false;
}

// Log lines held back until the statement's end (see hold_change_notes).
struct held_line {
  std::string text;
  bool change_note;
};
bool g_holding = false;
bool g_in_change_note = false;
std::vector<held_line> g_held;

void put_line(destination d, std::string_view line);

void emit(destination d, std::string_view line) {
  if (g_holding && d == destination::log) {
    g_held.push_back({std::string(line), g_in_change_note});
    return;
  }
  put_line(d, line);
}

void put_line(destination d, std::string_view line) {
  stream_state& s = state(d);
  if (d == destination::log && drop_note(line)) return;
  if (d == destination::log) {
    host_global* g = global();
    if (g->hook.routine != nullptr) {
      g->hook.routine(g->hook.context, line.data(), static_cast<int32_t>(line.size()));
      return;
    }
  }
  if (s.file != nullptr) {
    std::fwrite(line.data(), 1, line.size(), s.file);
    std::fputc('\n', s.file);
    return;
  }
  if (d == destination::log) log_write(line);
  else listing_write(line);
}

// A line left pending when the process ends is still put out (straight to its stream:
// other areas' state may be gone by then).
struct exit_flush {
  ~exit_flush() {
    // Held lines other than notes of changes that were never committed.
    for (auto& h : g_held) {
      if (h.change_note) continue;
      if (g_log.file) std::fprintf(g_log.file, "%s\n", h.text.c_str());
      else log_write(h.text);
    }
    for (destination d : {destination::listing, destination::log}) {
      stream_state& s = state(d);
      if (!s.pending.empty()) {
        if (s.file) {
          std::fwrite(s.pending.data(), 1, s.pending.size(), s.file);
          std::fputc('\n', s.file);
        } else if (d == destination::log) {
          log_write(s.pending);
        } else {
          listing_write(s.pending);
        }
      }
      if (s.file) std::fclose(s.file);
    }
  }
} g_exit_flush;

int32_t open_file(stream_state& s, const std::string& path) {
  if (s.file != nullptr) {
    std::fclose(s.file);
    s.file = nullptr;
  }
  if (path.empty()) return 0;
  s.file = std::fopen(path.c_str(), "w");
  return s.file ? 0 : static_cast<int32_t>(0x80000001u);
}

}  // namespace

void print_append(destination d, std::string_view text) {
  stream_state& s = state(d);
  for (size_t nl; (nl = text.find('\n')) != std::string_view::npos;) {
    s.pending.append(text.substr(0, nl));
    std::string line;
    line.swap(s.pending);
    emit(d, line);
    text.remove_prefix(nl + 1);
  }
  s.pending.append(text);
}

void print_format(destination d, const char* format, va_list args) {
  stream_state& s = state(d);
  std::string text = s.pending;  // columns of %*t count from the start of the line
  size_t before = text.size();
  format_append(text, format, args);
  print_append(d, std::string_view(text).substr(before));
}

void print_out(destination d, bool always) {
  stream_state& s = state(d);
  if (s.pending.empty() && !always) return;
  std::string line;
  line.swap(s.pending);
  emit(d, line);
}

void print_flush(destination d) { print_out(d, false); }

const std::string& pending_line(destination d) { return state(d).pending; }

destination selected_destination() { return g_selected; }

void select_block() {
  g_saved.push_back(g_selected);
  if (g_selected != g_block) print_flush(g_selected);
  g_selected = g_block;
}

void set_block_destination(destination d) { g_block = d; }

void restore_selection() {
  print_flush(g_selected);  // a block ends its line
  g_in_change_note = false;
  if (g_saved.empty()) {
    g_selected = destination::log;
  } else {
    g_selected = g_saved.back();
    g_saved.pop_back();
  }
}

void hold_change_notes() {
  print_flush(destination::log);  // a line begun before is not a change note
  g_holding = true;
  g_in_change_note = true;
}

bool release_held_lines(bool committed) {
  if (!g_holding) return false;
  print_flush(destination::log);
  g_holding = false;
  g_in_change_note = false;
  std::vector<held_line> lines;
  lines.swap(g_held);
  bool left_out = false;
  for (auto& h : lines) {
    if (h.change_note && !committed) left_out = true;
    else put_line(destination::log, h.text);
  }
  return left_out;
}

int32_t set_listing_file(const std::string& path) { return open_file(g_listing, path); }
int32_t set_log_file(const std::string& path) { return open_file(g_log, path); }

namespace {

int32_t h_xpselec(int32_t, int32_t which) {
  if (which != 0) select_block();
  else restore_selection();
  return 0;
}

int32_t h_xppflsh(int32_t) {
  print_flush(destination::listing);
  print_flush(destination::log);
  std::fflush(nullptr);
  return 0;
}

int32_t h_xpoflsh() {
  print_flush(g_selected);
  return 0;
}

int32_t h_xplflsh() {
  print_flush(destination::log);
  if (g_log.file) std::fflush(g_log.file);
  std::fflush(stderr);
  return 0;
}

// The log line being assembled: its column (from 0) and its text (NUL-terminated).
int32_t h_xplogl(int32_t, int32_t* column, const char** line) {
  if (column) *column = static_cast<int32_t>(g_log.pending.size());
  if (line) *line = g_log.pending.c_str();
  return static_cast<int32_t>(g_log.pending.size());
}

registrar r([] {
  QEN_PROVIDE(xpselec, &h_xpselec);
  QEN_PROVIDE(xppflsh, &h_xppflsh);
  QEN_PROVIDE(xpoflsh, &h_xpoflsh);
  QEN_PROVIDE(xplflsh, &h_xplflsh);
  QEN_PROVIDE(xplogl, &h_xplogl);
});

}  // namespace
}  // namespace qen::host
