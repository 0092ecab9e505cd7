#include "config/config_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/screen.h"
#include "driver/fatal_end.h"
#include "driver/run_state.h"
#include "platform/dos_names.h"
#include "platform/mem_env.h"
#include "platform/test_env.h"
#include "report/fatal.h"
#include "text/run_end.h"
#include "support/temp_dir.h"

namespace queldran::testing {
namespace {

class ConfigTest : public ::testing::Test {
 protected:
  ConfigTest() : env(dir.path()), rs(env) { DrawScreen(rs.Con()); }

  // Reads `text` as QUELDRAN.CFG; the exit code of the run's end, or -1
  // when the file was read through.
  int Read(const std::string& text) {
    dir.Write("QUELDRAN.CFG", text);
    return ReadNow();
  }
  int ReadNow() {
    try {
      RunReported(rs, [&] { ReadConfigFile(rs.Config()); });
    } catch (const RunEnd& e) {
      end = e;
      return e.exitCode;
    }
    return -1;
  }

  // The lines the run showed in batch (the screen's stream output).
  std::vector<std::string> Shown() {
    FlushScreen(rs.Con());
    std::vector<std::string> lines;
    const std::string& s = env.Stderr();
    size_t start = 0;
    for (size_t at; (at = s.find('\n', start)) != std::string::npos;
         start = at + 1) {
      lines.push_back(s.substr(start, at - start));
    }
    return lines;
  }

  // Keys for the debug pauses, out of reach of the abort polls (which
  // would take them first).
  void QueueForPauses(const std::string& codes) {
    for (char c : codes) env.QueueKeyAfterPolls(1000, static_cast<uint8_t>(c));
  }

  // "u", "a", "ua" or "o": the resolved mode.
  std::string Mode() const {
    const RunSettings& s = rs.settings;
    return std::string(s.modeUpdate ? "u" : "") + (s.modeAppend ? "a" : "") +
           (s.modeOverwrite ? "o" : "");
  }

