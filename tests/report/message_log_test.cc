/*
 * Checks where run messages end up (log file, screen windows or standard output) and how a run
 * ends when a log call fails. Most tests open the log on the fixture's run state, send messages or
 * held lines, and compare the whole log with kHeader plus the expected lines, so an extra or
 * misplaced line fails too. Failures are injected through the TestEnv, and ExitOf turns the RunEnd
 * they cause into an exit code while keeping its details in `end`. The later fixture runs the same
 * calls with no log file name set.
 */
#include "report/message_log.h"

#include <functional>
#include <string>
#include <vector>

#include "report/fatal.h"
#include "report_fixture.h"

namespace queldran::testing {
namespace {

using Strings = std::vector<std::string>;

// Must stay ahead of kHeader, which copies it: objects in one source file are initialized in the
// order they are defined.
const std::string kRule(78, '=');
// The leading empty string is the blank line that sets a run off from whatever the log already
// holds. The time fits only while a test leaves the clock step alone.
const Strings kHeader = {"", kRule, "Friday December 1, 1995, 10:00:00 a.m.",
                         "", "Running in >>> Update <<< mode."};

class MessageLogTest : public ReportTest {
 protected:
  // Makes ModeLine yield the last line of kHeader; a test that changes the mode can no longer
  // compare with kHeader as it is.
  MessageLogTest() { rs.settings.modeUpdate = true; }

