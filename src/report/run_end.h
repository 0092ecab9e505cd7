// How a run ends early.  FatalError and the unchecked-failure rule both
// unwind to the entry point by throwing RunEnd; nothing deep inside the
// program calls exit, so tests can run a whole run in-process and see the
// exit code.
#ifndef QUELDRAN_REPORT_RUN_END_H_
#define QUELDRAN_REPORT_RUN_END_H_

#include <cstdint>
#include <string>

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

}  // namespace queldran

#endif  // QUELDRAN_REPORT_RUN_END_H_
