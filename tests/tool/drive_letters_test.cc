// The built queldran-tool takes the same QUELDRAN_DRIVE_<letter> mappings
// as queldran.
#include "tool_fixture.h"

namespace queldran::testing {
namespace {

using ToolDriveLettersTest = ToolTest;

TEST_F(ToolDriveLettersTest, TheProgramReadsAndWritesThroughAMappedDrive) {
  users = UserMaker(16, /*readable=*/true).Board(3);
  dir.Write("dosc/tbbs/userlog.bbs", UserFileOf(users));
  const std::string tool = std::string("'") + QUELDRAN_TOOL_BINARY + "'";
  const std::string mapC = "QUELDRAN_DRIVE_C='" + dir.File("dosc") + "' ";

  std::string viaDrive, plain;
  ASSERT_EQ(RunIn(dir.path(), mapC + tool + " dump 'C:\\TBBS\\USERLOG.BBS'",
                  &viaDrive),
            0)
      << viaDrive;
  ASSERT_EQ(RunIn(dir.path(), tool + " dump dosc/tbbs/userlog.bbs", &plain), 0)
      << plain;
  EXPECT_EQ(viaDrive, plain);
  EXPECT_EQ(Lines(plain).size(), 4u);  // a header and three users

  std::string out;
  ASSERT_EQ(RunIn(dir.path(), mapC + tool + " template C:T.DBF", &out), 0)
      << out;
  EXPECT_TRUE(dir.Exists("dosc/T.DBF"));

  // Without the mapping the letter names nothing, and the message says how
  // to map it.
  EXPECT_NE(RunIn(dir.path(), tool + " dump 'C:\\TBBS\\USERLOG.BBS'", &out), 0);
  EXPECT_NE(out.find("C:\\TBBS\\USERLOG.BBS: invalid drive (a letter that "
                     "names no drive or folder here); where drives are "
                     "folders, map it: QUELDRAN_DRIVE_<letter>=folder"),
            std::string::npos)
      << out;
}

}  // namespace
}  // namespace queldran::testing
