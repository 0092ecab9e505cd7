/*
 * Puts a scripted layer between code under test and a base Env, so that runs repeat exactly and
 * failures can be placed on a chosen call. The wrapped file calls, and WriteStdout, first go
 * through Fault, which records and numbers the call and decides whether to fail it. A failed call
 * returns without touching the base, except that a close still closes there. Handles returned by
 * the base are kept with their names in names_, so later calls on a handle can be recorded by
 * name. Clock, keys, screen and captured output live in members here and never reach the base.
 */
#include "platform/test_env.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/clock_reading.h"
#include "platform/cp437.h"
#include "platform/io_errors.h"
#include "platform/host_env.h"

namespace queldran {

namespace {

// No short transfer planned for the call.
constexpr uint32_t kFullTransfer = UINT32_MAX;
constexpr int kEnterKey = 13;

// Aborts instead of returning an error, so the code under test cannot swallow the breach and carry
// on.
[[noreturn]] void Breach(const char* what) {
  std::fprintf(stderr, "TestEnv: %s\n", what);
  std::abort();
}

// What a batch run shows the operator: any control byte here would act on
// the terminal instead of being seen.
void CheckStderrLine(const std::string& cp437) {
  const std::string utf8 = Cp437ToUtf8(cp437);
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    // Bytes from 0x80 up pass this test because they belong to multi-byte UTF-8 sequences; the
    // next test picks the C1 controls out of those.
    if (c < 0x20 || c == 0x7F) Breach("a control byte on standard error");
    // U+0080..U+009F, the C1 controls, are C2 80..C2 9F in UTF-8.
    if (c == 0xC2 && i + 1 < utf8.size() &&
        static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
      Breach("a C1 control on standard error");
    }
  }
  for (unsigned char c : Cp437ToAscii(cp437)) {
    if (c < 0x20 || c >= 0x7F) Breach("a non-ASCII byte in the ASCII form");
  }
}

// Cursor coordinates count from 1, so both limits are inclusive: column kScreenColumns is still on
// the screen and column 0 is not.
void CheckScreen(const ScreenImage& image) {
  if (image.cursorColumn < 1 || image.cursorColumn > kScreenColumns ||
      image.cursorRow < 1 || image.cursorRow > kScreenRows) {
    Breach("the screen's cursor is off the screen");
  }
}

}  // namespace

// The switch has no default case, so a compiler that checks enum switches can point out a FileOp
// added without a name. A value outside the enum falls through to "?".
const char* FileOpName(FileOp op) {
  switch (op) {
    case FileOp::kOpen: return "open";
    case FileOp::kCreate: return "create";
    case FileOp::kRead: return "read";
    case FileOp::kWrite: return "write";
    case FileOp::kSeek: return "seek";
    case FileOp::kSize: return "size";
    case FileOp::kTruncate: return "truncate";
    case FileOp::kSync: return "sync";
    case FileOp::kClose: return "close";
    case FileOp::kRename: return "rename";
    case FileOp::kErase: return "erase";
    case FileOp::kSyncDir: return "syncdir";
    case FileOp::kFindFirst: return "findfirst";
    case FileOp::kStdout: return "stdout";
    case FileOp::kReplace: return "replace";
    case FileOp::kModified: return "modified";
    case FileOp::kCreateNew: return "createnew";
    case FileOp::kIsLink: return "islink";
    case FileOp::kSameFile: return "samefile";
    case FileOp::kLock: return "lock";
  }
  return "?";
}

TestEnv::TestEnv(const std::string& workingDirectory)
    : TestEnv(NewHostEnv(workingDirectory)) {}

// The base is reached through the wrapper's reference; the pointer that
// keeps it alive moves in after, which leaves it where it is.
TestEnv::TestEnv(std::unique_ptr<Env> base) : TestEnv(*base) {
  ownBase_ = std::move(base);
}

// The other two constructors delegate here, so every TestEnv starts at the same moment until
// SetClock changes it.
TestEnv::TestEnv(Env& base) : EnvWrapper(base) {
  clock_.year = 1995;  // Friday 1 December 1995, 10:00:00
  clock_.month = 12;
  clock_.day = 1;
  clock_.dayOfWeek = 5;
  clock_.hour = 10;
  clock_.minute = 0;
  clock_.second = 0;
}

TestEnv::~TestEnv() = default;

// The number n is absolute, not relative to the calls already made: after 7 calls, n = 8 hits the
// next one and n = 7 never fires. Plans stay in the list once used.
void TestEnv::FailCall(uint64_t n, uint8_t ioError, uint32_t shortBytes) {
  planned_.push_back({n, ioError, shortBytes});
}

void TestEnv::FailWhen(std::function<uint8_t(const FileCall&)> pick) {
  pick_ = std::move(pick);
}

