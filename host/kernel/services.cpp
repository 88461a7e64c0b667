// Kernel services of module 0 that the modules call: registration of export tables,
// module-image queries, call gates, tasks and yield, and the abort of module 30.
#include <pwd.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "host/abi/m000_kernel.h"
#include "host/kernel/kernel.h"

namespace qen::host {

int32_t register_table(uint32_t code, void** table);  // kernel.cpp
int32_t withdraw_table(uint32_t code);

namespace {

int32_t k_hiexprt(uint32_t code, void** table, void*) { return register_table(code, table); }
int32_t k_wideprt(uint32_t code) { return withdraw_table(code); }

// No host module images besides the four are ever loaded here.
int32_t k_wis2idb(void** handle, uint32_t) {
  if (handle) *handle = nullptr;
  return 1;
}
int32_t k_widelet(void*, int32_t) { return 0; }

// Our modules are native code in this process: a gate is the routine itself.
int32_t k_vir2g(void* routine, void** gate, void*, void*) {
  if (gate == nullptr || routine == nullptr) return static_cast<int32_t>(0x80000002u);
  *gate = routine;
  return 0;
}

int32_t k_vtdoit() { return 0; }

int32_t k_wtresum(host_task* t, int32_t) {
  if (t == nullptr) t = task();
  t->interrupted = 0;
  ++t->resumes;
  return 0;
}

// Seven counters of one timing sample: cpu user ms, cpu system ms, wall ms, and
// the low and high words of the peak resident size in kilobytes, page faults, and 0.
int32_t k_wttinfo(host_task*, int32_t* c) {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  c[0] = static_cast<int32_t>(ru.ru_utime.tv_sec * 1000 + ru.ru_utime.tv_usec / 1000);
  c[1] = static_cast<int32_t>(ru.ru_stime.tv_sec * 1000 + ru.ru_stime.tv_usec / 1000);
  c[2] = static_cast<int32_t>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
  c[3] = static_cast<int32_t>(ru.ru_maxrss & 0x7FFFFFFF);
  c[4] = 0;
  c[5] = static_cast<int32_t>(ru.ru_minflt + ru.ru_majflt);
  c[6] = 0;
  return 0;
}

int32_t k_wttstat(int32_t, host_task*, const char* label, int32_t length) {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  double cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
               static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  char line[200];
  std::snprintf(line, sizeof line, "NOTE: %.*s used (Total process time):\n      cpu time            %.2f seconds",
                length, label, cpu);
  log_write(line);
  return 0;
}

// Memory model 0: page memory uses 32511-byte pages.
int32_t k_wmmodel() { return 0; }

// Condition handlers: floating point does not trap here, so nothing is ever raised.
int32_t k_wtspush(int32_t, host_task*, void*) { return 0; }
int32_t k_wtspop(int32_t) { return 0; }

const char* k_wzosinf() {
  static char user[64];
  if (const char* u = std::getenv("USER"); u && *u) {
    std::snprintf(user, sizeof user, "%s", u);
  } else if (passwd* pw = getpwuid(getuid()); pw && pw->pw_name) {
    std::snprintf(user, sizeof user, "%s", pw->pw_name);
  } else {
    user[0] = 0;
  }
  return user;
}

void k_xexit(int32_t reason, uint32_t code) { abort_with(reason, code); }

registrar r([] {
  QEN_PROVIDE(hiexprt, &k_hiexprt);
  QEN_PROVIDE(wideprt, &k_wideprt);
  QEN_PROVIDE(wis2idb, &k_wis2idb);
  QEN_PROVIDE(widelet, &k_widelet);
  QEN_PROVIDE(vir2g, &k_vir2g);
  QEN_PROVIDE(vtdoit, &k_vtdoit);
  QEN_PROVIDE(wtresum, &k_wtresum);
  QEN_PROVIDE(wttinfo, &k_wttinfo);
  QEN_PROVIDE(wttstat, &k_wttstat);
  QEN_PROVIDE(wmmodel, &k_wmmodel);
  QEN_PROVIDE(wtspush, &k_wtspush);
  QEN_PROVIDE(wtspop, &k_wtspop);
  QEN_PROVIDE(wzosinf, &k_wzosinf);
  QEN_PROVIDE(xexit, &k_xexit);
});

}  // namespace
}  // namespace qen::host
