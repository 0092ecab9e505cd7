#include "large_board.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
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
    bbs += HostRecord(UserName(i), static_cast<char>(1 + i % 250));
  }
  dir.Write("USERLOG.BBS", bbs);
  dir.Write("USERLOG.PTR", std::string(128, '\x07'));
  dir.Write("QUELDRAN.CFG", mode.config);
  std::vector<DbfRecordBuilder> table{TableRecord("", "")};
  for (int i = 1; i < users; ++i) {
    char added[32];
    std::snprintf(added, sizeof added, "NEW CALLER %05d", i);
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
  _exit(127);
}

int WaitForChild(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

bool ChildEnded(pid_t pid, int* status) {
  return waitpid(pid, status, WNOHANG) == pid;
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

  if (userBackup != nullptr && userBackup->size() == oldUsers.size()) {
    EXPECT_TRUE(*userBackup == oldUsers) << "ULOGBBS.BAK is no copy";
  }
  if (pointerBackup != nullptr && pointerBackup->size() == oldPointers.size()) {
    EXPECT_TRUE(*pointerBackup == oldPointers) << "ULOGPTR.BAK is no copy";
  }
  const std::string& newUsers = complete.at("USERLOG.BBS");
  if (users == nullptr) {
    EXPECT_TRUE(mode.overwrite) << "USERLOG.BBS is gone";
  } else if (mode.overwrite && *users != oldUsers) {
    EXPECT_TRUE(RecordsOldOrNew(*users, "", newUsers));
  } else {
    EXPECT_TRUE(RecordsOldOrNew(*users, oldUsers, newUsers));
  }
  if (users == nullptr || *users != oldUsers) {
    EXPECT_TRUE(userBackup != nullptr && *userBackup == oldUsers)
        << "USERLOG.BBS changed before its backup was whole";
    // Overwrite mode moves the pointer file after the user file.
    const bool pointersKept =
        (pointerBackup != nullptr && *pointerBackup == oldPointers) ||
        (mode.overwrite && pointers != nullptr && *pointers == oldPointers);
    EXPECT_TRUE(pointersKept)
        << "USERLOG.BBS changed before the pointer file was saved";
  }
  if (!mode.overwrite) {
    EXPECT_TRUE(pointers != nullptr && *pointers == oldPointers);
  }
  for (const char* name : {"USERLOG.DBF", "QUELDRAN.CFG"}) {
    const std::string* bytes = Find(now, name);
    EXPECT_TRUE(bytes != nullptr && *bytes == before.at(name)) << name;
  }
}

}  // namespace queldran::testing
