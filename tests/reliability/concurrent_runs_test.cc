// Two programs on one board at once, started a few milliseconds apart:
// queldran against queldran in every mode, against restore and against
// preview.  Whatever the offset, each outcome is one program's whole
// result with the other refused cleanly, or the two one after the other;
// a backup is never a copy of a file that another run was changing, and
// restore never puts back a backup that is not whole.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_board.h"
#include "large_board.h"

namespace queldran::testing {
namespace {

// Enough users that a run lasts some milliseconds.
constexpr int kUsers = 1500;
const int kOffsetsMs[] = {0, 1, 2, 3, 5, 8, 13, 21, 34, 60};
constexpr char kRefused[] = "<< ERROR >> Board in use: QUELDRAN.LCK is locked";
constexpr char kToolRefused[] = ": the board is in use: another run holds";

struct Ended {
  int exitCode = -1;
  std::string output;  // standard output and error
};

// A program started in `dir`, its output going to `outFile`.
pid_t Start(const std::string& dir, const std::vector<std::string>& args,
            const std::string& outFile) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // The child: only async-signal-safe calls until exec.
  const int in = open("/dev/null", O_RDONLY);
  const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0 || chdir(dir.c_str()) != 0) _exit(127);
  dup2(in, STDIN_FILENO);
  dup2(out, STDOUT_FILENO);
  dup2(out, STDERR_FILENO);
  execv(argv[0], argv.data());
  _exit(127);
}

Ended Finish(pid_t pid, const TempDir& outputs, const std::string& outFile) {
  const int status = WaitForChild(pid);
  Ended e;
  e.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  e.output = outputs.Read(outFile);
  return e;
}

// `first` started, then `second` `offsetMs` later, both in `dir`.
std::pair<Ended, Ended> Race(const TempDir& dir,
                             const std::vector<std::string>& first,
                             const std::vector<std::string>& second,
                             int offsetMs) {
  TempDir outputs;
  const pid_t a = Start(dir.path(), first, outputs.File("first"));
  std::this_thread::sleep_for(std::chrono::milliseconds(offsetMs));
  const pid_t b = Start(dir.path(), second, outputs.File("second"));
  Ended one = Finish(a, outputs, "first");
  Ended two = Finish(b, outputs, "second");
  return {one, two};
}

const std::vector<std::string> kQueldran = {QUELDRAN_BINARY};
const std::vector<std::string> kRestore = {QUELDRAN_TOOL_BINARY, "restore",
                                           "--force"};
const std::vector<std::string> kPreview = {QUELDRAN_TOOL_BINARY, "preview"};

// What a board is made of, as far as a run's result goes: the host files,
// the backups, and the log with its clock readings taken out.
struct BoardState {
  std::string users, pointers, userBackup, pointerBackup;
  std::vector<std::string> log;
  bool operator==(const BoardState&) const = default;
};

BoardState StateOf(const TempDir& dir) {
  return {dir.Read("USERLOG.BBS"), dir.Read("USERLOG.PTR"),
          dir.Read("ULOGBBS.BAK"), dir.Read("ULOGPTR.BAK"),
          LogLines(dir.Read("ERROR.LOG"))};
}

// The board after `runs` runs of queldran, one after the other.
BoardState AfterRuns(const TempDir& board, int runs) {
  TempDir copy;
  CopyBoard(board, copy);
  for (int i = 0; i < runs; ++i) {
    EXPECT_EQ(WaitForChild(StartQueldran(copy.path())), 0);
  }
  return StateOf(copy);
}

bool RefusedRun(const Ended& e) {
  return e.exitCode == 4 && e.output.find(kRefused) != std::string::npos;
}
bool RefusedTool(const Ended& e) {
  return e.exitCode == 1 && e.output.find(kToolRefused) != std::string::npos;
}

void Describe(const char* what, const Ended& e) {
  ADD_FAILURE() << what << " ended with " << e.exitCode << ":\n" << e.output;
}

TEST(ConcurrentRunsTest, TwoRunsAtOnceAreOneRunOrOneAfterTheOther) {
  for (const ModeCase& mode : kModes) {
    SCOPED_TRACE(mode.name);
    TempDir board;
    WriteLargeBoard(board, kUsers, mode);
    const BoardState once = AfterRuns(board, 1);
    const BoardState twice = AfterRuns(board, 2);
    int refusals = 0;
    for (int offset : kOffsetsMs) {
      SCOPED_TRACE("second started after " + std::to_string(offset) + " ms");
      TempDir run;
      CopyBoard(board, run);
      const auto [first, second] = Race(run, kQueldran, kQueldran, offset);
      const BoardState now = StateOf(run);
      if (first.exitCode == 0 && second.exitCode == 0) {
        // One after the other: the second run's backups are the first
        // run's whole result.
        EXPECT_EQ(now, twice);
      } else if ((first.exitCode == 0 && RefusedRun(second)) ||
                 (second.exitCode == 0 && RefusedRun(first))) {
        ++refusals;
        EXPECT_EQ(now, once) << "the refused run changed something";
        EXPECT_EQ(now.userBackup, board.Read("USERLOG.BBS"));
      } else {
        Describe("the first run", first);
        Describe("the second run", second);
      }
    }
    // How often they met depends on the machine's speed, so it is only
    // told, never checked.
    std::cout << mode.name << ": " << refusals << " of "
              << std::size(kOffsetsMs) << " second runs refused\n";
  }
}

