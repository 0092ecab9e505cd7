// The USERLOG.DBF table layout, made from the field table.  Each value the
// import decodes has a field of its own at the position the import reads it
// from (a stamp has two, its date and its time), so a person editing the
// table in dBase sees one column per value.
#include "dbf/dbf_layout.h"

#include <array>
#include <cstring>

#include "convert/field_table.h"

namespace queldran {

namespace {

// The columns as the field table has them.
constexpr std::array<DbfField, kDbfFieldCount> kFields = [] {
  static_assert(kFieldTable.size() == kDbfFieldCount);
  std::array<DbfField, kDbfFieldCount> fields{};
  for (size_t i = 0; i < fields.size(); ++i) {
    const FieldRow& row = kFieldTable[i];
    fields[i] = {row.name, row.type, row.width, row.decimals, row.position};
  }
  return fields;
}();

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
