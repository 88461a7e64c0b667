// The scope walk of resolution: one walk per query scope (`rslv_var`) keeps the stack
// of FROM clauses enclosing the node being resolved (`push_fs`), resolves each query
// block's clauses once its subqueries are done (`rslv_step_var`, `rslv_step_arg`) and
// looks names up level by level (`look_from`), source by source (`look_name`, `look_ds`).
#include <cstring>
#include <vector>

#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m053_sqlu.h"
#include "host/abi/m477_sqx.h"
#include "semantic/nj_columns.h"
#include "semantic/rslv_later.h"
#include "records/sql_node.h"
#include "semantic/sqlrslv.h"
#include "semantic/sqltrav.h"
#include "records/view_assoc.h"

namespace {

bool is_step(const sql_node* n) { return n != nullptr && kind_in(n->kind, NK_STLO, NK_STHI); }
bool is_join(const sql_node* n) { return n != nullptr && (n->kind == NK_JOIN || n->kind == NK_OTRJ); }

// A join without a JTAG in slot 3 gives 0, which fails the test for codes above 99 in rslv_var, so
// such a join is never marked natural.
int32_t join_code(const sql_node* join) {
  const sql_node* jt = node_child(join, 3);
  return jt != nullptr && jt->kind == NK_JTAG ? as_jtag(jt)->code : 0;
}

// Both bits must be on; either one alone gives no trace.
bool debug2(const SQLGCB* gcb) {
  return (gcb->opts.debug_bits & (DBG_RESOLVE | DBG_TABLES)) == (DBG_RESOLVE | DBG_TABLES);
}

void trace_step(SQLGCB* gcb, int32_t message, sql_node* step, bool tree) {
  if (!debug2(gcb)) return;
  xpmlog(message, sqlcode(gcb, step->kind));
  if (tree) sqltrep(gcb, step);
}

void set_error(SQLGCB* gcb) { gcb->status_flags |= SQ_ERROR; }

// The name block of a view or inline view.
const table_ident* ident_of(const sql_node* n) {
  if (n->extra == nullptr) return nullptr;
  // The flag decides what extra points to: a view_association that contains the name block, or the
  // block itself. Test it before any cast of extra. Callers must also expect null for a view
  // without a record.
  if (n->flags & NF_VIEW_ASSOC) return &static_cast<const view_association*>(n->extra)->name;
  return static_cast<const table_ident*>(n->extra);
}

// Marks the join and everything below it, because look_name tests the flag on whichever node sits
// in slot 1 of its holder. That may be the join itself or one of its sources.
void mark_natural(SQLGCB* gcb, sql_node* join) {
  for (tree_walk w(gcb, join, TRAV_POST); sql_node* n = w.next();) n->flags |= NF_NATURAL;
}

// Appends at the tail, so candidates keep the order of the FROM clause. look_name depends on this:
// the first table in the list is the one its message is based on. The text is a borrowed pointer
// into the source's name record, so the list must be freed before that record goes.
void add_candidate(SQLGCB* gcb, source_candidate** list, sql_node* source, const char* text,
                   int32_t length) {
  auto* c = static_cast<source_candidate*>(rslv_alloc(gcb, sizeof(source_candidate)));
  c->source = source;
  c->text = text;
  c->length = length;
  source_candidate** at = list;
  while (*at != nullptr) at = &(*at)->next;
  *at = c;
}

// The text a source answers to in one pass; false when it is no candidate of the pass.
bool candidate_text(SQLGCB* gcb, sql_node* n, int32_t pass, const char** text, int32_t* length) {
  *text = nullptr;
  *length = 0;
  const char* alias = nullptr;
  int32_t alias_length = 0;
  const char* name = nullptr;
  int32_t name_length = 0;
  switch (n->kind) {
    case NK_TABL: {
      const ds_ref* ref = as_tabl(n)->ref;
      // Returning true with no text keeps the source visible to unqualified names, while collect
      // drops it as soon as there is a qualifier to compare.
      if (ref == nullptr) return true;
      alias = ref->name.alias;
      alias_length = ref->name.alias_length;
      name = ref->name.name;
      name_length = ref->name.name_length;
      break;
    }
    case NK_VIEW:
    case NK_ILVW: {
      const table_ident* id = ident_of(n);
      if (id == nullptr) return true;
      alias = id->alias;
      alias_length = id->alias_length;
      name = id->name;
      name_length = id->name_length;
      break;
    }
    case NK_SOBT:
      alias = as_sobt(n)->alias;
      alias_length = as_sobt(n)->alias_length;
      name = as_sobt(n)->name;
      name_length = as_sobt(n)->length;
      break;
    case NK_EXTR: {
      // An extract source is offered in pass 1 only, and its alias is read from the EXTL node
      // below it. Without an alias it can still be reached by unqualified names.
      if (pass != 1) return false;
      sql_node* source = node_child(n, 1);
      if (source != nullptr && source->kind == NK_EXTL && as_extl(source)->alias_length > 0) {
        *text = as_extl(source)->alias;
        *length = as_extl(source)->alias_length;
      }
      return true;
    }
    default:
      // A query step used directly as a source has no name of its own, so only unqualified lookups
      // can see it.
      if (is_step(n)) return true;
      xpmlog(397);
      set_error(gcb);
      return false;
  }
  // The passes rank the ways a qualifier can fit. For table T with alias A, pass 1 offers A, pass
  // 2 nothing and pass 3 T. For T without an alias, only pass 2 offers T. An alias therefore wins
  // over a plain table name, and a table name hidden by an alias is the last resort.
  const bool aliased = name_present(alias, alias_length);
  if (pass == 1 && aliased) {
    *text = alias;
    *length = alias_length;
  } else if ((pass == 2 && !aliased) || (pass == 3 && aliased)) {
    *text = name;
    *length = name_length;
  }
  return true;
}

// Walks the sources depth first and left to right with its own stack of index ranges, so nested
// joins are flattened in their written order. Joins and sorts are only passed through and never
// become candidates themselves.
void collect(SQLGCB* gcb, const char* q, int32_t qlength, sql_node* holder, int32_t first,
             int32_t end, int32_t pass, source_candidate** list) {
  struct frame {
    sql_node* holder;
    int32_t at;
    int32_t end;
  };
  std::vector<frame> stack{{holder, first, end}};
  while (!stack.empty()) {
    frame& f = stack.back();
    if (f.at >= f.end) {
      stack.pop_back();
      continue;
    }
    // The index moves on before anything is pushed. A push may reallocate the vector and leave f
    // dangling, so f must not be used after one.
    sql_node* n = sqwget(f.holder, f.at++);
    if (n == nullptr) continue;
    if (is_join(n)) {
      sql_node* sources = node_child(n, 1);
      if (sources != nullptr) stack.push_back({sources, 0, sources->count});
      continue;
    }
    // Slot 1 of a sort is the query it orders. The range 1 to 2 puts that query in the sort's
    // place as the source.
    if (n->kind == NK_SORT) {
      stack.push_back({n, 1, 2});
      continue;
    }
    // An inline view with neither alias nor name cannot match a qualifier, so the search goes
    // through it to the sources of its query. Aliases (pass 1) are tried there before plain names
    // (pass 2). Doing this in the outer pass 2 alone avoids searching the inside three times, and
    // the recursive pass 2 also gets through unnamed views nested deeper.
    if (pass == 2 && n->kind == NK_ILVW && q != nullptr && name_present(q, qlength)) {
      const table_ident* id = ident_of(n);
      if (id == nullptr || (!name_present(id->alias, id->alias_length) &&
                            !name_present(id->name, id->name_length))) {
        sql_node* query = node_child(n, 1);
        if (query != nullptr) {
          source_candidate* found = nullptr;
          collect(gcb, q, qlength, query, 1, 2, 1, &found);
          if (found == nullptr) collect(gcb, q, qlength, query, 1, 2, 2, &found);
          source_candidate** at = list;
          while (*at != nullptr) at = &(*at)->next;
          *at = found;
        }
        continue;
      }
    }
    const char* text;
    int32_t length;
    if (!candidate_text(gcb, n, pass, &text, &length)) continue;
    // Without a qualifier every candidate is accepted, named or not. With one, a source without
    // text is skipped.
    if (q != nullptr && (text == nullptr || !same_name(text, length, q, qlength))) continue;
    add_candidate(gcb, list, n, text, length);
  }
}

}  // namespace

