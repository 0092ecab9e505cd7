// Export of one user record.  The builder's steps, undone one by one: the
// texts are cut out of their places, the A-flag bytes become "x" and "."
// (so that the merge sets and clears every flag to what it was), the bit
// sets become their flags, pagelen is raised again, and the numbers,
// dates and stamps become the texts the decoding reads them from.
#include "user_export.h"

#include <cstdint>
#include <stdexcept>
#include <string>

#include "convert/record_layout.h"
#include "dbf/dbf_layout.h"
#include "tables/dbf_table.h"
#include "userlog/name_index.h"

namespace queldran::tool {

namespace {

constexpr int kNameFieldWidth = 30;
// dBase dates carry the century, the user file does not; the board's
// years 80 to 99 are taken as 19xx, the others as 20xx.  The import reads
// only the last two digits, so either century gives the same bytes back.
constexpr int kFirstYearOf1900s = 80;

void Set(DbfRecord& r, const char* name, std::string_view value) {
  const DbfField* f = FindDbfField(name);
  if (f == nullptr || !PutDbfField(r, *f, value)) {
    throw std::logic_error(std::string("export does not fit field ") + name);
  }
}

// The decimal text of `v`, or of the nearest value that fits `width`
// characters.
std::string Number(int64_t v, int width) {
  int64_t high = 1;
  for (int i = 0; i < width; ++i) high *= 10;
  high -= 1;
  int64_t low = -(high / 10);
  if (v > high) v = high;
  if (v < low) v = low;
  return std::to_string(v);
}

void SetNumber(DbfRecord& r, const char* name, int64_t v) {
  Set(r, name, Number(v, FindDbfField(name)->length));
}

const char* Flag(bool on) { return on ? "T" : "F"; }

std::string_view Bytes(const UserlogRecord& u, int offset, int size) {
  return std::string_view(reinterpret_cast<const char*>(u.data()) + offset,
                          static_cast<size_t>(size));
}

// Up to the first NUL, at most `limit` characters.
std::string_view ToNul(std::string_view s, size_t limit) {
  size_t nul = s.find('\0');
  if (nul != std::string_view::npos) s = s.substr(0, nul);
  return s.substr(0, limit);
}

std::string TwoDigits(int v) {
  if (v > 99) v = 99;
  std::string t = std::to_string(v);
  return v < 10 ? "0" + t : t;
}

bool IsCalendarDate(int year, int month, int day) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30,
                                  31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Month, day, year as YYYYMMDD; the empty date (all 0) as a blank field,
// which the import reads as 0, 0, 0.  Other readers stop at a D field
// that is no calendar date, or move it to one, so such a date is written
// blank unless `raw` keeps it for queldran alone.
std::string DateText(uint8_t month, uint8_t day, uint8_t year, bool raw) {
  if (month == 0 && day == 0 && year == 0) return "";
  int fullYear = (year >= kFirstYearOf1900s ? 1900 : 2000) + (year > 99 ? 99 : year);
  if (!raw && (year > 99 || !IsCalendarDate(fullYear, month, day))) {
    return "";
  }
  std::string century = year >= kFirstYearOf1900s ? "19" : "20";
  return century + TwoDigits(year) + TwoDigits(month) + TwoDigits(day);
}

// A text field's bytes as other readers take them: up to the first NUL,
// where dBase readers end the text; `raw` keeps the bytes behind it.
std::string TextField(std::string_view bytes, bool raw) {
  return std::string(raw ? bytes : ToNul(bytes, bytes.size()));
}

std::string AFlagText(uint8_t flags) {
  std::string t;
  for (int bit = 7; bit >= 0; --bit) t += (flags >> bit & 1) ? 'x' : '.';
  return t;
}

void ExportNameArea(const UserlogRecord& u, DbfRecord& r) {
  std::string_view area = Bytes(u, kNameAreaOffset, kNameAreaSize);
  std::string_view name = ToNul(area, kNameFieldWidth);
  std::string_view text61;
  size_t nul = area.find('\0');
  if (nul != std::string_view::npos) {
    text61 = ToNul(area.substr(nul + 1), kNameFieldWidth);
  }
  Set(r, "USER_NAME", name);
  Set(r, "TEXT_61", text61);
  // The update looks the user up under the table's OLD_NAME, trailing
  // blanks removed and upper-cased; only a name that this gives back
  // exactly finds its own record and no other.
  std::string_view trimmed = name;
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
  if (NameKey(trimmed) == name) {
    Set(r, "OLD_NAME", name);
  }
}

void ExportStamps(const UserlogRecord& u, DbfRecord& r, bool raw) {
  for (int k = 0; k < kStampCount; ++k) {
    const uint8_t* s = u.data() + kStampsOffset + kStampSize * k;
    std::string date = DateText(s[0], s[1], s[2], raw);
    // The time is there whenever the stamp is, also beside a date that
    // was written blank for the other readers.
    std::string time;
    if (!DateText(s[0], s[1], s[2], true).empty() || s[3] != 0 || s[4] != 0) {
      time = TwoDigits(s[3]) + TwoDigits(s[4]);
    }
    std::string n = std::to_string(k);
    Set(r, ("STAMP" + n + "_D").c_str(), date);
    Set(r, ("STAMP" + n + "_T").c_str(), time);
  }
}

void ExportAddressArea(const UserlogRecord& u, DbfRecord& r) {
  std::string_view area = Bytes(u, kAddressAreaOffset, kAddressAreaSize);
  for (int k = 0; k < kAddressLineCount; ++k) {
    size_t nul = area.find('\0');
    std::string_view line = area.substr(0, nul);
    Set(r, ("ADDR" + std::to_string(k + 1)).c_str(),
        line.substr(0, kNameFieldWidth));
    area = nul == std::string_view::npos ? std::string_view()
                                         : area.substr(nul + 1);
  }
}

void ExportBcGroups(const UserlogRecord& u, DbfRecord& r) {
  for (int g = 0; g < kBcGroupCount; ++g) {
    uint16_t at = static_cast<uint16_t>(kBcGroupsOffset + kBcGroupStep * g);
    std::string prefix = "BC" + std::to_string(1 + g / 2) +
                         (g % 2 == 0 ? "_L_" : "_C_");
    SetNumber(r, (prefix + "HRS").c_str(), GetWord(u, at));
    SetNumber(r, (prefix + "MINS").c_str(), u[at + kBcMinutesDelta]);
  }
}

}  // namespace

bool IsAFlagField(const DbfField& field) {
  std::string_view name = field.name;
  return name.size() == 8 && name[0] == 'A' && name.ends_with("_FLAGS");
}

DbfRecord EmptyTableRecord() {
  DbfRecord r = BlankDbfRecord();
  for (const DbfField& f : DbfFields()) {
    if (IsAFlagField(f)) Set(r, f.name, kKeepAFlags);
  }
  return r;
}

DbfRecord PlaceholderRecord() {
  DbfRecord r = EmptyTableRecord();
  Set(r, "USER_NAME", kPlaceholderName);
  return r;
}

DbfRecord ExportUserRecord(const UserlogRecord& u, bool raw) {
  DbfRecord r = BlankDbfRecord();
  ExportNameArea(u, r);
  Set(r, "TEXT_91", TextField(Bytes(u, kText91Offset, kText91Size), raw));
  SetNumber(r, "PRIV", u[kPrivOffset]);
  Set(r, "A1_FLAGS", AFlagText(u[kA1FlagsOffset]));
  Set(r, "A2_FLAGS", AFlagText(u[kA2FlagsOffset]));
  SetNumber(r, "TERM_NULLS", u[kTermNullsOffset]);
  uint8_t bits62 = u[kBits62Offset];
  Set(r, "FLAG_121", Flag(bits62 & kBits62Flag121));
  Set(r, "FLAG_122", Flag(bits62 & kBits62Flag122));
  Set(r, "FLAG_123", Flag(bits62 & kBits62Flag123));
  Set(r, "FLAG_124", Flag(bits62 & kBits62Flag124));
  SetNumber(r, "T_WIDTH", u[kTWidthOffset]);
  Set(r, "TEXT_128",
      TextField(std::string(Bytes(u, kText128HeadOffset, kText128HeadSize)) +
                    std::string(Bytes(u, kText128TailOffset, kText128TailSize)),
                raw));
  SetNumber(r, "LOGONS", GetWord(u, kLogonsOffset));
  SetNumber(r, "EXPERT_LVL", u[kExpertLvlOffset]);
  SetNumber(r, "L_MSG_READ", GetWord(u, kLMsgReadOffset));
  for (int k = 0; k < kBits72FlagCount; ++k) {
    Set(r, ("FLAG_" + std::to_string(145 + k)).c_str(),
        Flag(u[kBits72Offset] >> k & 1));
  }
  SetNumber(r, "TIME_LIMIT", u[kTimeLimitOffset]);
  ExportStamps(u, r, raw);
  Set(r, "TEXT_275",
      TextField(std::string(Bytes(u, kText275HeadOffset, kText275HeadSize)) +
                    std::string(Bytes(u, kText275MidOffset, kText275MidSize)) +
                    std::string(Bytes(u, kText275LastOffset, 1)),
                raw));
  Set(r, "A3_FLAGS", AFlagText(u[kA3FlagsOffset]));
  Set(r, "A4_FLAGS", AFlagText(u[kA4FlagsOffset]));
  SetNumber(r, "PTR_133", GetWord(u, kPtr133Offset));
  SetNumber(r, "NUM_304", GetLong(u, kNum304Offset));
  SetNumber(r, "NUM_314", GetLong(u, kNum314Offset));
  SetNumber(r, "NUM_324", GetLong(u, kNum324Offset));
  SetNumber(r, "CALL_LIMIT", u[kCallLimitOffset]);
  SetNumber(r, "CALL_TODAY", u[kCallTodayOffset]);
  SetNumber(r, "MINS_LIMIT", GetWord(u, kMinsLimitOffset));
  SetNumber(r, "MINS_TODAY", GetWord(u, kMinsTodayOffset));
  SetNumber(r, "BC0_L_HRS", GetWord(u, kBc0LHrsOffset));
  SetNumber(r, "BC0_L_MINS", u[kBc0LMinsOffset]);
  SetNumber(r, "LOT_HRS", GetWord(u, kLotHrsOffset));
  SetNumber(r, "LOT_MINS", u[kLotMinsOffset]);
  SetNumber(r, "BC0_R_HRS", GetWord(u, kBc0RHrsOffset));
  SetNumber(r, "BC0_R_MINS", u[kBc0RMinsOffset]);
  SetNumber(r, "NUM_371", GetLong(u, kNum371Offset));
  // The builder lowers a value above 10 by one, so 10 and 11 both end up
  // as 10; 10 is the one written back.
  int pagelen = u[kPagelenOffset];
  SetNumber(r, "PAGELEN", pagelen <= 10 ? pagelen : pagelen + 1);
  Set(r, "TEXT_384", ToNul(Bytes(u, kText384Offset, kText384Size),
                           kText384Size));
  SetNumber(r, "NET_CREDIT", GetWord(u, kNetCreditOffset));
  SetNumber(r, "NET_DEBIT", GetWord(u, kNetDebitOffset));
  uint8_t bits238 = u[kBits238Offset];
  Set(r, "FLAG_458", Flag(bits238 & kBits238Flag458));
  Set(r, "FLAG_459", Flag(bits238 & kBits238Flag459));
  SetNumber(r, "UP_PROTO", u[kUpProtoOffset]);
  SetNumber(r, "DOWN_PROTO", u[kDownProtoOffset]);
  uint8_t bits242 = u[kBits242Offset];
  SetNumber(r, "MEP_STYLE", bits242 & 0x03);
  SetNumber(r, "MEP_POINT", (bits242 & kBits242MepPoint) != 0);
  SetNumber(r, "MEP_FSE", (bits242 / kBits242MepFseScale) & 0x03);
  Set(r, "FLAG_467", Flag(bits242 & kBits242Flag467));
  const uint8_t* d468 = u.data() + kDate468Offset;
  Set(r, "DATE_468", DateText(d468[0], d468[1], d468[2], raw));
  uint8_t bits246 = u[kBits246Offset];
  Set(r, "FLAG_476", Flag(bits246 & kBits246Flag476));
  Set(r, "FLAG_477", Flag(bits246 & kBits246Flag477));
  Set(r, "CHAR_478", TextField(Bytes(u, kChar478Offset, 1), raw));
  SetNumber(r, "AGED_CUBBY", GetWord(u, kAgedCubbyOffset));
  SetNumber(r, "UL_PTR", GetLong(u, kUlPtrOffset));
  ExportAddressArea(u, r);
  ExportBcGroups(u, r);
  const uint8_t* d830 = u.data() + kDate830Offset;
  Set(r, "DATE_830", DateText(d830[0], d830[1], d830[2], raw));
  return r;
}

}  // namespace queldran::tool
