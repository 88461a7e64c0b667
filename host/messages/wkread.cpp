// The kernel's message-text service: a catalog text copied into the caller's buffer.
// On entry *length is the room of the buffer (0 or less: 512); on return the length of
// the text, which is NUL-terminated when the room allows.
#include <cstring>

#include "host/abi/m000_kernel.h"
#include "host/kernel/kernel.h"
#include "host/messages/catalog.h"

namespace qen::host {
namespace {

constexpr int32_t kNoSuchMessage = static_cast<int32_t>(0x80000000u);

int32_t h_wkread(int32_t catalog, int32_t number, char* text, int32_t* length) {
  const char* t = message_text(catalog, number);
  if (t == nullptr || *t == 0 || text == nullptr || length == nullptr) {
    if (length) *length = 0;
    return kNoSuchMessage;
  }
  int32_t room = *length > 0 ? *length : 512;
  int32_t n = static_cast<int32_t>(std::strlen(t));
  if (n > room) n = room;
  std::memcpy(text, t, static_cast<size_t>(n));
  if (n < room) text[n] = 0;
  *length = n;
  return 0;
}

registrar r([] { QEN_PROVIDE(wkread, &h_wkread); });

}  // namespace
}  // namespace qen::host
