// <windows.h> as the backend takes it.  The header defines CreateFile and
// ReplaceFile as macros (CreateFileA or CreateFileW, ...), which would
// rename the Env's calls of those names in every file that sees both; the
// backend calls the Win32 functions by their wide names.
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
#undef ReplaceFile

#endif  // QUELDRAN_PLATFORM_WINDOWS_WIN32_H_
