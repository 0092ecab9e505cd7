// Building a UserlogRecord from the ImportRecord, in place over whatever
// the record buffer holds (the user's record on update, zeros on append).
#ifndef QUELDRAN_CONVERT_RECORD_BUILDER_H_
#define QUELDRAN_CONVERT_RECORD_BUILDER_H_

#include <cstdint>
#include <string_view>

#include "convert/field_warnings.h"
#include "convert/records.h"

namespace queldran {

// count bytes from position: the text's characters, then blanks.
void PutText(UserlogRecord& record, uint16_t position, uint16_t count,
             std::string_view text);
// Low byte first.
void PutWord(UserlogRecord& record, uint16_t position, uint16_t value);
// Least significant byte first; negative values in two's complement.
void PutLong(UserlogRecord& record, uint16_t position, int32_t value);

// `in` laid over `record`; pagelen is lowered in `in` itself (see the
// field table's kPagelen).
void BuildUserlogRecord(ImportRecord& in, UserlogRecord& record,
                        FieldWarnings& warn);

}  // namespace queldran

#endif  // QUELDRAN_CONVERT_RECORD_BUILDER_H_
