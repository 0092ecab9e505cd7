// The name index: every USERLOG.BBS record's name, in record order, so
// that a user's record is found by name and duplicate names are refused.
//
// The name of every record is read from the file once, when the index is
// built, and from then on the index keeps it in memory, changed in step
// with every record the run writes.  A lookup therefore needs no file
// read, and it visits only the records chained under its name's bucket,
// in record order, comparing whole names: the first match in record order
// wins, as a full scan would find it.  The bucket comes from a hash that
// mixes every byte, not from a sum of the bytes weighted by position: a
// table can hold thousands of names that share such a sum (adding one to
// a byte and taking one from the next in two places is enough), and one
// chain would then hold them all.
#ifndef QUELDRAN_USERLOG_NAME_INDEX_H_
#define QUELDRAN_USERLOG_NAME_INDEX_H_

#include <cstdint>
#include <string_view>

#include "text/pstr.h"

namespace queldran {

struct Console;
struct UserlogFile;

// The index's capacity, which is also the most users a run will leave in
// USERLOG.BBS, since a larger file is refused at the next run's count.
constexpr int kNameIndexCapacity = 25000;
constexpr int32_t kNoRecord = -1;

struct NameIndex {
  uint16_t count = 0;
  // The record's name as it stands in the file.
  Pstr<30> names[kNameIndexCapacity];
  // Records sharing a bucket, in record order: first[b] is the lowest
  // record in bucket b, next[i] the next one after record i (kNoRecord
  // ends).
  int32_t first[65536];
  int32_t next[kNameIndexCapacity];
};

// The key a name is looked up and stored under: upper-cased as the record
// builder stores it, and cut at a NUL, where the stored name ends.
Pstr<30> NameKey(std::string_view name);

// Adds record `count` with this name (as stored in the file).
void AddName(NameIndex& index, const Pstr<30>& name);

// Gives record `record`, already in the index, its new stored name.
void RenameEntry(NameIndex& index, uint16_t record, const Pstr<30>& name);

// The first record, in record order, whose name is the key of `name`;
// -1 when there is none.
int16_t FindName(const NameIndex& index, const Pstr<30>& name);

// Indexes the first `records` records of the open user file, refusing a
// name that two of them hold (exit 6).  The sysop's Esc is looked for
// first, on the console.
void BuildNameIndex(const Console& con, NameIndex& index,
                    const UserlogFile& users, uint16_t records);

}  // namespace queldran

#endif  // QUELDRAN_USERLOG_NAME_INDEX_H_
