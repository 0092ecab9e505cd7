// USERLOG.BBS: the one open handle, and the operations the rest of the
// user store is built from: open and close, one record read or written,
// a seek to a record or to the end, the names of many records in one read,
// and the sync.  The calls take the user file's part (UserlogFile) and the
// record they move, nothing else of the run.  A failed call ends the run
// through FatalIoError with "USERLOG.BBS 1" .. "USERLOG.BBS 9", the digit
// naming the step.
#ifndef QUELDRAN_USERLOG_USERLOG_FILE_H_
#define QUELDRAN_USERLOG_USERLOG_FILE_H_

#include <cstdint>
#include <string_view>

#include "convert/records.h"
#include "platform/env.h"
#include "text/pstr.h"

namespace queldran {

// The user file as its calls see it: the Env it is reached through, its
// handle (kNoFile when closed), the flag that says the board's files have
// been written to, which every record write sets, and where the file ends
// (kUserlogEndUnknown until it is measured).  The run owns all four; a part
// only points at them.
struct UserlogFile {
  Env& env;
  FileHandle& handle;
  bool& changed;
  uint64_t& end;
};

// The end of a user file not measured since it was opened.
inline constexpr uint64_t kUserlogEndUnknown = ~uint64_t{0};

// TBBS_PATH + name, joined as they stand.
Text HostFileName(std::string_view tbbsPath, const char* bareName);

// Which files an open accepts: a run that appends refuses one that ends
// part way through a record.
enum class UserlogTail { kAny, kWholeRecords };

// Opens `name` (the board's USERLOG.BBS) into the part's handle.  With
// kWholeRecords the size it checks becomes the part's end.
void OpenUserlog(const UserlogFile& f, std::string_view name, UserlogTail tail);
void CloseUserlog(const UserlogFile& f);
void ReadUserlogRecord(const UserlogFile& f, UserlogRecord& record);
// Answers the offset it positioned at, the file's size: where an append's
// failed write cuts the file back to.  The size is asked of the file only
// when the part's end is unknown; after that the record writes keep it.
uint64_t SeekUserlogEnd(const UserlogFile& f);
void SeekUserlogRecord(const UserlogFile& f, uint16_t record);

// How a record write that fails part way is taken back, so that no record
// of the file is ever left half old and half new: a new record (no
// `previous`) is cut off again, the file ending at `offset` as before; a
// rewritten one gets its `previous` bytes back at `offset`.
struct RecordUndo {
  uint64_t offset = 0;
  const UserlogRecord* previous = nullptr;
};
// Writes `record` at the current position, which is `undo.offset`.
void WriteUserlogRecord(const UserlogFile& f, const UserlogRecord& record,
                        const RecordUndo& undo);

// The names of many records in one read: positions at `first` (a failure
// ends the run with "USERLOG.BBS 7") and reads the `count` records from
// there into `bytes`, which holds count * 512 bytes.  Answers the read's
// result and, in *got, how many bytes arrived; a record whose first 30
// bytes did not arrive is for the caller to end the run at, with
// FailRecordNameRead.
uint8_t ReadUserlogBlock(const UserlogFile& f, uint16_t first, uint16_t count,
                         uint8_t* bytes, uint32_t* got);
// Ends the run at a record whose name the block read did not deliver
// ("USERLOG.BBS 8"): with the read's error, or, when the read succeeded
// but ended early, as a read past the end.
[[noreturn]] void FailRecordNameRead(uint8_t ioError);
// The record name held in the first 30 bytes of a record.
Pstr<30> RecordNameOf(const uint8_t* record);
void PositionUserlog(const UserlogFile& f, uint16_t record);

// Forces the records written so far onto the disk; a failure ends the run
// with "USERLOG.BBS 6", as a failed write does.
void SyncUserlog(const UserlogFile& f);

}  // namespace queldran

#endif  // QUELDRAN_USERLOG_USERLOG_FILE_H_
