// sqwcfnc: the host's own check of a typed function call. The host adds no functions
// of its own to those the typing pass knows, so it never finds an error to report.
#include "host/abi/m037_services.h"
#include "host/kernel/kernel.h"

namespace qen::host::sqlsvc {
namespace {

int32_t h_sqwcfnc(void*, sql_node*, const char*, int32_t) { return 0; }

registrar r([] { QEN_PROVIDE(sqwcfnc, &h_sqwcfnc); });

}  // namespace
}  // namespace qen::host::sqlsvc
