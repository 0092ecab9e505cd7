// A table as CSV and back: one row per table record under a header of the
// field names, RECORD and DELETED in front.  Record 0 is the row whose
// RECORD cell reads "0 (never imported)"; a CSV without it (one made by
// hand) gets the placeholder record 0, and its rows become records 1 on.
#ifndef QUELDRAN_TOOLS_QUELDRAN_TOOL_TABLE_CSV_H_
#define QUELDRAN_TOOLS_QUELDRAN_TOOL_TABLE_CSV_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "code_pages.h"
#include "csv.h"
#include "convert/records.h"
#include "dump_rows.h"

namespace queldran::tool {

inline constexpr const char kTableRecord0Note[] = "never imported";
inline constexpr const char kUserRecord0Note[] = "the sysop's";

DumpRow TableRow(const DbfRecord& record, uint32_t number);
DumpRow UserRow(const UserlogRecord& record, uint32_t number);

// How the text to read is written: CSV (or tab-separated text from a
// spreadsheet, told by the header line) or SQL servers' tab-separated
// text (ParseTsv); cells in UTF-8, in code page 437 bytes (as a latin1
// client reads them from a server column that holds the table's bytes),
// or in another set a spreadsheet or server saved them in.
struct CsvForm {
  bool tsv = false;
  CodePage page = CodePage::kUtf8;
};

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
// the rows decides.  The placeholder (USER_NAME or OLD_NAME "(record 0 is
// never imported)", in any case) is record 0 wherever its row stands, as
// SQL servers keep no order of their own.  A time of 1 to 3 digits in a
// STAMPk_T column, as a spreadsheet makes of "0930", gets its leading
// zeros back.  A date cell may be YYYY-MM-DD as SQL servers write it;
// 0000-00-00 (MariaDB's) and NULL or \N there are the empty date.
bool TableFromCsv(std::string_view csv, std::vector<DbfRecord>* records,
                  std::string* error, const CsvForm& form = {});

// The same, row by row as `reader` reads them (made with the form's tsv
// and, for UTF-8, skipBom): each record but record 0 is handed to
// `record` as its row is read, in order (records 1 on); *record0 and
// *count (record 0 counted) come at the end.  A table over the limit is
// handed out no further than the limit, though its rows are still read:
// the message tells their count, and a CSV error further on comes first,
// as it does for the whole text.  False with *error as TableFromCsv
// words it, or with *error empty when the reader could not read its text
// (reader.ReadError()).
bool TableFromCsvRows(CsvReader& reader, const CsvForm& form,
                      const std::function<void(const DbfRecord&)>& record,
                      DbfRecord* record0, size_t* count, std::string* error);

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_TABLE_CSV_H_
