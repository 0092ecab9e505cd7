// Table files as a whole.  The header always comes from WriteDbfHeader, so
// every table written here passes the importer's checks; reading accepts
// what the importer accepts, and also a table whose descriptors another
// program rewrote (the checksum is then reported, not refused), so that
// such a table can still be read and written out afresh.  Tables of other
// layouts are read field by field as their own headers describe them.
#include "tables/dbf_table.h"

#include <cstring>

#include "platform/io_errors.h"

namespace queldran {

namespace {

constexpr uint32_t kReadChunk = 65536;

// Takes the low byte first: C1 0F gives 0x0FC1, which is 4033. The casts to uint8_t matter because
// char may be signed, and a byte such as 0xC1 would then widen to a negative number. Nothing
// checks the range here, so callers must know that at + 1 lies within `bytes`.
uint16_t Le16(std::string_view bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                               static_cast<uint8_t>(bytes[at + 1]) << 8);
}

// The name of a descriptor: its bytes up to the first NUL.
std::string_view DescriptorName(std::string_view descriptor) {
  // A name that fills all 11 bytes has no NUL; it then ends where the type byte begins.
  std::string_view name = descriptor.substr(0, 11);
  size_t nul = name.find('\0');
  return nul == std::string_view::npos ? name : name.substr(0, nul);
}

// Empty when descriptor `number` describes field `f`, else what differs.
std::string FieldMismatch(std::string_view descriptor, const DbfField& f,
                          int number) {
  std::string_view name = DescriptorName(descriptor);
  char type = descriptor[11];
  uint8_t length = static_cast<uint8_t>(descriptor[16]);
  uint8_t decimals = static_cast<uint8_t>(descriptor[17]);
  if (name == f.name && type == f.type && length == f.length &&
      decimals == f.decimals) {
    return "";
  }
  return "field " + std::to_string(number) + " is " + std::string(name) +
         " " + std::string(1, type) + " " + std::to_string(length) +
         ", not " + f.name + " " + std::string(1, f.type) + " " +
         std::to_string(f.length);
}

// The upper half is widened before the shift, since a uint16_t would be promoted to a signed int
// that a shift by 16 can overflow.
uint32_t Le32(std::string_view bytes, size_t at) {
  return Le16(bytes, at) | static_cast<uint32_t>(Le16(bytes, at + 2)) << 16;
}

constexpr uint8_t kDbfVersionWithMemo = 0x83;
constexpr size_t kMainHeaderLength = 32;

// Descriptor i starts at i descriptor lengths because the main header is as long as one
// descriptor. The running sum passes through the descriptors in file order. `bytes` must already
// be known to hold the whole header, which ParseDbfHeader checks first.
bool ChecksumOk(std::string_view bytes) {
  uint16_t sum = 0;
  for (uint16_t i = 1; i <= kDbfFieldCount; ++i) {
    const auto* d = reinterpret_cast<const uint8_t*>(bytes.data()) +
                    kDbfDescriptorLength * i;
    sum = AddDescriptorChecksum(sum, i, d);
  }
  return sum == kDbfDescriptorChecksum;
}

}  // namespace

// The blank in byte 0 is also a value: it is the deletion flag of a record that is not deleted.
DbfRecord BlankDbfRecord() {
  DbfRecord r;
  r.fill(' ');
  return r;
}

// Numbers are aligned right and everything else left: "42" in an N field of 10 starts at offset 8,
// behind eight blanks. An empty value gives a field of blanks. A value that is too long is refused
// rather than cut, and *stored is then left as it was.
bool DbfStoredForm(const DbfField& field, std::string_view value,
                   std::string* stored) {
  if (value.size() > field.length) return false;
  stored->assign(field.length, ' ');
  size_t start = field.type == 'N' ? field.length - value.size() : 0;
  stored->replace(start, value.size(), value);
  return true;
}

// The stored form is as long as the field, so nothing of an earlier value remains. When the value
// does not fit, the record is unchanged.
bool PutDbfField(DbfRecord& record, const DbfField& field,
                 std::string_view value) {
  std::string stored;
  if (!DbfStoredForm(field, value, &stored)) return false;
  std::memcpy(record.data() + field.position, stored.data(), stored.size());
  return true;
}

// The view points into `record` and is good only while that record lives and stays in place.
std::string_view DbfFieldBytes(const DbfRecord& record, const DbfField& field) {
  return std::string_view(
      reinterpret_cast<const char*>(record.data()) + field.position,
      field.length);
}

// Undoes the padding of DbfStoredForm on the side where it was put, so blanks at the other end
// stay part of the value. A field of blanks gives the empty string.
std::string DbfFieldValue(const DbfRecord& record, const DbfField& field) {
  std::string_view v = DbfFieldBytes(record, field);
  if (field.type == 'N') {
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  } else {
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  }
  return std::string(v);
}

