// Source files for embedded submission: a host component hands the SQL procedure a file
// (or lines of its own) and the procedure's line reader takes it one line at a time. A
// line of any length is delivered whole, in pieces of at most the caller's capacity,
// each piece but the last saying that the line goes on.
#include <cstdio>
#include <cstring>
#include <string>

#include "host/abi/m031_scanner.h"
#include "host/kernel/kernel.h"

namespace qen::host {
namespace {

constexpr int32_t kBadArgument = static_cast<int32_t>(0x80000000u);
constexpr int32_t kToStart = -5;

struct source_file {
  std::string text;
  size_t at = 0;
};

void* s_xneopen(const char* path) {
  if (path == nullptr) return nullptr;
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return nullptr;
  auto* file = new source_file;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) file->text.append(chunk, n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    delete file;
    return nullptr;
  }
  return file;
}

void* s_xnelines(const char* text, int32_t length) {
  if (length < 0 || (text == nullptr && length > 0)) return nullptr;
  auto* file = new source_file;
  if (length > 0) file->text.assign(text, static_cast<size_t>(length));
  return file;
}

int32_t s_xneread(void* f, char* buffer, int32_t capacity, int32_t* length) {
  auto* file = static_cast<source_file*>(f);
  if (file == nullptr || buffer == nullptr || length == nullptr || capacity <= 0) return kBadArgument;
  if (file->at >= file->text.size()) {
    *length = -1;
    return 0;
  }
  const size_t end = file->text.find('\n', file->at);
  size_t line_end = end == std::string::npos ? file->text.size() : end;
  // A carriage return before the newline is not part of the line.
  size_t content_end = line_end;
  if (content_end > file->at && end != std::string::npos && file->text[content_end - 1] == '\r') --content_end;
  const size_t rest = content_end - file->at;
  const size_t n = rest < static_cast<size_t>(capacity) ? rest : static_cast<size_t>(capacity);
  std::memcpy(buffer, file->text.data() + file->at, n);
  *length = static_cast<int32_t>(n);
  if (n < rest) {
    file->at += n;
    return 1;
  }
  file->at = end == std::string::npos ? file->text.size() : end + 1;
  return 0;
}

int32_t s_xneseek(void* f, int32_t code) {
  auto* file = static_cast<source_file*>(f);
  if (file == nullptr || code != kToStart) return kBadArgument;
  file->at = 0;
  return 0;
}

int32_t s_xneclose(void* f) {
  delete static_cast<source_file*>(f);
  return 0;
}

registrar r([] {
  QEN_PROVIDE(xneopen, &s_xneopen);
  QEN_PROVIDE(xnelines, &s_xnelines);
  QEN_PROVIDE(xneread, &s_xneread);
  QEN_PROVIDE(xneseek, &s_xneseek);
  QEN_PROVIDE(xneclose, &s_xneclose);
});

}  // namespace
}  // namespace qen::host
