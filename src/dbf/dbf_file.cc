// USERLOG.DBF: the user counts, the four layout checks, and the forward
// reading of its 838-byte records.  The checks trust nothing the file
// says about itself beyond what they test; every record reaches the one
// fixed DbfRecord buffer (the records through a fixed read-ahead block),
// and a short read ends the run, so a damaged or hostile file can only
// stop the run with its message.
#include "dbf/dbf_file.h"

#include <cstring>

#include "dbf/dbf_layout.h"
#include "platform/io_errors.h"
#include "report/fatal.h"
#include "report/message_log.h"
#include "text/run_end.h"
#include "text/text_helpers.h"

namespace queldran {

namespace {

constexpr int64_t kUserlogBytesPerUser = kUserlogRecordLength;

void CheckDbf(const DbfReader& dbf, uint8_t ioError) {
  if (ioError != kIoOk) {
    FatalFileError(dbf.env, ioError, dbf.name, dbf.name, NamedBy::kDbfName);
  }
}

// A table that fails a layout check is most often one that another dBase
// program saved back: the tool remakes the layout from it, and shows
// what it holds.  Two lines, so that each fits the Errors / Status box.
[[noreturn]] void LayoutError(const char* check) {
  FatalErrorWithHints(
      kErrDbfLayout, kExitDbfLayout, check, Text(),
      {"queldran-tool repair makes this layout from most dBase tables;",
       "queldran-tool dump shows what the table holds."});
}

// Reads exactly n bytes into the front of DbfRecord; a file that ends
// first counts as a read past its end.
uint8_t ReadIntoRecord(const DbfReader& dbf, uint32_t n) {
  uint32_t got = 0;
  uint8_t ioError = dbf.env.ReadFile(dbf.file, dbf.record.data(), n, &got);
  if (ioError == kIoOk && got < n) ioError = kIoReadPastEnd;
  return ioError;
}

uint16_t Le16(const DbfRecord& r, int at) {
  return static_cast<uint16_t>(r[at] | (r[at + 1] << 8));
}

// The whole quotient is held to the limit, not just its low 16 bits that
// the counter keeps: a file of 65536 records or more would otherwise wrap
// round to a small count and pass.  Sizes are 64-bit, so a file of 2 GiB
// or 4 GiB and more is counted as the many users it holds rather than
// wrapping to a negative or a small size.
bool OverLimit(int64_t count) { return count > int64_t{kUserLimit}; }

}  // namespace

void OpenDbf(const DbfReader& dbf) {
  FileHandle file = kNoFile;
  CheckDbf(dbf, dbf.env.OpenFile(dbf.name.Str(), OpenMode::kReadWrite, &file));
  dbf.file = file;
}

void CloseDbf(const DbfReader& dbf) {
  FileHandle file = dbf.file;
  dbf.file = kNoFile;
  CheckDbf(dbf, dbf.env.CloseFile(file));
}

void CountUsers(const DbfReader& dbf, const MessageLog& log,
                std::string_view userlogName, bool overwrite,
                uint16_t& bbsUserCount) {
  // A size that cannot be read (-1) counts 0 users, as does a table
  // shorter than its header: the quotient is cut towards zero.
  const int64_t bbsSize = FileSizeOf(dbf.env, userlogName);
  const int64_t bbsUsers = bbsSize / kUserlogBytesPerUser;
  bbsUserCount = static_cast<uint16_t>(bbsUsers);

  uint8_t openError = kIoOk;
  const int64_t dbfSize = FileSizeOf(dbf.env, dbf.name, &openError);
  const int64_t dbfUsers =
      (dbfSize - int64_t{kDbfHeaderLength}) / int64_t{kDbfRecordLength};
  dbf.userCount = static_cast<uint16_t>(dbfUsers);

  // A table that cannot be opened, or is shorter than its header, holds no
  // count at all: it is not "too many users".
  if (dbfSize < 0) {
    Pstr<60> text = dbf.name;
    text += " is not a readable file";
    FatalError(kErrIoText, kExitFileOp, text,
               CauseOfFileError(dbf.env, dbf.name, openError),
               NamedBy::kDbfName);
  }
  // An overwrite run keeps only record 0 of the old file: its size never
  // refuses the run, which is how an oversized board is made small again.
  if (!overwrite && OverLimit(bbsUsers)) {
    FatalError(kErrTooMany, kExitTooMany, "BBS");
  }
  if (dbfSize < int64_t{kDbfHeaderLength}) {
    LayoutError("(filesize)");
  }
  if (OverLimit(dbfUsers)) FatalError(kErrTooMany, kExitTooMany, "DBF");

  Text line = "Found ";
  line += IntToText(bbsUserCount);
  line += " users in TBBS userlog, and ";
  line += IntToText(dbf.userCount);
  line += " users in USERLOG.DBF";
  ProgressMessage(log, 5, line);
}

void ValidateDbf(const DbfReader& dbf, const MessageLog& log) {
  OpenDbf(dbf);

  uint64_t size = 0;
  uint8_t ioError = dbf.env.FileSize(dbf.file, &size);
  if (ioError != kIoOk) UncheckedIoFailure(ioError, "dbf size");
  if (size % kDbfRecordLength != kDbfSizeRemainder) {
    LayoutError("(filesize)");
  }
  ProgressMessage(log, 5, "dbf size checks ok");

  ioError = ReadIntoRecord(dbf, kDbfDescriptorLength);
  if (ioError != kIoOk) UncheckedIoFailure(ioError, "dbf header");
  if (Le16(dbf.record, 8) != kDbfHeaderLength) {
    LayoutError("(headersize)");
  }
  ProgressMessage(log, 5, "dbf header size checks ok");
  if (Le16(dbf.record, 10) != kDbfRecordLength) {
    LayoutError("(recordsize)");
  }
  ProgressMessage(log, 5, "dbf record size checks ok");

  uint16_t sum = 0;
  for (uint16_t i = 1; i <= kDbfFieldCount; ++i) {
    CheckDbf(dbf, ReadIntoRecord(dbf, kDbfDescriptorLength));
    sum = AddDescriptorChecksum(sum, i, dbf.record.data());
  }
  if (sum != kDbfDescriptorChecksum) {
    LayoutError("(checksum)");
  }
  ProgressMessage(log, 5, "dbf header checksum ok");
}

void SeekDbfRecord(const DbfReader& dbf, uint16_t n) {
  uint32_t offset = kDbfHeaderLength + uint32_t{kDbfRecordLength} * n;
  CheckDbf(dbf, dbf.env.SeekFile(dbf.file, offset));
  DbfReadAhead& ra = dbf.readAhead;
  ra.have = ra.used = 0;
  ra.next = n;
  ra.error = 0;
  ra.ended = false;
}

// The records are read ahead in blocks, at most as far as the last record
// the run processes, so the file sees the reads of one record each, only
// fewer and larger.  What a block read reports belongs to the first record
// that did not arrive whole: the records before it are processed first,
// and the run ends at that record as a read of it alone would have ended
// it.
void ReadDbfRecord(const DbfReader& dbf) {
  DbfReadAhead& ra = dbf.readAhead;
  if (ra.have - ra.used < kDbfRecordLength && ra.error == kIoOk &&
      !ra.ended) {
    const uint32_t left = ra.next < dbf.userCount ? dbf.userCount - ra.next : 1;
    const uint32_t records =
        left < kDbfReadAheadRecords ? left : kDbfReadAheadRecords;
    const uint32_t want = records * kDbfRecordLength;
    uint32_t got = 0;
    ra.error = dbf.env.ReadFile(dbf.file, ra.bytes, want, &got);
    ra.ended = got < want;
    ra.have = got;
    ra.used = 0;
    ra.next += records;
  }
  if (ra.have - ra.used < kDbfRecordLength) {
    CheckDbf(dbf, ra.error != kIoOk ? ra.error : kIoReadPastEnd);
  }
  std::memcpy(dbf.record.data(), ra.bytes + ra.used, kDbfRecordLength);
  ra.used += kDbfRecordLength;
}

}  // namespace queldran
