// What every command does with its files: the words for an I/O error,
// the output-file rule (never over an existing file without --force),
// writing the output, and text from a file made safe to show in a message.
#ifndef QUELDRAN_TOOLS_QUELDRAN_TOOL_TOOL_FILES_H_
#define QUELDRAN_TOOLS_QUELDRAN_TOOL_TOOL_FILES_H_

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "command.h"

namespace queldran::tool {

// "file not found", "disk full", ... for a DOS I/O error number, in
// queldran's words (IoErrorCause).
std::string IoErrorText(uint8_t ioError);

// "NAME: file not found"
std::string FileError(const std::string& name, uint8_t ioError);

// "-" and the names the system gives the standard streams: a command
// that reads or writes a whole file takes them as a stream, so that it
// fits a pipe.
bool IsStandardInput(const std::string& name);
bool IsStandardOutput(const std::string& name);

// The whole input file, or standard input for "-"; the I/O error number.
uint8_t ReadInput(Io& io, const std::string& name, std::string* bytes);

// Where the line that reports a written file goes: standard error when the
// file itself is standard output, so that the stream carries the file only.
std::ostream& ReportTo(Io& io, const std::string& output);

// False (and the line written) when `name` exists and --force was not
// given.  Standard output is never "an existing file".
bool OutputAllowed(Io& io, const std::string& name, bool force);

// Writes the bytes, or the line that says why not.
bool WriteOutput(Io& io, const std::string& name, const std::string& bytes);

// Text from a file, in UTF-8, made safe to show on a terminal: each
// control character (C0, DEL and C1) and each byte that is not UTF-8
// becomes its code page 437 glyph (C1 controls U+FFFD), so a hostile file
// can never drive the terminal through a message.
std::string Printable(std::string_view utf8);

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_TOOL_FILES_H_
