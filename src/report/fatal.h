// Fatal errors: how a run ends early with a report (an unchecked I/O
// failure, run_end.h, ends it without one).  FatalError makes the error a
// value and unwinds with it (it never returns); the driver reports it once
// at the top, closes the open files, puts the console back and ends the run
// with the exit code it carries.
#ifndef QUELDRAN_REPORT_FATAL_H_
#define QUELDRAN_REPORT_FATAL_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "report/run_end.h"
#include "text/pstr.h"

namespace queldran {

struct MessageLog;

// Error codes.  1..6 the run's own checks, 98/99 a finished I/O text,
// 255 the user's abort.
constexpr uint8_t kErrMissingFile = 1;
constexpr uint8_t kErrDbfLayout = 2;
constexpr uint8_t kErrConfig = 3;
constexpr uint8_t kErrCopy = 4;
constexpr uint8_t kErrTooMany = 5;
constexpr uint8_t kErrDuplicate = 6;
constexpr uint8_t kErrProgram = 98;
constexpr uint8_t kErrIoText = 99;
constexpr uint8_t kErrAbort = 255;

// Exit codes of the process.
constexpr uint8_t kExitNormal = 0;
constexpr uint8_t kExitMissingFile = 1;
constexpr uint8_t kExitDbfLayout = 2;
constexpr uint8_t kExitConfig = 3;
constexpr uint8_t kExitFileOp = 4;
constexpr uint8_t kExitTooMany = 5;
constexpr uint8_t kExitDuplicate = 6;
constexpr uint8_t kExitAbort = 9;

inline constexpr const char kAbortText[] = "Abort requested by user......";

// A fatal error on its way up to the driver: what the report is made of.
// Nothing is shown, logged or closed until the driver takes it.
struct FatalEnd : RunEnd {
  uint8_t code = 0;
  Pstr<60> text;
  Text detail;
};

// `text` is cut to 60 characters.  A `detail` line follows the message (on
// the screen, on standard error in batch, and in the log) and tells the
// sysop why or where; an empty detail adds nothing.
[[noreturn]] void FatalError(uint8_t code, uint8_t exitCode,
                             const Pstr<60>& text, const Text& detail = Text());

// The cause of an I/O error in words, for the detail line: "Cause: " and
// what the error number means to a sysop ("disk full", "access denied
// ...").
Text CauseOfIoError(uint8_t ioError);

// `fileName` is cut to 20 characters.  Ends with exit code 4.
[[noreturn]] void FatalIoError(uint8_t ioError, const Pstr<20>& fileName);

// The report of a fatal error: the message in the Errors / Status
// window and, once the log is open, three lines in the log.  A `detail`
// line (why or where, see CauseOfIoError) and a `hint` (how to map a
// drive, see DriveHint) each follow the message as one more line on the
// screen and in the log.
void ReportFatal(const MessageLog& log, const Pstr<240>& message,
                 const Text& detail = Text(), std::string_view hint = {});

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
