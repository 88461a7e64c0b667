// The host's print destinations as the rest of the host layer sees them: the log and the
// listing, each with the line being assembled, the selection that the print services
// write to, the files the front end may name, and the texts of return codes.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

namespace qen::host {

enum class destination { log, listing };

// Appends text to the destination's pending line; every '\n' puts a line out.
void print_append(destination d, std::string_view text);
// Appends formatted text (the host's formatter) to the destination's pending line.
void print_format(destination d, const char* format, va_list args);
// Puts out the pending line (an empty one too when `always`).
void print_out(destination d, bool always = true);
// Puts out a pending line if there is one.
void print_flush(destination d);
// The text of the pending line.
const std::string& pending_line(destination d);

destination selected_destination();
// xpselec: nonzero opens a block of message lines (the previous choice is kept), zero
// restores it. Blocks go to the log unless set otherwise: the listing keeps only the
// published tables, so that a CSV listing stays CSV.
void select_block();
void restore_selection();
void set_block_destination(destination d);

// Notes of a statement's changes ("N rows were inserted ...") are true only once the
// statement commits. hold_change_notes marks the log lines up to the end of the current
// block as such notes and holds back every log line from there on (keeping their order);
// release_held_lines puts the held lines out, the change notes only when `committed`.
// It tells whether change notes were left out.
void hold_change_notes();
bool release_held_lines(bool committed);

// One whole message of catalog 375 on the log, as xpmlog writes it.
void log_message(int32_t number, ...);

// The listing or the log go to these files instead of standard output and error;
// an empty path goes back to the standard stream. Negative when the file cannot be made.
int32_t set_listing_file(const std::string& path);
int32_t set_log_file(const std::string& path);

// Return-code texts: the kind word ("ERROR", "WARNING", "NOTE") and the text of a code,
// naming the subject (substitution 1) when one is set; the subject is then used up.
std::string return_code_message(int32_t code);
// Further texts for codes of other host areas; `with_subject` holds one "%s".
void register_code_text(uint32_t masked_code, const char* with_subject, const char* without_subject);
// Substitution 1: the object the next return-code message names ("" clears it).
void set_message_subject(std::string_view name);
// The whole text of the next message of one code, for a service that knows more about a
// failure than the code says (which constraint refused a row, and the user's message
// for it). A later detail replaces it; the message of that code uses it up.
void set_code_detail(int32_t code, std::string text);

}  // namespace qen::host
