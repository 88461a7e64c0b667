// The utility-file family of module 39 (`xcopen`, `xcclose`, `xcread`, `xcwrite`,
// `xcpoint`, `xcpntd`, `xcinfo`) and the host's direct scratch-file calls.
//
// A utility file is held in memory while the bytes of all utility files held so fit the
// resident limit, 256 MB (pages spilled by paged buffers and sorted runs are mostly read
// back soon, and a system call per page costs more than the copy), in blocks that are
// added as it grows and never moved, so that a growing file is not copied again. A write
// that would pass the limit moves the file to disk, where it stays until closed: a file
// made in the temporary folder ($TMPDIR, else /tmp) and unlinked at once, so no name of
// it ever outlives the open: closing the descriptor (or the process ending in any way)
// frees it.
// Bytes never written inside a file read as zeros either way. The request's libref and
// name never reach a path. Handles are checked against the set of open files so that a
// stale handle is an error, not a crash.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "host/kernel/kernel.h"
#include "host/utilfile/utilfile.h"

namespace qen::host::utilfile {
namespace {

// A utility file's bytes in memory: `size` bytes in blocks of kBlock bytes.
struct memory_file {
  static constexpr int64_t kBlock = 256 << 10;
  std::vector<std::unique_ptr<char[]>> blocks;
  int64_t size = 0;

  // Calls piece(address, n, done) for the file's bytes [offset, offset + length) block by
  // block, `done` counting the bytes before the piece.
  template <class Piece>
  void each_piece(int64_t offset, int64_t length, Piece piece) {
    for (int64_t done = 0; done < length;) {
      const int64_t within = (offset + done) % kBlock;
      const int64_t n = std::min(length - done, kBlock - within);
      piece(blocks[static_cast<size_t>((offset + done) / kBlock)].get() + within, static_cast<size_t>(n),
            static_cast<size_t>(done));
      done += n;
    }
  }
  void write(int64_t offset, const char* from, int64_t length) {
    each_piece(offset, length, [from](char* at, size_t n, size_t done) { std::memcpy(at, from + done, n); });
  }
  void read(int64_t offset, char* to, int64_t length) {
    each_piece(offset, length, [to](char* at, size_t n, size_t done) { std::memcpy(to + done, at, n); });
  }
  // Makes the file `end` bytes long for a write from `offset`: bytes between the old end
  // and the write read as zeros. Throws std::bad_alloc.
  void extend(int64_t offset, int64_t end) {
    while (static_cast<int64_t>(blocks.size()) * kBlock < end) blocks.emplace_back(new char[kBlock]);
    if (offset > size) each_piece(size, offset - size, [](char* at, size_t n, size_t) { std::memset(at, 0, n); });
    size = end;
  }
};

struct file_handle {
  char tag[8];                 // "QENUTIL"
  int fd;                      // utility file on disk, else -1
  int64_t position;            // next transfer of xcread / xcwrite
  const member_ops* ops;       // member service of a member, else null
  void* member;
  memory_file* memory;         // a utility file's bytes while held in memory, else null
};

constexpr int64_t kResidentLimit = 256ll << 20;

std::mutex g_lock;
int64_t g_resident = 0;  // bytes of the utility files held in memory
int64_t g_resident_limit = kResidentLimit;
std::unordered_set<file_handle*>* g_open = nullptr;
const member_ops* g_member_ops = nullptr;

std::unordered_set<file_handle*>& open_set() {
  if (g_open == nullptr) g_open = new std::unordered_set<file_handle*>;
  return *g_open;
}

bool is_open(void* handle) {
  std::lock_guard<std::mutex> guard(g_lock);
  return handle != nullptr && open_set().count(static_cast<file_handle*>(handle)) != 0;
}

file_handle* as_file(void* handle) { return is_open(handle) ? static_cast<file_handle*>(handle) : nullptr; }

int make_unlinked_file() {
  const char* dir = std::getenv("TMPDIR");
  std::string path = (dir != nullptr && *dir != '\0') ? dir : "/tmp";
  path += "/qenutilXXXXXX";
  int fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  unlink(path.c_str());
  return fd;
}

file_handle* new_handle(int fd, const member_ops* ops, void* member) {
  auto* f = new (std::nothrow) file_handle;
  if (f == nullptr) return nullptr;
  std::memcpy(f->tag, "QENUTIL", 8);
  f->fd = fd;
  f->position = 0;
  f->ops = ops;
  f->member = member;
  f->memory = nullptr;
  try {
    std::lock_guard<std::mutex> guard(g_lock);
    open_set().insert(f);
  } catch (const std::bad_alloc&) {
    delete f;
    return nullptr;
  }
  return f;
}

void forget(file_handle* f) {
  std::lock_guard<std::mutex> guard(g_lock);
  open_set().erase(f);
}

int32_t transfer_out(int fd, int64_t offset, const void* buffer, int64_t length) {
  const char* p = static_cast<const char*>(buffer);
  while (length > 0) {
    ssize_t n = pwrite(fd, p, static_cast<size_t>(length), static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return kXcIoFailure;
    }
    p += n;
    offset += n;
    length -= n;
  }
  return 0;
}

int32_t transfer_in(int fd, int64_t offset, void* buffer, int64_t length) {
  char* p = static_cast<char*>(buffer);
  int64_t got = 0;
  while (got < length) {
    ssize_t n = pread(fd, p + got, static_cast<size_t>(length - got), static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return kXcIoFailure;
    }
    if (n == 0) break;
    got += n;
  }
  if (got == length) return 0;
  return got == 0 ? kXcEnd : kXcShortRecord;
}

void release_memory(file_handle* f) {
  if (f->memory == nullptr) return;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    g_resident -= f->memory->size;
  }
  delete f->memory;
  f->memory = nullptr;
}

// Moves a file held in memory to an unlinked file on disk.
int32_t move_to_disk(file_handle* f) {
  int fd = make_unlinked_file();
  if (fd < 0) return kXcIoFailure;
  const memory_file& m = *f->memory;
  int32_t rc = 0;
  for (int64_t at = 0; at < m.size && rc == 0; at += memory_file::kBlock)
    rc = transfer_out(fd, at, m.blocks[static_cast<size_t>(at / memory_file::kBlock)].get(),
                      std::min(memory_file::kBlock, m.size - at));
  if (rc != 0) {
    ::close(fd);
    return rc;
  }
  release_memory(f);
  f->fd = fd;
  return 0;
}

// Whether `more` bytes may be added to the files held in memory (and counted if so).
bool claim(int64_t more) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (g_resident + more > g_resident_limit) return false;
  g_resident += more;
  return true;
}
void unclaim(int64_t bytes) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_resident -= bytes;
}

