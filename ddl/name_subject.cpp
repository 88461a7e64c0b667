// Naming the object of the next host code message. The host's text of a code says what
// went wrong; the subject set here (substitution 1) says what it went wrong with, so that
// "does not exist" or "is in use" name the table, view or library of the statement.
#include "ddl/name_subject.h"

#include <cctype>

#include "host/abi/m030_supervisor.h"
#include "host/abi/m203_dataset.h"

namespace {

std::string library_of(const char* libref) {
  std::string lib;
  for (int i = 0; i < 8 && libref != nullptr && libref[i] != 0 && libref[i] != ' '; ++i)
    lib += static_cast<char>(std::toupper(static_cast<unsigned char>(libref[i])));
  return lib.empty() ? std::string("WORK") : lib;
}

bool about_library(int32_t code) {
  uint32_t masked = static_cast<uint32_t>(code) & qen::ds::kMask;
  return masked == (static_cast<uint32_t>(qen::ds::kNoLibrary) & qen::ds::kMask) || masked == 0x80003806u;
}

}  // namespace

std::string qualified_name(const char* libref, int32_t length, const char* member) {
  std::string text = library_of(libref) + ".";
  for (int32_t i = 0; i < length && member != nullptr; ++i)
    text += static_cast<char>(std::toupper(static_cast<unsigned char>(member[i])));
  return text;
}

void name_subject(int32_t code, const char* libref, int32_t length, const char* member, const char* kind) {
  std::string subject;
  if (about_library(code)) {
    subject = library_of(libref);
  } else {
    subject = qualified_name(libref, length, member);
    if (kind != nullptr && code == qen::ds::kNoMember) subject = std::string(kind) + " " + subject;
  }
  // A block of exactly 64 bytes would be read as a name record: a text is always shorter.
  if (subject.size() >= 64) subject.resize(63);
  wrmksub(1, subject.c_str(), static_cast<int32_t>(subject.size()));
}
