// CrashEnv: a MemEnv that also knows what a power cut would leave behind,
// for tests that cut the power at every point of a run.
//
// What it models.  Each file's bytes count as on the disk only as of its
// last SyncFile; each directory entry (a create, a rename, a replace, an
// erase) only as of the last SyncDirectoryOf of its directory (a name's
// directory is what precedes its last "\" or "/").  Files put in with
// PutFile stand on the disk, bytes and name.  CrashState() gives the disk
// after a cut as a MemEnv:
//  * the names as of each directory's last sync, or, with namesKept, as
//    the run last saw them (every directory change reached the disk);
//  * every file under those names exactly as last synced (nothing since
//    reached the disk), or every file exactly as the run last saw it, or -
//    the harsher case, as file systems allow for writes that were never
//    synced - every file with the size the run last saw but only some of
//    the pages that differ from its synced bytes written: every other page
//    holds its synced bytes, or NUL bytes where the synced file did not
//    reach (an extending write whose size arrived but not its data).  Which
//    pages arrive is the caller's choice (UnsyncedPages lists them), so a
//    test can take each page alone lost or alone kept, or none kept.
//
// What it does not model: a page torn inside itself (pages are whole or
// absent), directory changes that reach the disk in part or out of order
// (all of a directory's changes since its sync, or none), file times (a
// crash file keeps the time of the bytes it shows, as the run last saw
// or synced them), and a file renamed or erased while it is open, which
// MemEnv does not support either.
#ifndef QUELDRAN_PLATFORM_CRASH_ENV_H_
#define QUELDRAN_PLATFORM_CRASH_ENV_H_

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"
#include "platform/mem_env.h"

namespace queldran {

namespace crash_env_internal {
// Holds the files that the wrapper forwards to, made before it.
struct LiveFiles {
  MemEnv live;
};
}  // namespace crash_env_internal

class CrashEnv : private crash_env_internal::LiveFiles, public EnvWrapper {
 public:
  explicit CrashEnv(uint32_t pageSize = 4096);

  // A file on the disk, synced with its name.
  void PutFile(std::string_view name, std::string_view bytes);
  // What the run sees now.
  const MemEnv& Live() const { return live; }

  // Which pages of a file that differ from its synced bytes reach the
  // disk: `name` is the file's key (MemEnv::Key) in the crash state,
  // `page` counts from 0 in pages of the size given at construction.
  using PageFilter =
      std::function<bool(const std::string& name, uint32_t page)>;
  struct Cut {
    bool namesKept = false;  // every directory change reached the disk
    bool allPages = false;   // every file as the run last saw it
    PageFilter pages;        // else the sizes and these pages; when empty,
                             // every file as last synced
  };
  // (Not const: a file's time is asked of the MemEnv through its Env
  // call.)
  MemEnv CrashState(const Cut& cut);
  // The pages, by the names of the crash state, that a cut may lose.
  std::map<std::string, std::vector<uint32_t>> UnsyncedPages(
      bool namesKept) const;

  uint8_t OpenFile(const std::string& name, OpenMode mode,
                   FileHandle* out) override;
  uint8_t CreateFile(const std::string& name, FileHandle* out) override;
  uint8_t CreateNewFile(const std::string& name, FileHandle* out) override;
  uint8_t SyncFile(FileHandle file) override;
  uint8_t CloseFile(FileHandle file) override;
  uint8_t RenameFile(const std::string& from, const std::string& to) override;
  uint8_t ReplaceFile(const std::string& from, const std::string& to) override;
  uint8_t EraseFile(const std::string& name) override;
  uint8_t SyncDirectoryOf(const std::string& name) override;

 private:
  // A file apart from its names (an inode).
  struct Node {
    std::string synced;           // its bytes as of its last sync
    FileTime syncedWhen;
    std::string liveKey;          // its name as the run sees it; empty once
                                  // erased or replaced
    std::string unlinkedBytes;    // its last bytes, once it has no name
    FileTime unlinkedWhen;
  };
  using Names = std::map<std::string, size_t>;  // key -> index in nodes_

  size_t NewNode(const std::string& key);
  // The node leaves the run's names: its last bytes are kept for a cut
  // whose directory still names it.
  void Unlink(const std::string& key);
  std::string LiveBytes(const Node& node) const;
  FileTime LiveWhen(const Node& node);
  const Names& NamesOf(bool namesKept) const {
    return namesKept ? liveNames_ : syncedNames_;
  }
  std::vector<uint32_t> DirtyPages(const Node& node) const;

  uint32_t pageSize_;
  std::vector<Node> nodes_;
  Names liveNames_, syncedNames_;
  std::map<FileHandle, size_t> handles_;  // open handle -> node
};

}  // namespace queldran

#endif  // QUELDRAN_PLATFORM_CRASH_ENV_H_