int32_t put(file_handle* f, int64_t offset, const void* buffer, int64_t length) {
  if (f->memory != nullptr) {
    memory_file& m = *f->memory;
    const int64_t end = offset + length;
    const int64_t more = end > m.size ? end - m.size : 0;
    if (claim(more)) {
      try {
        if (more > 0) m.extend(offset, end);
        m.write(offset, static_cast<const char*>(buffer), length);
        return 0;
      } catch (const std::bad_alloc&) {
        unclaim(more);
      }
    }
    if (int32_t rc = move_to_disk(f); rc != 0) return rc;
  }
  return transfer_out(f->fd, offset, buffer, length);
}

int32_t get(file_handle* f, int64_t offset, void* buffer, int64_t length) {
  if (f->memory == nullptr) return transfer_in(f->fd, offset, buffer, length);
  memory_file& m = *f->memory;
  const int64_t got = offset >= m.size ? 0 : std::min(length, m.size - offset);
  if (got > 0) m.read(offset, static_cast<char*>(buffer), got);
  if (got == length) return 0;
  return got == 0 ? kXcEnd : kXcShortRecord;
}

// The file's size in bytes, or -1 when it cannot be had.
int64_t size_of(file_handle* f) {
  if (f->memory != nullptr) return f->memory->size;
  off_t end = lseek(f->fd, 0, SEEK_END);
  return end < 0 ? -1 : static_cast<int64_t>(end);
}

bool is_utility(const xc_request* r) { return std::memcmp(r->member_type, "UTILITY ", 8) == 0; }

int32_t u_xcopen(xc_request* request, void** handle) {
  if (request == nullptr || handle == nullptr) return kXcBadRequest;
  *handle = nullptr;
  if (is_utility(request)) {
    auto* memory = new (std::nothrow) memory_file;
    if (memory == nullptr) return kOutOfMemory;
    file_handle* f = new_handle(-1, nullptr, nullptr);
    if (f == nullptr) {
      delete memory;
      return kOutOfMemory;
    }
    f->memory = memory;
    *handle = f;
    return 0;
  }
  const member_ops* ops = g_member_ops;
  if (ops == nullptr || ops->open == nullptr) return kXcNoMemberService;
  void* member = nullptr;
  int32_t rc = ops->open(request, &member);
  if (rc < 0) return rc;
  file_handle* f = new_handle(-1, ops, member);
  if (f == nullptr) {
    if (ops->close != nullptr) ops->close(member, kXcDelete);
    return kOutOfMemory;
  }
  *handle = f;
  return rc;
}

int32_t u_xcclose(void* handle, int32_t flags) {
  file_handle* f = as_file(handle);
  if (f == nullptr) return kXcBadHandle;
  forget(f);
  int32_t rc = 0;
  if (f->ops != nullptr) {
    rc = f->ops->close != nullptr ? f->ops->close(f->member, flags) : 0;
  } else if (f->memory != nullptr) {
    release_memory(f);
  } else if (::close(f->fd) != 0) {
    rc = kXcIoFailure;
  }
  delete f;
  return rc;
}

