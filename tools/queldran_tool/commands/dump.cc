// dump: a user file or a table, one line per record, for reading, grepping
// and diffing.  A table starts with the header that only dBase files have
// (a user file has no header at all); one of another layout than the
// importer's is refused, not read as a user file.
#include <ostream>

#include "commands.h"
#include "tables/dbf_table.h"
#include "platform/io_errors.h"
#include "row_format.h"
#include "table_csv.h"
#include "table_files.h"
#include "tool_files.h"
#include "user_files.h"

namespace queldran::tool {

namespace {

constexpr char kHelp[] =
    "Writes one line per record to standard output, every field decoded,\n"
    "texts in UTF-8: CSV with a header, or JSON lines with --json.  A\n"
    "table is told from a user file by its header.  Record 0 is marked:\n"
    "the sysop's in a user file, never imported in a table.\n";

struct DumpOptions {
  bool json = false;
};

int Dump(Io& io, const DumpOptions& options, const std::string& in) {
  InputFile input;
  std::string start;
  uint8_t err = input.Open(io, in);
  if (err == kIoOk) err = input.Read(kDbfHeaderLimit, &start);
  if (err != kIoOk) return Fail(io, FileError(in, err));

  // The first bytes tell a table from a user file.  Then one row at a
  // time, written as it is made: a file of thousands of records is never
  // held whole, nor are its rows.
  auto show = [&](const RowKeys& keys, const DumpRow& row) {
    io.out << (options.json ? JsonRowLine(keys, row) : CsvRowLine(row));
  };
  UserlogDamage damage;
  if (LooksLikeDbfTable(start)) {
    start.clear();
    DbfTable table;
    size_t count = 0;
    if (!StartTable(io, in, input, &table, &count)) return kToolFailed;
    if (!options.json) {
      io.out << CsvHeader(kTableKeys, TableRow(BlankDbfRecord(), 0));
    }
    DbfRecord record;
    err = ForEachRecord(input, kDbfRecordLength, count,
                        [&](std::string_view bytes, size_t k) {
                          bytes.copy(reinterpret_cast<char*>(record.data()),
                                     record.size());
                          show(kTableKeys,
                               TableRow(record, static_cast<uint32_t>(k)));
                          return true;
                        });
  } else {
    // A user file is whole 512-byte records and nothing else; an empty
    // file, or a shorter one that is no table, is neither.  A longer one
    // that ends part way through a record is taken as a user file that a
    // crash or a cut-off copy damaged: its whole records are shown.
    start.clear();
    const uint64_t size = input.Size();
    if (size < static_cast<uint64_t>(kUserlogRecordLength)) {
      return Fail(io, in + " is neither a dBase table nor a user file (" +
                          std::to_string(size) +
                          " bytes, not whole records of " +
                          std::to_string(kUserlogRecordLength) + ")");
    }
    const size_t count = static_cast<size_t>(size / kUserlogRecordLength);
    if (!UserCountAllowed(io, in, count)) return kToolFailed;
    err = input.Rewind(0);
    if (err != kIoOk) return Fail(io, FileError(in, err));
    if (!options.json) {
      io.out << CsvHeader(kUserKeys, UserRow(UserlogRecord{}, 0));
    }
    UserlogDamageScan scan;
    UserlogRecord user;
    err = ForEachRecord(input, kUserlogRecordLength, count,
                        [&](std::string_view bytes, size_t k) {
                          scan.Add(bytes);
                          bytes.copy(reinterpret_cast<char*>(user.data()),
                                     user.size());
                          show(kUserKeys,
                               UserRow(user, static_cast<uint32_t>(k)));
                          return true;
                        });
    std::string tail;
    if (err == kIoOk) err = input.Read(kUserlogRecordLength, &tail);
    scan.Add(tail);
    damage = scan.Result();
  }
  if (err != kIoOk) return Fail(io, FileError(in, err));
  // The rows above are all the file holds, shown so that what is left can
  // be read; the exit code still tells a script that this is no board to
  // go on with.
  if (damage.Damaged()) {
    return Fail(io, in + " is damaged: " + DamageText(damage) +
                        "; the backups ULOGBBS.BAK and ULOGPTR.BAK of the "
                        "last run may hold the board as it was "
                        "(queldran-tool restore puts them back)");
  }
  return kToolOk;
}

int DumpMain(Io& io, const Command& self,
             const std::vector<std::string>& args) {
  DumpOptions options;
  std::vector<std::string> files;
  if (auto end = ReadCommandLine(io, self, args,
                                 {Option::Flag("--json", &options.json)},
                                 &files)) {
    return *end;
  }
  return Dump(io, options, files[0]);
}

}  // namespace

const Command kDumpCommand = {
    "dump",
    "shows a user file or a table, one line per record",
    "[--json] USERLOG.BBS|TABLE.DBF",
    1,
    kHelp,
    DumpMain};

}  // namespace queldran::tool
