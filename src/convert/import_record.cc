// DecodeImportRecord: the whole dBase record into the ImportRecord, field
// by field in the order of their positions, so the warnings of a record
// come out in the order its fields stand in the table.
#include "convert/import_record.h"

#include "convert/field_decode.h"
#include "driver/run_state.h"

namespace queldran {

namespace {

// The number fields keep the low 8 or 16 bits of the signed result, so a
// negative value lands in its byte or word in two's complement.
uint8_t Byte(RunState& rs, uint16_t position, uint8_t width, int32_t limit,
             std::string_view name) {
  return static_cast<uint8_t>(FieldNumber(rs, position, width, limit, name));
}

uint16_t Word(RunState& rs, uint16_t position, uint8_t width, int32_t limit,
              std::string_view name) {
  return static_cast<uint16_t>(FieldNumber(rs, position, width, limit, name));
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
  in.OLD_NAME = FieldTrimmed(rs, 1, 30);
  in.USER_NAME = FieldTrimmed(rs, 31, 30);
  in.text_61 = FieldTrimmed(rs, 61, 30);
  in.text_91 = FieldBytes(rs, 91, 8);
  in.priv = Byte(rs, 99, 3, 255, "priv");
  in.a1_flags = FieldBytes(rs, 102, 8);
  in.a2_flags = FieldBytes(rs, 110, 8);
  in.term_nulls = Byte(rs, 118, 3, 255, "term_nulls");
  in.flag_121 = FieldFlag(rs, 121);
  in.flag_122 = FieldFlag(rs, 122);
  in.flag_123 = FieldFlag(rs, 123);
  in.flag_124 = FieldFlag(rs, 124);
  in.t_width = Byte(rs, 125, 3, 255, "t_width");
  in.text_128 = FieldBytes(rs, 128, 6);
  in.logons = Word(rs, 134, 5, 65535, "logons");
  in.expert_lvl = Byte(rs, 139, 1, 3, "expert_lvl");
  in.l_msg_read = Word(rs, 140, 5, 65535, "l_msg_read");
  for (int k = 0; k < 7; ++k) {
    in.flag_145[k] = FieldFlag(rs, static_cast<uint16_t>(kFlag145At + k));
  }
  in.time_limit = Byte(rs, 152, 3, 255, "time_limit");
  for (int k = 0; k < 10; ++k) {
    in.stamps[k] =
        FieldDateTime(rs, static_cast<uint16_t>(kStampsAt + kStampStep * k));
  }
  in.text_275 = FieldBytes(rs, 275, 8);
  in.a3_flags = FieldBytes(rs, 283, 8);
  in.a4_flags = FieldBytes(rs, 291, 8);
  // ptr_133 has no field of its own in the table; it is taken from the
  // five characters that stand unused before num_304, so an update with
  // OVERWRITE_POINTERS can set all three pointer fields from the table.
  // A table that leaves them blank gives 0.
  in.ptr_133 = Word(rs, 299, 5, 65535, "ptr_133");
  // The wide numbers have no limit and no name in their warnings.
  in.num_304 = FieldNumber(rs, 304, 10, 0, "");
  in.num_314 = FieldNumber(rs, 314, 10, 0, "");
  in.num_324 = FieldNumber(rs, 324, 10, 0, "");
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
  in.num_371 = FieldNumber(rs, 371, 10, 0, "");
  in.pagelen = Byte(rs, 381, 3, 255, "pagelen");
  // 63 characters; byte 447 after them is not read.
  in.text_384 = FieldBytes(rs, 384, 63);
  in.net_credit = Word(rs, 448, 5, 65535, "net_credit");
  // The trailing blank is part of the name as the warnings have it.
  in.net_debit = Word(rs, 453, 5, 65535, "net_debit ");
  in.flag_458 = FieldFlag(rs, 458);
  in.flag_459 = FieldFlag(rs, 459);
  in.up_proto = Byte(rs, 460, 2, 11, "up_proto");
  in.down_proto = Byte(rs, 462, 2, 11, "down_proto");
  in.mep_style = Byte(rs, 464, 1, 2, "mep_style");
  in.mep_point = Byte(rs, 465, 1, 1, "mep_point");
  in.mep_fse = Byte(rs, 466, 1, 2, "mep_fse");
  in.flag_467 = FieldFlag(rs, 467);
  in.date_468 = FieldDate(rs, 468);
  in.flag_476 = FieldFlag(rs, 476);
  in.flag_477 = FieldFlag(rs, 477);
  // The character code itself, not a number.
  in.char_478 = rs.dbfRecord[478];
  in.aged_cubby = Word(rs, 479, 5, 65535, "aged_cubby");
  in.ul_ptr = FieldNumber(rs, 484, 10, 0, "ul_ptr");
  for (int k = 0; k < 7; ++k) {
    in.addr[k] = FieldTrimmed(rs, static_cast<uint16_t>(kAddrAt + kAddrStep * k),
                           30);
  }
  for (int g = 0; g < 18; ++g) {
    uint16_t at = static_cast<uint16_t>(kBcAt + kBcStep * g);
    in.bc[g].hrs = Word(rs, at, 5, 65535, kBcNames[g][0]);
    in.bc[g].mins = Byte(rs, static_cast<uint16_t>(at + kBcMinutesDelta), 2,
                         59, kBcNames[g][1]);
  }
  in.date_830 = FieldDate(rs, 830);
}

}  // namespace queldran
