#include "platform/mem_env.h"

#include <algorithm>
#include <iterator>

#include "platform/dos_names.h"
#include "platform/io_errors.h"

namespace queldran {

namespace {

bool HasDrive(std::string_view name) {
  return name.size() >= 2 && name[1] == ':';
}

// A name with a NUL reaches no file, as on the real hosts.
bool Unfit(std::string_view name) {
  return !NameBytesFit(name, NameRules::kPosix);
}

// The empty name and one that ends in a separator name a directory on the
// real hosts, never a file that could be made.
bool NoFileName(std::string_view name) {
  return name.empty() || name.back() == '\\' || name.back() == '/';
}

}  // namespace

std::string MemEnv::Key(std::string_view name) {
  std::string key(name);
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == '/') c = '\\';
  }
  return key;
}

void MemEnv::PutFile(std::string_view name, std::string_view bytes) {
  files_[Key(name)].assign(bytes.begin(), bytes.end());
  modified_[Key(name)] = stamp_;
}

bool MemEnv::HasFile(std::string_view name) const {
  return files_.count(Key(name)) != 0;
}

std::string MemEnv::GetFile(std::string_view name) const {
  auto it = files_.find(Key(name));
  if (it == files_.end()) return std::string();
  return std::string(it->second.begin(), it->second.end());
}

int MemEnv::OpenCount() const {
  return static_cast<int>(std::count_if(
      open_.begin(), open_.end(), [](const Open& o) { return !o.key.empty(); }));
}

MemEnv::Open* MemEnv::Slot(FileHandle file) {
  const size_t i = static_cast<size_t>(file - kFirstFileHandle);
  if (file < kFirstFileHandle || i >= open_.size() || open_[i].key.empty()) {
    return nullptr;
  }
  return &open_[i];
}

uint8_t MemEnv::Take(const std::string& key, OpenMode mode, FileHandle* out) {
  size_t i = 0;
  while (i < open_.size() && !open_[i].key.empty()) ++i;
  if (i == static_cast<size_t>(kMaxOpenFiles)) return kIoTooManyOpen;
  if (i == open_.size()) open_.emplace_back();
  open_[i] = Open{key, mode, 0};
  *out = kFirstFileHandle + static_cast<FileHandle>(i);
  return kIoOk;
}

uint8_t MemEnv::OpenFile(const std::string& name, OpenMode mode,
                         FileHandle* out) {
  *out = kNoFile;
  if (Unfit(name)) return kIoPathNotFound;
  if (HasDrive(name)) return kIoInvalidDrive;
  const std::string key = Key(name);
  if (files_.count(key) == 0) return kIoFileNotFound;
  return Take(key, mode, out);
}

uint8_t MemEnv::CreateFile(const std::string& name, FileHandle* out) {
  *out = kNoFile;
  if (Unfit(name)) return kIoPathNotFound;
  if (HasDrive(name)) return kIoInvalidDrive;
  if (NoFileName(name)) return kIoFileNotFound;
  const std::string key = Key(name);
  files_[key].clear();
  modified_[key] = stamp_;
  return Take(key, OpenMode::kReadWrite, out);
}

uint8_t MemEnv::CreateNewFile(const std::string& name, FileHandle* out) {
  *out = kNoFile;
  if (Unfit(name)) return kIoPathNotFound;
  if (HasDrive(name)) return kIoInvalidDrive;
  if (files_.count(Key(name)) != 0) return kIoAccessDenied;
  return CreateFile(name, out);
}

uint8_t MemEnv::ReadFile(FileHandle file, uint8_t* buffer, uint32_t n,
                         uint32_t* got) {
  *got = 0;
  Open* o = Slot(file);
  if (o == nullptr) return kIoBadHandle;
  if (o->mode == OpenMode::kWrite) return kIoAccessDenied;
  const std::vector<uint8_t>& bytes = files_[o->key];
  if (o->position >= bytes.size()) return kIoOk;
  const uint64_t left = bytes.size() - o->position;
  *got = static_cast<uint32_t>(std::min<uint64_t>(n, left));
  std::copy_n(bytes.begin() + o->position, *got, buffer);
  o->position += *got;
  return kIoOk;
}

uint8_t MemEnv::WriteFile(FileHandle file, const uint8_t* buffer, uint32_t n,
                          uint32_t* put) {
  *put = 0;
  Open* o = Slot(file);
  if (o == nullptr) return kIoBadHandle;
  if (o->mode == OpenMode::kRead) return kIoAccessDenied;
  std::vector<uint8_t>& bytes = files_[o->key];
  if (bytes.size() < o->position + size_t{n}) bytes.resize(o->position + size_t{n});
  std::copy_n(buffer, n, bytes.begin() + o->position);
  if (n > 0) modified_[o->key] = stamp_;
  o->position += n;
  *put = n;
  return kIoOk;
}

uint8_t MemEnv::SeekFile(FileHandle file, uint64_t offset) {
  Open* o = Slot(file);
  if (o == nullptr) return kIoBadHandle;
  o->position = offset;
  return kIoOk;
}

uint8_t MemEnv::FileSize(FileHandle file, uint64_t* size) {
  *size = 0;
  Open* o = Slot(file);
  if (o == nullptr) return kIoBadHandle;
  *size = files_[o->key].size();
  return kIoOk;
}