void free_candidates(SQLGCB* gcb, source_candidate* list) {
  while (list != nullptr) {
    // The link is read before the entry is released, since the entry may not be touched
    // afterwards.
    source_candidate* next = list->next;
    rslv_release(gcb, list);
    list = next;
  }
}

void look_ds(SQLGCB* gcb, const char* qualifier, int32_t qlength, sql_node* holder, int32_t first,
             int32_t end, int32_t pass, source_candidate** list) {
  *list = nullptr;
  if (holder == nullptr) return;
  collect(gcb, qualifier, qlength, holder, first, end, pass, list);
}

// Searches one level. The result says whether the caller may go on: 0 means an error has been
// reported and the search must stop, 1 means no error, with the number of hits in matches. Passes
// stop at the first one that yields a hit, so a weaker reading of the qualifier cannot make a good
// match ambiguous.
int32_t look_name(SQLGCB* gcb, const char* qualifier, int32_t qlength, const char* name,
                  int32_t length, sql_node* target, sql_node* holder, int32_t first, int32_t end,
                  int32_t outer, int32_t* matches, int32_t last_level) {
  *matches = 0;
  sql_node* slot1 = sqwget(holder, 1);
  const bool natural = slot1 != nullptr && (slot1->flags & NF_NATURAL) != 0;
  bool named_source = false;
  const ds_ref* named_table = nullptr;
  // Without a qualifier every pass offers the same sources; one pass is enough.
  const int32_t passes = qualifier != nullptr ? 3 : 1;
  for (int32_t pass = 1; pass <= passes && *matches == 0; ++pass) {
    source_candidate* list = nullptr;
    look_ds(gcb, qualifier, qlength, holder, first, end, pass, &list);
    for (source_candidate* c = list; c != nullptr; c = c->next) {
      named_source = true;
      if (c->source->kind == NK_TABL && named_table == nullptr) named_table = as_tabl(c->source)->ref;
      // In a natural join a shared column exists in several tables but is one column to the query.
      // If A and B both have ID, the hit in A counts and B is skipped, so matches stays 1 instead
      // of reporting an ambiguity. Sources other than tables are still searched and counted.
      if (*matches > 0 && natural && c->source->kind == NK_TABL) continue;
      if (find_in_source(gcb, c->source, name, length, target, outer))
        ++*matches;
    }
    free_candidates(gcb, list);
  }
  // An unqualified name that is not found is no error at this level; the caller may try an
  // enclosing block.
  if (qualifier == nullptr || *matches > 0) return 1;
  // The qualifier did name a source here, but that source lacks the column. The search ends with
  // an error instead of moving outwards, where the same qualifier could silently bind to a
  // different source.
  if (named_source) {
    if (named_table != nullptr) {
      xpselec(0, -1);
      xpm(378, length, name);
      sqlpma(gcb, (named_table->flags & DSREF_KEEP_CASE) != 0, qlength, qualifier);
      xpmout(758);
      xpselec(0, 0);
    } else {
      xpmlog(377, length, name, qlength, qualifier);
    }
    set_error(gcb);
    return 0;
  }
  // No source answers to the qualifier and there is no further level to try, so it is reported as
  // unknown. On inner levels the same case returns 1 and the search goes on.
  if (last_level) {
    xpmlog(369, qlength, qualifier);
    set_error(gcb);
    return 0;
  }
  return 1;
}

