/*
 * Opens tables, checks their headers and builds the headers and images the tool writes. StartTable
 * parses the header against the file's size and asks about repair through a TableFile over the
 * same input. The two share one read position, so each reader rewinds before it reads. After
 * success the input stands just behind the header, ready for the records.
 */
#include "table_files.h"

#include <ostream>

#include "platform/io_errors.h"
#include "table_repair.h"
#include "tool_files.h"

namespace queldran::tool {

DbfDate Today(Env& env) {
  ClockReading now = env.Now();
  DbfDate d;
  d.year = now.year;
  d.month = now.month;
  d.day = now.day;
  return d;
}

std::string_view TableFile::Start() {
  // The start is read once and kept, and a failed read is not tried again: its code stays in
  // startError_.
  if (!started_) {
    started_ = true;
    startError_ = input_.Rewind(0);
    if (startError_ == kIoOk) {
      startError_ = input_.Read(kDbfHeaderLimit, &start_);
    }
  }
  return start_;
}

uint8_t TableFile::Walk(
    uint64_t offset, size_t length, size_t count,
    const std::function<bool(std::string_view, size_t)>& each) {
  // Start or an earlier walk may have left the input anywhere, so the position is set first.
  if (uint8_t err = input_.Rewind(offset); err != kIoOk) return err;
  return ForEachRecord(input_, length, count, each);
}

bool StartTable(Io& io, const std::string& name, InputFile& input,
                DbfTable* table, size_t* count) {
  std::string header;
  uint8_t err = input.Rewind(0);
  if (err == kIoOk) err = input.Read(kDbfHeaderLength, &header);
  if (err != kIoOk) {
    Fail(io, FileError(name, err));
    return false;
  }
  // Whether repair would help is asked of the file itself, record by
  // record, and only where a message names repair.
  TableFile repairable(input);
  std::string problem;
  if (!ParseDbfHeader(header, input.Size(), table, count, &problem)) {
    Fail(io, name + " is not a table of the layout queldran takes: " +
                 problem + RepairHint(name, repairable));
    return false;
  }
  if (!table->checksumOk) {
    std::string hint = RepairHint(name, repairable);
    // Looking for the repair hint may have moved the input; without this the caller would read its
    // records from the wrong place.
    err = input.Rewind(kDbfHeaderLength);
    if (err != kIoOk) {
      Fail(io, FileError(name, err));
      return false;
    }
    io.err << "queldran-tool " << io.command << ": warning: " << name
           << " has the fields but not the descriptor checksum that queldran"
              " checks; queldran refuses it as it is"
           << hint << "\n";
  }
  return true;
}

// The caller owns the input, which stays open for reading the records.
bool OpenTable(Io& io, const std::string& name, InputFile* input,
               DbfTable* table, size_t* count) {
  uint8_t err = input->Open(io, name);
  if (err != kIoOk) {
    Fail(io, FileError(name, err));
    return false;
  }
  return StartTable(io, name, *input, table, count);
}

// Gives an empty text where repair would not help, so callers append it without asking.
std::string RepairHint(const std::string& name, TableSource& source) {
  if (!Repairable(source)) return "";
  return " (queldran-tool repair " + name +
         " NEW.DBF writes it in the layout queldran takes)";
}

std::string ToolTableHeader(uint32_t recordCount, const DbfDate& lastUpdate) {
  std::string header = DbfTableHeader(recordCount, lastUpdate);
  // Overwrites the language driver byte to mark the texts as code page 437.
  header[kLanguageDriverOffset] = static_cast<char>(kLanguageDriverCp437);
  return header;
}

std::string ToolTableImage(const std::vector<DbfRecord>& records,
                           const DbfDate& lastUpdate) {
  std::string image = DbfTableImage(records, lastUpdate);
  // The image begins with the header, so the same offset holds.
  image[kLanguageDriverOffset] = static_cast<char>(kLanguageDriverCp437);
  return image;
}

}  // namespace queldran::tool