  TempDir dir;
  TestEnv env;
  RunState rs;
  RunEnd end;
};

struct ModeCase {
  const char* file;
  const char* mode;
};

TEST_F(ConfigTest, ModeLinesAddUpAndResolve) {
  const ModeCase cases[] = {
      {"", "u"},
      {";only a comment\r\n;and another\r\n", "u"},
      {"mode=append\r\n", "a"},
      {"MODE=APPEND\r\n", "a"},
      {"MODE=UPDATE\r\nMODE=APPEND\r\n", "ua"},
      {"MODE=APPEND\r\nMODE=OVERWRITE\r\n", "o"},
      {"MODE=OVERWRITE\r\nMODE=UPDATE\r\n", "o"},
      {"MODE = APPEND\r\n", "u"},
      {"MODE=APPEND ;x\r\n", "u"},
      {"MODE=APPEND;x\r\n", "a"},
      {"MODE=SIDEWAYS\r\n", "u"},
      {"MODE=APPEND", "a"},  // a last line without a line end
      {"MODE=APPEND\r", "a"},
      {"MODE=APPEND\n", "a"},
      {"MODE=APPEND\x1aMODE=UPDATE\r\n", "a"},  // Ctrl-Z ends the file
  };
  for (const ModeCase& c : cases) {
    rs.settings = RunSettings{};
    EXPECT_EQ(Read(c.file), -1) << c.file;
    EXPECT_EQ(Mode(), c.mode) << c.file;
  }
}

struct DoubtCase {
  const char* line;
  const char* warning;  // after "Warning: QUELDRAN.CFG line 2: "; "" for none
};

// A line taken but not honoured is noted for the run to show and log once
// the log is open; nothing is shown while the file is read.
TEST_F(ConfigTest, LinesThatCannotBeHonouredAreNotedOneByOne) {
  const DoubtCase cases[] = {
      {"MDOE=APPEND", "unknown key \"MDOE\": queldran ignores the line"},
      {"MODE = APPEND",
       "blanks around \"=\" make the key \"MODE \", not MODE: queldran "
       "ignores the line (write MODE=APPEND)"},
      {"mode=both;comment",
       "MODE=BOTH is not UPDATE, APPEND or OVERWRITE: queldran ignores it "
       "(one MODE line each for UPDATE and APPEND selects both)"},
      {"MODE=", "MODE= is not UPDATE, APPEND or OVERWRITE: queldran ignores "
                "it (one MODE line each for UPDATE and APPEND selects both)"},
      {"DEBUG=YES", "DEBUG=YES is not TRUE or ON: queldran ignores it "
                    "(nothing switches debug off)"},
      {"OVERWRITE_POINTERS=ON",
       "OVERWRITE_POINTERS=ON is not TRUE: queldran ignores it (only TRUE "
       "switches it on)"},
      {"DEBUG=FALSE", ""},
      {"debug=off", ""},
      {"OVERWRITE_POINTERS=FALSE", ""},
      {"overwrite_pointers=off", ""},
      {"OVERWRITE_POINTERS=TRUE", ""},
      {"MODE=OVERWRITE", ""},
      {"TBBS_PATH=anything at all", ""},
      {"LOGLEVEL=2", ""},
      {"MODE;a=b", ""},  // the "=" is in the comment
      {"; MDOE=APPEND", ""},
  };
  for (const DoubtCase& c : cases) {
    rs.settings = RunSettings{};
    ASSERT_EQ(Read(std::string("MODE=UPDATE\r\n") + c.line + "\r\n"), -1)
        << c.line;
    if (*c.warning == '\0') {
      EXPECT_TRUE(rs.settings.configDoubts.empty()) << c.line;
    } else {
      ASSERT_EQ(rs.settings.configDoubts.size(), 1u) << c.line;
      EXPECT_EQ(rs.settings.configDoubts[0].Str(),
                std::string("Warning: QUELDRAN.CFG line 2: ") + c.warning);
    }
  }
  EXPECT_TRUE(Shown().empty());
  // One per line, in file order, each with its own number.
  rs.settings = RunSettings{};
  ASSERT_EQ(Read("A=1\r\n\r\nMODE=X\r\nB=2\r\n"), -1);
  ASSERT_EQ(rs.settings.configDoubts.size(), 3u);
  EXPECT_TRUE(rs.settings.configDoubts[0].View().starts_with(
      "Warning: QUELDRAN.CFG line 1: unknown key \"A\""));
  EXPECT_TRUE(rs.settings.configDoubts[1].View().starts_with(
      "Warning: QUELDRAN.CFG line 3: MODE=X "));
  EXPECT_TRUE(rs.settings.configDoubts[2].View().starts_with(
      "Warning: QUELDRAN.CFG line 4: unknown key \"B\""));
}

TEST_F(ConfigTest, StartValuesWhenNothingIsSet) {
  EXPECT_EQ(Read(""), -1);
  const RunSettings& s = rs.settings;
  EXPECT_EQ(s.errorLogName, "ERROR.LOG");
  EXPECT_EQ(s.dbfName, "USERLOG.DBF");
  EXPECT_EQ(s.tbbsPath, "");
  EXPECT_EQ(s.logLevel, 5);
  EXPECT_FALSE(s.debug);
  EXPECT_FALSE(s.overwritePointers);
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(rs.configFile, kNoFile);
}

TEST_F(ConfigTest, SettingsAreUpperCasedAndCut) {
  const std::string value45(45, 'v');
  EXPECT_EQ(Read("TBBS_PATH=c:\\tbbs\\\r\n"
                 "dbf_userlog=users.dbf;the dBase file\r\n"
                 "ERROR_LOG=" + value45 + "\r\n"
                 "LOGLEVEL= 3\r\n"
                 "Overwrite_Pointers=true\r\n"
                 "DEBUG;=x\r\n"
                 "UNKNOWN_KEY=whatever\r\n"
                 "   ;a=b\r\n"),
            -1);
  const RunSettings& s = rs.settings;
  EXPECT_EQ(s.tbbsPath, "C:\\TBBS\\");
  EXPECT_EQ(s.dbfName, "USERS.DBF");
  EXPECT_EQ(s.errorLogName.Str(), std::string(40, 'V'));
  EXPECT_EQ(s.logLevel, 3);
  EXPECT_TRUE(s.overwritePointers);
  EXPECT_FALSE(s.debug);
}

TEST_F(ConfigTest, FlagsTakeOnlyTheirValues) {
  EXPECT_EQ(Read("OVERWRITE_POINTERS=ON\r\nDEBUG=YES\r\nERROR_LOG=\r\n"), -1);
  EXPECT_FALSE(rs.settings.overwritePointers);
  EXPECT_FALSE(rs.settings.debug);
  EXPECT_EQ(rs.settings.errorLogName, "");
}

TEST_F(ConfigTest, LogLevels) {
  struct {
    const char* value;
    int level;  // 0: "LOGLEVEL not in range"
  } cases[] = {
      {"1", 1}, {"5", 5}, {" 3", 3}, {"+2", 2}, {"3 ", 0}, {"", 0},
      {"0", 0}, {"6", 0}, {"261", 0}, {"-1", 0}, {"x", 0}, {"65537", 1},
  };
  for (const auto& c : cases) {
    rs.settings = RunSettings{};
    const int exitCode = Read(std::string("MODE=APPEND\r\nLOGLEVEL=") + c.value);
    if (c.level == 0) {
      EXPECT_EQ(exitCode, 3) << c.value;
      EXPECT_EQ(Shown().back(),
                "<< ERROR >> Config file error at line 2, LOGLEVEL not in range");
      EXPECT_EQ(rs.configFile, kNoFile);
      EXPECT_EQ(Mode(), "a");  // earlier lines stay applied
    } else {
      EXPECT_EQ(exitCode, -1) << c.value;
      EXPECT_EQ(rs.settings.logLevel, c.level) << c.value;
    }
  }
}

TEST_F(ConfigTest, MissingEqualSign) {
  struct {
    const char* file;
    int line;  // 0: no error
  } cases[] = {
      {"MODE=APPEND\r\n\r\n;comment\r\n   \r\n", 4},
      {"   ;note\r\n", 1},
      {"   ;a=b\r\n", 0},
      {"DEBUG\r\n", 1},
      {"\r\n\n\rMODE\r\n", 4},
  };
  for (const auto& c : cases) {
    rs.settings = RunSettings{};
    const int exitCode = Read(c.file);
    if (c.line == 0) {
      EXPECT_EQ(exitCode, -1) << c.file;
      continue;
    }
    EXPECT_EQ(exitCode, 3) << c.file;
    EXPECT_EQ(Shown().back(), "<< ERROR >> Config file error at line " +
                                  std::to_string(c.line) +
                                  ", missing equal sign");
  }
}

TEST_F(ConfigTest, LongLineIsReadAsItsFirst128Characters) {
  // The "=" of the skipped part would not rescue the line, and the part
  // after character 128 is no line of its own.
  const std::string line200 = "DBF_USERLOG=" + std::string(116, 'x') +
                              "DEBUG=TRUE" + std::string(62, ' ');
  EXPECT_EQ(Read(line200 + "\r\n   \r\n"), 3);
  EXPECT_EQ(Shown().back(),
            "<< ERROR >> Config file error at line 2, missing equal sign");
  EXPECT_EQ(rs.settings.dbfName.Str(), std::string(40, 'X'));
  EXPECT_FALSE(rs.settings.debug);
}

// A NUL anywhere in a line ends the run at that line, before the line is
// applied: a name cut short at a NUL would name another file.
TEST_F(ConfigTest, ANulAnywhereInALineIsAnError) {
  const std::string nul(1, '\0');
  struct {
    std::string file;
    int line;
  } cases[] = {
      {"MODE=UPDATE\r\nTBBS_PATH=USERLOG.BBS" + nul + "\r\n", 2},
      {"TBBS_PATH=HO" + nul + "ST\\\r\n", 1},
      {"\r\nDBF_USERLOG=USERLOG.DBF" + nul + "\r\n", 2},
      {"ERROR_LOG=USERLOG.BBS" + nul, 1},
      {"MODE=UPDATE ;a note" + nul + "\r\n", 1},
      {";" + nul + "\r\n", 1},
      {"MODE=UPDATE\r\n" + nul + "\r\n", 2},
      // In the part of a long line that is never read, too.
      {"MODE=UPDATE\r\nMODE=APPEND" + std::string(130, ' ') + nul + "\r\n", 2},
  };
  for (const auto& c : cases) {
    rs.settings = RunSettings{};
    EXPECT_EQ(Read(c.file), 3) << c.line;
    EXPECT_EQ(Shown().back(), "<< ERROR >> Config file error at line " +
                                  std::to_string(c.line) +
                                  ", the line holds a NUL byte");
    EXPECT_EQ(rs.settings.tbbsPath, "");
    EXPECT_EQ(rs.settings.dbfName, "USERLOG.DBF");
    EXPECT_EQ(rs.settings.errorLogName, "ERROR.LOG");
    EXPECT_FALSE(rs.settings.modeAppend);
    EXPECT_EQ(rs.configFile, kNoFile);
  }
}

// The bytes a name may hold are the host's: on Windows, a name key's value
// with one of its reserved characters is refused; elsewhere it is a name.
// Either host's rules are tried on every host.
class NameRulesEnv : public TestEnv {
 public:
  NameRulesEnv(const std::string& directory, NameRules rules)
      : TestEnv(directory), rules_(rules) {}
  bool NameFitsHost(std::string_view name) override {
    return NameBytesFit(name, rules_);
  }

