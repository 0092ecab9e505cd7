// The built queldran killed (SIGKILL) at many points of a large run: each
// time the backups that are there are whole and USERLOG.BBS holds only old
// and new records, never a mix or a piece of one.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <iostream>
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

// Kills aimed at the stretches of an overwrite run: the child is stopped
// in small steps until the board shows the stretch, then killed there.
// The stretches between the backups and the first append (the table's
// checks, the fresh pointer file, the fresh user file) must each be hit.
TEST(KillTest, AnOverwriteRunKilledAnywhereLeavesBothHostFiles) {
  const ModeCase& mode = kModes[3];
  TempDir board;
  WriteLargeBoard(board, kUsers, mode);
  const BoardFiles before = Snapshot(board);
  const long oldUsers = static_cast<long>(before.at("USERLOG.BBS").size());
  const long oldPointers = static_cast<long>(before.at("USERLOG.PTR").size());
  const BoardFiles complete = CompleteRun(board);
  const long newUsers = static_cast<long>(complete.at("USERLOG.BBS").size());

  struct Stretch {
    const char* name;
    bool beforeFirstAppend;
    std::function<bool(const TempDir&)> reached;
  };
  const auto size = [](const TempDir& d, const char* name) {
    return FileBytes(d.File(name));
  };
  const auto pointersFresh = [&](const TempDir& d) {
    return size(d, "USERLOG.PTR") == 128 &&
           d.Read("USERLOG.PTR") == complete.at("USERLOG.PTR");
  };
  const Stretch stretches[] = {
      {"copying USERLOG.BBS", false,
       [&](const TempDir& d) {
         const long n = size(d, "ULOGBBS.BAK");
         return n > 0 && n < oldUsers;
       }},
      {"backups whole, the table being checked", true,
       [&](const TempDir& d) {
         return size(d, "ULOGPTR.BAK") == oldPointers &&
                size(d, "ULOGPTR.NEW") < 0 && !pointersFresh(d);
       }},
      {"fresh pointer file being made", true,
       [&](const TempDir& d) { return size(d, "ULOGPTR.NEW") >= 0; }},
      {"fresh pointer file in place, fresh user file being made", true,
       [&](const TempDir& d) {
         return pointersFresh(d) && size(d, "USERLOG.BBS") == oldUsers;
       }},
      {"fresh user file in place, nothing appended", true,
       [&](const TempDir& d) { return size(d, "USERLOG.BBS") == 512; }},
      {"a third appended", false,
       [&](const TempDir& d) {
         const long n = size(d, "USERLOG.BBS");
         return n > 512 && n < oldUsers && n >= newUsers / 3;
       }},
      {"two thirds appended", false,
       [&](const TempDir& d) {
         const long n = size(d, "USERLOG.BBS");
         return n < oldUsers && n >= 2 * newUsers / 3;
       }},
  };
  constexpr int kTries = 20;
  for (const Stretch& stretch : stretches) {
    SCOPED_TRACE(stretch.name);
    bool hit = false;
    for (int t = 0; t < kTries && !hit; ++t) {
      TempDir run;
      CopyBoard(board, run);
      const pid_t pid = StartQueldran(run.path());
      int ended = 0;
      hit = StopWhen(pid, [&] { return stretch.reached(run); }, &ended);
      if (hit) {
        kill(pid, SIGKILL);
        ended = WaitForChild(pid);
        ASSERT_TRUE(WIFSIGNALED(ended));
      } else {
        ASSERT_TRUE(WIFEXITED(ended) && WEXITSTATUS(ended) == 0);
      }
      ExpectBoardSound(mode, before, complete, Snapshot(run));
      if (HasFailure()) return;
    }
    if (stretch.beforeFirstAppend) {
      EXPECT_TRUE(hit) << "no kill landed there in " << kTries << " runs";
    } else if (!hit) {
      // The appends may be too quick to catch on a fast machine; the runs
      // still checked the finished board, and the log says what was missed.
      std::cout << "[   NOTE   ] no kill landed in \"" << stretch.name
                << "\" in " << kTries << " runs\n";
    }
  }
}

}  // namespace
}  // namespace queldran::testing
