// The row requests of the engine vector (`esoget`, `esonote`, `esopnt`): each makes the
// host's request the one being served and runs the matching slot of the open view's
// driver through the execution entry; the answer is the engine code, else the last host
// code. A row is handed to the host only when the request ends with engine code 0.
#include <cstring>

#include "host/abi/m030_supervisor.h"
#include "records/esdcb.h"
#include "viewengine/esdcb_access.h"
#include "viewengine/esengine.h"

namespace {

using namespace qen::esql;

constexpr int32_t kOpGetNext = 3;
constexpr int32_t kOpPoint = 33;
constexpr int32_t kOpNote = 36;

int32_t run_request(row_request* request, int32_t operation) {
  ESDCB* es = esdcb_of(request);
  if (es == nullptr) return kNotAvailable;
  es->request_kind = request->kind;
  const int32_t e = es_run(es, request, 0, operation);
  if (e < 0) return ret_val(es);
  return es_answer(es);
}

}  // namespace

int32_t esoget(row_request* request) {
  ESDCB* es = esdcb_of(request);
  if (es == nullptr) return kNotAvailable;
  es->request_kind = request->kind;
  const int32_t e = es_run(es, request, 0, kOpGetNext);
  if (e < 0 && es->engine_code == 0) es->engine_code = kOpenFailed;
  const int32_t host = es->last_host_code;
  if (host < 0 || static_cast<uint32_t>(host) % 0x400000u == static_cast<uint32_t>(kBeforeFirst))
    es->engine_code = host;
  if ((static_cast<uint32_t>(es->engine_code) & 0x803FFFFFu) == 0x8002E001u) {
    char name[40];
    std::memcpy(name, es->common.view_identity.libref, 8);
    std::memcpy(name + 8, es->common.view_identity.name, 32);
    wrmksub(1, name, 40);
  }
  if (e < 0) return ret_val(es);
  if (es->engine_code == 0) request->row = es->current_row;
  if (es->common.driver_mode == 1) check_charloss(es, request->open);
  return es_answer(es);
}

int32_t esonote(row_request* request) { return run_request(request, kOpNote); }
int32_t esopnt(row_request* request) { return run_request(request, kOpPoint); }