 private:
  NameRules rules_;
};

TEST(ConfigNameTest, ANameValueTheHostCannotTakeIsAnError) {
  TempDir dir;
  struct {
    std::string line;
    bool posix, windows;  // taken
  } cases[] = {
      {"TBBS_PATH=C:\\TBBS\\", true, true},
      {"ERROR_LOG=D:LOG", true, true},
      {"TBBS_PATH=C:\\TB|BS\\", true, false},
      {"ERROR_LOG=ERROR.LOG:X", true, false},
      {"DBF_USERLOG=USER?.DBF", true, false},
      {"DBF_USERLOG=\"USERLOG.DBF\"", true, false},
      {"ERROR_LOG=A\tB", true, false},
      {"MODE=<UPDATE>", true, true},  // no name
  };
  for (const auto& c : cases) {
    dir.Write("QUELDRAN.CFG", "MODE=APPEND\r\n" + c.line + "\r\n");
    for (bool windows : {false, true}) {
      NameRulesEnv env(dir.path(),
                       windows ? NameRules::kWindows : NameRules::kPosix);
      RunState rs(env);
      DrawScreen(rs.Con());
      int code = -1;
      try {
        RunReported(rs, [&] { ReadConfigFile(rs.Config()); });
      } catch (const RunEnd& e) {
        code = e.exitCode;
      }
      const bool taken = windows ? c.windows : c.posix;
      EXPECT_EQ(code, taken ? -1 : 3) << c.line << " " << windows;
      if (taken) continue;
      const std::string key = c.line.substr(0, c.line.find('='));
      FlushScreen(rs.Con());
      EXPECT_NE(env.Stderr().find("<< ERROR >> Config file error at line 2, " +
                                  key +
                                  " holds a character no file name can hold"),
                std::string::npos)
          << env.Stderr();
    }
  }
}

// The log may be none of the board's own files, whichever way its name
// reaches it; the report names the line that set the log.
TEST_F(ConfigTest, ALogNamedAsABoardFileIsAnError) {
  namespace fs = std::filesystem;
  dir.Write("HOST/USERLOG.BBS", "users");
  dir.Write("DATA/USERS.DBF", "table");
  std::error_code noLinks;
  fs::create_symlink(dir.File("HOST/USERLOG.BBS"), dir.File("LINKED.LOG"),
                     noLinks);
  if (!noLinks) {
    fs::create_directory_symlink(dir.File("HOST"), dir.File("VIA"), noLinks);
  }
  const std::string board = "TBBS_PATH=HOST/\r\nDBF_USERLOG=DATA\\USERS.DBF\r\n";
  struct {
    std::string lines;
    std::string named;  // empty: taken
    int line = 3;
  } cases[] = {
      {"ERROR_LOG=HOST\\USERLOG.BBS", "USERLOG.BBS"},
      {"ERROR_LOG=./host/userlog.bbs", "USERLOG.BBS"},
      {"ERROR_LOG=DATA\\..\\HOST\\\\USERLOG.BBS", "USERLOG.BBS"},
      {"ERROR_LOG=VIA/USERLOG.BBS", "USERLOG.BBS"},  // another path
      {"ERROR_LOG=VIA/ULOGBBS.NEW", "ULOGBBS.NEW"},  // to a name not there
      {"ERROR_LOG=LINKED.LOG", "USERLOG.BBS"},
      {"ERROR_LOG=HOST/USERLOG.PTR", "USERLOG.PTR"},  // not there yet
      {"ERROR_LOG=host/ulogbbs.bak", "ULOGBBS.BAK"},
      {"ERROR_LOG=HOST\\ULOGPTR.NEW", "ULOGPTR.NEW"},
      {"ERROR_LOG=HOST\\QUELDRAN.LCK", "QUELDRAN.LCK"},
      {"ERROR_LOG=data/users.dbf", "table (DBF_USERLOG)"},
      {"ERROR_LOG=QUELDRAN.CFG", "QUELDRAN.CFG"},
      {"ERROR_LOG=HOST\\USERLOG.BBS\r\nMODE=UPDATE", "USERLOG.BBS"},
      // The last line of a key wins, and the report names it.
      {"ERROR_LOG=ERROR.LOG\r\nERROR_LOG=HOST/USERLOG.INX", "USERLOG.INX", 4},
      // Without an ERROR_LOG line, the line that made the names meet.
      {"DBF_USERLOG=ERROR.LOG", "table (DBF_USERLOG)"},
      {"ERROR_LOG=USERLOG.BBS", ""},  // another directory
      {"ERROR_LOG=HOST\\ERROR.LOG", ""},
      {"ERROR_LOG=HOST\\USERLOG.BBS\r\nERROR_LOG=", ""},  // standard output
  };
  for (const auto& c : cases) {
    if (noLinks && (c.lines.find("LINKED") != std::string::npos ||
                    c.lines.find("VIA") != std::string::npos)) {
      continue;
    }
    rs.settings = RunSettings{};
    const int code = Read(board + c.lines + "\r\n");
    if (c.named.empty()) {
      EXPECT_EQ(code, -1) << c.lines;
      EXPECT_FALSE(rs.settings.logNamesBoardFile);
      continue;
    }
    EXPECT_EQ(code, 3) << c.lines;
    EXPECT_TRUE(rs.settings.logNamesBoardFile);
    EXPECT_EQ(Shown().back(), "<< ERROR >> Config file error at line " +
                                  std::to_string(c.line) +
                                  ", ERROR_LOG names the board's " + c.named)
        << c.lines;
  }
  EXPECT_EQ(dir.Read("HOST/USERLOG.BBS"), "users");
  EXPECT_EQ(dir.Read("DATA/USERS.DBF"), "table");
  EXPECT_FALSE(dir.Exists("HOST/USERLOG.PTR"));
  if (noLinks) {
    GTEST_SKIP() << "the cases through links were left out: this host "
                    "cannot make symbolic links (" << noLinks.message() << ")";
  }
}

TEST_F(ConfigTest, DebugEchoesTheLaterLinesWithAPauseEach) {
  QueueForPauses("\r\r\r");
  EXPECT_EQ(Read("DEBUG=TRUE\r\n"
                 "\r\n"
                 "Mode=Append;comment\r\n"
                 ";comment line\r\n"
                 "LOGLEVEL=4\r\n"
                 "DEBUG=OFF\r\n"),
            -1);
  EXPECT_TRUE(rs.settings.debug);
  EXPECT_EQ(rs.settings.logLevel, 4);
  EXPECT_EQ(Shown(), (std::vector<std::string>{
                         "Mode=Append   <press a key>...",
                         "LOGLEVEL=4   <press a key>...",
                         "DEBUG=OFF   <press a key>...",
                         "** config file syntax seems ok **"}));
}

TEST_F(ConfigTest, DebugTrailerLeavesAnEmptyLineEachSide) {
  EXPECT_EQ(Read("DEBUG=ON\r\n"), -1);
  // From the Progress window's first row: a line break to row 2 (empty),
  // the trailer on row 3, then row 4 empty and the cursor on row 5.
  auto row = [&](int r) {
    std::string s;
    for (int column = kProgressWindow.left; column <= kProgressWindow.right;
         ++column) {
      s += static_cast<char>(
          rs.console.image.cells[kProgressWindow.top + r - 2][column - 1].ch);
    }
    return s.substr(0, s.find_last_not_of(' ') + 1);
  };
  EXPECT_EQ(row(2), "");
  EXPECT_EQ(row(3), "** config file syntax seems ok **");
  EXPECT_EQ(row(4), "");
  EXPECT_EQ(rs.console.cursorRow, 5);
  EXPECT_EQ(rs.console.cursorColumn, 1);
}

TEST_F(ConfigTest, AbortAtAPause) {
  QueueForPauses("\r\x1b");
  EXPECT_EQ(Read("DEBUG=TRUE\r\nMODE=APPEND\r\nMODE=UPDATE\r\nLOGLEVEL=2\r\n"),
            9);
  EXPECT_EQ(Shown().back(), "Abort requested by user......");
  EXPECT_EQ(Mode(), "a");  // the line at whose pause Esc came is not applied
  EXPECT_EQ(rs.configFile, kNoFile);
}

TEST_F(ConfigTest, AbortKeyIsPolledBeforeAndAtEachLine) {
  struct {
    int pollsBefore;
    int exitCode;
    const char* mode;
  } cases[] = {
      {0, 9, ""},    // at the start
      {1, 9, ""},    // before line 1 is read
      {2, 9, ""},    // as line 1 is handled
      {3, 9, "a"},   // before line 2 is read
      {4, 9, "a"},   // as line 2 is handled
      {5, -1, "ua"},
  };
  for (const auto& c : cases) {
    TempDir runDir;
    TestEnv runEnv(runDir.path());
    RunState state(runEnv);
    runDir.Write("QUELDRAN.CFG", "MODE=APPEND\r\nMODE=UPDATE\r\n");
    runEnv.QueueKeyAfterPolls(c.pollsBefore, 27);
    int exitCode = -1;
    try {
      RunReported(state, [&] { ReadConfigFile(state.Config()); });
    } catch (const RunEnd& e) {
      exitCode = e.exitCode;
    }
    EXPECT_EQ(exitCode, c.exitCode) << c.pollsBefore;
    EXPECT_EQ(std::string(state.settings.modeUpdate ? "u" : "") +
                  (state.settings.modeAppend ? "a" : ""),
              c.mode)
        << c.pollsBefore;
  }
}

// Where it looked too: cron starts a run in another directory than the
// sysop's shell.
TEST_F(ConfigTest, MissingFile) {
  EXPECT_EQ(ReadNow(), 1);
  const std::vector<std::string> shown = Shown();
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[shown.size() - 2],
            "<< ERROR >> Can't find file \"QUELDRAN.CFG\"");
  EXPECT_EQ(shown.back(),
            "Looked in the working directory \"" +
                std::filesystem::canonical(dir.path()).string() + "\"");
}

TEST_F(ConfigTest, DirectoryInItsPlaceIsNamedSo) {
  std::filesystem::create_directory(dir.File("QUELDRAN.CFG"));
  EXPECT_EQ(ReadNow(), 4);
  const std::vector<std::string> shown = Shown();
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[shown.size() - 2],
            "<< ERROR >> File access denied: QUELDRAN.CFG");
  EXPECT_EQ(shown.back(), "Cause: QUELDRAN.CFG is a directory, not a file");
}

