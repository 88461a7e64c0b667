// The INSERT operator, root of an INSERT statement: adds the rows of a VALUES list, of
// SET clauses or of a query to the target table, under the statement's undo policy.
#pragma once

struct sql_node;

// Installer: fills init, open, get_next, close and term.
void sqxins(sql_node* node);
