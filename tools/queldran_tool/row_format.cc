/*
 * Formats dump rows as CSV lines and as JSON objects, one to a line. Both take the values in the
 * row's order, so a CSV header fits only rows that hold the same values in the same order as the
 * row it was made from. Value texts are converted from code page 437 to UTF-8 here.
 */
#include "row_format.h"

#include <cstdio>
#include <vector>

#include "csv.h"
#include "platform/cp437.h"

namespace queldran::tool {

std::string JsonString(std::string_view utf8) {
  std::string t = "\"";
  for (char c : utf8) {
    if (c == '"' || c == '\\') {
      t += '\\';
      t += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(c));
      t += esc;
    } else {
      t += c;
    }
  }
  return t + "\"";
}

// A json literal goes out unquoted and must be complete by itself.
std::string JsonValue(const DumpValue& v) {
  return v.json.empty() ? JsonString(Cp437ToUtf8(v.text)) : v.json;
}

std::string CsvHeader(const RowKeys& keys, const DumpRow& row) {
  std::vector<std::string> cells = {keys.record};
  for (const DumpValue& v : row.values) cells.push_back(v.name);
  return CsvLine(cells);
}

// CSV puts the note into the record's cell, where JSON gives it a key of its own.
std::string RecordCell(const DumpRow& row) {
  std::string cell = std::to_string(row.record);
  if (!row.note.empty()) cell += " (" + row.note + ")";
  return cell;
}

std::string CsvRowLine(const DumpRow& row) {
  std::vector<std::string> cells = {RecordCell(row)};
  for (const DumpValue& v : row.values) cells.push_back(Cp437ToUtf8(v.text));
  return CsvLine(cells);
}

std::string JsonRowLine(const RowKeys& keys, const DumpRow& row) {
  std::string line = std::string("{") + JsonString(keys.record) + ":" +
                     std::to_string(row.record);
  if (!row.note.empty()) {
    line += std::string(",") + JsonString(keys.note) + ":" + JsonString(row.note);
  }
  for (const DumpValue& v : row.values) {
    line += std::string(",") + JsonString(v.name) + ":" + JsonValue(v);
  }
  return line + "}\n";
}

}  // namespace queldran::tool
