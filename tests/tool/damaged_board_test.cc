// The built tool on a board whose user file a power cut damaged after a
// run: dump names the damage and exits 1, restore refuses for the file's
// late change but says it is damaged and where the board is, and with
// --force puts the backups back, saying what it replaced.
#include <filesystem>

#include "e2e/e2e_board.h"
#include "support/temp_dir.h"

namespace queldran::testing {
namespace {

class DamagedBoardTest : public ::testing::Test {
 protected:
  int Run(const char* program, const std::string& args = "") {
    output.clear();
    return RunIn(dir.path(),
                 std::string("'") + program + "' " + args + " </dev/null",
                 &output);
  }

  TempDir dir;
  std::string output;
};

TEST_F(DamagedBoardTest, DumpAndRestoreNameTheDamageAndPointAtTheBackups) {
  const std::string zero(512, '\0');
  const struct {
    const char* what;
    // The user file after the cut, made from the run's whole result.
    std::string (*damage)(const std::string& whole, const std::string& zero);
    const char* found;
  } cases[] = {
      {"a record of zero bytes inside",
       [](const std::string& w, const std::string& z) {
         return w.substr(0, 512) + z + w.substr(1024);
       },
       "record 1 is all zero bytes"},
      {"zero records at the end",
       [](const std::string& w, const std::string& z) {
         return w.substr(0, w.size() - 1024) + z + z;
       },
       "record 2 (and 1 more) is all zero bytes"},
      {"cut off inside a record",
       [](const std::string& w, const std::string&) {
         return w.substr(0, w.size() - 100);
       },
       "it ends 412 bytes into a record"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("QUELDRAN.CFG", "MODE=APPEND\r\n");
    const std::string users = HostRecord("SYSOP", 1) + HostRecord("A", 2);
    dir.Write("USERLOG.BBS", users);
    dir.Write("USERLOG.PTR", std::string(128, '\x07'));
    WriteDbfFile(dir.File("USERLOG.DBF"),
                 {TableRecord("", ""), TableRecord("", "B"),
                  TableRecord("", "C")});
    ASSERT_EQ(Run(QUELDRAN_BINARY), 0) << output;
    const std::string whole = dir.Read("USERLOG.BBS");
    ASSERT_EQ(whole.size(), 4u * 512);
    const std::string damaged = c.damage(whole, zero);
    dir.Write("USERLOG.BBS", damaged);
    // The file changes after the run's end at the next second at the latest.
    std::filesystem::last_write_time(
        dir.File("USERLOG.BBS"),
        std::filesystem::last_write_time(dir.File("ERROR.LOG")) +
            std::chrono::seconds(2));

    EXPECT_EQ(Run(QUELDRAN_TOOL_BINARY, "dump USERLOG.BBS"), 1);
    EXPECT_NE(output.find("USERLOG.BBS is damaged: "), std::string::npos)
        << output;
    EXPECT_NE(output.find(c.found), std::string::npos) << output;
    EXPECT_NE(output.find("ULOGBBS.BAK and ULOGPTR.BAK"), std::string::npos)
        << output;

    EXPECT_EQ(Run(QUELDRAN_TOOL_BINARY, "restore"), 1);
    EXPECT_NE(output.find("USERLOG.BBS is damaged ("), std::string::npos)
        << output;
    EXPECT_NE(output.find("the board as it was before the last run is in "
                          "ULOGBBS.BAK and ULOGPTR.BAK"),
              std::string::npos)
        << output;
    EXPECT_EQ(dir.Read("USERLOG.BBS"), damaged);

    EXPECT_EQ(Run(QUELDRAN_TOOL_BINARY, "restore --force"), 0) << output;
    EXPECT_NE(output.find("restore: USERLOG.BBS was damaged ("),
              std::string::npos)
        << output;
    EXPECT_EQ(dir.Read("USERLOG.BBS"), users);
    EXPECT_EQ(dir.Read("USERLOG.BBS.before-restore"), damaged);
    std::filesystem::remove(dir.File("USERLOG.BBS.before-restore"));
  }
}

}  // namespace
}  // namespace queldran::testing
