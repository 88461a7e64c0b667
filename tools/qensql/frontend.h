// The front end's settings and its run of one procedure invocation.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qen::frontend {

struct settings {
  std::string program;
  std::string module_dir;
  std::vector<std::pair<std::string, std::string>> libraries;
  std::vector<std::pair<std::string, std::string>> macros;
  std::vector<std::pair<std::string, std::string>> host_options;
  bool csv = false;
  int64_t input_row_limit = -1;
  int64_t output_row_limit = -1;
  int64_t loop_limit = -1;
  uint32_t debug_bits = 0;
  uint32_t option_bits = 0;
  int32_t join_method = 0;
  int32_t page_size = 0;
  int32_t keep_insert_open = 0;
  int32_t keep_update_open = 0;
  int32_t undo_policy = 3;
  int32_t flow_min = 0;
  int32_t flow_max = 0;
  int32_t allow_syntax_check = 1;
  std::string sortseq;
  std::string debug_text;
  std::vector<std::string> formats;  // --format definitions
};

// Defines one --format user-defined format; false with the reason.
bool define_format_option(const std::string& text, std::string* error);

// Runs the program; returns the process exit status.
int run(const settings& s);

}  // namespace qen::frontend