namespace {

// A clause refers to a named select item through the item's name node: a copy of the
// ASGN itself would share the item's children and leave the clause holding an assignment.
sql_node* named_item(sql_node* item) {
  return item->kind == NK_ASGN && node_child(item, 0) != nullptr ? node_child(item, 0) : item;
}

}  // namespace

// Tries the innermost block first and stops at the first level with a hit, so an inner column
// hides an outer one of the same name. The result is the number of hits on that level, and above 1
// means ambiguous. A 0 covers both a name not found and an error already reported by look_name.
int32_t look_from(rslv_scope* scope, sql_node* target, const char* qualifier, int32_t qlength,
                  const char* name, int32_t length, int32_t alias_flag) {
  const int32_t top = scope->depth;
  if (top < 1 || scope->entries[top].kind == NK_VIEW) return 0;
  for (int32_t d = top; d >= 1; --d) {
    const fs_entry& e = scope->entries[d];
    // The query of a view must not see the blocks that use the view. The level directly above a
    // view entry is therefore treated as the last one, both for the unknown-qualifier message and
    // for leaving the loop.
    const bool below_view = d > 1 && scope->entries[d - 1].kind == NK_VIEW;
    int32_t matches = 0;
    if (!look_name(scope->gcb, qualifier, qlength, name, length, target, e.holder, e.first, e.end,
                   d < top, &matches, d == 1 || below_view))
      return 0;
    // Select item names come after the sources of the same level but before any outer level. For a
    // sort the items are those of the sorted query, held in inner.
    if (matches == 0 && alias_flag && qualifier == nullptr) {
      sql_node* item = find_name(scope->gcb, name, length, e.inner != nullptr ? e.inner : e.step, &matches);
      if (item != nullptr) sqlcopo(named_item(item), target);
    }
    if (matches > 0) return matches;
    if (below_view) break;
  }
  return 0;
}

