// A user file's damage: records of nothing but NUL bytes and a cut-off
// tail, the same whether the file comes whole or in pieces.
#include "userlog/userlog_damage.h"

#include <gtest/gtest.h>

#include <string>

namespace queldran::testing {
namespace {

std::string User(char fill) { return std::string(512, fill); }
// The count-and-character form is needed here: a plain "\0" literal would be taken as an empty C
// string.
const std::string kZero(512, '\0');

TEST(UserlogDamageTest, FindsZeroRecordsAndACutOffTail) {
  std::string almostZero = kZero;
  // Only the last byte differs from zero, so a check that stopped before byte 511 would wrongly
  // count this as a zero record.
  almostZero[511] = 'x';
  const struct {
    const char* what;
    std::string bytes;
    bool damaged;
    // partial is the size modulo 512: 512 + 188 bytes give 188. firstZero counts records from 0,
    // and is only a filler where zeros is 0.
    uint32_t partial, zeros, firstZero;
  } cases[] = {
      {"empty", "", false, 0, 0, 0},
      {"whole", User('a') + User('b') + User('c'), false, 0, 0, 0},
      {"one NUL byte short of a zero record", User('a') + almostZero, false,
       0, 0, 0},
      {"a zero record in the middle", User('a') + kZero + User('c'), true, 0,
       1, 1},
      {"trailing zero records", User('a') + User('b') + kZero + kZero, true,
       0, 2, 2},
      {"the sysop's record zero", kZero + User('b'), true, 0, 1, 0},
      {"cut off", User('a') + std::string(188, 'b'), true, 188, 0, 0},
      {"a zero tail is only cut off", User('a') + std::string(100, '\0'),
       true, 100, 0, 0},
      {"both", User('a') + kZero + User('c') + kZero + "x", true, 1, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const UserlogDamage d = FindUserlogDamage(c.bytes);
    EXPECT_EQ(d.size, c.bytes.size());
    EXPECT_EQ(d.Damaged(), c.damaged);
    EXPECT_EQ(d.partialBytes, c.partial);
    EXPECT_EQ(d.zeroRecords, c.zeros);
    if (c.zeros > 0) {
      EXPECT_EQ(d.firstZeroRecord, c.firstZero);
    }
    // In pieces that cross the records' borders anywhere.
    for (size_t piece : {1u, 7u, 511u, 513u, 4096u}) {
      UserlogDamageScan scan;
      for (size_t at = 0; at < c.bytes.size(); at += piece) {
        // substr cuts the last piece at the end of the bytes. With pieces of 511 the second one
        // starts with the last byte of record 0, so the scan must carry its state from one Add to
        // the next. 4096 takes even the longest case, 2049 bytes, in one call.
        scan.Add(std::string_view(c.bytes).substr(at, piece));
      }
      // The empty case gets here without a single Add.
      const UserlogDamage p = scan.Result();
      EXPECT_EQ(p.size, d.size) << piece;
      EXPECT_EQ(p.partialBytes, d.partialBytes) << piece;
      EXPECT_EQ(p.zeroRecords, d.zeroRecords) << piece;
      EXPECT_EQ(p.firstZeroRecord, d.firstZeroRecord) << piece;
    }
  }
}

}  // namespace
}  // namespace queldran::testing
