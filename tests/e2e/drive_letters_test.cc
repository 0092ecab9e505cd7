// Drive letters on a host without drives: QUELDRAN_DRIVE_<letter> maps a
// letter to a folder, as a DOS emulator mounts a host folder as a drive.
#include <filesystem>

#include "e2e_board.h"

namespace queldran::testing {
namespace {

class DriveLettersTest : public E2eTest {
 protected:
  // The same board twice: under dir/plain, run with plain names, and under
  // dir/dosc/tbbs (spelled in lower case, as an emulator's host folder
  // often is), run from dir/run through C:\TBBS\ names.
  void Boards(const std::string& modeLines) {
    for (const char* at : {"plain/", "dosc/tbbs/"}) {
      const std::string p = at;
      dir.Write(p + "USERLOG.BBS", HostRecord("SYSOP", '\x11') +
                                       HostRecord("ALICE", '\x22') +
                                       HostRecord("BOB", '\x33'));
      dir.Write(p + "USERLOG.PTR", std::string(64, '\x44'));
      // Matched names (ALICE, SYSOP), a blank old name and an old name no user bears (NOBODY) are
      // mixed, so the comparison covers more than plain updates.
      WriteDbfFile(dir.File(p + "USERLOG.DBF"),
                   {TableRecord("", "NOT IMPORTED"),
                    TableRecord("ALICE", "Alicia", "42"),
                    TableRecord("", "carol", "7"),
                    TableRecord("NOBODY", "DAVE"),
                    TableRecord("SYSOP", "SYSOP")});
    }
    dir.Write("plain/QUELDRAN.CFG", modeLines + "LOGLEVEL=5\r\n");
    // The three paths lead to dosc/tbbs by different spellings: upper case, lower case, and C:TBBS
    // with no backslash after the colon.
    dir.Write("run/QUELDRAN.CFG", modeLines +
                                      "TBBS_PATH=C:\\TBBS\\\r\n"
                                      "DBF_USERLOG=c:\\tbbs\\userlog.dbf\r\n"
                                      "ERROR_LOG=C:TBBS\\ERROR.LOG\r\n"
                                      "LOGLEVEL=5\r\n");
  }

  // Runs queldran in dir/`where` with `variables` ("NAME=value ...") set.
  int RunWith(const std::string& where, const std::string& variables) {
    // The shell opens .stdin relative to the folder it runs in, so the file has to lie in `where`
    // before the command starts.
    dir.Write(where + "/.stdin", "");
    output.clear();
    return RunIn(dir.File(where),
                 variables + " '" + QUELDRAN_BINARY + "' < .stdin", &output);
  }

  // The two runs may fall on either side of a second.
  static std::string WithoutTimes(const std::string& text) {
    // The optional first character takes in the pad of a one-digit hour, so "at  9:59:59 a.m." and
    // "at 10:00:00 a.m." both become "at <time>".
    static const std::regex time(R"([ \d]?\d:\d\d:\d\d [ap]\.m\.)");
    return std::regex_replace(text, time, "<time>");
  }

