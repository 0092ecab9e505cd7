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
#include "text/text_helpers.h"

namespace queldran {

// The most characters a field read gives: no field of the table is wider.
constexpr int kFieldBytesLimit = 64;

// The bytes of a field as they stand in the DbfRecord, clipped to the
// record and to 64 characters, without a copy.  Inline, as the three
// below: the record decoder reads every field of every record through
// them.
inline std::string_view FieldBytes(const DbfRecord& record, uint16_t position,
                                   int16_t width) {
  // A field asked for beyond the record's end reads as much of it as there
  // is, and nothing past byte 837.
  int end = position + (width > 0 ? width : 0);
  if (end > kDbfRecordLength) end = kDbfRecordLength;
  if (end > position + kFieldBytesLimit) end = position + kFieldBytesLimit;
  if (end <= position) return std::string_view();
  return std::string_view(
      reinterpret_cast<const char*>(record.data()) + position,
      static_cast<size_t>(end - position));
}
// FieldBytes without the blanks at its end (NULs stay).
inline std::string_view FieldTrimmed(const DbfRecord& record, uint16_t position,
                                     int16_t width) {
  return WithoutTrailingBlanks(FieldBytes(record, position, width));
}

// The letters a flag field is true with (T, t, Y, y).
inline bool IsTrueFlag(uint8_t c) {
  return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}
// 1 for a true flag, 0 for anything else and for a byte beyond the record.
inline uint8_t FieldFlag(const DbfRecord& record, uint16_t position) {
  return position < kDbfRecordLength && IsTrueFlag(record[position]) ? 1 : 0;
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
