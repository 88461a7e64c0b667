// Library services for the modules: library information (xhlinf2), the engine name
// (xyhlenm) and the assignment of a stored view's USING LIBNAME (xhlasn2).
//
// A DBMS library (dbms_library.h) answers with the engine record of its database's
// engine, "ODBC    ", which says DBMS, and the external-database bit.
//
// The host's two native engines are "QENDSV  " (this store) and "QENBASE " (its name in
// earlier releases, accepted on assignment); a library of either is native, not DBMS.
#include <cstring>
#include <filesystem>
#include <string>

#include "host/abi/m030_supervisor.h"
#include "host/abi/m039_members.h"
#include "host/kernel/kernel.h"
#include "host/library/library.h"
#include "host/library/view_library.h"

namespace qen::host::lib {
namespace {

constexpr char kNative[] = "QENDSV  ";
constexpr char kNativeOld[] = "QENBASE ";

const ds::engine_record kEngine = {{'Q', 'E', 'N', 'D', 'S', 'V', ' ', ' '},
                                   {'n', 'a', 't', 'i', 'v', 'e'}, 0, {0}};
constexpr char kOdbc[] = "ODBC    ";
constexpr uint8_t kDbmsEngine = 0x2;
const ds::engine_record kOdbcEngine = {{'O', 'D', 'B', 'C', ' ', ' ', ' ', ' '},
                                       {'O', 'D', 'B', 'C'}, kDbmsEngine, {0}};

std::string libref_text(const char* p) {
  std::string s;
  for (int i = 0; p && i < 8 && p[i]; ++i) s.push_back(p[i]);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

int32_t xhlinf2_impl(void*, const char* libref, ds::library_info* out) {
  if (!out) return ds::kBadArgument;
  std::string name = libref_text(libref);
  if (name.empty()) name = "WORK";
  library* l = find(name);
  if (!l) return valid_libref(name) ? ds::kNoLibrary : ds::kBadName;
  std::memset(out->libref, ' ', 8);
  for (auto& c : name) c = static_cast<char>((c >= 'a' && c <= 'z') ? c - 32 : c);
  std::memcpy(out->libref, name.data(), name.size());  // the libref asked for
  if (l->dbms) {
    out->engine = &kOdbcEngine;
    out->external = 0x1;
    std::memcpy(out->engine_name, kOdbc, 8);
    return 0;
  }
  out->engine = &kEngine;
  std::memcpy(out->engine_name, kNative, 8);
  // A libref of the view engine: its views are read through the engine, not expanded.
  out->attribute_block = view_attributes(name);
  return 0;
}

int32_t xyhlenm_impl(const char* libref, char* engine8) {
  if (!engine8) return ds::kBadArgument;
  std::string name = libref_text(libref);
  if (name.empty()) name = "WORK";
  library* l = find(name);
  if (!l) return ds::kNoLibrary;
  std::memcpy(engine8, l->dbms ? kOdbc : kNative, 8);
  return 0;
}

// A folder named by a stored view. The view's text is data, possibly written elsewhere or
// damaged, so it may not make the host put a library store into any folder it names: the
// path must be absolute and plain (no "." or ".." parts), and the folder must already hold
// a library store or be empty.
bool view_folder_allowed(const std::string& dir) {
  namespace fs = std::filesystem;
  const fs::path p(dir);
  if (!p.is_absolute()) return false;
  for (const fs::path& part : p)
    if (part == "." || part == "..") return false;
  std::error_code ec;
  if (!fs::is_directory(p, ec)) return true;  // refused later as no library
  if (fs::exists(p / "data.mdb", ec)) return true;
  return fs::is_empty(p, ec) && !ec;
}

int32_t xhlasn2_impl(void* environment, const char* libref, const char* engine, const char* path,
                     int32_t path_length, void*) {
  std::string name = libref_text(libref);
  if (!valid_libref(name)) return ds::kBadName;
  std::string eng = libref_text(engine);
  for (auto& c : eng) c = static_cast<char>((c >= 'a' && c <= 'z') ? c - 32 : c);
  if (!eng.empty() && eng != "QENDSV" && eng != "QENBASE") return ds::kNotAvailable;
  (void)kNativeOld;
  if (!path || path_length <= 0 || path_length > 4096) return ds::kBadArgument;
  std::string dir(path, path_length);
  if (dir.find('\0') != std::string::npos) return ds::kBadName;
  if (!view_folder_allowed(dir)) {
    wrmksub(1, dir.data(), static_cast<int32_t>(dir.size()));
    return ds::kFolderRefused;
  }
  return assign_in(environment, name, dir);
}

registrar reg([] {
  QEN_PROVIDE(xhlinf2, &xhlinf2_impl);
  QEN_PROVIDE(xyhlenm, &xyhlenm_impl);
  QEN_PROVIDE(xhlasn2, &xhlasn2_impl);
});

}  // namespace
}  // namespace qen::host::lib
