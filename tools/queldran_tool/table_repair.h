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

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "code_pages.h"
#include "convert/records.h"
#include "tables/dbf_table.h"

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
// A table file as repair reads it: its first bytes, its size, and its
// records walked front to back, as often as repair needs to look (the
// character set, the check of every value, the changes, the records
// written), so that no look holds the whole file.
class TableSource {
 public:
  virtual ~TableSource() = default;
  // The first kDbfHeaderLimit bytes, or all of a shorter file.
  virtual std::string_view Start() = 0;
  virtual uint64_t Size() = 0;
  // each(record, k) for the `count` records of `length` bytes from byte
  // `offset`; each may answer false to stop.  0 or the I/O error number.
  virtual uint8_t Walk(
      uint64_t offset, size_t length, size_t count,
      const std::function<bool(std::string_view, size_t)>& each) = 0;
};

struct RepairedTable {
  size_t recordCount = 0;
  CodePage codePage = CodePage::k437;  // the texts were read in this
  // What said so ("its language-driver byte 0x57", "T.cpg"); empty when
  // --encoding did or the bytes were looked at.
  std::string declaredBy;
  // One line each, after "NAME: ": fields left out, records the header
  // does not count, characters another program lost.
  std::vector<std::string> warnings;
  // How many values are stored other than they stood (ChangeLines names
  // them).
  size_t changeCount = 0;
};

// A table file (called `name` in the messages) turned into the
// importer's layout.  Check looks at every value and answers false, with
// one line in *error naming the record and field, when it is no dBase III
// table, a field of the layout is missing or there twice, a value does not
// fit its field or is no whole number where queldran reads one, or it
// holds more records than queldran takes, or a text holds a byte its
// character set has no character for or a character code page 437 has no
// place for, or the .cpg names a set repair does not read.  After it,
// ChangeLines hands out each value stored other than it stood, one line
// after "NAME: " ("record 3, field FLAG_121: "1" is stored as "T""), and
// Records each record in the importer's layout, the deletion flags as
// they were; each reads the table again, and fails (with *error) only
// when the file can no longer be read as it was checked.
class TableRepair {
 public:
  TableRepair(TableSource& source, std::string name)
      : source_(source), name_(std::move(name)) {}

  bool Check(const TableEncoding& encoding, std::string* error);
  const RepairedTable& Table() const { return table_; }
  bool ChangeLines(const std::function<void(const std::string&)>& each,
                   std::string* error);
  bool Records(const std::function<void(const DbfRecord&)>& each,
               std::string* error);

 private:
  // Each record repaired, its changes to `changes` (when given).
  bool Walk(const std::function<void(const DbfRecord&)>& record,
            const std::function<void(const std::string&)>* changes,
            std::string* error);

  TableSource& source_;
  std::string name_;
  ForeignDbfTable in_;
  std::vector<const ForeignDbfField*> sources_;
  RepairedTable table_;
  std::string lostCharacters_;  // the warning for them, from the last walk
};

// Whether TableRepair would make a table queldran takes of the table.
bool Repairable(TableSource& source);

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_TABLE_REPAIR_H_
