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

}  // namespace queldran
