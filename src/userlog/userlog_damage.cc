/*
 * Counts all-zero records and a cut-off tail in bytes that arrive in pieces; the state of an
 * unfinished record carries over between Add calls, so pieces may split records anywhere.
 */
#include "userlog/userlog_damage.h"

#include <algorithm>

#include "convert/records.h"

namespace queldran {

namespace {

constexpr uint32_t kRecordBytes = kUserlogRecordLength;

}  // namespace

void UserlogDamageScan::Add(std::string_view bytes) {
  while (!bytes.empty()) {
    const size_t take =
        std::min<size_t>(bytes.size(), kRecordBytes - inRecord_);
    // Once a nonzero byte is seen, the record's remaining bytes are only counted.
    if (recordAllZero_) {
      recordAllZero_ = std::all_of(bytes.begin(), bytes.begin() + take,
                                   [](char c) { return c == '\0'; });
    }
    inRecord_ += static_cast<uint32_t>(take);
    found_.size += take;
    bytes.remove_prefix(take);
    if (inRecord_ < kRecordBytes) break;
    if (recordAllZero_) {
      if (found_.zeroRecords == 0) {
        // The size already includes this record, hence the minus one: at 1024 bytes, record 1 has
        // just ended.
        found_.firstZeroRecord =
            static_cast<uint32_t>(found_.size / kRecordBytes - 1);
      }
      ++found_.zeroRecords;
    }
    inRecord_ = 0;
    recordAllZero_ = true;
  }
}

UserlogDamage UserlogDamageScan::Result() const {
  UserlogDamage result = found_;
  // An all-zero tail counts only here, not in zeroRecords.
  result.partialBytes = inRecord_;
  return result;
}

UserlogDamage FindUserlogDamage(std::string_view bytes) {
  UserlogDamageScan scan;
  scan.Add(bytes);
  return scan.Result();
}

}  // namespace queldran
