// What an update run would make of a user record from a table record,
// worked out with the importer's own decoding and record builder, so that
// export can say which users would not come back byte for byte.
#ifndef QUELDRAN_TOOLS_QUELDRAN_TOOL_ROUND_TRIP_H_
#define QUELDRAN_TOOLS_QUELDRAN_TOOL_ROUND_TRIP_H_

#include <cstdint>
#include <string>
#include <vector>

#include "convert/records.h"

namespace queldran::tool {

// `user` as an update run leaves it when table record `number` is `row`:
// rebuilt from the row when the run finds the user under the row's
// OLD_NAME, unchanged when it does not look for him (blank OLD_NAME) or
// finds nobody.  The pointer fields are left as they are, as an update
// without OVERWRITE_POINTERS leaves them.  The importer's warnings are not
// wanted here, only the bytes.
UserlogRecord UpdatedUser(uint16_t number, const DbfRecord& row,
                          const UserlogRecord& user);

// The layout names of the values in which the two records differ, each
// once, in record order.
std::vector<std::string> DifferingValues(const UserlogRecord& a,
                                         const UserlogRecord& b);

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_ROUND_TRIP_H_
