// The 125 fields of USERLOG.DBF, one row each: the dBase column (name,
// type, width), how the import reads its characters and with what limit,
// where the builder puts the value in the 512-byte user record, which
// ImportRecord value carries it between the two, and what the field guide
// says of it.  The table layout, the record decoder, the record builder,
// the tool's guide, dump and export and the fuzz targets all walk these
// rows, so a field is changed here once and everywhere at the same time.
#ifndef QUELDRAN_CONVERT_FIELD_TABLE_H_
#define QUELDRAN_CONVERT_FIELD_TABLE_H_

#include <array>
#include <cstdint>
#include <variant>

#include "convert/record_layout.h"
#include "convert/records.h"

namespace queldran {

// How the import reads a field's characters.
enum class FieldRead : uint8_t {
  kTrimmed,    // a text without its trailing blanks
  kAsStored,   // a text, every character it reads, blanks too
  kNumber,     // decimal or $hex, cut to the row's limit with a warning
  kFlag,       // T, t, Y or y is 1, anything else 0
  kDate,       // YYYYMMDD as month, day and two-digit year
  kStamp,      // YYYYMMDDhhmm: the date here and the time in the next row
  kStampTime,  // read with the date of the row before
  kCharCode,   // the code of the one character
};

// How the record builder stores the value.
enum class FieldStore : uint8_t {
  kNowhere,       // not stored: OLD_NAME only finds the user on update
  kPointer,       // a pointer field: append and update write it, not the
                  // builder (on update only with OVERWRITE_POINTERS)
  kNameArea,      // upper-cased, then a NUL and TEXT_61, cut to 49
  kNameAreaText,  // after the name in the name area (built with it)
  kText,          // its characters over the pieces in turn, then blanks
  kText384,       // trailing blanks dropped, NULs after: always ended
  kAFlags,        // merged into the user's flag byte
  kAddressLine,   // one line of the address area (built as a whole)
  kNumber,        // the low 1, 2 or 4 bytes (the piece's size), LSB first
  kPagelen,       // one byte, lowered by 1 above 10
  kProtocol,      // one byte; a number above kMaxProtocol is stored as 0
  kBit,           // bits of a bit-set byte, which is built from 0
  kBits242,       // a part of byte 242, which is built as a whole
  kPackedDate,    // month, day, year: the date of a date or a stamp
  kStampTime,     // hour, minute: the time of the stamp before
};

// One stretch of user-record bytes.
struct UserBytes {
  uint16_t offset = 0;
  uint16_t size = 0;
};

// The ImportRecord value that a row reads into and builds from.
using FieldValue =
    std::variant<Pstr<30>*, Pstr<8>*, Pstr<6>*, Pstr<64>*, uint8_t*,
                 uint16_t*, int32_t*, PackedDate*, PackedDateTime*>;
using FieldSlot = FieldValue (*)(ImportRecord&);

struct FieldRow {
  const char* name;  // the column, upper case
  char type;         // dBase III: C, N, L or D
  uint8_t width;
  uint8_t decimals;
  uint16_t position;  // first byte in the dBase record (1..837)
  uint8_t read_width; // characters the import reads, from position
  FieldRead read;
  // kNumber: the largest value taken (0: any 32-bit value) and the name
  // the warning gives it (none for the wide numbers without a limit).
  int32_t limit;
  const char* warn_name;
  FieldStore store;
  // The bytes the value fills, in the order its characters go there; for
  // kBit and kBits242 the bits of the first piece's byte.
  std::array<UserBytes, 3> pieces;
  uint8_t bits;
  FieldSlot slot;
  // The guide's import rule where it is more than the kind says (nullptr
  // for the plain ones), and what the host keeps there (nullptr: unknown).
  const char* rule;
  const char* use;
};

// The parts of a date (and of a stamp's time) and the largest value each
// takes; a larger one is cut with a warning.
constexpr uint8_t kMonthLimit = 12, kDayLimit = 31, kYearLimit = 99;
constexpr uint8_t kHourLimit = 23, kMinuteLimit = 59;
// Where the parts stand in YYYYMMDDhhmm, and their digits.
constexpr uint16_t kDateYearAt = 2, kDateMonthAt = 4, kDateDayAt = 6;
constexpr uint16_t kStampHourAt = 8, kStampMinuteAt = 10;
constexpr uint8_t kDatePartWidth = 2;

namespace field_table_rows {

template <auto Member>
FieldValue Value(ImportRecord& r) {
  return &(r.*Member);
}
template <auto Member, int K>
FieldValue Element(ImportRecord& r) {
  return &(r.*Member)[K];
}
template <int G>
FieldValue BcHours(ImportRecord& r) {
  return &r.bc[G].hrs;
}
template <int G>
FieldValue BcMinutes(ImportRecord& r) {
  return &r.bc[G].mins;
}

using R = ImportRecord;
using P = std::array<UserBytes, 3>;

constexpr P At(uint16_t offset, uint16_t size) { return {{{offset, size}}}; }

constexpr FieldRow Text(const char* name, uint8_t width, FieldRead read,
                        FieldStore store, P pieces, FieldSlot slot,
                        const char* rule, const char* use = nullptr) {
  return {name, 'C', width, 0, 0, width, read, 0, nullptr, store, pieces,
          0, slot, rule, use};
}

constexpr FieldRow Number(const char* name, uint8_t width, int32_t limit,
                          const char* warnName, FieldStore store, P pieces,
                          FieldSlot slot, const char* rule = nullptr,
                          const char* use = nullptr) {
  return {name, 'N', width, 0, 0, width, FieldRead::kNumber, limit, warnName,
          store, pieces, 0, slot, rule, use};
}

// A number that is one part of byte 242.
constexpr FieldRow Bits242(const char* name, int32_t limit,
                           const char* warnName, uint8_t bits, FieldSlot slot,
                           const char* rule = nullptr) {
  FieldRow row = Number(name, 1, limit, warnName, FieldStore::kBits242,
                        At(kBits242Offset, 1), slot, rule);
  row.bits = bits;
  return row;
}

constexpr FieldRow Flag(const char* name, uint16_t byte, uint8_t bits,
                        FieldSlot slot,
                        FieldStore store = FieldStore::kBit) {
  return {name, 'L', 1, 0, 0, 1, FieldRead::kFlag, 0, nullptr, store,
          At(byte, 1), bits, slot, nullptr, nullptr};
}

constexpr FieldRow Date(const char* name, uint16_t offset, FieldSlot slot) {
  return {name, 'D', 8, 0, 0, 8, FieldRead::kDate, 0, nullptr,
          FieldStore::kPackedDate, At(offset, kPackedDateSize), 0, slot,
          nullptr, nullptr};
}

// Stamp k: its date row reads all twelve characters of both rows.
template <int K>
constexpr FieldRow StampDate(const char* name) {
  return {name, 'D', 8, 0, 0, 12, FieldRead::kStamp, 0, nullptr,
          FieldStore::kPackedDate,
          At(kStampsOffset + kStampSize * K, kPackedDateSize), 0,
          &Element<&R::stamps, K>, nullptr, nullptr};
}
template <int K>
constexpr FieldRow StampTime(const char* name) {
  return {name, 'C', 4, 0, 0, 0, FieldRead::kStampTime, 0, nullptr,
          FieldStore::kStampTime,
          At(kStampsOffset + kStampSize * K + kPackedDateSize,
             kStampSize - kPackedDateSize),
          0, &Element<&R::stamps, K>, "hhmm", nullptr};
}

template <int K>
constexpr FieldRow AddressLine(const char* name) {
  return Text(name, 30, FieldRead::kTrimmed, FieldStore::kAddressLine,
              At(kAddressAreaOffset, kAddressAreaSize),
              &Element<&R::addr, K>,
              "30 characters; the 7 lines with their NULs cut to 128 bytes",
              "an address line");
}

// bc group g (bc1_l, bc1_c, bc2_l, ...): its hours and its minutes.
template <int G>
constexpr FieldRow BcHours(const char* name, const char* warnName) {
  return Number(name, 5, 65535, warnName, FieldStore::kNumber,
                At(kBcGroupsOffset + kBcGroupStep * G, 2), &BcHours<G>);
}
template <int G>
constexpr FieldRow BcMinutes(const char* name, const char* warnName) {
  return Number(name, 2, 59, warnName, FieldStore::kNumber,
                At(kBcGroupsOffset + kBcGroupStep * G + kBcMinutesDelta, 1),
                &BcMinutes<G>);
}

constexpr FieldRead kAs = FieldRead::kAsStored;
constexpr FieldRead kTrim = FieldRead::kTrimmed;
constexpr FieldStore kNum = FieldStore::kNumber;

constexpr std::array<FieldRow, 125> kRows = {{
    // The name area and the texts and A-flag groups of 8 characters.
    Text("OLD_NAME", 30, kTrim, FieldStore::kNowhere, P{},
         &Value<&R::OLD_NAME>, "30 characters, trailing blanks dropped",
         "the user's name now: an update finds the user by it"),
    Text("USER_NAME", 30, kTrim, FieldStore::kNameArea, At(0, 30),
         &Value<&R::USER_NAME>, "30 characters, stored upper-cased",
         "the user's name"),
    Text("TEXT_61", 30, kTrim, FieldStore::kNameAreaText,
         At(kNameAreaOffset, kNameAreaSize), &Value<&R::text_61>,
         "30 characters; name, NUL and text cut to 49"),
    Text("TEXT_91", 8, kAs, FieldStore::kText, At(kText91Offset, kText91Size),
         &Value<&R::text_91>, "8 characters as stored"),
    Number("PRIV", 3, 255, "priv", kNum, At(kPrivOffset, 1),
           &Value<&R::priv>),
    Text("A1_FLAGS", 8, kAs, FieldStore::kAFlags, At(kA1FlagsOffset, 1),
         &Value<&R::a1_flags>, nullptr),
    Text("A2_FLAGS", 8, kAs, FieldStore::kAFlags, At(kA2FlagsOffset, 1),
         &Value<&R::a2_flags>, nullptr),
    Number("TERM_NULLS", 3, 255, "term_nulls", kNum,
           At(kTermNullsOffset, 1), &Value<&R::term_nulls>),
    Flag("FLAG_121", kBits62Offset, kBits62Flag121, &Value<&R::flag_121>),
    Flag("FLAG_122", kBits62Offset, kBits62Flag122, &Value<&R::flag_122>),
    Flag("FLAG_123", kBits62Offset, kBits62Flag123, &Value<&R::flag_123>),
    Flag("FLAG_124", kBits62Offset, kBits62Flag124, &Value<&R::flag_124>),
    Number("T_WIDTH", 3, 255, "t_width", kNum, At(kTWidthOffset, 1),
           &Value<&R::t_width>),
    // Characters 1-3 and 4-6 stand apart in the user record.
    Text("TEXT_128", 6, kAs, FieldStore::kText,
         P{{{kText128HeadOffset, kText128HeadSize},
            {kText128TailOffset, kText128TailSize}}},
         &Value<&R::text_128>, "6 characters"),
    Number("LOGONS", 5, 65535, "logons", kNum, At(kLogonsOffset, 2),
           &Value<&R::logons>),
    Number("EXPERT_LVL", 1, 3, "expert_lvl", kNum, At(kExpertLvlOffset, 1),
           &Value<&R::expert_lvl>),
    Number("L_MSG_READ", 5, 65535, "l_msg_read", kNum,
           At(kLMsgReadOffset, 2), &Value<&R::l_msg_read>),
    Flag("FLAG_145", kBits72Offset, 0x01, &Element<&R::flag_145, 0>),
    Flag("FLAG_146", kBits72Offset, 0x02, &Element<&R::flag_145, 1>),
    Flag("FLAG_147", kBits72Offset, 0x04, &Element<&R::flag_145, 2>),
    Flag("FLAG_148", kBits72Offset, 0x08, &Element<&R::flag_145, 3>),
    Flag("FLAG_149", kBits72Offset, 0x10, &Element<&R::flag_145, 4>),
    Flag("FLAG_150", kBits72Offset, 0x20, &Element<&R::flag_145, 5>),
    Flag("FLAG_151", kBits72Offset, 0x40, &Element<&R::flag_145, 6>),
    Number("TIME_LIMIT", 3, 255, "time_limit", kNum, At(kTimeLimitOffset, 1),
           &Value<&R::time_limit>),
    // Ten date-and-time stamps YYYYMMDDhhmm: each a date and its hhmm,
    // side by side, since dBase III has no date-and-time type.
    StampDate<0>("STAMP0_D"), StampTime<0>("STAMP0_T"),
    StampDate<1>("STAMP1_D"), StampTime<1>("STAMP1_T"),
    StampDate<2>("STAMP2_D"), StampTime<2>("STAMP2_T"),
    StampDate<3>("STAMP3_D"), StampTime<3>("STAMP3_T"),
    StampDate<4>("STAMP4_D"), StampTime<4>("STAMP4_T"),
    StampDate<5>("STAMP5_D"), StampTime<5>("STAMP5_T"),
    StampDate<6>("STAMP6_D"), StampTime<6>("STAMP6_T"),
    StampDate<7>("STAMP7_D"), StampTime<7>("STAMP7_T"),
    StampDate<8>("STAMP8_D"), StampTime<8>("STAMP8_T"),
    StampDate<9>("STAMP9_D"), StampTime<9>("STAMP9_T"),
    // Characters 1-4, 5-7 and 8 stand apart in the user record.
    Text("TEXT_275", 8, kAs, FieldStore::kText,
         P{{{kText275HeadOffset, kText275HeadSize},
            {kText275MidOffset, kText275MidSize},
            {kText275LastOffset, 1}}},
         &Value<&R::text_275>, "8 characters"),
    Text("A3_FLAGS", 8, kAs, FieldStore::kAFlags, At(kA3FlagsOffset, 1),
         &Value<&R::a3_flags>, nullptr),
    Text("A4_FLAGS", 8, kAs, FieldStore::kAFlags, At(kA4FlagsOffset, 1),
         &Value<&R::a4_flags>, nullptr),
    // Five characters that the table would otherwise leave unused: they
    // let an update with OVERWRITE_POINTERS set all three pointer fields.
    Number("PTR_133", 5, 65535, "ptr_133", FieldStore::kPointer,
           At(kPtr133Offset, 2), &Value<&R::ptr_133>, nullptr,
           "first pointer field (an update writes it only with "
           "OVERWRITE_POINTERS=TRUE)"),
    // The wide numbers have no limit and no name in their warnings.
    Number("NUM_304", 10, 0, "", kNum, At(kNum304Offset, 4),
           &Value<&R::num_304>),
    Number("NUM_314", 10, 0, "", kNum, At(kNum314Offset, 4),
           &Value<&R::num_314>),
    Number("NUM_324", 10, 0, "", kNum, At(kNum324Offset, 4),
           &Value<&R::num_324>),
    Number("CALL_LIMIT", 3, 255, "call_limit", kNum, At(kCallLimitOffset, 1),
           &Value<&R::call_limit>),
    Number("CALL_TODAY", 3, 255, "call_today", kNum, At(kCallTodayOffset, 1),
           &Value<&R::call_today>),
    Number("MINS_LIMIT", 5, 1440, "mins_limit", kNum, At(kMinsLimitOffset, 2),
           &Value<&R::mins_limit>),
    Number("MINS_TODAY", 5, 1440, "mins_today", kNum, At(kMinsTodayOffset, 2),
           &Value<&R::mins_today>),
    Number("BC0_L_HRS", 5, 65535, "bc0_l_hrs", kNum, At(kBc0LHrsOffset, 2),
           &Value<&R::bc0_l_hrs>),
    // The only minutes field allowed up to 255.
    Number("BC0_L_MINS", 2, 255, "bc0_l_mins", kNum, At(kBc0LMinsOffset, 1),
           &Value<&R::bc0_l_mins>),
    Number("LOT_HRS", 5, 65535, "lot_hrs", kNum, At(kLotHrsOffset, 2),
           &Value<&R::lot_hrs>),
    Number("LOT_MINS", 2, 59, "lot_mins", kNum, At(kLotMinsOffset, 1),
           &Value<&R::lot_mins>),
    Number("BC0_R_HRS", 5, 65535, "bc0_r_hrs", kNum, At(kBc0RHrsOffset, 2),
           &Value<&R::bc0_r_hrs>),
    Number("BC0_R_MINS", 2, 59, "bc0_r_mins", kNum, At(kBc0RMinsOffset, 1),
           &Value<&R::bc0_r_mins>),
    Number("NUM_371", 10, 0, "", kNum, At(kNum371Offset, 4),
           &Value<&R::num_371>),
    Number("PAGELEN", 3, 255, "pagelen", FieldStore::kPagelen,
           At(kPagelenOffset, 1), &Value<&R::pagelen>),
    // 64 characters, of which the import reads the first 63.
    FieldRow{"TEXT_384", 'C', 64, 0, 0, kText384Size - 1, kAs, 0, nullptr,
             FieldStore::kText384, At(kText384Offset, kText384Size), 0,
             &Value<&R::text_384>,
             "63 characters, NULs after them (64th not read)", nullptr},
    Number("NET_CREDIT", 5, 65535, "net_credit", kNum,
           At(kNetCreditOffset, 2), &Value<&R::net_credit>),
    // The trailing blank is part of the name as the warnings have it.
    Number("NET_DEBIT", 5, 65535, "net_debit ", kNum, At(kNetDebitOffset, 2),
           &Value<&R::net_debit>),
    Flag("FLAG_458", kBits238Offset, kBits238Flag458, &Value<&R::flag_458>),
    Flag("FLAG_459", kBits238Offset, kBits238Flag459, &Value<&R::flag_459>),
    Number("UP_PROTO", 2, 11, "up_proto", FieldStore::kProtocol,
           At(kUpProtoOffset, 1), &Value<&R::up_proto>),
    Number("DOWN_PROTO", 2, 11, "down_proto", FieldStore::kProtocol,
           At(kDownProtoOffset, 1), &Value<&R::down_proto>),
    Bits242("MEP_STYLE", 2, "mep_style", 0x03, &Value<&R::mep_style>),
    Bits242("MEP_POINT", 1, "mep_point", kBits242MepPoint,
            &Value<&R::mep_point>),
    Bits242("MEP_FSE", 2, "mep_fse", 0x60, &Value<&R::mep_fse>),
    Flag("FLAG_467", kBits242Offset, kBits242Flag467, &Value<&R::flag_467>,
         FieldStore::kBits242),
    Date("DATE_468", kDate468Offset, &Value<&R::date_468>),
    Flag("FLAG_476", kBits246Offset, kBits246Flag476, &Value<&R::flag_476>),
    Flag("FLAG_477", kBits246Offset, kBits246Flag477, &Value<&R::flag_477>),
    FieldRow{"CHAR_478", 'C', 1, 0, 0, 1, FieldRead::kCharCode, 0, nullptr,
             kNum, At(kChar478Offset, 1), 0, &Value<&R::char_478>,
             "the character's code", nullptr},
    Number("AGED_CUBBY", 5, 65535, "aged_cubby", FieldStore::kPointer,
           At(kAgedCubbyOffset, 2), &Value<&R::aged_cubby>, nullptr,
           "second pointer field (an update writes it only with "
           "OVERWRITE_POINTERS=TRUE)"),
    Number("UL_PTR", 10, 0, "ul_ptr", FieldStore::kPointer,
           At(kUlPtrOffset, 4), &Value<&R::ul_ptr>, nullptr,
           "third pointer field (an update writes it only with "
           "OVERWRITE_POINTERS=TRUE)"),
    AddressLine<0>("ADDR1"), AddressLine<1>("ADDR2"), AddressLine<2>("ADDR3"),
    AddressLine<3>("ADDR4"), AddressLine<4>("ADDR5"), AddressLine<5>("ADDR6"),
    AddressLine<6>("ADDR7"),
    // bc1..bc9: hours and minutes of each group's l and c times.
    BcHours<0>("BC1_L_HRS", "bc1_l_hrs"), BcMinutes<0>("BC1_L_MINS", "bc1_l_mins"),
    BcHours<1>("BC1_C_HRS", "bc1_c_hrs"), BcMinutes<1>("BC1_C_MINS", "bc1_c_mins"),
    BcHours<2>("BC2_L_HRS", "bc2_l_hrs"), BcMinutes<2>("BC2_L_MINS", "bc2_l_mins"),
    BcHours<3>("BC2_C_HRS", "bc2_c_hrs"), BcMinutes<3>("BC2_C_MINS", "bc2_c_mins"),
    BcHours<4>("BC3_L_HRS", "bc3_l_hrs"), BcMinutes<4>("BC3_L_MINS", "bc3_l_mins"),
    BcHours<5>("BC3_C_HRS", "bc3_c_hrs"), BcMinutes<5>("BC3_C_MINS", "bc3_c_mins"),
    BcHours<6>("BC4_L_HRS", "bc4_l_hrs"), BcMinutes<6>("BC4_L_MINS", "bc4_l_mins"),
    BcHours<7>("BC4_C_HRS", "bc4_c_hrs"), BcMinutes<7>("BC4_C_MINS", "bc4_c_mins"),
    BcHours<8>("BC5_L_HRS", "bc5_l_hrs"), BcMinutes<8>("BC5_L_MINS", "bc5_l_mins"),
    BcHours<9>("BC5_C_HRS", "bc5_c_hrs"), BcMinutes<9>("BC5_C_MINS", "bc5_c_mins"),
    BcHours<10>("BC6_L_HRS", "bc6_l_hrs"), BcMinutes<10>("BC6_L_MINS", "bc6_l_mins"),
    BcHours<11>("BC6_C_HRS", "bc6_c_hrs"), BcMinutes<11>("BC6_C_MINS", "bc6_c_mins"),
    BcHours<12>("BC7_L_HRS", "bc7_l_hrs"), BcMinutes<12>("BC7_L_MINS", "bc7_l_mins"),
    BcHours<13>("BC7_C_HRS", "bc7_c_hrs"), BcMinutes<13>("BC7_C_MINS", "bc7_c_mins"),
    BcHours<14>("BC8_L_HRS", "bc8_l_hrs"), BcMinutes<14>("BC8_L_MINS", "bc8_l_mins"),
    BcHours<15>("BC8_C_HRS", "bc8_c_hrs"), BcMinutes<15>("BC8_C_MINS", "bc8_c_mins"),
    BcHours<16>("BC9_L_HRS", "bc9_l_hrs"), BcMinutes<16>("BC9_L_MINS", "bc9_l_mins"),
    BcHours<17>("BC9_C_HRS", "bc9_c_hrs"), BcMinutes<17>("BC9_C_MINS", "bc9_c_mins"),
    Date("DATE_830", kDate830Offset, &Value<&R::date_830>),
}};

// The fields stand side by side from byte 1 on, so each one's position is
// the sum of the widths before it: no row spells its own.
constexpr std::array<FieldRow, 125> WithPositions(
    std::array<FieldRow, 125> rows) {
  uint16_t next = 1;
  for (FieldRow& row : rows) {
    row.position = next;
    next = static_cast<uint16_t>(next + row.width);
  }
  return rows;
}

}  // namespace field_table_rows

inline constexpr std::array<FieldRow, 125> kFieldTable =
    field_table_rows::WithPositions(field_table_rows::kRows);

}  // namespace queldran

#endif  // QUELDRAN_CONVERT_FIELD_TABLE_H_
