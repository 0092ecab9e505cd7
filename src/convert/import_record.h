// Decoding one whole dBase record into the ImportRecord.
#ifndef QUELDRAN_CONVERT_IMPORT_RECORD_H_
#define QUELDRAN_CONVERT_IMPORT_RECORD_H_

#include "convert/field_warnings.h"
#include "convert/records.h"

namespace queldran {

// Reads `dbf` and fills every field of `in` (ptr_133 from the otherwise
// unused characters 299-303, see import_record.cc); the warnings come out
// in the order of the field positions.
void DecodeImportRecord(const DbfRecord& dbf, ImportRecord& in,
                        FieldWarnings& warn);

}  // namespace queldran

#endif  // QUELDRAN_CONVERT_IMPORT_RECORD_H_
