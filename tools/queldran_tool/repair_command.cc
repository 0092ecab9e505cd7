// repair: a table that LibreOffice or another dBase program saved, written
// back in the layout queldran takes.
#include <ostream>

#include "commands.h"
#include "tables/dbf_table.h"
#include "platform/io_errors.h"
#include "table_repair.h"

namespace queldran::tool {

// Reads, repairs, reports and then writes. Warnings and changes go to io.err before the output is
// checked, so they are shown even when the output is refused.
int RepairCommand(Io& io, const Args& args) {
  const std::string& in = args.files[0];
  const std::string& out = args.files[1];
  std::string bytes;
  uint8_t err = ReadFileBytes(io.env, in, &bytes);
  if (err != kIoOk) return Fail(io, FileError(in, err));
  // Without one of the two names the encoding is kDetect; what was found then comes back in
  // table.fromUtf8.
  TableEncoding encoding = args.encoding == "utf-8" ? TableEncoding::kUtf8
                           : args.encoding == "437"  ? TableEncoding::kCp437
                                                     : TableEncoding::kDetect;
  RepairedTable table;
  std::string error;
  // A table that cannot be repaired ends the command here, before the output is touched.
  if (!RepairTable(bytes, in, encoding, &table, &error)) {
    return Fail(io, error);
  }
  if (table.fromUtf8) {
    // An empty args.encoding means that UTF-8 was detected rather than asked for, and the note
    // words it so.
    io.err << "queldran-tool repair: note: " << in
           << (args.encoding.empty()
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
  if (!OutputAllowed(io, out, args.force)) return kToolFailed;
  if (!WriteOutput(io, out, ToolTableImage(table.records, Today(io.env)))) {
    return kToolFailed;
  }
  size_t n = table.records.size();
  // Record 0 is taken off the count: 5 records give 4. An empty table is handled apart, because 0
  // - 1 in size_t would wrap to a huge number.
  io.out << out << ": " << n << " table records in the layout queldran "
         << "takes, of which it would process " << (n > 0 ? n - 1 : 0)
         << " (record 0 is never imported)\n";
  return kToolOk;
}

}  // namespace queldran::tool
