// A table with the importer's fields, as LibreOffice or another program
// saved it, turned back into the importer's exact layout.  Such programs
// keep the fields and their values but rewrite the header: they clear the
// reserved descriptor bytes that carry the checksum queldran demands,
// widen a 10-digit number field to 11 for a minus sign, may reorder or
// resize fields and align numbers as they like.  Only the values count:
// each is taken by its field's name and stored as dBase stores it in the
// importer's field.
#ifndef QUELDRAN_TOOLS_QUELDRAN_TOOL_TABLE_REPAIR_H_
#define QUELDRAN_TOOLS_QUELDRAN_TOOL_TABLE_REPAIR_H_

#include <string>
#include <string_view>
#include <vector>

#include "convert/records.h"

namespace queldran::tool {

struct RepairedTable {
  std::vector<DbfRecord> records;  // the deletion flags as they were
  // One line each, after "NAME: ": fields left out, records the header
  // does not count, characters another program lost.
  std::vector<std::string> warnings;
};

// The records of the table file `bytes` (called `name` in the messages)
// in the importer's layout.  False, with one line in *error naming the
// record and field, when it is no dBase III table, a field of the layout
// is missing or there twice, a value does not fit its field or is no
// whole number where queldran reads one, or it holds more records than
// queldran takes.
bool RepairTable(std::string_view bytes, const std::string& name,
                 RepairedTable* table, std::string* error);

// Whether RepairTable would make a table queldran takes of the bytes.
bool Repairable(std::string_view bytes);

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_TABLE_REPAIR_H_
