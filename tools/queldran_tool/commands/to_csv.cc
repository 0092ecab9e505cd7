// to-csv: a table as UTF-8 CSV for a spreadsheet.
#include <ostream>

#include "commands.h"
#include "table_csv.h"
#include "table_files.h"
#include "tool_files.h"

namespace queldran::tool {

namespace {

constexpr char kHelp[] =
    "Writes the table as UTF-8 CSV for a spreadsheet: RECORD, DELETED and\n"
    "the 125 fields; record 0 is the row \"0 (never imported)\".\n";

struct ToCsvOptions {
  bool force = false;
};

int ToCsv(Io& io, const ToCsvOptions& options, const std::string& in,
          const std::string& out) {
  DbfTable table;
  if (!ReadTable(io, in, &table)) return kToolFailed;
  if (!OutputAllowed(io, out, options.force)) return kToolFailed;
  if (!WriteOutput(io, out, TableCsv(table.records))) return kToolFailed;
  ReportTo(io, out) << out << ": " << table.records.size()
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
