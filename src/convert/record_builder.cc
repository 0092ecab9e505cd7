// BuildUserlogRecord: the ImportRecord laid over the record buffer.  On an
// update the buffer holds the user's record, so every byte not written
// here keeps the user's value and the A-flags merge with the user's flags.
#include "convert/record_builder.h"

#include <cstring>

#include "convert/field_decode.h"
#include "convert/record_layout.h"
#include "driver/run_state.h"
#include "report/message_log.h"
#include "text/text_helpers.h"

namespace queldran {

namespace {

constexpr uint8_t kTruncatedLevel = 2;

void PutByte(UserlogRecord& record, int position, uint8_t value) {
  if (position >= 0 && position < kUserlogRecordLength) {
    record[position] = value;
  }
}

// Characters `from`..`from + count - 1` (from 0) of a text; fewer, or
// none, when the text is shorter.
std::string_view Part(std::string_view text, size_t from, size_t count) {
  return from < text.size() ? text.substr(from, count) : std::string_view();
}

void PutPackedDate(UserlogRecord& record, uint16_t position,
                   const PackedDate& d) {
  const uint8_t bytes[kPackedDateSize] = {d.month, d.day, d.year};
  PutText(record, position, kPackedDateSize,
          std::string_view(reinterpret_cast<const char*>(bytes), 3));
}

void PutStamp(UserlogRecord& record, uint16_t position,
              const PackedDateTime& d) {
  const uint8_t bytes[kStampSize] = {d.month, d.day, d.year, d.hour,
                                     d.minute};
  PutText(record, position, kStampSize,
          std::string_view(reinterpret_cast<const char*>(bytes), 5));
}

// The user name, a NUL and text_61, cut to 49, then the closing NUL.
void PutNameArea(RunState& rs) {
  const ImportRecord& in = rs.importRecord;
  Text name = UpperCaseText(in.USER_NAME);
  name += '\0';
  name += in.text_61;
  name = LeftPart(kNameTextLimit, name);
  name += '\0';
  PutText(rs.userlogRecord, kNameAreaOffset, kNameAreaSize, name);
}

// Seven lines, each ended by a NUL.  The limit grows by one per line, so
// a cut never eats the NUL that ends the line before: lines that no
// longer fit are shortened or left empty, and the last byte is a NUL.
void PutAddressArea(RunState& rs) {
  const ImportRecord& in = rs.importRecord;
  bool truncated = false;
  Text address = in.addr[0];
  if (address.Length() > kAddressFirstLimit) {
    address = LeftPart(kAddressFirstLimit, address);
    truncated = true;
  }
  for (int k = 1; k < kAddressLineCount; ++k) {
    address += '\0';
    address += in.addr[k];
    uint8_t limit = static_cast<uint8_t>(kAddressFirstLimit + k);
    if (address.Length() > limit) {
      address = LeftPart(limit, address);
      truncated = true;
    }
  }
  if (truncated) {
    Text t = "Warning: user # ";
    t += IntToText(rs.counters.dbfRecordNo);
    t += ": \"addr1\" etc strings truncated";
    StatusMessage(rs.Log(), kTruncatedLevel, t);
  }
  PutText(rs.userlogRecord, kAddressAreaOffset, kAddressAreaSize,
          PadToWidth(address, kAddressAreaSize, '\0'));
}

}  // namespace

void PutText(UserlogRecord& record, uint16_t position, uint16_t count,
             std::string_view text) {
  if (position >= kUserlogRecordLength) return;
  const size_t room = kUserlogRecordLength - position;
  const size_t n = count < room ? count : room;
  const size_t copied = text.size() < n ? text.size() : n;
  if (copied != 0) std::memcpy(record.data() + position, text.data(), copied);
  std::memset(record.data() + position + copied, ' ', n - copied);
}

void PutWord(UserlogRecord& record, uint16_t position, uint16_t value) {
  PutByte(record, position, static_cast<uint8_t>(value));
  PutByte(record, position + 1, static_cast<uint8_t>(value >> 8));
}

void PutLong(UserlogRecord& record, uint16_t position, int32_t value) {
  uint32_t bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) {
    PutByte(record, position + i, static_cast<uint8_t>(bits >> (8 * i)));
  }
}