int32_t u_xcread(void* handle, void* buffer, int32_t length) {
  file_handle* f = as_file(handle);
  if (f == nullptr) return kXcBadHandle;
  if (length < 0 || (buffer == nullptr && length > 0)) return kXcBadRequest;
  if (f->ops != nullptr) return f->ops->read != nullptr ? f->ops->read(f->member, buffer, length) : kXcBadRequest;
  int32_t rc = get(f, f->position, buffer, length);
  if (rc == 0) f->position += length;
  return rc;
}

int32_t u_xcwrite(void* handle, const void* buffer, int32_t length) {
  file_handle* f = as_file(handle);
  if (f == nullptr) return kXcBadHandle;
  if (length < 0 || (buffer == nullptr && length > 0)) return kXcBadRequest;
  if (f->ops != nullptr) return f->ops->write != nullptr ? f->ops->write(f->member, buffer, length) : kXcBadRequest;
  int32_t rc = put(f, f->position, buffer, length);
  if (rc == 0) f->position += length;
  return rc;
}

int32_t u_xcpoint(void* handle, int32_t where) {
  file_handle* f = as_file(handle);
  if (f == nullptr) return kXcBadHandle;
  if (f->ops != nullptr) return f->ops->point != nullptr ? f->ops->point(f->member, where) : kXcBadRequest;
  if (where == kXcStart) {
    f->position = 0;
  } else if (where == kXcEndOfFile) {
    const int64_t end = size_of(f);
    if (end < 0) return kXcIoFailure;
    f->position = end;
  } else {
    return kXcBadRequest;
  }
  return 0;
}

int32_t u_xcpntd(void* handle, double offset) {
  file_handle* f = as_file(handle);
  if (f == nullptr) return kXcBadHandle;
  if (f->ops != nullptr) {
    return f->ops->point_offset != nullptr ? f->ops->point_offset(f->member, offset) : kXcBadRequest;
  }
  // Whole, non-negative offsets only; 2^62 keeps far from what off_t can hold.
  if (!(offset >= 0.0) || offset > 4.6e18 || std::floor(offset) != offset) return kXcBadRequest;
  f->position = static_cast<int64_t>(offset);
  return 0;
}

int32_t u_xcinfo(void* handle, int32_t item, void* value) {
  file_handle* f = as_file(handle);
  if (f == nullptr) return kXcBadHandle;
  if (f->ops != nullptr) return f->ops->info != nullptr ? f->ops->info(f->member, item, value) : kXcBadRequest;
  if (item != 1 || value == nullptr) return kXcBadRequest;
  const int64_t size = size_of(f);
  if (size < 0) return kXcIoFailure;
  std::memcpy(value, &size, sizeof size);
  return 0;
}

registrar r([] {
  QEN_PROVIDE(xcopen, &u_xcopen);
  QEN_PROVIDE(xcclose, &u_xcclose);
  QEN_PROVIDE(xcread, &u_xcread);
  QEN_PROVIDE(xcwrite, &u_xcwrite);
  QEN_PROVIDE(xcpoint, &u_xcpoint);
  QEN_PROVIDE(xcpntd, &u_xcpntd);
  QEN_PROVIDE(xcinfo, &u_xcinfo);
});

}  // namespace

void set_member_ops(const member_ops* ops) { g_member_ops = ops; }
const member_ops* current_member_ops() { return g_member_ops; }

int32_t open_scratch(void** handle) {
  xc_request request{};
  std::memcpy(request.member_type, "UTILITY ", 8);
  return u_xcopen(&request, handle);
}

int32_t write_at(void* handle, int64_t offset, const void* buffer, int64_t length) {
  file_handle* f = as_file(handle);
  if (f == nullptr || f->ops != nullptr) return kXcBadHandle;
  if (offset < 0 || length < 0) return kXcBadRequest;
  return put(f, offset, buffer, length);
}

int32_t read_at(void* handle, int64_t offset, void* buffer, int64_t length) {
  file_handle* f = as_file(handle);
  if (f == nullptr || f->ops != nullptr) return kXcBadHandle;
  if (offset < 0 || length < 0) return kXcBadRequest;
  return get(f, offset, buffer, length);
}

int32_t close(void* handle) { return u_xcclose(handle, kXcDelete); }

void set_resident_limit(int64_t bytes) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_resident_limit = bytes >= 0 ? bytes : kResidentLimit;
}

bool on_disk(void* handle) {
  file_handle* f = as_file(handle);
  return f != nullptr && f->ops == nullptr && f->memory == nullptr;
}

int32_t open_count() {
  std::lock_guard<std::mutex> guard(g_lock);
  return static_cast<int32_t>(open_set().size());
}

}  // namespace qen::host::utilfile
