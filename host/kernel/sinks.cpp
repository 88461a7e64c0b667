// The two raw output streams of the host: the log (standard error) and the listing
// (standard output). Tests redirect them to capture what a program printed.
#include <cstdint>
#include <cstdio>

#include "host/kernel/kernel.h"

namespace qen::host {
namespace {

void to_file(void* context, std::string_view text) {
  auto* f = static_cast<FILE*>(context);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fputc('\n', f);
}

void (*g_log)(void*, std::string_view) = &to_file;
void* g_log_context = stderr;
void (*g_listing)(void*, std::string_view) = &to_file;
void* g_listing_context = stdout;

int64_t g_log_errors = 0;

}  // namespace

// Every error line counts, whoever wrote it (the SQL modules, the macro processor, the
// option setter): the front end's exit status says whether there was any.
void log_write(std::string_view text) {
  if (text.substr(0, 5) == "ERROR") ++g_log_errors;
  g_log(g_log_context, text);
}
int64_t log_error_count() { return g_log_errors; }
void listing_write(std::string_view text) { g_listing(g_listing_context, text); }

void set_log_sink(void (*sink)(void*, std::string_view), void* context) {
  g_log = sink ? sink : &to_file;
  g_log_context = sink ? context : stderr;
}

void set_listing_sink(void (*sink)(void*, std::string_view), void* context) {
  g_listing = sink ? sink : &to_file;
  g_listing_context = sink ? context : stdout;
}

}  // namespace qen::host