  // The value passes through a shell, hence the single quotes around the path.
  std::string MapC() const { return "QUELDRAN_DRIVE_C='" + dir.File("dosc") + "'"; }
};

TEST_F(DriveLettersTest, ABoardThroughAMappedDriveEqualsItThroughPlainNames) {
  const char* modes[] = {"MODE=UPDATE\r\n", "MODE=APPEND\r\n",
                         "MODE=UPDATE\r\nMODE=APPEND\r\n", "MODE=OVERWRITE\r\n"};
  for (const char* mode : modes) {
    SCOPED_TRACE(mode);
    // Backups and logs of the previous mode would otherwise still lie there and take part in the
    // comparison.
    std::filesystem::remove_all(dir.path() + "/plain");
    std::filesystem::remove_all(dir.path() + "/dosc");
    std::filesystem::remove_all(dir.path() + "/run");
    Boards(mode);
    ASSERT_EQ(RunWith("plain", ""), 0) << output;
    // Copied now, because the next RunWith clears `output`.
    const std::string plainOutput = WithoutTimes(output);
    ASSERT_EQ(RunWith("run", MapC()), 0) << output;
    EXPECT_EQ(WithoutTimes(output), plainOutput);
    for (const char* f : {"USERLOG.BBS", "USERLOG.PTR", "ULOGBBS.BAK",
                          "ULOGPTR.BAK", "USERLOG.DBF"}) {
      EXPECT_EQ(dir.Read(std::string("dosc/tbbs/") + f),
                dir.Read(std::string("plain/") + f))
          << f;
    }
    EXPECT_EQ(LogLines(dir.Read("dosc/tbbs/ERROR.LOG")),
              LogLines(dir.Read("plain/ERROR.LOG")));
    // Nothing was made anywhere else.
    EXPECT_EQ(TempDir::ListOf(dir.File("run")),
              (std::vector<std::string>{".stdin", "QUELDRAN.CFG"}));
    // The plain run has its input and configuration in the board folder, while the mapped run has
    // them in dir/run; without those two names the listings must agree.
    std::vector<std::string> plain = TempDir::ListOf(dir.File("plain"));
    std::erase(plain, ".stdin");
    std::erase(plain, "QUELDRAN.CFG");
    EXPECT_EQ(TempDir::ListOf(dir.File("dosc/tbbs")), plain);
  }
}

// Hint('D') gives "Drive D: names no folder: set QUELDRAN_DRIVE_D=dir".
std::string Hint(char letter) {
  return std::string("Drive ") + letter + ": names no folder: set QUELDRAN_DRIVE_" +
         letter + "=dir";
}

TEST_F(DriveLettersTest, AnUnmappedLetterFailsAsBeforeAndSaysHowToMapIt) {
  struct Case {
    const char* config;
    bool mapC;
    int exitCode;
    const char* error;
    const char* detail;  // the line after it that says where it looked, or ""
    char hintLetter;     // 0: no hint
  };
  // In the D: and E: cases C is mapped, so the hint has to name the letter that failed, not just a
  // letter in use.
  const Case cases[] = {
      {"ERROR_LOG=D:\\ERROR.LOG\r\n", true, 4,
       "<< ERROR >> Invalid drive number: D:\\ERROR.LOG", "", 'D'},
      {"TBBS_PATH=C:\\TBBS\\\r\n", false, 1,
       "<< ERROR >> Can't find file \"USERLOG.BBS\"",
       "TBBS_PATH=C:\\TBBS\\: looked for \"C:\\TBBS\\USERLOG.BBS\"", 'C'},
      {"TBBS_PATH=C:\\TBBS\\\r\nDBF_USERLOG=E:\\USERLOG.DBF\r\n", true, 1,
       "<< ERROR >> Can't find file \"E:\\USERLOG.DBF\"",
       "DBF_USERLOG=E:\\USERLOG.DBF: looked for \"E:\\USERLOG.DBF\"", 'E'},
      // Only failures to reach a file get the hint.
      {"TBBS_PATH=Q:\\\r\nLOGLEVEL=7\r\n", false, 3,
       "<< ERROR >> Config file error at line 2, LOGLEVEL not in range", "",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    std::filesystem::remove_all(dir.path() + "/run");
    Boards("MODE=UPDATE\r\n");
    dir.Write("run/QUELDRAN.CFG", c.config);
    // The D: case logs to another name, so this empty file gives the read below something to open.
    dir.Write("run/ERROR.LOG", "");
    // With copies under plain names in the working directory, a run that dropped the drive and
    // folder would find its files and miss the expected failure.
    dir.Write("run/USERLOG.BBS", dir.Read("plain/USERLOG.BBS"));
    dir.Write("run/USERLOG.PTR", dir.Read("plain/USERLOG.PTR"));
    dir.Write("run/USERLOG.DBF", dir.Read("plain/USERLOG.DBF"));
    EXPECT_EQ(RunWith("run", c.mapC ? MapC() : ""), c.exitCode) << output;
    // Joined into one string, the lines must appear next to each other and in this order; without
    // a detail the hint follows the message directly.
    std::string expected = std::string(c.error) + "\n";
    if (*c.detail != 0) expected += std::string(c.detail) + "\n";
    if (c.hintLetter != 0) expected += Hint(c.hintLetter) + "\n";
    EXPECT_NE(output.find(expected), std::string::npos) << output;
    EXPECT_EQ(output.find("names no folder") == std::string::npos,
              c.hintLetter == 0)
        << output;
    // The where-it-looked line and the hint follow the message in the log
    // too, where the log is open.
    const std::vector<std::string> log = LogLines(dir.Read("run/ERROR.LOG"));
    if (c.exitCode == 1) {
      // Stops the test when the log is shorter, since end() - 5 would then point before its
      // beginning.
      ASSERT_GE(log.size(), 5u);
      EXPECT_EQ(std::vector<std::string>(log.end() - 5, log.end()),
                (std::vector<std::string>{"program aborted with error:",
                                          c.error, c.detail,
                                          Hint(c.hintLetter), ""}));
    }
    EXPECT_EQ(dir.Read("run/USERLOG.BBS"), dir.Read("plain/USERLOG.BBS"));
  }
}

// The letter has a mapping here, so the hint about setting one must not appear, and the missing
// folder must not be created.
TEST_F(DriveLettersTest, ADriveMappedToAMissingFolderIsAPathNotFound) {
  Boards("MODE=UPDATE\r\n");
  const std::string gone =
      "QUELDRAN_DRIVE_C='" + dir.File("gone") + "'";
  EXPECT_EQ(RunWith("run", gone), 4) << output;
  EXPECT_NE(output.find("<< ERROR >> Path not found: C:TBBS\\ERROR.LOG\n"),
            std::string::npos)
      << output;
  EXPECT_EQ(output.find("names no folder"), std::string::npos) << output;
  EXPECT_FALSE(std::filesystem::exists(dir.File("gone")));

  // The first run already failed on its log. With ERROR_LOG gone from the configuration, the
  // second gets as far as looking for the user file through C:.
  dir.Write("run/QUELDRAN.CFG", "TBBS_PATH=C:\\TBBS\\\r\n");
  EXPECT_EQ(RunWith("run", gone), 1) << output;
  EXPECT_NE(output.find("<< ERROR >> Can't find file \"USERLOG.BBS\"\n"),
            std::string::npos)
      << output;
  EXPECT_EQ(output.find("names no folder"), std::string::npos) << output;
}

}  // namespace
}  // namespace queldran::testing
