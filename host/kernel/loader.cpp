// The module loader: dlopen a module from the module folder, call its connect entry with
// the global record and the process anchor, then its named entry; unloading calls the
// term entry (slot 1 of the registered table) and closes the image.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/abi/image.h"
#include "host/kernel/kernel.h"

namespace qen::host {

std::string g_module_dir;

struct module_image {
  std::string name;
  void* handle = nullptr;
  const image_info* info = nullptr;
};

const image_info* image_of(const module_image* image) { return image->info; }

namespace {

std::vector<module_image*> g_loaded;
std::vector<std::pair<std::string, void (*)()>> g_unload_hooks;

std::string module_folder() {
  if (!g_module_dir.empty()) return g_module_dir;
  if (const char* env = std::getenv("QEN_MODULE_PATH"); env && *env) return env;
  return QEN_MODULE_DIR;
}

int32_t fail(const char* what, const std::string& name, const char* detail) {
  std::string line = std::string("ERROR: Module ") + name + " " + what + (detail ? ": " : ".") +
                     (detail ? detail : "");
  log_write(line);
  return static_cast<int32_t>(0x80000010u);
}

}  // namespace

int32_t load_module(const char* name, module_image** out) {
  std::string file = module_folder() + "/lib" + name + ".so";
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return fail("could not be loaded", name, dlerror());
  std::string connect_name = std::string(name) + "_connect";
  auto connect = reinterpret_cast<connect_entry_fn>(dlsym(handle, connect_name.c_str()));
  if (connect == nullptr) {
    dlclose(handle);
    return fail("has no connect entry", name, nullptr);
  }
  auto* image = new module_image;
  image->name = name;
  image->handle = handle;
  image->info = connect(global(), image);
  // The view engine's named entry takes arguments of its own; the host calls it when it
  // opens a view, not at load.
  if (auto named = reinterpret_cast<named_entry_fn>(dlsym(handle, name));
      named != nullptr && image->info != nullptr && image->info->module_number != 0) {
    int32_t rc = named();
    if (rc < 0) {
      dlclose(handle);
      delete image;
      return fail("could not register its export table", name, nullptr);
    }
  }
  g_loaded.push_back(image);
  if (out) *out = image;
  return 0;
}

void* module_symbol(const char* module, const char* symbol) {
  for (module_image* image : g_loaded)
    if (image->name == module) return dlsym(image->handle, symbol);
  return nullptr;
}

void before_unload(const char* module, void (*hook)()) {
  for (const auto& [name, known] : g_unload_hooks)
    if (name == module && known == hook) return;
  g_unload_hooks.emplace_back(module, hook);
}

int32_t unload_module(module_image* image) {
  int32_t rc = 0;
  for (const auto& [name, hook] : g_unload_hooks)
    if (name == image->name) hook();
  if (image->info != nullptr && image->info->module_number > 0) {
    // A module that already withdrew its table is not asked again.
    using term_fn = int32_t (*)();
    if (void* term = lookup(image->info->module_number, 1); term != nullptr)
      rc = reinterpret_cast<term_fn>(term)();
  }
  dlclose(image->handle);
  for (auto it = g_loaded.begin(); it != g_loaded.end(); ++it)
    if (*it == image) {
      g_loaded.erase(it);
      break;
    }
  delete image;
  return rc;
}

int32_t load_all_modules() {
  for (const char* name : {"qensqx", "qensqlp", "qensqlu", "qenesql"}) {
    int32_t rc = load_module(name, nullptr);
    if (rc < 0) return rc;
  }
  return 0;
}

void unload_all_modules() {
  while (!g_loaded.empty()) unload_module(g_loaded.back());
}

}  // namespace qen::host
