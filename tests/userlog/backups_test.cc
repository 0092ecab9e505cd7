/*
 * Tests the steps that protect a board's user and pointer files around a run: checking that the
 * files are there, copying them to .BAK files, and in overwrite mode putting fresh ones in their
 * places. Backup has to come before StartFresh, because afterwards only the copies hold the old
 * contents. Faults are injected through the test environment's call hook, and a step that ends the
 * run is caught by ExitOf, which answers its exit code. The recorded file calls show the order in
 * which the disk was changed.
 */
#include "userlog/backups.h"

#include "board_fixture.h"
#include "userlog/userlog_file.h"

namespace queldran::testing {
namespace {

// The steps as the run takes them, with the parts of `s`.
void Check(RunState& s) { CheckHostFiles(s.env, s.settings); }
void Backup(RunState& s) { BackupHostFiles(s.Con(), s.settings.tbbsPath); }
// Record 0 of the old user file becomes the whole of the new one, so USERLOG.BBS must still hold
// at least one record here.
void StartFresh(RunState& s) {
  StartFreshUserlog(s.UserFile(), s.settings.tbbsPath, s.userlogRecord,
                    s.scratchFilesStanding);
}

class BackupsTest : public BoardTest {
 protected:
  // Two user records, 1024 bytes, so that a fresh file of the SYSOP record alone (512 bytes) can
  // be told from the old one.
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
    // A directory of its own for each case, since a file left by the case before would hide the
    // one that is missing.
    TempDir d;
    TestEnv e(d.path());
    auto state = std::make_unique<RunState>(e);
    for (const auto& name : c.present) d.Write(name, "x");
    EXPECT_EQ(ExitOf(*state, [&] { Check(*state); }), 1);
    EXPECT_NE(e.Stderr().find(std::string("<< ERROR >> ") + c.message),
              std::string::npos)
        << e.Stderr();
    // The same number of files as before: the failed check has neither added nor removed one.
    EXPECT_EQ(d.List().size(), c.present.size());
  }
}

TEST_F(BackupsTest, CopyModesSaveBothFilesAndDropTheOldOnes) {
  Board();
  // A backup from an earlier run must be replaced, not kept or taken as an error.
  dir.Write("ULOGBBS.BAK", "stale");
  dir.Write("USERLOG.INX", "index");
  SetMode(true, true);
  Backup(*rs);
  EXPECT_EQ(dir.Read("ULOGBBS.BAK"), dir.Read("USERLOG.BBS"));
  EXPECT_EQ(dir.Read("ULOGPTR.BAK"), "old pointers");
  EXPECT_EQ(dir.Read("USERLOG.PTR"), "old pointers");
  EXPECT_FALSE(dir.Exists("USERLOG.INX"));
  FlushScreen(rs->Con());
  EXPECT_NE(env.Stderr().find("backing up userlog files..."),
            std::string::npos);
}

TEST_F(BackupsTest, AFailedCopyStopsTheRun) {
  Board();
  SetMode(true, false);
  // The copy of USERLOG.PTR cannot create its target.
  env.FailWhen([](const FileCall& call) -> uint8_t {
    // A result other than 0 is the error the call fails with; 0 lets it through. Searching within
    // the name matches it with or without a directory in front.
    return call.op == FileOp::kCreateNew &&
                   call.name.find("ULOGPTR.BAK") != std::string::npos
               ? 5
               : 0;
  });
  EXPECT_EQ(ExitOf([&] { Backup(*rs); }), 4);
  EXPECT_NE(
      env.Stderr().find("<< ERROR >> A problem occurred when copying USERLOG.PTR"),
      std::string::npos);
  EXPECT_EQ(dir.Read("USERLOG.PTR"), "old pointers");
}

TEST_F(BackupsTest, OverwriteModeCopiesTheFilesAndStartsAfreshInTheirPlaces) {
  Board();
  SetMode(false, false, true);
  const std::string oldBbs = dir.Read("USERLOG.BBS");
  const std::string oldPtr = dir.Read("USERLOG.PTR");
  std::string ptr(128, '\0');
  // The fresh pointer file is 128 bytes, all zero but for bytes 8 and 9.
  ptr[8] = ptr[9] = 2;
  for (int run = 0; run < 2; ++run) {  // the second run replaces the backups
    const std::string bbsBefore = dir.Read("USERLOG.BBS");
    const std::string ptrBefore = dir.Read("USERLOG.PTR");
    Backup(*rs);
    // Until the table has passed its checks the board keeps its files.
    EXPECT_EQ(dir.Read("USERLOG.BBS"), bbsBefore);
    EXPECT_EQ(dir.Read("USERLOG.PTR"), ptrBefore);
    EXPECT_EQ(dir.Read("ULOGBBS.BAK"), bbsBefore);
    EXPECT_EQ(dir.Read("ULOGPTR.BAK"), ptrBefore);
    StartFresh(*rs);
    EXPECT_EQ(dir.Read("USERLOG.PTR"), ptr);
    EXPECT_EQ(dir.Read("USERLOG.BBS"), NamedRecord("SYSOP"));
    EXPECT_EQ(rs->userlogFile, kNoFile);
    EXPECT_FALSE(dir.Exists("ULOGBBS.NEW"));
    EXPECT_FALSE(dir.Exists("ULOGPTR.NEW"));
    // StartFresh must leave the backups alone: after the first run they still hold the two-record
    // user file and the old pointers.
    if (run == 0) {
      EXPECT_EQ(dir.Read("ULOGBBS.BAK"), oldBbs);
      EXPECT_EQ(dir.Read("ULOGPTR.BAK"), oldPtr);
    }
  }
  // The second run backed up what the first had made, so the original users are now in neither
  // file.
  EXPECT_EQ(dir.Read("ULOGBBS.BAK"), NamedRecord("SYSOP"));
  // Each fresh file is whole and on the disk before it takes the old one's
  // place, and its new directory entry is synced after.
  const auto& calls = env.Calls();
  for (const auto& [scratch, host] :
       {std::pair<std::string, std::string>{"ULOGPTR.NEW", "USERLOG.PTR"},
        {"ULOGBBS.NEW", "USERLOG.BBS"}}) {
    // The number of calls stands for "not found", and a position is set only while it still has
    // that value, so the first match counts.
    size_t sync = calls.size(), replace = calls.size(), dirSync = calls.size();
    for (size_t i = 0; i < calls.size(); ++i) {
      // The first run's calls.
      if (calls[i].op == FileOp::kSync && calls[i].name == scratch &&
          sync == calls.size()) {
        sync = i;
      }
      if (calls[i].op == FileOp::kReplace && calls[i].name == host &&
          replace == calls.size()) {
        replace = i;
      }
      // While no replace has been found, i can't exceed it, so a directory sync that comes earlier
      // is passed over.
      if (calls[i].op == FileOp::kSyncDir && calls[i].name == host &&
          i > replace && dirSync == calls.size()) {
        dirSync = i;
      }
    }
    EXPECT_LT(sync, replace) << scratch;
    EXPECT_LT(replace, dirSync) << host;
    // Catches a missing directory sync, which the comparison before it would let pass: with
    // replace at 20 of 50 calls, 20 < 50 holds, but 50 < 50 does not.
    EXPECT_LT(dirSync, calls.size()) << host;
  }
}

TEST_F(BackupsTest, AFreshFileThatCannotBeMadeLeavesTheOldInPlace) {
  struct Case {
    FileOp op;
    const char* name;
    int exitCode;
  };
  const Case cases[] = {
      {FileOp::kErase, "ULOGPTR.NEW", 4},  {FileOp::kCreateNew, "ULOGPTR.NEW", 4},
      {FileOp::kWrite, "ULOGPTR.NEW", 5},  {FileOp::kErase, "ULOGBBS.NEW", 4},
      {FileOp::kCreateNew, "ULOGBBS.NEW", 4}, {FileOp::kWrite, "ULOGBBS.NEW", 4},
      {FileOp::kSync, "ULOGBBS.NEW", 4},   {FileOp::kReplace, "USERLOG.PTR", 4},
      {FileOp::kReplace, "USERLOG.BBS", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(FileOpName(c.op)) + " " + c.name);
    TempDir d;
    TestEnv e(d.path());
    auto state = std::make_unique<RunState>(e);
    state->settings.modeOverwrite = true;
    d.Write("USERLOG.BBS", NamedRecord("SYSOP") + NamedRecord("OLD"));
    d.Write("USERLOG.PTR", "old pointers");
    // Backed up before the fault is set, so that the fault can only strike StartFresh.
    Backup(*state);
    e.FailWhen([&c](const FileCall& call) -> uint8_t {
      return call.op == c.op && call.name == c.name ? 5 : 0;
    });
    EXPECT_EQ(ExitOf(*state, [&] { StartFresh(*state); }), c.exitCode);
    // Both fresh files are made before the pointer file takes its place.
    const std::string name = c.name;
    // Only a failed replace of USERLOG.BBS comes after the pointer file has been replaced; the
    // board is then left with new pointers beside its old user file, and hostFilesChanged must say
    // so.
    const bool pointersMade = name == "USERLOG.BBS";
    EXPECT_EQ(d.Read("USERLOG.BBS"), NamedRecord("SYSOP") + NamedRecord("OLD"));
    if (!pointersMade) {
      EXPECT_EQ(d.Read("USERLOG.PTR"), "old pointers");
    } else {
      EXPECT_EQ(d.Read("USERLOG.PTR").size(), 128u);
    }
    EXPECT_FALSE(d.Exists("ULOGBBS.NEW"));
    EXPECT_FALSE(d.Exists("ULOGPTR.NEW"));
    EXPECT_EQ(state->hostFilesChanged, pointersMade);
  }
}

// An empty file can be copied, so Backup returns normally; the run ends when StartFresh looks for
// record 0.
TEST_F(BackupsTest, OverwriteOfAnEmptyUserFileEndsAtRecordZero) {
  dir.Write("USERLOG.BBS", "");
  dir.Write("USERLOG.PTR", "p");
  SetMode(false, false, true);
  Backup(*rs);
  EXPECT_EQ(ExitOf([&] { StartFresh(*rs); }), 4);
  EXPECT_NE(env.Stderr().find("Tried to read beyond eof: USERLOG.BBS 3"),
            std::string::npos);
}

TEST_F(BackupsTest, DeleteIfExistsUsesTheWholeName) {
  // The directory part is 35 characters and the whole name 46. A name cut off after 39 would end
  // in "ULOG" and delete the neighbour instead, which is why that file is there.
  const std::string deep = "a-rather-long-board-directory-name/";
  dir.Write(deep + "ULOGBBS.BAK", "x");
  dir.Write("a-rather-long-board-directory-name/ULOG", "keep");
  DeleteIfExists(rs->env, deep + "ULOGBBS.BAK");
  EXPECT_FALSE(dir.Exists(deep + "ULOGBBS.BAK"));
  EXPECT_TRUE(dir.Exists(deep + "ULOG"));
  DeleteIfExists(rs->env, "NOT-THERE.BAK");  // silent
}

}  // namespace
}  // namespace queldran::testing
