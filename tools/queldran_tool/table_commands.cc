// template, to-csv, from-csv and fields: tables made and read without
// dBase, and what their fields are.
#include <ostream>

#include "commands.h"
#include "tables/dbf_table.h"
#include "field_guide.h"
#include "platform/io_errors.h"
#include "table_csv.h"
#include "user_export.h"

namespace queldran::tool {

// The image holds one record, the placeholder, which takes the place of record 0 so that the first
// user added is not the one passed over.
int TemplateCommand(Io& io, const Args& args) {
  const std::string& out = args.files[0];
  if (!OutputAllowed(io, out, args.force)) return kToolFailed;
  if (!WriteOutput(io, out, ToolTableImage({PlaceholderRecord()},
                                          Today(io.env)))) {
    return kToolFailed;
  }
  io.out << out << ": an empty table; record 0 is never imported, add the "
                   "users from record 1 on\n";
  return kToolOk;
}

// The table is read before the output is looked at, so an unreadable input ends the command with
// the output untouched.
int ToCsvCommand(Io& io, const Args& args) {
  const std::string& in = args.files[0];
  const std::string& out = args.files[1];
  DbfTable table;
  if (!ReadTable(io, in, &table)) return kToolFailed;
  if (!OutputAllowed(io, out, args.force)) return kToolFailed;
  if (!WriteOutput(io, out, TableCsv(table.records))) return kToolFailed;
  io.out << out << ": " << table.records.size()
         << " table records as CSV rows (record 0 first)\n";
  return kToolOk;
}

// The whole CSV becomes records in memory first: a fault in its last row still leaves the output
// as it was.
int FromCsvCommand(Io& io, const Args& args) {
  const std::string& in = args.files[0];
  const std::string& out = args.files[1];
  std::string csv;
  uint8_t err = ReadFileBytes(io.env, in, &csv);
  if (err != kIoOk) return Fail(io, FileError(in, err));
  std::vector<DbfRecord> records;
  std::string problem;
  if (!TableFromCsv(csv, &records, &problem)) {
    return Fail(io, in + ": " + problem);
  }
  if (!OutputAllowed(io, out, args.force)) return kToolFailed;
  if (!WriteOutput(io, out, ToolTableImage(records, Today(io.env)))) {
    return kToolFailed;
  }
  // A CSV that was accepted counts at least record 0, given or added, so the subtraction cannot go
  // below zero. Three user rows without a record 0 make 4 table records, 3 of them to process.
  io.out << out << ": " << records.size() << " table records, of which "
         << "queldran would process " << records.size() - 1
         << " (record 0 is never imported)\n";
  return kToolOk;
}

int FieldsCommand(Io& io, const Args&) {
  io.out << FieldGuideText();
  return kToolOk;
}

}  // namespace queldran::tool
