#include "platform/io_errors.h"

#include <cerrno>

namespace queldran {

namespace {

struct ErrnoMapping {
  int err;
  uint8_t dosError;
};

// The host errors that DOS had a number of its own for.  EEXIST only
// arises from a rename onto an existing name (creation truncates), which
// DOS refused as access denied.
constexpr ErrnoMapping kErrnoTable[] = {
    {ENOENT, kIoFileNotFound},   {ENOTDIR, kIoPathNotFound},
    {EMFILE, kIoTooManyOpen},    {ENFILE, kIoTooManyOpen},
    {EACCES, kIoAccessDenied},   {EPERM, kIoAccessDenied},
    {EROFS, kIoAccessDenied},    {EISDIR, kIoAccessDenied},
    {EEXIST, kIoAccessDenied},   {EBADF, kIoBadHandle},
    {EXDEV, kIoNotSameDevice},   {ENOSPC, kIoDiskFull},
    {EFBIG, kIoDiskFull},
#ifdef EDQUOT  // not every C library knows quotas
    {EDQUOT, kIoDiskFull},
#endif
};

}  // namespace

uint8_t DosErrorFromErrno(int err) {
  if (err == 0) return kIoOk;
  for (const ErrnoMapping& m : kErrnoTable) {
    if (m.err == err) return m.dosError;
  }
  return kIoHardwareFailure;
}

std::string IoErrorCause(uint8_t ioError) {
  switch (ioError) {
    case kIoFileNotFound: return "file not found";
    case kIoPathNotFound: return "path not found (a directory is missing)";
    case kIoTooManyOpen: return "too many open files";
    case kIoAccessDenied:
      return "access denied (read-only file or disk, or no permission)";
    case kIoBadHandle: return "bad file handle";
    case kIoInvalidDrive:
      return "invalid drive (a letter that names no drive or folder here)";
    case kIoNotSameDevice: return "not the same drive";
    case kIoLockViolation:
      return "lock violation (another program holds the file)";
    case kIoReadPastEnd: return "the file ended too soon";
    case kIoDiskFull: return "disk full";
    default:
      return "I/O error " + std::to_string(ioError) +
             " (a device or file system failure)";
  }
}

}  // namespace queldran
