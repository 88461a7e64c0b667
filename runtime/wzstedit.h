// In-place edits of blank-padded texts: strip, delete, justify, replace, translate,
// reverse, and the all-one-character tests.
#pragma once
#include <cstdint>

// Length without trailing blanks.
int32_t wzstrip(const char* text, int32_t length);
// Length of a NUL-terminated text; 0 for null.
int32_t wzstlen(const char* text);
// Removes every occurrence of any of the characters; negative length: NUL-terminated text;
// negative count: NUL-terminated character list. Returns the new length.
int32_t wzstdel(char* text, int32_t length, const char* characters, int32_t count);
// Justifies the content: 'L', 'R' or 'C' (either case); other modes move nothing.
// Outputs (either may be null): the content length and its new start.
void wzstjls(char* text, int32_t length, char mode, int32_t* content_length, int32_t* start);
void wzstrnc(char* text, int32_t length, char to, char from);
void vzttl(char* text, int32_t length, char to, char from);
void wzstrns(char* text, int32_t length, const char* to_list, const char* from_list, int32_t list_length);
void wzsttbl(char* text, int32_t length, const uint8_t* table);
// 1 when every byte equals c (also for length 0).
int32_t vzabl(char c, const char* text, int32_t length);
int32_t vzatl(char c, const char* text, int32_t length);
// Reverses n bytes in place; always 0.
int32_t vzbytrv(void* bytes, int32_t n);
