// Export of one user record.  The builder's steps, undone row by row of the
// field table: the texts are cut out of their places, the A-flag bytes
// become "x" and "." (so that the merge sets and clears every flag to what
// it was), the bit sets become their flags, pagelen is raised again, and
// the numbers, dates and stamps become the texts the decoding reads them
// from.
#include "user_export.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "convert/field_table.h"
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

const DbfField& FieldNamed(std::string_view name) {
  const DbfField* f = FindDbfField(name);
  if (f == nullptr) {
    throw std::logic_error("export has no field " + std::string(name));
  }
  return *f;
}

// The value in the field's place, as DbfStoredForm stores it: a record is
// made for every user, so each value goes straight to its position, the
// field found once and not by its name for every value.
void Put(DbfRecord& r, const DbfField& f, std::string_view value) {
  if (value.size() > f.length) {
    throw std::logic_error(std::string("export does not fit field ") + f.name);
  }
  char* at = reinterpret_cast<char*>(r.data()) + f.position;
  std::memset(at, ' ', f.length);
  size_t start = f.type == 'N' ? f.length - value.size() : 0;
  std::memcpy(at + start, value.data(), value.size());
}

void Set(DbfRecord& r, const char* name, std::string_view value) {
  Put(r, FieldNamed(name), value);
}

// The table's field for each row of the field table, by its place.
const DbfField& FieldOf(const FieldRow& row) {
  static const std::array<const DbfField*, kFieldTable.size()> fields = [] {
    std::array<const DbfField*, kFieldTable.size()> all{};
    for (size_t i = 0; i < kFieldTable.size(); ++i) {
      all[i] = &FieldNamed(kFieldTable[i].name);
    }
    return all;
  }();
  return *fields[static_cast<size_t>(&row - kFieldTable.data())];
}

// The fields that the name area, the stamps and the address area fill,
// found once.
struct AreaFields {
  const DbfField* userName;
  const DbfField* text61;
  const DbfField* oldName;
  std::array<const DbfField*, kStampCount> stampDate;
  std::array<const DbfField*, kStampCount> stampTime;
  std::array<const DbfField*, kAddressLineCount> address;
};