// Opens a level for a step and works out which slots of which node hold its sources. The range
// runs from first up to, but not including, end. rslv_var takes the level off again once the step
// is resolved.
int32_t push_fs(rslv_scope* scope, sql_node* step, int32_t kind, sql_node* arg) {
  SQLGCB* gcb = scope->gcb;
  ++scope->depth;
  // The depth is raised before the test because entry 0 is never used. A capacity of 5 thus serves
  // depths 1 to 4, and the fifth push grows the array to 20. Growth moves the array, so references
  // to entries do not survive a push.
  if (scope->depth >= scope->capacity) {
    int32_t capacity = scope->capacity == 0 ? 5 : scope->capacity * 4;
    auto* grown = static_cast<fs_entry*>(rslv_alloc(gcb, capacity * static_cast<int32_t>(sizeof(fs_entry))));
    if (scope->entries != nullptr)
      std::memcpy(grown, scope->entries, sizeof(fs_entry) * static_cast<size_t>(scope->capacity));
    rslv_release(gcb, scope->entries);
    scope->entries = grown;
    scope->capacity = capacity;
  }
  fs_entry& e = scope->entries[scope->depth];
  // Slots are reused after a pop, so the old content is cleared; a leftover inner would send
  // select item lookups to the wrong query.
  e = fs_entry{};
  e.step = step;
  e.kind = kind;
  sql_node* owner = step;
  sql_node* sources = arg;
  // A sort has no FROM clause of its own. Its names are looked up in the sources of the query it
  // sorts, while step stays the sort.
  if (kind == NK_SORT) {
    e.inner = arg;
    owner = arg;
    sources = node_child(arg, 1);
  }
  if (sources == nullptr && (owner->kind == NK_SLCT || owner->kind == NK_SELU)) {
    // A query block reads its rows from a FROM clause: a SELECT of constants alone is
    // refused with a clear message rather than planned as a step without input.
    xpmlog(390);
    set_error(gcb);
    e.holder = step;
    e.first = 0;
    // An end below first keeps the range empty, so after the error lookups find nothing here and
    // rslv_var skips the alias check.
    e.end = -1;
  } else if (sources == nullptr) {
    // Another block without sources: nothing to see.
    e.holder = owner;
    e.first = 0;
    e.end = 0;
  } else if (sources->kind == NK_FROM) {
    e.holder = sources;
    e.first = 0;
    e.end = sources->count;
  } else if (is_step(sources) || sources->kind == NK_TABL || sources->kind == NK_SOBT ||
             sources->kind == NK_EXTL) {
    // The single source hangs directly in slot 1 of its owner, so the range 1 to 2 covers just
    // that slot.
    e.holder = owner;
    e.first = 1;
    e.end = 2;
  } else {
    xpmlog(390);
    set_error(gcb);
    e.holder = step;
    e.first = 0;
    e.end = -1;
  }
  return 0;
}

