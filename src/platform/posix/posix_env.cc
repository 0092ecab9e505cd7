// The real Env: DOS file calls over POSIX, the local clock, the standard
// streams, and the terminal through PosixTerminal.
#include "platform/posix/posix_env.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/cp437.h"
#include "platform/host_env.h"
#include "platform/io_errors.h"
#include "platform/posix/posix_dos_names.h"
#include "platform/posix/posix_terminal.h"

namespace queldran {

namespace {

// The position of a regular file is kept here rather than in the kernel:
// a seek is then no system call, and each transfer is one pread or pwrite
// at the position.  A user record's update (seek, read, seek, write) costs
// two calls instead of four.  Other files (a FIFO named as a file) keep
// the kernel's position.
struct OpenFileSlot {
  int fd = -1;
  OpenMode mode = OpenMode::kRead;
  bool positioned = false;  // a regular file: `position` is the position
  uint64_t position = 0;
  uint64_t unstarted = 0;  // bytes written since the disk was last asked
};

// Once this much has been written to a regular file, the host is asked to
// start writing it to the disk (without waiting): the run goes on while
// the disk works, and the sync that makes the data durable, at the end of
// a copy or of the run, has only the rest left to wait for.  Only a hint:
// a failure to write back shows in that sync's result, as every writeback
// error does.
constexpr uint64_t kStartWritebackBytes = 1u << 20;

void WriteAllIgnoringErrors(int fd, const char* bytes, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, bytes, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    bytes += w;
    n -= static_cast<size_t>(w);
  }
}

// The local clock reading of a time; false (and *r untouched) when the
// host cannot tell it.
bool LocalReading(time_t t, ClockReading* r) {
  struct tm local;
  if (localtime_r(&t, &local) == nullptr) return false;
  r->year = static_cast<uint16_t>(local.tm_year + 1900);
  r->month = static_cast<uint8_t>(local.tm_mon + 1);
  r->day = static_cast<uint8_t>(local.tm_mday);
  r->dayOfWeek = static_cast<uint8_t>(local.tm_wday);
  r->hour = static_cast<uint8_t>(local.tm_hour);
  r->minute = static_cast<uint8_t>(local.tm_min);
  // A leap second shows as :59, as the DOS clock knew none.
  r->second = static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
  return true;
}

class PosixEnv : public Env {
 public:
  PosixEnv(const std::string& workingDirectory, DriveMap drives)
      : workingDirectory_(workingDirectory.empty() ? "." : workingDirectory),
        drives_(std::move(drives)) {
    // Standard output may be a pipe that closes early (the log read by
    // "| head"); the failed write then ends the run with its I/O error
    // number like any other failed log write, instead of killing the
    // process with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    // Likewise a file-size limit (ulimit -f): a write past it fails with
    // EFBIG, reported as a full disk with the way back, instead of the
    // process dying without a word, its log and screen unfinished.
    signal(SIGXFSZ, SIG_IGN);
  }

  ~PosixEnv() override {
    for (OpenFileSlot& slot : files_) {
      if (slot.fd >= 0) close(slot.fd);
    }
  }

  uint8_t OpenFile(const std::string& name, OpenMode mode,
                   FileHandle* out) override {
    *out = kNoFile;
    ResolvedName resolved;
    uint8_t err = ResolveExisting(name, &resolved);
    if (err != kIoOk) return err;
    int flags = mode == OpenMode::kRead    ? O_RDONLY
                : mode == OpenMode::kWrite ? O_WRONLY
                                           : O_RDWR;
    return OpenSlot(resolved.Path(), flags, mode, out);
  }

  uint8_t CreateFile(const std::string& name, FileHandle* out) override {
    *out = kNoFile;
    ResolvedName resolved;
    uint8_t err = ResolveDosName(workingDirectory_, drives_, name, &resolved);
    if (err != kIoOk) return err;
    if (resolved.last.empty()) return kIoFileNotFound;
    return OpenSlot(resolved.Path(), O_RDWR | O_CREAT | O_TRUNC,
                    OpenMode::kReadWrite, out);
  }

