// The name index: every USERLOG.BBS record's name, in record order, so
// that a user's record is found by name and duplicate names are refused.
//
// The name of every record is read from the file once, when the index is
// built, and from then on the index keeps it in memory, changed in step
// with every record the run writes.  A lookup therefore needs no file
// read.  The records fall into buckets by a hash of their names, and the
// records of one bucket form a balanced search tree ordered by name and
// then by record number, so that the first match in record order wins, as
// a full scan would find it.  The names come from a table that a board's
// own users fill when they register, and anyone who knows the hash can
// make thousands of names share one bucket; the tree keeps a lookup, an
// addition and a rename within a few dozen name comparisons even then,
// where a chain of the bucket's records would have to be walked whole.
// On a table of ordinary names a bucket holds one record or none, and a
// lookup costs a hash and a comparison.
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
  // The tree of each bucket: root[b] is the record at the top of bucket
  // b's tree; left[i] and right[i] are record i's subtrees (kNoRecord for
  // none), and height[i] the height of the subtree under record i, which
  // keeps each tree balanced as records join, leave and are renamed.
  // Record numbers stay below kNameIndexCapacity, so 16 bits hold them.
  int16_t root[65536];
  int16_t left[kNameIndexCapacity];
  int16_t right[kNameIndexCapacity];
  int8_t height[kNameIndexCapacity];
  // The name comparisons made so far, by lookups, additions and renames:
  // what the index's work is measured in.
  mutable uint64_t comparisons = 0;
};

// The bucket hash, FNV-1a over a name's bytes folded to 16 bits, given in
// its steps as well: a caller that hashes many names sharing a beginning
// (the benchmark's board maker does) hashes the beginning once.
constexpr uint32_t kNameHashStart = 2166136261u;
constexpr uint32_t NameHashStep(uint32_t hash, uint8_t byte) {
  return (hash ^ byte) * 16777619u;
}
constexpr uint16_t NameHashBucket(uint32_t hash) {
  return static_cast<uint16_t>(hash ^ (hash >> 16));
}
uint16_t NameBucket(std::string_view name);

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
