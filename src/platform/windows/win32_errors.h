// The one table that maps Win32 errors (GetLastError) onto DOS I/O error
// numbers, as io_errors.h does for errno.
#ifndef QUELDRAN_PLATFORM_WINDOWS_WIN32_ERRORS_H_
#define QUELDRAN_PLATFORM_WINDOWS_WIN32_ERRORS_H_

#include <cstdint>

namespace queldran {

// A Win32 error number -> DOS I/O error number; 162 for every error that
// DOS had no number of its own for.
uint8_t DosErrorFromWin32(uint32_t error);

}  // namespace queldran

#endif  // QUELDRAN_PLATFORM_WINDOWS_WIN32_ERRORS_H_
