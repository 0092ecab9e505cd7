// DOS I/O error numbers, and the one table that maps the host's errors
// onto them.
#ifndef QUELDRAN_PLATFORM_IO_ERRORS_H_
#define QUELDRAN_PLATFORM_IO_ERRORS_H_

#include <cstdint>
#include <string>

namespace queldran {

constexpr uint8_t kIoOk = 0;
constexpr uint8_t kIoFileNotFound = 2;
constexpr uint8_t kIoPathNotFound = 3;
constexpr uint8_t kIoTooManyOpen = 4;
constexpr uint8_t kIoAccessDenied = 5;
constexpr uint8_t kIoBadHandle = 6;
constexpr uint8_t kIoBadAccessCode = 12;
constexpr uint8_t kIoInvalidDrive = 15;
constexpr uint8_t kIoCurrentDirectory = 16;
constexpr uint8_t kIoNotSameDevice = 17;
// Another process holds the lock (Env::LockFile).
constexpr uint8_t kIoLockViolation = 33;
constexpr uint8_t kIoReadPastEnd = 100;
constexpr uint8_t kIoDiskFull = 101;
constexpr uint8_t kIoNotAssigned = 102;
constexpr uint8_t kIoNotOpen = 103;
constexpr uint8_t kIoNotOpenForInput = 104;
constexpr uint8_t kIoNotOpenForOutput = 105;
constexpr uint8_t kIoBadNumber = 106;
// DOS's "hardware failure": every host error that has no number of its own.
constexpr uint8_t kIoHardwareFailure = 162;

// What a DOS I/O error number means to a sysop, in the one wording that
// queldran's messages and queldran-tool's both use: "disk full", "access
// denied (read-only file or disk, or no permission)", ...; a number of no
// meaning of its own is "I/O error N (a device or file system failure)".
std::string IoErrorCause(uint8_t ioError);

// errno -> DOS I/O error number.
uint8_t DosErrorFromErrno(int err);

}  // namespace queldran

#endif  // QUELDRAN_PLATFORM_IO_ERRORS_H_
