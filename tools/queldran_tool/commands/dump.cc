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
  std::string bytes;
  uint8_t err = ReadInput(io, in, &bytes);
  if (err != kIoOk) return Fail(io, FileError(in, err));

  std::vector<DumpRow> rows;
  const RowKeys* keys = &kUserKeys;
  DumpRow header = UserRow(UserlogRecord{}, 0);
  UserlogDamage damage;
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
    // file, or a shorter one that is no table, is neither.  A longer one
    // that ends part way through a record is taken as a user file that a
    // crash or a cut-off copy damaged: its whole records are shown.
    if (bytes.size() < static_cast<size_t>(kUserlogRecordLength)) {
      return Fail(io, in + " is neither a dBase table nor a user file (" +
                          std::to_string(bytes.size()) +
                          " bytes, not whole records of " +
                          std::to_string(kUserlogRecordLength) + ")");
    }
    damage = FindUserlogDamage(bytes);
    const size_t whole = bytes.size() - damage.partialBytes;
    std::vector<UserlogRecord> users;
    if (!UserRecords(io, in, std::string_view(bytes).substr(0, whole),
                     &users)) {
      return kToolFailed;
    }
    for (size_t k = 0; k < users.size(); ++k) {
      rows.push_back(UserRow(users[k], static_cast<uint32_t>(k)));
    }
  }
  if (!options.json) io.out << CsvHeader(*keys, header);
  for (const DumpRow& row : rows) {
    io.out << (options.json ? JsonRowLine(*keys, row) : CsvRowLine(row));
  }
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