void BuildUserlogRecord(RunState& rs) {
  ImportRecord& in = rs.importRecord;
  UserlogRecord& r = rs.userlogRecord;

  PutNameArea(rs);
  PutText(r, kText91Offset, kText91Size, in.text_91);
  r[kPrivOffset] = in.priv;
  // The A-flags merge with the user's flags: "-" leaves a flag as it was.
  r[kA1FlagsOffset] = MergeAFlags(rs, in.a1_flags, r[kA1FlagsOffset], '1');
  r[kA2FlagsOffset] = MergeAFlags(rs, in.a2_flags, r[kA2FlagsOffset], '2');
  r[kA3FlagsOffset] = MergeAFlags(rs, in.a3_flags, r[kA3FlagsOffset], '3');
  r[kA4FlagsOffset] = MergeAFlags(rs, in.a4_flags, r[kA4FlagsOffset], '4');
  r[kTermNullsOffset] = in.term_nulls;
  // The bit sets are built from 0: bits no flag rules are cleared.
  r[kBits62Offset] = static_cast<uint8_t>(
      (in.flag_121 ? kBits62Flag121 : 0) | (in.flag_122 ? kBits62Flag122 : 0) |
      (in.flag_123 ? kBits62Flag123 : 0) | (in.flag_124 ? kBits62Flag124 : 0));
  r[kTWidthOffset] = in.t_width;
  PutText(r, kText128HeadOffset, kText128HeadSize, Part(in.text_128, 0, 3));
  PutText(r, kText128TailOffset, kText128TailSize, Part(in.text_128, 3, 3));
  PutWord(r, kLogonsOffset, in.logons);
  r[kExpertLvlOffset] = in.expert_lvl;
  PutWord(r, kLMsgReadOffset, in.l_msg_read);
  uint8_t bits72 = 0;
  for (int k = 0; k < kBits72FlagCount; ++k) {
    if (in.flag_145[k]) bits72 = static_cast<uint8_t>(bits72 | 1 << k);
  }
  r[kBits72Offset] = bits72;
  r[kTimeLimitOffset] = in.time_limit;
  for (int k = 0; k < kStampCount; ++k) {
    PutStamp(r, static_cast<uint16_t>(kStampsOffset + kStampSize * k),
             in.stamps[k]);
  }
  PutText(r, kText275HeadOffset, kText275HeadSize, Part(in.text_275, 0, 4));
  PutText(r, kText275MidOffset, kText275MidSize, Part(in.text_275, 4, 3));
  PutText(r, kText275LastOffset, 1, Part(in.text_275, 7, 1));
  PutLong(r, kNum304Offset, in.num_304);
  PutLong(r, kNum314Offset, in.num_314);
  PutLong(r, kNum324Offset, in.num_324);
  r[kCallLimitOffset] = in.call_limit;
  r[kCallTodayOffset] = in.call_today;
  PutWord(r, kMinsLimitOffset, in.mins_limit);
  PutWord(r, kMinsTodayOffset, in.mins_today);
  PutWord(r, kBc0LHrsOffset, in.bc0_l_hrs);
  r[kBc0LMinsOffset] = in.bc0_l_mins;
  PutWord(r, kLotHrsOffset, in.lot_hrs);
  r[kLotMinsOffset] = in.lot_mins;
  PutWord(r, kBc0RHrsOffset, in.bc0_r_hrs);
  r[kBc0RMinsOffset] = in.bc0_r_mins;
  PutLong(r, kNum371Offset, in.num_371);
  // Lowered in the ImportRecord itself; the next decode overwrites it.
  if (in.pagelen > 10) --in.pagelen;
  r[kPagelenOffset] = in.pagelen;
  // At most 63 characters, so the field always keeps a NUL terminator.
  Text text384 = LeftPart(kText384Size - 1, TrimChar('R', ' ', in.text_384));
  PutText(r, kText384Offset, kText384Size,
          PadToWidth(text384, kText384Size, '\0'));
  PutWord(r, kNetCreditOffset, in.net_credit);
  PutWord(r, kNetDebitOffset, in.net_debit);
  r[kBits238Offset] = static_cast<uint8_t>(
      (in.flag_458 ? kBits238Flag458 : 0) | (in.flag_459 ? kBits238Flag459 : 0));
  // A protocol number above 11 (a negative dBase value among them) is
  // stored as 0.
  r[kUpProtoOffset] = in.up_proto <= kMaxProtocol ? in.up_proto : 0;
  r[kDownProtoOffset] = in.down_proto <= kMaxProtocol ? in.down_proto : 0;
  uint8_t bits242 = static_cast<uint8_t>((in.flag_467 ? kBits242Flag467 : 0) +
                                         in.mep_fse * kBits242MepFseScale);
  bits242 = static_cast<uint8_t>(in.mep_point != 0 ? bits242 | kBits242MepPoint
                                                   : bits242 & ~kBits242MepPoint);
  bits242 = static_cast<uint8_t>(bits242 + in.mep_style);
  r[kBits242Offset] = bits242;
  PutPackedDate(r, kDate468Offset, in.date_468);
  r[kBits246Offset] = static_cast<uint8_t>(
      (in.flag_476 ? kBits246Flag476 : 0) | (in.flag_477 ? kBits246Flag477 : 0));
  r[kChar478Offset] = in.char_478;
  PutAddressArea(rs);
  for (int g = 0; g < kBcGroupCount; ++g) {
    uint16_t at = static_cast<uint16_t>(kBcGroupsOffset + kBcGroupStep * g);
    PutWord(r, at, in.bc[g].hrs);
    r[at + kBcMinutesDelta] = in.bc[g].mins;
  }
  PutPackedDate(r, kDate830Offset, in.date_830);
}

}  // namespace queldran
