// CSV as spreadsheets write it (RFC 4180): cells separated by commas,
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

// The rows of `text`; false with the reason in *error ("row 4: ...").
bool ParseCsv(std::string_view text, std::vector<CsvRow>* rows,
              std::string* error);

std::string CsvCell(std::string_view text);

// The cells as one row, with its LF.
std::string CsvLine(const std::vector<std::string>& cells);

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_CSV_H_
