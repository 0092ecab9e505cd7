// Limits the host sets around a run of the built programs: a file-size
// limit, files of 2 GiB and 4 GiB and more, and a signal to preview.  Each
// ends as an error the program reports, never as a silent death or a
// misleading success.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>

#include "e2e/e2e_board.h"
#include "large_board.h"

namespace queldran::testing {
namespace {

constexpr const char kWayBack[] =
    "The files as they were before this run are in ULOGBBS.BAK and "
    "ULOGPTR.BAK (queldran-tool restore puts them back; see "
    "queldran-tool(1)).";

// Runs the built queldran in `dir` under a file-size limit of `limit`
// bytes, with SIGXFSZ at its default action as a shell without a trap
// leaves it (an ignored signal would be inherited and hide the fault).
// Standard output and error go to a file outside the board.
int RunUnderFileSizeLimit(const std::string& dir, rlim_t limit,
                          const std::string& outputPath) {
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_DFL);
    const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                         0644);
    const int null = open("/dev/null", O_RDONLY);
    if (out < 0 || null < 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(null, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    const struct rlimit rl = {limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(126);
    execl(QUELDRAN_BINARY, QUELDRAN_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  return WaitForChild(pid);
}

TEST(LimitsTest, AFileSizeLimitEndsTheRunAsAFullDisk) {
  constexpr int kUsers = 400;
  for (const ModeCase& mode : kModes) {
    // Only an append grows a file past the limit; an overwrite's fresh
    // file of this board ends as large as the old one, whose backup needs
    // the room first.
    if (!mode.appends || mode.overwrite) continue;
    SCOPED_TRACE(mode.name);
    TempDir board;
    WriteLargeBoard(board, kUsers, mode);
    const BoardFiles before = Snapshot(board);
    const BoardFiles complete = CompleteRun(board);

    // Room for the backups and the log, and for ten appended users.
    const rlim_t limit = before.at("USERLOG.BBS").size() + 10 * 512;
    TempDir output;
    const int status =
        RunUnderFileSizeLimit(board.path(), limit, output.File("out"));
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 4);
    const std::string said = output.Read("out");
    EXPECT_NE(said.find("The disk seems to be full!!"), std::string::npos)
        << said;
    EXPECT_NE(said.find(kWayBack), std::string::npos) << said;
    const std::string log = board.Read("ERROR.LOG");
    EXPECT_NE(log.find("program aborted with error:\r\n"), std::string::npos);
    EXPECT_NE(log.find("The disk seems to be full!!"), std::string::npos);
    const BoardFiles now = Snapshot(board);
    EXPECT_LE(now.at("USERLOG.BBS").size(), limit);
    ExpectBoardSound(mode, before, complete, now);
  }
}

// Sparse files: the sizes are real, the disk holds almost nothing.
TEST(LimitsTest, FilesOfGigabytesAreTooManyUsers) {
  constexpr uint64_t k2GiB = uint64_t{1} << 31, k4GiB = uint64_t{1} << 32;
  struct Case {
    const char* file;
    uint64_t size;
    const char* message;
  };
  const Case cases[] = {
      {"USERLOG.BBS", k2GiB, "<< ERROR >> Too many users in USERLOG.BBS"},
      {"USERLOG.BBS", k4GiB + 2 * 512, "<< ERROR >> Too many users in USERLOG.BBS"},
      {"USERLOG.DBF", k2GiB + 4033, "<< ERROR >> Too many users in USERLOG.DBF"},
      {"USERLOG.DBF", k4GiB + 4033 + 838, "<< ERROR >> Too many users in USERLOG.DBF"},
  };
  for (const ModeCase& mode : kModes) {
    for (const Case& c : cases) {
      // An overwrite run keeps only the sysop of the old user file: its
      // size never refuses the run.
      if (mode.overwrite && std::string(c.file) == "USERLOG.BBS") continue;
      SCOPED_TRACE(std::string(mode.name) + ", " + c.file + " of " +
                   std::to_string(c.size) + " bytes");
      TempDir board;
      WriteLargeBoard(board, 3, mode);
      board.Write("ULOGBBS.BAK", "the backup of the run before");
      std::filesystem::resize_file(board.File(c.file), c.size);
      std::string output;
      EXPECT_EQ(RunIn(board.path(), std::string("'") + QUELDRAN_BINARY +
                                        "' </dev/null",
                      &output),
                5);
      EXPECT_NE(output.find(c.message), std::string::npos) << output;
      EXPECT_EQ(std::filesystem::file_size(board.File(c.file)), c.size);
      if (std::string(c.file) == "USERLOG.BBS") {
        // Refused before the backup: no copy of gigabytes was made, and
        // the run before's backup is still there.
        EXPECT_EQ(board.Read("ULOGBBS.BAK"), "the backup of the run before");
      }
    }
  }
}

// The tool's preview, started in `dir` with its output to `outputPath`.
pid_t StartPreview(const std::string& dir, const std::string& outputPath) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int null = open("/dev/null", O_RDONLY);
  if (out < 0 || null < 0 || chdir(dir.c_str()) != 0) _exit(127);
  dup2(null, STDIN_FILENO);
  dup2(out, STDOUT_FILENO);
  dup2(out, STDERR_FILENO);
  execl(QUELDRAN_TOOL_BINARY, QUELDRAN_TOOL_BINARY, "preview",
        static_cast<char*>(nullptr));
  _exit(127);
}

// A signal meant for preview reaches the importer's run on the copies as a
// Ctrl-C; preview must still end as stopped, not predict an abort and
// succeed.  The signal comes at several points of preview's work; each
// point it reached while preview ran counts.  One that comes after preview
// has written its whole prediction and last asked, on its way out, may
// find it exiting 0: that prediction is then the run's own, uncut one.
TEST(LimitsTest, PreviewStoppedByASignalDoesNotSucceed) {
  TempDir board;
  WriteLargeBoard(board, 10000, kModes[2]);
  board.Write("QUELDRAN.LCK", "");  // preview's lock leaves it behind
  const BoardFiles before = Snapshot(board);
  int reached = 0;
  for (int delayMs : {0, 1, 3, 10, 30, 60, 100, 200}) {
    for (int sig : {SIGTERM, SIGINT}) {
      SCOPED_TRACE("signal " + std::to_string(sig) + " after " +
                   std::to_string(delayMs) + " ms");
      TempDir output;
      const pid_t pid = StartPreview(board.path(), output.File("out"));
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      int status = 0;
      if (ChildEnded(pid, &status)) continue;  // too late: nothing to stop
      ++reached;
      kill(pid, sig);
      status = WaitForChild(pid);
      const std::string said = output.Read("out");
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        EXPECT_NE(said.find("--- queldran would end with exit code 0 "
                            "(finished normally)"),
                  std::string::npos)
            << said;
        continue;
      }
      // Ended by its own hand, it says that what it printed is no whole
      // prediction (a signal during the run on the copies leaves none).
      if (WIFEXITED(status)) {
        EXPECT_NE(said.find("preview: stopped by a signal before the "
                            "prediction was complete"),
                  std::string::npos)
            << said;
      }
    }
  }
  EXPECT_GT(reached, 4) << "preview ended before most signals";
  EXPECT_EQ(Snapshot(board), before);
}

}  // namespace
}  // namespace queldran::testing
