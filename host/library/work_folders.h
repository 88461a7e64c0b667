// The temporary WORK folder's life beyond the library table: an owner mark inside it, its
// removal when the process is ended by SIGTERM or SIGHUP, and the sweep at start of WORK
// folders whose owner process is gone.
#pragma once
#include <string>

namespace qen::host::work {

// The name of the owner mark inside a WORK folder.
inline constexpr const char* kOwnerFile = "qen.owner";
// The prefix of WORK folder names in the temporary folder.
inline constexpr const char* kFolderPrefix = "qenwork.";

// The folder was just made: mark it as this process's and remove it on SIGTERM or SIGHUP.
void made(const std::string& dir);
// The folder is gone (removed at the end): the signal handlers go back as they were.
void gone();
// Removes the WORK folders under `base` that carry an owner mark naming a process that
// no longer runs; folders without a readable mark, of another user, or of a live process
// are left alone. Returns how many were removed.
int sweep_stale(const std::string& base);

}  // namespace qen::host::work
