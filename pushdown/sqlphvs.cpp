// The view association of merged steps: when a step is merged with the step below it,
// the association of a view (or a named inline view) must stay with some step so that
// push-down and the text generator can still find the view's boundary. Only
// associations with a view name, or lacking one an alias, count.
#include "pushdown/sqlphvs.h"

#include "records/sqlgcb.h"
#include "pushdown/sqlfvew.h"
#include "records/sql_node.h"
#include "records/view_assoc.h"

namespace {

constexpr uint32_t kHasAssociation = 0x80;
constexpr uint32_t kViewUse = 0x100;

bool counts(const view_association* v) {
  return v != nullptr && (v->name.name_length > 0 || v->name.alias_length > 0);
}

void drop(view_association* v) {
  v->node = nullptr;
  v->skip = 1;
}

}  // namespace

int32_t sqlphvs(SQLGCB* gcb, sql_node* kept, sql_node* replaced, uint32_t* flags, void** extra,
                tagset_bits* tags) {
  *flags = replaced->flags;
  *extra = nullptr;
  *tags = replaced->tags;
  view_association* k = sqlfvew(gcb, kept);
  view_association* r = sqlfvew(gcb, replaced);
  const bool kc = counts(k);
  const bool rc = counts(r);
  if (kc && rc) {
    drop(r);
    *flags = (*flags | kHasAssociation) & ~kViewUse;
    *extra = kept->extra;
    *tags = kept->tags;
    return 1;
  }
  if (rc) {
    sql_node* input = replaced->count > 1 ? replaced->child[1] : nullptr;
    if (r->kind == NK_ILVW && input != nullptr && kind_in(input->kind, NK_STLO, NK_STHI) &&
        input->extra == nullptr) {
      // The inline view's boundary moves down to the step that now starts it.
      input->extra = replaced->extra;
      input->flags |= kHasAssociation;
      replaced->extra = nullptr;
      *flags &= ~kHasAssociation;
      r->node = input;
    } else {
      r->node = kept;
      *extra = replaced->extra;
    }
    return 1;
  }
  if (kc) {
    if ((replaced->flags & kViewUse) != 0) {
      drop(k);
    } else {
      *flags = (*flags | kHasAssociation) & ~kViewUse;
      *extra = kept->extra;
      *tags = kept->tags;
    }
    return 1;
  }
  return 0;
}
