#include "table_csv.h"

#include <cstdint>

#include "csv.h"
#include "dbf/dbf_file.h"
#include "dbf/dbf_layout.h"
#include "tables/dbf_table.h"
#include "field_values.h"
#include "platform/cp437.h"
#include "row_format.h"
#include "tool_files.h"
#include "user_export.h"

namespace queldran::tool {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

struct Column {
  enum Kind { kRecord, kDeleted, kField } kind;
  const DbfField* field = nullptr;
};

std::string Upper(std::string_view s) {
  std::string t(s);
  for (char& c : t) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return t;
}

std::string At(const CsvRow& row, const std::string& column) {
  return "CSV row " + std::to_string(row.number) + ", column " + column;
}

// The UTF-8 sequence that starts at `at`, for an error message.
std::string SequenceAt(std::string_view utf8, size_t at) {
  auto lead = static_cast<unsigned char>(utf8[at]);
  size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return std::string(utf8.substr(at, n));
}

bool ValidUtf8Sequence(std::string_view s) {
  auto lead = static_cast<unsigned char>(s[0]);
  size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (n == 0 || s.size() != n || lead > 0xF4) return false;
  for (size_t i = 1; i < n; ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return false;
  }
  return true;
}

bool ToCp437(std::string_view utf8, std::string* cp437, std::string* why) {
  size_t bad = 0;
  if (Utf8ToCp437(utf8, cp437, &bad)) return true;
  std::string seq = SequenceAt(utf8, bad);
  *why = ValidUtf8Sequence(seq)
             ? std::string("\"") + Printable(seq) +
                   "\" has no code page 437 character"
             : "is not valid UTF-8";
  return false;
}

bool MapHeader(const CsvRow& header, std::vector<Column>* columns,
               std::string* error) {
  std::vector<std::string> seen;
  for (size_t k = 0; k < header.cells.size(); ++k) {
    std::string name = Upper(header.cells[k]);
    Column c{Column::kField};
    if (name == kTableKeys.record) {
      c.kind = Column::kRecord;
    } else if (name == "DELETED") {
      c.kind = Column::kDeleted;
    } else {
      c.field = FindDbfField(name);
      if (c.field == nullptr) {
        *error = At(header, std::to_string(k + 1)) + ": \"" +
                 Printable(header.cells[k]) + "\" is not a field of the table";
        return false;
      }
    }
    for (const std::string& s : seen) {
      if (s == name) {
        *error = At(header, std::to_string(k + 1)) + ": " + name +
                 " is there twice";
        return false;
      }
    }
    seen.push_back(name);
    columns->push_back(c);
  }
  return true;
}

bool ReadRow(const CsvRow& row, const std::vector<Column>& columns,
             const std::vector<std::string>& names, DbfRecord* record,
             bool* isRecord0, std::string* error) {
  *record = EmptyTableRecord();
  *isRecord0 = false;
  if (row.cells.size() > columns.size()) {
    *error = "CSV row " + std::to_string(row.number) + ": " +
             std::to_string(row.cells.size()) + " cells, the header has " +
             std::to_string(columns.size());
    return false;
  }
  for (size_t k = 0; k < row.cells.size(); ++k) {
    const std::string& cell = row.cells[k];
    const Column& c = columns[k];
    if (c.kind == Column::kRecord) {
      DumpRow zero{0, kTableRecord0Note, {}};
      *isRecord0 = cell == RecordCell(zero);
      continue;
    }
    std::string value, why;
    if (!ToCp437(cell, &value, &why)) {
      *error = At(row, names[k]) + ": " + why;
      return false;
    }
    if (c.kind == Column::kDeleted) {
      if (value.size() > 1) {
        *error = At(row, names[k]) + ": \"" + Printable(cell) +
                 "\" is more than the one character of the mark";
        return false;
      }
      (*record)[0] = value.empty() ? ' ' : static_cast<uint8_t>(value[0]);
      continue;
    }
    if (IsAFlagField(*c.field)) {
      // A blank cell keeps the flags, as the column left out does; a
      // shorter text keeps the flags it does not reach.  queldran warns
      // about every blank in the field.
      value.erase(value.find_last_not_of(' ') + 1);
      if (value.empty()) continue;
      if (value.find(' ') != std::string::npos) {
        *error = At(row, names[k]) + ": \"" + Printable(cell) +
                 "\" holds a blank; a flag is x (set), . (cleared) or - (kept)";
        return false;
      }
      if (value.size() < kKeepAFlags.size()) {
        value += std::string(kKeepAFlags.substr(value.size()));
      }
    }
    if (!StoreFieldValue(*record, *c.field, value, &why)) {
      *error = At(row, names[k]) + ": \"" + Printable(cell) + "\" " + why;
      return false;
    }
  }
  return true;
}

}  // namespace

DumpRow TableRow(const DbfRecord& record, uint32_t number) {
  return {number, number == 0 ? kTableRecord0Note : "",
          TableRecordValues(record)};
}

DumpRow UserRow(const UserlogRecord& record, uint32_t number) {
  return {number, number == 0 ? kUserRecord0Note : "",
          UserRecordValues(record)};
}

std::string TableCsvHeader() {
  return CsvHeader(kTableKeys, TableRow(BlankDbfRecord(), 0));
}

std::string TableCsvRow(const DbfRecord& record, size_t k) {
  return CsvRowLine(TableRow(record, static_cast<uint32_t>(k)));
}

std::string TableCsv(const std::vector<DbfRecord>& records) {
  std::string csv = TableCsvHeader();
  for (size_t k = 0; k < records.size(); ++k) csv += TableCsvRow(records[k], k);
  return csv;
}

bool TableFromCsv(std::string_view csv, std::vector<DbfRecord>* records,
                  std::string* error) {
  records->clear();
  if (csv.starts_with(kBom)) csv.remove_prefix(kBom.size());
  std::vector<CsvRow> rows;
  std::string why;
  if (!ParseCsv(csv, &rows, &why, CsvSeparator(csv))) {
    *error = "CSV " + why;
    return false;
  }
  if (rows.empty()) {
    *error = "the CSV is empty: it needs a header row of field names";
    return false;
  }
  std::vector<Column> columns;
  if (!MapHeader(rows[0], &columns, error)) return false;
  std::vector<std::string> names;
  for (const std::string& cell : rows[0].cells) names.push_back(Upper(cell));

  bool haveRecord0 = false;
  for (size_t r = 1; r < rows.size(); ++r) {
    const CsvRow& row = rows[r];
    if (row.cells.size() == 1 && row.cells[0].empty()) continue;  // blank
    DbfRecord record;
    bool isRecord0 = false;
    if (!ReadRow(row, columns, names, &record, &isRecord0, error)) {
      return false;
    }
    if (isRecord0 && !records->empty()) {
      *error = "CSV row " + std::to_string(row.number) +
               ": record 0 (never imported) must be the first row";
      return false;
    }
    haveRecord0 = haveRecord0 || isRecord0;
    records->push_back(record);
  }
  if (!haveRecord0) records->insert(records->begin(), PlaceholderRecord());
  if (records->size() > kUserLimit) {
    *error = "the CSV makes " + std::to_string(records->size()) +
             " table records; queldran takes at most " +
             std::to_string(kUserLimit);
    return false;
  }
  return true;
}

}  // namespace queldran::tool
