// export: a user file as a table that an update run turns back into the
// same user file.
#include <ostream>

#include "commands.h"
#include "convert/field_table.h"
#include "dbf/dbf_layout.h"
#include "tables/dbf_table.h"
#include "platform/cp437.h"
#include "platform/io_errors.h"
#include "round_trip.h"
#include "table_files.h"
#include "tool_files.h"
#include "user_export.h"
#include "user_files.h"

namespace queldran::tool {

namespace {

constexpr char kHelp[] =
    "Turns a user file into a table: table record k from user record k,\n"
    "record 0 (the sysop's, never imported) included, OLD_NAME and\n"
    "USER_NAME both the user's name.  Run queldran in update mode on the\n"
    "table as it is and USERLOG.BBS stays byte for byte as it was; a user\n"
    "for whom that cannot hold is named on standard error with the values\n"
    "the table cannot carry.  So that every dBase reader reads the table\n"
    "right, a stored date that is no calendar date is written blank and a\n"
    "text up to its NUL (the user is named with the field); --raw keeps\n"
    "both as stored, for tables that only queldran and this tool read.\n";

struct ExportOptions {
  bool force = false;
  bool raw = false;  // dates and texts as stored, not as dBase readers read
};

std::string NameOf(const UserlogRecord& user) {
  std::string name;
  for (int i = 0; i < 30 && user[i] != 0; ++i) {
    name += static_cast<char>(user[i]);
  }
  return name;
}

std::string_view RecordBytes(const DbfRecord& record) {
  return std::string_view(reinterpret_cast<const char*>(record.data()),
                          record.size());
}

std::string Joined(const std::vector<std::string>& names) {
  std::string t;
  for (const std::string& n : names) t += (t.empty() ? "" : ", ") + n;
  return t;
}

// The fields that export writes otherwise than the user file stores them,
// so that other readers read them right, and how.
std::vector<std::string> ReaderForms(const UserlogRecord& user,
                                     const DbfRecord& written) {
  std::vector<std::string> forms;
  DbfRecord raw = ExportUserRecord(user, /*raw=*/true);
  for (const DbfField& f : DbfFields()) {
    if (DbfFieldBytes(raw, f) == DbfFieldBytes(written, f)) continue;
    std::string stored = DbfFieldValue(raw, f);
    std::string why;
    int yearAt = f.type == 'D' ? DateYearOffset(f) : -1;
    if (yearAt >= 0 && user[static_cast<size_t>(yearAt)] > kYearLimit) {
      // The table's four-digit year would show 99 for such a byte, a date
      // that looks right; the byte itself says what is wrong.
      why = ": its year byte (user record byte " + std::to_string(yearAt) +
            ") holds " + std::to_string(user[static_cast<size_t>(yearAt)]) +
            ", above " + std::to_string(kYearLimit) + ": written blank";
    } else if (f.type == 'D') {
      why = " \"" + Cp437ToUtf8(stored) + "\" is no calendar date: written blank";
    } else if (stored.find_first_not_of('\0', stored.find('\0')) ==
               std::string::npos) {
      why = ": the NULs that pad it come back as blanks";
    } else {
      why = ": the bytes after its NUL are left out";
    }
    forms.push_back(std::string(f.name) + why);
  }
  return forms;
}

int Export(Io& io, const ExportOptions& options, const std::string& in,
           const std::string& out) {
  InputFile input;
  size_t count = 0;
  if (!OpenUserFile(io, in, &input, &count)) return kToolFailed;
  if (!OutputAllowed(io, out, options.force)) return kToolFailed;

  // Each user becomes his table record and goes out at once, so that a
  // board of any size takes a few pieces of memory; the header counts the
  // records from the file's size.  A board without users still gets
  // record 0, as every table the tool writes has one.
  const size_t records = count == 0 ? 1 : count;
  OutputFile table(io, out);
  table.Write(ToolTableHeader(static_cast<uint32_t>(records), Today(io.env)));
  if (count == 0) table.Write(RecordBytes(PlaceholderRecord()));
  size_t changed = 0;
  UserlogRecord user;
  uint8_t err = ForEachRecord(
      input, kUserlogRecordLength, count, [&](std::string_view bytes, size_t k) {
        bytes.copy(reinterpret_cast<char*>(user.data()), user.size());
        DbfRecord row = ExportUserRecord(user, options.raw);
        table.Write(RecordBytes(row));
        // Record 0 is never imported, so it always stays as it is.
        if (k == 0) return true;
        UserlogRecord back = UpdatedUser(static_cast<uint16_t>(k), row, user);
        std::vector<std::string> lost = DifferingValues(user, back);
        if (lost.empty()) return true;
        ++changed;
        std::vector<std::string> forms = ReaderForms(user, row);
        io.err << "queldran-tool export: warning: user record " << k << " ("
               << Cp437ToUtf8(NameOf(user))
               << "): an update from the table would change " << Joined(lost)
               << (forms.empty() ? "" : " (" + Joined(forms) + ")") << "\n";
        return true;
      });
  if (err != kIoOk) return Fail(io, FileError(in, err));
  table.Write(std::string(1, static_cast<char>(kDbfEndOfFile)));
  input.Close();
  if (!table.Finish()) return kToolFailed;
  std::ostream& report = ReportTo(io, out);
  report << out << ": " << records << " table records from " << count
         << " user records";
  if (changed > 0) report << "; " << changed << " would not come back exactly";
  report << "\n";
  return kToolOk;
}

int ExportMain(Io& io, const Command& self,
               const std::vector<std::string>& args) {
  ExportOptions options;
  std::vector<std::string> files;
  if (auto end = ReadCommandLine(io, self, args,
                                 {Option::Flag("--force", &options.force),
                                  Option::Flag("--raw", &options.raw)},
                                 &files)) {
    return *end;
  }
  return Export(io, options, files[0], files[1]);
}

}  // namespace

const Command kExportCommand = {
    "export",
    "turns a user file into a table an update turns back",
    "[--force] [--raw] USERLOG.BBS OUT.DBF",
    2,
    kHelp,
    ExportMain};

}  // namespace queldran::tool
