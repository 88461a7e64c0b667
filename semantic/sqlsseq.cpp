// The collating sequence of a statement: the statement's SORTSEQ= name, else the host
// option SORTSEQ, whose translation tables are loaded once into the control block.
#include "semantic/sqlsseq.h"

#include <cctype>
#include <cstring>

#include "records/qxst.h"
#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m477_sqx.h"
#include "records/global.h"
#include "runtime/trantab.h"

namespace {

// Settles the 8-character, blank-padded sequence name a statement sorts by, and answers whether a
// table's recorded sequence agrees with such a name. A name already in gcb->opts wins and loads no
// tables here; otherwise the host option is read, and its name is handed out once its tables have
// been fetched into gcb->opts.
bool blank8(const char* s) {
  for (int i = 0; i < 8; ++i)
    if (s[i] != ' ' && s[i] != '\0') return false;
  return true;
}

// Two 256-byte tables side by side; the release must give the size the allocation used.
constexpr int32_t kTablesSize = 512;

void release_tables(SQLGCB* gcb) {
  qen::host_pool* pool = gcb->host_task != nullptr ? gcb->host_task->pool : nullptr;
  if (pool != nullptr && gcb->opts.sortseq_tables != nullptr)
    pool->methods->release(pool, gcb->opts.sortseq_tables, kTablesSize, 0);
  gcb->opts.sortseq_tables = nullptr;
}

}  // namespace

void sqlsseq(SQLGCB* gcb, char* name8) {
  if (!blank8(gcb->opts.sortseq_name)) {
    std::memcpy(name8, gcb->opts.sortseq_name, 8);
    return;
  }
  std::memset(name8, ' ', 8);
  int32_t rc = 0;
  const char* option = xoptcgt("SORTSEQ", &rc);
  // name8 is blank by now, so this and the later early returns hand back a blank name.
  if (rc < 0 || option == nullptr) return;
  char name[8];
  std::memset(name, ' ', 8);
  for (int i = 0; i < 8 && option[i] != '\0'; ++i)
    name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(option[i])));
  if (blank8(name) || std::memcmp(name, "ASCII   ", 8) == 0) return;
  if (gcb->host_task == nullptr) gcb->host_task = qen::binding::g_global->current_task;
  qen::host_pool* pool = gcb->host_task != nullptr ? gcb->host_task->pool : nullptr;
  if (gcb->opts.sortseq_tables == nullptr && pool != nullptr)
    gcb->opts.sortseq_tables = static_cast<uint8_t*>(pool->methods->allocate(pool, kTablesSize, 0));
  uint8_t* tables = gcb->opts.sortseq_tables;
  if (tables != nullptr && sqlxver(zgetttb(name, tables, tables + 256)) == 0) {
    std::memcpy(name8, name, 8);
    return;
  }
  // Reached when there is no pool, no memory or the load fails: name8 stays blank.
  xpmlog(424, name);
  gcb->status_flags |= SQ_ERROR;
  release_tables(gcb);
}

void sqlpsss(SQLGCB* gcb, QxSt* step) {
  if (step != nullptr) sqlsseq(gcb, step->order.sortseq);
}

int32_t sqlpess(const void* sort_information, const char* name8) {
  const auto* p = static_cast<const char*>(sort_information);
  uint16_t code = 0;
  std::memcpy(&code, p + 8, sizeof code);
  const bool same = std::memcmp(p, name8, 8) == 0;
  // Code 2 wants equal names, code 0 different ones; another code gives 0.
  return (code == 2 && same) || (code == 0 && !same) ? 1 : 0;
}
