#include "platform/posix/posix_dos_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "platform/io_errors.h"

namespace queldran {

namespace {

std::string Join(const std::string& directory, std::string_view entry) {
  if (directory.empty()) return std::string(entry);
  std::string path = directory;
  if (path.back() != '/') path += '/';
  path += entry;
  return path;
}

std::vector<std::string_view> SplitComponents(std::string_view name) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || IsDosSeparator(name[i])) {
      if (i > start) parts.push_back(name.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// The lowest-sorting entry of `directory` that equals `component` but for
// case; directories only when `wantDirectory`.  Empty when there is none.
std::string FindCaseVariant(const std::string& directory,
                            std::string_view component, bool wantDirectory) {
  std::string best;
  DIR* d = opendir(directory.c_str());
  if (d == nullptr) return best;
  while (const dirent* e = readdir(d)) {
    std::string_view entry(e->d_name);
    if (!EqualIgnoringCase(entry, component)) continue;
    if (!best.empty() && entry >= best) continue;
    if (wantDirectory) {
      struct stat st;
      if (stat(Join(directory, entry).c_str(), &st) != 0 ||
          !S_ISDIR(st.st_mode)) {
        continue;
      }
    }
    best = std::string(entry);
  }
  closedir(d);
  return best;
}

}  // namespace

std::string ResolvedName::Path() const { return Join(directory, last); }

uint8_t ResolveDosName(const std::string& workingDirectory,
                       const DriveMap& drives, std::string_view fullName,
                       ResolvedName* out) {
  *out = ResolvedName();
  // The host's calls would stop at a NUL and reach another name than this
  // one: such a name is a path that is not there.
  if (!NameBytesFit(fullName, NameRules::kPosix)) return kIoPathNotFound;
  std::string directory;
  std::string_view name;
  uint8_t startErr =
      StartOfDosName(drives, workingDirectory, fullName, &directory, &name);
  if (startErr != kIoOk) return startErr;
  if (HasDriveLetter(fullName)) {
    // A drive whose folder has gone is a path that is not there, as a
    // drive letter of an emulator whose host folder was removed.
    struct stat st;
    if (stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      return kIoPathNotFound;
    }
  }
  std::vector<std::string_view> parts = SplitComponents(name);
  bool endsInSeparator = !name.empty() && IsDosSeparator(name.back());
  size_t directoryParts = parts.size();
  if (!endsInSeparator && directoryParts > 0) --directoryParts;

  for (size_t i = 0; i < directoryParts; ++i) {
    std::string exact = Join(directory, parts[i]);
    struct stat st;
    if (stat(exact.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return kIoPathNotFound;
      directory = exact;
      continue;
    }
    if (errno != ENOENT) {
      uint8_t err = DosErrorFromErrno(errno);
      return err == kIoFileNotFound ? kIoPathNotFound : err;
    }
    std::string variant = FindCaseVariant(directory, parts[i], true);
    if (variant.empty()) return kIoPathNotFound;
    directory = Join(directory, variant);
  }
  out->directory = directory;
  if (endsInSeparator || parts.empty()) return kIoOk;

  std::string_view last = parts.back();
  struct stat st;
  if (lstat(Join(directory, last).c_str(), &st) == 0 || errno != ENOENT) {
    out->last = std::string(last);
    out->exists = true;
    return kIoOk;
  }
  std::string variant = FindCaseVariant(directory, last, false);
  out->exists = !variant.empty();
  out->last = out->exists ? variant : std::string(last);
  return kIoOk;
}

bool DosFindFirst(const std::string& workingDirectory, const DriveMap& drives,
                  std::string_view pattern) {
  ResolvedName resolved;
  if (ResolveDosName(workingDirectory, drives, pattern, &resolved) != kIoOk) {
    return false;
  }
  if (resolved.last.empty()) return false;
  if (!HasWildcards(resolved.last)) return resolved.exists;
  DIR* d = opendir(resolved.directory.c_str());
  if (d == nullptr) return false;
  bool found = false;
  while (const dirent* e = readdir(d)) {
    std::string_view entry(e->d_name);
    if (entry == "." || entry == "..") continue;
    if (WildcardMatch(resolved.last, entry)) {
      found = true;
      break;
    }
  }
  closedir(d);
  return found;
}

}  // namespace queldran
