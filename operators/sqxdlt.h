// The DELETE operator, root of a DELETE statement: deletes the table's current record for
// every record id its input delivers.
#pragma once

struct sql_node;

// Installer: fills init, open, get_next, close and term.
void sqxdlt(sql_node* node);
