// The view engine's named entry (`qenesql`) and the release of its vector (`eshterm`).
// The host's engine loader calls the entry once; it builds the engine vector, the host's
// only way into the engine from then on, and hands over the engine's attribute table.
// The vector lives in the host's global pool from the entry to `eshterm`, so that it
// goes back to the pool it came from whatever task ends the engine.
#include <cstring>

#include "host/abi/binding.h"
#include "host/abi/esql_engine.h"
#include "records/global.h"
#include "runtime/module_entry.h"
#include "viewengine/esengine.h"

namespace {

using namespace qen::esql;

// Their meanings are the host's.
const uint16_t esattr[kAttributeCount] = {576, 7,     0,     0,     11,    0,     7,     3,     0,     1,     0,
                                          0,   0,     0,     0,     0,     0,     0,     32,    32,    256,   32,
                                          0,   32767, 0,     0,     32,    0,     65535, 32767, 65535, 65535, 65535,
                                          32767, 0,   0,     0,     0,     0,     0,     0,     0};

}  // namespace

qen::host_pool* es_global_pool() {
  return qen::binding::g_global != nullptr ? qen::binding::g_global->global_pool : nullptr;
}

int32_t eshterm(engine_vector* vector) {
  qen::host_pool* pool = es_global_pool();
  if (vector != nullptr && pool != nullptr) pool->methods->release(pool, vector, sizeof(engine_vector), 0);
  return 0;
}

QEN_EXPORT void qenesql(void* /*ignored*/, entry_out* out) {
  if (out == nullptr) return;
  qen::host_pool* pool = es_global_pool();
  auto* vector = pool != nullptr ? static_cast<engine_vector*>(pool->methods->allocate(pool, sizeof(engine_vector), 0x2000))
                                 : nullptr;
  if (vector == nullptr) {
    out->second_word = nullptr;
    out->attributes = esattr;
    out->vector = nullptr;
    if (out->result != nullptr) *out->result = kNoMemory;
    return;
  }
  std::memset(vector, 0, sizeof *vector);
  std::memcpy(&vector->words[kTag], "ESQL", 4);
  vector->words[kEshterm] = reinterpret_cast<void*>(&eshterm);
  vector->words[kEshlasg] = reinterpret_cast<void*>(&eshlasg);
  vector->words[kEshldas] = reinterpret_cast<void*>(&eshldas);
  vector->words[kEspars] = reinterpret_cast<void*>(&espars);
  vector->words[kEspfre] = reinterpret_cast<void*>(&espfre);
  vector->words[kEsoopen] = reinterpret_cast<void*>(&esoopen);
  vector->words[kEsoclos] = reinterpret_cast<void*>(&esoclos);
  vector->words[kEsoinfo] = reinterpret_cast<void*>(&esoinfo);
  vector->words[kEsoropn] = reinterpret_cast<void*>(&esoropn);
  vector->words[kEsoordr] = reinterpret_cast<void*>(&esoordr);
  vector->words[kEsoget] = reinterpret_cast<void*>(&esoget);
  vector->words[kEsonote] = reinterpret_cast<void*>(&esonote);
  vector->words[kEsopnt] = reinterpret_cast<void*>(&esopnt);
  vector->words[kEsoadd] = reinterpret_cast<void*>(&esoadd);
  vector->words[kEsoupd] = reinterpret_cast<void*>(&esoupd);
  vector->words[kEsodel] = reinterpret_cast<void*>(&esodel);
  vector->words[kEsoforc] = reinterpret_cast<void*>(&esoforc);
  vector->words[kEsoreca] = reinterpret_cast<void*>(&esoreca);
  vector->words[kEsowset] = reinterpret_cast<void*>(&esowset);
  vector->words[kEsvprjl] = reinterpret_cast<void*>(&esvprjl);
  vector->words[kEsvprjd] = reinterpret_cast<void*>(&esvprjd);
  vector->words[kEsvprje] = reinterpret_cast<void*>(&esvprje);
  vector->words[kEsvnamf] = reinterpret_cast<void*>(&esvnamf);
  vector->words[kEsvallv] = reinterpret_cast<void*>(&esvallv);
  vector->words[kEsptest] = reinterpret_cast<void*>(&esptest);
  out->second_word = vector->words[kSecond];
  out->attributes = esattr;
  out->vector = vector;
  if (out->result != nullptr) *out->result = 0;
}
