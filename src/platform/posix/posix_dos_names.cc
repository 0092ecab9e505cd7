#include "platform/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "platform/io_errors.h"

namespace queldran {

namespace {

uint8_t FoldCase(uint8_t c) {
  return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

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
    if (i == name.size() || IsSeparator(name[i])) {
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

bool HasDriveLetter(std::string_view name) {
  if (name.size() < 2 || name[1] != ':') return false;
  uint8_t c = FoldCase(static_cast<uint8_t>(name[0]));
  return c >= 'A' && c <= 'Z';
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

uint8_t ResolveDosName(const std::string& workingDirectory,
                       std::string_view name, ResolvedName* out) {
  *out = ResolvedName();
  if (HasDriveLetter(name)) return kIoInvalidDrive;
  std::vector<std::string_view> parts = SplitComponents(name);
  bool endsInSeparator = !name.empty() && IsSeparator(name.back());
  size_t directoryParts = parts.size();
  if (!endsInSeparator && directoryParts > 0) --directoryParts;

  std::string directory =
      (!name.empty() && IsSeparator(name[0])) ? "/" : workingDirectory;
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

bool HasWildcards(std::string_view pattern) {
  return pattern.find_first_of("*?") != std::string_view::npos;
}

namespace {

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

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  if (GlobMatch(pattern, name)) return true;
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos) {
    return GlobMatch(pattern.substr(0, pattern.size() - 2), name);
  }
  return false;
}

bool DosFindFirst(const std::string& workingDirectory,
                  std::string_view pattern) {
  ResolvedName resolved;
  if (ResolveDosName(workingDirectory, pattern, &resolved) != kIoOk) {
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
