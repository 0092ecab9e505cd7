// The dBase input file: the user counts of both files, the four layout
// checks, and reading the records strictly forward.
#ifndef QUELDRAN_DBF_DBF_FILE_H_
#define QUELDRAN_DBF_DBF_FILE_H_

#include <cstdint>
#include <string_view>

#include "convert/records.h"  // kUserLimit
#include "platform/env.h"
#include "text/pstr.h"

namespace queldran {

struct MessageLog;

constexpr uint16_t kDbfHeaderLength = 4033;
constexpr uint16_t kDbfFieldCount = 125;
constexpr uint16_t kDbfSizeRemainder = 682;
constexpr uint16_t kDbfDescriptorChecksum = 51393;

// The table's records read ahead in blocks: `bytes` holds `have` bytes
// read from `next`'s offset on, of which the first `used` are taken.  A
// block read that failed or ended early keeps its result in `error` /
// `ended` until the loop reaches the record it belongs to, the first that
// did not arrive whole.
constexpr uint32_t kDbfReadAheadRecords = 78;  // about 64 KiB
struct DbfReadAhead {
  uint8_t bytes[kDbfReadAheadRecords * kDbfRecordLength];
  uint32_t have = 0;
  uint32_t used = 0;
  uint32_t next = 0;  // the record number the next block starts at
  uint8_t error = 0;
  bool ended = false;
};

// What reading the table works on: the open file and its name, the one
// record buffer every record reaches, the read-ahead block, and the count
// of records the table holds (the read-ahead reads no further).  The run
// state holds them; this names only them, so reading the table needs no
// more of the run.
struct DbfReader {
  Env& env;
  FileHandle& file;      // kNoFile when closed
  const Pstr<40>& name;  // DBF_USERLOG as given (no TBBS_PATH in front)
  DbfRecord& record;
  DbfReadAhead& readAhead;
  uint16_t& userCount;  // set by CountUsers
};

// Opens the table into dbf.file.
void OpenDbf(const DbfReader& dbf);
void CloseDbf(const DbfReader& dbf);

// Sets `bbsUserCount` and dbf.userCount from the sizes of the user file
// (`userlogName`, USERLOG.BBS as the run names it) and the table.  Refuses
// a table that cannot be opened or is shorter than its header, and more
// than kUserLimit users in either file (in the user file not in an
// overwrite run, which keeps only its record 0).
void CountUsers(const DbfReader& dbf, const MessageLog& log,
                std::string_view userlogName, bool overwrite,
                uint16_t& bbsUserCount);

// Opens the table and checks its size, header length, record length and
// descriptor checksum, using the front of dbf.record as its buffer.  The
// file stays open behind the header.
void ValidateDbf(const DbfReader& dbf, const MessageLog& log);

// Positions at record n (from 0): byte 4033 + 838 * n.
void SeekDbfRecord(const DbfReader& dbf, uint16_t n);

// The next 838 bytes into dbf.record, read ahead in blocks; fewer end the
// run at the record that did not arrive whole.
void ReadDbfRecord(const DbfReader& dbf);

}  // namespace queldran

#endif  // QUELDRAN_DBF_DBF_FILE_H_
