// qensql: runs a program of SQL statements as one procedure invocation.
//
// The front end's contract: allocate a control block tagged "SQLGCB", run procedure
// initialisation, fill the statement options, run the statement loop, run procedure
// termination and free the block. The listing goes to standard output, the log to
// standard error. A temporary WORK library is the default library.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "records/sqlgcb.h"
#include "host/kernel/kernel.h"
#include "tools/qensql/frontend.h"

namespace {

using qen::frontend::settings;

void usage(FILE* f) {
  std::fputs(
      "usage: qensql [options] PROGRAM.sql\n"
      "\n"
      "Runs the SQL statements of PROGRAM.sql (- reads the program from standard input); the\n"
      "listing goes to standard output and the log to standard error. WORK is a temporary\n"
      "library removed at the end. Every option that takes a value also takes the form\n"
      "--name=value.\n"
      "\n"
      "Libraries, macro variables and host options:\n"
      "  --lib NAME=DIR           assign library NAME to folder DIR (repeatable)\n"
      "  --lib NAME=odbc:DSN      assign library NAME to the tables of an ODBC data source\n"
      "                           (or odbc:CONNECTION-STRING, e.g. odbc:DSN=x;UID=u;PWD=p)\n"
      "  --lib NAME=views:DIR     assign library NAME to folder DIR; its stored views are\n"
      "                           read through the view engine instead of being expanded\n"
      "  --set NAME=VALUE         define macro variable NAME before the program runs\n"
      "  --option NAME=VALUE      set a host option (NOTES, LABEL, SORTSEQ, MSGLEVEL, ...)\n"
      "  --csv                    write result tables to the listing as CSV\n"
      "  --format 'NAME R=L, ...' define a user-defined value format (R a value, a range\n"
      "                           such as 1-3, low-<0, 10-high, or OTHER; repeatable)\n"
      "Statement options:\n"
      "  --input-row-limit N      rows read from any one input (default: none)\n"
      "  --output-row-limit N     rows written by a result, INSERT or CREATE TABLE AS\n"
      "  --loop-limit N           operator calls allowed per statement\n"
      "  --undo-policy P          none, optional or required (default required)\n"
      "  --join-method M          force loop, merge or hash joins\n"
      "  --page-size N            bytes per page of page memory\n"
      "  --keep-insert-open       consecutive INSERTs into one table keep it open\n"
      "  --keep-update-open       consecutive UPDATEs of one table keep it open\n"
      "  --sortseq NAME           collating sequence of ORDER BY and comparisons\n"
      "  --flow MIN[,MAX]         flow character columns of printed results\n"
      "  --number                 print row numbers in results\n"
      "  --noprint                print no results\n"
      "  --no-error-stop          statements after a failed one still run (no syntax-check\n"
      "                           mode); the exit status still says that one failed\n"
      "  --no-syntax-check        never switch to syntax-check mode after a failure\n"
      "  --print-text             log each statement's text before it runs\n"
      "  --timing                 statistics per statement\n"
      "  --interpret              interpret expressions instead of compiling them\n"
      "  --prompt                 ask before a limit stops a statement\n"
      "  --quote-names            print names in quotes\n"
      "  --no-loop-note           do not note a reached loop limit\n"
      "  --debug BITS             trace switches (decimal or 0x hex)\n"
      "  --debug-text TEXT        named debug switches\n"
      "Other:\n"
      "  --modules DIR            load the modules from DIR\n"
      "  --help                   this text\n"
      "  --version                the version of qensql\n"
      "\n"
      "Exit status, with or without --no-error-stop: 0 when every statement succeeded, 1 when\n"
      "a statement ended with a note or warning, 2 when a statement failed or any ERROR was\n"
      "logged, 3 when the procedure could not start (a bad option, library or program).\n",
      f);
}

bool parse_count(const char* text, int64_t* out) {
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 0);
  if (errno != 0 || end == text || *end != 0 || v < 0) return false;
  *out = v;
  return true;
}

bool split_pair(const char* text, std::pair<std::string, std::string>* out) {
  const char* eq = std::strchr(text, '=');
  if (eq == nullptr || eq == text) return false;
  *out = {std::string(text, eq), std::string(eq + 1)};
  return true;
}

int bad(const char* option, const char* why) {
  std::fprintf(stderr, "qensql: %s: %s\n", option, why);
  return 3;
}

