// Records as rows of named values, for dump and for the CSV of a table:
// every field of a user record or of a table record, decoded.
#ifndef QUELDRAN_TOOLS_QUELDRAN_TOOL_DUMP_ROWS_H_
#define QUELDRAN_TOOLS_QUELDRAN_TOOL_DUMP_ROWS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/field_table.h"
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

// The values of a user record, one for each row of the field table in its
// order, read from the bytes the row names (name, text_61, priv, a1_flags
// as "x" and ".", flag_121, stamp0 as "MM/DD/YY hh:mm", ...), then the bits
// that no flag rules and the bytes that only the host writes, so that two
// dumps differ wherever the records do.
std::vector<DumpValue> UserRecordValues(const UserlogRecord& user);

// The name of the value that shows a row in a user record: the column's
// name in lower case, but "name" for USER_NAME, and "stampK" for both rows
// of stamp K, which the record keeps as one; empty for a row the record
// has no place for (OLD_NAME).
std::string UserValueName(const FieldRow& row);

// DELETED, then the 125 fields by their names, each as DbfFieldValue reads
// it.
std::vector<DumpValue> TableRecordValues(const DbfRecord& record);

// The bytes as lower-case hex digits, two to a byte.
std::string Hex(std::string_view bytes);

// The name of the value that byte `offset` of a user record belongs to
// ("priv", "text_128"), of its bit-set byte ("bits_62"), of the area that
// holds several values ("name_area", "stamps", "address_area",
// "bc_times"), or "host_bytes".
std::string UserByteName(int offset);

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_DUMP_ROWS_H_