// Two records make 4033 + 2 * 838 + 1 = 5710 bytes; the last is the end-of-file byte, which
// ParseDbfHeader allows for.
std::string DbfTableImage(const std::vector<DbfRecord>& records,
                          const DbfDate& lastUpdate) {
  std::string image =
      DbfTableHeader(static_cast<uint32_t>(records.size()), lastUpdate);
  image.reserve(image.size() + records.size() * kDbfRecordLength + 1);
  for (const DbfRecord& r : records) {
    image.append(reinterpret_cast<const char*>(r.data()), r.size());
  }
  image += static_cast<char>(kDbfEndOfFile);
  return image;
}

std::string DbfTableHeader(uint32_t recordCount, const DbfDate& lastUpdate) {
  uint8_t header[kDbfHeaderLength];
  WriteDbfHeader(header, recordCount, lastUpdate);
  return std::string(reinterpret_cast<const char*>(header), sizeof header);
}

// `bytes` need only hold the start of the file, while `fileSize` is the length of all of it. The
// record count is worked out from that length, not read from the header, and *recordCount is set
// only once every check has passed.
bool ParseDbfHeader(std::string_view bytes, uint64_t fileSize,
                    DbfTable* table, size_t* recordCount,
                    std::string* problem) {
  problem->clear();
  if (fileSize < kDbfHeaderLength || bytes.size() < kDbfHeaderLength) {
    *problem = "too short for the table's header";
    return false;
  }
  if (Le16(bytes, 8) != kDbfHeaderLength) {
    *problem = "its header is not 4033 bytes long";
    return false;
  }
  if (Le16(bytes, 10) != kDbfRecordLength) {
    *problem = "its records are not 838 bytes long";
    return false;
  }
  // Descriptors count from 1, as slot 0 is the main header, while DbfFields() counts from 0. The
  // first field that differs is the one reported.
  for (int i = 1; i <= kDbfFieldCount; ++i) {
    std::string mismatch =
        FieldMismatch(bytes.substr(kDbfDescriptorLength * i,
                                   kDbfDescriptorLength),
                      DbfFields()[i - 1], i);
    if (!mismatch.empty()) {
      *problem = mismatch;
      return false;
    }
  }
  uint64_t body = fileSize - kDbfHeaderLength;
  // A remainder of 1 is the end-of-file byte: a body of 1677 bytes is two records and that byte. A
  // remainder of 0 is a file without it.
  if (body % kDbfRecordLength > 1) {
    *problem = "it ends in a partial record";
    return false;
  }
  *recordCount = static_cast<size_t>(body / kDbfRecordLength);
  // The header keeps the year as one byte counted from 1900, so 124 is 2024.
  table->lastUpdate.year = static_cast<uint16_t>(1900 + static_cast<uint8_t>(bytes[1]));
  table->lastUpdate.month = static_cast<uint8_t>(bytes[2]);
  table->lastUpdate.day = static_cast<uint8_t>(bytes[3]);
  table->checksumOk = ChecksumOk(bytes);
  return true;
}

// Needs the whole file in `bytes`. As the count comes from its size, each copy below stays within
// it.
bool ParseDbfTable(std::string_view bytes, DbfTable* table,
                   std::string* problem) {
  size_t count = 0;
  if (!ParseDbfHeader(bytes, bytes.size(), table, &count, problem)) {
    return false;
  }
  table->records.assign(count, DbfRecord{});
  for (size_t k = 0; k < count; ++k) {
    std::memcpy(table->records[k].data(),
                bytes.data() + kDbfHeaderLength + k * kDbfRecordLength,
                kDbfRecordLength);
  }
  return true;
}

bool LooksLikeDbfTable(std::string_view bytes) {
  if (bytes.size() <= kMainHeaderLength) return false;
  auto version = static_cast<uint8_t>(bytes[0]);
  if (version != kDbfVersion && version != kDbfVersionWithMemo) return false;
  size_t headerLength = Le16(bytes, 8);
  // The loop below indexes up to headerLength, so a header reaching past the given bytes is turned
  // down first.
  if (headerLength > bytes.size()) return false;
  for (size_t at = kMainHeaderLength; at < headerLength;
       at += kDbfDescriptorLength) {
    // Looked for only where a descriptor would begin, since the same byte value may occur inside
    // one, for instance as a field length.
    if (static_cast<uint8_t>(bytes[at]) == kDbfHeaderEnd) {
      // A terminator right behind the main header means a table without fields, which does not
      // count.
      return at > kMainHeaderLength;
    }
  }
  return false;
}

