// User-defined formats kept in the format catalog: one catalog entry per format ("FORMAT  "
// for a numeric format, "FORMATC " for a $ format, named without its "$"), holding the
// definition in a small binary form that is compiled again when it is read.
#pragma once
#include <cstdint>
#include <string>

#include "host/formats/udf.h"

namespace qen::host::fmt {

std::string encode_user_format(const udf_definition& d);
// False when the bytes are not a stored definition (foreign or damaged entry).
bool decode_user_format(const std::string& bytes, udf_definition* d);

// Writes the entry in library `libref` (blank: WORK); 0 or the catalog's code.
int32_t store_user_format(const std::string& libref, const udf_definition& d);
// Reads the entry of the upper-case name from `libref`; 0, the catalog's code when there is
// no entry, or kFormatBadArgument when the entry cannot be read as a format.
int32_t load_user_format(const std::string& libref, const std::string& upper_name, udf_definition* d,
                         std::string* bytes);

}  // namespace qen::host::fmt
