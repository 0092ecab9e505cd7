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

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "code_pages.h"
#include "convert/records.h"

namespace queldran::tool {

// Where the character set of the table's texts comes from.  A table may
// say it: dBase's language-driver byte in its header, and beside it a .cpg
// file (GDAL, ESRI), which wins where both speak since GDAL leaves the
// byte 0 when it writes one.  A table that says nothing is UTF-8 when
// every byte above 0x7F is part of a UTF-8 letter (LibreOffice saving
// with UTF-8 declares nothing), else code page 437.
struct TableEncoding {
  std::optional<CodePage> given;  // --encoding: wins over what the table says
  std::string cpgName;            // the .cpg file beside it, if there is one
  std::string cpg;                // and what it holds
};
struct RepairedTable {
  std::vector<DbfRecord> records;  // the deletion flags as they were
  CodePage codePage = CodePage::k437;  // the texts were read in this
  // What said so ("its language-driver byte 0x57", "T.cpg"); empty when
  // --encoding did or the bytes were looked at.
  std::string declaredBy;
  // One line each, after "NAME: ": fields left out, records the header
  // does not count, characters another program lost.
  std::vector<std::string> warnings;
  // One line each, after "NAME: ": a value stored other than it stood
  // ("record 3, field FLAG_121: "1" is stored as "T"").
  std::vector<std::string> changes;
};

// The records of the table file `bytes` (called `name` in the messages)
// in the importer's layout.  False, with one line in *error naming the
// record and field, when it is no dBase III table, a field of the layout
// is missing or there twice, a value does not fit its field or is no
// whole number where queldran reads one, or it holds more records than
// queldran takes, or a text holds a byte its character set has no
// character for or a character code page 437 has no place for, or the
// .cpg names a set repair does not read.
bool RepairTable(std::string_view bytes, const std::string& name,
                 const TableEncoding& encoding, RepairedTable* table,
                 std::string* error);

// Whether RepairTable would make a table queldran takes of the bytes.
bool Repairable(std::string_view bytes);

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_TABLE_REPAIR_H_
