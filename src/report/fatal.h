// Fatal errors, the reporting side: the texts of a fatal error and its
// report on the screen and in the log.  The error itself is a value
// (FatalEnd, made by FatalError in text/run_end.h, a layer below, so that
// every subsystem can end the run); the driver takes it at the top and
// reports it through ReportFatal.
#ifndef QUELDRAN_REPORT_FATAL_H_
#define QUELDRAN_REPORT_FATAL_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/run_end.h"
#include "text/pstr.h"

namespace queldran {

class Env;
struct MessageLog;

// The cause of an I/O error in words, for the detail line: "Cause: " and
// what the error number means to a sysop ("disk full", "access denied
// ...").
Text CauseOfIoError(uint8_t ioError);

// CauseOfIoError for a failure on the file `name`, except that a refusal
// (5) of a name that is a directory says so: DOS calls both "access
// denied", and a sysop who reads that looks for a permission to change.
Text CauseOfFileError(Env& env, std::string_view name, uint8_t ioError);

// "Looked in the working directory "/home/bbs"" and the like: where a
// relative name was looked for (Env::WorkingDirectory), `lead` first.
// Empty when the host cannot tell.
Text WorkingDirectoryLine(Env& env, std::string_view lead);

// True when `name` reaches a directory.
bool NamesDirectory(Env& env, std::string_view name);

// `fileName` is cut to 20 characters.  Ends with exit code 4.  `namedBy`
// is the setting whose value named the file, if one did.
[[noreturn]] void FatalIoError(uint8_t ioError, const Pstr<20>& fileName,
                               NamedBy namedBy = NamedBy::kNothing);

// FatalIoError for the file `name`, whose failure gets a cause line of
// its own when `name` is a directory (see CauseOfFileError).
[[noreturn]] void FatalFileError(Env& env, uint8_t ioError,
                                 const Pstr<20>& fileName,
                                 std::string_view name,
                                 NamedBy namedBy = NamedBy::kNothing);

// The report of a fatal error: the message in the Errors / Status
// window and, once the log is open, the lines in the log.  Each of
// `more` (the detail: why or where, see CauseOfIoError; the hints that
// name the fix; how to map a drive, see DriveHint) follows the message
// as one more line on the screen and in the log.
void ReportFatal(const MessageLog& log, const Pstr<240>& message,
                 const std::vector<Text>& more = {});

// The code and text that FatalIoError hands to FatalError; the board's
// lock reports its own failure with them too.
struct IoErrorText {
  uint8_t code;
  Pstr<60> text;
};
IoErrorText IoErrorMessage(uint8_t ioError, const Pstr<20>& fileName);

// The message of a fatal error's code and text; a configuration error names
// the line it was found on.
Pstr<240> ComposeFatalMessage(int16_t configLineNo, uint8_t code,
                              const Pstr<60>& text);

// The first line the report of `fatal` shows: its message, marked
// "<< ERROR >> " unless it is the user's abort.
Pstr<240> ShownFatalMessage(int16_t configLineNo, const FatalEnd& fatal);

}  // namespace queldran

#endif  // QUELDRAN_REPORT_FATAL_H_
