// Whole records: one ImportRecord built over a zero record and over a
// record of random bytes, against bytes laid out by hand.
#include "convert/record_builder.h"

#include <random>
#include <string>

#include "convert/record_layout.h"
#include "convert_fixture.h"

namespace queldran::testing {
namespace {

void Sample(ImportRecord& in) {
  in.USER_NAME = "john Smith";
  in.text_61 = "Room 4";
  in.text_91 = "ABCDEFGH";
  in.priv = 42;
  in.a1_flags = "x.-x.-x-";
  in.a2_flags = "--------";
  in.a3_flags = "xxxxxxxx";
  in.a4_flags = "........";
  in.term_nulls = 5;
  in.flag_121 = 1, in.flag_122 = 0, in.flag_123 = 1, in.flag_124 = 1;
  in.t_width = 80;
  in.text_128 = "abcdef";
  in.logons = 4660;
  in.expert_lvl = 2;
  in.l_msg_read = 48879;
  const uint8_t f145[7] = {1, 0, 0, 1, 0, 1, 1};
  for (int k = 0; k < 7; ++k) in.flag_145[k] = f145[k];
  in.time_limit = 60;
  for (int k = 0; k < 10; ++k) {
    in.stamps[k] = {uint8_t(k + 1), uint8_t(10 + k), uint8_t(90 + k),
                    uint8_t(k), uint8_t(50 + k)};
  }
  in.text_275 = "QRSTUVWX";
  in.ptr_133 = 0x7777;  // the builder leaves the pointer fields alone
  in.num_304 = 0x01020304;
  in.num_314 = -1;
  in.num_324 = -2;
  in.call_limit = 10, in.call_today = 3;
  in.mins_limit = 1440, in.mins_today = 90;
  in.bc0_l_hrs = 258, in.bc0_l_mins = 99;
  in.lot_hrs = 772, in.lot_mins = 59;
  in.bc0_r_hrs = 1286, in.bc0_r_mins = 7;
  in.num_371 = 100000;
  in.pagelen = 24;
  in.text_384 = "Hello world   ";
  in.net_credit = 51966, in.net_debit = 255;
  in.flag_458 = 1, in.flag_459 = 0;
  in.up_proto = 11, in.down_proto = 12;
  in.flag_467 = 1, in.mep_fse = 2, in.mep_point = 1, in.mep_style = 2;
  in.date_468 = {12, 31, 99};
  in.flag_476 = 0, in.flag_477 = 1;
  in.char_478 = 'Z';
  in.aged_cubby = 0x6666;
  in.ul_ptr = 0x55555555;
  const char* const addr[7] = {"12 Main St", "Springfield", "", "IL 62704",
                               "", "", ""};
  for (int k = 0; k < 7; ++k) in.addr[k] = addr[k];
  for (int g = 0; g < 18; ++g) {
    in.bc[g] = {uint16_t(0x0100 + g), uint8_t(g)};
  }
  in.date_830 = {1, 2, 3};
}

void Lay(std::string& r, int offset, const std::string& bytes) {
  r.replace(offset, bytes.size(), bytes);
}

// What Sample() must give, on a base whose A-flag bytes are a1 and a2
// before the build (a3 and a4 are set or cleared whole by Sample).
void LaySample(std::string& r, int a1, int a2) {
  Lay(r, 0, std::string("JOHN SMITH\0Room 4\0", 18) + std::string(32, ' '));
  Lay(r, 50, "ABCDEFGH");
  Lay(r, 58, Bytes({0x2A, a1, a2, 0x05, 0x49, 0x50}));
  Lay(r, 64, "abc");
  Lay(r, 67, Bytes({0x34, 0x12, 0x02, 0xEF, 0xBE, 0x69, 0x3C}));
  Lay(r, 74, Bytes({1,  10, 90, 0, 50, 2,  11, 91, 1, 51, 3,  12, 92,
                    2,  52, 4,  13, 93, 3, 53, 5,  14, 94, 4,  54, 6,
                    15, 95, 5,  55, 7,  16, 96, 6, 56, 8,  17, 97, 7,
                    57, 9,  18, 98, 8,  58, 10, 19, 99, 9, 59}));
  Lay(r, 124, "QRST");
  Lay(r, 128, Bytes({0xFF, 0x00}));
  Lay(r, 130, "def");
  Lay(r, 135, Bytes({0x04, 0x03, 0x02, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE,
                     0xFF, 0xFF, 0xFF}));
  Lay(r, 147, Bytes({10, 3, 0xA0, 0x05, 0x5A, 0x00, 0x02, 0x01, 99, 0x04,
                     0x03, 59}));
  Lay(r, 159, "UVW");
  Lay(r, 162, Bytes({0x06, 0x05, 7, 0xA0, 0x86, 0x01, 0x00, 23}));
  Lay(r, 170, "Hello world" + std::string(53, '\0'));
  Lay(r, 234, Bytes({0xFE, 0xCA, 0xFF, 0x00, 0x80, 0x0B, 0x00, 'X', 0xD2, 12,
                     31, 99, 0x02, 'Z'}));
  Lay(r, 256, std::string("12 Main St\0Springfield\0\0IL 62704", 32) +
                  std::string(96, '\0'));
  Lay(r, 386, Bytes({0,  1, 0,  1,  1, 1,  2,  1, 2,  3,  1, 3,  4,  1,
                     4,  5, 1,  5,  6, 1,  6,  7, 1,  7,  8, 1,  8,  9,
                     1,  9, 10, 1,  10, 11, 1, 11, 12, 1, 12, 13, 1, 13,
                     14, 1, 14, 15, 1, 15, 16, 1, 16, 17, 1, 17}));
  Lay(r, 440, Bytes({1, 2, 3}));
}

// The offsets where the record differs from `want`, for a readable failure.
std::string Differences(const UserlogRecord& got, const std::string& want) {
  std::string out;
  for (int i = 0; i < 512; ++i) {
    if (got[i] != static_cast<uint8_t>(want[i])) {
      out += " @" + std::to_string(i) + ": " + std::to_string(got[i]) +
             " not " + std::to_string(static_cast<uint8_t>(want[i]));
    }
  }
  return out;
}

class RecordBuilderTest : public ConvertTest {};

TEST_F(RecordBuilderTest, WholeRecordOverZeros) {
  Sample(importRecord);
  userlogRecord.fill(0);
  BuildUserlogRecord(importRecord, userlogRecord, warn);
  std::string want(512, '\0');
  LaySample(want, 0x92, 0x00);
  EXPECT_EQ(Differences(userlogRecord, want), "");
  EXPECT_EQ(importRecord.pagelen, 23);  // lowered in place
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(RecordBuilderTest, WholeRecordOverAnExistingUser) {
  std::mt19937 random(1995);
  std::string base(512, '\0');
  for (char& c : base) c = static_cast<char>(random() & 0xFF);
  base[59] = '\xFF';
  base[60] = '\x3C';
  for (int i = 0; i < 512; ++i) userlogRecord[i] = uint8_t(base[i]);
  Sample(importRecord);
  BuildUserlogRecord(importRecord, userlogRecord, warn);
  // Pointer fields (133-134, 250-255) and the bytes never written
  // (248-249, 384-385, 443-511) keep the user's values.
  std::string want = base;
  LaySample(want, 0xB7, 0x3C);
  EXPECT_EQ(Differences(userlogRecord, want), "");
}

// An empty import over a record of 0xFF bytes: what no value rules is
// cleared, what is never written stays.
TEST_F(RecordBuilderTest, EmptyImportOverOnes) {
  userlogRecord.fill(0xFF);
  for (Pstr<8>* f : {&importRecord.a1_flags, &importRecord.a2_flags,
                     &importRecord.a3_flags, &importRecord.a4_flags}) {
    *f = "--------";
  }
  BuildUserlogRecord(importRecord, userlogRecord, warn);
  const UserlogRecord& r = userlogRecord;
  for (int at : {62, 72, 238, 242, 246}) EXPECT_EQ(r[at], 0) << at;
  for (int at : {59, 60, 128, 129}) EXPECT_EQ(r[at], 0xFF) << at;
  for (const RecordRange& kept : kNeverWritten) {
    for (int i = kept.first; i <= kept.last; ++i) EXPECT_EQ(r[i], 0xFF) << i;
  }
  for (const RecordRange& kept : kPointerFields) {
    for (int i = kept.first; i <= kept.last; ++i) EXPECT_EQ(r[i], 0xFF) << i;
  }
  // Empty texts: name area two NULs and blanks, text_384 and the address
  // area all NULs, the split texts blanks.
  EXPECT_EQ(Bytes({r[0], r[1], r[2], r[49]}), Bytes({0, 0, ' ', ' '}));
  for (int i = 170; i < 234; ++i) EXPECT_EQ(r[i], 0) << i;
  for (int i = 256; i < 384; ++i) EXPECT_EQ(r[i], 0) << i;
  for (int at : {64, 66, 124, 127, 130, 132, 159, 161, 241}) {
    EXPECT_EQ(r[at], ' ') << at;
  }
}

}  // namespace
}  // namespace queldran::testing
