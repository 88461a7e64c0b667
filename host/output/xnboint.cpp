// The listing of embedded submissions: opened before the first printed row (xnboint),
// flushed (xnbflsh) and closed (xnbotrm) at the end. Here it is the ordinary listing.
#include "host/abi/m030_supervisor.h"
#include "host/abi/m046_output.h"
#include "host/kernel/kernel.h"
#include "host/print/print.h"

namespace qen::host {
namespace {

int32_t h_xnboint(void*, const char*, int32_t) { return 0; }
int32_t h_xnbotrm(void*, int32_t) {
  print_flush(destination::listing);
  return 0;
}
int32_t h_xnbflsh(void*) {
  print_flush(destination::listing);
  return 0;
}

registrar r([] {
  QEN_PROVIDE(xnboint, &h_xnboint);
  QEN_PROVIDE(xnbotrm, &h_xnbotrm);
  QEN_PROVIDE(xnbflsh, &h_xnbflsh);
});

}  // namespace
}  // namespace qen::host
