// Records as rows of named values, for dump and for the CSV of a table:
// every field of a user record or of a table record, decoded.
#ifndef QUELDRAN_TOOLS_QUELDRAN_TOOL_DUMP_ROWS_H_
#define QUELDRAN_TOOLS_QUELDRAN_TOOL_DUMP_ROWS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/records.h"

namespace queldran::tool {

struct DumpValue {
  std::string name;
  std::string text;  // code page 437, as a CSV cell shows it
  std::string json;  // a JSON literal (number, true, false, null), or
                     // empty: the text as a JSON string
};

struct DumpRow {
  uint32_t record = 0;
  std::string note;  // for record 0: why it is special
  std::vector<DumpValue> values;
};

// The values of a user record, named as in the record layout (name,
// text_61, priv, a1_flags as "x" and ".", flag_121, stamp0 as
// "MM/DD/YY hh:mm", ...), then the bits that no flag rules and the bytes
// that only the host writes, so that two dumps differ wherever the records
// do.
std::vector<DumpValue> UserRecordValues(const UserlogRecord& user);

// DELETED, then the 125 fields by their names, each as DbfFieldValue reads
// it.
std::vector<DumpValue> TableRecordValues(const DbfRecord& record);

// The bytes as lower-case hex digits, two to a byte.
std::string Hex(std::string_view bytes);

// The layout's name of the value that byte `offset` of a user record
// belongs to ("priv", "bits_62", "address_area", ...).
std::string UserByteName(int offset);

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_DUMP_ROWS_H_
