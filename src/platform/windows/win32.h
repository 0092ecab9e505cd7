// <windows.h> as the backend takes it.  The header defines CreateFile as a
// macro (CreateFileA or CreateFileW), which would rename the Env's call of
// that name in every file that sees both; the backend calls the Win32
// function by its wide name, CreateFileW.
#ifndef QUELDRAN_PLATFORM_WINDOWS_WIN32_H_
#define QUELDRAN_PLATFORM_WINDOWS_WIN32_H_

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef CreateFile

#endif  // QUELDRAN_PLATFORM_WINDOWS_WIN32_H_
