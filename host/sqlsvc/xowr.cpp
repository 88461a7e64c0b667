// xowrinit, xowrcpyt, xowrfret: a CHECK condition in the form the constraint record
// carries. The form is the serialised tree itself, so the table services can keep it
// with the table and test records against it long after the statement has gone.
#include <cstring>
#include <vector>

#include "host/abi/m037_services.h"
#include "host/kernel/kernel.h"
#include "host/sqlsvc/sqlsvc.h"

namespace qen::host::sqlsvc {

namespace {

using qen::sqlsvc::check_form;

host_pool* pool_of(host_task* t) {
  if (t != nullptr && t->pool != nullptr) return t->pool;
  return global()->global_pool;
}

int32_t h_xowrinit(host_task*, int32_t) { return 0; }

check_form* h_xowrcpyt(host_task* t, sql_node* condition) {
  if (condition == nullptr) return nullptr;
  std::vector<uint8_t> bytes;
  if (serialise_tree(condition, &bytes) < 0 || bytes.size() < 4) return nullptr;
  const size_t body = bytes.size() - 4;  // the length word is the form's own
  host_pool* pool = pool_of(t);
  if (pool == nullptr) return nullptr;
  auto* form = static_cast<check_form*>(
      pool->methods->allocate(pool, offsetof(check_form, bytes) + body, 0x2000));
  if (form == nullptr) return nullptr;
  std::memcpy(form->tag, "QCHK", 4);
  form->length = static_cast<int32_t>(body);
  std::memcpy(form->bytes, bytes.data() + 4, body);
  return form;
}

void h_xowrfret(host_task* t, check_form** copy) {
  if (copy == nullptr || *copy == nullptr) return;
  host_pool* pool = pool_of(t);
  if (pool != nullptr)
    pool->methods->release(pool, *copy, offsetof(check_form, bytes) + static_cast<size_t>((*copy)->length), 0);
  *copy = nullptr;
}

registrar r([] {
  QEN_PROVIDE(xowrinit, &h_xowrinit);
  QEN_PROVIDE(xowrcpyt, &h_xowrcpyt);
  QEN_PROVIDE(xowrfret, &h_xowrfret);
});

}  // namespace
}  // namespace qen::host::sqlsvc