// Records the call before deciding, so failed calls are numbered too. With a plan of {3, kIoOk,
// 10}, the third call gets *shortBytes = 10 if it is a read or write; other operations pass null
// and ignore the length. A short plan does not end the search: a later plan for the same call, or
// pick_, can still fail it.
uint8_t TestEnv::Fault(FileOp op, const std::string& name,
                       uint32_t* shortBytes) {
  calls_.push_back({op, name});
  uint64_t n = calls_.size();
  for (const Planned& p : planned_) {
    if (p.n != n) continue;
    if (p.ioError != kIoOk) return p.ioError;
    if (shortBytes != nullptr) *shortBytes = p.shortBytes;
  }
  // An empty std::function would throw when called, hence the test. The reference given to pick_
  // points into calls_ and holds only until another call is recorded.
  return pick_ ? pick_(calls_.back()) : kIoOk;
}

std::string TestEnv::NameOf(FileHandle file) const {
  for (const auto& [handle, name] : names_) {
    if (handle == file) return name;
  }
  return std::string();
}

uint8_t TestEnv::OpenFile(const std::string& name, OpenMode mode,
                          FileHandle* out) {
  *out = kNoFile;
  if (uint8_t err = Fault(FileOp::kOpen, name, nullptr)) return err;
  uint8_t err = Target().OpenFile(name, mode, out);
  // Only a successful open yields a handle worth naming; a failed one leaves names_ as it was.
  if (err == kIoOk) names_.emplace_back(*out, name);
  return err;
}

uint8_t TestEnv::CreateFile(const std::string& name, FileHandle* out) {
  *out = kNoFile;
  if (uint8_t err = Fault(FileOp::kCreate, name, nullptr)) return err;
  uint8_t err = Target().CreateFile(name, out);
  if (err == kIoOk) names_.emplace_back(*out, name);
  return err;
}

uint8_t TestEnv::CreateNewFile(const std::string& name, FileHandle* out) {
  *out = kNoFile;
  if (uint8_t err = Fault(FileOp::kCreateNew, name, nullptr)) return err;
  uint8_t err = Target().CreateNewFile(name, out);
  if (err == kIoOk) names_.emplace_back(*out, name);
  return err;
}

uint8_t TestEnv::ReadFile(FileHandle file, uint8_t* buffer, uint32_t n,
                          uint32_t* got) {
  *got = 0;
  uint32_t limit = kFullTransfer;
  if (uint8_t err = Fault(FileOp::kRead, NameOf(file), &limit)) return err;
  // Without a short plan, limit is UINT32_MAX and n passes unchanged. With a limit of 10 and n =
  // 512, the base is asked for 10 bytes and sets *got itself, so the count stays true even if
  // fewer are there.
  return Target().ReadFile(file, buffer, std::min(n, limit), got);
}

uint8_t TestEnv::WriteFile(FileHandle file, const uint8_t* buffer, uint32_t n,
                           uint32_t* put) {
  *put = 0;
  uint32_t limit = kFullTransfer;
  if (uint8_t err = Fault(FileOp::kWrite, NameOf(file), &limit)) return err;
  return Target().WriteFile(file, buffer, std::min(n, limit), put);
}

uint8_t TestEnv::SeekFile(FileHandle file, uint64_t offset) {
  if (uint8_t err = Fault(FileOp::kSeek, NameOf(file), nullptr)) return err;
  return Target().SeekFile(file, offset);
}

uint8_t TestEnv::FileSize(FileHandle file, uint64_t* size) {
  *size = 0;
  if (uint8_t err = Fault(FileOp::kSize, NameOf(file), nullptr)) return err;
  return Target().FileSize(file, size);
}

uint8_t TestEnv::TruncateFile(FileHandle file, uint64_t size) {
  uint8_t err = Fault(FileOp::kTruncate, NameOf(file), nullptr);
  if (err != kIoOk) return err;
  return Target().TruncateFile(file, size);
}

uint8_t TestEnv::SyncFile(FileHandle file) {
  if (uint8_t err = Fault(FileOp::kSync, NameOf(file), nullptr)) return err;
  // The fault check comes first, so call numbers are the same whether or not real syncs are
  // skipped.
  return realSyncs_ ? Target().SyncFile(file) : kIoOk;
}

uint8_t TestEnv::CloseFile(FileHandle file) {
  // The name has to be looked up before the entry is erased below.
  uint8_t fault = Fault(FileOp::kClose, NameOf(file), nullptr);
  // The handle is gone whatever the result, so a failed close closes too.
  uint8_t err = Target().CloseFile(file);
  // NameOf returns the first match, so an entry left behind would give the old name if the base
  // reused the handle value.
  names_.erase(std::remove_if(names_.begin(), names_.end(),
                              [file](const auto& e) { return e.first == file; }),
               names_.end());
  // An injected error takes precedence over the base's own result.
  return fault != kIoOk ? fault : err;
}

uint8_t TestEnv::RenameFile(const std::string& from, const std::string& to) {
  if (uint8_t err = Fault(FileOp::kRename, from, nullptr)) return err;
  return Target().RenameFile(from, to);
}

