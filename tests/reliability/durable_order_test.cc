// The order of a run's syncs: the backups are on the disk, directory
// entries included, before the first byte of USERLOG.BBS changes, and the
// user file is on the disk before the run reports that it ended normally.
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/test_env.h"
#include "small_board.h"

namespace queldran::testing {
namespace {

struct Step {
  FileOp op;
  const char* name;
};

// The syncs that make each mode's backups durable: the copies and their
// directory entries; in overwrite mode also the fresh pointer file, in
// its place, and the fresh user file before it takes the old one's.
std::vector<Step> BackupSyncs(const ModeCase& mode) {
  std::vector<Step> syncs = {
      {FileOp::kSync, "ULOGBBS.BAK"}, {FileOp::kSyncDir, "ULOGBBS.BAK"},
      {FileOp::kSync, "ULOGPTR.BAK"}, {FileOp::kSyncDir, "ULOGPTR.BAK"}};
  if (mode.overwrite) {
    syncs.push_back({FileOp::kSync, "ULOGPTR.NEW"});
    syncs.push_back({FileOp::kSyncDir, "USERLOG.PTR"});
    syncs.push_back({FileOp::kSync, "ULOGBBS.NEW"});
  }
  return syncs;
}

// The file whose bytes or directory entry the call changes ("" for none).
// A replace is recorded under the name it replaces.
std::string Changed(const FileCall& c) {
  switch (c.op) {
    case FileOp::kWrite:
    case FileOp::kCreate:
    case FileOp::kCreateNew:
    case FileOp::kTruncate:
    case FileOp::kReplace: return c.name;
    default: return "";
  }
}

class DurableOrderTest : public ::testing::TestWithParam<ModeCase> {
 protected:
  DurableOrderTest() : env(dir.path()) { WriteSmallBoard(dir, GetParam()); }
  TempDir dir;
  TestEnv env;
};

TEST_P(DurableOrderTest, BackupsAreSyncedBeforeTheUserFileChanges) {
  ASSERT_EQ(RunQueldran(env), 0) << env.Stderr();
  const std::vector<FileCall>& calls = env.Calls();
  size_t firstChange = 0;
  while (firstChange < calls.size() &&
         Changed(calls[firstChange]) != "USERLOG.BBS") {
    ++firstChange;
  }
  ASSERT_LT(firstChange, calls.size());
  for (const Step& sync : BackupSyncs(GetParam())) {
    // The sync must follow the last change of its file.
    bool synced = false;
    for (size_t i = 0; i < firstChange; ++i) {
      if (Changed(calls[i]) == sync.name) synced = false;
      if (calls[i].op == sync.op && calls[i].name == sync.name) synced = true;
    }
    EXPECT_TRUE(synced) << FileOpName(sync.op) << " " << sync.name
                        << " missing before call " << firstChange + 1 << " ("
                        << FileOpName(calls[firstChange].op)
                        << " USERLOG.BBS)";
  }
}

TEST_P(DurableOrderTest, TheUserFileIsSyncedAfterItsLastWrite) {
  ASSERT_EQ(RunQueldran(env), 0) << env.Stderr();
  const std::vector<FileCall>& calls = env.Calls();
  size_t lastWrite = 0, lastSync = 0;
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].name != "USERLOG.BBS") continue;
    if (calls[i].op == FileOp::kWrite) lastWrite = i;
    if (calls[i].op == FileOp::kSync) lastSync = i;
  }
  EXPECT_GT(lastSync, lastWrite);
}

// A run whose last sync of the user file fails has not ended normally, and
// nothing it wrote says so.
TEST_P(DurableOrderTest, NoNormalEndIsReportedBeforeTheUserFileIsSynced) {
  std::vector<FileCall> clean;
  {
    TempDir d;
    WriteSmallBoard(d, GetParam());
    TestEnv e(d.path());
    ASSERT_EQ(RunQueldran(e), 0);
    clean = e.Calls();
  }
  size_t lastSync = 0;
  for (size_t i = 0; i < clean.size(); ++i) {
    if (clean[i].op == FileOp::kSync && clean[i].name == "USERLOG.BBS") {
      lastSync = i;
    }
  }
  env.FailCall(lastSync + 1, 162);
  EXPECT_EQ(RunQueldran(env), 4);
  const std::string log = dir.Read("ERROR.LOG");
  EXPECT_NE(log.find("program aborted with error:\r\n<< ERROR >> unknown I/O "
                     "error (162) filename: USERLOG.BBS 6\r\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("Totals:"), std::string::npos) << log;
  EXPECT_EQ(log.find("finished normally"), std::string::npos) << log;
  EXPECT_EQ(env.Stderr().find("finished normally"), std::string::npos)
      << env.Stderr();
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DurableOrderTest, ::testing::ValuesIn(kModes),
    [](const ::testing::TestParamInfo<ModeCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace queldran::testing
