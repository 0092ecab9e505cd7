// Tables as every command reads and writes them: the importer's layout
// checked with a pointer to repair where repair would help, and the header
// the tool writes (dated today, declaring code page 437).
#ifndef QUELDRAN_TOOLS_QUELDRAN_TOOL_TABLE_FILES_H_
#define QUELDRAN_TOOLS_QUELDRAN_TOOL_TABLE_FILES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "command.h"
#include "convert/records.h"
#include "tables/dbf_table.h"
#include "table_repair.h"
#include "tool_files.h"

namespace queldran::tool {

// Today's date for the header of a table written now.
DbfDate Today(Env& env);

// The header of a table to be read record by record (ForEachRecord, from
// byte kDbfHeaderLength, where `input` is left): ParseTable's checks,
// refusal and warning.  Only where one of those names repair is the whole
// file read, since repair's verdict takes every record.  table->records
// stays empty; *count is the number of records.
bool StartTable(Io& io, const std::string& name, InputFile& input,
                DbfTable* table, size_t* count);
// The same from opening the file.
bool OpenTable(Io& io, const std::string& name, InputFile* input,
               DbfTable* table, size_t* count);

// A table file as repair reads it, through an open input file: its first
// bytes are read once and kept, its records read again for each walk.
class TableFile final : public TableSource {
 public:
  explicit TableFile(InputFile& input) : input_(input) {}
  std::string_view Start() override;
  uint64_t Size() override { return input_.Size(); }
  uint8_t Walk(uint64_t offset, size_t length, size_t count,
               const std::function<bool(std::string_view, size_t)>& each)
      override;
  // The I/O error number of reading the first bytes, when that failed.
  uint8_t StartError() const { return startError_; }

 private:
  InputFile& input_;
  bool started_ = false;
  uint8_t startError_ = 0;
  std::string start_;
};

// " (queldran-tool repair NAME NEW.DBF writes it in the layout queldran
// takes)" for a table file that repair would make one queldran takes,
// else empty: the tail of a message that says queldran refuses it.
std::string RepairHint(const std::string& name, TableSource& source);

// dBase's language driver byte (header byte 29) for code page 437, "DOS
// USA": GDAL and others then show the letters right without being told.
// queldran does not read the byte.
constexpr size_t kLanguageDriverOffset = 29;
constexpr uint8_t kLanguageDriverCp437 = 0x01;

// The table file for the records, as every subcommand writes it: the
// importer's header, declaring code page 437.
// Its header alone, for a table written record by record.
std::string ToolTableHeader(uint32_t recordCount, const DbfDate& lastUpdate);

std::string ToolTableImage(const std::vector<DbfRecord>& records,
                           const DbfDate& lastUpdate);

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_TABLE_FILES_H_
