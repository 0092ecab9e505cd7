// One board, one run at a time: a run started while another program holds
// the board's lock (QUELDRAN.LCK) is refused at once and changes nothing,
// not even the log; a lock whose holder was killed blocks nothing.
#include <map>
#include <string>

#include "e2e/e2e_board.h"
#include "support/lock_holder.h"

namespace queldran::testing {
namespace {

constexpr char kOldLog[] = "an earlier run\r\n";

class OneWriterTest : public E2eTest {
 protected:
  // The host files in `host` ("" or "HOST/"), the table and the log beside
  // the configuration.
  static void Board(const TempDir& dir, const std::string& host,
                    const std::string& tbbsPath) {
    dir.Write("QUELDRAN.CFG",
              "MODE=UPDATE\r\nMODE=APPEND\r\nTBBS_PATH=" + tbbsPath + "\r\n");
    dir.Write(host + "USERLOG.BBS",
              HostRecord("SYSOP", 1) + HostRecord("ALICE", 2));
    dir.Write(host + "USERLOG.PTR", "ptr");
    dir.Write("ERROR.LOG", kOldLog);
    WriteDbfFile(dir.File("USERLOG.DBF"),
                 {TableRecord("", ""), TableRecord("ALICE", "ALICIA"),
                  TableRecord("", "NEW")});
  }
  static std::map<std::string, std::string> Files(const TempDir& dir,
                                                  const std::string& host) {
    std::map<std::string, std::string> files;
    for (const char* name :
         {"QUELDRAN.CFG", "USERLOG.DBF", "ERROR.LOG"}) {
      files[name] = dir.Read(name);
    }
    for (const std::string& name : TempDir::ListOf(dir.File(host))) {
      if (name != ".stdin") files[host + name] = dir.Read(host + name);
    }
    return files;
  }
};

TEST_F(OneWriterTest, ARunWhileAnotherHoldsTheBoardIsRefusedAndChangesNothing) {
  struct Case {
    std::string host, tbbsPath;
    std::string shown;  // the lock's name as the run reads TBBS_PATH
  };
  const Case cases[] = {{"", "", ""},
                        {"HOST/", "HOST\\", "HOST\\"},
                        {"HOST/", "host/", "HOST/"}};
  for (const Case& c : cases) {
    SCOPED_TRACE("TBBS_PATH=" + c.tbbsPath);
    TempDir board;
    Board(board, c.host, c.tbbsPath);
    LockHolder holder;
    ASSERT_EQ(holder.Start(board.path(), c.tbbsPath + "QUELDRAN.LCK"), 0);
    const auto before = Files(board, c.host);
    EXPECT_EQ(RunAt(board), 4) << output;
    EXPECT_EQ(output, "<< ERROR >> Board in use: QUELDRAN.LCK is locked\n"
                      "Another run holds " + c.shown +
                          "QUELDRAN.LCK (process " +
                          std::to_string(holder.pid()) +
                          "); nothing was changed.\n");
    EXPECT_EQ(Files(board, c.host), before) << "a file was touched";

    // Once the holder is gone, killed or not, the board is free.
    holder.Kill();
    EXPECT_EQ(RunAt(board), 0) << output;
    EXPECT_NE(board.Read(c.host + "USERLOG.BBS"),
              before.at(c.host + "USERLOG.BBS"));
    EXPECT_EQ(board.Read(c.host + "QUELDRAN.LCK"), "");
  }
}

TEST_F(OneWriterTest, OnlyTheLockOfThisBoardHoldsItUp) {
  Board(dir, "HOST/", "HOST\\");
  // The lock of another board (here: the configuration's directory, whose
  // lock a board with an empty TBBS_PATH would take) does not stop it.
  LockHolder other;
  ASSERT_EQ(other.Start(dir.path(), "QUELDRAN.LCK"), 0);
  EXPECT_EQ(Run(), 0) << output;
  EXPECT_TRUE(dir.Exists("HOST/QUELDRAN.LCK"));
}

// No directory: no board to lock, and the run says what it always said.
TEST_F(OneWriterTest, AMissingBoardDirectoryIsAMissingUserFileAsBefore) {
  Board(dir, "", "NOPE\\");
  EXPECT_EQ(Run(), 1) << output;
  EXPECT_NE(output.find("<< ERROR >> Can't find file \"USERLOG.BBS\"\n"
                        "TBBS_PATH=NOPE\\: looked for \"NOPE\\USERLOG.BBS\"\n"),
            std::string::npos)
      << output;
  EXPECT_FALSE(dir.Exists("QUELDRAN.LCK"));
}

}  // namespace
}  // namespace queldran::testing
