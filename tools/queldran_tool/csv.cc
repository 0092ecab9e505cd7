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

namespace {

// What a CSV line of tab-separated text holds, as ParseTsv reads it.
bool TsvRow(std::string_view line, int number, CsvRow* row,
            std::string* error) {
  // A CR of its own in a cell is written \r, so a CR before the LF is
  // the line end of a file that went through a Windows program.
  if (line.ends_with('\r')) line.remove_suffix(1);
  row->number = number;
  row->cells.clear();
  std::string cell;
  bool raw = true;  // no escape in the cell: it may be the no-value word
  for (size_t i = 0;; ++i) {
    if (i == line.size() || line[i] == '\t') {
      if (raw && (cell == "\\N" || cell == "NULL")) cell.clear();
      row->cells.push_back(cell);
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
  return true;
}

// The whole text as the reader's one piece.
CsvReader::Source WholeText(std::string_view text) {
  return [text, given = false](std::string* piece) mutable {
    if (!given) piece->append(text);
    given = true;
    return uint8_t{0};
  };
}

}  // namespace

CsvReader::CsvReader(Source more, bool tsv, bool skipBom)
    : more_(std::move(more)), tsv_(tsv), skipBom_(skipBom) {}

int CsvReader::Peek(size_t ahead) {
  while (at_ + ahead >= buffer_.size()) {
    if (ended_) return -1;
    // What was read is let go before more comes, so that the buffer
    // holds the row being read and one piece.
    buffer_.erase(0, at_);
    at_ = 0;
    const size_t had = buffer_.size();
    readError_ = more_(&buffer_);
    if (readError_ != 0 || buffer_.size() == had) ended_ = true;
  }
  return static_cast<unsigned char>(buffer_[at_ + ahead]);
}

void CsvReader::UseSeparator(char separator) {
  separator_ = separator;
  separatorGiven_ = true;
}

void CsvReader::Start() {
  started_ = true;
  if (skipBom_ && Peek(0) == 0xEF && Peek(1) == 0xBB && Peek(2) == 0xBF) {
    at_ += 3;
  }
  if (tsv_ || separatorGiven_) return;
  // CsvSeparator's look at the first line, a byte at a time.
  bool quoted = false;
  for (size_t k = 0;; ++k) {
    const int c = Peek(k);
    if (c < 0) break;
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\r' || c == '\n') break;
    if (c == ',' || c == ';' || c == '\t') {
      separator_ = static_cast<char>(c);
      break;
    }
  }
}

bool CsvReader::Next(CsvRow* row, std::string* error) {
  if (!started_) Start();
  if (failed_ || readError_ != 0 || Peek() < 0) return false;
  const bool ok = tsv_ ? NextTsv(row, error) : NextCsv(row, error);
  ++number_;
  if (readError_ != 0) return false;
  failed_ = !ok;
  return ok;
}

bool CsvReader::NextTsv(CsvRow* row, std::string* error) {
  size_t k = 0;
  while (Peek(k) >= 0 && Peek(k) != '\n') ++k;
  const bool newline = Peek(k) == '\n';
  std::string line = buffer_.substr(at_, k);
  at_ += k + (newline ? 1 : 0);
  return TsvRow(line, number_, row, error);
}

bool CsvReader::NextCsv(CsvRow* row, std::string* error) {
  const int sep = static_cast<unsigned char>(separator_);
  row->number = number_;
  row->cells.clear();
  std::string cell;
  for (;;) {
    cell.clear();
    if (Peek() == '"') {
      ++at_;
      for (;;) {
        const int c = Peek();
        if (c < 0) {
          *error = "row " + std::to_string(number_) +
                   ": a quoted cell is not closed";
          return false;
        }
        if (c == '"') {
          if (Peek(1) == '"') {
            cell += '"';
            at_ += 2;
            continue;
          }
          ++at_;
          break;
        }
        cell += static_cast<char>(c);
        ++at_;
      }
      const int c = Peek();
      if (c >= 0 && c != sep && c != '\r' && c != '\n') {
        *error = "row " + std::to_string(number_) +
                 ": text follows a closing quote";
        return false;
      }
    } else {
      for (int c = Peek(); c >= 0 && c != sep && c != '\r' && c != '\n';
           c = Peek()) {
        cell += static_cast<char>(c);
        ++at_;
      }
    }
    row->cells.push_back(cell);
    if (Peek() == sep) {
      ++at_;
      continue;
    }
    if (Peek() == '\r') ++at_;
    if (Peek() == '\n') ++at_;
    return true;
  }
}

bool ParseCsv(std::string_view text, std::vector<CsvRow>* rows,
              std::string* error, char separator) {
  rows->clear();
  // The separator is given: the reader's own look at the first line is
  // for text read in pieces, and a one-column text gives ',' either way.
  CsvReader reader(WholeText(text), false, false);
  reader.UseSeparator(separator);
  CsvRow row;
  while (reader.Next(&row, error)) rows->push_back(row);
  return !reader.Failed();
}

bool ParseTsv(std::string_view text, std::vector<CsvRow>* rows,
              std::string* error) {
  rows->clear();
  CsvReader reader(WholeText(text), true, false);
  CsvRow row;
  while (reader.Next(&row, error)) rows->push_back(row);
  return !reader.Failed();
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
