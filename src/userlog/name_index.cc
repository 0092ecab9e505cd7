// The name index over USERLOG.BBS.
#include "userlog/name_index.h"

#include <cstring>

#include "console/keyboard.h"
#include "report/fatal.h"
#include "text/text_helpers.h"
#include "userlog/userlog_file.h"

namespace queldran {

namespace {

// Records whose names one read takes while the index is built: 64 KiB.
constexpr uint16_t kNameBlockRecords = 128;

constexpr int16_t kNone = static_cast<int16_t>(kNoRecord);

// Orders a name against record r's: by length, then by the bytes (a
// length that differs settles it without reading them), and, in Before,
// equal names by record number, which keeps every entry's place in its
// tree distinct and puts the lowest record of a name leftmost.
int CompareNames(const NameIndex& index, const Pstr<30>& name, int16_t r) {
  ++index.comparisons;
  const Pstr<30>& other = index.names[r];
  if (name.Length() != other.Length()) return name.Length() - other.Length();
  return std::memcmp(name.View().data(), other.View().data(),
                     static_cast<size_t>(name.Length()));
}

bool Before(const NameIndex& index, uint16_t record, int16_t r) {
  const int order = CompareNames(index, index.names[record], r);
  return order < 0 || (order == 0 && record < r);
}

int Height(const NameIndex& index, int16_t r) {
  return r == kNone ? 0 : index.height[r];
}

void Measure(NameIndex& index, int16_t r) {
  const int l = Height(index, index.left[r]);
  const int h = Height(index, index.right[r]);
  index.height[r] = static_cast<int8_t>(1 + (l > h ? l : h));
}

// The rotations take `slot`, the link that holds the subtree's top (a
// bucket's root or a parent's left or right), and leave the new top in it.
void RotateRight(NameIndex& index, int16_t& slot) {
  const int16_t top = slot;
  const int16_t up = index.left[top];
  index.left[top] = index.right[up];
  index.right[up] = top;
  Measure(index, top);
  Measure(index, up);
  slot = up;
}

void RotateLeft(NameIndex& index, int16_t& slot) {
  const int16_t top = slot;
  const int16_t up = index.right[top];
  index.right[top] = index.left[up];
  index.left[up] = top;
  Measure(index, top);
  Measure(index, up);
  slot = up;
}

// Restores the balance at the top of `slot`'s subtree, whose two sides
// differ in height by two at most after one entry joined or left below.
void Rebalance(NameIndex& index, int16_t& slot) {
  const int16_t top = slot;
  const int lean =
      Height(index, index.left[top]) - Height(index, index.right[top]);
  if (lean > 1) {
    const int16_t l = index.left[top];
    if (Height(index, index.left[l]) < Height(index, index.right[l])) {
      RotateLeft(index, index.left[top]);
    }
    RotateRight(index, slot);
  } else if (lean < -1) {
    const int16_t r = index.right[top];
    if (Height(index, index.right[r]) < Height(index, index.left[r])) {
      RotateRight(index, index.right[top]);
    }
    RotateLeft(index, slot);
  } else {
    Measure(index, top);
  }
}

void Insert(NameIndex& index, int16_t& slot, uint16_t record) {
  if (slot == kNone) {
    index.left[record] = kNone;
    index.right[record] = kNone;
    index.height[record] = 1;
    slot = static_cast<int16_t>(record);
    return;
  }
  Insert(index,
         Before(index, record, slot) ? index.left[slot] : index.right[slot],
         record);
  Rebalance(index, slot);
}

// Takes the leftmost entry out of `slot`'s subtree and gives it back.
int16_t TakeLeftmost(NameIndex& index, int16_t& slot) {
  if (index.left[slot] == kNone) {
    const int16_t leftmost = slot;
    slot = index.right[leftmost];
    return leftmost;
  }
  const int16_t leftmost = TakeLeftmost(index, index.left[slot]);
  Rebalance(index, slot);
  return leftmost;
}

// Takes record `record` out of `slot`'s subtree; its name must still be
// the one it was inserted under.
void Remove(NameIndex& index, int16_t& slot, uint16_t record) {
  if (slot == kNone) return;
  if (slot == record) {
    if (index.left[record] == kNone) {
      slot = index.right[record];
    } else if (index.right[record] == kNone) {
      slot = index.left[record];
    } else {
      const int16_t next = TakeLeftmost(index, index.right[record]);
      index.left[next] = index.left[record];
      index.right[next] = index.right[record];
      slot = next;
    }
  } else {
    Remove(index,
           Before(index, record, slot) ? index.left[slot] : index.right[slot],
           record);
  }
  if (slot != kNone) Rebalance(index, slot);
}

void Link(NameIndex& index, uint16_t record) {
  Insert(index, index.root[NameBucket(index.names[record])], record);
}

void Unlink(NameIndex& index, uint16_t record) {
  Remove(index, index.root[NameBucket(index.names[record])], record);
}

// The first record whose stored name is exactly `name`: the search goes on
// to the left of a match, where only lower records of that name can be.
int16_t FindStored(const NameIndex& index, const Pstr<30>& name) {
  int16_t found = -1;
  for (int16_t r = index.root[NameBucket(name)]; r != kNone;) {
    const int order = CompareNames(index, name, r);
    if (order == 0) found = r;
    r = order <= 0 ? index.left[r] : index.right[r];
  }
  return found;
}

void Clear(NameIndex& index) {
  index.count = 0;
  for (int16_t& top : index.root) top = kNone;
}

}  // namespace

uint16_t NameBucket(std::string_view name) {
  uint32_t hash = kNameHashStart;
  for (char c : name) hash = NameHashStep(hash, static_cast<uint8_t>(c));
  return NameHashBucket(hash);
}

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
  // Most updates keep the user's name, and the entry's place with it.
  if (index.names[record] == name) return;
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
