// The way back from USERLOG.BBS to the table: for each user record, the
// table record that an update run turns into that same user record again.
// Each field is the inverse of what the record builder makes of it.
#ifndef QUELDRAN_TOOLS_QUELDRAN_TOOL_USER_EXPORT_H_
#define QUELDRAN_TOOLS_QUELDRAN_TOOL_USER_EXPORT_H_

#include <string_view>

#include "convert/records.h"
#include "dbf/dbf_layout.h"

namespace queldran::tool {

// The USER_NAME of the record 0 that the tool writes where a table has no
// record of its own there: the importer skips record 0, and the name says
// so to whoever opens the table.
inline constexpr std::string_view kPlaceholderName =
    "(record 0 is never imported)";

// The A-flag text that keeps every flag as the user file has it: queldran
// warns about each blank in an A-flag field, and "-" is the mark it takes
// without a word.
inline constexpr std::string_view kKeepAFlags = "--------";

// Whether the field is one of the four A-flag texts (A1_FLAGS..A4_FLAGS).
bool IsAFlagField(const DbfField& field);

// A record of blanks, but for the A-flag fields, which keep every flag.
DbfRecord EmptyTableRecord();

// Record 0 of a table the tool makes: the name that says it is never
// imported, the A-flags kept.
DbfRecord PlaceholderRecord();

// The table record for `user`.  OLD_NAME and USER_NAME hold the user's
// name; OLD_NAME stays blank when the update could not find the user under
// the name the table can hold (lower-case letters, trailing blanks, more
// than 30 characters), so that such a record is never mistaken for another
// user.  A value too wide for its field is written as the nearest one that
// fits.  Dates that are no calendar dates are written blank and texts up
// to their first NUL, as every dBase reader reads them; `raw` keeps both
// as the user file stores them, for tables that only queldran and the
// tool read.
DbfRecord ExportUserRecord(const UserlogRecord& user, bool raw = false);

// Where in the user record the year byte of the date behind the D field
// `field` stands (a packed date is month, day, year), or -1 for a field
// that is no date of the user record.
int DateYearOffset(const DbfField& field);

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_USER_EXPORT_H_
