// Decoding one whole dBase record into the ImportRecord.
#ifndef QUELDRAN_CONVERT_IMPORT_RECORD_H_
#define QUELDRAN_CONVERT_IMPORT_RECORD_H_

namespace queldran {

struct RunState;

// Reads rs.dbfRecord, fills rs.importRecord (every field except ptr_133,
// see import_record.cc), warnings in position order.
void DecodeImportRecord(RunState& rs);

}  // namespace queldran

#endif  // QUELDRAN_CONVERT_IMPORT_RECORD_H_
