// The edge cases of the builder, one value kind at a time.
#include <string>
#include <vector>

#include "convert/record_builder.h"
#include "convert/record_layout.h"
#include "convert_fixture.h"

namespace queldran::testing {
namespace {

using Strings = std::vector<std::string>;

// Builds a user record from one import record at a time and checks the bytes that a single kind of
// value ends up in. The fixture starts each test from a zero record and flags of dashes; a test
// then sets the import fields it is about, calls BuildUserlogRecord and compares bytes at fixed
// offsets. Tests that loop over cases build again over the same record. Span copies by length, so
// NULs inside a stretch count in the comparison. The last test leaves the builder out and
// exercises the Put and Get functions on a record of its own.
std::string Span(const UserlogRecord& r, int from, int count) {
  return std::string(reinterpret_cast<const char*>(r.data()) + from, count);
}

class BuilderCaseTest : public ConvertTest {
 protected:
  // A fresh user: zero record, A-flags that change nothing.
  void SetUp() override {
    // GoogleTest calls just the most derived SetUp, so the base fixture's has to be run by hand,
    // and first, so that nothing it prepares replaces the values set below.
    ConvertTest::SetUp();
    userlogRecord.fill(0);
    for (Pstr<8>* f : {&in.a1_flags, &in.a2_flags, &in.a3_flags,
                       &in.a4_flags}) {
      *f = "--------";
    }
  }
  ImportRecord& in = importRecord;
  const UserlogRecord& r = userlogRecord;
};

TEST_F(BuilderCaseTest, NameArea) {
  struct Case {
    std::string name, text61, want;
  };
  const std::string name30 = "abcdefghijklmnopqrstuvwxyz0123";
  const std::string text30 = "The quick brown fox jumps over";
  // Thirty name characters and two NULs leave 50 - 32 = 18 bytes, so the second text is cut to
  // "The quick brown fo". Shorter pairs are filled with blanks after the second NUL: "anne" gives
  // 4 + 2 + 44. Letters a to z are raised, while byte 0x94 stays as it is.
  const Case cases[] = {
      {name30, text30,
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123" + std::string(1, '\0') +
           "The quick brown fo" + std::string(1, '\0')},
      {"anne", "", "ANNE" + std::string(2, '\0') + std::string(44, ' ')},
      {"john smith", "x",
       "JOHN SMITH" + std::string(1, '\0') + "x" + std::string(1, '\0') +
           std::string(37, ' ')},
      {"j\x94rg o'neil-z", "",
       "J\x94RG O'NEIL-Z" + std::string(2, '\0') + std::string(35, ' ')},
  };
  for (const Case& k : cases) {
    in.USER_NAME = k.name;
    in.text_61 = k.text61;
    BuildUserlogRecord(importRecord, userlogRecord, warn);
    EXPECT_EQ(Span(r, 0, 50), k.want) << k.name;
  }
}

TEST_F(BuilderCaseTest, AddressArea) {
  struct Case {
    std::string line;  // all seven lines
    std::string want;  // the 128 bytes from 256
    bool warned;
  };
  const std::string l30 = "123456789012345678901234567890";
  const std::string l10 = "abcdefghij";
  const std::string nul(1, '\0');
  const Case cases[] = {
      // Lines 1-4 whole, line 5 down to its first character, 6 and 7
      // empty; every line keeps its NUL.
      {l30,
       l30 + nul + l30 + nul + l30 + nul + l30 + nul + "1" + nul + nul + nul,
       true},
      {l10, l10 + nul + l10 + nul + l10 + nul + l10 + nul + l10 + nul + l10 +
                nul + l10 + std::string(52, '\0'),
       false},
      {"", std::string(128, '\0'), false},
  };
  // Warnings pile up over the three builds and are compared once after the loop, so the two cases
  // that fit must add none.
  for (const Case& k : cases) {
    for (auto& a : in.addr) a = k.line;
    BuildUserlogRecord(importRecord, userlogRecord, warn);
    EXPECT_EQ(Span(r, 256, 128), k.want) << k.line.size();
  }
  // One warning for the record, not one per line cut.
  EXPECT_EQ(Warnings(),
            Strings{"Warning: user # 7: \"addr1\" etc strings truncated"});
}

TEST_F(BuilderCaseTest, PagelenAboveTenIsLoweredByOne) {
  struct Case {
    uint8_t pagelen, stored;
  };
  for (Case k : {Case{0, 0}, Case{10, 10}, Case{11, 10}, Case{24, 23},
                 Case{255, 254}}) {
    // The builder lowers the import field itself along with the stored byte, so each round has to
    // set it again.
    in.pagelen = k.pagelen;
    BuildUserlogRecord(importRecord, userlogRecord, warn);
    EXPECT_EQ(r[169], k.stored) << int(k.pagelen);
    EXPECT_EQ(in.pagelen, k.stored);
  }
}

TEST_F(BuilderCaseTest, UnknownProtocolsAreStoredAsZero) {
  struct Case {
    uint8_t proto, stored;
  };
  // 11 is the highest number kept and 12 the first to become zero; both directions follow the same
  // rule.
  for (Case k : {Case{0, 0}, Case{11, 11}, Case{12, 0}, Case{255, 0}}) {
    in.up_proto = k.proto;
    in.down_proto = k.proto;
    BuildUserlogRecord(importRecord, userlogRecord, warn);
    EXPECT_EQ(Bytes({r[239], r[240]}), Bytes({k.stored, k.stored}))
        << int(k.proto);
  }
}

TEST_F(BuilderCaseTest, PackedByte242) {
  struct Case {
    uint8_t flag467, fse, point, style, want;
  };
  // The byte is the sum of flag * 0x80, fse * 0x20, 0x10 for a nonzero point, and style: 0x80 +
  // 0x40 + 0x10 + 0x02 = 0xD2. A point of 255 still adds a single 0x10. The last case tells a sum
  // from an OR: 0x80 + 0xFF = 0x17F keeps 0x7F, where an OR would give 0xFF.
  const Case cases[] = {
      {1, 2, 1, 2, 0xD2}, {0, 0, 0, 0, 0x00}, {0, 1, 0, 1, 0x21},
      {1, 0, 1, 0, 0x90}, {0, 0, 255, 0, 0x10},
      // Values from negative dBase numbers wrap within the byte.
      {0, 255, 0, 0, 0xE0}, {1, 0, 0, 255, 0x7F},
  };
  for (const Case& k : cases) {
    in.flag_467 = k.flag467;
    in.mep_fse = k.fse;
    in.mep_point = k.point;
    in.mep_style = k.style;
    BuildUserlogRecord(importRecord, userlogRecord, warn);
    EXPECT_EQ(r[242], k.want) << int(k.flag467) << ' ' << int(k.fse) << ' '
                              << int(k.point) << ' ' << int(k.style);
  }
}

TEST_F(BuilderCaseTest, Text384AlwaysEndsWithANul) {
  in.text_384 = std::string(64, 'q');
  BuildUserlogRecord(importRecord, userlogRecord, warn);
  EXPECT_EQ(Span(r, 170, 64), std::string(63, 'q') + std::string(1, '\0'));
  // Trailing blanks turn into NULs, but leading and doubled inner blanks are text and stay: 12
  // characters, then 52 NULs.
  in.text_384 = "  two  words" + std::string(51, ' ');
  BuildUserlogRecord(importRecord, userlogRecord, warn);
  EXPECT_EQ(Span(r, 170, 64), "  two  words" + std::string(52, '\0'));
}

TEST_F(BuilderCaseTest, DashFlagsKeepTheUsersFlags) {
  // Fresh user: nothing to keep.
  BuildUserlogRecord(importRecord, userlogRecord, warn);
  EXPECT_EQ(Bytes({r[59], r[60], r[128], r[129]}), Bytes({0, 0, 0, 0}));
  // Update: the user's flags as they were.
  userlogRecord[59] = 0xA5;
  userlogRecord[60] = 0x01;
  userlogRecord[128] = 0x80;
  userlogRecord[129] = 0xFF;
  BuildUserlogRecord(importRecord, userlogRecord, warn);
  EXPECT_EQ(Bytes({r[59], r[60], r[128], r[129]}),
            Bytes({0xA5, 0x01, 0x80, 0xFF}));
}

TEST_F(BuilderCaseTest, WarningsComeInStepOrder) {
  // A4 is set before A1 to show that the order of the warnings comes from the builder's steps, not
  // from the order of assignment.
  in.a4_flags = "-------?";
  in.a1_flags = "?-------";
  for (auto& a : in.addr) a = std::string(30, 'a');
  BuildUserlogRecord(importRecord, userlogRecord, warn);
  EXPECT_EQ(Warnings(),
            (Strings{"Warning: user # 7, strange A1 flag value: \"?-------\"",
                     "Warning: user # 7, strange A4 flag value: \"-------?\"",
                     "Warning: user # 7: \"addr1\" etc strings truncated"}));
}

TEST(PutAndGet, LittleEndianAndInsideTheRecord) {
  UserlogRecord r{};
  PutWord(r, 10, 0xBEEF);
  PutLong(r, 20, 0x01020304);
  PutLong(r, 30, -1);
  EXPECT_EQ(Span(r, 10, 2), Bytes({0xEF, 0xBE}));
  EXPECT_EQ(Span(r, 20, 4), Bytes({4, 3, 2, 1}));
  EXPECT_EQ(Span(r, 30, 4), Bytes({0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(GetWord(r, 10), 0xBEEF);
  EXPECT_EQ(GetLong(r, 20), 0x01020304);
  EXPECT_EQ(GetLong(r, 30), -1);
  // Short text is padded with blanks to its width and long text is cut, without a NUL: byte 47 is
  // still the zero from the start.
  PutText(r, 40, 5, "ab");
  PutText(r, 45, 2, "xyz");
  EXPECT_EQ(Span(r, 40, 8), "ab   xy" + std::string(1, '\0'));
  // Writes that would run off the end stop at byte 511.
  PutLong(r, 510, 0x01020304);
  // The blanks replace the two bytes that PutLong managed to write at 510 and 511, so the check
  // below sees four blanks from 508 on. The word at 65535 lies wholly outside and changes nothing.
  PutText(r, 508, 300, "");
  PutWord(r, 65535, 0xFFFF);
  EXPECT_EQ(Span(r, 506, 6), Bytes({0, 0, ' ', ' ', ' ', ' '}));
  r[510] = 0x34;
  r[511] = 0x12;
  EXPECT_EQ(GetWord(r, 510), 0x1234);
  // Bytes past the end read as zero: at 511 just the low byte 0x12 exists, and at 510 the upper
  // half of the long is missing.
  EXPECT_EQ(GetWord(r, 511), 0x0012);
  EXPECT_EQ(GetLong(r, 510), 0x1234);
}

}  // namespace
}  // namespace queldran::testing