  uint8_t FailOn(FileOp op, uint8_t error) {
    // Captures by value because the predicate is called during later file calls, after FailOn has
    // returned. Calls on other files get 0, which means no failure.
    env.FailWhen([op, error](const FileCall& c) -> uint8_t {
      return c.op == op && c.name == "ERROR.LOG" ? error : 0;
    });
    return error;
  }
};

TEST_F(MessageLogTest, CreatesTheLogWithTheRunHeader) {
  OpenLog(rs.Log(), ModeLine(rs.settings));
  EXPECT_TRUE(rs.LogOpen);
  EXPECT_EQ(LogLines(), kHeader);
  // The same header opens the Progress window, without a leading line break.
  EXPECT_EQ(WindowRow(kProgressWindow, 1),
            "Friday December 1, 1995, 10:00:00 a.m.");
  EXPECT_EQ(WindowRow(kProgressWindow, 2), "Running in >>> Update <<< mode.");
}

TEST_F(MessageLogTest, ScreenReadsTheClockAgain) {
  // With the clock moving, the two headers differ: the log shows 10:00:01 and the window 10:00:03,
  // so the window's time comes from a later reading and is not a copy of the log line.
  env.SetClockStep(1);
  OpenLog(rs.Log(), ModeLine(rs.settings));
  EXPECT_EQ(LogLines()[2], "Friday December 1, 1995, 10:00:01 a.m.");
  EXPECT_EQ(WindowRow(kProgressWindow, 1),
            "Friday December 1, 1995, 10:00:03 a.m.");
}

TEST_F(MessageLogTest, ModeLines) {
  struct {
    bool update, append, overwrite;
    const char* line;
  } cases[] = {
      {true, false, false, "Running in >>> Update <<< mode."},
      {false, true, false, "Running in >>> Append <<< mode."},
      {true, true, false, "Running in >>> Update and Append <<< mode."},
      {false, false, true, "Running in >>> Overwrite <<< mode."},
  };
  for (const auto& c : cases) {
    // Each case assigns all three flags, so neither the constructor's update mode nor the previous
    // case leaks into the next.
    rs.settings.modeUpdate = c.update;
    rs.settings.modeAppend = c.append;
    rs.settings.modeOverwrite = c.overwrite;
    EXPECT_EQ(ModeLine(rs.settings), c.line);
  }
}

TEST_F(MessageLogTest, SecondRunAppendsBehindTheFirst) {
  // Both runs share one run state, so CloseLog has to reset LogOpen and errorLog before the second
  // OpenLog.
  for (const char* line : {"first run", "second run"}) {
    OpenLog(rs.Log(), ModeLine(rs.settings));
    WriteLogLine(rs.Log(), line);
    CloseLog(rs.Log());
    EXPECT_FALSE(rs.LogOpen);
    EXPECT_EQ(rs.errorLog, kNoFile);
  }
  // The second run repeats the full header, which gives 5 + 1 + 5 + 1 = 12 lines.
  Strings expected = kHeader;
  expected.push_back("first run");
  expected.insert(expected.end(), kHeader.begin(), kHeader.end());
  expected.push_back("second run");
  EXPECT_EQ(LogLines(), expected);
}

TEST_F(MessageLogTest, LogLevelDecidesWhatIsLogged) {
  // Indexed by the log level; row 0 only pads the table, as levels start at 1. A message is logged
  // when its number is at most the level: number 2 is missing at level 1 and present from level 2
  // on. Rows 3 and 4 are equal because no message here has number 4.
  const Strings perLevel[] = {
      {},
      {"refused"},
      {"refused", "over range"},
      {"refused", "over range", "strange flag"},
      {"refused", "over range", "strange flag"},
      {"refused", "over range", "strange flag", "counts"},
  };
  for (uint8_t level = 1; level <= 5; ++level) {
    // A directory, environment and run state of its own for each level; on the fixture's, the log
    // would append and earlier levels' lines would show up in later ones.
    TempDir run;
    TestEnv runEnv(run.path());
    RunState state(runEnv);
    DrawScreen(state.Con());
    state.settings.modeUpdate = true;
    state.settings.logLevel = level;
    OpenLog(state.Log(), ModeLine(state.settings));
    StatusMessage(state.Log(), 0, "refused");
    StatusMessage(state.Log(), 2, "over range");
    StatusMessage(state.Log(), 3, "strange flag");
    ProgressMessage(state.Log(), 5, "counts");
    CloseLog(state.Log());

    Strings expected = kHeader;
    expected.insert(expected.end(), perLevel[level].begin(),
                    perLevel[level].end());
    // The cast to int makes a failure print the level as a number, since a uint8_t is streamed as
    // a character.
    EXPECT_EQ(Lines(run.Read("ERROR.LOG")), expected) << int{level};
    // The screen shows every message at every level.
    FlushScreen(state.Con());
    for (const char* text : {"refused", "over range", "strange flag", "counts"}) {
      EXPECT_NE(runEnv.Stderr().find(std::string(text) + "\n"),
                std::string::npos)
          << text;
    }
  }
}

// Without an open log both calls still return normally and create no file. The plain log line does
// not displace the message in the status window.
TEST_F(MessageLogTest, MessagesBeforeTheLogIsOpenAreShownOnly) {
  StatusMessage(rs.Log(), 0, "early");
  WriteLogLine(rs.Log(), "early line");
  EXPECT_FALSE(dir.Exists("ERROR.LOG"));
  EXPECT_EQ(NewestStatus(), "early");
}

TEST_F(MessageLogTest, FailedWriteEndsTheProcessWithItsNumber) {
  OpenLog(rs.Log(), ModeLine(rs.settings));
  // Installed after OpenLog, so the header is already on disk and the first write to fail is the
  // message's own.
  FailOn(FileOp::kWrite, 101);
  EXPECT_EQ(ExitOf([&] { StatusMessage(rs.Log(), 0, "refused"); }), 101);
  EXPECT_EQ(end.runtimeError, "Runtime error 101 at log write.");
  EXPECT_EQ(LogLines(), kHeader);
  EXPECT_NE(rs.errorLog, kNoFile);  // nothing is closed
}

// The log writes since call `from`.
size_t LogWrites(const TestEnv& env, size_t from) {
  size_t n = 0;
  for (size_t i = from; i < env.Calls().size(); ++i) {
    const FileCall& c = env.Calls()[i];
    if (c.op == FileOp::kWrite && c.name == "ERROR.LOG") ++n;
  }
  return n;
}

// Held lines wait, then go out in one write ahead of the next line that is
// not held (or of the flush, or of the close), in the order they came.
TEST_F(MessageLogTest, HeldLinesGoOutTogetherBeforeTheNextLine) {
  rs.settings.logLevel = 5;
  // The held lines share one write. A following line that is not held adds its own, hence 2 for
  // the message and the log line, but 1 for the flush and the close, which bring no text.
  const struct {
    const char* name;
    std::function<void(const MessageLog&)> next;
    size_t writes;  // of the held lines and the next one
    Strings lines;
  } cases[] = {
      {"a status message",
       [](const MessageLog& log) { StatusMessage(log, 0, "refused"); }, 2,
       {"w1", "w2", "r1", "refused"}},
      {"a log line", [](const MessageLog& log) { WriteLogLine(log, "T"); }, 2,
       {"w1", "w2", "r1", "T"}},
      {"the flush", [](const MessageLog& log) { FlushLog(log); }, 1,
       {"w1", "w2", "r1"}},
      {"the close", [](const MessageLog& log) { CloseLog(log); }, 1,
       {"w1", "w2", "r1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the log left by the previous case; OpenLog appends, so the old lines would otherwise
    // precede the expected ones.
    dir.Write("ERROR.LOG", "");
    OpenLog(rs.Log(), ModeLine(rs.settings));
    // Taken after the header is written, so LogWrites counts only what the case itself causes.
    const size_t start = env.Calls().size();
    StatusMessageHeld(rs.Log(), 2, "w1");
    StatusMessageHeld(rs.Log(), 3, "w2");
    // Number 6 exceeds the level of 5, so this message reaches the screen but never joins the held
    // lines; no case lists it.
    StatusMessageHeld(rs.Log(), 6, "above LOGLEVEL");
    HoldLogLine(rs.Log(), "r1");
    EXPECT_EQ(LogWrites(env, start), 0u);
    EXPECT_EQ(NewestStatus(), "above LOGLEVEL");  // shown at once
    c.next(rs.Log());
    EXPECT_EQ(LogWrites(env, start), c.writes);
    Strings expected = kHeader;
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(LogLines(), expected);
    // The close case has already closed the log through c.next.
    if (rs.LogOpen) CloseLog(rs.Log());
  }
}

// The held lines' write is a log write: its failure ends the process the
// same way, and the close does not try them again.
TEST_F(MessageLogTest, FailedWriteOfHeldLinesEndsTheProcess) {
  OpenLog(rs.Log(), ModeLine(rs.settings));
  HoldLogLine(rs.Log(), "r1");
  FailOn(FileOp::kWrite, 101);
  EXPECT_EQ(ExitOf([&] { FlushLog(rs.Log()); }), 101);
  EXPECT_EQ(end.runtimeError, "Runtime error 101 at log write.");
  // Lifts the failure so that a second attempt by CloseLog would succeed and show up in both
  // checks below.
  env.FailWhen([](const FileCall&) -> uint8_t { return 0; });
  const size_t start = env.Calls().size();
  CloseLog(rs.Log());
  EXPECT_EQ(LogWrites(env, start), 0u);
  EXPECT_EQ(LogLines(), kHeader);
}

TEST_F(MessageLogTest, ShortWriteIsADiskFull) {
  OpenLog(rs.Log(), ModeLine(rs.settings));
  // One past the calls recorded so far is the next call, so the header stays intact and the write
  // of the log line is the one cut short.
  env.FailCall(env.Calls().size() + 1, 0, 3);
  EXPECT_EQ(ExitOf([&] { WriteLogLine(rs.Log(), "Totals: 0"); }), 101);
  EXPECT_EQ(end.runtimeError, "Runtime error 101 at log write.");
}

TEST_F(MessageLogTest, FailedHeaderWriteLeavesTheLogClosed) {
  // LogOpen may become true only once the header is out. The exit code is the write's own error
  // number, as for any other failed log write here.
  FailOn(FileOp::kWrite, 6);
  EXPECT_EQ(ExitOf([&] { OpenLog(rs.Log(), ModeLine(rs.settings)); }), 6);
  EXPECT_FALSE(rs.LogOpen);
}

TEST_F(MessageLogTest, LogThatCannotBeOpened) {
  // The file has to exist for OpenLog to take the open path; with no file it creates one, as the
  // next test does.
  dir.Write("ERROR.LOG", "old\r\n");
  FailOn(FileOp::kOpen, 5);
  // Failing to open is a reported error with exit code 4, whatever the DOS number was (5 here),
  // and sets no runtime error text. The number only selects the wording, "File access denied".
  EXPECT_EQ(ExitOf([&] { OpenLog(rs.Log(), ModeLine(rs.settings)); }), 4);
  EXPECT_EQ(end.runtimeError, "");
  EXPECT_EQ(NewestStatus(), "<< ERROR >> File access denied: ERROR.LOG");
  EXPECT_EQ(dir.Read("ERROR.LOG"), "old\r\n");
  EXPECT_FALSE(rs.LogOpen);
}

TEST_F(MessageLogTest, LogThatCannotBeCreated) {
  FailOn(FileOp::kCreate, 3);
  EXPECT_EQ(ExitOf([&] { OpenLog(rs.Log(), ModeLine(rs.settings)); }), 4);
  EXPECT_EQ(NewestStatus(), "<< ERROR >> Path not found: ERROR.LOG");
  EXPECT_FALSE(dir.Exists("ERROR.LOG"));
}

TEST_F(MessageLogTest, FailedCloseIsReportedOnTheScreenOnly) {
  OpenLog(rs.Log(), ModeLine(rs.settings));
  FailOn(FileOp::kClose, 5);
  // The message cannot go to the log that is being closed, so LogOpen is already false when it is
  // reported and the file keeps just the header.
  EXPECT_EQ(ExitOf([&] { CloseLog(rs.Log()); }), 4);
  EXPECT_EQ(NewestStatus(), "<< ERROR >> File access denied: ERROR.LOG");
  EXPECT_FALSE(rs.LogOpen);
  EXPECT_EQ(LogLines(), kHeader);
}

TEST_F(MessageLogTest, DebugPauseAfterTheHeader) {
  rs.settings.debug = true;
  // Queued before OpenLog, which waits for a key inside the call when debug is on.
  env.QueueKeys("\r");
  OpenLog(rs.Log(), ModeLine(rs.settings));
  EXPECT_TRUE(rs.LogOpen);
  EXPECT_EQ(WindowRow(kProgressWindow, 2),
            "Running in >>> Update <<< mode.  <press a key>...");
}

TEST_F(MessageLogTest, AbortAtTheHeaderPauseLogsNoAbortLines) {
  rs.settings.debug = true;
  // The character 3 is Ctrl-C. Unlike a failed write, which leaves the handle open, this end
  // closes the log: errorLog is back to kNoFile.
  env.QueueKeys("\x03");
  EXPECT_EQ(ExitOf([&] { OpenLog(rs.Log(), ModeLine(rs.settings)); }), 9);
  EXPECT_EQ(LogLines(), kHeader);
  EXPECT_EQ(rs.errorLog, kNoFile);
  EXPECT_EQ(NewestStatus(), "Abort requested by user......");
}

class LogToStdoutTest : public MessageLogTest {
 protected:
  // Runs after the MessageLogTest constructor, so update mode is set here too and kHeader still
  // applies.
  LogToStdoutTest() { rs.settings.errorLogName = ""; }
};

TEST_F(LogToStdoutTest, LinesGoToStandardOutputInBatch) {
  OpenLog(rs.Log(), ModeLine(rs.settings));
  StatusMessage(rs.Log(), 0, "refused");
  WriteLogLine(rs.Log(), "Totals");
  CloseLog(rs.Log());
  Strings expected = kHeader;
  expected.push_back("refused");
  expected.push_back("Totals");
  EXPECT_EQ(Lines(env.Stdout()), expected);
  EXPECT_TRUE(dir.List().empty());
}

// Standard output may be the same stream as standard error: nothing waits
// there, so the two keep their order.
TEST_F(LogToStdoutTest, NothingIsHeld) {
  OpenLog(rs.Log(), ModeLine(rs.settings));
  StatusMessageHeld(rs.Log(), 0, "w1");
  HoldLogLine(rs.Log(), "r1");
  Strings expected = kHeader;
  expected.push_back("w1");
  expected.push_back("r1");
  // Compared while the log is still open, so the lines must have gone out without the help of a
  // flush or close.
  EXPECT_EQ(Lines(env.Stdout()), expected);
  EXPECT_TRUE(rs.logHeld.empty());
}

TEST_F(LogToStdoutTest, FailedWriteToStandardOutput) {
  OpenLog(rs.Log(), ModeLine(rs.settings));
  // Standard output has an operation of its own, so the predicate needs no file name, unlike the
  // one in FailOn.
  env.FailWhen([](const FileCall& c) -> uint8_t {
    return c.op == FileOp::kStdout ? 162 : 0;
  });
  EXPECT_EQ(ExitOf([&] { WriteLogLine(rs.Log(), "Totals"); }), 162);
  EXPECT_EQ(end.runtimeError, "Runtime error 162 at log write.");
}

TEST_F(LogToStdoutTest, TerminalShowsTheLogInItsWindows) {
  // Set before OpenLog so that the header goes to the window as well; standard output stays empty
  // to the end.
  env.SetTerminal(true);
  OpenLog(rs.Log(), ModeLine(rs.settings));
  StatusMessage(rs.Log(), 0, "refused");
  WriteLogLine(rs.Log(), "Totals: 1 records APPENDED, 0 records UPDATED.");
  EXPECT_EQ(ExitOf([&] { FatalError(4, 4, "USERLOG.PTR"); }), 4);
  EXPECT_EQ(env.Stdout(), "");
  // Row 3 follows the header's date and mode line in rows 1 and 2.
  EXPECT_EQ(WindowRow(kProgressWindow, 3),
            "Totals: 1 records APPENDED, 0 records UPDATED.");
  // Row 2, not the bottom row: the fatal error's message came later and pushed this one up.
  EXPECT_EQ(WindowRow(kStatusWindow, 2), "refused");
}

}  // namespace
}  // namespace queldran::testing
