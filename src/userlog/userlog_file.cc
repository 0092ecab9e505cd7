// USERLOG.BBS: flat 512-byte records, record N at byte N * 512, record 0
// the sysop's.  Every call is checked at once; the tag digit in the
// failure text tells the log's reader which step failed.
#include "userlog/userlog_file.h"

#include <string>

#include "platform/io_errors.h"
#include "report/fatal.h"

namespace queldran {

namespace {

constexpr uint32_t kRecordBytes = kUserlogRecordLength;

[[noreturn]] void Fail(uint8_t ioError, char digit) {
  Pstr<20> tag = "USERLOG.BBS ";
  tag += digit;
  FatalIoError(ioError, tag, NamedBy::kTbbsPath);
}

void Check(uint8_t ioError, char digit) {
  if (ioError != kIoOk) Fail(ioError, digit);
}

void Seek(const UserlogFile& f, uint64_t offset, char digit) {
  Check(f.env.SeekFile(f.handle, offset), digit);
}

}  // namespace

Text HostFileName(std::string_view tbbsPath, const char* bareName) {
  Text name = tbbsPath;
  name += bareName;
  return name;
}

void OpenUserlog(const UserlogFile& f, std::string_view name,
                 UserlogTail tail) {
  f.end = kUserlogEndUnknown;
  Check(f.env.OpenFile(std::string(name), OpenMode::kReadWrite, &f.handle),
        '1');
  // A file that ends in part of a record cannot take an append: at its
  // true end the new record would start off the 512-byte grid, and at the
  // end of its whole records it would overwrite the partial tail.  Such a
  // file is refused before anything is written.
  if (tail == UserlogTail::kWholeRecords) {
    uint64_t size = 0;
    Check(f.env.FileSize(f.handle, &size), '1');
    if (size % kRecordBytes != 0) {
      FatalError(kErrIoText, kExitFileOp,
                 "USERLOG.BBS is not whole 512-byte records");
    }
    f.end = size;
  }
}

void CloseUserlog(const UserlogFile& f) {
  FileHandle file = f.handle;
  f.handle = kNoFile;
  f.end = kUserlogEndUnknown;
  Check(f.env.CloseFile(file), '2');
}

void ReadUserlogRecord(const UserlogFile& f, UserlogRecord& record) {
  uint32_t got = 0;
  Check(f.env.ReadFile(f.handle, record.data(), kRecordBytes, &got), '3');
  if (got < kRecordBytes) Fail(kIoReadPastEnd, '3');
}

uint64_t SeekUserlogEnd(const UserlogFile& f) {
  // The run holds the board's lock, so the file changes only through its
  // own writes, which keep the end: asking the file for its size before
  // every appended record would cost a system call each.
  if (f.end == kUserlogEndUnknown) {
    uint64_t size = 0;
    Check(f.env.FileSize(f.handle, &size), '4');
    f.end = size;
  }
  Seek(f, f.end, '4');
  return f.end;
}

void SeekUserlogRecord(const UserlogFile& f, uint16_t record) {
  Seek(f, uint64_t{record} * kRecordBytes, '5');
}

void WriteUserlogRecord(const UserlogFile& f, const UserlogRecord& record,
                        const RecordUndo& undo) {
  f.changed = true;
  uint32_t put = 0;
  uint8_t err = f.env.WriteFile(f.handle, record.data(), kRecordBytes, &put);
  if (err == kIoOk && put == kRecordBytes) {
    if (f.end != kUserlogEndUnknown && undo.offset + kRecordBytes > f.end) {
      f.end = undo.offset + kRecordBytes;
    }
    return;
  }
  if (err == kIoOk) err = kIoDiskFull;
  // A write refused or cut short part way may have stored some of the
  // record: the host would read a record that is half old, half new (or,
  // at the end, a tail that puts every later record off the 512-byte
  // grid).  So the record is put back as it was, best effort, before the
  // run ends.  The results of the undo are not looked at: the run ends
  // because of the write, and that is what the report must name; a disk
  // that also refuses the undo leaves the backups as the way back.
  if (undo.previous == nullptr) {
    f.env.TruncateFile(f.handle, undo.offset);
  } else if (f.env.SeekFile(f.handle, undo.offset) == kIoOk) {
    uint32_t restored = 0;
    f.env.WriteFile(f.handle, undo.previous->data(), kRecordBytes, &restored);
  }
  Fail(err, '6');
}

Pstr<30> RecordNameOf(const uint8_t* record) {
  // The name runs to the first NUL.  All 30 bytes count, byte 29 too: the
  // record builder stores a 30-character name whole (its NUL then stands in
  // byte 30), and a name read back shorter than it was stored could never
  // be found again, so the same user would be appended twice.
  int n = 0;
  while (n < 30 && record[n] != 0) ++n;
  return std::string_view(reinterpret_cast<const char*>(record),
                          static_cast<size_t>(n));
}

uint8_t ReadUserlogBlock(const UserlogFile& f, uint16_t first, uint16_t count,
                         uint8_t* bytes, uint32_t* got) {
  Seek(f, static_cast<uint32_t>(first) * kRecordBytes, '7');
  return f.env.ReadFile(f.handle, bytes,
                        static_cast<uint32_t>(count) * kRecordBytes, got);
}

void FailRecordNameRead(uint8_t ioError) {
  Fail(ioError != kIoOk ? ioError : kIoReadPastEnd, '8');
}

void PositionUserlog(const UserlogFile& f, uint16_t record) {
  Seek(f, static_cast<uint32_t>(record) * kRecordBytes, '9');
}

void SyncUserlog(const UserlogFile& f) { Check(f.env.SyncFile(f.handle), '6'); }

}  // namespace queldran
