// DOS file names on a Unix file system.
//
// The configuration gives names as a DOS user typed them, upper-cased on
// the way in ("/SRV/TBBS/USERLOG.BBS", "BOARD\ERROR.LOG"), while the files
// of a Unix host are usually spelled in lower case.  A name is therefore
// looked up one component at a time:
//  * "\" and "/" both separate components; empty components ("a//b") are
//    skipped.  A name that starts with a separator starts at "/", any other
//    at the Env's working directory.
//  * A component that exists with its exact spelling is taken as it is.
//  * Otherwise it matches an existing entry that differs only in the case
//    of the letters a to z.  When several do, the one whose bytes sort
//    lowest wins (so "README" before "ReadMe" before "readme"), which makes
//    the choice the same on every run whatever order the directory lists
//    them in.  A directory component only matches directories.
//  * A last component that matches nothing is kept exactly as given, so a
//    new file is created under that spelling in the resolved directory.
//  * A name that starts with a drive ("C:", "d:\tbbs") names nothing on
//    this host (I/O error 15).
#ifndef QUELDRAN_PLATFORM_DOS_NAMES_H_
#define QUELDRAN_PLATFORM_DOS_NAMES_H_

#include <cstdint>
#include <string>
#include <string_view>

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

// True for "X:..." with a letter X.
bool HasDriveLetter(std::string_view name);

// Resolves the directory part of `name` and looks up its last component.
// Returns 0, 15 for a drive, 3 when a directory component is missing (or
// is not a directory), or the host's error.  A missing last component is
// not an error here: callers that need the entry answer 2.
uint8_t ResolveDosName(const std::string& workingDirectory,
                       std::string_view name, ResolvedName* out);

// The letters a..z and A..Z compare equal; every other byte only to itself.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// True when `pattern` holds "*" or "?".
bool HasWildcards(std::string_view pattern);

// DOS-style wildcard match, without regard to the case of a..z: "?" stands
// for any one byte, "*" for any run of bytes.  As on DOS, a pattern that
// ends in ".*" also matches a name without any dot ("*.*" matches every
// name, "USERLOG.*" matches "userlog").
bool WildcardMatch(std::string_view pattern, std::string_view name);

// The DOS directory search: true when an entry of any kind (directory and
// dot file too) matches; wildcards only in the last component.  "." and
// ".." are not found by a wildcard, only when named.
bool DosFindFirst(const std::string& workingDirectory,
                  std::string_view pattern);

}  // namespace queldran

#endif  // QUELDRAN_PLATFORM_DOS_NAMES_H_
