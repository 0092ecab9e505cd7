/*
 * Turns table records into CSV lines and CSV rows back into records. Writing goes through a
 * DumpRow, which carries the record number, its note and the field values. Reading maps the header
 * to columns once, then builds each record from a blank one, cell by cell: convert to code page
 * 437, adjust flags and dates, store in the field. Record 0 is kept apart from the records handed
 * out. A fault in a row is held back until the text has been read to its end, because a parse or
 * read error takes precedence.
 */
#include "table_csv.h"

#include <cstddef>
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

// What the cells at one position of a row mean; the position in the column list is the position in
// the row. The field is set for kField and stays null for the other two kinds.
struct Column {
  enum Kind { kRecord, kDeleted, kField } kind;
  const DbfField* field = nullptr;
};

// Changes ASCII letters alone, whatever the locale, so the bytes of UTF-8 and code page 437
// characters pass through unharmed.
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
  // A stray continuation byte (0x80 to 0xBF) counts as a sequence of one. substr cuts a sequence
  // that the text ends too early, and ValidUtf8Sequence then sees the wrong length.
  size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return std::string(utf8.substr(at, n));
}

// Decides between the two messages of ToCp437. Leads 0xC0 and 0xC1 could start only overlong forms
// and those above 0xF4 lie beyond Unicode, so they count as invalid. The text must not be empty.
bool ValidUtf8Sequence(std::string_view s) {
  auto lead = static_cast<unsigned char>(s[0]);
  size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (n == 0 || s.size() != n || lead > 0xF4) return false;
  for (size_t i = 1; i < n; ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return false;
  }
  return true;
}

// On failure *why is worded to follow the row and column that the caller puts in front.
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

// The cell as the field's bytes: UTF-8 and the other sets converted, code
// page 437 as it is.
bool CellBytes(std::string_view cell, const CsvForm& form, std::string* value,
               std::string* why) {
  if (form.page == CodePage::kUtf8) return ToCp437(cell, value, why);
  // The bytes are the table's own already; converting them would change every character above
  // ASCII.
  if (form.page == CodePage::k437) {
    *value = std::string(cell);
    return true;
  }
  size_t bad = 0;
  Cp437Trouble trouble = Cp437Trouble::kNone;
  if (ToCp437(form.page, cell, value, &bad, &trouble)) return true;
  constexpr char kDigits[] = "0123456789ABCDEF";
  // The byte is shown as two hex digits, high half first: 0x9D gives '9' and 'D'.
  const uint8_t b = static_cast<uint8_t>(cell[bad]);
  *why = trouble == Cp437Trouble::kNotInPage
             ? std::string("holds the byte 0x") + kDigits[b >> 4] +
                   kDigits[b & 0xF] + ", which code page " +
                   CodePageName(form.page) + " has no character for"
             : "\"" + Printable(CodePageToUtf8(form.page, cell.substr(bad, 1))) +
                   "\" has no code page 437 character";
  return false;
}

// The cell as a message shows it.
std::string Shown(std::string_view cell, const CsvForm& form) {
  // Messages are UTF-8 whatever set the cell came in, so the cell is converted before it is made
  // printable.
  switch (form.page) {
    case CodePage::kUtf8:
      return Printable(std::string(cell));
    case CodePage::k437:
      return Printable(Cp437ToUtf8(cell));
    default:
      return Printable(CodePageToUtf8(form.page, cell));
  }
}

// An empty text passes too; DateCell asks only about slices whose length it has already fixed.
bool IsDigits(std::string_view s) {
  return s.find_first_not_of("0123456789") == std::string_view::npos;
}

