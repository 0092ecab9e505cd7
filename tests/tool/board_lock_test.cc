// restore and preview take the board's lock, the one queldran holds while
// it runs, before they read a file of the board, and hold it to their end:
// while another program holds it they are refused and change nothing.
#include <map>
#include <string>

#include "e2e/e2e_board.h"
#include "support/lock_holder.h"
#include "tool_fixture.h"

namespace queldran::testing {
namespace {

class BoardLockTest : public ToolTest {
 protected:
  // A board after a run, with its backups and its log.
  void SetUp() override {
    dir.Write("QUELDRAN.CFG", "MODE=UPDATE\r\nMODE=APPEND\r\n");
    dir.Write("USERLOG.BBS", HostRecord("SYSOP", 1) + HostRecord("ALICE", 2));
    dir.Write("USERLOG.PTR", std::string(128, '\x05'));
    WriteDbfFile(dir.File("USERLOG.DBF"),
                 {TableRecord("", ""), TableRecord("ALICE", "ALICIA"),
                  TableRecord("", "NEW")});
    ASSERT_EQ(Import(), 0);
  }
  // The run's clock is not the file system's: restore is told to go on.
  static std::vector<std::string> Args(const std::string& command) {
    if (command == "restore") return {command, "--force"};
    return {command};
  }
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const std::string& name : dir.List()) {
      if (!name.starts_with(".")) files[name] = dir.Read(name);
    }
    return files;
  }
};

TEST_F(BoardLockTest, WhileAnotherHoldsTheBoardRestoreAndPreviewAreRefused) {
  for (const char* command : {"restore", "preview"}) {
    SCOPED_TRACE(command);
    const std::string line = std::string("'") + QUELDRAN_TOOL_BINARY + "' " +
                             command + (command[0] == 'r' ? " --force" : "");
    LockHolder holder;
    ASSERT_EQ(holder.Start(dir.path(), "QUELDRAN.LCK"), 0);
    const auto before = Files();
    std::string output;
    EXPECT_EQ(RunIn(dir.path(), line, &output), 1);
    EXPECT_EQ(output, std::string("queldran-tool ") + command +
                          ": the board is in use: another run holds "
                          "QUELDRAN.LCK (process " +
                          std::to_string(holder.pid()) +
                          "); nothing was changed\n");
    EXPECT_EQ(Files(), before) << "a file was touched";
    // A killed holder leaves nothing in the way.
    holder.Kill();
    EXPECT_EQ(RunIn(dir.path(), line, &output), 0) << output;
  }
}

// Before the lock only the configuration is read (its checks look names
// up, to tell whether the log is one of the board's files, which reads
// and changes nothing); after the lock is let go, nothing of the board is
// touched.
TEST_F(BoardLockTest, TheLockIsTakenFirstAndLetGoLast) {
  for (const char* command : {"restore", "preview"}) {
    SCOPED_TRACE(command);
    TestEnv board(dir.path());
    const ToolResult r = RunToolWith(board, Args(command));
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<FileCall>& calls = board.Calls();
    size_t first = 0;
    while (first < calls.size() &&
           (calls[first].name == "QUELDRAN.CFG" ||
            calls[first].op == FileOp::kFindFirst ||
            calls[first].op == FileOp::kSameFile)) {
      ++first;
    }
    ASSERT_LT(first, calls.size());
    EXPECT_EQ(calls[first].op, FileOp::kLock);
    EXPECT_EQ(calls[first].name, "QUELDRAN.LCK");
    EXPECT_EQ(calls.back().op, FileOp::kClose);
    EXPECT_EQ(calls.back().name, "QUELDRAN.LCK");
  }
}

TEST_F(BoardLockTest, ALockThatCannotBeTakenStopsTheCommandUnlessNoDirectoryIsThere) {
  struct Case {
    uint8_t ioError;
    int code;
    std::string err;
  };
  const Case cases[] = {
      {5, 1, ": cannot lock the board: QUELDRAN.LCK: access denied "
             "(read-only file or disk, or no permission) (nothing was "
             "changed)\n"},
      {162, 1, ": cannot lock the board: QUELDRAN.LCK: I/O error 162 (a "
               "device or file system failure) (nothing was changed)\n"},
      {3, 0, ""},  // no board directory: nothing to lock
  };
  for (const char* command : {"restore", "preview"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(command) + " " + std::to_string(c.ioError));
      const auto before = Files();
      TestEnv board(dir.path());
      board.FailWhen([&c](const FileCall& call) -> uint8_t {
        return call.op == FileOp::kLock ? c.ioError : 0;
      });
      const ToolResult r = RunToolWith(board, Args(command));
      EXPECT_EQ(r.code, c.code) << r.err;
      if (c.code != 0) {
        EXPECT_EQ(r.err, std::string("queldran-tool ") + command + c.err);
        EXPECT_EQ(Files(), before);
      }
    }
  }
}

}  // namespace
}  // namespace queldran::testing
