// The statement scanner as the host's own code uses it: the front end opens the program
// through it, the parser reads one statement at a time from it. Between statements it
// runs the macro statements (%let, %put) and skips comments; inside a statement it
// resolves &NAME and &NAME. references from the macro symbol table.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/abi/m031_scanner.h"

namespace qen::host {

struct scanner;

// A scanner over a program file (null and a message in *error when it cannot be read)
// or over a text. The scanner last opened becomes the procedure's statement scanner.
scanner* open_program_file(const std::string& path, std::string* error);
scanner* open_program_text(std::string_view text);
// The front end's form: an unreadable file is reported on the log and gives null.
scanner* open_program_file(const char* path);
void close_program(void* handle);
scanner* new_scanner();
void close_scanner(scanner* s);
scanner* statement_scanner();
void set_statement_scanner(scanner* s);

struct source_pos {
  int32_t line = 1;
  int32_t column = 1;
};

// Where each character of a statement's text came from, kept as runs: the characters
// of one run are on one line in consecutive columns, or (a macro reference's text) all
// at one place. A long statement read in long runs costs a few entries, not one per
// character.
class source_map {
 public:
  // n characters from p on (in the columns after p, or with `advancing` false, all at p).
  void add(source_pos p, size_t n = 1, bool advancing = true);
  // Where character i came from (i < size()).
  source_pos at(size_t i) const;
  size_t size() const { return size_; }
  // Forgets the characters from n on.
  void truncate(size_t n);

 private:
  struct run {
    size_t offset;  // of its first character
    source_pos pos;
    bool advancing;
  };
  std::vector<run> runs_;
  size_t size_ = 0;
};

// One statement's text with macro references resolved, comments made blanks and the
// ending ";" dropped; pos.at(i) is where character i came from.
struct statement_text {
  std::string text;
  source_map pos;
  source_pos start;
  source_pos end;   // where the statement ended (its ";", or the end of the text)
  bool ended_by_semicolon = false;
};

// Reads the next statement; false when the source holds no further statement.
bool read_statement(scanner* s, statement_text* out);

// Resolves &NAME and &NAME. in a text (outside single quotes); unresolved references are
// left as written with a warning on the log.
std::string resolve_macros(std::string_view text);

}  // namespace qen::host