// Resolves the names in one clause by overwriting each name node in place with what it denotes.
// Slot 0 stands for a select item. The slot also decides where a qualified star is allowed and
// whether select item names may be used.
void rslv_step_arg(rslv_scope* scope, sql_node* step, sql_node* clause, int32_t report,
                   int32_t select_count, int32_t slot) {
  (void)report;  // always 0: unresolved plain names become ANAM leaves
  (void)select_count;
  SQLGCB* gcb = scope->gcb;
  const bool group_by = clause->kind == NK_GRP;
  for (tree_walk w(gcb, clause, TRAV_PRE); sql_node* n = w.next();) {
    if (is_step(n)) {
      // A nested query step has its own sources and gets its names from its own walk, so this walk
      // stays out of it.
      sqlhold(gcb);
      continue;
    }
    if (n->kind == NK_VDOT) {
      sql_node* q = node_child(n, 0);
      sql_node* c = node_child(n, 1);
      sqlhold(gcb);
      if (c == nullptr || q == nullptr) continue;
      if (c->kind == NK_STAR) {
        // A star with a qualifier is valid only as a whole select item. Inside an expression or in
        // another clause it is an error.
        if (n != clause || slot != 0) {
          xpmlog(374);
          set_error(gcb);
        }
        continue;
      }
      // A WNAM column has already failed a lookup, and skipping it keeps the same error from being
      // reported twice.
      if (c->kind == NK_WNAM || !is_leaf(q) || !is_leaf(c)) continue;
      char qualifier[34];
      char column[34];
      int32_t qlength = as_name(q)->length;
      int32_t clength = as_name(c)->length;
      // The texts are copied first because the lookup may overwrite the node, and the messages
      // below still need the original names.
      std::memcpy(qualifier, as_name(q)->name, sizeof qualifier);
      std::memcpy(column, as_name(c)->name, sizeof column);
      int32_t found = look_from(scope, n, qualifier, qlength, column, clength, 0);
      if (found == 0) {
        q->kind = NK_WNAM;
        c->kind = NK_WNAM;
        continue;
      }
      if (found > 1) {
        xpmlog(370, qlength, qualifier, clength, column);
        set_error(gcb);
      }
      // The node now holds the resolved column, so its two former children are no longer part of
      // the tree and are freed here. This also happens after an ambiguous match.
      sqlfree(gcb, &q);
      sqlfree(gcb, &c);
      continue;
    }
    if (n->kind == NK_NAME) {
      if (as_name(n)->value != nullptr) continue;
      char name[34];
      std::memcpy(name, as_name(n)->name, sizeof name);
      const int32_t length = as_name(n)->length;
      sqlhold(gcb);
      int32_t found = 0;
      bool done = false;
      // In GROUP BY a source column wins over a select item of the same name; the flag 1 lets
      // look_from fall back to select items.
      if (group_by) {
        found = look_from(scope, n, nullptr, 0, name, length, 1);
        done = found >= 1;
      }
      // Other clauses beyond slot 2 try the select items first and the sources only afterwards.
      // Slot 2 and the select list itself go straight to the sources.
      if (!done && slot > 2) {
        sql_node* query = step->kind == NK_SORT ? node_child(step, 1) : step;
        int32_t count = 0;
        // A sort passes no counter, so count stays 0 and two select items of the same name are not
        // reported as ambiguous there. For any other step a count of 2 leads to message 371.
        sql_node* item = find_name(gcb, name, length, query, step->kind == NK_SORT ? nullptr : &count);
        if (item != nullptr && count > 1) {
          found = count;
          done = true;
        } else if (item != nullptr) {
          sqlcopo(named_item(item), n);
          // A sorted set operation can be ordered only by its result columns. A name that is not
          // among them is left as ANAM instead of being looked up in the sources.
          continue;
        } else if (step->kind == NK_SORT && query != nullptr && kind_in(query->kind, NK_SETL, NK_SETH)) {
          n->kind = NK_ANAM;
          continue;
        }
      }
      if (!done) found = look_from(scope, n, nullptr, 0, name, length, 0);
      if (found > 1) {
        // The lookup may already have replaced the node with one of the matches. If it is still a
        // leaf it gets its original name back, marked as WNAM.
        if (is_leaf(n)) {
          n->kind = NK_WNAM;
          leaf_set_name(n, name, length);
        }
        xpmlog(371, length, name);
        set_error(gcb);
      } else if (found == 0) {
        n->kind = NK_ANAM;
      }
      continue;
    }
    // A bare star inside a clause is accepted only as an argument of COUNT. Another function gives
    // 373 and any other place 374. A star that is a whole select item does not get here, as
    // rslv_step_var skips it.
    if (n->kind == NK_STAR) {
      sql_node* parent = nullptr;
      int32_t index = 0;
      sqlup(gcb, &parent, &index);
      if (parent != nullptr && parent->kind == NK_FLST) {
        sql_node* fn = node_child(parent, 0);
        if (fn == nullptr || !is_leaf(fn) || !same_name(as_name(fn)->name, as_name(fn)->length, "COUNT", 5)) {
          xpmlog(373);
          set_error(gcb);
        }
      } else {
        xpmlog(374);
        set_error(gcb);
      }
    }
  }
}

