// Decoding single dBase fields out of the DbfRecord: texts, flags, bounded
// numbers, packed dates, and the merge of an A-flag text into a flag byte.
// Positions count the deletion flag as byte 0.  Nothing here fails: bad
// values become 0 or their limit, with warnings through FieldWarnings.
#ifndef QUELDRAN_CONVERT_FIELD_DECODE_H_
#define QUELDRAN_CONVERT_FIELD_DECODE_H_

#include <cstdint>
#include <string_view>

#include "convert/field_warnings.h"
#include "convert/records.h"
#include "text/pstr.h"

namespace queldran {

// The bytes of a field as they stand in the DbfRecord, clipped to the
// record and to 64 characters: what FieldRaw returns, without a copy.
std::string_view FieldBytes(const DbfRecord& record, uint16_t position,
                            int16_t width);
// FieldBytes without the blanks at its end: what FieldText returns.
std::string_view FieldTrimmed(const DbfRecord& record, uint16_t position,
                              int16_t width);

Pstr<64> FieldRaw(const DbfRecord& record, uint16_t position, int16_t width);
Pstr<64> FieldText(const DbfRecord& record, uint16_t position, int16_t width);
uint8_t FieldFlag(const DbfRecord& record, uint16_t position);
// The letters a flag field is true with (T, t, Y, y); inline for the
// record decoder, which reads every flag of every record where it stands.
inline bool IsTrueFlag(uint8_t c) {
  return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}
uint8_t FieldSmallNumber(const DbfRecord& record, uint16_t position,
                         uint8_t width, uint8_t limit, FieldWarnings& warn);
// `name` is only read for a warning; it is cut to its first 10 characters.
int32_t FieldNumber(const DbfRecord& record, uint16_t position, uint8_t width,
                    int32_t limit, std::string_view name, FieldWarnings& warn);
PackedDate FieldDate(const DbfRecord& record, uint16_t position,
                     FieldWarnings& warn);
PackedDateTime FieldDateTime(const DbfRecord& record, uint16_t position,
                             FieldWarnings& warn);
uint8_t MergeAFlags(const Pstr<8>& text, uint8_t current, char letter,
                    FieldWarnings& warn);

}  // namespace queldran

#endif  // QUELDRAN_CONVERT_FIELD_DECODE_H_