TEST_F(ConfigTest, FileThatCannotBeOpened) {
  env.FailWhen([](const FileCall& c) -> uint8_t {
    return c.op == FileOp::kOpen ? 5 : 0;
  });
  EXPECT_EQ(Read("MODE=APPEND\r\n"), 4);
  EXPECT_EQ(Shown().back(), "<< ERROR >> File access denied: QUELDRAN.CFG");
}

TEST_F(ConfigTest, ReadAndCloseFailuresEndTheProcess) {
  struct {
    FileOp op;
    uint8_t error;
    const char* text;
  } cases[] = {
      {FileOp::kRead, 162, "Runtime error 162 at config read."},
      {FileOp::kClose, 6, "Runtime error 6 at config close."},
  };
  for (const auto& c : cases) {
    env.FailWhen([&c](const FileCall& call) -> uint8_t {
      return call.op == c.op ? c.error : 0;
    });
    EXPECT_EQ(Read("MODE=APPEND\r\n"), c.error);
    EXPECT_EQ(end.runtimeError, c.text);
  }
}

TEST_F(ConfigTest, NothingIsWritten) {
  EXPECT_EQ(Read("MODE=APPEND\r\nLOGLEVEL=9\r\n"), 3);
  for (const FileCall& c : env.Calls()) {
    EXPECT_NE(c.op, FileOp::kWrite);
    EXPECT_NE(c.op, FileOp::kCreate);
  }
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"QUELDRAN.CFG"}));
}

