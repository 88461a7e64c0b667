// The subquery operators' installers. Their state record (what plan building presets and
// the operators keep while the statement runs) is records/subq_params.h.
#pragma once
#include "records/subq_params.h"

struct sql_node;

// Installers.
void sqxsubq(sql_node* node);
void sqxsuba(sql_node* node);
