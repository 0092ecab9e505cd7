// The one dBase III table layout the importer accepts: 125 fields that fill
// bytes 1..837 of the 838-byte record (byte 0 is the deletion flag), and
// the 4033-byte header that announces them.  The importer itself only
// checks the header's lengths and a checksum over the field descriptors;
// this table is what makes a file pass that checksum, so test files and
// any tool that writes USERLOG.DBF files build their headers from here.
#ifndef QUELDRAN_DBF_DBF_LAYOUT_H_
#define QUELDRAN_DBF_DBF_LAYOUT_H_

#include <cstdint>
#include <span>
#include <string_view>

#include "convert/records.h"
#include "dbf/dbf_file.h"

namespace queldran {

// One field of the table.  Types are genuine dBase III ones, so any dBase
// reader opens the file: C text, N number (right-aligned digits, no
// decimals), L yes/no flag, D date YYYYMMDD.
struct DbfField {
  const char* name;   // upper case, at most 10 characters
  char type;          // 'C', 'N', 'L' or 'D'
  uint8_t length;     // bytes in the record
  uint8_t decimals;   // always 0
  uint16_t position;  // first byte in the record (1..837)
};

constexpr uint8_t kDbfVersion = 0x03;  // dBase III without memo file
constexpr uint8_t kDbfHeaderEnd = 0x0D;
constexpr uint8_t kDbfEndOfFile = 0x1A;  // the one byte after the records
constexpr uint16_t kDbfDescriptorLength = 32;

// The fields in record order; entry i - 1 is descriptor i.
std::span<const DbfField> DbfFields();

// The field of that name (exact, upper case), or nullptr.
const DbfField* FindDbfField(std::string_view name);

// The date a header says it was last updated.
struct DbfDate {
  uint16_t year = 1995;  // four digits, 1900..2155
  uint8_t month = 1;
  uint8_t day = 1;
};

// A complete dBase III header: version, last update, record count, header
// and record lengths, the 125 descriptors and the terminator.  The
// descriptors carry the checksum balance in their reserved bytes (see
// dbf_layout.cc), so the header passes ValidateDbf.
void WriteDbfHeader(uint8_t out[kDbfHeaderLength], uint32_t recordCount,
                    const DbfDate& lastUpdate);

// Adds descriptor `number` (from 1) to the running descriptor checksum:
// number x each of bytes 0-11 (name and type) and 16-19 (length, decimal
// count and the two reserved bytes), modulo 65536.  Bytes 12-15 and 20-31
// are work areas that dBase rewrites freely, so they do not count.
uint16_t AddDescriptorChecksum(uint16_t sum, uint16_t number,
                               const uint8_t descriptor[kDbfDescriptorLength]);

}  // namespace queldran

#endif  // QUELDRAN_DBF_DBF_LAYOUT_H_