// Resolves one query block in a fixed order: natural join columns, then the select list, then the
// clauses from slot 2 up. Slot 1 is left out because it holds the sources, which the post-order
// walk has already finished.
void rslv_step_var(rslv_scope* scope, sql_node* step, int32_t report) {
  SQLGCB* gcb = scope->gcb;
  if (debug2(gcb)) {
    xpmlog(398);
    sqltrep(gcb, step);
  }
  sql_node* list = node_child(step, 0);
  sql_node* source = node_child(step, 1);
  // Shared columns of a natural join have to be settled before the ordinary lookup, which would
  // otherwise bind them to a single source. If an error is already set or dup_check objects, the
  // rest of the block stays unresolved.
  if (is_join(source) && join_code(source) >= JT_NATURAL && join_code(source) <= JT_UNION) {
    if ((gcb->status_flags & SQ_ERROR) != 0 || dup_check(gcb, source) != 0) {
      set_error(gcb);
      return;
    }
    if (list != nullptr && list->kind == NK_OBJ) {
      for (int32_t i = 0; i < list->count; ++i) {
        sql_node* item = sqwget(list, i);
        sql_node* name = item;
        // For an assignment the expression in slot 1 counts, not the new name in slot 0. Only a
        // bare name is handled here; names inside larger expressions are left to the later steps.
        if (item != nullptr && item->kind == NK_ASGN) name = node_child(item, 1);
        if (name == nullptr || name->kind != NK_NAME) continue;
        rslv_nj_step_arg(gcb, as_name(name)->name, as_name(name)->length, list, i, source);
      }
    }
    rslv_nj_clauses(gcb, step, source);
  }
  int32_t items = 0;
  if (list != nullptr && list->kind == NK_OBJ) {
    items = list->count;
    for (int32_t i = 0; i < list->count; ++i) {
      sql_node* item = sqwget(list, i);
      if (item != nullptr && item->kind != NK_STAR) rslv_step_arg(scope, step, item, report, 0, 0);
    }
  }
  for (int32_t slot = 2; slot < step->count; ++slot) {
    sql_node* clause = sqwget(step, slot);
    if (clause != nullptr) rslv_step_arg(scope, step, clause, report, items, slot);
  }
  if (debug2(gcb)) {
    xpmlog(399);
    sqltrep(gcb, step);
  }
}

