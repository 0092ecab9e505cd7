// An Env through which the importer runs on a board as it stands, under
// the names its configuration gives, while no file of the board changes:
// every file it writes, creates, truncates, renames or erases is a copy
// in another Env (the scratch), and every later call under that name
// reaches the copy.  A name the run only reads is read where it lies.
// Whatever is asked before a change (does it exist, is it a link, may it
// be opened for writing, is its directory there) is asked of the board,
// so a run here fails where and as the run on the board would.
//
// Names are matched as DOS matched them: "\" and "/" alike, letters a to
// z without regard to case.  The importer spells each of its files one
// way throughout a run, which is all this needs.
#ifndef QUELDRAN_TOOLS_QUELDRAN_TOOL_COPY_ON_WRITE_ENV_H_
#define QUELDRAN_TOOLS_QUELDRAN_TOOL_COPY_ON_WRITE_ENV_H_

#include <map>
#include <string>
#include <vector>

#include "platform/env.h"

namespace queldran::tool {

class CopyOnWriteEnv : public EnvWrapper {
 public:
  // `board` is only ever read (and asked); `scratch` holds the copies,
  // under names of its own.  Both must outlive this.
  CopyOnWriteEnv(Env& board, Env& scratch)
      : EnvWrapper(board), scratch_(scratch) {}
  ~CopyOnWriteEnv() override;

  // The board file that could not be copied when the run first changed
  // it, with the error: the run went on with that error, so what it said
  // afterwards is no prediction.  Empty while every copy succeeded.
  const std::string& CopyFailure() const { return copyFailure_; }
  uint8_t CopyFailureError() const { return copyError_; }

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
  uint8_t LockFile(const std::string& name, FileHandle* out,
                   uint32_t* holder) override;

 private:
  // What the run has made of a name: its copy in the scratch, or nothing
  // (erased or moved away).  A name with no entry is the board's own.
  struct Entry {
    bool gone = false;
    std::string copy;
  };
  // An open file.  One the run opened for writing that it has not
  // written yet is still read from the board (`pending`): the run opens
  // every byte file for writing, also the table and the host files it
  // only reads, and a copy of each would cost as much as the run.
  struct Open {
    Env* env = nullptr;
    FileHandle handle = kNoFile;
    bool pending = false;
    OpenMode mode = OpenMode::kRead;
    std::string name;       // as the run opened it (pending only)
    uint64_t position = 0;  // in the board's file (pending only)
  };

  static std::string Key(const std::string& name);
  Entry* Find(const std::string& name);
  std::string NewCopyName();
  // Makes the copy of a board file, or the error that stopped it.
  uint8_t CopyIn(const std::string& name, std::string* copy);
  // The error a board name's directory gives a file made in it (0 when
  // the directory is there).
  uint8_t DirectoryError(const std::string& name);
  // The error the board gives for a name that must be a file (0 when it
  // is one or a link, the error of opening it for a directory).
  uint8_t ExistingError(const std::string& name);
  uint8_t Hand(Env& env, FileHandle inner, FileHandle* out);
  // A pending file about to be changed becomes its copy, at its position.
  uint8_t Materialize(Open& o);
  // A failure to read the board while the run reads it: no prediction.
  uint8_t Noted(const std::string& name, uint8_t err);
  Open* Slot(FileHandle file);
  uint8_t Create(const std::string& name, bool onlyNew, FileHandle* out);
  uint8_t Move(const std::string& from, const std::string& to, bool replace);

  Env& scratch_;
  std::map<std::string, Entry> entries_;
  std::vector<Open> open_;  // [handle - kFirstFileHandle]
  int copies_ = 0;
  std::string copyFailure_;
  uint8_t copyError_ = 0;
};

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_COPY_ON_WRITE_ENV_H_
