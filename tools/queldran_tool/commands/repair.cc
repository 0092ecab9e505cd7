// repair: a table that LibreOffice or another dBase program saved, written
// back in the layout queldran takes.
#include <ostream>

#include "commands.h"
#include "tables/dbf_table.h"
#include "platform/io_errors.h"
#include "table_files.h"
#include "table_repair.h"
#include "tool_files.h"

namespace queldran::tool {

namespace {

constexpr char kHelp[] =
    "Writes a table that LibreOffice or another dBase program saved back\n"
    "in the layout queldran takes.  Such programs keep the fields but\n"
    "rewrite the header, and queldran refuses the table as \"not the\n"
    "correct version\": \"(checksum)\" when the descriptors' reserved\n"
    "bytes were cleared, \"(filesize)\" or \"(recordsize)\" when a field\n"
    "was widened (LibreOffice makes a 10-digit number field 11 wide for a\n"
    "minus sign).  The fields are found by their names, in any\n"
    "order and of any width; each value is stored in its field as dBase\n"
    "stores it, numbers aligned right, the records and their deletion\n"
    "marks kept.  A missing field, or a value that does not fit its field\n"
    "or is no whole number where queldran reads one, is an error naming\n"
    "the record and field, and nothing is written.  Fields queldran does\n"
    "not read are left out with a warning.  A flag field comes out T or F\n"
    "from 1/0, Y/N, true/false (GDAL writes booleans as 1 and 0); a number\n"
    "or flag of asterisks (dBase's \"no value\") is empty, a flag so no; a\n"
    "value of NUL bytes (R's missing text) is empty, and a text wider than\n"
    "its field (R widens a field to its name) loses the blanks and NULs\n"
    "behind; a missing end-of-file byte is accepted; every such change is\n"
    "named on standard error, a NUL shown as \\0.  A table whose bytes\n"
    "above 0x7F are all UTF-8 (LibreOffice saving with UTF-8) is\n"
    "converted to code page 437 with a note; --encoding=utf-8 or\n"
    "--encoding=437 forces the character set.\n";

struct RepairOptions {
  bool force = false;
  std::string encoding;  // "utf-8", "437" or empty (found from the bytes)
};

int Repair(Io& io, const RepairOptions& options, const std::string& in,
           const std::string& out) {
  std::string bytes;
  uint8_t err = ReadInput(io, in, &bytes);
  if (err != kIoOk) return Fail(io, FileError(in, err));
  TableEncoding encoding = options.encoding == "utf-8" ? TableEncoding::kUtf8
                           : options.encoding == "437"  ? TableEncoding::kCp437
                                                     : TableEncoding::kDetect;
  RepairedTable table;
  std::string error;
  if (!RepairTable(bytes, in, encoding, &table, &error)) {
    return Fail(io, error);
  }
  if (table.fromUtf8) {
    io.err << "queldran-tool repair: note: " << in
           << (options.encoding.empty()
                   ? ": its texts are UTF-8 (as LibreOffice saves with that "
                     "character set)"
                   : ": its texts are read as UTF-8")
           << "; they are stored in code page 437, which queldran reads "
              "(--encoding=437 takes the bytes as they are)\n";
  }
  for (const std::string& w : table.warnings) {
    io.err << "queldran-tool " << io.command << ": warning: " << in << ": "
           << w << "\n";
  }
  for (const std::string& c : table.changes) {
    io.err << "queldran-tool " << io.command << ": changed: " << in << ": "
           << c << "\n";
  }
  if (!OutputAllowed(io, out, options.force)) return kToolFailed;
  if (!WriteOutput(io, out, ToolTableImage(table.records, Today(io.env)))) {
    return kToolFailed;
  }
  size_t n = table.records.size();
  ReportTo(io, out) << out << ": " << n
                    << " table records in the layout queldran takes, of which "
                       "it would process "
                    << (n > 0 ? n - 1 : 0) << " (record 0 is never imported)\n";
  return kToolOk;
}

int RepairMain(Io& io, const Command& self,
               const std::vector<std::string>& args) {
  RepairOptions options;
  std::vector<std::string> files;
  if (auto end = ReadCommandLine(
          io, self, args,
          {Option::Flag("--force", &options.force),
           Option::Value("--encoding", &options.encoding, {"utf-8", "437"})},
          &files)) {
    return *end;
  }
  return Repair(io, options, files[0], files[1]);
}

}  // namespace

const Command kRepairCommand = {
    "repair",
    "makes a table of queldran's layout from a dBase table",
    "[--force] [--encoding=utf-8|437] IN.DBF OUT.DBF",
    2,
    kHelp,
    RepairMain};

}  // namespace queldran::tool
