// The USERLOG.DBF table layout.  Each value the import decodes has a field
// of its own at the position the import reads it from (a stamp has two, its
// date and its time), so a person editing the table in dBase sees one
// column per value.
#include "dbf/dbf_layout.h"

#include <array>
#include <cstring>

namespace queldran {

namespace {

constexpr std::array<DbfField, kDbfFieldCount> kFields = {{
    // Names, texts and the A-flag groups of 8 characters.
    {"OLD_NAME", 'C', 30, 0, 1},
    {"USER_NAME", 'C', 30, 0, 31},
    {"TEXT_61", 'C', 30, 0, 61},
    {"TEXT_91", 'C', 8, 0, 91},
    {"PRIV", 'N', 3, 0, 99},
    {"A1_FLAGS", 'C', 8, 0, 102},
    {"A2_FLAGS", 'C', 8, 0, 110},
    {"TERM_NULLS", 'N', 3, 0, 118},
    {"FLAG_121", 'L', 1, 0, 121},
    {"FLAG_122", 'L', 1, 0, 122},
    {"FLAG_123", 'L', 1, 0, 123},
    {"FLAG_124", 'L', 1, 0, 124},
    {"T_WIDTH", 'N', 3, 0, 125},
    {"TEXT_128", 'C', 6, 0, 128},
    {"LOGONS", 'N', 5, 0, 134},
    {"EXPERT_LVL", 'N', 1, 0, 139},
    {"L_MSG_READ", 'N', 5, 0, 140},
    {"FLAG_145", 'L', 1, 0, 145},
    {"FLAG_146", 'L', 1, 0, 146},
    {"FLAG_147", 'L', 1, 0, 147},
    {"FLAG_148", 'L', 1, 0, 148},
    {"FLAG_149", 'L', 1, 0, 149},
    {"FLAG_150", 'L', 1, 0, 150},
    {"FLAG_151", 'L', 1, 0, 151},
    {"TIME_LIMIT", 'N', 3, 0, 152},
    // Ten date-and-time stamps YYYYMMDDhhmm: each a date and its hhmm,
    // side by side, since dBase III has no date-and-time type.
    {"STAMP0_D", 'D', 8, 0, 155},
    {"STAMP0_T", 'C', 4, 0, 163},
    {"STAMP1_D", 'D', 8, 0, 167},
    {"STAMP1_T", 'C', 4, 0, 175},
    {"STAMP2_D", 'D', 8, 0, 179},
    {"STAMP2_T", 'C', 4, 0, 187},
    {"STAMP3_D", 'D', 8, 0, 191},
    {"STAMP3_T", 'C', 4, 0, 199},
    {"STAMP4_D", 'D', 8, 0, 203},
    {"STAMP4_T", 'C', 4, 0, 211},
    {"STAMP5_D", 'D', 8, 0, 215},
    {"STAMP5_T", 'C', 4, 0, 223},
    {"STAMP6_D", 'D', 8, 0, 227},
    {"STAMP6_T", 'C', 4, 0, 235},
    {"STAMP7_D", 'D', 8, 0, 239},
    {"STAMP7_T", 'C', 4, 0, 247},
    {"STAMP8_D", 'D', 8, 0, 251},
    {"STAMP8_T", 'C', 4, 0, 259},
    {"STAMP9_D", 'D', 8, 0, 263},
    {"STAMP9_T", 'C', 4, 0, 271},
    {"TEXT_275", 'C', 8, 0, 275},
    {"A3_FLAGS", 'C', 8, 0, 283},
    {"A4_FLAGS", 'C', 8, 0, 291},
    // Five digits that the import takes as the first pointer value.
    {"PTR_133", 'N', 5, 0, 299},
    {"NUM_304", 'N', 10, 0, 304},
    {"NUM_314", 'N', 10, 0, 314},
    {"NUM_324", 'N', 10, 0, 324},
    {"CALL_LIMIT", 'N', 3, 0, 334},
    {"CALL_TODAY", 'N', 3, 0, 337},
    {"MINS_LIMIT", 'N', 5, 0, 340},
    {"MINS_TODAY", 'N', 5, 0, 345},
    {"BC0_L_HRS", 'N', 5, 0, 350},
    {"BC0_L_MINS", 'N', 2, 0, 355},
    {"LOT_HRS", 'N', 5, 0, 357},
    {"LOT_MINS", 'N', 2, 0, 362},
    {"BC0_R_HRS", 'N', 5, 0, 364},
    {"BC0_R_MINS", 'N', 2, 0, 369},
    {"NUM_371", 'N', 10, 0, 371},
    {"PAGELEN", 'N', 3, 0, 381},
    // 64 characters, of which the import reads the first 63.
    {"TEXT_384", 'C', 64, 0, 384},
    {"NET_CREDIT", 'N', 5, 0, 448},
    {"NET_DEBIT", 'N', 5, 0, 453},
    {"FLAG_458", 'L', 1, 0, 458},
    {"FLAG_459", 'L', 1, 0, 459},
    {"UP_PROTO", 'N', 2, 0, 460},
    {"DOWN_PROTO", 'N', 2, 0, 462},
    {"MEP_STYLE", 'N', 1, 0, 464},
    {"MEP_POINT", 'N', 1, 0, 465},
    {"MEP_FSE", 'N', 1, 0, 466},
    {"FLAG_467", 'L', 1, 0, 467},
    {"DATE_468", 'D', 8, 0, 468},
    {"FLAG_476", 'L', 1, 0, 476},
    {"FLAG_477", 'L', 1, 0, 477},
    {"CHAR_478", 'C', 1, 0, 478},
    {"AGED_CUBBY", 'N', 5, 0, 479},
    {"UL_PTR", 'N', 10, 0, 484},
    {"ADDR1", 'C', 30, 0, 494},
    {"ADDR2", 'C', 30, 0, 524},
    {"ADDR3", 'C', 30, 0, 554},
    {"ADDR4", 'C', 30, 0, 584},
    {"ADDR5", 'C', 30, 0, 614},
    {"ADDR6", 'C', 30, 0, 644},
    {"ADDR7", 'C', 30, 0, 674},
    // bc1..bc9: hours and minutes of each group's l and c times.
    {"BC1_L_HRS", 'N', 5, 0, 704},
    {"BC1_L_MINS", 'N', 2, 0, 709},
    {"BC1_C_HRS", 'N', 5, 0, 711},
    {"BC1_C_MINS", 'N', 2, 0, 716},
    {"BC2_L_HRS", 'N', 5, 0, 718},
    {"BC2_L_MINS", 'N', 2, 0, 723},
    {"BC2_C_HRS", 'N', 5, 0, 725},
    {"BC2_C_MINS", 'N', 2, 0, 730},
    {"BC3_L_HRS", 'N', 5, 0, 732},
    {"BC3_L_MINS", 'N', 2, 0, 737},
    {"BC3_C_HRS", 'N', 5, 0, 739},
    {"BC3_C_MINS", 'N', 2, 0, 744},
    {"BC4_L_HRS", 'N', 5, 0, 746},
    {"BC4_L_MINS", 'N', 2, 0, 751},
    {"BC4_C_HRS", 'N', 5, 0, 753},
    {"BC4_C_MINS", 'N', 2, 0, 758},
    {"BC5_L_HRS", 'N', 5, 0, 760},
    {"BC5_L_MINS", 'N', 2, 0, 765},
    {"BC5_C_HRS", 'N', 5, 0, 767},
    {"BC5_C_MINS", 'N', 2, 0, 772},
    {"BC6_L_HRS", 'N', 5, 0, 774},
    {"BC6_L_MINS", 'N', 2, 0, 779},
    {"BC6_C_HRS", 'N', 5, 0, 781},
    {"BC6_C_MINS", 'N', 2, 0, 786},
    {"BC7_L_HRS", 'N', 5, 0, 788},
    {"BC7_L_MINS", 'N', 2, 0, 793},
    {"BC7_C_HRS", 'N', 5, 0, 795},
    {"BC7_C_MINS", 'N', 2, 0, 800},
    {"BC8_L_HRS", 'N', 5, 0, 802},
    {"BC8_L_MINS", 'N', 2, 0, 807},
    {"BC8_C_HRS", 'N', 5, 0, 809},
    {"BC8_C_MINS", 'N', 2, 0, 814},
    {"BC9_L_HRS", 'N', 5, 0, 816},
    {"BC9_L_MINS", 'N', 2, 0, 821},
    {"BC9_C_HRS", 'N', 5, 0, 823},
    {"BC9_C_MINS", 'N', 2, 0, 828},
    {"DATE_830", 'D', 8, 0, 830},
}};

constexpr bool FieldsFillTheRecord() {
  int next = 1;
  for (const DbfField& f : kFields) {
    if (f.position != next || f.length == 0 || f.decimals != 0) return false;
    next += f.length;
  }
  return next == kDbfRecordLength;
}
static_assert(FieldsFillTheRecord(), "the fields must cover bytes 1..837");

// dBase accepts 1 to 10 of A-Z, 0-9 and "_", starting with a letter.
constexpr bool IsDbaseName(const char* name) {
  int n = 0;
  for (; name[n] != '\0'; ++n) {
    char c = name[n];
    bool letter = c >= 'A' && c <= 'Z';
    bool other = (c >= '0' && c <= '9') || c == '_';
    if (!letter && !(other && n > 0)) return false;
  }
  return n >= 1 && n <= 10;
}

constexpr bool NamesAndTypesAreDbase() {
  for (const DbfField& f : kFields) {
    if (!IsDbaseName(f.name)) return false;
    if (f.type != 'C' && f.type != 'N' && f.type != 'L' && f.type != 'D') {
      return false;
    }
    if ((f.type == 'L' && f.length != 1) || (f.type == 'D' && f.length != 8)) {
      return false;
    }
  }
  return true;
}
static_assert(NamesAndTypesAreDbase(), "names and types must be dBase III's");

using Descriptor = std::array<uint8_t, kDbfDescriptorLength>;

constexpr uint16_t Checksum(uint16_t sum, uint16_t number, const uint8_t* d) {
  for (int j = 0; j < 20; ++j) {
    if (j >= 12 && j < 16) continue;
    sum = static_cast<uint16_t>(sum + number * d[j]);
  }
  return sum;
}

// The descriptor as the field alone makes it: name padded with NULs, type,
// length, decimal count; everything else 0.
constexpr Descriptor PlainDescriptor(const DbfField& f) {
  Descriptor d{};
  for (int i = 0; f.name[i] != '\0'; ++i) {
    d[i] = static_cast<uint8_t>(f.name[i]);
  }
  d[11] = static_cast<uint8_t>(f.type);
  d[16] = f.length;
  d[17] = f.decimals;
  return d;
}

constexpr uint16_t PlainChecksum() {
  uint16_t sum = 0;
  for (int i = 1; i <= kDbfFieldCount; ++i) {
    sum = Checksum(sum, static_cast<uint16_t>(i),
                   PlainDescriptor(kFields[i - 1]).data());
  }
  return sum;
}

// The importer demands the descriptor checksum of the table it was built
// for.  The names here are chosen for reading, so the difference goes into
// byte 18, the first of the two reserved bytes that dBase III+ keeps for
// its network version and that every reader skips: byte 18 of the last
// descriptor (weight 125) takes balance / 125, byte 18 of the first
// (weight 1) the rest.
constexpr uint16_t kBalance =
    static_cast<uint16_t>(kDbfDescriptorChecksum - PlainChecksum());
static_assert(kBalance / kDbfFieldCount <= 255 &&
              kBalance % kDbfFieldCount <= 255);
constexpr uint8_t kBalanceLast = kBalance / kDbfFieldCount;
constexpr uint8_t kBalanceFirst = kBalance % kDbfFieldCount;

constexpr Descriptor DescriptorOf(int number) {
  Descriptor d = PlainDescriptor(kFields[number - 1]);
  if (number == 1) d[18] = static_cast<uint8_t>(d[18] + kBalanceFirst);
  if (number == kDbfFieldCount)
    d[18] = static_cast<uint8_t>(d[18] + kBalanceLast);
  return d;
}

constexpr uint16_t TableChecksum() {
  uint16_t sum = 0;
  for (int i = 1; i <= kDbfFieldCount; ++i) {
    sum = Checksum(sum, static_cast<uint16_t>(i), DescriptorOf(i).data());
  }
  return sum;
}
static_assert(TableChecksum() == kDbfDescriptorChecksum);

void PutLe16(uint8_t* at, uint16_t v) {
  at[0] = static_cast<uint8_t>(v & 0xFF);
  at[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

std::span<const DbfField> DbfFields() { return kFields; }

const DbfField* FindDbfField(std::string_view name) {
  for (const DbfField& f : kFields) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

void WriteDbfHeader(uint8_t out[kDbfHeaderLength], uint32_t recordCount,
                    const DbfDate& lastUpdate) {
  std::memset(out, 0, kDbfHeaderLength);
  out[0] = kDbfVersion;
  out[1] = static_cast<uint8_t>(lastUpdate.year - 1900);
  out[2] = lastUpdate.month;
  out[3] = lastUpdate.day;
  PutLe16(out + 4, static_cast<uint16_t>(recordCount & 0xFFFF));
  PutLe16(out + 6, static_cast<uint16_t>(recordCount >> 16));
  PutLe16(out + 8, kDbfHeaderLength);
  PutLe16(out + 10, kDbfRecordLength);
  for (int i = 1; i <= kDbfFieldCount; ++i) {
    Descriptor d = DescriptorOf(i);
    std::memcpy(out + kDbfDescriptorLength * i, d.data(), d.size());
  }
  out[kDbfHeaderLength - 1] = kDbfHeaderEnd;
}

uint16_t AddDescriptorChecksum(uint16_t sum, uint16_t number,
                               const uint8_t descriptor[kDbfDescriptorLength]) {
  return Checksum(sum, number, descriptor);
}

}  // namespace queldran
