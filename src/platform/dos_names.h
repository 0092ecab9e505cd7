// DOS file names: what every host shares about them.
//
// The configuration gives names as a DOS user typed them, upper-cased on
// the way in ("C:\TBBS\USERLOG.BBS", "BOARD\ERROR.LOG").  "\" and "/" both
// separate components.  Letters compare without regard to case (a to z
// only), and the last component may hold the wildcards "*" and "?" in a
// directory search.
//
// A host without drives (POSIX) maps a drive letter to a folder through
// its environment, as a DOS emulator mounts a host folder as a drive:
// QUELDRAN_DRIVE_C=/srv/dos/c makes "C:\TBBS\" name /srv/dos/c/TBBS/.  A
// letter without a mapping names nothing (I/O error 15).
#ifndef QUELDRAN_PLATFORM_DOS_NAMES_H_
#define QUELDRAN_PLATFORM_DOS_NAMES_H_

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace queldran {

// "\" and "/" both separate the components of a name.
inline bool IsDosSeparator(char c) { return c == '\\' || c == '/'; }

// True for "X:..." with a letter X.
bool HasDriveLetter(std::string_view name);

// The letters a..z and A..Z compare equal; every other byte only to itself.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// The bytes a file name can hold depend on the host.  A NUL can stand in
// no name anywhere: the host's calls take a name up to its first NUL, so
// the file they reached would be another than the one named.  Windows
// also refuses < > " | ? * and the bytes 1 to 31 in a name, and a ":"
// anywhere but as a drive's colon ("C:"), which would name a stream of
// a file instead of the file.
enum class NameRules : uint8_t { kPosix, kWindows };

// True when every byte of `name` can stand in a name under `rules`.
// Separators are bytes like any other here: this says nothing about
// whether the name resolves.
bool NameBytesFit(std::string_view name, NameRules rules);

// True when `pattern` holds "*" or "?".
bool HasWildcards(std::string_view pattern);

// DOS-style wildcard match, without regard to the case of a..z: "?" stands
// for any one byte, "*" for any run of bytes.  As on DOS, a pattern that
// ends in ".*" also matches a name without any dot ("*.*" matches every
// name, "USERLOG.*" matches "userlog").
bool WildcardMatch(std::string_view pattern, std::string_view name);

// The folders that drive letters stand for on a host without drives.
class DriveMap {
 public:
  // The environment variable that maps `letter` (either case):
  // "QUELDRAN_DRIVE_C".
  static std::string VariableName(char letter);

  // Every letter A..Z whose variable `lookup` answers with a non-empty
  // value (nullptr: not set).
  static DriveMap FromVariables(
      const std::function<const char*(const std::string&)>& lookup);

  // From the process's environment.
  static DriveMap FromEnvironment();

  // Maps `letter` (either case) to `folder`; an empty folder unmaps it.
  void Map(char letter, std::string folder);

  // The folder `letter` (either case) stands for; nullptr when none.
  const std::string* Folder(char letter) const;

 private:
  std::array<std::string, 26> folders_;
};

// Where the lookup of `name` starts on a host without drives, and what is
// left of the name to walk from there:
//  * "C:\TBBS\X" and "C:TBBS\X" start at the folder of drive C (an
//    emulator's drive has no current directory other than its root); a
//    relative folder is taken from `workingDirectory`;
//  * a name that starts with a separator starts at "/";
//  * any other at `workingDirectory`.
// Returns 0, or 15 when the name starts with a drive that names no folder.
uint8_t StartOfDosName(const DriveMap& drives,
                       const std::string& workingDirectory,
                       std::string_view name, std::string* start,
                       std::string_view* rest);

}  // namespace queldran

#endif  // QUELDRAN_PLATFORM_DOS_NAMES_H_
