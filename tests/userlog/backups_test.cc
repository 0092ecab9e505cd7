#include "userlog/backups.h"

#include "board_fixture.h"
#include "userlog/userlog_file.h"

namespace queldran::testing {
namespace {

class BackupsTest : public BoardTest {
 protected:
  void Board(bool withPtr = true) {
    dir.Write("USERLOG.BBS", UserFile({"SYSOP", "A"}));
    if (withPtr) dir.Write("USERLOG.PTR", "old pointers");
    dir.Write("USERLOG.DBF", "dbf");
  }
};

TEST_F(BackupsTest, MissingFilesAreNamedBeforeAnythingChanges) {
  struct Case {
    std::vector<std::string> present;
    const char* message;
  };
  const Case cases[] = {
      {{"USERLOG.PTR", "USERLOG.DBF"}, "Can't find file \"USERLOG.BBS\""},
      {{"USERLOG.BBS", "USERLOG.DBF"}, "Can't find file \"USERLOG.PTR\""},
      {{"USERLOG.BBS", "USERLOG.PTR"}, "Can't find file \"USERLOG.DBF\""},
  };
  for (const Case& c : cases) {
    TempDir d;
    TestEnv e(d.path());
    auto state = std::make_unique<RunState>(e);
    for (const auto& name : c.present) d.Write(name, "x");
    EXPECT_EQ(ExitOf([&] { CheckHostFiles(*state); }), 1);
    EXPECT_NE(e.Stderr().find(std::string("<< ERROR >> ") + c.message),
              std::string::npos)
        << e.Stderr();
    EXPECT_EQ(d.List().size(), c.present.size());
  }
}

TEST_F(BackupsTest, CopyModesSaveBothFilesAndDropTheOldOnes) {
  Board();
  dir.Write("ULOGBBS.BAK", "stale");
  dir.Write("USERLOG.INX", "index");
  SetMode(true, true);
  BackupHostFiles(*rs);
  EXPECT_EQ(dir.Read("ULOGBBS.BAK"), dir.Read("USERLOG.BBS"));
  EXPECT_EQ(dir.Read("ULOGPTR.BAK"), "old pointers");
  EXPECT_EQ(dir.Read("USERLOG.PTR"), "old pointers");
  EXPECT_FALSE(dir.Exists("USERLOG.INX"));
  FlushScreen(*rs);
  EXPECT_NE(env.Stderr().find("backing up userlog files..."),
            std::string::npos);
}

TEST_F(BackupsTest, AFailedCopyStopsTheRun) {
  Board();
  SetMode(true, false);
  // The copy of USERLOG.PTR cannot create its target.
  env.FailWhen([](const FileCall& call) -> uint8_t {
    return call.op == FileOp::kCreate &&
                   call.name.find("ULOGPTR.BAK") != std::string::npos
               ? 5
               : 0;
  });
  EXPECT_EQ(ExitOf([&] { BackupHostFiles(*rs); }), 4);
  EXPECT_NE(
      env.Stderr().find("<< ERROR >> A problem occurred when copying USERLOG.PTR"),
      std::string::npos);
  EXPECT_EQ(dir.Read("USERLOG.PTR"), "old pointers");
}

TEST_F(BackupsTest, OverwriteModeMovesTheFilesAndStartsAfresh) {
  Board();
  SetMode(false, false, true);
  std::string oldBbs = dir.Read("USERLOG.BBS");
  for (int run = 0; run < 2; ++run) {  // the second run replaces the backups
    BackupHostFiles(*rs);
    std::string ptr(128, '\0');
    ptr[8] = ptr[9] = 2;
    EXPECT_EQ(dir.Read("USERLOG.PTR"), ptr);
    EXPECT_FALSE(dir.Exists("USERLOG.BBS"));
    StartFreshUserlog(*rs);
    EXPECT_EQ(dir.Read("USERLOG.BBS"), NamedRecord("SYSOP"));
    EXPECT_EQ(rs->userlogFile, kNoFile);
    if (run == 0) {
      EXPECT_EQ(dir.Read("ULOGBBS.BAK"), oldBbs);
    }
  }
  EXPECT_EQ(dir.Read("ULOGBBS.BAK"), NamedRecord("SYSOP"));
  // Syncs: the pointer file, the fresh user file, and every directory
  // entry the run made, before the record loop starts.
  int syncs = 0;
  for (const auto& call : env.Calls()) {
    if (call.op == FileOp::kSync || call.op == FileOp::kSyncDir) ++syncs;
  }
  EXPECT_GE(syncs, 2 * 5);
}

TEST_F(BackupsTest, OverwriteOfAnEmptyUserFileEndsAtRecordZero) {
  dir.Write("USERLOG.BBS", "");
  dir.Write("USERLOG.PTR", "p");
  SetMode(false, false, true);
  BackupHostFiles(*rs);
  EXPECT_EQ(ExitOf([&] { StartFreshUserlog(*rs); }), 4);
  EXPECT_NE(env.Stderr().find("Tried to read beyond eof: USERLOG.BBS 3"),
            std::string::npos);
}

TEST_F(BackupsTest, DeleteIfExistsUsesTheWholeName) {
  const std::string deep = "a-rather-long-board-directory-name/";
  dir.Write(deep + "ULOGBBS.BAK", "x");
  dir.Write("a-rather-long-board-directory-name/ULOG", "keep");
  DeleteIfExists(*rs, deep + "ULOGBBS.BAK");
  EXPECT_FALSE(dir.Exists(deep + "ULOGBBS.BAK"));
  EXPECT_TRUE(dir.Exists(deep + "ULOG"));
  DeleteIfExists(*rs, "NOT-THERE.BAK");  // silent
}

}  // namespace
}  // namespace queldran::testing
