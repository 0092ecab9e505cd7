// The dBase input file: the user counts of both files, the four layout
// checks, and reading the records strictly forward.
#ifndef QUELDRAN_DBF_DBF_FILE_H_
#define QUELDRAN_DBF_DBF_FILE_H_

#include <cstdint>

#include "convert/records.h"  // kUserLimit

namespace queldran {

struct RunState;

constexpr uint16_t kDbfHeaderLength = 4033;
constexpr uint16_t kDbfFieldCount = 125;
constexpr uint16_t kDbfSizeRemainder = 682;
constexpr uint16_t kDbfDescriptorChecksum = 51393;

// Opens DBF_USERLOG as given (no TBBS_PATH in front) into rs.dbfFile.
void OpenDbf(RunState& rs);
void CloseDbf(RunState& rs);

// Sets bbsUserCount and dbfUserCount from the two file sizes.  Refuses a
// table that cannot be opened or is shorter than its header, and more than
// kUserLimit users in either file (in USERLOG.BBS not in an overwrite run,
// which keeps only its record 0).
void CountUsers(RunState& rs);

// Opens the dBase file and checks its size, header length, record length
// and descriptor checksum, using the front of rs.dbfRecord as its buffer.
// The file stays open behind the header.
void ValidateDbf(RunState& rs);

// Positions at record n (from 0): byte 4033 + 838 * n.
void SeekDbfRecord(RunState& rs, uint16_t n);

// The next 838 bytes into rs.dbfRecord, read ahead in blocks; fewer end
// the run at the record that did not arrive whole.
void ReadDbfRecord(RunState& rs);

}  // namespace queldran

#endif  // QUELDRAN_DBF_DBF_FILE_H_
