// The fault walk: every file call of a whole run, in every mode, is made to
// fail in turn, one per run, with each kind of failure.  Each run must end
// the way that call's failure ends a run, give the terminal back, and leave
// the board's files in a state a run may leave them in.
#include <filesystem>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/test_env.h"
#include "report/fatal.h"
#include "small_board.h"

namespace queldran::testing {
namespace {

struct FaultKind {
  const char* name;
  uint8_t ioError;  // 0: a short transfer (see ShortBytes)
};
const FaultKind kFaultKinds[] = {
    {"not found", 2}, {"access denied", 5}, {"short", 0}, {"I/O error", 162}};
// How much of a transfer a short one moves.  One byte leaves every read,
// block and log line short; a user record's write is cut further in, past
// the bytes its old and new contents share, so that a piece of it left
// behind would show.
uint32_t ShortBytes(const FileCall& call) {
  return call.op == FileOp::kWrite && call.name == "USERLOG.BBS" ? 300 : 1;
}

// How a run is expected to end.
struct Outcome {
  int exitCode = 0;
  std::string message;  // a line on standard error
  bool logged = false;  // the fatal report is also in the log
  bool userFileUnchanged = false;  // a normal end that changed nothing
  std::string detail;   // the line that follows the message, if any
  // The line after those that names the working directory, by its lead
  // ("Looked in"), when a name was looked for from there.
  std::string workingDirectoryLead;
};

// The lines of the report, each ended by `eol`, in a run whose working
// directory is `workingDirectory`.
std::string ReportLines(const Outcome& o, const std::string& workingDirectory,
                        const std::string& eol) {
  std::string lines = o.message + eol;
  if (!o.detail.empty()) lines += o.detail + eol;
  if (!o.workingDirectoryLead.empty()) {
    lines += o.workingDirectoryLead + " the working directory \"" +
             workingDirectory + "\"" + eol;
  }
  return lines;
}

Outcome Normal() {
  Outcome o;
  o.message = "**** program finished normally ****";
  return o;
}
Outcome Fatal(const std::string& text, int exitCode = 4) {
  Outcome o;
  o.exitCode = exitCode;
  o.message = "<< ERROR >> " + text;
  o.logged = true;
  return o;
}
Outcome Missing(const std::string& name) {
  return Fatal("Can't find file \"" + name + "\"", 1);
}
// A failed copy says why, in the numbering of the call that failed.
Outcome CopyFailed(const std::string& name, uint8_t ioError) {
  Outcome o = Fatal("A problem occurred when copying " + name);
  o.detail = CauseOfIoError(ioError).Str();
  return o;
}
Outcome Unchecked(uint8_t ioError, const std::string& where) {
  Outcome o;
  o.exitCode = ioError;
  o.message = "Runtime error " + std::to_string(ioError) + " at " + where + ".";
  return o;
}

// The texts of FatalIoError for the errors this walk causes.
std::string IoText(uint8_t ioError, const std::string& name) {
  switch (ioError) {
    case 2: return "File: " + name + " not found";
    case 5: return "File access denied: " + name;
    case 100: return "Program Error: Tried to read beyond eof: " + name;
    case 101: return "The disk seems to be full!!";
    default:
      return "unknown I/O error (" + std::to_string(ioError) +
             ") filename: " + name;
  }
}

// Each backup and the file it saves.
const std::pair<std::string, std::string> kBackups[] = {
    {"ULOGBBS.BAK", "USERLOG.BBS"}, {"ULOGPTR.BAK", "USERLOG.PTR"}};

// Where calls stand in the clean run's list.
class Trace {
 public:
  explicit Trace(const std::vector<FileCall>& calls) : calls_(calls) {}

  size_t size() const { return calls_.size(); }
  const FileCall& operator[](size_t i) const { return calls_[i]; }

  // The first call of that kind at or after `from`; size() when none.
  size_t First(FileOp op, const std::string& name, size_t from = 0) const {
    for (size_t i = from; i < calls_.size(); ++i) {
      if (calls_[i].op == op && calls_[i].name == name) return i;
    }
    return calls_.size();
  }
  bool Is(size_t i, FileOp op, const std::string& name) const {
    return i < calls_.size() && calls_[i].op == op && calls_[i].name == name;
  }
  // FileSizeOf: open, size, close of one name, nothing else.
  bool InSizeOf(size_t i) const {
    const std::string& n = calls_[i].name;
    for (size_t open = i >= 2 ? i - 2 : 0; open <= i; ++open) {
      if (Is(open, FileOp::kOpen, n) && Is(open + 1, FileOp::kSize, n) &&
          Is(open + 2, FileOp::kClose, n)) {
        return true;
      }
    }
    return false;
  }
  // The source of the FileCopy call i belongs to ("" for none): from the
  // open of the source to the directory sync of the target.
  std::string CopySource(size_t i) const {
    for (const auto& [target, source] : kBackups) {
      const size_t create = First(FileOp::kCreateNew, target);
      if (create == size() || create == 0) continue;
      const size_t end = First(FileOp::kSyncDir, target, create);
      if (i + 1 >= create && i <= end) return source;
    }
    return "";
  }

