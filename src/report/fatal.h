// Fatal errors: how a run ends early with a report (an unchecked I/O
// failure, run_end.h, ends it without one).  FatalError reports once,
// closes the open files, puts the console back and ends the run with the
// exit code it was given; it never returns (it throws RunEnd to the entry
// point).
#ifndef QUELDRAN_REPORT_FATAL_H_
#define QUELDRAN_REPORT_FATAL_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "text/pstr.h"

namespace queldran {

struct RunState;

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

// `text` is cut to 60 characters.
[[noreturn]] void FatalError(RunState& rs, uint8_t code, uint8_t exitCode,
                             const Pstr<60>& text);

// The same, with one more line right after the message (on the screen,
// on standard error in batch, and in the log) that tells the sysop why or
// where; an empty detail adds nothing.
[[noreturn]] void FatalError(RunState& rs, uint8_t code, uint8_t exitCode,
                             const Pstr<60>& text, const Text& detail);

// The cause of an I/O error in words, for the detail line: "Cause: " and
// what the error number means to a sysop ("disk full", "access denied
// ...").
Text CauseOfIoError(uint8_t ioError);

// `fileName` is cut to 20 characters.  Ends with exit code 4.
[[noreturn]] void FatalIoError(RunState& rs, uint8_t ioError,
                               const Pstr<20>& fileName);

// The reporting step of FatalError: the message in the Errors / Status
// window and, once the log is open, three lines in the log.  A `detail`
// line (why or where, see CauseOfIoError) and a `hint` (how to map a
// drive, see DriveHint) each follow the message as one more line on the
// screen and in the log.
void ReportFatal(RunState& rs, const Pstr<240>& message,
                 const Text& detail = Text(), std::string_view hint = {});

// When a failure may come from a drive letter that names no folder on this
// host: the line that says how to map the first such drive among the
// configured names (the log, the host path, the dBase file: the order in
// which a missing folder fails the run, since the board's lock passes a
// missing one on to the check of the host files), e.g.
// "Drive C: names no folder: set QUELDRAN_DRIVE_C=dir".
// Empty when every drive letter there is mapped, or the host has drives.
std::string DriveHint(RunState& rs);

// The code and text that FatalIoError hands to FatalError; the board's
// lock reports its own failure with them too.
struct IoErrorText {
  uint8_t code;
  Pstr<60> text;
};
IoErrorText IoErrorMessage(uint8_t ioError, const Pstr<20>& fileName);

// The message FatalError composes from code and text (exposed for tests).
Pstr<240> ComposeFatalMessage(const RunState& rs, uint8_t code,
                              const Pstr<60>& text);

}  // namespace queldran

#endif  // QUELDRAN_REPORT_FATAL_H_
