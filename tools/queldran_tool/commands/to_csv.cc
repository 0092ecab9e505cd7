// to-csv: a table as UTF-8 CSV for a spreadsheet.
#include <ostream>

#include "commands.h"
#include "platform/io_errors.h"
#include "table_csv.h"
#include "table_files.h"
#include "tool_files.h"

namespace queldran::tool {

namespace {

// Turns a table into CSV one record at a time. ToCsvMain passes the input and output names to
// ToCsv, which opens the table, checks the output, writes the header and then a row for each
// record. Success is reported only after both the reading and the closing Finish have gone well.
constexpr char kHelp[] =
    "Writes the table as UTF-8 CSV for a spreadsheet: RECORD, DELETED and\n"
    "the 125 fields; record 0 is the row \"0 (never imported)\".\n";

struct ToCsvOptions {
  bool force = false;
};

int ToCsv(Io& io, const ToCsvOptions& options, const std::string& in,
          const std::string& out) {
  InputFile input;
  DbfTable table;
  size_t count = 0;
  if (!OpenTable(io, in, &input, &table, &count)) return kToolFailed;
  // Must come before the OutputFile below is made for the same name.
  if (!OutputAllowed(io, out, options.force)) return kToolFailed;
  // Row by row as the records are read: the CSV of a whole board is never
  // held, nor the table.
  OutputFile csv(io, out);
  csv.Write(TableCsvHeader());
  // One buffer serves all records, so each row is built before the next record overwrites it.
  DbfRecord record;
  uint8_t err = ForEachRecord(input, kDbfRecordLength, count,
                              [&](std::string_view bytes, size_t k) {
                                bytes.copy(reinterpret_cast<char*>(record.data()),
                                           record.size());
                                csv.Write(TableCsvRow(record, k));
                                return true;
                              });
  // A read error returns before Finish, so a partial CSV is not reported as done.
  if (err != kIoOk) return Fail(io, FileError(in, err));
  input.Close();
  // Results of the single writes are not looked at above; a failed output is caught here.
  if (!csv.Finish()) return kToolFailed;
  // The header is not counted: a count of 3 means the header and three rows.
  ReportTo(io, out) << out << ": " << count
                    << " table records as CSV rows (record 0 first)\n";
  return kToolOk;
}

int ToCsvMain(Io& io, const Command& self,
              const std::vector<std::string>& args) {
  ToCsvOptions options;
  std::vector<std::string> files;
  if (auto end = ReadCommandLine(io, self, args,
                                 {Option::Flag("--force", &options.force)},
                                 &files)) {
    return *end;
  }
  return ToCsv(io, options, files[0], files[1]);
}

}  // namespace

const Command kToCsvCommand = {
    "to-csv",
    "writes a table as UTF-8 CSV for a spreadsheet",
    "[--force] TABLE.DBF OUT.CSV",
    2,
    kHelp,
    ToCsvMain};

}  // namespace queldran::tool
