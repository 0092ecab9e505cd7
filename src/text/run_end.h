// How a run ends early.  A fatal error (FatalError) and the
// unchecked-failure rule both unwind to the entry point by throwing a
// RunEnd; nothing deep inside the program calls exit, so tests can run a
// whole run in-process and see the exit code.  It lives at the bottom of
// the subsystems, beside the file helpers that end runs too, so that any
// of them can end the run without reaching up to the report that tells
// of it (report/fatal.h).
#ifndef QUELDRAN_TEXT_RUN_END_H_
#define QUELDRAN_TEXT_RUN_END_H_

#include <cstdint>
#include <string>
#include <vector>

#include "text/pstr.h"

namespace queldran {

struct RunEnd {
  uint8_t exitCode = 0;
  // Set for an unchecked I/O failure: the "Runtime error N at WHERE." line
  // that the entry point writes to standard error.  Empty for a fatal error
  // (FatalEnd), which the driver reports.
  std::string runtimeError;
};

// A file operation whose result the program does not check itself (a log
// line, reading the configuration file, the size and main header of the
// dBase file, the inside of FileCopy and FileSizeOf, the erase of an old
// backup or of USERLOG.INX, the bytes of a fresh USERLOG.PTR) failed: the
// process ends at once with the I/O error number as exit code, nothing
// reported, logged or closed.  `where` is a short code location such as
// "log write".
[[noreturn]] void UncheckedIoFailure(uint8_t ioError, const char* where);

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

// The configured value that named the file a failure is about, so that
// the report can say when that value was cut to fit its 40 characters:
// the name the failure reports is then not the one the sysop wrote.
enum class NamedBy : uint8_t { kNothing, kTbbsPath, kDbfName, kErrorLog };

// A fatal error on its way up to the driver: what the report is made of.
// Nothing is shown, logged or closed until the driver takes it.
struct FatalEnd : RunEnd {
  uint8_t code = 0;
  Pstr<60> text;
  Text detail;
  // Lines after the detail that name the fix (a tool that repairs the
  // table, the records that hold a name twice), each shown and logged
  // as the detail is.
  std::vector<Text> hints;
  NamedBy namedBy = NamedBy::kNothing;
};

// `text` is cut to 60 characters.  A `detail` line follows the message (on
// the screen, on standard error in batch, and in the log) and tells the
// sysop why or where; an empty detail adds nothing.  `namedBy` is the
// setting whose value named the failing file, if one did.
[[noreturn]] void FatalError(uint8_t code, uint8_t exitCode,
                             const Pstr<60>& text, const Text& detail = Text(),
                             NamedBy namedBy = NamedBy::kNothing);

// The same with hint lines after the detail.
[[noreturn]] void FatalErrorWithHints(uint8_t code, uint8_t exitCode,
                                      const Pstr<60>& text, const Text& detail,
                                      std::vector<Text> hints,
                                      NamedBy namedBy = NamedBy::kNothing);

}  // namespace queldran

#endif  // QUELDRAN_TEXT_RUN_END_H_
