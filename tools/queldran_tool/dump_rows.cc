#include "dump_rows.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>

#include "convert/record_layout.h"
#include "dbf/dbf_layout.h"
#include "tables/dbf_table.h"

namespace queldran::tool {

std::string Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string t;
  for (char c : bytes) {
    auto b = static_cast<uint8_t>(c);
    t += kDigits[b >> 4];
    t += kDigits[b & 15];
  }
  return t;
}

namespace {

bool IsBitRow(const FieldRow& row) {
  return row.store == FieldStore::kBit || row.store == FieldStore::kBits242;
}

class Values {
 public:
  void Text(const std::string& name, std::string_view text) {
    values_.push_back({name, std::string(text), ""});
  }
  void Number(const std::string& name, int64_t v) {
    values_.push_back({name, std::to_string(v), std::to_string(v)});
  }
  void Flag(const std::string& name, bool on) {
    values_.push_back({name, on ? "T" : "F", on ? "true" : "false"});
  }
  std::vector<DumpValue> Take() { return std::move(values_); }

 private:
  std::vector<DumpValue> values_;
};

std::string_view Bytes(const UserlogRecord& u, int offset, int size) {
  return std::string_view(reinterpret_cast<const char*>(u.data()) + offset,
                          static_cast<size_t>(size));
}

std::string_view ToNul(std::string_view s) {
  return s.substr(0, s.find('\0'));
}

std::string TwoDigits(uint8_t v) {
  char t[4];
  std::snprintf(t, sizeof t, "%02u", v);
  return t;
}

std::string Date(const uint8_t* d) {
  return TwoDigits(d[0]) + "/" + TwoDigits(d[1]) + "/" + TwoDigits(d[2]);
}

std::string AFlags(uint8_t flags) {
  std::string t;
  for (int bit = 7; bit >= 0; --bit) t += (flags >> bit & 1) ? 'x' : '.';
  return t;
}

// The bit-set bytes, each with the bits its rows rule, in the order the
// field table first names them.
struct BitSetByte {
  uint16_t offset;
  uint8_t ruled;
};

const std::vector<BitSetByte>& BitSetBytes() {
  static const std::vector<BitSetByte> bytes = [] {
    std::vector<BitSetByte> found;
    for (const FieldRow& row : kFieldTable) {
      if (!IsBitRow(row)) continue;
      const uint16_t offset = row.pieces[0].offset;
      auto at = std::find_if(
          found.begin(), found.end(),
          [&](const BitSetByte& b) { return b.offset == offset; });
      if (at == found.end()) at = found.insert(found.end(), {offset, 0});
      at->ruled = static_cast<uint8_t>(at->ruled | row.bits);
    }
    return found;
  }();
  return bytes;
}

std::string BitSetName(uint16_t offset) {
  return "bits_" + std::to_string(offset);
}

// The bits of the bit-set bytes that no flag rules, as "bits_62:0x84"
// for each byte that has any.
std::string OtherBits(const UserlogRecord& u) {
  std::string t;
  for (const BitSetByte& b : BitSetBytes()) {
    const char other = static_cast<char>(u[b.offset] & ~b.ruled);
    if (other == 0) continue;
    if (!t.empty()) t += ' ';
    t += BitSetName(b.offset) + ":0x" + Hex(std::string_view(&other, 1));
  }
  return t;
}

std::string HostBytes(const UserlogRecord& u) {
  std::string t;
  for (const RecordRange& r : kNeverWritten) {
    t += Hex(Bytes(u, r.first, r.last - r.first + 1));
  }
  return t;
}

// A dBase number as JSON: the number itself when the field holds a plain
// decimal, null when it is blank, else the text (a JSON string).
std::string NumberJson(const std::string& value) {
  if (value.empty()) return "null";
  size_t i = value[0] == '-' ? 1 : 0;
  if (i == value.size() || value.size() - i > 18) return "";
  for (size_t j = i; j < value.size(); ++j) {
    if (value[j] < '0' || value[j] > '9') return "";
  }
  return std::to_string(std::stoll(value));
}

std::string FlagJson(const std::string& value) {
  if (value.empty()) return "null";
  if (value == "T" || value == "t" || value == "Y" || value == "y") {
    return "true";
  }
  if (value == "F" || value == "f" || value == "N" || value == "n") {
    return "false";
  }
  return "";
}

// The areas whose bytes are named as a whole, since no byte of them
// belongs to one value alone: the name and text_61 move with the name's
// length, the address lines with the lengths before them, and the stamps
// and bc times are named once for their many rows.
struct UserArea {
  uint16_t offset;
  uint16_t size;
  const char* name;
};

constexpr UserArea kUserAreas[] = {
    {kNameAreaOffset, kNameAreaSize, "name_area"},
    {kStampsOffset, kStampSize * kStampCount, "stamps"},
    {kAddressAreaOffset, kAddressAreaSize, "address_area"},
    {kBcGroupsOffset, kBcGroupStep * kBcGroupCount, "bc_times"},
};

// The texts that a NUL ends, one after the other in `area`, `count` of
// them; those past the area's end are empty.
std::vector<std::string_view> NulEndedTexts(std::string_view area,
                                            int count) {
  std::vector<std::string_view> texts;
  for (int k = 0; k < count; ++k) {
    std::string_view text = ToNul(area);
    texts.push_back(text);
    area = text.size() < area.size() ? area.substr(text.size() + 1)
                                     : std::string_view();
  }
  return texts;
}

int64_t StoredNumber(const UserlogRecord& u, const UserBytes& at) {
  if (at.size == 4) return GetLong(u, at.offset);
  if (at.size == 2) return GetWord(u, at.offset);
  return u[at.offset];
}

// The value of a part of a bit-set byte: its bits, moved down to bit 0.
int PartOf(uint8_t byte, uint8_t bits) {
  int shift = 0;
  while (!(bits >> shift & 1)) ++shift;
  return (byte & bits) >> shift;
}

// The values of one user record, row by row of the field table.  The name
// area and the address area are split into their texts once, and each of
// their rows takes its text in turn.
class UserValues {
 public:
  explicit UserValues(const UserlogRecord& u)
      : u_(u),
        names_(NulEndedTexts(Bytes(u, kNameAreaOffset, kNameAreaSize), 2)),
        lines_(NulEndedTexts(Bytes(u, kAddressAreaOffset, kAddressAreaSize),
                             kAddressLineCount)) {}

