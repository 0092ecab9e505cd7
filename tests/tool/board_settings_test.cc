// The board's settings as the tool reads them: the importer's own reader
// over the board's files, and a refusal in the words queldran shows it in.
#include "board_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/mem_env.h"
#include "platform/test_env.h"

namespace queldran::testing {
namespace {

struct SettingsCase {
  const char* name;
  const char* config;     // nullptr: there is no QUELDRAN.CFG
  uint8_t failedRead;     // an I/O error for the reads of the file, or 0
  int exitCode;           // 0: taken
  const char* refusal;    // "" when taken
  const char* lastShown;  // the last line the reader showed, or ""
};

class BoardSettingsTest : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(BoardSettingsTest, RefusalIsWhatQueldranShows) {
  const SettingsCase& c = GetParam();
  MemEnv files;
  TestEnv env(files);
  if (c.config != nullptr) files.PutFile("QUELDRAN.CFG", c.config);
  if (c.failedRead != 0) {
    env.FailWhen([&c](const FileCall& call) -> uint8_t {
      return call.op == FileOp::kRead ? c.failedRead : 0;
    });
  }

  const tool::BoardSettings board = tool::ReadBoardSettings(env);
  EXPECT_EQ(board.exitCode, c.exitCode);
  EXPECT_EQ(board.refusal, c.refusal);
  if (*c.lastShown == '\0') {
    EXPECT_TRUE(board.shown.empty());
  } else {
    ASSERT_FALSE(board.shown.empty());
    EXPECT_EQ(board.shown.back(), c.lastShown);
  }
  // Queldran itself writes nothing on the tool's standard error.
  EXPECT_EQ(env.Stderr(), "");
  EXPECT_EQ(files.OpenCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, BoardSettingsTest,
    ::testing::Values(
        SettingsCase{"Taken", "MODE=APPEND\r\n", 0, 0, "", ""},
        SettingsCase{"NoFile", nullptr, 0, 1,
                     "<< ERROR >> Can't find file \"QUELDRAN.CFG\"",
                     "Looked in the working directory \"\\\""},
        SettingsCase{"BadLine", "MODE=APPEND\r\nno sign\r\n", 0, 3,
                     "<< ERROR >> Config file error at line 2, missing equal "
                     "sign",
                     "<< ERROR >> Config file error at line 2, missing equal "
                     "sign"},
        SettingsCase{"LogOnTheUserFile", "ERROR_LOG=USERLOG.BBS\r\n", 0, 3,
                     "<< ERROR >> Config file error at line 1, ERROR_LOG "
                     "names the board's USERLOG.BBS",
                     "<< ERROR >> Config file error at line 1, ERROR_LOG "
                     "names the board's USERLOG.BBS"},
        // In debug mode the report waits for a key, and says so on its
        // line; the refusal is the message alone.
        SettingsCase{"DebugPause", "DEBUG=TRUE\r\nLOGLEVEL=9\r\n", 0, 3,
                     "<< ERROR >> Config file error at line 2, LOGLEVEL not "
                     "in range",
                     "<< ERROR >> Config file error at line 2, LOGLEVEL not "
                     "in range  <press a key>..."},
        // An unchecked failure: queldran ends with no message of its own.
        SettingsCase{"ReadFails", "MODE=APPEND\r\n", 162, 162,
                     "the configuration ends the run with exit code 162", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoardSettingsReadTest, SettingsOfATakenConfiguration) {
  MemEnv files;
  TestEnv env(files);
  files.PutFile(
      "QUELDRAN.CFG",
      "TBBS_PATH=board/\r\nDBF_USERLOG=users.dbf\r\nMODE=OVERWRITE\r\n");
  const tool::BoardSettings board = tool::ReadBoardSettings(env);
  EXPECT_EQ(board.refusal, "");
  EXPECT_EQ(board.settings.tbbsPath, "BOARD/");
  EXPECT_EQ(board.settings.dbfName, "USERS.DBF");
  EXPECT_TRUE(board.settings.modeOverwrite);
  EXPECT_FALSE(board.settings.modeUpdate);
}

}  // namespace
}  // namespace queldran::testing