uint8_t TestEnv::ReplaceFile(const std::string& from, const std::string& to) {
  if (uint8_t err = Fault(FileOp::kReplace, to, nullptr)) return err;
  return Target().ReplaceFile(from, to);
}

uint8_t TestEnv::EraseFile(const std::string& name) {
  if (uint8_t err = Fault(FileOp::kErase, name, nullptr)) return err;
  return Target().EraseFile(name);
}

uint8_t TestEnv::SyncDirectoryOf(const std::string& name) {
  if (uint8_t err = Fault(FileOp::kSyncDir, name, nullptr)) return err;
  return realSyncs_ ? Target().SyncDirectoryOf(name) : kIoOk;
}

uint8_t TestEnv::FileModified(const std::string& name, FileTime* when) {
  *when = FileTime{};
  if (uint8_t err = Fault(FileOp::kModified, name, nullptr)) return err;
  return Target().FileModified(name, when);
}

uint8_t TestEnv::IsLink(const std::string& name, bool* link) {
  *link = false;
  if (uint8_t err = Fault(FileOp::kIsLink, name, nullptr)) return err;
  return Target().IsLink(name, link);
}

uint8_t TestEnv::SameFile(const std::string& a, const std::string& b,
                          bool* same) {
  *same = false;
  if (uint8_t err = Fault(FileOp::kSameFile, a, nullptr)) return err;
  return Target().SameFile(a, b, same);
}

uint8_t TestEnv::LockFile(const std::string& name, FileHandle* out,
                          uint32_t* holder) {
  *out = kNoFile;
  *holder = 0;
  if (uint8_t err = Fault(FileOp::kLock, name, nullptr)) return err;
  uint8_t err = Target().LockFile(name, out, holder);
  // The lock's handle is named like a file's, so closing it through CloseFile is recorded under
  // the lock's name.
  if (err == kIoOk) names_.emplace_back(*out, name);
  return err;
}

bool TestEnv::FindFirst(const std::string& pattern) {
  // The result is only a bool, so an injected error looks the same as a pattern without matches.
  if (Fault(FileOp::kFindFirst, pattern, nullptr) != kIoOk) return false;
  return Target().FindFirst(pattern);
}

// Returns the reading from before the step. With a step of 2 from the initial clock, the first
// call gives 10:00:00 and the second 10:00:02.
ClockReading TestEnv::Now() {
  ClockReading now = clock_;
  if (clockStep_ != 0) clock_ = AddSeconds(clock_, clockStep_);
  return now;
}

uint8_t TestEnv::WriteStdout(const uint8_t* bytes, size_t n) {
  // Output counts in the same numbering as the file calls. A failure captures nothing, and a
  // planned short length has no effect because null is passed.
  if (uint8_t err = Fault(FileOp::kStdout, "", nullptr)) return err;
  stdout_.append(reinterpret_cast<const char*>(bytes), n);
  return kIoOk;
}

void TestEnv::WriteStderrLine(const std::string& cp437) {
  if (checkTerminal_) CheckStderrLine(cp437);
  stderr_ += cp437;
  stderr_ += '\n';
}

void TestEnv::WriteStderrRaw(const std::string& text) { stderr_ += text; }

void TestEnv::PresentScreen(const ScreenImage& image, bool force) {
  // Checked before the terminal test, so a bad cursor aborts even when no terminal is set and the
  // image would be dropped.
  if (checkTerminal_) CheckScreen(image);
  if (!terminal_) return;
  screen_ = image;
  if (force) ++forcedPresents_;
}

// Only the front key counts down. With pollsBefore = 2, two polls answer false and the third true;
// a key queued behind it starts its own count once the front one has been read.
bool TestEnv::KeyWaiting() {
  ++keyPolls_;
  if (keys_.empty()) return false;
  if (keys_.front().pollsBefore > 0) {
    --keys_.front().pollsBefore;
    return false;
  }
  return true;
}

// Takes the front key at once, even if its pollsBefore has not run down, as a blocking read would
// simply wait for it. With an empty queue, AnswerEveryPause affects only this method: KeyWaiting
// still answers false.
int TestEnv::ReadKey() {
  if (keys_.empty()) return answerPauses_ ? kEnterKey : kNoMoreKeys;
  int code = keys_.front().code;
  keys_.pop_front();
  return code;
}

void TestEnv::QueueKeys(const std::string& codes) {
  // The cast keeps bytes above 127 positive where char is signed: 0xE1 is read back as 225. A zero
  // byte is queued like any other, so a 0 and scan code pair fits in one string.
  for (char c : codes) keys_.push_back({0, static_cast<uint8_t>(c)});
}

void TestEnv::QueueKeyAfterPolls(int pollsBefore, uint8_t code) {
  keys_.push_back({pollsBefore, code});
}

}  // namespace queldran
