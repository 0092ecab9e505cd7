// Where each value of a USERLOG.BBS record lives: one definition of every
// offset and size, shared by the record builder and by the pointer writes
// of the append and update operations.  A record is 512 bytes without any
// alignment; multi-byte numbers are stored least significant byte first.
#ifndef QUELDRAN_CONVERT_RECORD_LAYOUT_H_
#define QUELDRAN_CONVERT_RECORD_LAYOUT_H_

#include <cstdint>

#include "convert/records.h"

namespace queldran {

// The user name (upper case), a NUL, text_61, a NUL, then blanks.  The two
// texts and the first NUL are cut to 49 bytes together, so the closing NUL
// is at byte 49 at the latest.
constexpr uint16_t kNameAreaOffset = 0;
constexpr uint16_t kNameAreaSize = 50;
constexpr uint16_t kNameTextLimit = 49;

constexpr uint16_t kText91Offset = 50;
constexpr uint16_t kText91Size = 8;
constexpr uint16_t kPrivOffset = 58;
constexpr uint16_t kA1FlagsOffset = 59;
constexpr uint16_t kA2FlagsOffset = 60;
constexpr uint16_t kTermNullsOffset = 61;
constexpr uint16_t kBits62Offset = 62;
constexpr uint16_t kTWidthOffset = 63;
// text_128 is split: characters 1-3 here, 4-6 at kText128TailOffset.
constexpr uint16_t kText128HeadOffset = 64;
constexpr uint16_t kText128HeadSize = 3;
constexpr uint16_t kLogonsOffset = 67;
constexpr uint16_t kExpertLvlOffset = 69;
constexpr uint16_t kLMsgReadOffset = 70;
constexpr uint16_t kBits72Offset = 72;
constexpr uint16_t kTimeLimitOffset = 73;
// Ten PackedDateTime entries, entry k at kStampsOffset + kStampSize * k.
constexpr uint16_t kStampsOffset = 74;
constexpr uint16_t kStampSize = 5;
constexpr uint16_t kStampCount = 10;
// text_275 is split three ways: characters 1-4, 5-7 and 8.
constexpr uint16_t kText275HeadOffset = 124;
constexpr uint16_t kText275HeadSize = 4;
constexpr uint16_t kA3FlagsOffset = 128;
constexpr uint16_t kA4FlagsOffset = 129;
constexpr uint16_t kText128TailOffset = 130;
constexpr uint16_t kText128TailSize = 3;
// First pointer field (u16): written only by append and update.
constexpr uint16_t kPtr133Offset = 133;
constexpr uint16_t kNum304Offset = 135;
constexpr uint16_t kNum314Offset = 139;
constexpr uint16_t kNum324Offset = 143;
constexpr uint16_t kCallLimitOffset = 147;
constexpr uint16_t kCallTodayOffset = 148;
constexpr uint16_t kMinsLimitOffset = 149;
constexpr uint16_t kMinsTodayOffset = 151;
constexpr uint16_t kBc0LHrsOffset = 153;
constexpr uint16_t kBc0LMinsOffset = 155;
constexpr uint16_t kLotHrsOffset = 156;
constexpr uint16_t kLotMinsOffset = 158;
constexpr uint16_t kText275MidOffset = 159;
constexpr uint16_t kText275MidSize = 3;
constexpr uint16_t kBc0RHrsOffset = 162;
constexpr uint16_t kBc0RMinsOffset = 164;
constexpr uint16_t kNum371Offset = 165;
constexpr uint16_t kPagelenOffset = 169;
// Up to 63 characters, then NULs: there is always a terminator.
constexpr uint16_t kText384Offset = 170;
constexpr uint16_t kText384Size = 64;
constexpr uint16_t kNetCreditOffset = 234;
constexpr uint16_t kNetDebitOffset = 236;
constexpr uint16_t kBits238Offset = 238;
constexpr uint16_t kUpProtoOffset = 239;
constexpr uint16_t kDownProtoOffset = 240;
constexpr uint16_t kText275LastOffset = 241;
constexpr uint16_t kBits242Offset = 242;
constexpr uint16_t kDate468Offset = 243;
constexpr uint16_t kBits246Offset = 246;
constexpr uint16_t kChar478Offset = 247;
// Second (u16) and third (u32) pointer fields: append and update only.
constexpr uint16_t kAgedCubbyOffset = 250;
constexpr uint16_t kUlPtrOffset = 252;
// addr1..addr7, each ended by a NUL, then NULs to the end of the area.
constexpr uint16_t kAddressAreaOffset = 256;
constexpr uint16_t kAddressAreaSize = 128;
constexpr uint16_t kAddressLineCount = 7;
// The address text may grow to 121 characters with addr1 and one more
// with each further line, so every line keeps the NUL that ends it.
constexpr uint16_t kAddressFirstLimit = 121;
// bc1_l, bc1_c, ... bc9_c: group g has its u16 hours at
// kBcGroupsOffset + kBcGroupStep * g and its minutes byte two bytes on.
constexpr uint16_t kBcGroupsOffset = 386;
constexpr uint16_t kBcGroupStep = 3;
constexpr uint16_t kBcGroupCount = 18;
constexpr uint16_t kBcMinutesDelta = 2;
constexpr uint16_t kDate830Offset = 440;

constexpr uint16_t kPackedDateSize = 3;

// Bits of the bit-set bytes.  Bits no flag rules are 0 after every build.
constexpr uint8_t kBits62Flag121 = 0x01;
constexpr uint8_t kBits62Flag122 = 0x02;
constexpr uint8_t kBits62Flag123 = 0x08;
constexpr uint8_t kBits62Flag124 = 0x40;
// bits_72: bit k is flag_145 + k (k = 0..6), bit 7 stays 0.
constexpr uint16_t kBits72FlagCount = 7;
constexpr uint8_t kBits238Flag458 = 0x80;
constexpr uint8_t kBits238Flag459 = 0x40;
constexpr uint8_t kBits242Flag467 = 0x80;
constexpr uint8_t kBits242MepPoint = 0x10;
constexpr uint8_t kBits242MepFseScale = 32;
constexpr uint8_t kBits246Flag476 = 0x01;
constexpr uint8_t kBits246Flag477 = 0x02;

// The protocol numbers the host knows; anything above is stored as 0.
constexpr uint8_t kMaxProtocol = 11;

// An inclusive byte range of a record.
struct RecordRange {
  uint16_t first;
  uint16_t last;
};

// Bytes no build and no pointer write ever touches: an update keeps the
// user's values there.
constexpr RecordRange kNeverWritten[] = {{248, 249}, {384, 385}, {443, 511}};

// The three pointer fields, which only append and update write.
constexpr RecordRange kPointerFields[] = {
    {kPtr133Offset, kPtr133Offset + 1},
    {kAgedCubbyOffset, kAgedCubbyOffset + 1},
    {kUlPtrOffset, kUlPtrOffset + 3}};

// Readers for the little-endian numbers.  Bytes beyond the end of the
// record read as 0, so a stray position never reads outside the buffer.
inline uint8_t GetByte(const UserlogRecord& record, int position) {
  return position >= 0 && position < kUserlogRecordLength ? record[position]
                                                          : 0;
}

inline uint16_t GetWord(const UserlogRecord& record, uint16_t position) {
  return static_cast<uint16_t>(GetByte(record, position) |
                               GetByte(record, position + 1) << 8);
}

inline int32_t GetLong(const UserlogRecord& record, uint16_t position) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = value << 8 | GetByte(record, position + i);
  }
  return static_cast<int32_t>(value);
}

}  // namespace queldran

#endif  // QUELDRAN_CONVERT_RECORD_LAYOUT_H_
