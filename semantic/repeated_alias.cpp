// A correlation name given to two sources of one FROM clause (`from t t1, u t1`): every
// column named through it would be ambiguous, and a star over the sources would list
// columns no text can tell apart, so the query block is refused with message 931 naming
// the alias. Sources of nested joins count as sources of the clause that holds them;
// a subquery's FROM is a clause of its own and may reuse an outer alias.
#include <vector>

#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m477_sqx.h"
#include "records/ds_ref.h"
#include "records/sql_node.h"
#include "records/view_assoc.h"
#include "semantic/sqlrslv.h"

namespace {

struct alias_text {
  const char* text;
  int32_t length;
};

// The alias a source answers to; none for a source without one (a table known by its
// name, an unnamed inline view) and for kinds that have none.
alias_text alias_of(const sql_node* n) {
  switch (n->kind) {
    case NK_TABL:
      if (const ds_ref* ref = as_tabl(n)->ref) return {ref->name.alias, ref->name.alias_length};
      break;
    case NK_VIEW:
    case NK_ILVW:
      if (n->extra != nullptr) {
        const table_ident* id = (n->flags & NF_VIEW_ASSOC) ? &static_cast<const view_association*>(n->extra)->name
                                                           : static_cast<const table_ident*>(n->extra);
        return {id->alias, id->alias_length};
      }
      break;
    case NK_SOBT:
      return {as_sobt(n)->alias, as_sobt(n)->alias_length};
    case NK_EXTL:
      return {as_extl(n)->alias, as_extl(n)->alias_length};
    case NK_EXTR:
      if (const sql_node* source = node_child(n, 1); source != nullptr && source->kind == NK_EXTL)
        return {as_extl(source)->alias, as_extl(source)->alias_length};
      break;
    default:
      break;
  }
  return {nullptr, 0};
}

void collect(sql_node* holder, int32_t first, int32_t end, std::vector<alias_text>* out) {
  for (int32_t i = first; i < end && i < holder->count; ++i) {
    sql_node* n = sqwget(holder, i);
    if (n == nullptr) continue;
    if (n->kind == NK_JOIN || n->kind == NK_OTRJ) {
      if (sql_node* sources = node_child(n, 1)) collect(sources, 0, sources->count, out);
      continue;
    }
    const alias_text a = alias_of(n);
    if (name_present(a.text, a.length)) out->push_back(a);
  }
}

}  // namespace

void check_repeated_aliases(SQLGCB* gcb, sql_node* holder, int32_t first, int32_t end) {
  std::vector<alias_text> aliases;
  collect(holder, first, end, &aliases);
  for (size_t i = 0; i < aliases.size(); ++i)
    for (size_t j = i + 1; j < aliases.size(); ++j)
      if (same_name(aliases[i].text, aliases[i].length, aliases[j].text, aliases[j].length)) {
        xpmlog(931, aliases[i].length, aliases[i].text);
        gcb->status_flags |= SQ_ERROR;
        return;
      }
}
