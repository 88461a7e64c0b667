// The temporary WORK folder beyond the library table. The folder gets an owner mark, a
// small file holding "qenwork PID START" (START is the process's start time in clock
// ticks since boot, so that a reused process id is not taken for the owner). SIGTERM and
// SIGHUP remove the folder before the process ends with the signal's own default action;
// the handler uses only calls that are safe in a signal handler. At start, folders of
// this user under the temporary folder whose mark names a process that no longer runs
// are removed; nothing without a mark is ever touched.
#include "host/library/work_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qen::host::work {
namespace {

// The folder the handler removes; empty when there is none. Written only while the
// handlers are not installed.
char g_dir[4096];
struct sigaction g_old_term, g_old_hup;
bool g_installed = false;

// The start time of a process (field 22 of its stat record), or 0 when unknown.
unsigned long long start_time(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return 0;
  size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  // Fields after the name start at 3 (the state); the start time is field 22.
  for (int i = 3; i <= 22; ++i)
    if (!(fields >> field)) return 0;
  return std::strtoull(field.c_str(), nullptr, 10);
}

// Removes the entries of a flat folder and the folder, with signal-safe calls only.
void remove_flat_folder(const char* dir) {
  int fd = open(dir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    alignas(8) char buffer[4096];
    for (;;) {
      long n = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
      if (n <= 0) break;
      for (long at = 0; at < n;) {
        struct entry {
          unsigned long long ino;
          long long off;
          unsigned short reclen;
          unsigned char type;
          char name[1];
        };
        const auto* e = reinterpret_cast<const entry*>(buffer + at);
        at += e->reclen;
        if (std::strcmp(e->name, ".") == 0 || std::strcmp(e->name, "..") == 0) continue;
        unlinkat(fd, e->name, 0);
      }
    }
    close(fd);
  }
  rmdir(dir);
}

void on_signal(int sig) {
  if (g_dir[0] != 0) remove_flat_folder(g_dir);
  g_dir[0] = 0;
  // End as the signal would have ended the process.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);
}

// Installs the handler for a signal whose disposition is the default; a program that
// set its own keeps it.
void take(int sig, struct sigaction* old) {
  if (sigaction(sig, nullptr, old) != 0 || old->sa_handler != SIG_DFL) return;
  struct sigaction sa {};
  sa.sa_handler = &on_signal;
  sigemptyset(&sa.sa_mask);
  sigaddset(&sa.sa_mask, SIGTERM);
  sigaddset(&sa.sa_mask, SIGHUP);
  sigaction(sig, &sa, nullptr);
}

}  // namespace

void made(const std::string& dir) {
  // The handlers first: once the mark is there, a signal removes the folder.
  if (dir.size() < sizeof g_dir) {
    std::memcpy(g_dir, dir.c_str(), dir.size() + 1);
    if (!g_installed) {
      take(SIGTERM, &g_old_term);
      take(SIGHUP, &g_old_hup);
      g_installed = true;
    }
  }
  // Written whole under a temporary name, so that a sweep never reads half a mark.
  const std::string mark = dir + "/" + kOwnerFile;
  const std::string part = mark + ".new";
  if (FILE* f = std::fopen(part.c_str(), "w")) {
    std::fprintf(f, "qenwork %ld %llu\n", static_cast<long>(getpid()), start_time(getpid()));
    if (std::fclose(f) == 0) std::rename(part.c_str(), mark.c_str());
  }
}

void gone() {
  if (g_installed) {
    struct sigaction now {};
    if (sigaction(SIGTERM, nullptr, &now) == 0 && now.sa_handler == &on_signal) sigaction(SIGTERM, &g_old_term, nullptr);
    if (sigaction(SIGHUP, nullptr, &now) == 0 && now.sa_handler == &on_signal) sigaction(SIGHUP, &g_old_hup, nullptr);
    g_installed = false;
  }
  g_dir[0] = 0;
}

int sweep_stale(const std::string& base) {
  namespace fs = std::filesystem;
  std::error_code ec;
  int removed = 0;
  const std::string prefix = kFolderPrefix;
  for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path dir = it->path();
    if (dir.filename().string().rfind(prefix, 0) != 0) continue;
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) continue;
    std::ifstream in(dir / kOwnerFile);
    std::string word;
    long pid = 0;
    unsigned long long started = 0;
    if (!(in >> word >> pid >> started) || word != "qenwork" || pid <= 0) continue;
    if (pid == static_cast<long>(getpid())) continue;
    bool alive = kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
    if (alive && started != 0) {
      const unsigned long long now = start_time(pid);
      if (now != 0 && now != started) alive = false;  // the id was reused
    }
    if (alive) continue;
    std::error_code rm;
    fs::remove_all(dir, rm);
    if (!rm) ++removed;
  }
  return removed;
}

}  // namespace qen::host::work
