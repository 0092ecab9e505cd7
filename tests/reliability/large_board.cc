/*
 * Prepares boards, runs the queldran binary on them as a child process and judges the files that a
 * killed or finished run leaves. A test writes one board, takes a snapshot of it and gets the
 * complete result from a run on a copy; each interrupted run then works on a copy of its own. The
 * child is reaped exactly once, by WaitForChild, ChildEnded or StopWhen, and its files are
 * compared only after that. ExpectBoardSound needs both the old and the complete snapshot, since a
 * run cut short may leave either state or, outside overwrite mode, records of both.
 */
#include "large_board.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "e2e/e2e_board.h"

namespace queldran::testing {

namespace {

std::string UserName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "USER %05d OF THE BOARD", i);
  return name;
}

}  // namespace

void WriteLargeBoard(const TempDir& dir, int users, const ModeCase& mode) {
  std::string bbs = HostRecord("SYSOP", 1);
  for (int i = 1; i < users; ++i) {
    // The number cycles through 1 to 250 and is never 0: user 249 gets 250, user 250 gets 1 again.
    bbs += HostRecord(UserName(i), static_cast<char>(1 + i % 250));
  }
  dir.Write("USERLOG.BBS", bbs);
  dir.Write("USERLOG.PTR", std::string(128, '\x07'));
  dir.Write("QUELDRAN.CFG", mode.config);
  std::vector<DbfRecordBuilder> table{TableRecord("", "")};
  for (int i = 1; i < users; ++i) {
    char added[32];
    std::snprintf(added, sizeof added, "NEW CALLER %05d", i);
    // Even numbers reuse the exact UserName written to USERLOG.BBS above, odd ones bring a name
    // not on the board. With 4000 users that is 1999 updates and 2000 additions.
    table.push_back(i % 2 == 0 ? TableRecord(UserName(i), "renamed " +
                                             std::to_string(i), "99")
                               : TableRecord("", added, "1"));
  }
  WriteDbfFile(dir.File("USERLOG.DBF"), table);
}

void CopyBoard(const TempDir& from, const TempDir& to) {
  for (const std::string& name : from.List()) {
    std::filesystem::copy_file(
        from.File(name), to.File(name),
        std::filesystem::copy_options::overwrite_existing);
  }
}

BoardFiles CompleteRun(const TempDir& board) {
  TempDir full;
  CopyBoard(board, full);
  const int status = WaitForChild(StartQueldran(full.path()));
  // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function with a
  // result.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the complete run failed";
  return Snapshot(full);
}

pid_t StartQueldran(const std::string& dir) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // The child: only async-signal-safe calls until exec.
  const int null = open("/dev/null", O_RDWR);
  if (null < 0 || chdir(dir.c_str()) != 0) _exit(127);
  dup2(null, STDIN_FILENO);
  dup2(null, STDOUT_FILENO);
  dup2(null, STDERR_FILENO);
  execl(QUELDRAN_BINARY, QUELDRAN_BINARY, static_cast<char*>(nullptr));
  // Reached only when execl fails. _exit skips the exit handlers and the stdio buffers inherited
  // from the test process, and 127 shows up as a failed run.
  _exit(127);
}

