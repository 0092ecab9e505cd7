// TestEnv: the Env that tests and fuzz targets run against.  It wraps a
// base Env that holds the files - the real one in a working directory of
// the test's own, or a MemEnv - and any file call can be made to fail, the
// clock is fixed, keys come from a queue, standard output and standard
// error are captured, and the terminal is a screen image the test can
// read.  Only the file calls reach the base.
#ifndef QUELDRAN_PLATFORM_TEST_ENV_H_
#define QUELDRAN_PLATFORM_TEST_ENV_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/env.h"

namespace queldran {

// The file operations a fault can be aimed at.
enum class FileOp : uint8_t {
  kOpen, kCreate, kRead, kWrite, kSeek, kSize, kTruncate, kSync, kClose,
  kRename, kErase, kSyncDir, kFindFirst, kStdout, kReplace, kModified,
  kCreateNew, kIsLink, kSameFile, kLock,
};
const char* FileOpName(FileOp op);

// One file call as the TestEnv saw it (for fault walks).
struct FileCall {
  FileOp op;
  std::string name;  // the file's name (for handle calls: the name it was
                     // opened under)
};

class TestEnv : public EnvWrapper {
 public:
  // Over the host's real Env (NewHostEnv) whose relative names start in
  // `workingDirectory`.
  explicit TestEnv(const std::string& workingDirectory);
  // Over `base`, which must outlive the TestEnv.
  explicit TestEnv(Env& base);
  ~TestEnv() override;

  // ---- Faults --------------------------------------------------------
  // Makes the n-th file call (counted from 1 over every FileOp, in the
  // order made) fail with `ioError`.  For kRead and kWrite, an ioError of
  // 0 makes the call a short one instead: it moves only `shortBytes` bytes
  // and reports success, as a read at the end of a file or a write to a
  // full disk does.
  void FailCall(uint64_t n, uint8_t ioError, uint32_t shortBytes = 0);
  // Fails every call for which `pick` answers with a non-zero error.
  void FailWhen(std::function<uint8_t(const FileCall&)> pick);
  // Every file call made so far.
  const std::vector<FileCall>& Calls() const { return calls_; }
  // Syncs are still recorded and can be failed, but force nothing onto the
  // disk: for tests that make thousands of runs and never cut the power.
  void SkipRealSyncs() { realSyncs_ = false; }

  // ---- Clock ----------------------------------------------------------
  void SetClock(const ClockReading& reading) { clock_ = reading; }
  // Advances the fixed clock by `seconds` on every Now() (0: never).
  void SetClockStep(int seconds) { clockStep_ = seconds; }

  // ---- Keyboard -------------------------------------------------------
  // Key codes waiting, oldest first.  When `pollsBefore` is given, a key
  // becomes visible only after that many KeyWaiting calls.
  void QueueKeys(const std::string& codes);
  void QueueKeyAfterPolls(int pollsBefore, uint8_t code);
  int KeyPolls() const { return keyPolls_; }
  // Once the queue is empty, every key read gets Enter, so a debug run
  // goes through all its pauses; otherwise the first pause there aborts.
  void AnswerEveryPause(bool answer) { answerPauses_ = answer; }

  // ---- Terminal ------------------------------------------------------
  // When set, the TestEnv behaves as a terminal: PresentScreen keeps the
  // image for LastScreen().
  void SetTerminal(bool isTerminal) { terminal_ = isTerminal; }
  // A terminal of `columns` x `rows` too small for the screen: the run
  // shows its lines on standard error (SetTerminal stays false).
  void SetTooSmallTerminal(int columns, int rows) {
    smallColumns_ = columns;
    smallRows_ = rows;
  }
  const ScreenImage& LastScreen() const { return screen_; }
  int ForcedPresents() const { return forcedPresents_; }
  bool TerminalRestored() const { return restored_; }
  // From now on what would reach the terminal is checked on its way: a
  // standard error line must come out without a single control character
  // (in its UTF-8 and in its plain ASCII form), and every screen image
  // must keep its cursor on the screen.  A breach aborts the process,
  // which a fuzzer reports as a crash.
  void AbortOnTerminalBreach() { checkTerminal_ = true; }

  // ---- Captured streams ----------------------------------------------
  const std::string& Stdout() const { return stdout_; }
  // Lines given to WriteStderrLine, in code page 437 as given, each ended
  // by "\n"; raw text as given.
  const std::string& Stderr() const { return stderr_; }

  // ---- Env -----------------------------------------------------------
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
  // Recorded under the name it replaces.
  uint8_t ReplaceFile(const std::string& from, const std::string& to) override;
  uint8_t EraseFile(const std::string& name) override;
  uint8_t SyncDirectoryOf(const std::string& name) override;
  uint8_t FileModified(const std::string& name, FileTime* when) override;
  uint8_t IsLink(const std::string& name, bool* link) override;
  // Recorded under the first name.
  uint8_t SameFile(const std::string& a, const std::string& b,
                   bool* same) override;
  bool FindFirst(const std::string& pattern) override;
  uint8_t LockFile(const std::string& name, FileHandle* out,
                   uint32_t* holder) override;
  ClockReading Now() override;
  bool StdoutIsTerminal() override { return terminal_; }
  bool TerminalTooSmall(int* columns, int* rows) override {
    if (smallColumns_ == 0) return false;
    *columns = smallColumns_;
    *rows = smallRows_;
    return true;
  }
  uint8_t WriteStdout(const uint8_t* bytes, size_t n) override;
  void WriteStderrLine(const std::string& cp437) override;
  void WriteStderrRaw(const std::string& text) override;
  void PresentScreen(const ScreenImage& image, bool force) override;
  void RestoreTerminal() override { restored_ = true; }
  bool KeyWaiting() override;
  int ReadKey() override;

 private:
  // Owns the base it wraps.
  explicit TestEnv(std::unique_ptr<Env> base);
  // Records the call and answers the fault to inject (0 for none).
  uint8_t Fault(FileOp op, const std::string& name, uint32_t* shortBytes);
  std::string NameOf(FileHandle file) const;

  std::unique_ptr<Env> ownBase_;  // empty when the base is the caller's
  std::vector<FileCall> calls_;
  struct Planned {
    uint64_t n;
    uint8_t ioError;
    uint32_t shortBytes;
  };
  std::vector<Planned> planned_;
  std::function<uint8_t(const FileCall&)> pick_;
  std::vector<std::pair<FileHandle, std::string>> names_;
  ClockReading clock_;
  int clockStep_ = 0;
  struct PendingKey {
    int pollsBefore;
    uint8_t code;
  };
  std::deque<PendingKey> keys_;
  int keyPolls_ = 0;
  bool terminal_ = false;
  int smallColumns_ = 0, smallRows_ = 0;
  ScreenImage screen_;
  int forcedPresents_ = 0;
  bool restored_ = false;
  bool realSyncs_ = true;
  bool answerPauses_ = false;
  bool checkTerminal_ = false;
  std::string stdout_;
  std::string stderr_;
};

}  // namespace queldran

#endif  // QUELDRAN_PLATFORM_TEST_ENV_H_
