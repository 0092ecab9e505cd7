// DumpRows as text: CSV lines under one header, or JSON lines.  Texts
// leave code page 437 here and become UTF-8.
#ifndef QUELDRAN_TOOLS_QUELDRAN_TOOL_ROW_FORMAT_H_
#define QUELDRAN_TOOLS_QUELDRAN_TOOL_ROW_FORMAT_H_

#include <string>
#include <string_view>

#include "dump_rows.h"

namespace queldran::tool {

// The header and row keys of one kind of file: "RECORD" and "NOTE" for a
// table (its field names are upper case), "record" and "note" for a user
// file.
struct RowKeys {
  const char* record;
  const char* note;
};
inline constexpr RowKeys kTableKeys{"RECORD", "NOTE"};
inline constexpr RowKeys kUserKeys{"record", "note"};

// A UTF-8 text as a JSON string, control characters escaped.
std::string JsonString(std::string_view utf8);

// The value as JSON: its literal, or its text (UTF-8) as a string.
std::string JsonValue(const DumpValue& v);

std::string CsvHeader(const RowKeys& keys, const DumpRow& row);

// The record cell holds the record number, with the note in brackets
// behind it: "0 (never imported)".
std::string RecordCell(const DumpRow& row);
std::string CsvRowLine(const DumpRow& row);

// {"RECORD":0,"NOTE":"never imported","DELETED":"",...}; NOTE only where
// there is one.
std::string JsonRowLine(const RowKeys& keys, const DumpRow& row);

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_ROW_FORMAT_H_