  void Add(const FieldRow& row) {
    const std::string name = UserValueName(row);
    const UserBytes& at = row.pieces[0];
    const uint8_t byte = u_[at.offset];
    switch (row.store) {
      case FieldStore::kNowhere:
      case FieldStore::kStampTime:  // shown with its date
        break;
      case FieldStore::kNameArea:
        v_.Text(name, names_[0]);
        break;
      case FieldStore::kNameAreaText:
        v_.Text(name, names_[1]);
        break;
      case FieldStore::kAddressLine:
        v_.Text(name, lines_[line_++]);
        break;
      case FieldStore::kText: {
        std::string text;
        for (const UserBytes& piece : row.pieces) {
          text += Bytes(u_, piece.offset, piece.size);
        }
        v_.Text(name, text);
        break;
      }
      case FieldStore::kText384:
        v_.Text(name, ToNul(Bytes(u_, at.offset, at.size)));
        break;
      case FieldStore::kAFlags:
        v_.Text(name, AFlags(byte));
        break;
      case FieldStore::kNumber:
        if (row.read == FieldRead::kCharCode) {
          v_.Text(name, Bytes(u_, at.offset, 1));
          break;
        }
        [[fallthrough]];
      case FieldStore::kPointer:
      case FieldStore::kPagelen:
      case FieldStore::kProtocol:
        v_.Number(name, StoredNumber(u_, at));
        break;
      case FieldStore::kBit:
        v_.Flag(name, byte & row.bits);
        break;
      case FieldStore::kBits242:
        if (row.read == FieldRead::kFlag) {
          v_.Flag(name, byte & row.bits);
        } else {
          v_.Number(name, PartOf(byte, row.bits));
        }
        break;
      case FieldStore::kPackedDate: {
        const uint8_t* d = u_.data() + at.offset;
        if (row.read == FieldRead::kStamp) {
          // The record keeps a stamp whole: its time follows its date.
          const uint8_t* t = d + kPackedDateSize;
          v_.Text(name, Date(d) + " " + TwoDigits(t[0]) + ":" +
                            TwoDigits(t[1]));
        } else {
          v_.Text(name, Date(d));
        }
        break;
      }
    }
  }

  std::vector<DumpValue> Take() {
    v_.Text("other_bits", OtherBits(u_));
    v_.Text("host_bytes", HostBytes(u_));
    return v_.Take();
  }

 private:
  const UserlogRecord& u_;
  const std::vector<std::string_view> names_, lines_;
  size_t line_ = 0;
  Values v_;
};

}  // namespace

std::string UserValueName(const FieldRow& row) {
  if (row.store == FieldStore::kNowhere) return "";
  // The record's own name for the name area's first text.
  if (row.store == FieldStore::kNameArea) return "name";
  std::string name = row.name;
  for (char& c : name) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // STAMPk_D and STAMPk_T: the one stamp k of the record.
  if (row.read == FieldRead::kStamp || row.read == FieldRead::kStampTime) {
    name.resize(name.rfind('_'));
  }
  return name;
}

std::vector<DumpValue> UserRecordValues(const UserlogRecord& u) {
  UserValues values(u);
  for (const FieldRow& row : kFieldTable) values.Add(row);
  return values.Take();
}

std::vector<DumpValue> TableRecordValues(const DbfRecord& record) {
  std::vector<DumpValue> values;
  std::string deleted(1, static_cast<char>(record[0]));
  values.push_back({"DELETED", deleted == " " ? "" : deleted, ""});
  for (const DbfField& f : DbfFields()) {
    std::string value = DbfFieldValue(record, f);
    std::string json;
    if (f.type == 'N') json = NumberJson(value);
    if (f.type == 'L') json = FlagJson(value);
    if (f.type == 'D' && value.empty()) json = "null";
    values.push_back({f.name, value, json});
  }
  return values;
}

std::string UserByteName(int offset) {
  for (const UserArea& a : kUserAreas) {
    if (offset >= a.offset && offset < a.offset + a.size) return a.name;
  }
  for (const FieldRow& row : kFieldTable) {
    for (const UserBytes& piece : row.pieces) {
      if (offset < piece.offset || offset >= piece.offset + piece.size) {
        continue;
      }
      return IsBitRow(row) ? BitSetName(piece.offset) : UserValueName(row);
    }
  }
  return "host_bytes";
}

}  // namespace queldran::tool
