// Finding a step's view association.
#pragma once

struct SQLGCB;
struct sql_node;
struct view_association;

// The first association of the statement, not skipped, whose node is `node`; or null.
view_association* sqlfvew(SQLGCB* gcb, sql_node* node);
