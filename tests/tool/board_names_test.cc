// The tool on boards whose names would reach other files: preview tells
// the configuration error queldran would stop at, and restore neither
// writes through a link planted under its scratch names nor works on a
// host file that is a link.
#include <filesystem>

#include "e2e/e2e_board.h"
#include "support/temp_dir.h"

namespace queldran::testing {
namespace {

namespace fs = std::filesystem;

class ToolBoardNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Write("USERLOG.BBS", HostRecord("SYSOP", 1) + HostRecord("A", 2));
    dir.Write("USERLOG.PTR", std::string(128, '\x07'));
    WriteDbfFile(dir.File("USERLOG.DBF"),
                 {TableRecord("", ""), TableRecord("A", "B")});
  }

  int Run(const char* program, const std::string& args = "") {
    output.clear();
    return RunIn(dir.path(),
                 std::string("'") + program + "' " + args + " </dev/null",
                 &output);
  }
  int Tool(const std::string& args) { return Run(QUELDRAN_TOOL_BINARY, args); }

  // An overwrite run that changed both host files, with its backups.
  void AfterAnOverwriteRun() {
    dir.Write("QUELDRAN.CFG", "MODE=OVERWRITE\r\n");
    ASSERT_EQ(Run(QUELDRAN_BINARY), 0) << output;
    ASSERT_NE(dir.Read("USERLOG.PTR"), dir.Read("ULOGPTR.BAK"));
  }

  TempDir dir;
  std::string output;
};

TEST_F(ToolBoardNamesTest, PreviewTellsTheConfigurationErrorQueldranStopsAt) {
  // Preview holds the board's lock, which leaves its file behind.
  dir.Write("QUELDRAN.LCK", "");
  for (const RefusedConfig& c : RefusedConfigs()) {
    dir.Write("QUELDRAN.CFG", c.config);
    const std::vector<std::string> before = dir.List();
    const std::string users = dir.Read("USERLOG.BBS");
    EXPECT_EQ(Tool("preview"), 0) << output;
    EXPECT_NE(output.find("<< ERROR >> Config file error at " + c.error),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("--- queldran would end with exit code 3 (an error "
                          "in the configuration file)"),
              std::string::npos)
        << output;
    EXPECT_EQ(dir.List(), before);
    EXPECT_EQ(dir.Read("USERLOG.BBS"), users);
    // queldran itself agrees.
    EXPECT_EQ(Run(QUELDRAN_BINARY), 3) << output;
    EXPECT_NE(output.find("Config file error at " + c.error), std::string::npos);
  }
}

// A link planted under a name restore writes is unlinked, never written
// through; the restore is whole.
TEST_F(ToolBoardNamesTest, RestoreNeverWritesThroughAPlantedLink) {
  for (const char* scratch : {"ULOGBBS.RST", "ULOGPTR.RST",
                              "USERLOG.BBS.before-restore"}) {
    SCOPED_TRACE(scratch);
    SetUp();
    for (const char* stale : {"ULOGBBS.RST", "ULOGPTR.RST",
                              "USERLOG.BBS.before-restore",
                              "USERLOG.PTR.before-restore"}) {
      fs::remove(dir.File(stale));
    }
    AfterAnOverwriteRun();
    TempDir elsewhere;
    elsewhere.Write("PRECIOUS", "not the board's");
    fs::create_symlink(elsewhere.File("PRECIOUS"), dir.File(scratch));
    const std::string freshUsers = dir.Read("USERLOG.BBS");
    ASSERT_EQ(Tool("restore"), 0) << output;
    EXPECT_EQ(elsewhere.Read("PRECIOUS"), "not the board's");
    EXPECT_EQ(dir.Read("USERLOG.BBS"), dir.Read("ULOGBBS.BAK"));
    EXPECT_EQ(dir.Read("USERLOG.PTR"), dir.Read("ULOGPTR.BAK"));
    EXPECT_EQ(dir.Read("USERLOG.BBS.before-restore"), freshUsers);
    EXPECT_FALSE(fs::is_symlink(dir.File(scratch)));
  }
}

// A host file that is a link is refused: nothing changes, the link and
// its target included.
TEST_F(ToolBoardNamesTest, RestoreRefusesALinkedHostFile) {
  for (const char* host : {"USERLOG.BBS", "USERLOG.PTR"}) {
    SCOPED_TRACE(host);
    SetUp();
    AfterAnOverwriteRun();
    TempDir elsewhere;
    fs::rename(dir.File(host), elsewhere.File(host));
    fs::create_symlink(elsewhere.File(host), dir.File(host));
    const std::vector<std::string> before = dir.List();
    const std::string target = elsewhere.Read(host);
    const std::string users = dir.Read("USERLOG.BBS");
    EXPECT_EQ(Tool("restore --force"), 1) << output;
    EXPECT_NE(output.find(std::string(host) +
                          " is a symbolic link: restore works only on the file "
                          "itself, so point TBBS_PATH at the folder that "
                          "holds it (nothing was changed)"),
              std::string::npos)
        << output;
    EXPECT_EQ(dir.List(), before);
    EXPECT_TRUE(fs::is_symlink(dir.File(host)));
    EXPECT_EQ(elsewhere.Read(host), target);
    EXPECT_EQ(dir.Read("USERLOG.BBS"), users);
    fs::remove(dir.File(host));
  }
}

}  // namespace
}  // namespace queldran::testing
