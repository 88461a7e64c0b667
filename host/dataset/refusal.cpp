// Integrity refusals in words. A refused row comes back to the caller as a bare code; the
// text that its message will print is set here, where the table services still know the
// constraint, so that the user reads which constraint of which table refused, and the
// constraint's own message when it was defined with one.
#include "host/dataset/refusal.h"

#include "host/abi/m205_index.h"
#include "host/print/print.h"

namespace qen::host::table {
namespace {

constexpr uint32_t kUserType = 0x1000;  // MSGTYPE=USER: the user's text replaces ours

}  // namespace

std::string table_name(const std::string& libref, const store::member_meta& m) { return libref + "." + m.name; }

int32_t refuse(int32_t code, const std::string& table, const store::constraint_def& c, const std::string& what) {
  std::string text =
      std::string("The ") + ds::constraint_kind(c.type) + " constraint " + c.name + " of " + table + " " + what + ".";
  if (!c.message.empty()) text = (c.flags & kUserType) ? c.message : text + "\nERROR: " + c.message;
  return refuse(code, std::move(text));
}

int32_t refuse(int32_t code, std::string text) {
  set_code_detail(code, std::move(text));
  return code;
}

std::string bad_column_name(const std::string& name, const std::string& table) {
  return name + " is not a valid column name of " + table +
         ": a name begins with a letter or an underscore, holds only letters, digits and underscores, and is at most "
         "32 characters long.";
}

}  // namespace qen::host::table
