// Masking secrets in option texts: the value of every option whose name is a password
// option, or holds a word that says it is a secret (PW, PASS, SECRET, TOKEN, KEY), is
// replaced by "XXXXX". Every writer of an option text into the log or the listing uses
// it, so that no secret is printed in the clear.
#pragma once
#include <cstdint>

// The size the masked copy of a text of that length needs.
int32_t blot_size(const char* text, int32_t length);
// The masked copy of `text` in `out` (blot_size bytes); returns its length.
int32_t blot_text(const char* text, int32_t length, char* out);
// True when the option of that name has its value masked.
bool blot_name(const char* name, int32_t length);
