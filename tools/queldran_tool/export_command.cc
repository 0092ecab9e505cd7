// export: a user file as a table that an update run turns back into the
// same user file.
#include <ostream>

#include "commands.h"
#include "dbf/dbf_layout.h"
#include "tables/dbf_table.h"
#include "platform/cp437.h"
#include "round_trip.h"
#include "user_export.h"

namespace queldran::tool {

namespace {

// Stops at the first NUL or after 30 bytes, so a name that fills its whole place needs no
// terminator. The bytes stay in code page 437; the caller converts them for the message.
std::string NameOf(const UserlogRecord& user) {
  std::string name;
  for (int i = 0; i < 30 && user[i] != 0; ++i) {
    name += static_cast<char>(user[i]);
  }
  return name;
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
  // The raw form is the reference: a field whose bytes agree in both records was stored as it is
  // and needs no explanation.
  DbfRecord raw = ExportUserRecord(user, /*raw=*/true);
  for (const DbfField& f : DbfFields()) {
    if (DbfFieldBytes(raw, f) == DbfFieldBytes(written, f)) continue;
    std::string stored = DbfFieldValue(raw, f);
    std::string why;
    if (f.type == 'D') {
      why = " \"" + Cp437ToUtf8(stored) + "\" is no calendar date: written blank";
    } else if (stored.find_first_not_of('\0', stored.find('\0')) ==
               std::string::npos) {
      // Here nothing but NULs follows the first one, as in "AB" and two NULs. With "AB", NUL, "C"
      // the search finds the C, and the branch below applies.
      why = ": the NULs that pad it come back as blanks";
    } else {
      why = ": the bytes after its NUL are left out";
    }
    forms.push_back(std::string(f.name) + why);
  }
  return forms;
}

}  // namespace

// Users that would not come back exactly are warned about and counted, but the table is still
// written and the command still returns kToolOk.
int ExportCommand(Io& io, const Args& args) {
  const std::string& in = args.files[0];
  const std::string& out = args.files[1];
  std::vector<UserlogRecord> users;
  if (!ReadUserFile(io, in, &users)) return kToolFailed;
  if (!OutputAllowed(io, out, args.force)) return kToolFailed;

  std::vector<DbfRecord> table;
  UpdateSimulator update(io.env);
  size_t changed = 0;
  for (size_t k = 0; k < users.size(); ++k) {
    table.push_back(ExportUserRecord(users[k], args.raw));
    // Record 0 is never imported, so it always stays as it is.
    if (k == 0) continue;
    // The table record just made is run through a simulated update over the user it came from, so
    // a byte that differs in `back` is one the trip through the table loses.
    UserlogRecord back =
        update.Update(static_cast<uint16_t>(k), table.back(), users[k]);
    std::vector<std::string> lost = DifferingValues(users[k], back);
    if (lost.empty()) continue;
    ++changed;
    std::vector<std::string> forms = ReaderForms(users[k], table.back());
    io.err << "queldran-tool export: warning: user record " << k << " ("
           << Cp437ToUtf8(NameOf(users[k])) << "): an update from the table would change "
           << Joined(lost) << (forms.empty() ? "" : " (" + Joined(forms) + ")")
           << "\n";
  }
  // A user file without records still gives a table of one record, so the summary then reads 1
  // table record from 0 user records.
  if (table.empty()) table.push_back(PlaceholderRecord());

  if (!WriteOutput(io, out, ToolTableImage(table, Today(io.env)))) {
    return kToolFailed;
  }
  io.out << out << ": " << table.size() << " table records from "
         << users.size() << " user records";
  if (changed > 0) io.out << "; " << changed << " would not come back exactly";
  io.out << "\n";
  return kToolOk;
}

}  // namespace queldran::tool
