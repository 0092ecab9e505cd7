#include "copy_on_write_env.h"

#include "platform/io_errors.h"

namespace queldran::tool {

namespace {

// Host files run to megabytes; a block this size copies them in few calls.
constexpr uint32_t kCopyBlock = 65536;

bool HasWildcard(const std::string& pattern) {
  return pattern.find_first_of("*?") != std::string::npos;
}

// Where the last component starts: after the last separator, or after
// the drive of "C:NAME".
size_t LastComponentAt(const std::string& name) {
  size_t at = name.size();
  while (at > 0 && !IsDosSeparator(name[at - 1]) &&
         !(at == 2 && HasDriveLetter(name))) {
    --at;
  }
  return at;
}

// Two drives are two disks, whatever folders they stand for here: no file
// moves from one to the other, on the board or in the copies.
bool OnOtherDrives(const std::string& from, const std::string& to) {
  return HasDriveLetter(from) && HasDriveLetter(to) &&
         (from[0] | 0x20) != (to[0] | 0x20);
}

}  // namespace

CopyOnWriteEnv::~CopyOnWriteEnv() {
  for (Open& o : open_) {
    if (o.env != nullptr) o.env->CloseFile(o.handle);
  }
}

std::string CopyOnWriteEnv::Key(const std::string& name) {
  std::string key = name;
  for (char& c : key) {
    if (c == '\\') c = '/';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

CopyOnWriteEnv::Entry* CopyOnWriteEnv::Find(const std::string& name) {
  auto it = entries_.find(Key(name));
  return it == entries_.end() ? nullptr : &it->second;
}

std::string CopyOnWriteEnv::NewCopyName() {
  return "COPY" + std::to_string(++copies_);
}

uint8_t CopyOnWriteEnv::CopyIn(const std::string& name, std::string* copy) {
  *copy = NewCopyName();
  FileHandle in = kNoFile, out = kNoFile;
  uint8_t err = Target().OpenFile(name, OpenMode::kRead, &in);
  if (err == kIoOk) err = scratch_.CreateNewFile(*copy, &out);
  std::vector<uint8_t> buffer(kCopyBlock);
  while (err == kIoOk) {
    uint32_t got = 0, put = 0;
    err = Target().ReadFile(in, buffer.data(), kCopyBlock, &got);
    if (err != kIoOk || got == 0) break;
    err = scratch_.WriteFile(out, buffer.data(), got, &put);
    if (err == kIoOk && put < got) err = kIoDiskFull;
  }
  if (in != kNoFile) Target().CloseFile(in);
  if (out != kNoFile && scratch_.CloseFile(out) != kIoOk && err == kIoOk) {
    err = kIoHardwareFailure;
  }
  return Noted(name, err);
}

uint8_t CopyOnWriteEnv::Noted(const std::string& name, uint8_t err) {
  if (err != kIoOk && copyFailure_.empty()) {
    copyFailure_ = name;
    copyError_ = err;
  }
  return err;
}

uint8_t CopyOnWriteEnv::Materialize(Open& o) {
  if (!o.pending) return kIoOk;
  // The run may have made a copy under this name meanwhile (through
  // another handle); the newest bytes are the ones to go on from.
  std::string copy;
  if (Entry* e = Find(o.name); e != nullptr && !e->gone) {
    copy = e->copy;
  } else if (uint8_t err = CopyIn(o.name, &copy)) {
    return err;
  }
  FileHandle inner = kNoFile;
  uint8_t err = scratch_.OpenFile(copy, o.mode, &inner);
  if (err == kIoOk) err = scratch_.SeekFile(inner, o.position);
  if (err != kIoOk) {
    if (inner != kNoFile) scratch_.CloseFile(inner);
    return Noted(o.name, err);
  }
  entries_[Key(o.name)] = Entry{false, copy};
  Target().CloseFile(o.handle);
  o = Open();
  o.env = &scratch_;
  o.handle = inner;
  return kIoOk;
}

uint8_t CopyOnWriteEnv::DirectoryError(const std::string& name) {
  if (!Target().NameFitsHost(name)) return kIoPathNotFound;
  const std::string directory = name.substr(0, LastComponentAt(name));
  if (directory.empty()) return kIoOk;  // the working directory
  bool same = false;
  const uint8_t err = Target().SameFile(directory, directory, &same);
  // A file made in a directory that is not there finds no path to it.
  return err == kIoFileNotFound ? kIoPathNotFound : err;
}

uint8_t CopyOnWriteEnv::ExistingError(const std::string& name) {
  bool link = false;
  uint8_t err = Target().IsLink(name, &link);
  if (err != kIoOk || link) return err;
  // What stands there is erased or replaced only if it is a file: a
  // directory is refused, in the words the board's Env opens it with.
  FileHandle f = kNoFile;
  if ((err = Target().OpenFile(name, OpenMode::kRead, &f)) != kIoOk) {
    return err;
  }
  Target().CloseFile(f);
  return kIoOk;
}

uint8_t CopyOnWriteEnv::Hand(Env& env, FileHandle inner, FileHandle* out) {
  size_t i = 0;
  while (i < open_.size() && open_[i].env != nullptr) ++i;
  if (i >= static_cast<size_t>(kMaxOpenFiles)) {
    env.CloseFile(inner);
    *out = kNoFile;
    return kIoTooManyOpen;
  }
  if (i == open_.size()) open_.emplace_back();
  open_[i] = Open();
  open_[i].env = &env;
  open_[i].handle = inner;
  *out = kFirstFileHandle + static_cast<FileHandle>(i);
  return kIoOk;
}

CopyOnWriteEnv::Open* CopyOnWriteEnv::Slot(FileHandle file) {
  if (file < kFirstFileHandle) return nullptr;
  const size_t i = static_cast<size_t>(file - kFirstFileHandle);
  if (i >= open_.size() || open_[i].env == nullptr) return nullptr;
  return &open_[i];
}

uint8_t CopyOnWriteEnv::OpenFile(const std::string& name, OpenMode mode,
                                 FileHandle* out) {
  *out = kNoFile;
  FileHandle inner = kNoFile;
  if (Entry* e = Find(name)) {
    if (e->gone) return kIoFileNotFound;
    uint8_t err = scratch_.OpenFile(e->copy, mode, &inner);
    return err != kIoOk ? err : Hand(scratch_, inner, out);
  }
  // The board's file opened as the run asks for it answers what the run
  // would be told (a read-only file, a directory, a file held by the
  // host); only reading reaches it, and nothing is written through it.
  uint8_t err = Target().OpenFile(name, mode, &inner);
  if (err != kIoOk || mode == OpenMode::kRead) {
    return err != kIoOk ? err : Hand(Target(), inner, out);
  }
  Target().CloseFile(inner);
  if ((err = Target().OpenFile(name, OpenMode::kRead, &inner)) != kIoOk) {
    return Noted(name, err);
  }
  if ((err = Hand(Target(), inner, out)) != kIoOk) return err;
  Open& o = *Slot(*out);
  o.pending = true;
  o.mode = mode;
  o.name = name;
  return kIoOk;
}

uint8_t CopyOnWriteEnv::Create(const std::string& name, bool onlyNew,
                               FileHandle* out) {
  *out = kNoFile;
  FileHandle inner = kNoFile;
  Entry* e = Find(name);
  if (e != nullptr && !e->gone) {
    if (onlyNew) return kIoAccessDenied;
    uint8_t err = scratch_.CreateFile(e->copy, &inner);
    return err != kIoOk ? err : Hand(scratch_, inner, out);
  }
  if (e == nullptr) {
    bool link = false;
    const bool standing = Target().IsLink(name, &link) == kIoOk;
    if (standing && onlyNew) return kIoAccessDenied;
    uint8_t err = standing ? ExistingError(name) : DirectoryError(name);
    if (err != kIoOk) return err;
    if (standing) {
      // Truncating it is writing it: a file the run could not open for
      // writing it could not truncate either.
      if ((err = Target().OpenFile(name, OpenMode::kReadWrite, &inner)) !=
          kIoOk) {
        return err;
      }
      Target().CloseFile(inner);
    }
  }
  const std::string copy = NewCopyName();
  uint8_t err = scratch_.CreateNewFile(copy, &inner);
  if (err != kIoOk) return err;
  entries_[Key(name)] = Entry{false, copy};
  return Hand(scratch_, inner, out);
}

uint8_t CopyOnWriteEnv::CreateFile(const std::string& name, FileHandle* out) {
  return Create(name, false, out);
}

uint8_t CopyOnWriteEnv::CreateNewFile(const std::string& name,
                                      FileHandle* out) {
  return Create(name, true, out);
}

uint8_t CopyOnWriteEnv::ReadFile(FileHandle file, uint8_t* buffer, uint32_t n,
                                 uint32_t* got) {
  *got = 0;
  Open* o = Slot(file);
  if (o == nullptr) return kIoBadHandle;
  if (!o->pending) return o->env->ReadFile(o->handle, buffer, n, got);
  // The board's file is held open for reading only; a file the run
  // opened for writing alone refuses to be read, as the run's would.
  if (o->mode == OpenMode::kWrite) return kIoAccessDenied;
  const uint8_t err = o->env->ReadFile(o->handle, buffer, n, got);
  o->position += *got;
  return Noted(o->name, err);
}

uint8_t CopyOnWriteEnv::WriteFile(FileHandle file, const uint8_t* buffer,
                                  uint32_t n, uint32_t* put) {
  *put = 0;
  Open* o = Slot(file);
  if (o == nullptr) return kIoBadHandle;
  if (uint8_t err = Materialize(*o)) return err;
  // Only files opened for reading are still the board's, and those refuse.
  if (o->env != &scratch_) return kIoAccessDenied;
  return o->env->WriteFile(o->handle, buffer, n, put);
}

uint8_t CopyOnWriteEnv::SeekFile(FileHandle file, uint64_t offset) {
  Open* o = Slot(file);
  if (o == nullptr) return kIoBadHandle;
  const uint8_t err = o->env->SeekFile(o->handle, offset);
  if (err == kIoOk) o->position = offset;
  return err;
}

uint8_t CopyOnWriteEnv::FileSize(FileHandle file, uint64_t* size) {
  *size = 0;
  Open* o = Slot(file);
  return o == nullptr ? kIoBadHandle : o->env->FileSize(o->handle, size);
}

uint8_t CopyOnWriteEnv::TruncateFile(FileHandle file, uint64_t size) {
  Open* o = Slot(file);
  if (o == nullptr) return kIoBadHandle;
  if (uint8_t err = Materialize(*o)) return err;
  if (o->env != &scratch_) return kIoAccessDenied;
  return o->env->TruncateFile(o->handle, size);
}

uint8_t CopyOnWriteEnv::SyncFile(FileHandle file) {
  Open* o = Slot(file);
  if (o == nullptr) return kIoBadHandle;
  // Nothing of a file still pending was written, so nothing is to sync.
  return o->pending ? kIoOk : o->env->SyncFile(o->handle);
}

uint8_t CopyOnWriteEnv::CloseFile(FileHandle file) {
  Open* o = Slot(file);
  if (o == nullptr) return kIoBadHandle;
  Env* env = o->env;
  o->env = nullptr;
  return env->CloseFile(o->handle);
}

uint8_t CopyOnWriteEnv::Move(const std::string& from, const std::string& to,
                             bool replace) {
  if (OnOtherDrives(from, to)) return kIoNotSameDevice;
  std::string copy;
  if (Entry* f = Find(from)) {
    if (f->gone) return kIoFileNotFound;
    copy = f->copy;
  } else {
    bool link = false;
    uint8_t err = Target().IsLink(from, &link);
    if (err != kIoOk) return err;
    if ((err = CopyIn(from, &copy)) != kIoOk) return err;
  }
  if (Key(from) == Key(to)) {
    entries_[Key(from)] = Entry{false, copy};
    return kIoOk;
  }
  Entry* t = Find(to);
  if (t == nullptr) {
    bool link = false;
    const bool standing = Target().IsLink(to, &link) == kIoOk;
    uint8_t err = kIoOk;
    if (standing && !replace) err = kIoAccessDenied;
    if (standing && replace) err = ExistingError(to);
    if (!standing) err = DirectoryError(to);
    if (err != kIoOk) return err;
  } else if (!t->gone) {
    if (!replace) return kIoAccessDenied;
    scratch_.EraseFile(t->copy);
  }
  entries_[Key(to)] = Entry{false, copy};
  entries_[Key(from)] = Entry{true, ""};
  return kIoOk;
}

uint8_t CopyOnWriteEnv::RenameFile(const std::string& from,
                                   const std::string& to) {
  return Move(from, to, false);
}

uint8_t CopyOnWriteEnv::ReplaceFile(const std::string& from,
                                    const std::string& to) {
  return Move(from, to, true);
}

uint8_t CopyOnWriteEnv::EraseFile(const std::string& name) {
  if (Entry* e = Find(name)) {
    if (e->gone) return kIoFileNotFound;
    scratch_.EraseFile(e->copy);
    *e = Entry{true, ""};
    return kIoOk;
  }
  if (uint8_t err = ExistingError(name)) return err;
  entries_[Key(name)] = Entry{true, ""};
  return kIoOk;
}

uint8_t CopyOnWriteEnv::SyncDirectoryOf(const std::string& name) {
  // The copies' directory is the tool's scratch space, which no crash
  // needs to find whole; the board's own is only asked.
  if (Find(name) != nullptr) return kIoOk;
  return Target().SyncDirectoryOf(name);
}

uint8_t CopyOnWriteEnv::FileModified(const std::string& name,
                                     FileTime* when) {
  if (Entry* e = Find(name)) {
    *when = FileTime{};
    return e->gone ? kIoFileNotFound : scratch_.FileModified(e->copy, when);
  }
  return Target().FileModified(name, when);
}

uint8_t CopyOnWriteEnv::IsLink(const std::string& name, bool* link) {
  if (Entry* e = Find(name)) {
    *link = false;
    return e->gone ? kIoFileNotFound : scratch_.IsLink(e->copy, link);
  }
  return Target().IsLink(name, link);
}

uint8_t CopyOnWriteEnv::SameFile(const std::string& a, const std::string& b,
                                 bool* same) {
  Entry* ea = Find(a);
  Entry* eb = Find(b);
  if (ea == nullptr && eb == nullptr) return Target().SameFile(a, b, same);
  *same = false;
  if ((ea != nullptr && ea->gone) || (eb != nullptr && eb->gone)) {
    return kIoFileNotFound;
  }
  if (ea != nullptr && eb != nullptr) {
    *same = ea->copy == eb->copy;
    return kIoOk;
  }
  // A copy is no file of the board; the other name must still reach one.
  const std::string& board = ea == nullptr ? a : b;
  bool ignored = false;
  return Target().SameFile(board, board, &ignored);
}

bool CopyOnWriteEnv::FindFirst(const std::string& pattern) {
  // The run asks after its own files by their names; a search with
  // wildcards is answered by the board as it stands.
  if (!HasWildcard(pattern)) {
    if (Entry* e = Find(pattern)) return !e->gone;
  }
  return Target().FindFirst(pattern);
}

uint8_t CopyOnWriteEnv::LockFile(const std::string& name, FileHandle* out,
                                 uint32_t* holder) {
  *out = kNoFile;
  *holder = 0;
  // The board's lock is the tool's to hold; the run locks a copy of its
  // own where the board's lock could be had at all.
  if (uint8_t err = DirectoryError(name)) return err;
  FileHandle inner = kNoFile;
  const uint8_t err = scratch_.LockFile(NewCopyName(), &inner, holder);
  return err != kIoOk ? err : Hand(scratch_, inner, out);
}

}  // namespace queldran::tool