uint8_t MemEnv::TruncateFile(FileHandle file, uint64_t size) {
  Open* o = Slot(file);
  if (o == nullptr) return kIoBadHandle;
  if (o->mode == OpenMode::kRead) return kIoAccessDenied;
  files_[o->key].resize(size);
  modified_[o->key] = stamp_;
  return kIoOk;
}

uint8_t MemEnv::SyncFile(FileHandle file) {
  return Slot(file) == nullptr ? kIoBadHandle : kIoOk;
}

uint8_t MemEnv::CloseFile(FileHandle file) {
  Open* o = Slot(file);
  if (o == nullptr) return kIoBadHandle;
  o->key.clear();
  for (auto it = locks_.begin(); it != locks_.end();) {
    it = it->second == file ? locks_.erase(it) : std::next(it);
  }
  return kIoOk;
}

uint8_t MemEnv::LockFile(const std::string& name, FileHandle* out,
                         uint32_t* holder) {
  *out = kNoFile;
  *holder = 0;
  if (Unfit(name)) return kIoPathNotFound;
  if (HasDrive(name)) return kIoInvalidDrive;
  if (NoFileName(name)) return kIoFileNotFound;
  const std::string key = Key(name);
  if (locks_.count(key) != 0) return kIoLockViolation;
  if (files_.count(key) == 0) {
    files_[key].clear();
    modified_[key] = stamp_;
  }
  const uint8_t err = Take(key, OpenMode::kReadWrite, out);
  if (err == kIoOk) locks_[key] = *out;
  return err;
}

uint8_t MemEnv::RenameFile(const std::string& from, const std::string& to) {
  if (Unfit(from) || Unfit(to)) return kIoPathNotFound;
  if (HasDrive(from) || HasDrive(to)) return kIoInvalidDrive;
  auto it = files_.find(Key(from));
  if (it == files_.end()) return kIoFileNotFound;
  if (files_.count(Key(to)) != 0) return kIoAccessDenied;
  files_[Key(to)] = std::move(it->second);
  files_.erase(Key(from));
  modified_[Key(to)] = modified_[Key(from)];
  modified_.erase(Key(from));
  return kIoOk;
}

uint8_t MemEnv::ReplaceFile(const std::string& from, const std::string& to) {
  if (Unfit(from) || Unfit(to)) return kIoPathNotFound;
  if (HasDrive(from) || HasDrive(to)) return kIoInvalidDrive;
  auto it = files_.find(Key(from));
  if (it == files_.end()) return kIoFileNotFound;
  auto bytes = std::move(it->second);
  files_.erase(it);
  files_[Key(to)] = std::move(bytes);
  const FileTime when = modified_[Key(from)];
  modified_.erase(Key(from));
  modified_[Key(to)] = when;
  return kIoOk;
}

uint8_t MemEnv::EraseFile(const std::string& name) {
  if (Unfit(name)) return kIoPathNotFound;
  if (HasDrive(name)) return kIoInvalidDrive;
  modified_.erase(Key(name));
  return files_.erase(Key(name)) == 0 ? kIoFileNotFound : kIoOk;
}

uint8_t MemEnv::SyncDirectoryOf(const std::string& name) {
  if (Unfit(name)) return kIoPathNotFound;
  return HasDrive(name) ? kIoInvalidDrive : kIoOk;
}

uint8_t MemEnv::FileModified(const std::string& name, FileTime* when) {
  *when = FileTime{};
  if (Unfit(name)) return kIoPathNotFound;
  if (HasDrive(name)) return kIoInvalidDrive;
  auto it = modified_.find(Key(name));
  if (it == modified_.end() || files_.count(Key(name)) == 0) {
    return kIoFileNotFound;
  }
  *when = it->second;
  return kIoOk;
}

// Wildcards stand in the last component only: a "*" never reaches across
// a separator into the names of another directory.
bool MemEnv::FindFirst(const std::string& pattern) {
  if (Unfit(pattern) || HasDrive(pattern)) return false;
  const std::string key = Key(pattern);
  const size_t cut = key.rfind('\\') + 1;  // 0 when there is none
  const std::string_view directory = std::string_view(key).substr(0, cut);
  const std::string_view last = std::string_view(key).substr(cut);
  return std::any_of(files_.begin(), files_.end(), [&](const auto& f) {
    const std::string_view name = f.first;
    return name.size() > cut && name.substr(0, cut) == directory &&
           name.find('\\', cut) == std::string_view::npos &&
           WildcardMatch(last, name.substr(cut));
  });
}

// No links here: every file is itself.
uint8_t MemEnv::IsLink(const std::string& name, bool* link) {
  *link = false;
  if (Unfit(name)) return kIoPathNotFound;
  if (HasDrive(name)) return kIoInvalidDrive;
  return files_.count(Key(name)) != 0 ? kIoOk : kIoFileNotFound;
}

// Without directories a name is its file: the same key, the same file.
// A directory's name (one that ends in a separator, or the empty one)
// reaches nothing here.
uint8_t MemEnv::SameFile(const std::string& a, const std::string& b,
                         bool* same) {
  *same = false;
  for (const std::string* name : {&a, &b}) {
    if (Unfit(*name)) return kIoPathNotFound;
    if (HasDrive(*name)) return kIoInvalidDrive;
    if (files_.count(Key(*name)) == 0) return kIoFileNotFound;
  }
  *same = Key(a) == Key(b);
  return kIoOk;
}

uint8_t MemEnv::WriteStdout(const uint8_t*, size_t) { return kIoOk; }

}  // namespace queldran
