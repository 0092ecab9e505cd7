// The built queldran killed (SIGKILL) at many points of a large run: each
// time the backups that are there are whole and USERLOG.BBS holds only old
// and new records, never a mix or a piece of one.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "large_board.h"

namespace queldran::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kUsers = 4000;
// All kills together stay within this; a slow machine makes fewer.
constexpr auto kBudget = std::chrono::seconds(15);

struct KillCase {
  const ModeCase& mode;
  int kills;
};

TEST(KillTest, AKilledRunLeavesWholeBackupsAndWholeRecords) {
  // Both updates and appends, and overwrite with its renames.
  const KillCase cases[] = {{kModes[2], 24}, {kModes[3], 8}};
  const auto deadline = Clock::now() + kBudget;
  for (const KillCase& c : cases) {
    SCOPED_TRACE(c.mode.name);
    TempDir board;
    WriteLargeBoard(board, kUsers, c.mode);
    const BoardFiles before = Snapshot(board);

    // The complete run: the new file, how long a run takes and how much
    // log it writes.
    TempDir full;
    CopyBoard(board, full);
    const auto started = Clock::now();
    const int status = WaitForChild(StartQueldran(full.path()));
    const auto runTime = Clock::now() - started;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const BoardFiles complete = Snapshot(full);
    const long logBytes = static_cast<long>(complete.at("ERROR.LOG").size());

    for (int k = 0; k < c.kills && Clock::now() < deadline; ++k) {
      SCOPED_TRACE("kill " + std::to_string(k));
      TempDir run;
      CopyBoard(board, run);
      const pid_t pid = StartQueldran(run.path());
      // Every other kill comes after a share of the run's time, the others
      // once the log has a share of its lines: the first spread over the
      // backups and checks, the second over the record loop.
      int ended = 0;
      bool done = false;
      if (k % 2 == 0) {
        std::this_thread::sleep_for(runTime * k / c.kills);
      } else {
        const long wanted = logBytes * k / c.kills;
        while (!(done = ChildEnded(pid, &ended)) &&
               FileBytes(run.File("ERROR.LOG")) < wanted) {
          std::this_thread::yield();
        }
      }
      if (!done) {
        kill(pid, SIGKILL);
        ended = WaitForChild(pid);
      }
      ASSERT_TRUE(WIFSIGNALED(ended) ||
                  (WIFEXITED(ended) && WEXITSTATUS(ended) == 0));
      ExpectBoardSound(c.mode, before, complete, Snapshot(run));
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace queldran::testing
