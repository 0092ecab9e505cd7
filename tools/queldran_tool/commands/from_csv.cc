// from-csv: the table that a UTF-8 CSV describes, or an error naming the
// row and column that does not fit and no file at all.
#include <ostream>

#include "code_pages.h"
#include "commands.h"
#include "platform/io_errors.h"
#include "table_csv.h"
#include "table_files.h"
#include "tool_files.h"

namespace queldran::tool {

namespace {

constexpr char kHelp[] =
    "Writes the table that a UTF-8 CSV describes, in the layout queldran\n"
    "takes.  The header names the columns (any of the fields, in any\n"
    "order; RECORD and DELETED as to-csv writes them).  The row marked\n"
    "\"0 (never imported)\" becomes record 0; without one, record 0 is the\n"
    "placeholder and the rows are records 1 on.  Cells are separated by\n"
    "commas, semicolons or tabs, as the header line shows.  Flags take any\n"
    "usual spelling of yes or no (T/F, Y/N, 1/0, true/false); a blank\n"
    "A-flag cell keeps every flag (--------).  A value longer than its\n"
    "field, a character outside code page 437, a number that is not whole\n"
    "or a flag that is no yes or no is an error naming its row and column,\n"
    "and nothing is written.\n"
    "\n"
    "What SQL servers write comes back too.  A row whose USER_NAME or\n"
    "OLD_NAME is \"(record 0 is never imported)\", in any case, is record 0\n"
    "wherever it stands.  Dates may be YYYY-MM-DD; 0000-00-00, NULL and \\N\n"
    "there are no date.  --format=tsv reads tab-separated text as\n"
    "\"mariadb -B\" and PostgreSQL's COPY ... TO STDOUT write it: no quotes,\n"
    "\\t \\n \\\\ escapes, \\N or NULL for no value.  --encoding=437 takes\n"
    "the cells as code page 437 bytes (a latin1 client reading a MariaDB\n"
    "table that dbf2mysql loaded gives those); utf-8 is the default, and\n"
    "850, 852, 1252 and iso-8859-1 are converted, spelt as repair takes\n"
    "them.\n";

struct FromCsvOptions {
  bool force = false;
  std::string format;    // "csv" (the default) or "tsv"
  std::string encoding;  // a code page's name; UTF-8 when empty
};

int FromCsv(Io& io, const FromCsvOptions& options, const std::string& in,
            const std::string& out) {
  std::string csv;
  uint8_t err = ReadInput(io, in, &csv);
  if (err != kIoOk) return Fail(io, FileError(in, err));
  std::vector<DbfRecord> records;
  std::string problem;
  CsvForm form;
  form.tsv = options.format == "tsv";
  if (!options.encoding.empty()) {
    ParseCodePageName(options.encoding, &form.page);
  }
  if (!TableFromCsv(csv, &records, &problem, form)) {
    return Fail(io, in + ": " + problem);
  }
  if (!OutputAllowed(io, out, options.force)) return kToolFailed;
  if (!WriteOutput(io, out, ToolTableImage(records, Today(io.env)))) {
    return kToolFailed;
  }
  ReportTo(io, out) << out << ": " << records.size()
                    << " table records, of which queldran would process " << records.size() - 1
                    << " (record 0 is never imported)\n";
  return kToolOk;
}

int FromCsvMain(Io& io, const Command& self,
                const std::vector<std::string>& args) {
  FromCsvOptions options;
  std::vector<std::string> files;
  if (auto end = ReadCommandLine(io, self, args,
                                 {Option::Flag("--force", &options.force),
                                  Option::Value("--format", &options.format,
                                                {"csv", "tsv"}),
                                  Option::Checked("--encoding", &options.encoding,
                                                  IsCodePageName, kCodePageChoices)},
                                 &files)) {
    return *end;
  }
  return FromCsv(io, options, files[0], files[1]);
}

}  // namespace

const Command kFromCsvCommand = {
    "from-csv",
    "writes the table that a UTF-8 CSV describes",
    "[--force] [--format=csv|tsv] [--encoding=NAME] IN.CSV OUT.DBF",
    2,
    kHelp,
    FromCsvMain};

}  // namespace queldran::tool