// Opens a level when it enters a step and resolves the step when it leaves it. Subqueries in FROM
// are therefore complete before the enclosing block expands its stars and looks up its columns.
void rslv_var(rslv_scope* scope) {
  SQLGCB* gcb = scope->gcb;
  bool in_select = false;
  free_entry* removed = nullptr;
  for (tree_walk w(gcb, scope->root, TRAV_PRE | TRAV_POST); sql_node* n = w.next();) {
    const bool pre = w.visit() == TRAV_PRE;
    if (is_step(n)) {
      if (pre) {
        // A subquery in the select list is not walked now but queued as a scope of its own at the
        // end of the next chain. It gets a copy of the entries because this walk goes on pushing,
        // popping and perhaps reallocating the original stack.
        if (in_select) {
          auto* copy = static_cast<rslv_scope*>(rslv_alloc(gcb, sizeof(rslv_scope)));
          *copy = *scope;
          copy->entries = static_cast<fs_entry*>(
              rslv_alloc(gcb, scope->capacity * static_cast<int32_t>(sizeof(fs_entry))));
          if (scope->capacity > 0)
            std::memcpy(copy->entries, scope->entries, sizeof(fs_entry) * static_cast<size_t>(scope->capacity));
          copy->root = n;
          copy->next = nullptr;
          rslv_scope* last = scope;
          while (last->next != nullptr) last = last->next;
          last->next = copy;
          sqlhold(gcb);
          continue;
        }
        trace_step(gcb, 389, n, false);
        push_fs(scope, n, n->kind, node_child(n, 1));
        continue;
      }
      // The mark has to be set before the star and name steps below, since look_name relies on it.
      if (is_join(n) && join_code(n) > 99) {
        mark_natural(gcb, n);
        n->flags |= NF_NATURAL;
      }
      // These calls come before star expansion and name lookup because both work on the step's
      // select list, and for a set operation sqlrsop creates that list.
      if (n->kind == NK_VIEW || n->kind == NK_ILVW) rslv_view(scope, n);
      else if (kind_in(n->kind, NK_SETL, NK_SETH)) sqlrsop(gcb, n);
      // A join's sources are checked with the clause that holds the join.
      if (const fs_entry& e = scope->entries[scope->depth]; e.end > e.first && !is_join(n))
        check_repeated_aliases(gcb, e.holder, e.first, e.end);
      rslv_step_star(scope, n);
      rslv_step_var(scope, n, 0);
      // The level is dropped only now, as the alias check, the star expansion and the name lookup
      // all read it.
      --scope->depth;
      trace_step(gcb, 391, n, true);
      continue;
    }
    if (!pre) {
      // A plain flag is enough: steps inside a select list are held back, so no inner list can
      // clear it too early.
      if (n->kind == NK_OBJ) in_select = false;
      continue;
    }
    switch (n->kind) {
      case NK_LITN:
        n->type = -8;
        break;
      case NK_LITC:
        // '' is a character value of one blank: a length of 0 would read as no type.
        if (leaf_text_length(n) == 0) sqlstxt(gcb, n, " ", 1);
        // The type of a character literal is its length, so 'abc' gets 3, while numeric literals
        // carry -8.
        n->type = static_cast<int16_t>(leaf_text_length(n));
        break;
      case NK_OBJ:
        in_select = true;
        break;
      case NK_NULL: {
        sql_node* parent = nullptr;
        int32_t index = 0;
        sqlup(gcb, &parent, &index);
        if (parent == nullptr) break;
        // The NULL leaf in an INTO item's fourth place is its NOTRIM mark: it stays.
        if (parent->kind == NK_INTO && index == 3) break;
        sqlset(gcb, parent, index, nullptr);
        // The leaf is unlinked at once but only queued for freeing, because the walk is still
        // standing on it.
        queue_free(gcb, &removed, n);
        sqltrst(gcb, nullptr);
        break;
      }
      default:
        break;
    }
  }
  free_queued(gcb, &removed);
}
