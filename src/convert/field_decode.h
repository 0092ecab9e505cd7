// Decoding single dBase fields out of the DbfRecord: texts, flags, bounded
// numbers, packed dates, and the merge of an A-flag text into a flag byte.
// Positions count the deletion flag as byte 0.  Nothing here fails: bad
// values become 0 or their limit, with warnings through StatusMessage.
#ifndef QUELDRAN_CONVERT_FIELD_DECODE_H_
#define QUELDRAN_CONVERT_FIELD_DECODE_H_

#include <cstdint>
#include <string_view>

#include "convert/records.h"
#include "text/pstr.h"

namespace queldran {

struct RunState;

Pstr<64> FieldRaw(const RunState& rs, uint16_t position, int16_t width);
Pstr<64> FieldText(const RunState& rs, uint16_t position, int16_t width);
uint8_t FieldFlag(const RunState& rs, uint16_t position);
uint8_t FieldSmallNumber(RunState& rs, uint16_t position, uint8_t width,
                         uint8_t limit);
int32_t FieldNumber(RunState& rs, uint16_t position, uint8_t width,
                    int32_t limit, const Pstr<10>& name);
PackedDate FieldDate(RunState& rs, uint16_t position);
PackedDateTime FieldDateTime(RunState& rs, uint16_t position);
uint8_t MergeAFlags(RunState& rs, const Pstr<8>& text, uint8_t current,
                    char letter);

}  // namespace queldran

#endif  // QUELDRAN_CONVERT_FIELD_DECODE_H_
