// dump: a user file or a table, one line per record, for reading, grepping
// and diffing.
#include <ostream>

#include "commands.h"
#include "dbf/dbf_file.h"
#include "dbf/dbf_layout.h"
#include "dbf/dbf_table.h"
#include "platform/io_errors.h"
#include "row_format.h"
#include "table_csv.h"

namespace queldran::tool {

namespace {

// A table starts with the header that only dBase files have; a user file
// has no header at all.
bool LooksLikeTable(std::string_view bytes) {
  auto le16 = [&](size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                                 static_cast<uint8_t>(bytes[at + 1]) << 8);
  };
  return bytes.size() >= kDbfHeaderLength &&
         static_cast<uint8_t>(bytes[0]) == kDbfVersion &&
         le16(8) == kDbfHeaderLength && le16(10) == kDbfRecordLength;
}

}  // namespace

int DumpCommand(Io& io, const Args& args) {
  const std::string& in = args.files[0];
  std::string bytes;
  uint8_t err = ReadFileBytes(io.env, in, &bytes);
  if (err != kIoOk) return Fail(io, FileError(in, err));

  std::vector<DumpRow> rows;
  const RowKeys* keys = &kUserKeys;
  DumpRow header = UserRow(UserlogRecord{}, 0);
  if (LooksLikeTable(bytes)) {
    DbfTable table;
    if (!ParseTable(io, in, bytes, &table)) return kToolFailed;
    for (size_t k = 0; k < table.records.size(); ++k) {
      rows.push_back(TableRow(table.records[k], static_cast<uint32_t>(k)));
    }
    keys = &kTableKeys;
    header = TableRow(BlankDbfRecord(), 0);
  } else {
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