// A date as SQL servers write it, in dBase's YYYYMMDD; their words for no
// date (MariaDB's zero date, NULL, \N) the blank date.  Anything else is
// left for the field's own check.
std::string DateCell(std::string value) {
  if (value == "0000-00-00" || value == "NULL" || value == "\\N") return "";
  // Only the shape is tested: "1995-12-01" becomes "19951201", and "1995-13-01" becomes "19951301"
  // for the field's check to judge.
  if (value.size() == 10 && value[4] == '-' && value[7] == '-' &&
      IsDigits(value.substr(0, 4)) && IsDigits(value.substr(5, 2)) &&
      IsDigits(value.substr(8, 2))) {
    return value.substr(0, 4) + value.substr(5, 2) + value.substr(8, 2);
  }
  return value;
}

// Whether the record is the placeholder record 0 the tool writes, or that
// record as queldran would have stored it, upper-cased.
bool IsPlaceholder(const DbfRecord& record) {
  // Either name is enough. Trailing blanks are cut before comparing; in an all-blank field
  // find_last_not_of gives npos, which plus one is 0, so the whole value goes.
  for (const char* name : {"USER_NAME", "OLD_NAME"}) {
    std::string v = DbfFieldValue(record, *FindDbfField(name));
    v.erase(v.find_last_not_of(' ') + 1);
    if (Upper(v) == Upper(kPlaceholderName)) return true;
  }
  return false;
}

// Header names match in any case. After a failure the column list may be half filled, which does
// no harm as the caller then maps no row with it.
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
    // The upper-cased names are compared, so "Record" and "RECORD" count as the same column twice.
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

