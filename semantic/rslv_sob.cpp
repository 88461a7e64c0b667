// Binding of a dictionary table (`rslv_sob`): a DICTIONARY.name reference is looked up
// in the host's list of dictionary tables, numbered by its position there, and given the
// statement's next table number with its tag, as an opened table reference would be.
// An unknown name is reported and the reference stays unbound; the statement fails.
#include <cstring>

#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_services.h"
#include "host/abi/m272_dictionary.h"
#include "host/abi/m477_sqx.h"
#include "semantic/rslv_later.h"
#include "records/sql_node.h"
#include "semantic/sqlrslv.h"

namespace {

constexpr int32_t kMaxTables = 256;

// Position from 1 of the name in the host's list, 0 when it is not there.
int32_t dictionary_number(const char* name, int32_t length) {
  const qen::dict::table_entry* list = sqxsobt();
  if (list == nullptr) return 0;
  for (int32_t i = 0; i < qen::dict::kTables; ++i)
    if (list[i].name_length > 0 && same_name(list[i].name, list[i].name_length, name, length)) return i + 1;
  return 0;
}

void no_such_table(SQLGCB* gcb, const char* name, int32_t length) {
  xpselec(0, -1);
  xpm(85);
  sqlpma(gcb, 0, length, name);
  xpsn(" ");
  xpmout(86);
  xpselec(0, 0);
}

}  // namespace

void rslv_sob(SQLGCB* gcb, sql_node* sobt, const char* alias, int32_t alias_length) {
  leaf_sobt* s = as_sobt(sobt);
  const int32_t length = s->length < 0 ? 0 : s->length;
  const int32_t number = dictionary_number(s->name, length);
  if (number == 0) {
    no_such_table(gcb, s->name, length);
    gcb->status_flags |= SQ_ERROR | SQ_OPEN_FAILED;
    return;
  }
  s->dictionary = number;
  if (alias != nullptr && alias_length > 0) {
    auto* copy = static_cast<char*>(rslv_alloc(gcb, alias_length));
    std::memcpy(copy, alias, static_cast<size_t>(alias_length));
    s->alias = copy;
    s->alias_length = static_cast<int16_t>(alias_length);
  } else {
    s->alias = nullptr;
    s->alias_length = 0;
  }
  ++gcb->table_count;
  s->table_number = static_cast<int16_t>(gcb->table_count);
  if (gcb->table_count > kMaxTables) {
    if ((gcb->status_flags & SQ_RESOLVE) == 0) xpmlog(366, kMaxTables);
    gcb->status_flags |= SQ_RESOLVE;
    return;
  }
  xowxtgs(&sobt->tags, gcb->table_count);
}
