// repair: a table that LibreOffice or another dBase program saved, written
// back in the layout queldran takes.
#include <ostream>

#include "commands.h"
#include "dbf/dbf_table.h"
#include "platform/io_errors.h"
#include "table_repair.h"

namespace queldran::tool {

int RepairCommand(Io& io, const Args& args) {
  const std::string& in = args.files[0];
  const std::string& out = args.files[1];
  std::string bytes;
  uint8_t err = ReadFileBytes(io.env, in, &bytes);
  if (err != kIoOk) return Fail(io, FileError(in, err));
  RepairedTable table;
  std::string error;
  if (!RepairTable(bytes, in, &table, &error)) return Fail(io, error);
  for (const std::string& w : table.warnings) {
    io.err << "queldran-tool " << io.command << ": warning: " << in << ": "
           << w << "\n";
  }
  if (!OutputAllowed(io, out, args.force)) return kToolFailed;
  if (!WriteOutput(io, out, DbfTableImage(table.records, Today(io.env)))) {
    return kToolFailed;
  }
  size_t n = table.records.size();
  io.out << out << ": " << n << " table records in the layout queldran "
         << "takes, of which it would process " << (n > 0 ? n - 1 : 0)
         << " (record 0 is never imported)\n";
  return kToolOk;
}

}  // namespace queldran::tool
