// What a power cut can leave in USERLOG.BBS.
//
// Appended records reach the disk in whole pages, but not necessarily in
// the order they were written: when the power fails before the run's
// closing sync, a later page may be on the disk while an earlier one is
// not, and the file system then reads the missing page back as NUL bytes.
// No record is ever all NUL bytes: the host's records hold their user's
// name, and the record builder writes a name and blank-filled texts into
// every record it makes, so a record of nothing but zeros marks a hole.
// A file that ends part way through a record is damaged as well: no
// record can be appended to it, and its tail is no user.
//
// The scan reads the file front to back in pieces of any size, so a caller
// never has to hold a large file whole to look at it.
#ifndef QUELDRAN_USERLOG_USERLOG_DAMAGE_H_
#define QUELDRAN_USERLOG_USERLOG_DAMAGE_H_

#include <cstdint>
#include <string_view>

namespace queldran {

struct UserlogDamage {
  uint64_t size = 0;            // bytes seen
  uint32_t partialBytes = 0;    // size % record length: a cut-off tail
  uint32_t zeroRecords = 0;     // whole records of nothing but NUL bytes
  uint32_t firstZeroRecord = 0;  // the lowest of them (when there is one)

  bool Damaged() const { return partialBytes != 0 || zeroRecords != 0; }
};

class UserlogDamageScan {
 public:
  // The next bytes of the file, in order.
  void Add(std::string_view bytes);
  UserlogDamage Result() const;

 private:
  UserlogDamage found_;
  uint32_t inRecord_ = 0;      // bytes of the current record seen so far
  bool recordAllZero_ = true;  // ... and whether each was NUL
};

// The scan over bytes already at hand.
UserlogDamage FindUserlogDamage(std::string_view bytes);

}  // namespace queldran

#endif  // QUELDRAN_USERLOG_USERLOG_DAMAGE_H_
