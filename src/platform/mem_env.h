// MemEnv: an Env whose files live in memory.  The fuzz targets run the
// program's file code tens of thousands of times a second; real files
// would spend that time in the kernel.  Wrapped in a TestEnv, any of its
// calls can be failed like those of the real Env.
//
// Names compare without regard to the case of a..z, as on DOS, but there
// are no directories: a name is one flat key (a "*" or "?" still matches
// within the last component only, and a name that ends in a separator is
// no file's).  A name that starts with a
// drive fails with 15, as one on an unmapped drive does on POSIX.  No
// call fails unless the program itself asks for something impossible (a
// missing file, a bad handle, too many open files), so a run over MemEnv
// ends only by the program's own decision.
//
// Each file keeps the time of its last change, as a directory entry does:
// the reading (and fraction of its second) StampChangesWith set last (the
// default reading at first), so a test decides when each file was written.
//
// It holds files only.  Everything else is inert: the clock stands at its
// default reading, standard output is no terminal and takes every byte,
// standard error and the screen show nothing, and no key ever comes.  A
// TestEnv over it gives a clock, keys, a terminal and captured streams.
#ifndef QUELDRAN_PLATFORM_MEM_ENV_H_
#define QUELDRAN_PLATFORM_MEM_ENV_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/env.h"

namespace queldran {

class MemEnv : public Env {
 public:
  void PutFile(std::string_view name, std::string_view bytes);
  // The time every later change of a file (PutFile too) records for it.
  void StampChangesWith(const ClockReading& when, uint32_t nanosecond = 0) {
    stamp_ = FileTime{when, nanosecond};
  }
  void StampChangesWith(const FileTime& when) { stamp_ = when; }
  // The file's bytes; empty when it does not exist.
  std::string GetFile(std::string_view name) const;
  bool HasFile(std::string_view name) const;
  // Files still open: a run that ended through a fatal error has none.
  int OpenCount() const;
  // The one key that every spelling of a name comes to ("a/b" and "A\\B"
  // alike): how an Env built over this one tells two names apart.
  static std::string Key(std::string_view name);

  uint8_t OpenFile(const std::string& name, OpenMode mode,
                   FileHandle* out) override;
  uint8_t CreateFile(const std::string& name, FileHandle* out) override;
  uint8_t CreateNewFile(const std::string& name, FileHandle* out) override;
  uint8_t ReadFile(FileHandle file, uint8_t* buffer, uint32_t n,
                   uint32_t* got) override;
  uint8_t WriteFile(FileHandle file, const uint8_t* buffer, uint32_t n,
                    uint32_t* put) override;
  uint8_t SeekFile(FileHandle file, uint64_t offset) override;
  uint8_t FileSize(FileHandle file, uint64_t* size) override;
  uint8_t TruncateFile(FileHandle file, uint64_t size) override;
  uint8_t SyncFile(FileHandle file) override;
  uint8_t CloseFile(FileHandle file) override;
  uint8_t RenameFile(const std::string& from, const std::string& to) override;
  uint8_t ReplaceFile(const std::string& from, const std::string& to) override;
  uint8_t EraseFile(const std::string& name) override;
  uint8_t SyncDirectoryOf(const std::string& name) override;
  uint8_t FileModified(const std::string& name, FileTime* when) override;
  uint8_t IsLink(const std::string& name, bool* link) override;
  uint8_t SameFile(const std::string& a, const std::string& b,
                   bool* same) override;
  bool FindFirst(const std::string& pattern) override;
  // Without directories, every name starts from the one this Env is told
  // (SetWorkingDirectory), "\\" until then.
  uint8_t WorkingDirectory(std::string* out) override {
    *out = workingDirectory_;
    return 0;
  }
  void SetWorkingDirectory(std::string name) {
    workingDirectory_ = std::move(name);
  }
  // Locks are kept in a table of this Env: a second LockFile of a held
  // name is refused (holder 0, there is no process to name) until the
  // holder's handle is closed.
  uint8_t LockFile(const std::string& name, FileHandle* out,
                   uint32_t* holder) override;
  ClockReading Now() override { return ClockReading{}; }
  bool StdoutIsTerminal() override { return false; }
  bool TerminalTooSmall(int*, int*) override { return false; }
  uint8_t WriteStdout(const uint8_t* bytes, size_t n) override;
  void WriteStderrLine(const std::string&) override {}
  void WriteStderrRaw(const std::string&) override {}
  void PresentScreen(const ScreenImage&, bool) override {}
  void RestoreTerminal() override {}
  bool KeyWaiting() override { return false; }
  int ReadKey() override { return kNoMoreKeys; }

 private:
  struct Open {
    std::string key;  // the file's key in files_; empty for a free slot
    OpenMode mode = OpenMode::kRead;
    uint64_t position = 0;
  };
  Open* Slot(FileHandle file);
  uint8_t Take(const std::string& key, OpenMode mode, FileHandle* out);

  std::map<std::string, std::vector<uint8_t>> files_;
  std::map<std::string, FileTime> modified_;  // by the keys of files_
  FileTime stamp_;
  std::vector<Open> open_;
  std::map<std::string, FileHandle> locks_;  // by the keys of files_
  std::string workingDirectory_ = "\\";
};

}  // namespace queldran

#endif  // QUELDRAN_PLATFORM_MEM_ENV_H_
