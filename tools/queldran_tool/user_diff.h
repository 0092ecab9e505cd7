// What a run did to the user file, record by record, found by comparing
// the file before and after it: every field that changed, named and shown
// as dump shows it, and every changed byte that no field shows.
#ifndef QUELDRAN_TOOLS_QUELDRAN_TOOL_USER_DIFF_H_
#define QUELDRAN_TOOLS_QUELDRAN_TOOL_USER_DIFF_H_

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "convert/records.h"
#include "dump_rows.h"

namespace queldran::tool {

struct FieldChange {
  std::string name;        // dump's name, or "name_area" ... for bytes
  bool bytes = false;      // bytes that no field shows, in hex
  std::string where;       // for bytes: "45-49"
  DumpValue before, after;  // before is unset for an appended record
};

struct UserChange {
  enum class Kind { kUpdated, kAppended, kRemoved };
  size_t record = 0;
  Kind kind = Kind::kUpdated;
  std::string name;  // the user's name after the run (before, if removed)
  std::vector<FieldChange> fields;
};

struct UserDiff {
  std::vector<UserChange> changes;
  size_t unchanged = 0;
  // Bytes after the last whole record that differ (a file that does not
  // end on a record's border).
  bool tailChanged = false;
};

// `before` and `after` are the user file's bytes.  With `freshFile` (an
// overwrite run that made its fresh file), every record after the sysop's
// is a new user: the old ones are removed and the new ones appended.
// An appended record is compared with the zero record an append starts
// from, and only its new values are shown.
UserDiff DiffUserFiles(std::string_view before, std::string_view after,
                       bool freshFile);

// One block per user ("record 3 \"CAROL\": appended", then a line per
// field), or with `json` one JSON object per user per line.
void WriteUserChange(std::ostream& out, const UserChange& change, bool json);

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_USER_DIFF_H_
