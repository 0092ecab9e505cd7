// The name index over USERLOG.BBS.
#include "userlog/name_index.h"

#include "console/keyboard.h"
#include "report/fatal.h"
#include "text/text_helpers.h"
#include "userlog/userlog_file.h"

namespace queldran {

namespace {

// Records whose names one read takes while the index is built: 64 KiB.
constexpr uint16_t kNameBlockRecords = 128;

// The chain a name is kept in: FNV-1a over its bytes, folded to 16 bits,
// so that names built to share a position-weighted byte sum still land
// apart.
uint16_t Bucket(std::string_view name) {
  uint32_t h = 2166136261u;
  for (char c : name) {
    h ^= static_cast<uint8_t>(c);
    h *= 16777619u;
  }
  return static_cast<uint16_t>(h ^ (h >> 16));
}

// Links record `record` into the chain of its name, keeping record order.
void Link(NameIndex& index, uint16_t record) {
  int32_t* slot = &index.first[Bucket(index.names[record])];
  while (*slot != kNoRecord && *slot < record) slot = &index.next[*slot];
  index.next[record] = *slot;
  *slot = record;
}

void Unlink(NameIndex& index, uint16_t record) {
  int32_t* slot = &index.first[Bucket(index.names[record])];
  while (*slot != kNoRecord && *slot != record) slot = &index.next[*slot];
  if (*slot == record) *slot = index.next[record];
}

// The first record whose stored name is exactly `name`.
int16_t FindStored(const NameIndex& index, const Pstr<30>& name) {
  for (int32_t i = index.first[Bucket(name)]; i != kNoRecord;
       i = index.next[i]) {
    if (index.names[i] == name) return static_cast<int16_t>(i);
  }
  return -1;
}

void Clear(NameIndex& index) {
  index.count = 0;
  for (int32_t& head : index.first) head = kNoRecord;
}

}  // namespace

Pstr<30> NameKey(std::string_view name) {
  size_t nul = name.find('\0');
  if (nul != std::string_view::npos) name = name.substr(0, nul);
  return UpperCaseText(name);
}

void AddName(NameIndex& index, const Pstr<30>& name) {
  uint16_t record = index.count;
  index.names[record] = name;
  Link(index, record);
  index.count = static_cast<uint16_t>(record + 1);
}

void RenameEntry(NameIndex& index, uint16_t record, const Pstr<30>& name) {
  Unlink(index, record);
  index.names[record] = name;
  Link(index, record);
}

int16_t FindName(const NameIndex& index, const Pstr<30>& name) {
  return FindStored(index, NameKey(name));
}

namespace {

// The records are numbered as the file holds them, record 0 the sysop's,
// so that a sysop can find both (queldran-tool dump numbers them so too)
// and choose which one goes.
[[noreturn]] void DuplicateUser(const Pstr<30>& name, int first, int second) {
  Text both = "Records ";
  both += IntToText(first);
  both += " and ";
  both += IntToText(second);
  both += " both hold \"";
  both += name;
  both += "\"";
  FatalErrorWithHints(kErrDuplicate, kExitDuplicate, IntToText(second), Text(),
                      {both});
}

}  // namespace

void BuildNameIndex(const Console& con, NameIndex& index,
                    const UserlogFile& users, uint16_t records) {
  PollAbortKey(con);
  Clear(index);
  // The names are read a block of records at a time, not 30 bytes per
  // record: the same bytes, in far fewer reads.  A read that failed or
  // ended early stops the build at the first record whose name it did not
  // deliver, after the records before it were indexed (and checked for
  // duplicates), as reading each name on its own would have.
  uint8_t block[kNameBlockRecords * kUserlogRecordLength];
  for (uint16_t first = 0; first < records;) {
    const uint16_t left = static_cast<uint16_t>(records - first);
    const uint16_t count = left < kNameBlockRecords ? left : kNameBlockRecords;
    uint32_t got = 0;
    const uint8_t err = ReadUserlogBlock(users, first, count, block, &got);
    for (uint16_t j = 0; j < count; ++j) {
      const uint32_t at = uint32_t{j} * kUserlogRecordLength;
      if (got < at + 30) FailRecordNameRead(err);
      const Pstr<30> name = RecordNameOf(block + at);
      // Names are compared as they stand in the file here: two records
      // that hold the same bytes are the same user.
      const int first = FindStored(index, name);
      if (first != -1) DuplicateUser(name, first, index.count);
      AddName(index, name);
    }
    first = static_cast<uint16_t>(first + count);
  }
}

}  // namespace queldran
