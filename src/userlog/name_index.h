// The name index: one 16-bit hash per USERLOG.BBS record, in record order.
// The hash is only a fast filter; every hash match is confirmed against the
// record's name.  To keep lookups fast at 25000 records the index also
// keeps, beside each hash, the name as it stands in the file (as
// ReadRecordName gives it), kept in step with every write, so a hash match
// is confirmed without a file read; the result is the same first match in
// record order.
#ifndef QUELDRAN_USERLOG_NAME_INDEX_H_
#define QUELDRAN_USERLOG_NAME_INDEX_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "text/pstr.h"

namespace queldran {

struct RunState;

constexpr int kNameIndexCapacity = 25000;

struct NameIndex {
  uint16_t count = 0;
  uint16_t entries[kNameIndexCapacity] = {};
};

uint16_t NameHash(std::string_view name);
void AddName(RunState& rs, const Pstr<30>& name);
int16_t FindName(RunState& rs, const Pstr<30>& name);
void BuildNameIndex(RunState& rs);

}  // namespace queldran

#endif  // QUELDRAN_USERLOG_NAME_INDEX_H_