// Unlike ParseDbfHeader, this takes the header's own record count and only checks that the file
// holds that many. After a refusal *table may be partly filled.
bool ParseForeignDbfHeader(std::string_view bytes, uint64_t fileSize,
                           ForeignDbfTable* table, std::string* problem) {
  *table = ForeignDbfTable{};
  problem->clear();
  // A start shorter than the limit is the whole file, and one at the limit
  // holds every header whole, so the checks below read as over the file.
  if (!LooksLikeDbfTable(bytes)) {
    *problem = "it does not start with a dBase III header";
    return false;
  }
  // LooksLikeDbfTable found the terminator within the header.
  size_t headerLength = Le16(bytes, 8);
  // Each field starts where the one before it ends: lengths 10 and 5 give positions 1 and 11 and a
  // record of 16 bytes.
  uint32_t position = 1;  // behind the deletion flag
  for (size_t at = kMainHeaderLength;
       static_cast<uint8_t>(bytes[at]) != kDbfHeaderEnd;
       at += kDbfDescriptorLength) {
    std::string_view d = bytes.substr(at, kDbfDescriptorLength);
    ForeignDbfField f;
    f.name = std::string(DescriptorName(d));
    f.type = d[11];
    f.length = static_cast<uint8_t>(d[16]);
    f.decimals = static_cast<uint8_t>(d[17]);
    f.position = position;
    position += f.length;
    table->fields.push_back(f);
  }
  table->recordLength = Le16(bytes, 10);
  // This also keeps the record length from being 0, as `position` starts at 1, so the division
  // below is defined.
  if (position != table->recordLength) {
    *problem = "its fields make records of " + std::to_string(position) +
               " bytes, its header says " +
               std::to_string(table->recordLength);
    return false;
  }
  uint32_t counted = Le32(bytes, 4);
  size_t held = static_cast<size_t>((fileSize - headerLength) /
                                    table->recordLength);
  // A file with more records than counted passes, and the surplus is reported: 12 held and 10
  // counted leave 2 uncounted. The check also keeps that subtraction from wrapping.
  if (held < counted) {
    *problem = "its header counts " + std::to_string(counted) +
               " records, the file holds " + std::to_string(held);
    return false;
  }
  table->headerLength = static_cast<uint32_t>(headerLength);
  table->recordCount = counted;
  table->uncountedRecords = held - counted;
  return true;
}

bool ParseForeignDbfTable(std::string_view bytes, ForeignDbfTable* table,
                          std::string* problem) {
  if (!ParseForeignDbfHeader(bytes.substr(0, kDbfHeaderLimit), bytes.size(),
                             table, problem)) {
    return false;
  }
  table->records.reserve(table->recordCount);
  for (size_t k = 0; k < table->recordCount; ++k) {
    table->records.emplace_back(
        bytes.substr(table->headerLength + k * table->recordLength,
                     table->recordLength));
  }
  return true;
}

// `record` must be the whole row with its deletion flag, as positions count from there. Numbers
// lose blanks at both ends because other programs may align them left; texts keep their leading
// blanks. NULs stay in the value.
std::string ForeignFieldValue(std::string_view record,
                              const ForeignDbfField& field) {
  std::string_view v = record.substr(field.position, field.length);
  if (field.type == 'N' || field.type == 'F') {
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  }
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  return std::string(v);
}

uint8_t ReadFileBytes(Env& env, const std::string& name, std::string* bytes) {
  bytes->clear();
  FileHandle file = kNoFile;
  uint8_t err = env.OpenFile(name, OpenMode::kRead, &file);
  if (err != kIoOk) return err;
  uint64_t size = 0;
  err = env.FileSize(file, &size);
  // The size only saves reallocations; the loop reads until a read brings no bytes.
  if (err == kIoOk) bytes->reserve(size);
  std::string chunk(kReadChunk, '\0');
  while (err == kIoOk) {
    uint32_t got = 0;
    err = env.ReadFile(file, reinterpret_cast<uint8_t*>(chunk.data()),
                       kReadChunk, &got);
    if (err != kIoOk || got == 0) break;
    bytes->append(chunk.data(), got);
  }
  uint8_t closeErr = env.CloseFile(file);
  // The file is closed after a failed read too, and the earlier error is the one answered.
  return err != kIoOk ? err : closeErr;
}

namespace {

// Written, synced and closed in that order, and the directory synced last so that the new name
// itself reaches the disk. The first error is the one answered.
uint8_t WriteCreated(Env& env, const std::string& name, std::string_view bytes,
                     bool makeNew) {
  FileHandle file = kNoFile;
  uint8_t err = makeNew ? env.CreateNewFile(name, &file)
                        : env.CreateFile(name, &file);
  if (err != kIoOk) return err;
  uint32_t put = 0;
  err = env.WriteFile(file, reinterpret_cast<const uint8_t*>(bytes.data()),
                      static_cast<uint32_t>(bytes.size()), &put);
  // A short write that reports no error is taken as a full disk, so that it cannot pass for
  // success.
  if (err == kIoOk && put < bytes.size()) err = kIoDiskFull;
  if (err == kIoOk) err = env.SyncFile(file);
  uint8_t closeErr = env.CloseFile(file);
  if (err == kIoOk) err = closeErr;
  if (err != kIoOk) {
    // Erased after the close, so that a failure up to here leaves no partial file under the name.
    env.EraseFile(name);
    return err;
  }
  return env.SyncDirectoryOf(name);
}

}  // namespace

uint8_t WriteFileBytes(Env& env, const std::string& name,
                       std::string_view bytes) {
  return WriteCreated(env, name, bytes, false);
}

// Clears the name first, where a missing file is no error, and then creates the file anew. The old
// file is gone even when the write that follows fails.
uint8_t WriteNewFileBytes(Env& env, const std::string& name,
                          std::string_view bytes) {
  const uint8_t err = env.EraseFile(name);
  if (err != kIoOk && err != kIoFileNotFound) return err;
  return WriteCreated(env, name, bytes, true);
}

}  // namespace queldran
