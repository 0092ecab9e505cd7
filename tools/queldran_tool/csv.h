// CSV as spreadsheets write it (RFC 4180): cells separated by commas (or
// by the semicolons or tabs of some locales' spreadsheets),
// quoted with double quotes where they hold a comma, a quote, a line end
// or blanks at either end, quotes doubled inside.  Rows end with LF or
// CR LF.
#ifndef QUELDRAN_TOOLS_QUELDRAN_TOOL_CSV_H_
#define QUELDRAN_TOOLS_QUELDRAN_TOOL_CSV_H_

#include <cstdint>
#include <functional>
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

// The rows of CSV or tab-separated text one at a time, as ParseCsv and
// ParseTsv find them, from text that comes in pieces: a file of tens of
// thousands of rows is never held, only the row being read.  `more`
// appends the next piece to its string (nothing at the end) and answers
// 0 or an I/O error number.
class CsvReader {
 public:
  using Source = std::function<uint8_t(std::string*)>;
  // `tsv`: the SQL servers' form; otherwise CSV, its separator told by
  // the first line (CsvSeparator).  `skipBom`: a UTF-8 byte order mark
  // in front is no part of the first cell.
  CsvReader(Source more, bool tsv, bool skipBom);

  // The next row into *row; false at the end, after a row that does not
  // parse (the reason, as ParseCsv gives it, in *error) or when a piece
  // could not be read (ReadError).
  bool Next(CsvRow* row, std::string* error);
  uint8_t ReadError() const { return readError_; }
  // Whether a row did not parse.
  bool Failed() const { return failed_; }
  // The separator, for a caller that knows it: no look at the first line.
  void UseSeparator(char separator);

 private:
  // The byte `ahead` bytes on, -1 past the end of the text.
  int Peek(size_t ahead = 0);
  void Start();
  bool NextCsv(CsvRow* row, std::string* error);
  bool NextTsv(CsvRow* row, std::string* error);

  Source more_;
  bool tsv_;
  bool skipBom_;
  bool started_ = false;
  bool ended_ = false;
  bool failed_ = false;
  bool separatorGiven_ = false;
  uint8_t readError_ = 0;
  char separator_ = ',';
  int number_ = 1;
  std::string buffer_;
  size_t at_ = 0;
};

std::string CsvCell(std::string_view text);

// The cells as one row, with its LF.
std::string CsvLine(const std::vector<std::string>& cells);

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_CSV_H_