// The record starts out empty, so columns left out and cells missing at the end of a short row
// keep its defaults. A row longer than the header is refused, as its extra cells belong to no
// column.
bool ReadRow(const CsvRow& row, const std::vector<Column>& columns,
             const std::vector<std::string>& names, const CsvForm& form,
             DbfRecord* record, bool* isRecord0, std::string* error) {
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
      // The whole cell must match, note included: a bare "0" does not mark record 0, and other
      // numbers are passed over unread.
      DumpRow zero{0, kTableRecord0Note, {}};
      *isRecord0 = cell == RecordCell(zero);
      continue;
    }
    std::string value, why;
    if (!CellBytes(cell, form, &value, &why)) {
      *error = At(row, names[k]) + ": " + why;
      return false;
    }
    if (c.kind == Column::kDeleted) {
      // The length is taken after conversion, so one character of several UTF-8 bytes still counts
      // as one. An empty cell means a blank mark.
      if (value.size() > 1) {
        *error = At(row, names[k]) + ": \"" + Shown(cell, form) +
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
      // Trailing blanks are gone by now, so a blank found here stands before or between flags.
      if (value.find(' ') != std::string::npos) {
        *error = At(row, names[k]) + ": \"" + Shown(cell, form) +
                 "\" holds a blank; a flag is x (set), . (cleared) or - (kept)";
        return false;
      }
      // The keep marks are taken from where the text ends: "x." sets its two flags and copies the
      // marks from index 2 on.
      if (value.size() < kKeepAFlags.size()) {
        value += std::string(kKeepAFlags.substr(value.size()));
      }
    }
    // Dates are rewritten before the field checks them, while a message still quotes the cell as
    // it was given.
    if (c.field->type == 'D') value = DateCell(value);
    if (!StoreFieldValue(*record, *c.field, value, &why)) {
      *error = At(row, names[k]) + ": \"" + Shown(cell, form) + "\" " + why;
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

// The names come from a row, so a blank record stands in and the header needs no real record.
std::string TableCsvHeader() {
  return CsvHeader(kTableKeys, TableRow(BlankDbfRecord(), 0));
}

// k is the record's number in the table, not a CSV row number; k = 0 brings the note into the
// record cell.
std::string TableCsvRow(const DbfRecord& record, size_t k) {
  return CsvRowLine(TableRow(record, static_cast<uint32_t>(k)));
}

std::string TableCsv(const std::vector<DbfRecord>& records) {
  std::string csv = TableCsvHeader();
  for (size_t k = 0; k < records.size(); ++k) csv += TableCsvRow(records[k], k);
  return csv;
}

// Records are handed out before the rest of the text is checked, so on false the caller must
// discard what it has received.
bool TableFromCsvRows(CsvReader& reader, const CsvForm& form,
                      const std::function<void(const DbfRecord&)>& record,
                      DbfRecord* record0, size_t* count, std::string* error) {
  error->clear();
  CsvRow row;
  std::string why;
  if (!reader.Next(&row, &why)) {
    if (reader.Failed()) {
      *error = "CSV " + why;
    } else if (reader.ReadError() == 0) {
      *error = "the CSV is empty: it needs a header row of field names";
    }
    return false;
  }
  // The first fault in the rows is kept while the rest are still read,
  // since a CSV that does not parse further on is told first.
  std::string fault;
  std::vector<Column> columns;
  std::vector<std::string> names;
  if (MapHeader(row, &columns, &fault)) {
    for (const std::string& cell : row.cells) names.push_back(Upper(cell));
  }
  int record0Row = 0;  // the CSV row of record 0, 0 for none yet
  size_t rows = 0;     // the records of the rows so far, record 0 among them
  size_t handed = 0;
  while (reader.Next(&row, &why)) {
    // Once there is a fault the loop only reads on, looking for a parse error.
    if (!fault.empty()) continue;
    // An empty line reads as one empty cell. It makes no record and does not count in rows.
    if (row.cells.size() == 1 && row.cells[0].empty()) continue;  // blank
    DbfRecord r;
    bool isRecord0 = false;
    if (!ReadRow(row, columns, names, form, &r, &isRecord0, &fault)) continue;
    bool placeholder = IsPlaceholder(r);
    // A record 0 told by its RECORD cell must lead, since row order numbers the others; the
    // placeholder is recognised by name and may stand anywhere.
    if (isRecord0 && !placeholder && rows > 0) {
      fault = "CSV row " + std::to_string(row.number) +
              ": record 0 (never imported) must be the first row";
      continue;
    }
    ++rows;
    if (isRecord0 || placeholder) {
      if (record0Row != 0) {
        fault = "CSV row " + std::to_string(row.number) +
                ": a second record 0 (never imported); CSV row " +
                std::to_string(record0Row) + " is record 0";
        continue;
      }
      record0Row = row.number;
      *record0 = r;
      continue;
    }
    // With record 0 the table holds one more than the rows handed out.
    if (handed + 1 < kUserLimit) {
      ++handed;
      record(r);
    }
  }
  if (reader.Failed()) {
    *error = "CSV " + why;
    return false;
  }
  // *error was cleared at the start and is still empty here, which tells the caller to ask the
  // reader for the cause.
  if (reader.ReadError() != 0) return false;
  if (!fault.empty()) {
    *error = fault;
    return false;
  }
  // The added placeholder counts as a record, so the limit leaves a CSV without record 0 one user
  // row fewer.
  if (record0Row == 0) {
    *record0 = PlaceholderRecord();
    ++rows;
  }
  *count = rows;
  if (rows > kUserLimit) {
    *error = "the CSV makes " + std::to_string(rows) +
             " table records; queldran takes at most " +
             std::to_string(kUserLimit);
    return false;
  }
  return true;
}

bool TableFromCsv(std::string_view csv, std::vector<DbfRecord>* records,
                  std::string* error, const CsvForm& form) {
  records->assign(1, DbfRecord{});
  // The source gives the whole text on its first call and nothing on later ones, with 0 for no
  // read error. A byte order mark is skipped only for UTF-8 cells.
  CsvReader reader(
      [csv, given = false](std::string* piece) mutable {
        if (!given) piece->append(csv);
        given = true;
        return uint8_t{0};
      },
      form.tsv, form.page == CodePage::kUtf8);
  size_t count = 0;
  if (!TableFromCsvRows(reader, form,
                        [records](const DbfRecord& r) { records->push_back(r); },
                        &records->front(), &count, error)) {
    records->clear();
    return false;
  }
  return true;
}

}  // namespace queldran::tool
