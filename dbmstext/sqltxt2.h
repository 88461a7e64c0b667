// The DBMS SQL text generator's entry: a tree written as SQL text in the dialect of the
// database that `dbms` describes (export slot 9 of the utility module).
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;
struct dbms_caps;

// 0 with the text and its length; negative when the tree cannot be said in the dialect
// (or memory ran short): the partial text is still handed back and must not be sent.
// The text lives in the run's pool until sqltxt2_release or the next run.
int32_t sqltxt2(SQLGCB* gcb, sql_node* tree, char** text, int32_t* length, dbms_caps* dbms);
// Deletes the last run's pool and with it its text.
void sqltxt2_release(SQLGCB* gcb);
