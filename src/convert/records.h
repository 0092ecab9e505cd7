// The three record buffers that every dBase record passes through in turn:
// the raw dBase record, its decoded values, and the 512-byte user record.
#ifndef QUELDRAN_CONVERT_RECORDS_H_
#define QUELDRAN_CONVERT_RECORDS_H_

#include <array>
#include <cstdint>

#include "text/pstr.h"

namespace queldran {

constexpr int kDbfRecordLength = 838;
constexpr int kUserlogRecordLength = 512;
// The most users either file may hold: a run refuses a table or a user
// file with more.
constexpr uint16_t kUserLimit = 25000;

// One dBase record exactly as stored: byte 0 is the deletion flag (never
// examined), the fields follow from byte 1.
using DbfRecord = std::array<uint8_t, kDbfRecordLength>;

// One USERLOG.BBS record; multi-byte numbers least significant byte first.
using UserlogRecord = std::array<uint8_t, kUserlogRecordLength>;

// Each byte holds the number itself, not its digits.
struct PackedDate {
  uint8_t month = 0, day = 0, year = 0;
};
struct PackedDateTime {
  uint8_t month = 0, day = 0, year = 0, hour = 0, minute = 0;
};

// Hours and minutes of one bc1..bc9 group.
struct HoursMinutes {
  uint16_t hrs = 0;
  uint8_t mins = 0;
};

// The decoded values of one dBase record, in the order of their positions.
struct ImportRecord {
  Pstr<30> OLD_NAME, USER_NAME, text_61;
  Pstr<30> addr[7];  // addr1..addr7
  Pstr<8> text_91;
  Pstr<64> text_384;  // 63 characters read
  uint8_t priv = 0;
  Pstr<8> a1_flags, a2_flags, a3_flags, a4_flags;
  uint8_t term_nulls = 0;
  uint8_t flag_121 = 0, flag_122 = 0, flag_123 = 0, flag_124 = 0;
  uint8_t t_width = 0;
  Pstr<6> text_128;
  uint16_t logons = 0;
  uint8_t expert_lvl = 0;
  uint16_t l_msg_read = 0;
  uint8_t flag_145[7] = {};  // flag_145 .. flag_151
  uint8_t time_limit = 0;
  PackedDateTime stamps[10];
  Pstr<8> text_275;
  uint16_t ptr_133 = 0;
  int32_t num_304 = 0, num_314 = 0, num_324 = 0;
  uint8_t call_limit = 0, call_today = 0;
  uint16_t mins_limit = 0, mins_today = 0;
  uint16_t bc0_l_hrs = 0;
  uint8_t bc0_l_mins = 0;
  uint16_t lot_hrs = 0;
  uint8_t lot_mins = 0;
  uint16_t bc0_r_hrs = 0;
  uint8_t bc0_r_mins = 0;
  int32_t num_371 = 0;
  uint8_t pagelen = 0;
  uint16_t net_credit = 0, net_debit = 0;
  uint8_t flag_458 = 0, flag_459 = 0;
  uint8_t up_proto = 0, down_proto = 0, mep_style = 0, mep_point = 0,
          mep_fse = 0;
  uint8_t flag_467 = 0;
  PackedDate date_468;
  uint8_t flag_476 = 0, flag_477 = 0;
  uint8_t char_478 = 0;
  uint16_t aged_cubby = 0;
  int32_t ul_ptr = 0;
  // bc1_l, bc1_c, bc2_l, bc2_c, ... bc9_l, bc9_c
  HoursMinutes bc[18];
  PackedDate date_830;
};

}  // namespace queldran

#endif  // QUELDRAN_CONVERT_RECORDS_H_