TEST(ConcurrentRunsTest, RestoreAgainstARunPutsBackOnlyWholeBackups) {
  const ModeCase& mode = kModes[3];  // overwrite: the harshest for backups
  TempDir original;
  WriteLargeBoard(original, kUsers, mode);
  // The board after a run, with that run's whole backups.
  TempDir board;
  CopyBoard(original, board);
  ASSERT_EQ(WaitForChild(StartQueldran(board.path())), 0);
  const BoardState before = StateOf(original);
  const BoardState once = StateOf(board);
  const BoardState twice = AfterRuns(board, 1);
  for (bool restoreFirst : {false, true}) {
    for (int offset : kOffsetsMs) {
      SCOPED_TRACE(std::string(restoreFirst ? "restore" : "queldran") +
                   " first, the other " + std::to_string(offset) + " ms later");
      TempDir run;
      CopyBoard(board, run);
      auto [first, second] = Race(run, restoreFirst ? kRestore : kQueldran,
                                  restoreFirst ? kQueldran : kRestore, offset);
      const Ended& restore = restoreFirst ? first : second;
      const Ended& queldran = restoreFirst ? second : first;
      const BoardState now = StateOf(run);
      const auto hostFiles = [](const BoardState& s) {
        return std::make_pair(s.users, s.pointers);
      };
      if (RefusedTool(restore) && queldran.exitCode == 0) {
        EXPECT_EQ(hostFiles(now), hostFiles(twice)) << "the run is not whole";
      } else if (restore.exitCode == 0 && RefusedRun(queldran)) {
        EXPECT_EQ(hostFiles(now), hostFiles(before)) << "restore is not whole";
      } else if (restore.exitCode == 0 && queldran.exitCode == 0) {
        // Either order ends with the board after one run.
        EXPECT_EQ(hostFiles(now), hostFiles(once));
      } else {
        Describe("restore", restore);
        Describe("queldran", queldran);
      }
    }
  }
}

// Preview's prediction without the lines that carry the clock.
std::string Prediction(const std::string& output) {
  std::string kept;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    if (line.find(" a.m.") == std::string::npos &&
        line.find(" p.m.") == std::string::npos) {
      kept += line + "\n";
    }
    start = end + 1;
  }
  return kept;
}

TEST(ConcurrentRunsTest, PreviewAgainstARunPredictsFromAWholeBoard) {
  const ModeCase& mode = kModes[2];  // update and append
  TempDir board;
  WriteLargeBoard(board, kUsers, mode);
  const auto predict = [](const TempDir& at) {
    std::string output;
    EXPECT_EQ(RunIn(at.path(),
                    std::string("'") + QUELDRAN_TOOL_BINARY + "' preview",
                    &output),
              0);
    return Prediction(output);
  };
  const std::string beforeRun = predict(board);
  TempDir ran;
  CopyBoard(board, ran);
  ASSERT_EQ(WaitForChild(StartQueldran(ran.path())), 0);
  const std::string afterRun = predict(ran);
  ASSERT_NE(beforeRun, afterRun);
  const BoardState once = StateOf(ran);
  for (bool previewFirst : {false, true}) {
    for (int offset : kOffsetsMs) {
      SCOPED_TRACE(std::string(previewFirst ? "preview" : "queldran") +
                   " first, the other " + std::to_string(offset) + " ms later");
      TempDir run;
      CopyBoard(board, run);
      auto [first, second] = Race(run, previewFirst ? kPreview : kQueldran,
                                  previewFirst ? kQueldran : kPreview, offset);
      const Ended& preview = previewFirst ? first : second;
      const Ended& queldran = previewFirst ? second : first;
      if (RefusedRun(queldran)) {
        EXPECT_EQ(StateOf(run).users, board.Read("USERLOG.BBS"));
      } else {
        EXPECT_EQ(queldran.exitCode, 0) << queldran.output;
        EXPECT_EQ(StateOf(run), once);
      }
      if (!RefusedTool(preview)) {
        EXPECT_EQ(preview.exitCode, 0) << preview.output;
        const std::string p = Prediction(preview.output);
        EXPECT_TRUE(p == beforeRun || p == afterRun)
            << "a prediction from a board half changed:\n" << p;
      }
      EXPECT_FALSE(RefusedRun(queldran) && RefusedTool(preview));
    }
  }
}

}  // namespace
}  // namespace queldran::testing
