// Naming the object of the next host code message: a host code printed for a definition
// statement says which table, view or library it is about.
#pragma once
#include <cstdint>
#include <string>

struct SQLGCB;

// "LIB.MEMBER" as messages print it: the library blank means WORK, the member upper-cased.
std::string qualified_name(const char* libref, int32_t length, const char* member);
// Substitution 1 for the message of `code` about a member: the library alone for the
// codes about a library, "KIND LIB.MEMBER" for a member that does not exist (when a kind
// word is given), else "LIB.MEMBER".
void name_subject(int32_t code, const char* libref, int32_t length, const char* member,
                  const char* kind = nullptr);
