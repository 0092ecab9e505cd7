# The POSIX backend: files and the clock through the C library, the
# terminal through terminfo.
find_library(TINFO_LIBRARY NAMES tinfow tinfo ncursesw REQUIRED)
list(APPEND QUELDRAN_PLATFORM_LINK_LIBRARIES ${TINFO_LIBRARY})