// The refusal as a value, for a caller that only asks: a reader made of
// its own parts, with no run around it and the files in memory, gets back
// the error a run would end with.  Nothing is reported, and only a file
// that a run's end would close is left open.
struct RefusalCase {
  const char* name;
  const char* file;  // nullptr: there is no QUELDRAN.CFG
  int exitCode;      // -1: taken
  uint8_t code;
  const char* text;
  int16_t lineNo;
  bool leftOpen;
};

class ConfigRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ConfigRefusalTest, IsTheErrorTheRunWouldEndWith) {
  const RefusalCase& c = GetParam();
  MemEnv files;
  TestEnv env(files);
  if (c.file != nullptr) files.PutFile("QUELDRAN.CFG", c.file);
  RunSettings settings;
  ConsoleState screen;
  const bool aborting = false;
  FileHandle file = kNoFile;
  const ConfigReader reader{Console{env, screen, settings.debug, aborting},
                            settings, file};

  const std::optional<FatalEnd> refusal = RefusalOfConfigFile(reader);
  if (c.exitCode == -1) {
    EXPECT_FALSE(refusal.has_value());
    EXPECT_TRUE(settings.modeAppend);
  } else {
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->exitCode, c.exitCode);
    EXPECT_EQ(refusal->code, c.code);
    EXPECT_EQ(refusal->text, c.text);
    EXPECT_EQ(settings.configLineNo, c.lineNo);
  }
  EXPECT_EQ(env.Stderr(), "");
  EXPECT_EQ(file != kNoFile, c.leftOpen);
  if (file != kNoFile) env.CloseFile(file);
  EXPECT_EQ(files.OpenCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, ConfigRefusalTest,
    ::testing::Values(
        RefusalCase{"Taken", "MODE=APPEND\r\n", -1, 0, "", 0, false},
        RefusalCase{"NoFile", nullptr, kExitMissingFile, kErrMissingFile,
                    "QUELDRAN.CFG", 1, false},
        RefusalCase{"BadLine", "MODE=APPEND\r\nno sign\r\n", kExitConfig,
                    kErrConfig, "missing equal sign", 2, true},
        RefusalCase{"LevelOutOfRange", "LOGLEVEL=9\r\n", kExitConfig,
                    kErrConfig, "LOGLEVEL not in range", 1, true},
        // Refused once the whole file is read and closed.
        RefusalCase{"LogOnTheUserFile", ";log\r\nERROR_LOG=userlog.bbs\r\n",
                    kExitConfig, kErrConfig,
                    "ERROR_LOG names the board's USERLOG.BBS", 2, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace queldran::testing
