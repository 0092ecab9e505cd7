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

bool ParseTsv(std::string_view text, std::vector<CsvRow>* rows,
              std::string* error) {
  rows->clear();
  int number = 1;
  for (size_t start = 0; start < text.size(); ++number) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // A CR of its own in a cell is written \r, so a CR before the LF is
    // the line end of a file that went through a Windows program.
    if (line.ends_with('\r')) line.remove_suffix(1);
    CsvRow row;
    row.number = number;
    std::string cell;
    bool raw = true;  // no escape in the cell: it may be the no-value word
    for (size_t i = 0;; ++i) {
      if (i == line.size() || line[i] == '\t') {
        if (raw && (cell == "\\N" || cell == "NULL")) cell.clear();
        row.cells.push_back(cell);
        cell.clear();
        raw = true;
        if (i == line.size()) break;
        continue;
      }
      if (line[i] != '\\') {
        cell += line[i];
        continue;
      }
      if (++i == line.size()) {
        *error = "row " + std::to_string(number) +
                 ": a backslash ends the line (it escapes the next character)";
        return false;
      }
      char c = line[i];
      if (c == 'N' && cell.empty() &&
          (i + 1 == line.size() || line[i + 1] == '\t')) {
        cell = "\\N";  // kept raw: the cell \N, no value
        continue;
      }
      raw = false;
      switch (c) {
        case 't': cell += '\t'; break;
        case 'n': cell += '\n'; break;
        case 'r': cell += '\r'; break;
        case 'b': cell += '\b'; break;
        case 'f': cell += '\f'; break;
        case 'v': cell += '\v'; break;
        case '0': cell += '\0'; break;
        default: cell += c; break;
      }
    }
    rows->push_back(std::move(row));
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
