// Whether an opened table allows random access.
#include "driver/sqxdrv.h"
#include "host/abi/m203_dataset.h"

int32_t sqlnrao(uint32_t open_flags, const qen::ds::handle* table) {
  if (!(open_flags & 0x2) && (open_flags & 0x5800000) && table != nullptr && (table->attribute_word & 0x01) &&
      !(table->attribute_word & 0x10))
    return 0;
  return 1;
}
