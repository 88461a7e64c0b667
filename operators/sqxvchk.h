// The test that a row written through a stored view satisfies the view's conditions.
#pragma once
#include <cstdint>

#include "host/abi/m203_dataset.h"

struct ds_ref;

// 0 when the record about to be written (the handle's record, or `record`) satisfies the
// conditions the target carries from the views it was named through (or it carries
// none); the code that rejects it, or the host's code when the test itself failed.
int32_t sqx_view_check(const ds_ref* target, qen::ds::handle* h, const uint8_t* record);
