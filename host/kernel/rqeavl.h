// The kernel's balanced-tree extension "rqeavl" (records/avl_tree.h has its records), as
// the kernel's extension loader reaches it.
#pragma once
#include "records/avl_tree.h"

namespace qen::host {
avl_extension* rqeavl_extension();
}