int WaitForChild(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

bool ChildEnded(pid_t pid, int* status) {
  // With WNOHANG, waitpid answers 0 while the child runs. A true result has reaped it, so the pid
  // must not be waited for or killed afterwards.
  return waitpid(pid, status, WNOHANG) == pid;
}

bool StopWhen(pid_t pid, const std::function<bool()>& reached, int* status) {
  for (;;) {
    kill(pid, SIGSTOP);
    int st = 0;
    // kill only sends the signal; this wait makes sure the child stands still before `reached`
    // looks at its files. WUNTRACED reports the stop as well as an end.
    while (waitpid(pid, &st, WUNTRACED) < 0 && errno == EINTR) {
    }
    // The child ended before the stop took hold and is now reaped.
    if (!WIFSTOPPED(st)) {
      *status = st;
      return false;
    }
    if (reached()) return true;
    kill(pid, SIGCONT);
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  }
}

long FileBytes(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

void ExpectBoardSound(const ModeCase& mode, const BoardFiles& before,
                      const BoardFiles& complete, const BoardFiles& now) {
  const std::string& oldUsers = before.at("USERLOG.BBS");
  const std::string& oldPointers = before.at("USERLOG.PTR");
  const std::string* users = Find(now, "USERLOG.BBS");
  const std::string* pointers = Find(now, "USERLOG.PTR");
  const std::string* userBackup = Find(now, "ULOGBBS.BAK");
  const std::string* pointerBackup = Find(now, "ULOGPTR.BAK");

  // A shorter backup may be one the kill cut off, so it is not compared here; the check further
  // down rejects it once a host file has changed.
  if (userBackup != nullptr && userBackup->size() == oldUsers.size()) {
    EXPECT_TRUE(*userBackup == oldUsers) << "ULOGBBS.BAK is no copy";
  }
  if (pointerBackup != nullptr && pointerBackup->size() == oldPointers.size()) {
    EXPECT_TRUE(*pointerBackup == oldPointers) << "ULOGPTR.BAK is no copy";
  }
  const std::string& newUsers = complete.at("USERLOG.BBS");
  const std::string& newPointers = complete.at("USERLOG.PTR");
  // Neither host file is ever missing, in any mode.
  ASSERT_TRUE(users != nullptr) << "USERLOG.BBS is gone";
  ASSERT_TRUE(pointers != nullptr) << "USERLOG.PTR is gone";
  // A changed file in overwrite mode is compared against an empty old file, so a leftover old
  // record fails. Other modes change the file in place, where old and new records may stand side
  // by side.
  if (mode.overwrite && *users != oldUsers) {
    EXPECT_TRUE(RecordsOldOrNew(*users, "", newUsers));
  } else {
    EXPECT_TRUE(RecordsOldOrNew(*users, oldUsers, newUsers));
  }
  const bool pointersChanged = *pointers != oldPointers;
  if (pointersChanged) {
    EXPECT_TRUE(mode.overwrite && *pointers == newPointers)
        << "USERLOG.PTR is neither the old nor the fresh file";
  }
  if (*users != oldUsers || pointersChanged) {
    EXPECT_TRUE(userBackup != nullptr && *userBackup == oldUsers)
        << "a host file changed before ULOGBBS.BAK was whole";
    EXPECT_TRUE(pointerBackup != nullptr && *pointerBackup == oldPointers)
        << "a host file changed before ULOGPTR.BAK was whole";
  }
  // The fresh pointer file comes first: fresh users never stand behind
  // the old pointers.
  if (mode.overwrite && *users != oldUsers) {
    EXPECT_TRUE(pointersChanged) << "fresh USERLOG.BBS with old USERLOG.PTR";
  }
  if (!mode.overwrite) {
    EXPECT_TRUE(pointers != nullptr && *pointers == oldPointers);
  }
  for (const char* name : {"USERLOG.DBF", "QUELDRAN.CFG"}) {
    const std::string* bytes = Find(now, name);
    EXPECT_TRUE(bytes != nullptr && *bytes == before.at(name)) << name;
  }
  // Only a file being made when the kill came stays under its own name.
  for (const auto& [name, bytes] : now) {
    if (name == "ULOGBBS.NEW" || name == "ULOGPTR.NEW") {
      EXPECT_TRUE(mode.overwrite) << name;
    } else if (name == "QUELDRAN.LCK") {
      // The board's lock: made empty where it was missing, never written.
      EXPECT_EQ(bytes, before.count(name) == 1 ? before.at(name) : "") << name;
    } else if (name != "ERROR.LOG" && name != "ULOGBBS.BAK" &&
               name != "ULOGPTR.BAK") {
      EXPECT_TRUE(before.count(name) == 1) << name << " appeared";
    }
  }
}

}  // namespace queldran::testing