const AreaFields& Areas() {
  static const AreaFields areas = [] {
    AreaFields a{};
    a.userName = &FieldNamed("USER_NAME");
    a.text61 = &FieldNamed("TEXT_61");
    a.oldName = &FieldNamed("OLD_NAME");
    for (int k = 0; k < kStampCount; ++k) {
      std::string n = std::to_string(k);
      a.stampDate[static_cast<size_t>(k)] = &FieldNamed("STAMP" + n + "_D");
      a.stampTime[static_cast<size_t>(k)] = &FieldNamed("STAMP" + n + "_T");
    }
    for (int k = 0; k < kAddressLineCount; ++k) {
      a.address[static_cast<size_t>(k)] =
          &FieldNamed("ADDR" + std::to_string(k + 1));
    }
    return a;
  }();
  return areas;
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

void PutNumber(DbfRecord& r, const DbfField& f, int64_t v) {
  Put(r, f, Number(v, f.length));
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
  Put(r, *Areas().userName, name);
  Put(r, *Areas().text61, text61);
  // The update looks the user up under the table's OLD_NAME, trailing
  // blanks removed and upper-cased; only a name that this gives back
  // exactly finds its own record and no other.
  std::string_view trimmed = name;
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
  if (NameKey(trimmed) == name) {
    Put(r, *Areas().oldName, name);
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
    Put(r, *Areas().stampDate[static_cast<size_t>(k)], date);
    Put(r, *Areas().stampTime[static_cast<size_t>(k)], time);
  }
}

void ExportAddressArea(const UserlogRecord& u, DbfRecord& r) {
  std::string_view area = Bytes(u, kAddressAreaOffset, kAddressAreaSize);
  for (int k = 0; k < kAddressLineCount; ++k) {
    size_t nul = area.find('\0');
    std::string_view line = area.substr(0, nul);
    Put(r, *Areas().address[static_cast<size_t>(k)],
        line.substr(0, kNameFieldWidth));
    area = nul == std::string_view::npos ? std::string_view()
                                         : area.substr(nul + 1);
  }
}

// A number as the row's bytes hold it: a byte or a word unsigned, four
// bytes signed.
int64_t StoredNumber(const UserlogRecord& u, const FieldRow& row) {
  const UserBytes& at = row.pieces[0];
  if (at.size == 4) return GetLong(u, at.offset);
  if (at.size == 2) return GetWord(u, at.offset);
  return u[at.offset];
}

// A text as the row's pieces hold it, the pieces put together again.
std::string StoredText(const UserlogRecord& u, const FieldRow& row) {
  std::string text;
  for (const UserBytes& piece : row.pieces) {
    text += Bytes(u, piece.offset, piece.size);
  }
  return text;
}

// The value of a part of a bit-set byte: its bits, moved down to bit 0.
int PartOf(uint8_t byte, uint8_t bits) {
  int shift = 0;
  while (!(bits >> shift & 1)) ++shift;
  return (byte & bits) >> shift;
}

// The table field of one row that a value of its own fills; the name
// area, the stamps and the address area are made whole above.
void ExportRow(const UserlogRecord& u, DbfRecord& r, const FieldRow& row,
               bool raw) {
  const UserBytes& at = row.pieces[0];
  const uint8_t byte = u[at.offset];
  const DbfField& field = FieldOf(row);
  switch (row.store) {
    case FieldStore::kNowhere:
    case FieldStore::kNameArea:
    case FieldStore::kNameAreaText:
    case FieldStore::kAddressLine:
    case FieldStore::kStampTime:
      break;
    case FieldStore::kText:
      Put(r, field, TextField(StoredText(u, row), raw));
      break;
    case FieldStore::kText384:
      Put(r, field, ToNul(Bytes(u, at.offset, at.size), at.size));
      break;
    case FieldStore::kAFlags:
      Put(r, field, AFlagText(byte));
      break;
    case FieldStore::kNumber:
      if (row.read == FieldRead::kCharCode) {
        Put(r, field, TextField(Bytes(u, at.offset, 1), raw));
        break;
      }
      [[fallthrough]];
    case FieldStore::kPointer:
    case FieldStore::kProtocol:
      PutNumber(r, field, StoredNumber(u, row));
      break;
    case FieldStore::kPagelen:
      // The builder lowers a value above 10 by one, so 10 and 11 both end
      // up as 10; 10 is the one written back.
      PutNumber(r, field, byte <= 10 ? byte : byte + 1);
      break;
    case FieldStore::kBit:
      Put(r, field, Flag(byte & row.bits));
      break;
    case FieldStore::kBits242:
      if (row.read == FieldRead::kFlag) {
        Put(r, field, Flag(byte & row.bits));
      } else {
        PutNumber(r, field, PartOf(byte, row.bits));
      }
      break;
    case FieldStore::kPackedDate:
      if (row.read == FieldRead::kDate) {
        const uint8_t* d = u.data() + at.offset;
        Put(r, field, DateText(d[0], d[1], d[2], raw));
      }
      break;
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
    if (IsAFlagField(f)) Put(r, f, kKeepAFlags);
  }
  return r;
}

DbfRecord PlaceholderRecord() {
  DbfRecord r = EmptyTableRecord();
  Set(r, "USER_NAME", kPlaceholderName);
  return r;
}

int DateYearOffset(const DbfField& field) {
  constexpr int kYearInPackedDate = 2;
  for (const FieldRow& row : kFieldTable) {
    if (row.store == FieldStore::kPackedDate &&
        std::string_view(row.name) == field.name) {
      return row.pieces[0].offset + kYearInPackedDate;
    }
  }
  return -1;
}

DbfRecord ExportUserRecord(const UserlogRecord& u, bool raw) {
  DbfRecord r = BlankDbfRecord();
  ExportNameArea(u, r);
  ExportStamps(u, r, raw);
  ExportAddressArea(u, r);
  for (const FieldRow& row : kFieldTable) ExportRow(u, r, row, raw);
  return r;
}

}  // namespace queldran::tool
