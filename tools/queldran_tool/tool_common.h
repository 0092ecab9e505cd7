// What every subcommand shares: its arguments, its one-line errors, the
// output-file rule (never over an existing file without --force), and
// reading the two kinds of board file.
#ifndef QUELDRAN_TOOLS_QUELDRAN_TOOL_TOOL_COMMON_H_
#define QUELDRAN_TOOLS_QUELDRAN_TOOL_TOOL_COMMON_H_

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "convert/records.h"
#include "tables/dbf_table.h"
#include "platform/env.h"
#include "userlog/userlog_damage.h"

namespace queldran::tool {

// Exit codes of the tool.
constexpr int kToolOk = 0;
constexpr int kToolFailed = 1;    // a file could not be read or written
constexpr int kToolBadUsage = 2;  // the command line is wrong

struct Io {
  Env& env;
  std::ostream& out;
  std::ostream& err;
  const char* command;  // "export", ...
};

// The message as the one line on standard error; answers kToolFailed.
int Fail(Io& io, const std::string& message);

// The same for a wrong command line; answers kToolBadUsage.
int BadUsage(Io& io, const std::string& message);

struct Args {
  std::vector<std::string> files;
  bool force = false;
  bool json = false;
  bool raw = false;
  std::string encoding;  // "utf-8", "437" or empty (found from the bytes)
  bool diff = false;
  bool help = false;
};

struct Options {
  bool force = false;  // the command takes --force
  bool json = false;   // the command takes --json
  bool raw = false;       // the command takes --raw
  bool encoding = false;  // the command takes --encoding=utf-8|437
  bool diff = false;      // the command takes --diff
};

// Parses args[first..]; false (and the line written) on an option the
// command does not take.
bool ParseArgs(Io& io, const std::vector<std::string>& args, size_t first,
               const Options& options, Args* out);

// "file not found", "disk full", ... for a DOS I/O error number, in
// queldran's words (IoErrorCause).
std::string IoErrorText(uint8_t ioError);

// "NAME: file not found"
std::string FileError(const std::string& name, uint8_t ioError);

// False (and the line written) when `name` exists and --force was not
// given.
bool OutputAllowed(Io& io, const std::string& name, bool force);

// Today's date for the header of a table written now.
DbfDate Today(Env& env);

// The whole records of a user file; a trailing partial record is left out
// with a warning, a file above the importer's limit is refused.
bool ReadUserFile(Io& io, const std::string& name,
                  std::vector<UserlogRecord>* users);
// The same for the bytes of a file already read.
bool UserRecords(Io& io, const std::string& name, std::string_view bytes,
                 std::vector<UserlogRecord>* users);

// What is wrong with a damaged user file: "record 17 (and 3 more) is all
// zero bytes", "it ends 188 bytes into a record (700 bytes, not whole
// records of 512)", or both, joined by "; ".
std::string DamageText(const UserlogDamage& damage);

// A table file with the importer's layout.  A table whose descriptors lack
// the importer's checksum is read with a warning; both that warning and
// the refusal of a table that only has the importer's fields tell the user
// to run repair, where repair would make it one queldran takes.
bool ReadTable(Io& io, const std::string& name, DbfTable* table);
// The same for the bytes of a file already read.
bool ParseTable(Io& io, const std::string& name, std::string_view bytes,
                DbfTable* table);

// " (queldran-tool repair NAME NEW.DBF writes it in the layout queldran
// takes)" for a table file that repair would make one queldran takes,
// else empty: the tail of a message that says queldran refuses it.
std::string RepairHint(const std::string& name, std::string_view bytes);

// Text from a file, in UTF-8, made safe to show on a terminal: each
// control character (C0, DEL and C1) and each byte that is not UTF-8
// becomes its code page 437 glyph (C1 controls U+FFFD), so a hostile file
// can never drive the terminal through a message.
std::string Printable(std::string_view utf8);

// dBase's language driver byte (header byte 29) for code page 437, "DOS
// USA": GDAL and others then show the letters right without being told.
// queldran does not read the byte.
constexpr size_t kLanguageDriverOffset = 29;
constexpr uint8_t kLanguageDriverCp437 = 0x01;

// The table file for the records, as every subcommand writes it: the
// importer's header, declaring code page 437.
std::string ToolTableImage(const std::vector<DbfRecord>& records,
                           const DbfDate& lastUpdate);

// Writes the bytes, or the line that says why not.
bool WriteOutput(Io& io, const std::string& name, const std::string& bytes);

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_TOOL_COMMON_H_
