// DOS names on a Unix file system.
//
// The files of a Unix host are usually spelled in lower case, while the
// configuration gives names upper-cased.  A name is therefore looked up
// one component at a time:
//  * "\" and "/" both separate components; empty components ("a//b") are
//    skipped.  Where the walk starts is StartOfDosName's answer (a mapped
//    drive's folder, "/" or the working directory).
//  * A component that exists with its exact spelling is taken as it is.
//  * Otherwise it matches an existing entry that differs only in the case
//    of the letters a to z.  When several do, the one whose bytes sort
//    lowest wins (so "README" before "ReadMe" before "readme"), which makes
//    the choice the same on every run whatever order the directory lists
//    them in.  A directory component only matches directories.
//  * A last component that matches nothing is kept exactly as given, so a
//    new file is created under that spelling in the resolved directory.
//  * A name that holds a NUL names nothing the host could reach (3).
//  * A drive without a folder names nothing (I/O error 15); a drive whose
//    folder is not there is a path that is not found (3).
#ifndef QUELDRAN_PLATFORM_POSIX_POSIX_DOS_NAMES_H_
#define QUELDRAN_PLATFORM_POSIX_POSIX_DOS_NAMES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_names.h"

namespace queldran {

struct ResolvedName {
  std::string directory;  // host path of the directory holding the entry
  std::string last;       // the entry's spelling on disk, or as given; empty
                          // when the name ends in a separator (or is empty)
  bool exists = false;    // an entry of that spelling is there (also true
                          // when the host would not say, so that the call
                          // itself reports the host's error)
  std::string Path() const;
};

// Resolves the directory part of `name` and looks up its last component.
// Returns 0, 15 for an unmapped drive, 3 when a directory component is
// missing (or is not a directory), or the host's error.  A missing last
// component is not an error here: callers that need the entry answer 2.
uint8_t ResolveDosName(const std::string& workingDirectory,
                       const DriveMap& drives, std::string_view name,
                       ResolvedName* out);

// The DOS directory search: true when an entry of any kind (directory and
// dot file too) matches; wildcards only in the last component.  "." and
// ".." are not found by a wildcard, only when named.
bool DosFindFirst(const std::string& workingDirectory, const DriveMap& drives,
                  std::string_view pattern);

}  // namespace queldran

#endif  // QUELDRAN_PLATFORM_POSIX_POSIX_DOS_NAMES_H_
