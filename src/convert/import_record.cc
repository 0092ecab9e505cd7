// DecodeImportRecord: the whole dBase record into the ImportRecord, field
// by field in the order of their positions, so the warnings of a record
// come out in the order its fields stand in the table.
#include "convert/import_record.h"

#include "convert/field_decode.h"
#include "driver/run_state.h"
#include "text/text_helpers.h"

namespace queldran {

namespace {

// Every field of every record passes through here, so the common cases
// are decoded in place: the positions below all lie inside the record and
// no field is wider than 64, so the bytes are read where they stand.
// Whatever is not plain (a sign, "$", more than nine digits, a value above
// its limit, a date part out of range) goes through the field routines,
// which decode it again and give the warning: one place for the rules and
// the texts.

// The field's bytes.
std::string_view At(const RunState& rs, uint16_t position, uint8_t width) {
  return std::string_view(
      reinterpret_cast<const char*>(rs.dbfRecord.data()) + position, width);
}

// FieldNumber.
inline int32_t Number(RunState& rs, uint16_t position, uint8_t width,
                      int32_t limit, std::string_view name) {
  int32_t v = 0;
  if (PlainDecimal(At(rs, position, width), &v) && (limit == 0 || v <= limit)) {
    return v;
  }
  return FieldNumber(rs, position, width, limit, name);
}

// The number fields keep the low 8 or 16 bits of the signed result, so a
// negative value lands in its byte or word in two's complement.
inline uint8_t Byte(RunState& rs, uint16_t position, uint8_t width,
                    int32_t limit, std::string_view name) {
  return static_cast<uint8_t>(Number(rs, position, width, limit, name));
}

inline uint16_t Word(RunState& rs, uint16_t position, uint8_t width,
                     int32_t limit, std::string_view name) {
  return static_cast<uint16_t>(Number(rs, position, width, limit, name));
}

// FieldSmallNumber.
inline uint8_t Small(RunState& rs, uint16_t position, uint8_t width,
                     uint8_t limit) {
  int32_t v = 0;
  if (PlainDecimal(At(rs, position, width), &v) &&
      (limit == 0 || static_cast<uint8_t>(v) <= limit)) {
    return static_cast<uint8_t>(v);
  }
  return FieldSmallNumber(rs, position, width, limit);
}

// FieldDate and FieldDateTime: month, day, year (then hour, minute), in
// this order, which is also the order of their warnings.
inline PackedDate Date(RunState& rs, uint16_t position) {
  PackedDate d;
  d.month = Small(rs, static_cast<uint16_t>(position + 4), 2, 12);
  d.day = Small(rs, static_cast<uint16_t>(position + 6), 2, 31);
  d.year = Small(rs, static_cast<uint16_t>(position + 2), 2, 99);
  return d;
}

inline PackedDateTime DateTime(RunState& rs, uint16_t position) {
  const PackedDate date = Date(rs, position);
  PackedDateTime d;
  d.month = date.month;
  d.day = date.day;
  d.year = date.year;
  d.hour = Small(rs, static_cast<uint16_t>(position + 8), 2, 23);
  d.minute = Small(rs, static_cast<uint16_t>(position + 10), 2, 59);
  return d;
}

// FieldFlag.
inline uint8_t Flag(const RunState& rs, uint16_t position) {
  return IsTrueFlag(rs.dbfRecord[position]) ? 1 : 0;
}

// FieldText.
inline std::string_view Trimmed(const RunState& rs, uint16_t position,
                                uint8_t width) {
  return WithoutTrailingBlanks(At(rs, position, width));
}

// Steps of the repeated fields.
constexpr uint16_t kStampsAt = 155, kStampStep = 12;
constexpr uint16_t kFlag145At = 145;
constexpr uint16_t kAddrAt = 494, kAddrStep = 30;
constexpr uint16_t kBcAt = 704, kBcStep = 7, kBcMinutesDelta = 5;

// The names of group g = 0..17 (bc1_l, bc1_c, bc2_l, ...) in the warnings.
constexpr std::string_view kBcNames[18][2] = {
    {"bc1_l_hrs", "bc1_l_mins"}, {"bc1_c_hrs", "bc1_c_mins"},
    {"bc2_l_hrs", "bc2_l_mins"}, {"bc2_c_hrs", "bc2_c_mins"},
    {"bc3_l_hrs", "bc3_l_mins"}, {"bc3_c_hrs", "bc3_c_mins"},
    {"bc4_l_hrs", "bc4_l_mins"}, {"bc4_c_hrs", "bc4_c_mins"},
    {"bc5_l_hrs", "bc5_l_mins"}, {"bc5_c_hrs", "bc5_c_mins"},
    {"bc6_l_hrs", "bc6_l_mins"}, {"bc6_c_hrs", "bc6_c_mins"},
    {"bc7_l_hrs", "bc7_l_mins"}, {"bc7_c_hrs", "bc7_c_mins"},
    {"bc8_l_hrs", "bc8_l_mins"}, {"bc8_c_hrs", "bc8_c_mins"},
    {"bc9_l_hrs", "bc9_l_mins"}, {"bc9_c_hrs", "bc9_c_mins"}};

}  // namespace

void DecodeImportRecord(RunState& rs) {
  ImportRecord& in = rs.importRecord;
  // Byte 0, the deletion flag, is not read: deleted records import too.
  in.OLD_NAME = Trimmed(rs, 1, 30);
  in.USER_NAME = Trimmed(rs, 31, 30);
  in.text_61 = Trimmed(rs, 61, 30);
  in.text_91 = At(rs, 91, 8);
  in.priv = Byte(rs, 99, 3, 255, "priv");
  in.a1_flags = At(rs, 102, 8);
  in.a2_flags = At(rs, 110, 8);
  in.term_nulls = Byte(rs, 118, 3, 255, "term_nulls");
  in.flag_121 = Flag(rs, 121);
  in.flag_122 = Flag(rs, 122);
  in.flag_123 = Flag(rs, 123);
  in.flag_124 = Flag(rs, 124);
  in.t_width = Byte(rs, 125, 3, 255, "t_width");
  in.text_128 = At(rs, 128, 6);
  in.logons = Word(rs, 134, 5, 65535, "logons");
  in.expert_lvl = Byte(rs, 139, 1, 3, "expert_lvl");
  in.l_msg_read = Word(rs, 140, 5, 65535, "l_msg_read");
  for (int k = 0; k < 7; ++k) {
    in.flag_145[k] = Flag(rs, static_cast<uint16_t>(kFlag145At + k));
  }
  in.time_limit = Byte(rs, 152, 3, 255, "time_limit");
  for (int k = 0; k < 10; ++k) {
    in.stamps[k] =
        DateTime(rs, static_cast<uint16_t>(kStampsAt + kStampStep * k));
  }
  in.text_275 = At(rs, 275, 8);
  in.a3_flags = At(rs, 283, 8);
  in.a4_flags = At(rs, 291, 8);
  // ptr_133 has no field of its own in the table; it is taken from the
  // five characters that stand unused before num_304, so an update with
  // OVERWRITE_POINTERS can set all three pointer fields from the table.
  // A table that leaves them blank gives 0.
  in.ptr_133 = Word(rs, 299, 5, 65535, "ptr_133");
  // The wide numbers have no limit and no name in their warnings.
  in.num_304 = Number(rs, 304, 10, 0, "");
  in.num_314 = Number(rs, 314, 10, 0, "");
  in.num_324 = Number(rs, 324, 10, 0, "");
  in.call_limit = Byte(rs, 334, 3, 255, "call_limit");
  in.call_today = Byte(rs, 337, 3, 255, "call_today");
  in.mins_limit = Word(rs, 340, 5, 1440, "mins_limit");
  in.mins_today = Word(rs, 345, 5, 1440, "mins_today");
  in.bc0_l_hrs = Word(rs, 350, 5, 65535, "bc0_l_hrs");
  // The only minutes field allowed up to 255.
  in.bc0_l_mins = Byte(rs, 355, 2, 255, "bc0_l_mins");
  in.lot_hrs = Word(rs, 357, 5, 65535, "lot_hrs");
  in.lot_mins = Byte(rs, 362, 2, 59, "lot_mins");
  in.bc0_r_hrs = Word(rs, 364, 5, 65535, "bc0_r_hrs");
  in.bc0_r_mins = Byte(rs, 369, 2, 59, "bc0_r_mins");
  in.num_371 = Number(rs, 371, 10, 0, "");
  in.pagelen = Byte(rs, 381, 3, 255, "pagelen");
  // 63 characters; byte 447 after them is not read.
  in.text_384 = At(rs, 384, 63);
  in.net_credit = Word(rs, 448, 5, 65535, "net_credit");
  // The trailing blank is part of the name as the warnings have it.
  in.net_debit = Word(rs, 453, 5, 65535, "net_debit ");
  in.flag_458 = Flag(rs, 458);
  in.flag_459 = Flag(rs, 459);
  in.up_proto = Byte(rs, 460, 2, 11, "up_proto");
  in.down_proto = Byte(rs, 462, 2, 11, "down_proto");
  in.mep_style = Byte(rs, 464, 1, 2, "mep_style");
  in.mep_point = Byte(rs, 465, 1, 1, "mep_point");
  in.mep_fse = Byte(rs, 466, 1, 2, "mep_fse");
  in.flag_467 = Flag(rs, 467);
  in.date_468 = Date(rs, 468);
  in.flag_476 = Flag(rs, 476);
  in.flag_477 = Flag(rs, 477);
  // The character code itself, not a number.
  in.char_478 = rs.dbfRecord[478];
  in.aged_cubby = Word(rs, 479, 5, 65535, "aged_cubby");
  in.ul_ptr = Number(rs, 484, 10, 0, "ul_ptr");
  for (int k = 0; k < 7; ++k) {
    in.addr[k] = Trimmed(rs, static_cast<uint16_t>(kAddrAt + kAddrStep * k),
                           30);
  }
  for (int g = 0; g < 18; ++g) {
    uint16_t at = static_cast<uint16_t>(kBcAt + kBcStep * g);
    in.bc[g].hrs = Word(rs, at, 5, 65535, kBcNames[g][0]);
    in.bc[g].mins = Byte(rs, static_cast<uint16_t>(at + kBcMinutesDelta), 2,
                         59, kBcNames[g][1]);
  }
  in.date_830 = Date(rs, 830);
}

}  // namespace queldran