  // O_EXCL makes "nothing stands there" and the create one step, and with
  // it a final symbolic link is never followed, even one whose target is
  // missing; O_NOFOLLOW says so once more for any kernel that is unsure.
  uint8_t CreateNewFile(const std::string& name, FileHandle* out) override {
    *out = kNoFile;
    ResolvedName resolved;
    uint8_t err = ResolveDosName(workingDirectory_, drives_, name, &resolved);
    if (err != kIoOk) return err;
    if (resolved.last.empty()) return kIoFileNotFound;
    // A spelling that differs in case only is the same name to DOS.
    if (resolved.exists) return kIoAccessDenied;
    return OpenSlot(resolved.Path(),
                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW,
                    OpenMode::kReadWrite, out);
  }

  uint8_t ReadFile(FileHandle file, uint8_t* buffer, uint32_t n,
                   uint32_t* got) override {
    *got = 0;
    OpenFileSlot* slot = Slot(file);
    if (slot == nullptr) return kIoBadHandle;
    if (slot->mode == OpenMode::kWrite) return kIoAccessDenied;
    while (*got < n) {
      ssize_t r = slot->positioned
                      ? pread(slot->fd, buffer + *got, n - *got,
                              static_cast<off_t>(slot->position))
                      : read(slot->fd, buffer + *got, n - *got);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return DosErrorFromErrno(errno);
      if (r == 0) break;
      *got += static_cast<uint32_t>(r);
      slot->position += static_cast<uint64_t>(r);
    }
    return kIoOk;
  }

  uint8_t WriteFile(FileHandle file, const uint8_t* buffer, uint32_t n,
                    uint32_t* put) override {
    *put = 0;
    OpenFileSlot* slot = Slot(file);
    if (slot == nullptr) return kIoBadHandle;
    if (slot->mode == OpenMode::kRead) return kIoAccessDenied;
    while (*put < n) {
      ssize_t w = slot->positioned
                      ? pwrite(slot->fd, buffer + *put, n - *put,
                               static_cast<off_t>(slot->position))
                      : write(slot->fd, buffer + *put, n - *put);
      if (w < 0 && errno == EINTR) continue;
      // A full disk is a short write, as DOS reported it: the caller sees
      // fewer bytes stored and reports 101 itself.  A file that may grow no
      // further (the size limit) is the same lack of room.
      if (w < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
        break;
      }
      if (w < 0) return DosErrorFromErrno(errno);
      if (w == 0) break;
      *put += static_cast<uint32_t>(w);
      slot->position += static_cast<uint64_t>(w);
    }
    if (slot->positioned) {
      slot->unstarted += *put;
      if (slot->unstarted >= kStartWritebackBytes) {
        slot->unstarted = 0;
        sync_file_range(slot->fd, 0, 0, SYNC_FILE_RANGE_WRITE);
      }
    }
    return kIoOk;
  }