 private:
  const std::vector<FileCall>& calls_;
};

// The digit of the USERLOG.BBS operation that clean-run call i belongs to
// (0 for none).  The name index is built before the table is positioned at
// its first record; the driver's own positioning follows that at once.
char UserlogStep(const Trace& t, size_t i) {
  const FileCall& c = t[i];
  const bool indexing = i < t.First(FileOp::kSeek, "USERLOG.DBF");
  switch (c.op) {
    case FileOp::kOpen: return '1';
    case FileOp::kClose: return '2';
    case FileOp::kRead: return indexing && c.name == "USERLOG.BBS" ? '8' : '3';
    case FileOp::kSize: return t.Is(i - 1, FileOp::kOpen, c.name) ? '1' : '4';
    case FileOp::kSeek:
      if (indexing) return '7';
      if (t.Is(i - 1, FileOp::kSeek, "USERLOG.DBF")) return '9';
      // An append seeks to the end it keeps and writes there; an update
      // seeks to its record to read it, then again to write it (the log's
      // lines may go out in between).
      if (t.Is(i + 1, FileOp::kWrite, c.name)) {
        size_t before = i;
        while (before > 0 && t[before - 1].name != c.name) --before;
        if (!t.Is(before - 1, FileOp::kRead, c.name)) return '4';
      }
      return '5';
    case FileOp::kWrite:
    case FileOp::kSync: return '6';
    default: return 0;
  }
}

// What the failure of clean-run call i ends the run with.  An ioError of 0
// is a short transfer, which the callers that check it report as 100 (a
// read) or 101 (a write).
Outcome Expected(const Trace& t, size_t i, const ModeCase& mode,
                 uint8_t ioError) {
  const FileCall& c = t[i];
  const std::string& n = c.name;
  const bool isShort = ioError == 0;
  const uint8_t err = !isShort ? ioError : c.op == FileOp::kRead ? 100 : 101;

  if (c.op == FileOp::kFindFirst) {
    // The configuration, the host files and the table must be there.
    if (i <= t.First(FileOp::kFindFirst, "USERLOG.DBF")) {
      Outcome o = Missing(n);
      // Once the log is open the report says where the file was sought.
      if (n == "QUELDRAN.CFG") {
        o.workingDirectoryLead = "Looked in";
        return o;
      }
      o.detail = n == "USERLOG.DBF" ? "DBF_USERLOG=USERLOG.DBF: looked for "
                                      "\"USERLOG.DBF\""
                                    : "TBBS_PATH=: looked for \"" + n + "\"";
      // The empty TBBS_PATH starts from the working directory.
      if (n != "USERLOG.DBF") o.workingDirectoryLead = "TBBS_PATH starts from";
      return o;
    }
    // An old backup that is not seen is not erased, and the copy, which
    // makes its backup new, finds the name taken and changes nothing.
    for (const auto& [backup, source] : kBackups) {
      if (n == backup) return CopyFailed(source, 5);
    }
    return Normal();  // USERLOG.INX stays
  }
  // Whether the log is one of the board's files is asked of the names
  // too; a question the host cannot answer does not stop the run.
  if (c.op == FileOp::kSameFile) return Normal();
  // So is whether a host file is a link; the checks after it see the rest.
  if (c.op == FileOp::kIsLink) return Normal();
  if (n == "QUELDRAN.CFG") {
    if (c.op == FileOp::kOpen) return Fatal(IoText(err, n));
    if (c.op == FileOp::kRead) {
      return isShort ? Normal() : Unchecked(err, "config read");
    }
    if (c.op == FileOp::kClose) return Unchecked(err, "config close");
  }
  if (c.op == FileOp::kLock) {
    // A board without its lock is not run, except where there is no
    // directory for one: then the check of the host files speaks.
    if (err == 3 || err == 15) return Normal();
    Outcome o = Fatal(IoText(err, n));
    o.detail = "The board's lock " + n +
               " could not be taken; nothing was changed.";
    o.logged = false;  // the log is not open yet
    return o;
  }
  // Letting go of the lock is the run's last call; it has let go either way.
  if (n == "QUELDRAN.LCK" && c.op == FileOp::kClose) return Normal();
  if (n == "ERROR.LOG") {
    if (c.op == FileOp::kWrite) return Unchecked(err, "log write");
    if (c.op == FileOp::kOpen && err == 2) return Normal();  // made anew
    Outcome o = Fatal(IoText(err, n));
    o.logged = false;  // the log is not open (yet, or any more)
    return o;
  }
  // A scratch name is cleared before its file is made: nothing there is
  // what the clean run finds, and what cannot go is reported by its name.
  if (c.op == FileOp::kErase && (n == "ULOGPTR.NEW" || n == "ULOGBBS.NEW")) {
    return err == 2 ? Normal() : Fatal(IoText(err, n));
  }
  if (c.op == FileOp::kErase) return Unchecked(err, "erase");
  if (const std::string source = t.CopySource(i); !source.empty()) {
    switch (c.op) {
      case FileOp::kRead:
        return isShort ? Normal() : Unchecked(err, "copy read");
      case FileOp::kWrite:
        return isShort ? CopyFailed(source, err) : Unchecked(err, "copy write");
      case FileOp::kClose: return Unchecked(err, "copy close");
      default: return CopyFailed(source, err);  // open, create, the syncs
    }
  }
  if (t.InSizeOf(i)) {
    if (c.op == FileOp::kSize) return Unchecked(err, "file size");
    if (c.op == FileOp::kClose) return Unchecked(err, "file size close");
    // A file that cannot be opened has size -1.
    if (n == "USERLOG.DBF") {
      Outcome o = Fatal("USERLOG.DBF is not a readable file");
      o.detail = CauseOfIoError(err).Str();
      return o;
    }
    // The check for a sysop record leaves a size it cannot read to the
    // steps that read the file; they all can here.
    if (i < t.First(FileOp::kCreateNew, "ULOGBBS.BAK")) return Normal();
    // The overwrite run keeps only record 0, whatever the count.
    if (mode.overwrite) return Normal();
    if (!mode.appends) {
      Outcome o = Normal();  // no user counted: nothing found to update
      o.userFileUnchanged = true;
      return o;
    }
    return Fatal("USERLOG.BBS changed since its names were read");
  }
  if (n == "USERLOG.DBF") {
    if (c.op == FileOp::kSize) return Unchecked(err, "dbf size");
    if (c.op == FileOp::kRead && i == t.First(FileOp::kRead, n)) {
      return Unchecked(err, "dbf header");
    }
    return Fatal(IoText(err, n));
  }
  if (mode.overwrite) {
    // The fresh files are made under names of their own and then take the
    // host files' places; each failure names the host file.
    if (c.op == FileOp::kReplace || c.op == FileOp::kSyncDir) {
      return Fatal(IoText(err, n));
    }
    if (n == "ULOGPTR.NEW") {
      if (c.op == FileOp::kCreateNew) return Fatal(IoText(err, n));
      if (c.op == FileOp::kClose) return Unchecked(err, "USERLOG.PTR close");
      return Unchecked(err, "USERLOG.PTR write");  // the write and its sync
    }
    if (n == "ULOGBBS.BAK" && c.op == FileOp::kOpen) {
      return Fatal(IoText(err, n));
    }
    if (n == "ULOGBBS.NEW" && c.op == FileOp::kCreateNew) {
      return Fatal(IoText(err, n));
    }
  }
  if (n == "USERLOG.BBS" || n == "ULOGBBS.BAK" || n == "ULOGBBS.NEW") {
    if (const char step = UserlogStep(t, i); step != 0) {
      return Fatal(IoText(err, std::string("USERLOG.BBS ") + step));
    }
  }
  ADD_FAILURE() << "no rule for call " << i + 1 << ": " << FileOpName(c.op)
                << " " << n;
  return {};
}

bool Transfers(FileOp op) {
  return op == FileOp::kRead || op == FileOp::kWrite;
}

bool Holds(const BoardFiles& files, const std::string& name,
           const std::string& bytes) {
  const std::string* now = Find(files, name);
  return now != nullptr && *now == bytes;
}

// One run of the walk: what it started from, the clean run, and the run
// in which clean-run call i failed.
struct FaultRun {
  const ModeCase& mode;
  const Trace& trace;
  const BoardFiles& before;
  const BoardFiles& clean;
  size_t i;
  const Outcome& want;
  int exitCode;
  const BoardFiles& files;
  const std::string& workingDirectory;
};

void ExpectLoggedReport(const FaultRun& r) {
  const std::string* log = Find(r.files, "ERROR.LOG");
  if (log == nullptr) return;
  const FileCall& call = r.trace[r.i];
  // Only a log that did not open is made anew; every other run adds to it.
  if (!(call.name == "ERROR.LOG" && call.op == FileOp::kOpen)) {
    EXPECT_TRUE(IsPrefix(kOldLog, *log)) << "the log lost its old lines";
  }
  const bool logOpen =
      r.i >= r.trace.First(FileOp::kFindFirst, "USERLOG.BBS") &&
      r.i < r.trace.First(FileOp::kClose, "ERROR.LOG");
  if (r.want.logged && logOpen) {
    EXPECT_TRUE(EndsWith(*log, "program aborted with error:\r\n" +
                                   ReportLines(r.want, r.workingDirectory,
                                               "\r\n") +
                                   "\r\n"))
        << *log;
  }
}

// No file but the run's own is there, and those it only reads are as
// they were.
void ExpectOtherFilesUntouched(const FaultRun& r) {
  for (const auto& [name, bytes] : r.files) {
    if (name == "USERLOG.BBS" || name == "USERLOG.PTR" ||
        name == "ULOGBBS.BAK" || name == "ULOGPTR.BAK" ||
        name == "ERROR.LOG") {
      continue;
    }
    // The board's lock is made where it is missing, but never written.
    if (name == "QUELDRAN.LCK" && bytes.empty()) continue;
    EXPECT_TRUE(Holds(r.before, name, bytes)) << name << " touched";
  }
}

// A backup is gone, or the old file whole; the stale one stays only when
// the run ends before it is erased, and part of the old file only when
// the run ends while copying it.
void ExpectBackupsSound(const FaultRun& r) {
  for (const auto& [backup, source] : kBackups) {
    const std::string* now = Find(r.files, backup);
    if (now == nullptr || *now == r.before.at(source)) continue;
    if (r.i <= r.trace.First(FileOp::kErase, backup) &&
        *now == r.before.at(backup)) {
      continue;
    }
    EXPECT_TRUE(r.trace.CopySource(r.i) == source &&
                IsPrefix(*now, r.before.at(source)))
        << backup << " is no copy of " << source;
  }
}

// The user file is always there and holds whole records, each old or
// new; in overwrite mode it is the old file until the fresh one takes its
// place, then the fresh file with the complete run's first records.  It
// changes only once both backups are whole.
void ExpectUserFileSound(const FaultRun& r) {
  const std::string& oldUsers = r.before.at("USERLOG.BBS");
  const std::string& newUsers = r.clean.at("USERLOG.BBS");
  const std::string* users = Find(r.files, "USERLOG.BBS");
  ASSERT_TRUE(users != nullptr) << "USERLOG.BBS is gone";
  if (r.mode.overwrite && *users != oldUsers) {
    EXPECT_TRUE(RecordsOldOrNew(*users, "", newUsers));
    // A run that ended early got as far as the fresh file's move.
    EXPECT_TRUE(r.exitCode == 0 ||
                r.i >= r.trace.First(FileOp::kReplace, "USERLOG.BBS"))
        << "USERLOG.BBS changed before the fresh file was whole";
  } else {
    EXPECT_TRUE(RecordsOldOrNew(*users, oldUsers, newUsers));
  }
  if (*users != oldUsers) {
    EXPECT_TRUE(Holds(r.files, "ULOGBBS.BAK", oldUsers));
    EXPECT_TRUE(Holds(r.files, "ULOGPTR.BAK", kOldPointers));
  }
  if (r.exitCode == 0) {
    EXPECT_TRUE(*users == (r.want.userFileUnchanged ? oldUsers : newUsers))
        << "a normal end with another user file";
  }
}

// The pointer file is always there: untouched, or in overwrite mode the
// whole fresh one, once the old one is saved.
void ExpectPointerFileSound(const FaultRun& r) {
  const std::string* pointers = Find(r.files, "USERLOG.PTR");
  const std::string& fresh = r.clean.at("USERLOG.PTR");
  ASSERT_TRUE(pointers != nullptr) << "USERLOG.PTR is gone";
  if (!r.mode.overwrite || *pointers == kOldPointers) {
    EXPECT_TRUE(*pointers == kOldPointers);
    EXPECT_TRUE(r.exitCode != 0 || !r.mode.overwrite)
        << "a normal overwrite run kept the old pointers";
    return;
  }
  EXPECT_TRUE(*pointers == fresh);
  EXPECT_TRUE(r.exitCode == 0 ||
              r.i >= r.trace.First(FileOp::kReplace, "USERLOG.PTR"));
  EXPECT_TRUE(Holds(r.files, "ULOGPTR.BAK", kOldPointers));
}

// In batch a run that failed after it changed a host file points to the
// backups, and a normal run ends with its totals.
void ExpectBatchEnding(const FaultRun& r, const std::string& stderrText) {
  const bool changed = !Holds(r.files, "USERLOG.BBS", r.before.at("USERLOG.BBS")) ||
                       !Holds(r.files, "USERLOG.PTR", kOldPointers);
  const bool pointed =
      stderrText.find("The files as they were before this run are in "
                      "ULOGBBS.BAK and ULOGPTR.BAK (queldran-tool restore "
                      "puts them back; see queldran-tool(1)).\n") !=
      std::string::npos;
  if (r.exitCode == 0) {
    EXPECT_FALSE(pointed);
    EXPECT_TRUE(EndsWith(stderrText, " records UPDATED.\n")) << stderrText;
  } else if (changed) {
    EXPECT_TRUE(pointed) << stderrText;
  }
}

class FaultWalkTest : public ::testing::TestWithParam<ModeCase> {
 protected:
  struct Result {
    int exitCode;
    BoardFiles files;
    std::string stderrText;
    bool restored;
    std::vector<FileCall> calls;
    std::string workingDirectory;
  };
  // A run on a fresh board in which call number `call` (from 1; 0: none)
  // fails with `ioError`, or moves only `shortBytes` bytes for an ioError
  // of 0.
  Result Run(uint64_t call, uint8_t ioError, uint32_t shortBytes) {
    TempDir d;
    WriteSmallBoard(d, GetParam());
    TestEnv env(d.path());
    env.SkipRealSyncs();  // no power is cut here
    if (call != 0) env.FailCall(call, ioError, shortBytes);
    const int exitCode = RunQueldran(env);
    return {exitCode,    Snapshot(d),
            env.Stderr(), env.TerminalRestored(),
            env.Calls(), std::filesystem::canonical(d.path()).string()};
  }
};

TEST_P(FaultWalkTest, EveryFailedCallEndsTheRunAsItMayAndKeepsTheFilesSound) {
  const ModeCase& mode = GetParam();
  BoardFiles before;
  {
    TempDir board;
    WriteSmallBoard(board, mode);
    before = Snapshot(board);
  }
  const Result clean = Run(0, 0, 0);
  ASSERT_EQ(clean.exitCode, 0) << clean.stderrText;
  const Trace trace(clean.calls);

  for (size_t i = 0; i < trace.size(); ++i) {
    const FileCall& call = trace[i];
    for (const FaultKind& kind : kFaultKinds) {
      if (kind.ioError == 0 && !Transfers(call.op)) continue;
      SCOPED_TRACE(std::string(mode.name) + ": call " + std::to_string(i + 1) +
                   " (" + FileOpName(call.op) + " " + call.name +
                   ") fails: " + kind.name);
      const Outcome want = Expected(trace, i, mode, kind.ioError);
      const Result r = Run(i + 1, kind.ioError, ShortBytes(call));

      EXPECT_EQ(r.exitCode, want.exitCode) << r.stderrText;
      const std::string shown = ReportLines(want, r.workingDirectory, "\n");
      EXPECT_NE(r.stderrText.find(shown), std::string::npos)
          << "want: " << shown << r.stderrText;
      EXPECT_TRUE(r.restored);
      const FaultRun run{mode, trace, before, clean.files,
                         i,    want,  r.exitCode, r.files,
                         r.workingDirectory};
      ExpectLoggedReport(run);
      ExpectOtherFilesUntouched(run);
      ExpectBackupsSound(run);
      ExpectUserFileSound(run);
      ExpectPointerFileSound(run);
      ExpectBatchEnding(run, r.stderrText);
      if (HasFailure()) return;  // the first faulty run tells enough
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FaultWalkTest, ::testing::ValuesIn(kModes),
    [](const ::testing::TestParamInfo<ModeCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace queldran::testing
