/*
 * Builds dBase user files for tests in memory and writes them to disk. A DbfRecordBuilder edits
 * one fixed-length record in place; DbfImage joins such records with a header and end byte, and
 * WriteDbfFile saves the result through WriteRawFile. Tests needing a damaged file alter the image
 * between those two steps. WriteSizedDbfFile skips the records and only stretches the file.
 */
#include "support/dbf_fixture.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "dbf/dbf_layout.h"
#include "tables/dbf_table.h"

namespace queldran::testing {

namespace {

// Turns a misspelt field name into an exception, so callers can use the reference without a null
// check.
const DbfField& FieldNamed(std::string_view name) {
  const DbfField* f = FindDbfField(name);
  if (f == nullptr) {
    throw std::invalid_argument("no dBase field " + std::string(name));
  }
  return *f;
}

// A fixed date keeps the images identical from one test run to the next.
constexpr DbfDate kFixtureDate{1995, 12, 1};

}  // namespace

DbfRecordBuilder::DbfRecordBuilder() {
  DbfRecord blank = BlankDbfRecord();
  bytes_.assign(reinterpret_cast<const char*>(blank.data()), blank.size());
}

DbfRecordBuilder& DbfRecordBuilder::Set(std::string_view field,
                                        std::string_view value) {
  const DbfField& f = FieldNamed(field);
  std::string stored;
  if (!DbfStoredForm(f, value, &stored)) {
    throw std::invalid_argument("value \"" + std::string(value) +
                                "\" is longer than field " + f.name);
  }
  // The stored form is as wide as the field, so the record keeps its length and later fields keep
  // their positions.
  bytes_.replace(f.position, f.length, stored);
  return *this;
}

DbfRecordBuilder& DbfRecordBuilder::SetAt(int position,
                                          std::string_view bytes) {
  // The negative test comes first because the cast would turn a negative position into a huge one.
  // In an 838-byte record, one byte at 837 fits (838), two do not (839). A refused call changes
  // nothing.
  if (position < 0 ||
      static_cast<size_t>(position) + bytes.size() > bytes_.size()) {
    throw std::invalid_argument("bytes run past the end of the record");
  }
  bytes_.replace(static_cast<size_t>(position), bytes.size(), bytes);
  return *this;
}

DbfRecordBuilder& DbfRecordBuilder::MarkDeleted() {
  bytes_[0] = '*';
  return *this;
}

std::string DbfRecordBuilder::Get(std::string_view field) const {
  const DbfField& f = FieldNamed(field);
  return bytes_.substr(f.position, f.length);
}

std::string DbfImage(const std::vector<DbfRecordBuilder>& records) {
  std::vector<DbfRecord> table(records.size());
  for (size_t k = 0; k < records.size(); ++k) {
    // Copies a full record without a length check; this holds because no builder method changes
    // the size of bytes_.
    std::memcpy(table[k].data(), records[k].Bytes().data(), kDbfRecordLength);
  }
  return DbfTableImage(table, kFixtureDate);
}

void WriteDbfFile(const std::string& path,
                  const std::vector<DbfRecordBuilder>& records) {
  WriteRawFile(path, DbfImage(records));
}

void WriteRawFile(const std::string& path, const std::string& bytes) {
  // Binary mode keeps bytes such as 0x1A and line feeds untranslated on every platform.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Also catches a file that could not be opened, since that leaves the stream failed.
  if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteSizedDbfFile(const std::string& path, uint32_t recordCount) {
  uint8_t header[kDbfHeaderLength];
  WriteDbfHeader(header, recordCount, kFixtureDate);
  WriteRawFile(
      path, std::string(reinterpret_cast<const char*>(header), sizeof header));
  // Grows the file to where the record after the last would start; the added bytes read as zero.
  // For 2 records that is 4033 + 1676 = 5709 bytes, and the end byte makes 5710.
  std::filesystem::resize_file(path, RecordOffset(recordCount));
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.put(static_cast<char>(kDbfEndOfFile));
  if (!out) throw std::runtime_error("cannot write " + path);
}

void PutLe16(std::string& image, size_t offset, uint16_t value) {
  // Uses at(), so an offset outside the image throws. 4000 is 0x0FA0 and is stored as A0, 0F.
  image.at(offset) = static_cast<char>(value & 0xFF);
  image.at(offset + 1) = static_cast<char>(value >> 8);
}

}  // namespace queldran::testing
