// A table as CSV and back: one row per table record under a header of the
// field names, RECORD and DELETED in front.  Record 0 is the row whose
// RECORD cell reads "0 (never imported)"; a CSV without it (one made by
// hand) gets the placeholder record 0, and its rows become records 1 on.
#ifndef QUELDRAN_TOOLS_QUELDRAN_TOOL_TABLE_CSV_H_
#define QUELDRAN_TOOLS_QUELDRAN_TOOL_TABLE_CSV_H_

#include <string>
#include <string_view>
#include <vector>

#include "convert/records.h"
#include "dump_rows.h"

namespace queldran::tool {

inline constexpr const char kTableRecord0Note[] = "never imported";
inline constexpr const char kUserRecord0Note[] = "the sysop's";

DumpRow TableRow(const DbfRecord& record, uint32_t number);
DumpRow UserRow(const UserlogRecord& record, uint32_t number);

// UTF-8 CSV of every record, record 0 first.
std::string TableCsv(const std::vector<DbfRecord>& records);
// The same in pieces, for a table written row by row: the header line,
// then the line of each record k.
std::string TableCsvHeader();
std::string TableCsvRow(const DbfRecord& record, size_t k);

// The records of a UTF-8 CSV; false, with one line naming the CSV row and
// column in *error, when a value is longer than its field, a character has
// no code page 437 byte, a number field holds anything but a whole number
// (blanks around it do not count), or the CSV is not one of a table.  The header
// names any of the columns, in any order (fields left out stay blank);
// RECORD cells other than record 0's are for reading only: the order of
// the rows decides.  A time of 1 to 3 digits in a STAMPk_T column, as a
// spreadsheet makes of "0930", gets its leading zeros back.
bool TableFromCsv(std::string_view csv, std::vector<DbfRecord>* records,
                  std::string* error);

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_TABLE_CSV_H_
