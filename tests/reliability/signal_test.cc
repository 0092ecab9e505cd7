// SIGINT, SIGTERM and SIGHUP during the record loop of the built queldran:
// the run ends between two records as a keyboard abort does, with exit
// code 9 and the abort report as the last lines of the log.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "large_board.h"

namespace queldran::testing {
namespace {

constexpr int kUsers = 10000;  // a record loop of a good fraction of a second

bool InRecordLoop(const std::string& log) {
  return log.find(" updated ok\r\n") != std::string::npos ||
         log.find(" added ok\r\n") != std::string::npos;
}

TEST(SignalTest, ASignalEndsTheRunBetweenTwoRecords) {
  const ModeCase& mode = kModes[2];  // both: updates and appends
  TempDir board;
  WriteLargeBoard(board, kUsers, mode);
  const BoardFiles before = Snapshot(board);
  const BoardFiles complete = CompleteRun(board);

  struct Case {
    const char* name;
    int signal;
  };
  const Case cases[] = {
      {"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir run;
    CopyBoard(board, run);
    const pid_t pid = StartQueldran(run.path());
    int status = 0;
    bool ended = false;
    while (!(ended = ChildEnded(pid, &status)) &&
           !InRecordLoop(run.Read("ERROR.LOG"))) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_FALSE(ended) << "the run ended before the signal";
    kill(pid, c.signal);
    status = WaitForChild(pid);

    ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal";
    EXPECT_EQ(WEXITSTATUS(status), 9);
    const std::string log = run.Read("ERROR.LOG");
    const std::string abort =
        "program aborted with error:\r\nAbort requested by user......\r\n\r\n";
    EXPECT_TRUE(EndsWith(log, abort))
        << log.substr(log.size() > 300 ? log.size() - 300 : 0);
    EXPECT_EQ(log.find("Totals:"), std::string::npos);
    const BoardFiles now = Snapshot(run);
    EXPECT_TRUE(now.at("USERLOG.BBS") != complete.at("USERLOG.BBS"))
        << "the run was not stopped part way";
    ExpectBoardSound(mode, before, complete, now);
  }
}

}  // namespace
}  // namespace queldran::testing
