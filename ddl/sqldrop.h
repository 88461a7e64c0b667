// DROP TABLE, DROP VIEW and the DROP INDEX hand-off.
#pragma once
#include <cstdint>

struct SQLGCB;

int32_t sqldrop(SQLGCB* gcb);
