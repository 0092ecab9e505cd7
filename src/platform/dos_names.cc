/*
 * Handles DOS names as plain byte strings, without touching the file system. One ASCII-only case
 * fold underlies the comparisons, the wildcard matching and the drive letter lookup, so they agree
 * on which letters are equal. A drive map is filled from variables, one folder slot per letter,
 * with an empty slot meaning unmapped. Resolving a name checks for a drive prefix, looks up its
 * folder, then hands back a starting folder and the text still to be walked.
 */
#include "platform/dos_names.h"

#include <cstdlib>

#include "platform/io_errors.h"

namespace queldran {

namespace {

uint8_t FoldCase(uint8_t c) {
  return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

// 0..25 for a letter of either case, -1 for anything else.
int DriveIndex(char letter) {
  uint8_t c = FoldCase(static_cast<uint8_t>(letter));
  return (c >= 'A' && c <= 'Z') ? c - 'A' : -1;
}

// Runs over the name once, and on a mismatch lets the last "*" take one more byte and retries from
// there. For "*AB" against "AAB", the star first takes nothing, "B" fails on the second "A", then
// the star takes one byte and the rest matches. Earlier stars need no retry, since their shortest
// match leaves the most bytes for later ones.
bool GlobMatch(std::string_view p, std::string_view n) {
  // Iterative match with one back-tracking point: the last "*" seen.
  size_t pi = 0, ni = 0, starP = std::string_view::npos, starN = 0;
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == '*') {
      starP = pi++;
      starN = ni;
    } else if (pi < p.size() &&
               (p[pi] == '?' || FoldCase(static_cast<uint8_t>(p[pi])) ==
                                    FoldCase(static_cast<uint8_t>(n[ni])))) {
      ++pi;
      ++ni;
    } else if (starP != std::string_view::npos) {
      pi = starP + 1;
      ni = ++starN;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

}  // namespace

bool HasDriveLetter(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' && DriveIndex(name[0]) >= 0;
}

bool NameBytesFit(std::string_view name, NameRules rules) {
  for (size_t i = 0; i < name.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(name[i]);
    if (c == 0) return false;
    if (rules != NameRules::kWindows) continue;
    if (c < 32) return false;
    switch (c) {
      case '<': case '>': case '"': case '|': case '?': case '*':
        return false;
      case ':':
        // In "C:A:B" the colon at index 1 passes and the one at index 3 is refused; "1:X" fails
        // because its first byte is no letter.
        if (i != 1 || !HasDriveLetter(name)) return false;
        break;
      default:
        break;
    }
  }
  return true;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(static_cast<uint8_t>(a[i])) !=
        FoldCase(static_cast<uint8_t>(b[i]))) {
      return false;
    }
  }
  return true;
}

bool HasWildcards(std::string_view pattern) {
  return pattern.find_first_of("*?") != std::string_view::npos;
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  if (GlobMatch(pattern, name)) return true;
  // The dot test matters: without it "*G.*" would be retried as "*G" and wrongly match "a.g".
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos) {
    return GlobMatch(pattern.substr(0, pattern.size() - 2), name);
  }
  return false;
}

std::string DriveMap::VariableName(char letter) {
  std::string name = "QUELDRAN_DRIVE_";
  name += static_cast<char>(FoldCase(static_cast<uint8_t>(letter)));
  return name;
}

DriveMap DriveMap::FromVariables(
    const std::function<const char*(const std::string&)>& lookup) {
  DriveMap map;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const char* folder = lookup(VariableName(letter));
    if (folder != nullptr) map.Map(letter, folder);
  }
  return map;
}

DriveMap DriveMap::FromEnvironment() {
  return FromVariables(
      [](const std::string& name) { return std::getenv(name.c_str()); });
}

void DriveMap::Map(char letter, std::string folder) {
  int i = DriveIndex(letter);
  if (i >= 0) folders_[static_cast<size_t>(i)] = std::move(folder);
}

const std::string* DriveMap::Folder(char letter) const {
  int i = DriveIndex(letter);
  if (i < 0 || folders_[static_cast<size_t>(i)].empty()) return nullptr;
  // Points into the map itself, so it must not outlive the map, and a later Map() of this letter
  // changes the string it points to.
  return &folders_[static_cast<size_t>(i)];
}

uint8_t StartOfDosName(const DriveMap& drives,
                       const std::string& workingDirectory,
                       std::string_view name, std::string* start,
                       std::string_view* rest) {
  *rest = name;
  if (HasDriveLetter(name)) {
    const std::string* folder = drives.Folder(name[0]);
    if (folder == nullptr) {
      start->clear();
      return kIoInvalidDrive;
    }
    *rest = name.substr(2);
    // front() needs a non-empty string, which Folder() ensures by returning nullptr for an empty
    // one. With "dos/c" mapped and "/srv" as working directory, "C:TBBS" gives start "/srv/dos/c"
    // and rest "TBBS".
    if (folder->front() == '/' || workingDirectory.empty()) {
      *start = *folder;
    } else {
      *start = workingDirectory;
      if (start->back() != '/') *start += '/';
      *start += *folder;
    }
    return kIoOk;
  }
  *start = (!name.empty() && IsDosSeparator(name[0])) ? "/" : workingDirectory;
  return kIoOk;
}

}  // namespace queldran
