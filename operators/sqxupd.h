// The UPDATE operator, root of an UPDATE statement: rewrites the records its input names
// by record id with the new values the input computed, under the statement's undo policy.
#pragma once

struct sql_node;

// Installer: fills init, open, get_next, close and term.
void sqxupd(sql_node* node);
