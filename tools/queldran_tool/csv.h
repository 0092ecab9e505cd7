// CSV as spreadsheets write it (RFC 4180): cells separated by commas (or
// by the semicolons or tabs of some locales' spreadsheets),
// quoted with double quotes where they hold a comma, a quote, a line end
// or blanks at either end, quotes doubled inside.  Rows end with LF or
// CR LF.
#ifndef QUELDRAN_TOOLS_QUELDRAN_TOOL_CSV_H_
#define QUELDRAN_TOOLS_QUELDRAN_TOOL_CSV_H_

#include <string>
#include <string_view>
#include <vector>

namespace queldran::tool {

struct CsvRow {
  int number = 0;  // from 1, as a spreadsheet numbers its rows
  std::vector<std::string> cells;
};

// The separator of a CSV, from its first line: the first comma, semicolon
// or tab there outside quotes; a comma when there is none (one column).
char CsvSeparator(std::string_view text);

// The rows of `text`, cells separated by `separator`; false with the
// reason in *error ("row 4: ...").
bool ParseCsv(std::string_view text, std::vector<CsvRow>* rows,
              std::string* error, char separator = ',');

// The rows of tab-separated text as SQL servers write it (mariadb -B,
// PostgreSQL's COPY ... TO STDOUT in text format): no quotes, a backslash
// escapes a tab (\t), a line end (\n, \r), a backslash (\\), \b, \f,
// \v and a NUL (\0), any other character stands for itself; a cell of \N
// or NULL, the servers' word for no value, is the empty cell.  A row may
// end with CR LF.  False, with the reason in *error ("row 4: ..."), where a
// backslash ends a line.
bool ParseTsv(std::string_view text, std::vector<CsvRow>* rows,
              std::string* error);

std::string CsvCell(std::string_view text);

// The cells as one row, with its LF.
std::string CsvLine(const std::vector<std::string>& cells);

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_CSV_H_
