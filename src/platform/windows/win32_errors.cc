#include "platform/windows/win32_errors.h"

#include "platform/windows/win32.h"

#include "platform/io_errors.h"

namespace queldran {

namespace {

struct Win32Mapping {
  DWORD error;
  uint8_t dosError;
};

// Win32 kept the DOS numbers for the errors DOS knew, so most rows map a
// number onto itself; the others are the Win32 errors that mean one of
// those.  A target that exists (a rename never replaces a file) and a file
// that another program holds were refused by DOS as access denied.
constexpr Win32Mapping kWin32Table[] = {
    {ERROR_FILE_NOT_FOUND, kIoFileNotFound},
    {ERROR_INVALID_NAME, kIoFileNotFound},
    {ERROR_PATH_NOT_FOUND, kIoPathNotFound},
    {ERROR_BAD_PATHNAME, kIoPathNotFound},
    {ERROR_DIRECTORY, kIoPathNotFound},
    {ERROR_BAD_NETPATH, kIoPathNotFound},
    {ERROR_BAD_NET_NAME, kIoPathNotFound},
    {ERROR_TOO_MANY_OPEN_FILES, kIoTooManyOpen},
    {ERROR_ACCESS_DENIED, kIoAccessDenied},
    {ERROR_WRITE_PROTECT, kIoAccessDenied},
    {ERROR_SHARING_VIOLATION, kIoAccessDenied},
    {ERROR_LOCK_VIOLATION, kIoAccessDenied},
    {ERROR_FILE_EXISTS, kIoAccessDenied},
    {ERROR_ALREADY_EXISTS, kIoAccessDenied},
    {ERROR_INVALID_HANDLE, kIoBadHandle},
    {ERROR_INVALID_ACCESS, kIoBadAccessCode},
    {ERROR_INVALID_DRIVE, kIoInvalidDrive},
    {ERROR_CURRENT_DIRECTORY, kIoCurrentDirectory},
    {ERROR_NOT_SAME_DEVICE, kIoNotSameDevice},
    {ERROR_HANDLE_DISK_FULL, kIoDiskFull},
    {ERROR_DISK_FULL, kIoDiskFull},
};

}  // namespace

uint8_t DosErrorFromWin32(uint32_t error) {
  if (error == ERROR_SUCCESS) return kIoOk;
  for (const Win32Mapping& m : kWin32Table) {
    if (m.error == error) return m.dosError;
  }
  return kIoHardwareFailure;
}

}  // namespace queldran
