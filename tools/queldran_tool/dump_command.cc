// dump: a user file or a table, one line per record, for reading, grepping
// and diffing.  A table starts with the header that only dBase files have
// (a user file has no header at all); one of another layout than the
// importer's is refused, not read as a user file.
#include <ostream>

#include "commands.h"
#include "dbf/dbf_table.h"
#include "platform/io_errors.h"
#include "row_format.h"
#include "table_csv.h"

namespace queldran::tool {

int DumpCommand(Io& io, const Args& args) {
  const std::string& in = args.files[0];
  std::string bytes;
  uint8_t err = ReadFileBytes(io.env, in, &bytes);
  if (err != kIoOk) return Fail(io, FileError(in, err));

  std::vector<DumpRow> rows;
  const RowKeys* keys = &kUserKeys;
  DumpRow header = UserRow(UserlogRecord{}, 0);
  if (LooksLikeDbfTable(bytes)) {
    DbfTable table;
    if (!ParseTable(io, in, bytes, &table)) return kToolFailed;
    for (size_t k = 0; k < table.records.size(); ++k) {
      rows.push_back(TableRow(table.records[k], static_cast<uint32_t>(k)));
    }
    keys = &kTableKeys;
    header = TableRow(BlankDbfRecord(), 0);
  } else {
    // A user file is whole 512-byte records and nothing else; an empty
    // file, or one of another size that is no table, is neither.
    if (bytes.empty() || bytes.size() % static_cast<size_t>(kUserlogRecordLength) != 0) {
      return Fail(io, in + " is neither a dBase table nor a user file (" +
                          std::to_string(bytes.size()) +
                          " bytes, not whole records of " +
                          std::to_string(kUserlogRecordLength) + ")");
    }
    std::vector<UserlogRecord> users;
    if (!UserRecords(io, in, bytes, &users)) return kToolFailed;
    for (size_t k = 0; k < users.size(); ++k) {
      rows.push_back(UserRow(users[k], static_cast<uint32_t>(k)));
    }
  }
  if (!args.json) io.out << CsvHeader(*keys, header);
  for (const DumpRow& row : rows) {
    io.out << (args.json ? JsonRowLine(*keys, row) : CsvRowLine(row));
  }
  return kToolOk;
}

}  // namespace queldran::tool