// Parses the command line into the settings; returns -1 to go on, else an exit status.
int parse_args(int argc, char** argv, settings* s) {
  for (int i = 1; i < argc; ++i) {
    // "--name=value" is the same as "--name value".
    std::string option = argv[i];
    std::string inline_value;
    bool has_inline = false;
    if (option.rfind("--", 0) == 0) {
      if (size_t eq = option.find('='); eq != std::string::npos) {
        inline_value = option.substr(eq + 1);
        option.erase(eq);
        has_inline = true;
      }
    }
    const char* a = option.c_str();
    auto value = [&]() -> const char* {
      if (has_inline) return inline_value.c_str();
      if (i + 1 >= argc) return nullptr;
      return argv[++i];
    };
    auto is_switch = [&](const char* name) { return std::strcmp(a, name) == 0; };
    auto flag = [&](const char* name, uint32_t bit) {
      if (!is_switch(name)) return false;
      s->option_bits |= bit;
      return true;
    };
    if (is_switch("--help") || is_switch("-h")) {
      usage(stdout);
      return 0;
    }
    if (is_switch("--version")) {
      std::printf("qensql %s\n", QENSQL_VERSION);
      return 0;
    }
    bool taken = flag("--number", OPT_NUMBER) || flag("--noprint", OPT_NOPRINT) ||
                 flag("--print-text", OPT_PRINT_TEXT) || flag("--timing", OPT_TIMING) ||
                 flag("--interpret", OPT_INTERPRET) || flag("--prompt", OPT_PROMPT) ||
                 flag("--quote-names", OPT_QUOTE_NAMES) || flag("--no-loop-note", OPT_NO_LOOP_NOTE);
    // The statements after a failed one still run, and the loop still reports the failure,
    // which the exit status passes on: no syntax-check mode rather than the option bit that
    // would make the loop answer 0.
    if (is_switch("--no-error-stop")) { s->allow_syntax_check = 0; taken = true; }
    if (is_switch("--keep-insert-open")) { s->keep_insert_open = 1; taken = true; }
    if (is_switch("--keep-update-open")) { s->keep_update_open = 1; taken = true; }
    if (is_switch("--no-syntax-check")) { s->allow_syntax_check = 0; taken = true; }
    if (is_switch("--csv")) { s->csv = true; taken = true; }
    if (taken) {
      if (has_inline) return bad(a, "takes no value");
      continue;
    }
    if (std::strcmp(a, "-") == 0 || a[0] != '-') {
      if (!s->program.empty()) return bad(a, "only one program can be run");
      s->program = a;
      continue;
    }
    if (a[1] != '-') return bad(a, "unknown option (see --help)");
    const char* v = value();
    if (v == nullptr) return bad(a, "needs a value");
    std::pair<std::string, std::string> kv;
    int64_t n = 0;
    if (std::strcmp(a, "--lib") == 0) {
      if (!split_pair(v, &kv)) return bad(a, "expected NAME=DIR");
      s->libraries.push_back(kv);
    } else if (std::strcmp(a, "--set") == 0) {
      if (!split_pair(v, &kv)) return bad(a, "expected NAME=VALUE");
      s->macros.push_back(kv);
    } else if (std::strcmp(a, "--format") == 0) {
      s->formats.push_back(v);
    } else if (std::strcmp(a, "--option") == 0) {
      if (!split_pair(v, &kv)) return bad(a, "expected NAME=VALUE");
      s->host_options.push_back(kv);
    } else if (std::strcmp(a, "--input-row-limit") == 0) {
      if (!parse_count(v, &s->input_row_limit)) return bad(a, "expected a count");
    } else if (std::strcmp(a, "--output-row-limit") == 0) {
      if (!parse_count(v, &s->output_row_limit)) return bad(a, "expected a count");
    } else if (std::strcmp(a, "--loop-limit") == 0) {
      if (!parse_count(v, &s->loop_limit)) return bad(a, "expected a count");
    } else if (std::strcmp(a, "--page-size") == 0) {
      if (!parse_count(v, &n) || n > 0x7FFFFFFF) return bad(a, "expected a size in bytes");
      s->page_size = static_cast<int32_t>(n);
    } else if (std::strcmp(a, "--undo-policy") == 0) {
      if (std::strcmp(v, "none") == 0) s->undo_policy = 1;
      else if (std::strcmp(v, "optional") == 0) s->undo_policy = 2;
      else if (std::strcmp(v, "required") == 0) s->undo_policy = 3;
      else return bad(a, "expected none, optional or required");
    } else if (std::strcmp(a, "--join-method") == 0) {
      if (std::strcmp(v, "loop") == 0) s->join_method = 101;
      else if (std::strcmp(v, "merge") == 0) s->join_method = 102;
      else if (std::strcmp(v, "hash") == 0) s->join_method = 103;
      else return bad(a, "expected loop, merge or hash");
    } else if (std::strcmp(a, "--sortseq") == 0) {
      if (std::strlen(v) == 0 || std::strlen(v) > 8) return bad(a, "expected a name of 1 to 8 characters");
      s->sortseq = v;
    } else if (std::strcmp(a, "--flow") == 0) {
      int64_t lo = 0, hi = 0;
      std::string text = v;
      size_t comma = text.find(',');
      if (!parse_count(text.substr(0, comma).c_str(), &lo)) return bad(a, "expected MIN[,MAX]");
      hi = lo;
      if (comma != std::string::npos && !parse_count(text.substr(comma + 1).c_str(), &hi))
        return bad(a, "expected MIN[,MAX]");
      if (lo > 200 || hi > 200 || hi < lo) return bad(a, "widths must be 0 to 200 with MIN <= MAX");
      s->flow_min = static_cast<int32_t>(lo);
      s->flow_max = static_cast<int32_t>(hi);
    } else if (std::strcmp(a, "--debug") == 0) {
      if (!parse_count(v, &n) || n > 0xFFFFFFFFll) return bad(a, "expected bits");
      s->debug_bits = static_cast<uint32_t>(n);
    } else if (std::strcmp(a, "--debug-text") == 0) {
      if (std::strlen(v) > 200) return bad(a, "at most 200 characters");
      s->debug_text = v;
    } else if (std::strcmp(a, "--modules") == 0) {
      s->module_dir = v;
    } else {
      return bad(a, "unknown option (see --help)");
    }
  }
  if (s->program.empty()) {
    usage(stderr);
    return 3;
  }
  return -1;
}

}  // namespace

// A statement's pools give their chunks back to the C library when the statement ends
// (a 1,000-row INSERT makes about a megabyte of nodes), and sorts, summaries and hash
// tables take and give back tens of megabytes per statement.
// Left to itself the C library maps each large block afresh and returns it to the
// system when freed, so every statement pays a page fault for each page it touches
// again; keeping large blocks in the heap and freed memory mapped (up to 1 GB at the top
// of the heap) lets the next statement reuse the pages.
static void keep_freed_memory() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

int main(int argc, char** argv) {
  keep_freed_memory();
  settings s;
  if (int rc = parse_args(argc, argv, &s); rc >= 0) return rc;
  return qen::frontend::run(s);
}
