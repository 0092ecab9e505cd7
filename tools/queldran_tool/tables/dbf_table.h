// Whole USERLOG.DBF tables as data: field values in the form dBase stores
// them, and table files (header, records, end byte) read and written
// through the Env.  The importer reads its table record by record
// (dbf_file.h); this is for the programs that make and read tables, and for
// the tests, so that every table the project writes comes from one place.
#ifndef QUELDRAN_TOOLS_QUELDRAN_TOOL_TABLES_DBF_TABLE_H_
#define QUELDRAN_TOOLS_QUELDRAN_TOOL_TABLES_DBF_TABLE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/records.h"
#include "dbf/dbf_layout.h"
#include "platform/env.h"

namespace queldran {

// A record of blanks: not deleted, every field empty.
DbfRecord BlankDbfRecord();

// The `field.length` bytes that stand for `value` in the field: number
// fields (N) right-aligned, all others left-aligned, blanks around.  False
// when the value is longer than the field; the bytes are not checked
// otherwise, since the import itself takes any bytes.
bool DbfStoredForm(const DbfField& field, std::string_view value,
                   std::string* stored);

// DbfStoredForm into the field's place in `record`; false (and the record
// unchanged) when the value does not fit.
bool PutDbfField(DbfRecord& record, const DbfField& field,
                 std::string_view value);

// The field's bytes exactly as stored.
std::string_view DbfFieldBytes(const DbfRecord& record, const DbfField& field);

// The value a person reads in the field: its bytes without the blanks that
// pad them (leading ones for N, trailing ones for the other types), so
// that DbfStoredForm of it gives the stored bytes back.
std::string DbfFieldValue(const DbfRecord& record, const DbfField& field);

struct DbfTable {
  DbfDate lastUpdate;
  std::vector<DbfRecord> records;
  // The descriptors carry the checksum the importer demands; a table that
  // another program saved may have the right fields without it.
  bool checksumOk = true;
};

// The bytes of a whole table file: the header for these records, the
// records, the end byte.
std::string DbfTableImage(const std::vector<DbfRecord>& records,
                          const DbfDate& lastUpdate);

// The header alone, for a table written record by record: the image is
// this, the records, then kDbfEndOfFile.
std::string DbfTableHeader(uint32_t recordCount, const DbfDate& lastUpdate);

// The header of a table file of `fileSize` bytes, from its first bytes
// (kDbfHeaderLength of them, or the whole file when it is shorter): what
// ParseDbfTable checks, the records counted from the size but not read.
// The records then follow from byte kDbfHeaderLength, kDbfRecordLength
// each.
bool ParseDbfHeader(std::string_view header, uint64_t fileSize,
                    DbfTable* table, size_t* recordCount,
                    std::string* problem);

// Reads a table file's bytes.  A file with the importer's layout (the
// header length, the record length and the 125 fields by name, type and
// length) gives true; anything else false, with the reason in *problem.
// Records are counted from the size as the importer counts them; a file
// may lack its end byte, but no more than that.
bool ParseDbfTable(std::string_view bytes, DbfTable* table,
                   std::string* problem);

// A table of any layout, as another program wrote it: the fields its
// descriptors announce, in their order, and its records as stored.  This is
// how a table with the importer's fields but not its exact layout (fields
// widened, reordered or with other reserved bytes) is read, so that it can
// be written out again in that layout.
struct ForeignDbfField {
  std::string name;    // as stored, up to its first NUL
  char type = 'C';     // the descriptor's type letter, not checked
  uint8_t length = 0;
  uint8_t decimals = 0;
  uint32_t position = 0;  // first byte in the record (the fields in order)
};

struct ForeignDbfTable {
  std::vector<ForeignDbfField> fields;
  uint32_t recordLength = 0;
  // Where the records start, and how many the header counts.
  uint32_t headerLength = 0;
  size_t recordCount = 0;
  // Each recordLength bytes, the deletion flag first (ParseForeignDbfTable
  // only).
  std::vector<std::string> records;
  // Whole records the file holds behind those its header counts; a dBase
  // reader ignores them, the importer (which counts by size) would not.
  size_t uncountedRecords = 0;
};

// True when the bytes start with a dBase III header (version byte 0x03 or
// 0x83, a header length within the file, descriptors ended by 0x0D), of
// whatever fields.  A user file starts with a name, so never looks so.
bool LooksLikeDbfTable(std::string_view bytes);

// Reads a dBase III table of any fields: the header's record count, as
// dBase readers take it.  False, with the reason in *problem, when the
// header does not describe the bytes (a field sum that is not the record
// length, fewer records than counted).
bool ParseForeignDbfTable(std::string_view bytes, ForeignDbfTable* table,
                          std::string* problem);

// The same from the file's first kDbfHeaderLimit bytes (or the whole file
// when it is shorter) and its size: the fields and the counts, the records not read.
bool ParseForeignDbfHeader(std::string_view start, uint64_t fileSize,
                           ForeignDbfTable* table, std::string* problem);

// The first bytes of a file that hold any dBase III header whole: its
// length is a 16-bit number, and a descriptor that starts within it is
// read whole.
inline constexpr size_t kDbfHeaderLimit = 65536 + 32;

// The value a person reads in the field: for numbers (N, F) its bytes
// without blanks at either end, for the other types without blanks at the
// end, as DbfFieldValue reads the importer's fields.
std::string ForeignFieldValue(std::string_view record,
                              const ForeignDbfField& field);

// A whole file through the Env: 0 or the I/O error number.  The reader
// opens for reading only, so it never changes the file.
uint8_t ReadFileBytes(Env& env, const std::string& name, std::string* bytes);

// Creates (or truncates) the file and writes `bytes`, forced onto the disk.
// When a write fails part way, the half-written file is erased again.
uint8_t WriteFileBytes(Env& env, const std::string& name,
                       std::string_view bytes);

// The same for a scratch file, made new: what stands under the name is
// erased first (a link itself, never what it points at), and the file is
// created only where nothing stands then (Env::CreateNewFile).  What cannot
// be erased (a directory) answers with the erase's error.
uint8_t WriteNewFileBytes(Env& env, const std::string& name,
                          std::string_view bytes);

}  // namespace queldran

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_TABLES_DBF_TABLE_H_
