// The spool operator's installer (STJ steps).
#pragma once

struct sql_node;

void sqxstj(sql_node* node);
