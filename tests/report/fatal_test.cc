/*
 * Ends a run through each way of reporting a fatal error and checks what is left behind: the exit
 * code, the status window, standard error, the log, the open files and the console. ExitOf calls
 * the failing function and hands back the exit code, after which a test reads the run state and
 * the environment. FatalTest starts with no log open, while FatalWithLogTest opens one first and
 * compares the lines added after it. The drive tests build a second run state on a wrapped
 * environment. Pauses in debug mode are answered by keys that must be queued before the failure.
 */
#include "report/fatal.h"

#include <filesystem>
#include <string>
#include <vector>

#include "report/message_log.h"
#include "report_fixture.h"

namespace queldran::testing {
namespace {

class FatalTest : public ReportTest {};

// One call of FatalError and the status line expected from it. The exit code is an input of its
// own and is not derived from the code: 98 and 99 both come with 4, and the unknown code 7 comes
// with 42.
struct FatalCase {
  uint8_t code;
  uint8_t exitCode;
  const char* text;
  const char* shown;
};

TEST_F(FatalTest, EveryCodeShowsItsMessageAndEndsWithItsExitCode) {
  const FatalCase cases[] = {
      {1, 1, "QUELDRAN.CFG", "<< ERROR >> Can't find file \"QUELDRAN.CFG\""},
      {2, 2, "(headersize)",
       "<< ERROR >> USERLOG.DBF is not the correct version (headersize)"},
      {3, 3, "missing equal sign",
       "<< ERROR >> Config file error at line 1, missing equal sign"},
      {4, 4, "USERLOG.PTR",
       "<< ERROR >> A problem occurred when copying USERLOG.PTR"},
      {5, 5, "DBF", "<< ERROR >> Too many users in USERLOG.DBF"},
      {6, 6, "17", "<< ERROR >> Duplicate user in USERLOG.BBS: user #17"},
      {98, 4, "Tried to read beyond eof: X.DBF",
       "<< ERROR >> Program Error: Tried to read beyond eof: X.DBF"},
      {99, 4, "The disk seems to be full!!",
       "<< ERROR >> The disk seems to be full!!"},
      {255, 9, "Abort requested by user......", "Abort requested by user......"},
      {7, 42, "dropped", "<< ERROR >> ...don't know what though!!!"},
      {0, 0, "dropped", "<< ERROR >> ...don't know what though!!!"},
  };
  // All rows share one run state, so each failure follows the ones before it, and NewestStatus has
  // to pick the latest line.
  for (const FatalCase& c : cases) {
    EXPECT_EQ(ExitOf([&] { FatalError(c.code, c.exitCode, c.text); }),
              c.exitCode)
        << int{c.code};
    EXPECT_EQ(end.runtimeError, "");
    EXPECT_EQ(NewestStatus(), c.shown);
    // An implication: Aborting may be up after an abort, but after no other code. The rows for 7
    // and 0 come after the abort's row, so the flag must not carry over into them either.
    EXPECT_FALSE(rs.Aborting && c.code != kErrAbort);
  }
}

// ComposeFatalMessage returns the bare message, without the "<< ERROR >> " that the status line
// puts before it. The line number is a signed 16-bit value, and its lowest, -32768, must keep its
// minus sign.
TEST_F(FatalTest, ConfigMessageCarriesTheLineNumberSigned) {
  rs.settings.configLineNo = 4;
  EXPECT_EQ(ComposeFatalMessage(rs.settings.configLineNo, 3, "missing equal sign"),
            "Config file error at line 4, missing equal sign");
  rs.settings.configLineNo = -32768;
  EXPECT_EQ(ComposeFatalMessage(rs.settings.configLineNo, 3, "LOGLEVEL not in range"),
            "Config file error at line -32768, LOGLEVEL not in range");
}

TEST_F(FatalTest, TextIsCutTo60Characters) {
  // A Pstr<255> has room for all 70 characters, so the cut to 60 is the work of
  // ComposeFatalMessage and not of the argument's type.
  const Pstr<255> text(std::string(70, 'x'));
  EXPECT_EQ(ComposeFatalMessage(rs.settings.configLineNo, 99, text).Str(), std::string(60, 'x'));
  ExitOf([&] { FatalError(99, 4, text); });
  // The newline right after the 60th x is what proves the cut: with 61 or more this text would not
  // be found.
  EXPECT_NE(env.Stderr().find("<< ERROR >> " + std::string(60, 'x') + "\n"),
            std::string::npos);
}

// IoErrorMessage picks the fatal code as well as the text. Of the numbers here, 100 and 102 to 105
// give code 98, which FatalError shows with "Program Error: " in front; the others give 99, shown
// without it.
TEST_F(FatalTest, IoErrorTexts) {
  struct {
    uint8_t ioError;
    uint8_t code;
    const char* text;
  } cases[] = {
      {0, 99, "error zero F.DAT"},
      {2, 99, "File: F.DAT not found"},
      {3, 99, "Path not found: F.DAT"},
      {4, 99, "Too many files open"},
      {5, 99, "File access denied: F.DAT"},
      {6, 99, "File handle error"},
      {12, 99, "Invalid file access code"},
      {15, 99, "Invalid drive number: F.DAT"},
      {16, 99, "Can't remove current directory: F.DAT"},
      {17, 99, "Can't rename across drives"},
      {100, 98, "Tried to read beyond eof: F.DAT"},
      {101, 99, "The disk seems to be full!!"},
      {102, 98, "File not assigned: F.DAT"},
      {103, 98, "File not open: F.DAT"},
      {104, 98, "File not open for input: F.DAT"},
      {105, 98, "File not open for output:F.DAT"},
      {106, 99, "Invalid numeric format in input file F.DAT"},
      {150, 99, "unknown I/O error (150) filename: F.DAT"},
      {162, 99, "unknown I/O error (162) filename: F.DAT"},
      {1, 99, "unknown I/O error (1) filename: F.DAT"},
  };
  for (const auto& c : cases) {
    const IoErrorText e = IoErrorMessage(c.ioError, "F.DAT");
    EXPECT_EQ(e.code, c.code) << int{c.ioError};
    EXPECT_EQ(e.text, c.text) << int{c.ioError};
  }
}

TEST_F(FatalTest, FatalIoErrorCutsTheNameAndEndsWith4) {
  // 24 characters; 20 are kept.
  EXPECT_EQ(ExitOf([&] { FatalIoError(150, "ABCDEFGHIJKLMNOPQRSTUVWX"); }),
            4);
  EXPECT_EQ(NewestStatus(),
            "<< ERROR >> unknown I/O error (150) filename: ABCDEFGHIJKLMNOPQRST");
  // Error 100 maps to code 98, hence the "Program Error: " in the line. The name has 11
  // characters, below the 20 kept, and stays whole.
  EXPECT_EQ(ExitOf([&] { FatalIoError(100, "USERLOG.DBF"); }), 4);
  EXPECT_EQ(NewestStatus(),
            "<< ERROR >> Program Error: Tried to read beyond eof: USERLOG.DBF");
}

TEST_F(FatalTest, ConsoleIsPutBack) {
  ExitOf([&] { FatalError(1, 1, "X"); });
  EXPECT_EQ(rs.console.window.left, kWholeScreen.left);
  EXPECT_EQ(rs.console.window.bottom, kWholeScreen.bottom);
  EXPECT_EQ(rs.console.cursorColumn, 1);
  EXPECT_EQ(rs.console.cursorRow, 25);
  EXPECT_TRUE(rs.console.image.cursorVisible);
  // The mask keeps the low four bits, the foreground colour, so the background is left unchecked.
  EXPECT_EQ(rs.console.textAttr & 0x0F, 7);
}

// Each close fails with 6 here. That must neither keep the remaining files from being closed, nor
// replace exit code 2, nor leave a handle behind that looks open.
TEST_F(FatalTest, ClosesTheOpenFilesInOrderAndIgnoresCloseFailures) {
  for (const char* name : {"D.DBF", "USERLOG.BBS", "QUELDRAN.CFG", "ERROR.LOG"}) {
    dir.Write(name, "");
  }
  ASSERT_EQ(env.OpenFile("ERROR.LOG", OpenMode::kWrite, &rs.errorLog), 0);
  ASSERT_EQ(env.OpenFile("QUELDRAN.CFG", OpenMode::kRead, &rs.configFile), 0);
  ASSERT_EQ(env.OpenFile("D.DBF", OpenMode::kReadWrite, &rs.dbfFile), 0);
  // The log was opened straight through the environment and not by OpenLog, so the flag that marks
  // it as open is set by hand.
  rs.LogOpen = true;
  // USERLOG.BBS is not open: skipped.
  env.FailWhen([](const FileCall& c) -> uint8_t {
    // The value returned is the error the call fails with; 0 lets it through, so the writes of the
    // report still work.
    return c.op == FileOp::kClose ? 6 : 0;
  });
  EXPECT_EQ(ExitOf([&] { FatalError(2, 2, "(checksum)"); }), 2);

  std::vector<std::string> closed;
  // Failed calls are recorded too. The list therefore shows the closes that were tried, in their
  // order.
  for (const FileCall& c : env.Calls()) {
    if (c.op == FileOp::kClose) closed.push_back(c.name);
  }
  EXPECT_EQ(closed,
            (std::vector<std::string>{"D.DBF", "QUELDRAN.CFG", "ERROR.LOG"}));
  EXPECT_EQ(rs.dbfFile, kNoFile);
  EXPECT_EQ(rs.userlogFile, kNoFile);
  EXPECT_EQ(rs.configFile, kNoFile);
  EXPECT_EQ(rs.errorLog, kNoFile);
  EXPECT_FALSE(rs.LogOpen);
}

// The file exists on disk, but the run has not opened it: the failure must not open it on its own
// to add a report.
TEST_F(FatalTest, BeforeTheLogIsOpenNothingIsLogged) {
  dir.Write("ERROR.LOG", "before\r\n");
  EXPECT_EQ(ExitOf([&] { FatalError(1, 1, "QUELDRAN.CFG"); }), 1);
  EXPECT_EQ(dir.Read("ERROR.LOG"), "before\r\n");
}

// Opens the log before each test and notes its length, so that Logged() gives just what the
// failure wrote.
class FatalWithLogTest : public ReportTest {
 protected:
  void SetUp() override {
    OpenLog(rs.Log(), ModeLine(rs.settings));
    header = LogLines().size();
  }
  // The log lines after the run header.
  std::vector<std::string> Logged() {
    // Needs the log to be at least as long as it was after SetUp, or the range would begin past
    // its end. The cast is there because iterator offsets are signed.
    std::vector<std::string> all = LogLines();
    return std::vector<std::string>(all.begin() + static_cast<long>(header),
                                    all.end());
  }
  // Number of lines in the log once SetUp has opened it.
  size_t header = 0;
};

// Level 1 must not hold back a fatal report. The third line is the empty one that closes it.
TEST_F(FatalWithLogTest, LogsThreeLinesWhateverTheLevel) {
  rs.settings.logLevel = 1;
  EXPECT_EQ(ExitOf([&] { FatalIoError(5, "USERLOG.BBS 3"); }), 4);
  EXPECT_EQ(Logged(), (std::vector<std::string>{
                          "program aborted with error:",
                          "<< ERROR >> File access denied: USERLOG.BBS 3", ""}));
}

TEST_F(FatalWithLogTest, AbortIsLoggedWithoutPrefix) {
  EXPECT_EQ(ExitOf([&] { FatalError(kErrAbort, kExitAbort, kAbortText); }),
            9);
  EXPECT_EQ(Logged(), (std::vector<std::string>{"program aborted with error:",
                                                "Abort requested by user......",
                                                ""}));
  EXPECT_EQ(NewestStatus(), "Abort requested by user......");
}

TEST_F(FatalWithLogTest, DebugPauseEnterLetsTheErrorEndTheRun) {
  rs.settings.debug = true;
  // The x comes before the Enter and must not turn the error into an abort: the exit code stays 5.
  // The "<press a key>..." prompt belongs to the screen and is absent from the log.
  env.QueueKeys("x\r");
  EXPECT_EQ(ExitOf([&] { FatalError(5, 5, "BBS"); }), 5);
  EXPECT_EQ(Logged(),
            (std::vector<std::string>{
                "program aborted with error:",
                "<< ERROR >> Too many users in USERLOG.BBS", ""}));
  EXPECT_EQ(NewestStatus(),
            "<< ERROR >> Too many users in USERLOG.BBS  <press a key>...");
}

// With a detail line the prompt moves to that line, the last one shown. One Enter is queued for
// both lines, and exit code 4 instead of 9 shows that no second pause asked for a key.
TEST_F(FatalWithLogTest, DetailLineFollowsTheMessageAndOnePauseWaitsForBoth) {
  rs.settings.debug = true;
  env.QueueKeys("\r");
  EXPECT_EQ(ExitOf([&] {
              FatalError(kErrCopy, kExitFileOp, "USERLOG.BBS",
                         CauseOfIoError(101));
            }),
            4);
  EXPECT_EQ(Logged(), (std::vector<std::string>{
                          "program aborted with error:",
                          "<< ERROR >> A problem occurred when copying "
                          "USERLOG.BBS",
                          "Cause: disk full", ""}));
  EXPECT_EQ(NewestStatus(), "Cause: disk full  <press a key>...");
  // The detail must follow the message's newline directly, so no prompt may stand between the two.
  EXPECT_NE(env.Stderr().find("<< ERROR >> A problem occurred when copying "
                              "USERLOG.BBS\nCause: disk full"),
            std::string::npos)
      << env.Stderr();
}

// These causes name no file, unlike the texts of IoErrorMessage: for 5 that one says "File access
// denied: F.DAT".
TEST(CauseOfIoErrorTest, SaysWhatTheNumberMeansToASysop) {
  const std::pair<uint8_t, const char*> cases[] = {
      {2, "Cause: file not found"},
      {3, "Cause: path not found (a directory is missing)"},
      {4, "Cause: too many open files"},
      {5, "Cause: access denied (read-only file or disk, or no permission)"},
      {15, "Cause: invalid drive (a letter that names no drive or folder here)"},
      {101, "Cause: disk full"},
      {162, "Cause: I/O error 162 (a device or file system failure)"},
  };
  for (const auto& [ioError, text] : cases) {
    EXPECT_EQ(CauseOfIoError(ioError).Str(), text);
  }
}

// A refusal of a directory is named as one; any other cause, and a
// refusal of a file, keep their words.
TEST_F(FatalTest, CauseOfAFileErrorTellsADirectoryFromARefusal) {
  // The directory is created as SUB but also asked for as "sub". It must be found in either case,
  // and the cause repeats the name as the caller spelled it.
  std::filesystem::create_directory(dir.File("SUB"));
  dir.Write("FILE.TXT", "x");
  const struct {
    const char* name;
    uint8_t ioError;
    const char* cause;
  } cases[] = {
      {"SUB", 5, "Cause: SUB is a directory, not a file"},
      {"sub", 5, "Cause: sub is a directory, not a file"},
      {"SUB", 101, "Cause: disk full"},
      {"FILE.TXT", 5,
       "Cause: access denied (read-only file or disk, or no permission)"},
      {"NOPE", 5,
       "Cause: access denied (read-only file or disk, or no permission)"},
      {"", 5, "Cause: access denied (read-only file or disk, or no permission)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CauseOfFileError(env, c.name, c.ioError).Str(), c.cause)
        << c.name;
  }
}

// The order is message, detail, then hints as given. Only the last hint, "second fix", carries the
// prompt, so a single Enter answers for all four lines.
TEST_F(FatalWithLogTest, HintLinesFollowTheDetailAndShareItsPause) {
  rs.settings.debug = true;
  env.QueueKeys("\r");
  EXPECT_EQ(ExitOf([&] {
              FatalErrorWithHints(kErrDbfLayout, kExitDbfLayout, "(checksum)",
                                  "why", {"first fix", "second fix"});
            }),
            2);
  EXPECT_EQ(Logged(),
            (std::vector<std::string>{
                "program aborted with error:",
                "<< ERROR >> USERLOG.DBF is not the correct version (checksum)",
                "why", "first fix", "second fix", ""}));
  EXPECT_EQ(NewestStatus(), "second fix  <press a key>...");
}

// Only a failure on a file whose name a cut value gave says so, and only
// for that value.
TEST_F(FatalWithLogTest, ACutValueIsNamedOnTheFailuresOfItsFile) {
  rs.settings.tbbsPath = std::string(40, 'B');
  // The flag is set by hand beside a value of exactly 40 characters, since the length alone does
  // not tell a cut value from one that just fits.
  rs.settings.tbbsPathCut = true;
  const std::string cut =
      "TBBS_PATH was cut to 40: \"" + std::string(40, 'B') + "\"";
  const struct {
    NamedBy namedBy;
    uint8_t code;
    bool named;
  } cases[] = {
      {NamedBy::kTbbsPath, kErrIoText, true},
      {NamedBy::kTbbsPath, kErrMissingFile, true},
      {NamedBy::kDbfName, kErrIoText, false},
      {NamedBy::kErrorLog, kErrIoText, false},
      {NamedBy::kNothing, kErrIoText, false},
      {NamedBy::kTbbsPath, kErrDuplicate, false},  // not about a name
  };
  for (const auto& c : cases) {
    ExitOf([&] {
      FatalError(c.code, kExitFileOp, "USERLOG.BBS", Text(), c.namedBy);
    });
    // The report's last line, as batch shows it: the box wraps it.
    EXPECT_EQ(env.Stderr().ends_with("\n" + cut + "\n"), c.named)
        << env.Stderr();
  }
}

// Esc replaces the error: exit code 9 instead of 5, and a log with the abort's report alone. The
// error's own lines must therefore not be logged before the key is known.
TEST_F(FatalWithLogTest, DebugPauseEscTurnsTheErrorIntoAnAbort) {
  rs.settings.debug = true;
  env.QueueKeys("\x1b");
  EXPECT_EQ(ExitOf([&] { FatalError(5, 5, "BBS"); }), 9);
  // The first message stays on the screen only; the abort makes no pause.
  EXPECT_EQ(Logged(), (std::vector<std::string>{"program aborted with error:",
                                                "Abort requested by user......",
                                                ""}));
  EXPECT_EQ(WindowRow(kStatusWindow, 2),
            "<< ERROR >> Too many users in USERLOG.BBS  <press a key>...");
  EXPECT_EQ(NewestStatus(), "Abort requested by user......");
  EXPECT_EQ(rs.errorLog, kNoFile);
  EXPECT_TRUE(rs.console.image.cursorVisible);
}

// A host on which only the drives D and E have no folder.
class TwoUnmappedDrives : public EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;
  // Knows capital letters only, so a path written with "d:" gets its hint only if the letter is
  // capitalised before this is asked.
  bool UnmappedDrive(char letter) override {
    return letter == 'D' || letter == 'E';
  }
};

TEST_F(FatalTest, AFileFailureNamesTheFirstUnmappedDriveOnceWithOnePause) {
  TwoUnmappedDrives host(env);
  // A run of its own is needed because the drives are asked of the run's environment. The wrapper
  // is declared first and so outlives the run that uses it.
  RunState run(host);
  DrawScreen(run.Con());
  // C has a folder, D and E have none. The path is looked at before the table's name, so D is
  // reported first; once the path has no drive letter, E comes up.
  run.settings.errorLogName = "C:\\ERROR.LOG";
  run.settings.tbbsPath = "D:\\TBBS\\";
  run.settings.dbfName = "E:USERLOG.DBF";
  EXPECT_EQ(DriveHint(run.env, run.settings),
            "Drive D: names no folder: set QUELDRAN_DRIVE_D=dir");
  run.settings.tbbsPath = "d:\\TBBS\\";  // either case of the letter
  EXPECT_EQ(DriveHint(run.env, run.settings),
            "Drive D: names no folder: set QUELDRAN_DRIVE_D=dir");
  run.settings.tbbsPath = "TBBS\\";
  EXPECT_EQ(DriveHint(run.env, run.settings),
            "Drive E: names no folder: set QUELDRAN_DRIVE_E=dir");

  // In debug mode the message and its hint share one pause.
  run.settings.debug = true;
  env.QueueKeys("\r");
  EXPECT_EQ(ExitOf(run, [&] { FatalError(1, 1, "E:USERLOG.DBF"); }), 1);
  EXPECT_EQ(WindowRowOf(run, kStatusWindow, 2),
            "<< ERROR >> Can't find file \"E:USERLOG.DBF\"");
  EXPECT_EQ(WindowRowOf(run, kStatusWindow, 3),
            "Drive E: names no folder: set QUELDRAN_DRIVE_E=dir  <press a "
            "key>...");
  // One Enter was queued: a second pause would have found no key and
  // ended the run as an abort (9).
}

TEST_F(FatalTest, NoHintWhereEveryDriveHasItsFolder) {
  rs.settings.tbbsPath = "C:\\TBBS\\";
  // Whether C has a folder depends on the host running the test, so the expected hint is worked
  // out from the same question.
  EXPECT_EQ(DriveHint(rs.env, rs.settings), env.UnmappedDrive('C')
                               ? "Drive C: names no folder: set QUELDRAN_DRIVE_C=dir"
                               : "");
  TwoUnmappedDrives host(env);
  RunState run(host);
  DrawScreen(run.Con());
  run.settings.tbbsPath = "C:\\TBBS\\";
  run.settings.dbfName = "USERLOG.DBF";
  EXPECT_EQ(DriveHint(run.env, run.settings), "");
  // The run's own checks never get one.
  run.settings.dbfName = "D:\\USERLOG.DBF";
  EXPECT_EQ(ExitOf(run, [&] { FatalError(kErrDbfLayout, 2, "(filesize)"); }), 2);
  // Row 3 is the proof that no hint came: in the test before, the hint took row 3 and pushed the
  // message up to row 2.
  EXPECT_EQ(WindowRowOf(run, kStatusWindow, 3),
            "<< ERROR >> USERLOG.DBF is not the correct version (filesize)");
}

}  // namespace
}  // namespace queldran::testing
