// Decoding one whole dBase record into the ImportRecord.
#ifndef QUELDRAN_CONVERT_IMPORT_RECORD_H_
#define QUELDRAN_CONVERT_IMPORT_RECORD_H_

namespace queldran {

struct RunState;

// Reads rs.dbfRecord and fills every field of rs.importRecord (ptr_133
// from the otherwise unused characters 299-303, see import_record.cc);
// the warnings come out in the order of the field positions.
void DecodeImportRecord(RunState& rs);

}  // namespace queldran

#endif  // QUELDRAN_CONVERT_IMPORT_RECORD_H_
