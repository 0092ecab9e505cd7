// Building USERLOG.DBF files for tests: records from field values, whole
// files with the one header the importer accepts, and raw bytes for
// damaged or hostile files.
//
//   DbfRecordBuilder r;
//   r.Set("USER_NAME", "JOHN SMITH").Set("LOGONS", "42");
//   WriteDbfFile(dir.File("USERLOG.DBF"), {DbfRecordBuilder(), r});
//
// Record 0 of a dBase file is never imported, so a file for an import run
// starts with a placeholder record, as above.  Field names are those of
// src/dbf/dbf_layout.cc (OLD_NAME, USER_NAME, PRIV, LOGONS, STAMP0_D,
// STAMP0_T, ADDR1, BC1_L_HRS, DATE_830, ...).
//
// A damaged file starts from the image of a good one:
//
//   std::string image = DbfImage({r});
//   PutLe16(image, 8, 4000);   // header length
//   image.pop_back();          // no end-of-file byte
//   WriteRawFile(dir.File("USERLOG.DBF"), image);
#ifndef QUELDRAN_TESTS_SUPPORT_DBF_FIXTURE_H_
#define QUELDRAN_TESTS_SUPPORT_DBF_FIXTURE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace queldran::testing {

// One 838-byte record: the deletion flag and every field blank until set.
// Mistakes in a test (an unknown field, a value longer than its field, bytes
// past the record's end) throw std::invalid_argument, which fails the test.
class DbfRecordBuilder {
 public:
  DbfRecordBuilder();

  // The value in the named field, as dBase stores it: number fields (N)
  // right-aligned, all others left-aligned, blank-filled to the width.
  // Flags (L) take "T", "F", "Y", "N" or " "; dates (D) "YYYYMMDD"; a
  // stamp is a date in STAMPk_D and "hhmm" in STAMPk_T.
  DbfRecordBuilder& Set(std::string_view field, std::string_view value);

  // `bytes` exactly as given from record byte `position` on (1 is the first
  // byte of OLD_NAME), across field borders if need be.
  DbfRecordBuilder& SetAt(int position, std::string_view bytes);

  // "*" in byte 0, dBase's mark for a deleted record.
  DbfRecordBuilder& MarkDeleted();

  // The field's bytes as they stand.
  std::string Get(std::string_view field) const;

  // All 838 bytes.
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// A complete file: the header for records.size() records (last updated
// 1 December 1995), the records in order, the end-of-file byte 0x1A.
std::string DbfImage(const std::vector<DbfRecordBuilder>& records);

// DbfImage written to `path`.
void WriteDbfFile(const std::string& path,
                  const std::vector<DbfRecordBuilder>& records);

// `bytes` written to `path` as they are.
void WriteRawFile(const std::string& path, const std::string& bytes);

// A good file of `recordCount` records that takes next to no disk space:
// the header, a hole of NUL records up to the last, and the end byte.  For
// the user limits, where only the size counts.
void WriteSizedDbfFile(const std::string& path, uint32_t recordCount);

// Where descriptor i (from 1) starts in an image.
constexpr size_t DescriptorOffset(int i) { return 32 * static_cast<size_t>(i); }

// Where record k (from 0) starts in an image.
constexpr size_t RecordOffset(uint32_t k) { return 4033 + 838 * size_t{k}; }

// Overwrites two bytes of `image` at `offset`, least significant first.
void PutLe16(std::string& image, size_t offset, uint16_t value);

}  // namespace queldran::testing

#endif  // QUELDRAN_TESTS_SUPPORT_DBF_FIXTURE_H_
