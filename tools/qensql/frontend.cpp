// One procedure invocation of the front end: host start, libraries, macro variables and
// options, the modules, then the control block through initialisation, the statement
// loop and termination.
#include "tools/qensql/frontend.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "records/sqlgcb.h"
#include "host/kernel/kernel.h"
#include "runtime/trantab.h"

#if __has_include("host/library/library.h")
#include "host/library/dbms_library.h"
#include "host/library/library.h"
#include "host/library/view_library.h"
#define QEN_HAVE_LIBRARIES 1
#endif
#if __has_include("host/scanner/scanner.h")
#include "host/scanner/scanner.h"
#define QEN_HAVE_SCANNER 1
#endif
#if __has_include("host/macro/macro.h")
#include "host/macro/macro.h"
#define QEN_HAVE_MACROS 1
#endif
#if __has_include("host/options/options.h")
#include "host/options/options.h"
#define QEN_HAVE_OPTIONS 1
#endif
#if __has_include("host/output/output.h")
#include "host/output/output.h"
#define QEN_HAVE_OUTPUT 1
#endif

namespace qen::frontend {
namespace {

// The driver's entries the front end calls, by slot of module 477.
constexpr int kDriver = 477;
constexpr int kSqlinit = 30;
constexpr int kSqlloop = 32;
constexpr int kSqlterm = 46;

template <class F>
F driver_entry(int slot) {
  host_global* g = host::global();
  g->call_module = kDriver;
  g->call_slot = slot;
  return reinterpret_cast<F>(g->vector[kDriver][slot + 3]);
}

int fail(const char* text) {
  std::fprintf(stderr, "ERROR: %s\n", text);
  return 3;
}

// Why a library could not be assigned, in words naming the libref and the folder.
std::string library_problem(const std::string& name, const std::string& dir) {
  std::string lib = "The library " + name;
#ifdef QEN_HAVE_LIBRARIES
  if (!host::valid_libref(name))
    return lib + " cannot be assigned: a libref is 1 to 8 letters, digits or underscores, not starting with a digit.";
#endif
  if (dir.empty()) return lib + " cannot be assigned: no folder was given.";
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0)
    return lib + " cannot be assigned: the folder " + dir + " cannot be reached: " + std::strerror(errno) + ".";
  if (!S_ISDIR(st.st_mode)) return lib + " cannot be assigned: " + dir + " is not a folder.";
  if (access(dir.c_str(), R_OK | X_OK) != 0)
    return lib + " cannot be assigned: the folder " + dir + " cannot be read: " + std::strerror(errno) + ".";
  if (access(dir.c_str(), W_OK) != 0)
    return lib + " cannot be assigned: the folder " + dir + " is read-only (" + std::strerror(errno) + ").";
  return lib + " cannot be assigned: the library store in " + dir + " could not be opened.";
}

// The program's text: a file, or standard input for "-". False with the reason in `why`.
bool program_readable(const std::string& path, std::string* why) {
  if (path == "-") return true;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    *why = "The program " + path + " cannot be read: " + std::strerror(errno) + ".";
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    *why = "The program " + path + " is a folder, not a file.";
    return false;
  }
  return true;
}

std::string read_standard_input() {
  std::string text;
  char buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) text.append(buffer, n);
  return text;
}

// 0 and 4 and 1012 are the loop's results; anything else means it could not run.
int exit_status(int32_t loop_result) {
  switch (loop_result) {
    case 0: return 0;
    case 4: return 1;
    case 1012: return 2;
    default: return 3;
  }
}

// The statement's SORTSEQ= comes with its collating tables, as the planner and the sort
// read them from the control block. False when the sequence cannot be loaded.
bool load_sortseq(sql_options& o, const std::string& name) {
  std::memset(o.sortseq_name, ' ', sizeof o.sortseq_name);
  if (name.empty()) return true;
  for (size_t i = 0; i < name.size() && i < 8; ++i)
    o.sortseq_name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
  if (std::memcmp(o.sortseq_name, "ASCII   ", 8) == 0) {
    std::memset(o.sortseq_name, ' ', sizeof o.sortseq_name);
    return true;
  }
  static uint8_t tables[512];
  if (zgetttb(o.sortseq_name, tables, tables + 256) < 0) return false;
  o.sortseq_tables = tables;
  return true;
}

bool fill_options(SQLGCB* gcb, const settings& s) {
  sql_options& o = gcb->opts;
  o.input_row_limit = s.input_row_limit;
  o.output_row_limit = s.output_row_limit;
  o.loop_limit = s.loop_limit;
  o.debug_bits = s.debug_bits;
  o.option_bits = (o.option_bits & OPT_THREADS) | s.option_bits;
  o.join_method = s.join_method;
  o.page_size = s.page_size;
  o.keep_insert_open = s.keep_insert_open;
  o.keep_update_open = s.keep_update_open;
  o.flow_min = s.flow_min;
  o.flow_max = s.flow_max;
  o.undo_policy = s.undo_policy;
  // A statement that is not undone goes on past a refused row: the reasons of its first
  // 20 refused rows are printed, its closing summary counts them all.
  gcb->error_limit = 20;
  if (load_sortseq(o, s.sortseq)) return true;
  std::fprintf(stderr, "ERROR: The collating sequence %s cannot be loaded.\n", s.sortseq.c_str());
  return false;
}

}  // namespace