  uint8_t SeekFile(FileHandle file, uint64_t offset) override {
    OpenFileSlot* slot = Slot(file);
    if (slot == nullptr) return kIoBadHandle;
    if (slot->positioned) {
      slot->position = offset;
      return kIoOk;
    }
    if (lseek(slot->fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
      return DosErrorFromErrno(errno);
    }
    return kIoOk;
  }

  uint8_t FileSize(FileHandle file, uint64_t* size) override {
    *size = 0;
    OpenFileSlot* slot = Slot(file);
    if (slot == nullptr) return kIoBadHandle;
    // Only the size is asked for.  A question that includes the file's
    // times (fstat) makes the kernel give the next change a fine-grained
    // time stamp, which writes the inode again on every write that follows:
    // with a size taken before each appended record that doubled the cost
    // of the record writes.  A regular file's kernel position is not used
    // (see OpenFileSlot), so a seek to its end answers the size most
    // cheaply.
    if (slot->positioned) {
      const off_t end = lseek(slot->fd, 0, SEEK_END);
      if (end < 0) return DosErrorFromErrno(errno);
      *size = static_cast<uint64_t>(end);
      return kIoOk;
    }
    struct statx stx;
    const int r = statx(slot->fd, "", AT_EMPTY_PATH, STATX_SIZE, &stx);
    if (r == 0 && (stx.stx_mask & STATX_SIZE) != 0) {
      *size = stx.stx_size;
      return kIoOk;
    }
    // A kernel without statx, or a file system that does not say the size
    // that way, is asked the old way.
    if (r != 0 && errno != ENOSYS && errno != EINVAL) {
      return DosErrorFromErrno(errno);
    }
    struct stat st;
    if (fstat(slot->fd, &st) != 0) return DosErrorFromErrno(errno);
    if (st.st_size < 0) return kIoHardwareFailure;
    *size = static_cast<uint64_t>(st.st_size);
    return kIoOk;
  }

  uint8_t TruncateFile(FileHandle file, uint64_t size) override {
    OpenFileSlot* slot = Slot(file);
    if (slot == nullptr) return kIoBadHandle;
    if (slot->mode == OpenMode::kRead) return kIoAccessDenied;
    int r;
    do {
      r = ftruncate(slot->fd, static_cast<off_t>(size));
    } while (r != 0 && errno == EINTR);
    if (r != 0) return DosErrorFromErrno(errno);
    return kIoOk;
  }

  uint8_t SyncFile(FileHandle file) override {
    OpenFileSlot* slot = Slot(file);
    if (slot == nullptr) return kIoBadHandle;
    slot->unstarted = 0;
    return SyncFd(slot->fd);
  }

  uint8_t CloseFile(FileHandle file) override {
    OpenFileSlot* slot = Slot(file);
    if (slot == nullptr) return kIoBadHandle;
    int fd = slot->fd;
    slot->fd = -1;
    // On Linux the descriptor is gone even when close reports EINTR.
    if (close(fd) != 0 && errno != EINTR) return DosErrorFromErrno(errno);
    return kIoOk;
  }

  // Two drives are two disks to DOS, whatever folders they are mapped to
  // here, so no file moves from one to the other.
  static bool OnOtherDrives(const std::string& from, const std::string& to) {
    return HasDriveLetter(from) && HasDriveLetter(to) &&
           !EqualIgnoringCase(from.substr(0, 1), to.substr(0, 1));
  }

  uint8_t RenameFile(const std::string& from, const std::string& to) override {
    ResolvedName source, target;
    if (uint8_t err = ResolveMove(from, to, &source, &target)) return err;
    // The target's name also matches a spelling that differs in case only:
    // on DOS that was the same file, so it counts as taken.
    if (target.exists) return kIoAccessDenied;
    // RENAME_NOREPLACE makes "the target must not exist" one atomic step,
    // so no file that appears in between is ever replaced.  Only where the
    // file system cannot do that is the check above all there is.
    if (renameat2(AT_FDCWD, source.Path().c_str(), AT_FDCWD,
                  target.Path().c_str(), RENAME_NOREPLACE) == 0) {
      return kIoOk;
    }
    if (errno != EINVAL && errno != ENOSYS) return DosErrorFromErrno(errno);
    if (rename(source.Path().c_str(), target.Path().c_str()) != 0) {
      return DosErrorFromErrno(errno);
    }
    return kIoOk;
  }

  uint8_t ReplaceFile(const std::string& from, const std::string& to) override {
    ResolvedName source, target;
    if (uint8_t err = ResolveMove(from, to, &source, &target)) return err;
    struct stat st;
    if (target.exists && lstat(target.Path().c_str(), &st) == 0 &&
        S_ISDIR(st.st_mode)) {
      return kIoAccessDenied;
    }
    if (rename(source.Path().c_str(), target.Path().c_str()) != 0) {
      return DosErrorFromErrno(errno);
    }
    return kIoOk;
  }

  uint8_t EraseFile(const std::string& name) override {
    ResolvedName resolved;
    uint8_t err = ResolveExisting(name, &resolved);
    if (err != kIoOk) return err;
    struct stat st;
    if (lstat(resolved.Path().c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      return kIoAccessDenied;
    }
    if (unlink(resolved.Path().c_str()) != 0) return DosErrorFromErrno(errno);
    return kIoOk;
  }

  uint8_t SyncDirectoryOf(const std::string& name) override {
    ResolvedName resolved;
    uint8_t err = ResolveDosName(workingDirectory_, drives_, name, &resolved);
    if (err != kIoOk) return err;
    int fd = open(resolved.directory.c_str(),
                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return DosErrorFromErrno(errno);
    err = SyncFd(fd);
    close(fd);
    return err;
  }

  uint8_t FileModified(const std::string& name, FileTime* when) override {
    *when = FileTime{};
    ResolvedName resolved;
    uint8_t err = ResolveExisting(name, &resolved);
    if (err != kIoOk) return err;
    struct stat st;
    if (stat(resolved.Path().c_str(), &st) != 0) {
      return DosErrorFromErrno(errno);
    }
    if (S_ISDIR(st.st_mode)) return kIoAccessDenied;
    // The second as the local clock reads it, the fraction apart: a time
    // the log gives is a reading to the second, which the fraction must
    // not round up.
    if (!LocalReading(st.st_mtim.tv_sec, &when->local)) {
      return kIoHardwareFailure;
    }
    when->nanosecond = static_cast<uint32_t>(st.st_mtim.tv_nsec);
    return kIoOk;
  }

  uint8_t IsLink(const std::string& name, bool* link) override {
    *link = false;
    ResolvedName resolved;
    uint8_t err = ResolveExisting(name, &resolved);
    if (err != kIoOk) return err;
    struct stat st;
    if (lstat(resolved.Path().c_str(), &st) != 0) {
      return DosErrorFromErrno(errno);
    }
    *link = S_ISLNK(st.st_mode);
    return kIoOk;
  }

  // The file each name reaches, links followed, is known by its device
  // and inode.
  uint8_t SameFile(const std::string& a, const std::string& b,
                   bool* same) override {
    *same = false;
    struct stat sa, sb;
    uint8_t err = StatReached(a, &sa);
    if (err == kIoOk) err = StatReached(b, &sb);
    if (err != kIoOk) return err;
    *same = sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return kIoOk;
  }

  bool FindFirst(const std::string& pattern) override {
    return DosFindFirst(workingDirectory_, drives_, pattern);
  }

  // The kernel's answer, links resolved, so that the name reported is the
  // one a sysop can cd to whatever the Env was made with.
  uint8_t WorkingDirectory(std::string* out) override {
    char* full = realpath(workingDirectory_.c_str(), nullptr);
    if (full == nullptr) return DosErrorFromErrno(errno);
    *out = full;
    free(full);
    return kIoOk;
  }

  bool UnmappedDrive(char letter) override {
    return drives_.Folder(letter) == nullptr;
  }

  // ---- Locks ----------------------------------------------------------

  // An fcntl write lock over the whole file: the kernel drops it when the
  // process ends, also by SIGKILL, so a killed run leaves nothing that
  // blocks the next.  (flock would do as well here, but only fcntl tells
  // who holds the lock.)
  uint8_t LockFile(const std::string& name, FileHandle* out,
                   uint32_t* holder) override {
    *out = kNoFile;
    *holder = 0;
    ResolvedName resolved;
    uint8_t err = ResolveDosName(workingDirectory_, drives_, name, &resolved);
    if (err != kIoOk) return err;
    if (resolved.last.empty()) return kIoFileNotFound;
    // Never truncated: the file's bytes are nobody's, but a lock file that
    // another process holds is not this one's to change.  A symbolic link
    // in its place would lock (and create) some other file.
    FileHandle file = kNoFile;
    err = OpenSlot(resolved.Path(), O_RDWR | O_CREAT | O_NOFOLLOW,
                   OpenMode::kReadWrite, &file);
    if (err == kIoHardwareFailure && errno == ELOOP) return kIoAccessDenied;
    if (err != kIoOk) return err;
    const int fd = Slot(file)->fd;
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file, however it grows
    int r;
    do {
      r = fcntl(fd, F_SETLK, &lock);
    } while (r != 0 && errno == EINTR);
    if (r == 0) {
      *out = file;
      return kIoOk;
    }
    const int why = errno;
    if (why == EAGAIN || why == EACCES) {
      // Who holds it; the holder may have let go in between, and then
      // there is no one to name.
      struct flock probe = {};
      probe.l_type = F_WRLCK;
      probe.l_whence = SEEK_SET;
      if (fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK &&
          probe.l_pid > 0) {
        *holder = static_cast<uint32_t>(probe.l_pid);
      }
      CloseFile(file);
      return kIoLockViolation;
    }
    CloseFile(file);
    return DosErrorFromErrno(why);
  }

  ClockReading Now() override {
    ClockReading r;
    LocalReading(time(nullptr), &r);
    return r;
  }

  // A terminal whose terminfo entry cannot place the cursor would show
  // nothing of the screen, and one smaller than the screen would cut it;
  // the run then writes its lines to standard error as it does in batch.
  bool StdoutIsTerminal() override { return terminal_.CanDrawScreen(); }
  bool TerminalTooSmall(int* columns, int* rows) override {
    return terminal_.TooSmall(columns, rows);
  }

  uint8_t WriteStdout(const uint8_t* bytes, size_t n) override {
    while (n > 0) {
      ssize_t w = write(STDOUT_FILENO, bytes, n);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return DosErrorFromErrno(errno);
      if (w == 0) return kIoDiskFull;
      bytes += w;
      n -= static_cast<size_t>(w);
    }
    return kIoOk;
  }

  void WriteStderrLine(const std::string& cp437) override {
    std::string text =
        HostLocaleIsUtf8() ? Cp437ToUtf8(cp437) : Cp437ToAscii(cp437);
    text += '\n';
    WriteAllIgnoringErrors(STDERR_FILENO, text.data(), text.size());
  }

  void WriteStderrRaw(const std::string& text) override {
    WriteAllIgnoringErrors(STDERR_FILENO, text.data(), text.size());
  }

  void PresentScreen(const ScreenImage& image, bool force) override {
    terminal_.Present(image, force);
  }
  void RestoreTerminal() override { terminal_.Restore(); }
  bool KeyWaiting() override { return terminal_.KeyWaiting(); }
  bool InterruptArrived() override { return PosixTerminal::InterruptArrived(); }
  int ReadKey() override { return terminal_.ReadKey(); }

 private:
  OpenFileSlot* Slot(FileHandle file) {
    int i = file - kFirstFileHandle;
    if (i < 0 || i >= kMaxOpenFiles || files_[i].fd < 0) return nullptr;
    return &files_[i];
  }

  // Resolves a name that must name an existing entry.
  uint8_t ResolveExisting(const std::string& name, ResolvedName* resolved) {
    uint8_t err = ResolveDosName(workingDirectory_, drives_, name, resolved);
    if (err != kIoOk) return err;
    if (resolved->last.empty() || !resolved->exists) return kIoFileNotFound;
    return kIoOk;
  }

  // What a name reaches, links followed: the entry it names, or the
  // directory when it names one (ends in a separator, is empty).
  uint8_t StatReached(const std::string& name, struct stat* st) {
    ResolvedName resolved;
    uint8_t err = ResolveDosName(workingDirectory_, drives_, name, &resolved);
    if (err != kIoOk) return err;
    if (!resolved.last.empty() && !resolved.exists) return kIoFileNotFound;
    const std::string path =
        resolved.last.empty() ? resolved.directory : resolved.Path();
    if (stat(path.c_str(), st) != 0) return DosErrorFromErrno(errno);
    return kIoOk;
  }

  // Both names of a rename or replace: a source that exists, a target
  // that names an entry, and the two on one drive.
  uint8_t ResolveMove(const std::string& from, const std::string& to,
                      ResolvedName* source, ResolvedName* target) {
    uint8_t err = ResolveExisting(from, source);
    if (err != kIoOk) return err;
    err = ResolveDosName(workingDirectory_, drives_, to, target);
    if (err != kIoOk) return err;
    if (OnOtherDrives(from, to)) return kIoNotSameDevice;
    if (target->last.empty()) return kIoFileNotFound;
    return kIoOk;
  }

  uint8_t OpenSlot(const std::string& path, int flags, OpenMode mode,
                   FileHandle* out) {
    int i = 0;
    while (i < kMaxOpenFiles && files_[i].fd >= 0) ++i;
    if (i == kMaxOpenFiles) return kIoTooManyOpen;
    int fd;
    do {
      fd = open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return DosErrorFromErrno(errno);
    // A directory opens read-only on Unix; DOS refused it.
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      close(fd);
      return kIoAccessDenied;
    }
    files_[i].fd = fd;
    files_[i].mode = mode;
    files_[i].positioned = S_ISREG(st.st_mode);
    files_[i].position = 0;
    files_[i].unstarted = 0;
    *out = kFirstFileHandle + i;
    return kIoOk;
  }

  static uint8_t SyncFd(int fd) {
    if (fsync(fd) == 0) return kIoOk;
    // A file system that has nothing to force (EINVAL) is in sync.
    return errno == EINVAL ? kIoOk : DosErrorFromErrno(errno);
  }

  std::string workingDirectory_;
  DriveMap drives_;
  OpenFileSlot files_[kMaxOpenFiles];
  PosixTerminal terminal_;
};

}  // namespace

std::unique_ptr<Env> NewPosixEnv(const std::string& workingDirectory,
                                 DriveMap drives) {
  return std::make_unique<PosixEnv>(workingDirectory, std::move(drives));
}

std::unique_ptr<Env> NewHostEnv(const std::string& workingDirectory) {
  return NewPosixEnv(workingDirectory, DriveMap::FromEnvironment());
}

// POSIX streams never translate line ends.
void UseBinaryStandardStreams() {}

}  // namespace queldran
