#include "csv.h"

namespace queldran::tool {

char CsvSeparator(std::string_view text) {
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\r' || c == '\n') break;
    if (c == ',' || c == ';' || c == '\t') return c;
  }
  return ',';
}

bool ParseCsv(std::string_view text, std::vector<CsvRow>* rows,
              std::string* error, char separator) {
  rows->clear();
  size_t i = 0;
  int number = 1;
  while (i < text.size()) {
    CsvRow row;
    row.number = number;
    std::string cell;
    bool rowDone = false;
    while (!rowDone) {
      cell.clear();
      if (i < text.size() && text[i] == '"') {
        ++i;
        for (;;) {
          if (i >= text.size()) {
            *error = "row " + std::to_string(number) +
                     ": a quoted cell is not closed";
            return false;
          }
          if (text[i] == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') {
              cell += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          cell += text[i++];
        }
        if (i < text.size() && text[i] != separator && text[i] != '\r' &&
            text[i] != '\n') {
          *error = "row " + std::to_string(number) +
                   ": text follows a closing quote";
          return false;
        }
      } else {
        while (i < text.size() && text[i] != separator && text[i] != '\r' &&
               text[i] != '\n') {
          cell += text[i++];
        }
      }
      row.cells.push_back(cell);
      if (i < text.size() && text[i] == separator) {
        ++i;
        continue;
      }
      if (i < text.size() && text[i] == '\r') ++i;
      if (i < text.size() && text[i] == '\n') ++i;
      rowDone = true;
    }
    rows->push_back(std::move(row));
    ++number;
  }
  return true;
}

std::string CsvCell(std::string_view text) {
  bool quote = !text.empty() && (text.front() == ' ' || text.back() == ' ');
  for (char c : text) {
    if (c == ',' || c == '"' || c == '\r' || c == '\n') quote = true;
  }
  if (!quote) return std::string(text);
  std::string t = "\"";
  for (char c : text) {
    if (c == '"') t += '"';
    t += c;
  }
  return t + "\"";
}

std::string CsvLine(const std::vector<std::string>& cells) {
  std::string line;
  for (size_t k = 0; k < cells.size(); ++k) {
    if (k > 0) line += ',';
    line += CsvCell(cells[k]);
  }
  return line + "\n";
}

}  // namespace queldran::tool