int run(const settings& s) {
  std::string why;
  if (!program_readable(s.program, &why)) return fail(why.c_str());
  FILE* probe = s.program == "-" ? nullptr : std::fopen(s.program.c_str(), "r");
  if (s.program != "-" && probe == nullptr) {
    std::fprintf(stderr, "ERROR: The program %s cannot be read: %s.\n", s.program.c_str(), std::strerror(errno));
    return 3;
  }
  if (probe != nullptr) std::fclose(probe);

  host::start_options start;
  start.module_dir = s.module_dir;
  host::start(start);

#ifdef QEN_HAVE_LIBRARIES
  if (host::make_work_library() < 0) return fail("The WORK library could not be made.");
  // The built-in collating sequences live in WORK as translation-table entries.
  runtime::ztraninst();
  // NAME=odbc:DSN (or NAME=odbc:CONNECTION-STRING) assigns a DBMS library.
  for (size_t i = 0; i < s.libraries.size(); ++i) {
    const auto& [name, dir] = s.libraries[i];
    std::string problem;
    // NAME=views:DIR assigns a library whose views are read through the view engine.
    const bool dbms = host::lib::is_dbms_spec(dir);
    const bool views = host::lib::is_view_spec(dir);
    const int32_t rc = dbms    ? host::lib::assign_dbms_library(name, dir, &problem)
                       : views ? host::lib::assign_view_library(name, dir)
                               : host::assign_library(name, dir);
    if (rc < 0) {
      if (!dbms) problem = library_problem(name, host::lib::view_folder(dir));
      for (size_t j = 0; j < i; ++j) host::deassign_library(s.libraries[j].first);
      host::remove_work_library();
      return fail(problem.c_str());
    }
  }
#endif
#ifdef QEN_HAVE_MACROS
  for (const auto& [name, value] : s.macros) host::macro_set(name, value);
#endif
#ifdef QEN_HAVE_OPTIONS
  for (const auto& [name, value] : s.host_options)
    if (host::set_option(name, value) < 0) {
      host::remove_work_library();
      return 3;
    }
#endif
  for (const auto& text : s.formats) {
    std::string problem;
    if (!define_format_option(text, &problem)) {
      std::fprintf(stderr, "qensql: --format: %s\n", problem.c_str());
#ifdef QEN_HAVE_LIBRARIES
      host::remove_work_library();
#endif
      return 3;
    }
  }
#ifdef QEN_HAVE_OUTPUT
  if (s.csv) host::set_listing_format(host::listing_format::csv);
#endif

  int status = 3;
  if (host::load_all_modules() == 0) {
    // The common part zeroed, as every field's initial value is 0 or null.
    auto* gcb = static_cast<SQLGCB*>(std::calloc(1, sizeof(SQLGCB)));
    if (gcb == nullptr) return fail("Out of memory.");
    std::memcpy(gcb->tag, "SQLGCB", 6);
    static const char* kPrompts[4] = {
        "",
        "The input-row limit has been reached. Continue?",
        "The output-row limit has been reached. Continue?",
        "The loop limit has been reached. Continue?",
    };
    for (int i = 0; i < 4; ++i) gcb->prompt_texts[i] = kPrompts[i];
#ifdef QEN_HAVE_SCANNER
    gcb->source_track = s.program == "-" ? host::open_program_text(read_standard_input())
                                         : host::open_program_file(s.program.c_str());
#endif
    host::global()->interrupt_word = &gcb->run_state;

    driver_entry<void (*)(SQLGCB*)>(kSqlinit)(gcb);
    if (gcb->status_flags & SQ_ERROR) {
      std::fprintf(stderr, "ERROR: The SQL procedure could not be initialised.\n");
    } else if (!fill_options(gcb, s)) {
      status = 3;
    } else {
      static char debug_text[201];
      if (!s.debug_text.empty()) {
        std::snprintf(debug_text, sizeof debug_text, "%-200s", s.debug_text.c_str());
        gcb->debug_text = debug_text;
      }
      int32_t result = driver_entry<int32_t (*)(SQLGCB*, int32_t)>(kSqlloop)(gcb, s.allow_syntax_check);
      status = exit_status(result);
      // An ERROR logged outside any statement (a macro statement, say) fails the run too.
      if (status < 2 && host::log_error_count() > 0) status = 2;
    }
    driver_entry<void (*)(SQLGCB*)>(kSqlterm)(gcb);
    host::global()->interrupt_word = nullptr;
#ifdef QEN_HAVE_SCANNER
    host::close_program(gcb->source_track);
#endif
    std::free(gcb);
  }
  std::fflush(stdout);
  host::stop();
#ifdef QEN_HAVE_LIBRARIES
  // The libraries of --lib are let go like WORK, their stores closed.
  for (const auto& [name, dir] : s.libraries) host::deassign_library(name);
  host::remove_work_library();
#endif
  return status;
}

}  // namespace qen::frontend
