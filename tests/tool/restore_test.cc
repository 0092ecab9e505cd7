// restore: the backups of the last run back in place, whole or not at all,
// and only where the log says they still stand for the board; the log's
// account of the last run read as queldran writes it.
#include <filesystem>
#include <functional>
#include <algorithm>
#include <map>

#include "tool_files.h"
#include "piece_env.h"
#include "platform/io_errors.h"
#include "platform/mem_env.h"
#include "run_log.h"
#include "tool_fixture.h"

namespace queldran::testing {
namespace {

// Builds run logs as text and boards as sets of files, runs the restore command on them, and
// compares its exit code, its lines and the bytes it leaves. The small helpers at the top write a
// run's header and its endings; the RunLogTest cases feed these to the log reader alone, the later
// tests go through RunToolWith. MemBoard is the usual starting point: a finished run with its
// backups, whose times and bytes a case then shifts. StampChangesWith has to come before the
// PutFile it is meant to date, because it sets the time for the writes after it. The last tests
// fail file calls one by one and check what is left.
const std::string kRule(78, '=');

// The text opens with a line break, so a header added after an unfinished line still starts on a
// line of its own. The case of an abort line followed at once by a new header relies on that.
std::string Header(const std::string& when, const std::string& mode) {
  return "\r\n" + kRule + "\r\n" + when + "\r\n\r\nRunning in >>> " + mode +
         " <<< mode.\r\n";
}

// Takes the time of day alone, since the closing line carries no date. The reader has to work out
// the day from the run's header, which the case over midnight checks.
std::string Finished(const std::string& at) {
  return "\r\nTotals: 0 records APPENDED, 1 records UPDATED.\r\n\r\n"
         "**** program finished normally, at " +
         at + " ****\r\n" + kRule + "\r\n";
}

// The message stands on the line after the marker and no time is given, so the end of an aborted
// run can be dated only by the log file's own time.
std::string Aborted(const std::string& message) {
  return "program aborted with error:\r\n" + message + "\r\n\r\n";
}

// The header time of the last run in most cases, the same moment as At(10, 0, 0).
const char kStart[] = "Friday December 1, 1995, 10:00:00 a.m.";

// Leaves the day of the week unset, so readings made here are compared through ReadingText, whose
// text holds date and time but no weekday. The day can be moved on for a run that ends after
// midnight.
ClockReading At(int hour, int minute, int second, int day = 1) {
  ClockReading r;
  r.year = 1995;
  r.month = 12;
  r.day = static_cast<uint8_t>(day);
  r.hour = static_cast<uint8_t>(hour);
  r.minute = static_cast<uint8_t>(minute);
  r.second = static_cast<uint8_t>(second);
  return r;
}

// The twelve-hour forms that are easy to get wrong: an hour of 0 in the morning stays 0, 12 p.m.
// stays 12, and 1:07:03 p.m. becomes 13:07:03 even with the extra blank that pads a one-digit
// hour.
TEST(RunLogTest, TheLogsTimesAreReadAsTheClockGaveThem) {
  struct Case {
    const char* line;
    int hour, minute, second;
  };
  const Case cases[] = {
      {"Friday December 1, 1995, 10:00:00 a.m.", 10, 0, 0},
      {"Friday December 1, 1995, 0:05:09 a.m.", 0, 5, 9},
      {"Friday December 1, 1995, 12:00:00 p.m.", 12, 0, 0},
      {"Friday December 1, 1995,  1:07:03 p.m.", 13, 7, 3},
      {"Friday December 1, 1995, 11:59:59 p.m.", 23, 59, 59},
  };
  for (const Case& c : cases) {
    // The fields are read through the optional below, so a line that does not parse has to end the
    // test here.
    std::optional<ClockReading> r = tool::ParseLogDateTime(c.line);
    ASSERT_TRUE(r) << c.line;
    EXPECT_EQ(r->year, 1995);
    EXPECT_EQ(r->month, 12);
    EXPECT_EQ(r->day, 1);
    EXPECT_EQ(r->dayOfWeek, 5);
    EXPECT_EQ(r->hour, c.hour) << c.line;
    EXPECT_EQ(r->minute, c.minute);
    EXPECT_EQ(r->second, c.second);
  }
  // Near misses that must give no reading: a date without its time, a shortened month name, an
  // hour of 13 with p.m., and a log line that is no date at all. A reader that let one through
  // could take an ordinary line for the start of a run.
  for (const char* bad :
       {"Friday December 1, 1995", "Friday Dec 1, 1995, 10:00:00 a.m.",
        "Friday December 1, 1995, 13:00:00 p.m.",
        "program aborted with error:"}) {
    EXPECT_FALSE(tool::ParseLogDateTime(bad)) << bad;
  }
}

// Most logs here put a complete earlier run in front. The reader must drop what it learned of that
// run at the next header: an aborted or cut-off second run must not inherit the first one's good
// ending or its logged lines.
TEST(RunLogTest, TheLastRunAndHowItEnded) {
  using End = tool::LoggedRun::End;
  struct Case {
    const char* what;
    std::string log;
    bool found;
    End end;
    // Whether the run got as far as logging work of its own. Warnings about the configuration do
    // not count, nor does an abort right after the header; the line with the user counts does,
    // even when warnings stand before it.
    bool logged;
    // Compared only for runs that finished; the other cases leave it empty.
    ClockReading finished;
    const char* message;
  };
  // A finished run of the day before. Its date differs from that of kStart, so a reader that
  // stopped at the first run would show up in the date check below.
  const std::string earlier =
      Header("Thursday November 30, 1995, 9:00:00 a.m.", "Append") +
      "Found 3 users in TBBS userlog, and 2 users in USERLOG.DBF\r\n" +
      Finished("9:00:01 a.m.");
  // In the case over midnight the run starts at 11:59:58 p.m. on December 1 and closes at 0:00:03
  // a.m. The closing time is earlier than the start, so it belongs to the next day and must read
  // as December 2, 00:00:03.
  const Case cases[] = {
      {"no run", "", false, End::kUnrecorded, false, {}, ""},
      {"finished", earlier + Header(kStart, "Update") +
                       "dbf size checks ok\r\n" + Finished(" 1:00:02 p.m."),
       true, End::kFinished, true, At(13, 0, 2), ""},
      {"over midnight",
       Header("Friday December 1, 1995, 11:59:58 p.m.", "Update") +
           Finished("0:00:03 a.m."),
       true, End::kFinished, true, At(0, 0, 3, 2), ""},
      {"aborted", earlier + Header(kStart, "Append") +
                      Aborted("<< ERROR >> Disk full"),
       true, End::kAborted, false, {}, "<< ERROR >> Disk full"},
      {"stopped after the counts",
       earlier + Header(kStart, "Update") +
           "Found 3 users in TBBS userlog, and 2 users in USERLOG.DBF\r\n",
       true, End::kUnrecorded, true, {}, ""},
      {"stopped after the header", earlier + Header(kStart, "Update"), true,
       End::kUnrecorded, false, {}, ""},
      {"stopped after the configuration's warnings",
       earlier + Header(kStart, "Update") +
           "Warning: QUELDRAN.CFG line 2: unknown key \"MDOE\": queldran "
           "ignores the line\r\n",
       true, End::kUnrecorded, false, {}, ""},
      {"the counts after the configuration's warnings",
       earlier + Header(kStart, "Update") +
           "Warning: QUELDRAN.CFG line 2: unknown key \"MDOE\": queldran "
           "ignores the line\r\nFound 3 users in TBBS userlog, and 2 users "
           "in USERLOG.DBF\r\n",
       true, End::kUnrecorded, true, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<tool::LoggedRun> run = tool::LastLoggedRun(c.log);
    ASSERT_EQ(run.has_value(), c.found);
    // The empty log gives no run, and there is nothing further to compare.
    if (!run) continue;
    // The first ten characters are the date. They tell the last run from the earlier one of
    // November 30.
    EXPECT_EQ(tool::ReadingText(run->start).substr(0, 10), "1995-12-01");
    EXPECT_EQ(run->end, c.end);
    EXPECT_EQ(run->loggedAfterHeader, c.logged);
    EXPECT_EQ(run->abortMessage, c.message);
    if (c.end == End::kFinished) {
      EXPECT_EQ(tool::ReadingText(run->finished),
                tool::ReadingText(c.finished));
    }
  }
}

// The log read as its pieces come tells what the whole log tells, however
// it is cut: through a line, between a CR and its LF, or byte by byte.
TEST(RunLogTest, ThePiecesOfALogTellWhatTheWholeTells) {
  const std::string earlier =
      Header("Thursday November 30, 1995, 9:00:00 a.m.", "Append") +
      "Found 3 users in TBBS userlog, and 2 users in USERLOG.DBF\r\n" +
      Finished("9:00:01 a.m.");
  // The order matters: the checks after the loop pick out entries 6 and 7 by index, so a new log
  // belongs at the end.
  const std::string logs[] = {
      "",
      earlier,
      earlier + Header(kStart, "Update") + "dbf size checks ok\r\n" +
          Finished(" 1:00:02 p.m."),
      earlier + Header(kStart, "Append") + Aborted("<< ERROR >> Disk full"),
      earlier + Header(kStart, "Update"),
      // No line feed after the last line, nor after the abort line.
      earlier + Header(kStart, "Update") + "Found 3 users",
      earlier + Header(kStart, "Update") + "program aborted with error:",
      // A header right after the abort line, where its message would be.
      Header(kStart, "Update") + "program aborted with error:" +
          Header("Friday December 1, 1995, 11:00:00 a.m.", "Append"),
  };
  for (const std::string& log : logs) {
    // The one-call reader gives the expected answer, so this loop proves only that the two ways
    // agree. What the answer should be is pinned by the test above and by the checks after the
    // loop.
    std::optional<tool::LoggedRun> whole = tool::LastLoggedRun(log);
    // Pieces of one byte part every CR from its LF, 2 and 7 let the cuts wander through the lines,
    // and 80 is just the length of a rule of 78 signs with its CR and LF.
    for (size_t piece : {1, 2, 7, 80}) {
      SCOPED_TRACE(log + " in pieces of " + std::to_string(piece));
      tool::LastLoggedRunScan scan;
      // For the empty log the loop body does not run, so Finish is also tried on a scan that was
      // given nothing. The last piece may be shorter, as substr stops at the end of the text.
      for (size_t at = 0; at < log.size(); at += piece) {
        scan.Add(std::string_view(log).substr(at, piece));
      }
      std::optional<tool::LoggedRun> run = scan.Finish();
      ASSERT_EQ(run.has_value(), whole.has_value());
      // Both sides agree that there is no run, so neither optional may be read.
      if (!run) continue;
      EXPECT_EQ(tool::ReadingText(run->start),
                tool::ReadingText(whole->start));
      EXPECT_EQ(run->end, whole->end);
      EXPECT_EQ(run->loggedAfterHeader, whole->loggedAfterHeader);
      EXPECT_EQ(run->abortMessage, whole->abortMessage);
      EXPECT_EQ(tool::ReadingText(run->finished),
                tool::ReadingText(whole->finished));
    }
  }
  // What the last two say, as a whole.
  std::optional<tool::LoggedRun> cut = tool::LastLoggedRun(logs[6]);
  // The log stops in the abort line itself. The run still counts as aborted, with an empty
  // message, although no line feed ever closed the line.
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->end, tool::LoggedRun::End::kAborted);
  EXPECT_EQ(cut->abortMessage, "");
  std::optional<tool::LoggedRun> later = tool::LastLoggedRun(logs[7]);
  ASSERT_TRUE(later);
  // The second header must open a new run and not be swallowed as the message of the abort before
  // it. The later run has logged nothing more, so its end is unrecorded.
  EXPECT_EQ(tool::ReadingText(later->start), "1995-12-01 11:00:00");
  EXPECT_EQ(later->end, tool::LoggedRun::End::kUnrecorded);
}

// Which ends of a run come from the checks before its backups, as the log
// gives their messages: only those say that the run changed nothing.
TEST(RunLogTest, AnEndBeforeTheBackupsIsToldByItsMessage) {
  // The message alone decides, so one that can come from either side of the backups has to count
  // as after them. Answering true there would wrongly say that the run changed nothing and that
  // the backups belong to an earlier run.
  const struct {
    std::string log;
    bool before;
  } cases[] = {
      {Aborted("<< ERROR >> Can't find file \"USERLOG.DBF\""), true},
      {Aborted("<< ERROR >> Can't find file \"BOARD\\USERLOG.PTR\""), true},
      {Aborted("<< ERROR >> USERLOG.BBS is a symbolic link"), true},
      {Aborted("<< ERROR >> USERLOG.PTR is a symbolic link"), true},
      {Aborted("<< ERROR >> USERLOG.BBS holds no sysop record (record 0)"),
       true},
      // The count after the backups says this too.
      {Aborted("<< ERROR >> Too many users in USERLOG.BBS"), false},
      {Aborted("<< ERROR >> A problem occurred when copying USERLOG.BBS"),
       false},
      {Aborted("<< ERROR >> The disk seems to be full!!"), false},
      {Aborted("<< ERROR >> USERLOG.DBF is not the correct version filesize"),
       false},
      {Aborted("Aborted by user"), false},
      // A run that logged no end, or ended well.
      {"", false},
      {Finished("10:00:02 a.m."), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log);
    // Each text is put behind a header, so the empty one stands for a run that was stopped at
    // once. It says nothing of the backups and must give false.
    std::optional<tool::LoggedRun> run =
        tool::LastLoggedRun(Header(kStart, "Update") + c.log);
    ASSERT_TRUE(run);
    EXPECT_EQ(tool::EndedBeforeItsBackups(*run), c.before);
  }
}

// A board in memory after an update run that started at 10:00:00 and
// finished at 10:00:05: the backups made at 10:00:01, the user file
// written at 10:00:03, the pointer file untouched since the day before.
struct MemBoard {
  // Sets the clock before each group of files, in the order the run would have written them. The
  // pointer backup holds the same bytes as the live pointer file, so on an unchanged board only
  // the user file is left to put back; a test that wants both replaced has to write newPointers
  // itself.
  MemBoard() {
    UserMaker maker(17);
    oldUsers = UserFileOf({maker.Make("SYSOP"), maker.Make("ALICE"),
                           maker.Make("BOB")});
    newUsers = UserFileOf({maker.Make("SYSOP"), maker.Make("ALICIA"),
                           maker.Make("BOB")});
    oldPointers = std::string(128, '\x05');
    newPointers = std::string(128, '\x06');
    // The settings and the pointer file are older than the run, as on a board where the run had no
    // reason to touch them.
    files.StampChangesWith(At(9, 0, 0));
    files.PutFile("QUELDRAN.CFG", "MODE=UPDATE\r\n");
    files.PutFile("USERLOG.PTR", oldPointers);
    // One second after the header's time and before the user file's, which is what makes these
    // count as the backups of this run.
    files.StampChangesWith(At(10, 0, 1));
    files.PutFile("ULOGBBS.BAK", oldUsers);
    files.PutFile("ULOGPTR.BAK", oldPointers);
    files.StampChangesWith(At(10, 0, 3));
    files.PutFile("USERLOG.BBS", newUsers);
    files.StampChangesWith(At(10, 0, 5));
    // The file time of the log and the closing time in its text are both 10:00:05. Cases that
    // remove the closing line set the file time on their own.
    files.PutFile("ERROR.LOG", Header(kStart, "Update") +
                                   "dbf size checks ok\r\n" +
                                   Finished("10:00:05 a.m."));
    // The restore itself runs later.
    files.StampChangesWith(At(10, 30, 0));
  }

  // Makes a new TestEnv over the same files for each call, so a second call sees what the first
  // one left behind but none of its recorded calls or faults.
  ToolResult Restore(bool force = false) {
    TestEnv env(files);
    return RunToolWith(env, force ? std::vector<std::string>{"restore",
                                                             "--force"}
                                  : std::vector<std::string>{"restore"});
  }

  // The host files and what restore keeps beside them.
  std::map<std::string, std::string> Host() const {
    // A missing file and an empty one both show as an empty string here. The backups are not in
    // the map, so tests that care for them read them separately.
    std::map<std::string, std::string> host;
    for (const char* name :
         {"USERLOG.BBS", "USERLOG.PTR", "USERLOG.BBS.before-restore",
          "USERLOG.PTR.before-restore", "ULOGBBS.RST", "ULOGPTR.RST"}) {
      host[name] = files.GetFile(name);
    }
    return host;
  }

  MemEnv files;
  // The old bytes are what the backups hold, the new ones what the run wrote. All four are kept so
  // that a test can tell a file put back from one left alone; newPointers is on the board only
  // where a test puts it there.
  std::string oldUsers, newUsers, oldPointers, newPointers;
};

// Each test gets a freshly built board in its own members. Tests that loop over cases mostly make
// a local MemBoard per case, so that one case cannot see the files of another.
class RestoreTest : public ::testing::Test, public MemBoard {};

TEST_F(RestoreTest, PutsBackWhatDiffersAndKeepsWhatItReplaced) {
  // The log's readings are cut to the second: the run logged as ending at
  // 10:00:05 ended before 10:00:06, and the one logged as starting at
  // 10:00:00 started then or later, which a file's clock may show a few
  // milliseconds early.  A user file of 10:00:05.999999999 and backups of
  // 09:59:59.95 still pass.
  for (const char* name : {"USERLOG.BBS", "ULOGBBS.BAK"}) {
    // The bytes are read and written back unchanged, so only the time of the file moves.
    std::string bytes = files.GetFile(name);
    // Both names begin with U, so it takes the second letter to tell USERLOG.BBS from ULOGBBS.BAK.
    if (name[0] == 'U' && name[1] == 'S') {
      // The last nanosecond of the closing second. The log shows 10:00:05 for an end anywhere
      // within that second, so this time cannot be called later than the run.
      files.StampChangesWith(At(10, 0, 5), 999999999);
    } else {
      // Fifty milliseconds before the logged start, within the lag allowed to a file's clock. The
      // refusal cases below place a backup ten milliseconds earlier, at 09:59:59.94, and that one
      // is turned down.
      files.StampChangesWith(At(9, 59, 59), 950000000);
    }
    files.PutFile(name, bytes);
  }
  // Set on again before the restore, so that what it writes is not dated back to the run.
  files.StampChangesWith(At(10, 30, 0));
  ToolResult r = Restore();
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The pointer file already equals its backup, so it is neither replaced nor copied aside, which
  // is why the map below expects no kept file for it. The scratch files must be gone as well.
  EXPECT_EQ(Lines(r.out),
            (std::vector<std::string>{
                "restore: USERLOG.BBS is ULOGBBS.BAK again (3 users); the file "
                "it replaced is kept as USERLOG.BBS.before-restore",
                "restore: USERLOG.PTR already holds what ULOGPTR.BAK holds; "
                "left as it is"}));
  EXPECT_EQ(Host(), (std::map<std::string, std::string>{
                        {"USERLOG.BBS", oldUsers},
                        {"USERLOG.PTR", oldPointers},
                        {"USERLOG.BBS.before-restore", newUsers},
                        {"USERLOG.PTR.before-restore", ""},
                        {"ULOGBBS.RST", ""},
                        {"ULOGPTR.RST", ""}}));
  // Again: nothing left to put back, and the kept file stays.
  r = Restore();
  // The first restore made the user file equal to its backup. Were it replaced again, the kept
  // file would be overwritten with the restored bytes and the run's own version would be lost.
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Lines(r.out)[0],
            "restore: USERLOG.BBS already holds what ULOGBBS.BAK holds; left "
            "as it is");
  EXPECT_EQ(files.GetFile("USERLOG.BBS.before-restore"), newUsers);
}

// A board of 400 users, 200 KB a user file: restore compares and copies
// it a piece at a time, so it never holds a whole file, and the pieces are
// put together right however short the reads come.
TEST_F(RestoreTest, CopiesTheFilesAPieceAtATime) {
  // 400 records of 512 bytes make 204,800 bytes. The two versions part at record 200, which is
  // byte 102,400, so a comparison that looked only at the start of the file would call them equal.
  UserMaker maker(23);
  std::vector<UserlogRecord> board = maker.Board(400);
  const std::string bigOld = UserFileOf(board);
  board[200] = maker.Make("CHANGED BY THE RUN");
  const std::string bigNew = UserFileOf(board);
  // 1000 is not a multiple of 512, so reads cut to that length end inside a record. The pieces
  // must still be joined at the right offsets.
  for (uint32_t readLimit : {0u, 1000u}) {
    SCOPED_TRACE(readLimit);
    files.StampChangesWith(At(10, 0, 1));
    files.PutFile("ULOGBBS.BAK", bigOld);
    // The first pass left a kept file and a restored user file. Both are undone here, so the
    // second pass has the same work to do and its kept file is its own.
    files.EraseFile("USERLOG.BBS.before-restore");
    files.StampChangesWith(At(10, 0, 3));
    files.PutFile("USERLOG.BBS", bigNew);
    files.StampChangesWith(At(10, 30, 0));
    PieceEnv env(files, readLimit);
    ToolResult r = RunToolWith(env, {"restore"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Lines(r.out)[0],
              "restore: USERLOG.BBS is ULOGBBS.BAK again (400 users); the "
              "file it replaced is kept as USERLOG.BBS.before-restore");
    EXPECT_EQ(files.GetFile("USERLOG.BBS"), bigOld);
    EXPECT_EQ(files.GetFile("USERLOG.BBS.before-restore"), bigNew);
    // With room on the disk the backup is copied and stays where it was, so the restore could be
    // repeated.
    EXPECT_EQ(files.GetFile("ULOGBBS.BAK"), bigOld);
    // The two bounds belong together: the first ties the writes to the tool's own piece size, the
    // second still fails if that size were raised to the size of the whole file.
    EXPECT_LE(env.LargestWrite(), tool::kFilePiece);
    EXPECT_LT(env.LargestWrite(), bigOld.size());
  }
}

// One way to spoil a good board and what restore must then say. The spoiling function gets the
// files of a fresh MemBoard, so it has to state only what differs from the good run.
struct RefusalCase {
  const char* what;
  std::function<void(MemEnv&)> spoil;
  // Compared as the beginning of the message, so a case may stop early where the rest adds
  // nothing.
  const char* reason;  // what the one line on standard error holds
  // False for what --force cannot mend: a backup that is missing or not whole, or settings that
  // cannot be read. Doubts about the times or the log are ones the caller may override.
  bool forceRestores;  // --force puts the backups back all the same
};

TEST_F(RestoreTest, RefusesSayingWhyAndChangesNothing) {
  // Gives a file another time without touching its bytes, then puts the clock back to 10:30. A
  // case that also dates the log has to write the log first, since after this call new files are
  // stamped 10:30.
  auto stamp = [](MemEnv& f, const char* name, ClockReading when,
                  uint32_t nanosecond = 0) {
    std::string bytes = f.GetFile(name);
    f.StampChangesWith(when, nanosecond);
    f.PutFile(name, bytes);
    f.StampChangesWith(At(10, 30, 0));
  };
  // The cases that --force does not pass come first, then those it does. Sizes are checked against
  // the record and block lengths: 700 bytes are one record of 512 and 188 bytes more, and 100
  // bytes do not fill a block of 128; an empty backup is refused too.
  const RefusalCase cases[] = {
      {"backup missing", [](MemEnv& f) { f.EraseFile("ULOGBBS.BAK"); },
       "ULOGBBS.BAK is missing: there is no backup of USERLOG.BBS to put back",
       false},
      {"pointer backup missing",
       [](MemEnv& f) { f.EraseFile("ULOGPTR.BAK"); },
       "ULOGPTR.BAK is missing", false},
      {"user backup not whole records",
       [](MemEnv& f) { f.PutFile("ULOGBBS.BAK", std::string(700, 'x')); },
       "ULOGBBS.BAK is not a whole user file (700 bytes, not whole records of "
       "512 with the sysop's first)",
       false},
      {"user backup empty", [](MemEnv& f) { f.PutFile("ULOGBBS.BAK", ""); },
       "ULOGBBS.BAK is not a whole user file (0 bytes", false},
      {"pointer backup empty",
       [](MemEnv& f) { f.PutFile("ULOGPTR.BAK", ""); },
       "ULOGPTR.BAK is not a whole pointer file (0 bytes, not whole blocks of "
       "128)",
       false},
      {"pointer backup cut",
       [](MemEnv& f) { f.PutFile("ULOGPTR.BAK", std::string(100, 'p')); },
       "ULOGPTR.BAK is not a whole pointer file (100 bytes", false},
      {"no configuration", [](MemEnv& f) { f.EraseFile("QUELDRAN.CFG"); },
       "cannot read the board's settings: << ERROR >> Can't find file "
       "\"QUELDRAN.CFG\" (restore runs where queldran runs)",
       false},
      {"the last run could not copy",
       [](MemEnv& f) {
         // A second run is added behind the good one. It failed while copying, so a backup may
         // hold part of a file, and --force must not put that over the board. Its message decides
         // this, although the backups on this board happen to be whole.
         f.PutFile("ERROR.LOG",
                   f.GetFile("ERROR.LOG") + Header(kStart, "Update") +
                       Aborted("<< ERROR >> A problem occurred when copying "
                               "USERLOG.PTR"));
       },
       "the last run (started 1995-12-01 10:00:00) could not make its backups "
       "(ERROR.LOG: \"<< ERROR >> A problem occurred when copying "
       "USERLOG.PTR\"), so they are not whole",
       false},
      {"user file changed since",
       [&](MemEnv& f) { stamp(f, "USERLOG.BBS", At(10, 0, 7)); },
       "USERLOG.BBS was changed 1995-12-01 10:00:07, after the last run "
       "(started 1995-12-01 10:00:00) ended at 1995-12-01 10:00:05: the host "
       "has been running since, and putting the backup back would lose what "
       "it wrote (nothing was changed; --force puts the backups back all the "
       "same)",
       true},
      {"user file changed from the second after the closing time on",
       [&](MemEnv& f) { stamp(f, "USERLOG.BBS", At(10, 0, 6)); },
       "USERLOG.BBS was changed 1995-12-01 10:00:06, after the last run "
       "(started 1995-12-01 10:00:00) ended at 1995-12-01 10:00:05:",
       true},
      {"pointer file changed since",
       [&](MemEnv& f) {
         // The bytes change along with the time, so the pointer file really differs from its
         // backup and a forced restore has two files to put back.
         f.StampChangesWith(At(11, 0, 0));
         f.PutFile("USERLOG.PTR", std::string(128, '\x09'));
       },
       "USERLOG.PTR was changed 1995-12-01 11:00:00, after the last run", true},
      {"stale backup",
       [&](MemEnv& f) { stamp(f, "ULOGBBS.BAK", At(9, 59, 58)); },
       "ULOGBBS.BAK was made 1995-12-01 09:59:58, before the last run started "
       "(1995-12-01 10:00:00): it is an earlier run's backup, and the board "
       "may have changed since",
       true},
      {"backup made before the start, beyond the file clock's lag",
       [&](MemEnv& f) { stamp(f, "ULOGBBS.BAK", At(9, 59, 59), 940000000); },
       "ULOGBBS.BAK was made 1995-12-01 09:59:59.94, before the last run "
       "started (1995-12-01 10:00:00)",
       true},
      {"no log", [](MemEnv& f) { f.EraseFile("ERROR.LOG"); },
       "nothing records when queldran's last run ended (ERROR.LOG: file not "
       "found)",
       true},
      {"log on standard output",
       [](MemEnv& f) {
         // The ERROR.LOG of the good run is still on the board with its normal ending. It must not
         // be used, because under these settings the last run would not have written to it.
         f.PutFile("QUELDRAN.CFG", "MODE=UPDATE\r\nERROR_LOG=\r\n");
       },
       "ERROR_LOG is empty, so queldran logged to standard output", true},
      {"log without a run", [](MemEnv& f) { f.PutFile("ERROR.LOG", "x\r\n"); },
       "ERROR.LOG records no run of queldran", true},
      {"stopped right after the header",
       [](MemEnv& f) {
         // Replaces the log, so the good ending is gone as well. With nothing after the header the
         // log cannot tell whether the run got as far as its backups.
         f.PutFile("ERROR.LOG", Header(kStart, "Update"));
       },
       "ERROR.LOG stops right after the header of the last run (started "
       "1995-12-01 10:00:00)",
       true},
      {"stopped after the configuration's warnings",
       [](MemEnv& f) {
         // A warning about the settings is not a sign of work, so this must give the same refusal
         // as a bare header.
         f.PutFile("ERROR.LOG",
                   Header(kStart, "Update") +
                       "Warning: QUELDRAN.CFG line 1: MODE=BOTH is not "
                       "UPDATE, APPEND or OVERWRITE: queldran ignores it\r\n");
       },
       "ERROR.LOG stops right after the header of the last run (started "
       "1995-12-01 10:00:00)",
       true},
      {"stopped, the user file written after the log's last line",
       [&](MemEnv& f) {
         // With no closing line the log's file time, 10:00:04, stands in for the end of the run.
         // The line after the header shows that the run had begun its work, so the times are worth
         // comparing, and 10:00:07 is too late.
         f.StampChangesWith(At(10, 0, 4));
         f.PutFile("ERROR.LOG", Header(kStart, "Update") +
                                    "dbf size checks ok\r\n");
         stamp(f, "USERLOG.BBS", At(10, 0, 7));
       },
       "USERLOG.BBS was changed 1995-12-01 10:00:07, after the last run "
       "(started 1995-12-01 10:00:00) last wrote to ERROR.LOG at 1995-12-01 "
       "10:00:04 (the log shows no end of it: it was stopped, or a log write "
       "failed)",
       true},
      {"aborted, the user file written after the log",
       [&](MemEnv& f) {
         // The abort text holds no time either, so the end is again taken from the file time of
         // the log, and the message says that the run ended with an error.
         f.StampChangesWith(At(10, 0, 4));
         f.PutFile("ERROR.LOG", Header(kStart, "Update") +
                                    "dbf size checks ok\r\n" +
                                    Aborted("<< ERROR >> Disk full"));
         stamp(f, "USERLOG.BBS", At(10, 0, 7));
       },
       "USERLOG.BBS was changed 1995-12-01 10:00:07, after the last run "
       "(started 1995-12-01 10:00:00) ended with an error at 1995-12-01 "
       "10:00:04",
       true},
      {"aborted, the user file written a nanosecond after the log",
       [&](MemEnv& f) {
         // Here both times come from file stamps, so nothing is rounded and one nanosecond is
         // enough to refuse. Compare the closing line of a finished run, which is cut to the
         // second and allows the rest of that second. The message drops trailing zeros: half a
         // second is written as .5.
         f.StampChangesWith(At(10, 0, 4), 500000000);
         f.PutFile("ERROR.LOG", Header(kStart, "Update") +
                                    "dbf size checks ok\r\n" +
                                    Aborted("<< ERROR >> Disk full"));
         stamp(f, "USERLOG.BBS", At(10, 0, 4), 500000001);
       },
       "USERLOG.BBS was changed 1995-12-01 10:00:04.500000001, after the "
       "last run (started 1995-12-01 10:00:00) ended with an error at "
       "1995-12-01 10:00:04.5:",
       true},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new board for each case, because the forced restore at the end of the loop changes it.
    MemBoard board;
    c.spoil(board.files);
    // Taken after the spoiling, so the comparison shows what restore did and not what the case
    // did.
    const auto before = board.Host();
    ToolResult r = board.Restore();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    // A refusal is a single line on standard error with nothing on standard output, even where
    // more than one thing is wrong.
    ASSERT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_TRUE(r.err.starts_with(std::string("queldran-tool restore: ") +
                                  c.reason))
        << r.err;
    EXPECT_EQ(board.Host(), before);
    // Run on the board that has just been refused, so it also shows that the refusal left nothing
    // behind that would hinder a forced restore.
    ToolResult forced = board.Restore(/*force=*/true);
    if (!c.forceRestores) {
      EXPECT_EQ(forced.code, 1);
      // Where --force does not help, it must give the very same message, so the caller is not told
      // that the flag would have made a difference.
      EXPECT_EQ(forced.err, r.err);
      EXPECT_EQ(board.Host(), before);
      continue;
    }
    ASSERT_EQ(forced.code, 0) << forced.err;
    // What was passed over is said first, before the lines about the files.
    EXPECT_TRUE(forced.out.starts_with("restore: --force: ")) << forced.out;
    EXPECT_EQ(board.files.GetFile("USERLOG.BBS"),
              board.files.GetFile("ULOGBBS.BAK"));
    EXPECT_EQ(board.files.GetFile("USERLOG.PTR"),
              board.files.GetFile("ULOGPTR.BAK"));
    // Even a forced restore keeps the user file that it replaced, so the host's later writes can
    // still be recovered.
    EXPECT_EQ(board.files.GetFile("USERLOG.BBS.before-restore"),
              before.at("USERLOG.BBS"));
  }
}

// A user file that a power cut left with records of zero bytes (or cut
// off part way through a record) is named as damaged in whatever restore
// says, which points at the backups; a damaged backup is put back only
// with --force, and then said so.
TEST_F(RestoreTest, NamesADamagedUserFileAndRefusesADamagedBackup) {
  const std::string zero(512, '\0');
  // A temporary board, built for its bytes alone. The cases need them before their own boards
  // exist.
  const std::string oldUsers = MemBoard().oldUsers;
  const std::string newUsers = MemBoard().newUsers;
  // Five records: the sysop's, a zeroed one, the last of the three real ones, and two more zeroed
  // ones. Records 1, 3 and 4 are damaged, which the message puts as record 1 and 2 more.
  const std::string holed = newUsers.substr(0, 512) + zero +
                            newUsers.substr(1024) + zero + zero;
  // Two whole records and 188 bytes of the third, 1212 bytes in all.
  const std::string cut = newUsers.substr(0, 1024 + 188);
  // The last of three records is zeroed, so the length is still 1536 bytes and the check for whole
  // records passes. That is why this backup can be forced into place, while the one of 700 bytes
  // below cannot.
  const std::string badBackup = oldUsers.substr(0, 1024) + zero;
  const std::string putBack =
      "restore: USERLOG.BBS is ULOGBBS.BAK again (3 users); the file it "
      "replaced is kept as USERLOG.BBS.before-restore";
  const std::string ptrAlone =
      "restore: USERLOG.PTR already holds what ULOGPTR.BAK holds; left as it "
      "is";
  const std::string refused =
      " (nothing was changed; --force puts the backups back all the same)";
  // The refusal for the time, without its ending: the same words appear on standard error when
  // restore refuses and on standard output when --force passes them.
  const std::string changedLate =
      "USERLOG.BBS was changed 1995-12-01 10:00:07, after the last run "
      "(started 1995-12-01 10:00:00) ended at 1995-12-01 10:00:05: the host "
      "has been running since, and putting the backup back would lose what "
      "it wrote";
  const std::string holedText =
      "record 1 (and 2 more) is all zero bytes";
  const std::string atBackups =
      ": the board as it was before the last run is in ULOGBBS.BAK and "
      "ULOGPTR.BAK";
  const struct {
    const char* what;
    std::string users, backup;
    // 3 lies within the run, 7 after its closing time of 10:00:05, so 7 brings in the refusal for
    // the time as well as the damage.
    int changedSecond;  // when USERLOG.BBS was last written (10:00:ss)
    bool force;
    int code;
    // Standard output and standard error are both compared in full, so the order of the lines
    // counts: what was forced, what was put back, what was damaged, then the pointer file.
    std::vector<std::string> out;
    std::string err;     // the line after "queldran-tool restore: "
    std::string result;  // USERLOG.BBS afterwards
  } cases[] = {
      {"damaged, put back", holed, oldUsers, 3, false, 0,
       {putBack,
        "restore: USERLOG.BBS was damaged (" + holedText +
            "); it is replaced by ULOGBBS.BAK",
        ptrAlone},
       "", oldUsers},
      {"cut off, put back", cut, oldUsers, 3, false, 0,
       {putBack,
        "restore: USERLOG.BBS was damaged (it ends 188 bytes into a record "
        "(1212 bytes, not whole records of 512)); it is replaced by "
        "ULOGBBS.BAK",
        ptrAlone},
       "", oldUsers},
      {"damaged, refused for its time", holed, oldUsers, 7, false, 1, {},
       changedLate + refused + "; USERLOG.BBS is damaged (" + holedText +
           ")" + atBackups,
       holed},
      {"damaged, its time passed with --force", holed, oldUsers, 7, true, 0,
       {"restore: --force: " + changedLate, putBack,
        "restore: USERLOG.BBS was damaged (" + holedText +
            "); it is replaced by ULOGBBS.BAK",
        ptrAlone},
       "", oldUsers},
      {"backup damaged", newUsers, badBackup, 3, false, 1, {},
       "ULOGBBS.BAK is damaged (record 2 is all zero bytes): putting it back "
       "does not give the board back whole" +
           refused,
       newUsers},
      {"backup damaged, put back with --force", newUsers, badBackup, 3, true,
       0,
       {"restore: --force: ULOGBBS.BAK is damaged (record 2 is all zero "
        "bytes): putting it back does not give the board back whole",
        putBack, ptrAlone},
       "", badBackup},
      {"both damaged, the same bytes", badBackup, badBackup, 3, true, 1,
       {"restore: USERLOG.BBS already holds what ULOGBBS.BAK holds; left as "
        "it is",
        ptrAlone},
       "USERLOG.BBS is damaged (record 2 is all zero bytes), and ULOGBBS.BAK "
       "holds the same bytes: neither holds the board whole (nothing was "
       "changed)",
       badBackup},
      {"damaged, the backup not whole", holed, std::string(700, 'x'), 3, true,
       1, {},
       "ULOGBBS.BAK is not a whole user file (700 bytes, not whole records of "
       "512 with the sysop's first): it is not put back (nothing was "
       "changed); USERLOG.BBS is damaged (" +
           holedText + "), and its backup cannot replace it",
       holed},
  };
  // Where user file and backup hold the same damaged bytes, restore finds nothing to replace and
  // still ends with code 1, even with --force: an exit code of 0 would suggest a whole board.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemBoard board;
    // The backup is dated as in the good run, so that only its contents and the time of the user
    // file can cause a refusal.
    board.files.StampChangesWith(At(10, 0, 1));
    board.files.PutFile("ULOGBBS.BAK", c.backup);
    board.files.StampChangesWith(At(10, 0, c.changedSecond));
    board.files.PutFile("USERLOG.BBS", c.users);
    board.files.StampChangesWith(At(10, 30, 0));
    ToolResult r = board.Restore(c.force);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(Lines(r.out), c.out);
    EXPECT_EQ(r.err,
              c.err.empty() ? "" : "queldran-tool restore: " + c.err + "\n");
    EXPECT_EQ(board.files.GetFile("USERLOG.BBS"), c.result);
    EXPECT_EQ(board.files.GetFile("USERLOG.PTR"), board.oldPointers);
    // A kept file is expected exactly where the user file changed. If the bytes afterwards are
    // those from before, nothing was replaced and there must be no copy.
    EXPECT_EQ(board.files.GetFile("USERLOG.BBS.before-restore"),
              c.result == c.users ? "" : c.users);
    EXPECT_EQ(board.files.GetFile("ULOGBBS.RST"), "");
  }
}

// A run that ended in an error (the time of the log's last line is the
// end), with TBBS_PATH, both files to put back, one of them not there.
TEST_F(RestoreTest, AfterAnAbortedOverwriteRunUnderTbbsPath) {
  // A separate set of files, so that nothing of the fixture's board lies in the current directory.
  // The fixture lends only its bytes.
  MemEnv f;
  f.StampChangesWith(At(10, 0, 0));
  // The path is written in small letters and the files are found under HOST, the form the messages
  // use too. The settings and the log stay outside that directory; the host files and the backups
  // are within it.
  f.PutFile("QUELDRAN.CFG", "MODE=OVERWRITE\r\nTBBS_PATH=host\\\r\n");
  // Dated in the same second as the run's start, which still counts as made by that run.
  f.PutFile("HOST\\ULOGBBS.BAK", oldUsers);
  f.PutFile("HOST\\ULOGPTR.BAK", oldPointers);
  f.PutFile("HOST\\USERLOG.PTR", newPointers);
  f.StampChangesWith(At(10, 0, 9));
  // The log is written at 10:00:09, which becomes the end of the run. The line with the counts
  // shows that the run had got beyond its header, and the message is not one of those that mean no
  // backups were made.
  f.PutFile("ERROR.LOG", Header(kStart, "Overwrite") +
                             "Found 3 users in TBBS userlog\r\n" +
                             Aborted("Abort requested by user......"));
  f.StampChangesWith(At(10, 5, 0));
  TestEnv env(f);
  ToolResult r = RunToolWith(env, {"restore"});
  ASSERT_EQ(r.code, 0) << r.err;
  // There was no user file to keep, so restore says so in place of naming a kept copy. The pointer
  // file was there and differed, and it is kept.
  EXPECT_EQ(Lines(r.out),
            (std::vector<std::string>{
                "restore: HOST\\USERLOG.BBS is HOST\\ULOGBBS.BAK again (3 "
                "users); there was no HOST\\USERLOG.BBS",
                "restore: HOST\\USERLOG.PTR is HOST\\ULOGPTR.BAK again (128 "
                "bytes); the file it replaced is kept as "
                "HOST\\USERLOG.PTR.before-restore"}));
  EXPECT_EQ(f.GetFile("HOST\\USERLOG.BBS"), oldUsers);
  EXPECT_EQ(f.GetFile("HOST\\USERLOG.PTR"), oldPointers);
  EXPECT_EQ(f.GetFile("HOST\\USERLOG.PTR.before-restore"), newPointers);
}

// The good run above, then another that ended before it made backups: the
// backups are still the good run's, so putting them back would undo it,
// however close or far apart the two runs were.  A run that ended after
// its backups is judged by its times as ever.
TEST_F(RestoreTest, AfterARunThatChangedNothingRefuses) {
  // The message is put together from this opening, the times and log message of the case, and the
  // ending below, which starts with the quotation mark that closes the log's message.
  const std::string nothing =
      "the last run changed nothing (it started 1995-12-01 ";
  const std::string undo =
      "\"), so the backups are an earlier run's, and putting them back would "
      "undo that run (nothing was changed; --force puts the backups back all "
      "the same)";
  const struct {
    const char* what;
    const char* start;  // the second run's header
    // Seconds come before minutes in these fields, the other way round from At. The values 5 and 0
    // mean 10:00:05, and 0 and 20 mean 10:20:00.
    int logSecond;      // when its abort lines were written (10:mm:ss)
    int logMinute;
    const char* message;
    std::string reason;  // the line on standard error, after the command
  } cases[] = {
      {"a missing table in the same second",
       "Friday December 1, 1995, 10:00:05 a.m.", 5, 0,
       "<< ERROR >> Can't find file \"USERLOG.DBF\"",
       nothing + "10:00:05 and ended before it made any backup: ERROR.LOG: "
                 "\"<< ERROR >> Can't find file \"USERLOG.DBF\"" + undo},
      {"a missing pointer file minutes later",
       "Friday December 1, 1995, 10:20:00 a.m.", 0, 20,
       "<< ERROR >> Can't find file \"USERLOG.PTR\"",
       nothing + "10:20:00 and ended before it made any backup: ERROR.LOG: "
                 "\"<< ERROR >> Can't find file \"USERLOG.PTR\"" + undo},
      {"a linked user file", "Friday December 1, 1995, 10:00:06 a.m.", 6, 0,
       "<< ERROR >> USERLOG.BBS is a symbolic link",
       nothing + "10:00:06 and ended before it made any backup: ERROR.LOG: "
                 "\"<< ERROR >> USERLOG.BBS is a symbolic link" + undo},
      // After its backups: the good run's backups are older than it.
      {"a full disk after the backups",
       "Friday December 1, 1995, 10:00:07 a.m.", 8, 0,
       "<< ERROR >> The disk seems to be full!!",
       "ULOGBBS.BAK was made 1995-12-01 10:00:01, before the last run "
       "started (1995-12-01 10:00:07): it is an earlier run's backup, and "
       "the board may have changed since; ULOGPTR.BAK was made 1995-12-01 "
       "10:00:01, before the last run started (1995-12-01 10:00:07): it is "
       "an earlier run's backup, and the board may have changed since "
       "(nothing was changed; --force puts the backups back all the same)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemBoard board;
    // The log takes the time of the second run's end. The backups keep 10:00:01, the time of the
    // good run.
    board.files.StampChangesWith(At(10, c.logMinute, c.logSecond));
    // Added behind the good run, so the log still holds a normal ending. Restore has to judge by
    // the second run, the last one in the log.
    board.files.PutFile("ERROR.LOG", board.files.GetFile("ERROR.LOG") +
                                         Header(c.start, "Update") +
                                         Aborted(c.message));
    board.files.StampChangesWith(At(10, 30, 0));
    const auto before = board.Host();
    ToolResult r = board.Restore();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "queldran-tool restore: " + c.reason + "\n");
    EXPECT_EQ(board.Host(), before);
    // --force undoes the good run, saying what it passed.
    ToolResult forced = board.Restore(/*force=*/true);
    ASSERT_EQ(forced.code, 0) << forced.err;
    // Cuts the expected line down to its first reason, at the first semicolon or at the closing
    // remark, whichever comes sooner. In the full-disk case that drops the reason about
    // ULOGPTR.BAK. If a search finds nothing it gives npos, the largest value, so the minimum
    // picks the other one.
    const std::string first = c.reason.substr(
        0, std::min(c.reason.find("; "), c.reason.find(" (nothing was")));
    EXPECT_EQ(Lines(forced.out)[0], "restore: --force: " + first);
    EXPECT_EQ(board.files.GetFile("USERLOG.BBS"), board.oldUsers);
  }
}

// A disk with `room` bytes free over a MemEnv: a write stores what fits
// and reports the rest unstored, as on a full disk; an erase or a replace
// gives back the room of the file it drops.
class FullDisk : public EnvWrapper {
 public:
  // Takes the MemEnv itself and not just any environment, because the sizes of dropped files are
  // read from it directly. Files already there are not charged against the room.
  FullDisk(MemEnv& files, uint64_t room)
      : EnvWrapper(files), files_(files), room_(room) {}

  // A write that does not fit is not an error here: the result of the inner call is passed on and
  // only the count in put is smaller than n. With 100 bytes of room and a write of 512, 100 are
  // stored and the room falls to 0.
  uint8_t WriteFile(FileHandle file, const uint8_t* buffer, uint32_t n,
                    uint32_t* put) override {
    // The comparison is made in 64 bits, so a large room is not cut down first. The result is at
    // most n and fits into 32 bits again.
    const uint32_t fits = static_cast<uint32_t>(std::min<uint64_t>(n, room_));
    const uint8_t err = EnvWrapper::WriteFile(file, buffer, fits, put);
    room_ -= *put;
    return err;
  }
  uint8_t EraseFile(const std::string& name) override {
    // Has to be read before the erase, as afterwards the size would be gone.
    const uint64_t size = files_.GetFile(name).size();
    const uint8_t err = EnvWrapper::EraseFile(name);
    // A failed erase leaves the file in place, so it gives back no room.
    if (err == kIoOk) room_ += size;
    return err;
  }
  uint8_t ReplaceFile(const std::string& from, const std::string& to) override {
    // The size of the file that is overwritten, read before it goes. The moved file needs no new
    // room, as its bytes only change their name.
    const uint64_t size = files_.GetFile(to).size();
    const uint8_t err = EnvWrapper::ReplaceFile(from, to);
    if (err == kIoOk) room_ += size;
    return err;
  }

 private:
  MemEnv& files_;
  uint64_t room_;
};

// After a run that filled the disk there is no room for the copies that
// restore makes first: it moves the backups into place, which takes none,
// and writes them again in the room the files they replace gave back.
TEST_F(RestoreTest, OnAFullDiskMovesTheBackupsIntoPlace) {
  // The notice that each case expects in front of its other lines, after the name of the copy that
  // did not fit. Files replaced this way are lost, so the caller has to be told.
  const std::string moved =
      ": the backups are moved into place instead, and the files they "
      "replace are not kept";
  const std::string usersBack =
      "restore: USERLOG.BBS is ULOGBBS.BAK again (3 users); the file it "
      "replaced is not kept";
  const std::string pointersBack =
      "restore: USERLOG.PTR is ULOGPTR.BAK again (128 bytes); the file it "
      "replaced is not kept";
  // One record only, 512 bytes in place of 1536. Moving the backup over it frees too little room
  // to write the backup again.
  const std::string cut = MemBoard().newUsers.substr(0, 512);
  const struct {
    const char* what;
    // Chosen against the size of a user file, 3 records of 512 or 1536 bytes. With 0 the scratch
    // copy of the user backup fails, with 1536 that copy fits but the kept file does not, and with
    // 3072 both fit and the scratch copy of the pointer backup is the first to fail.
    uint64_t room;
    std::string users;   // USERLOG.BBS after the run
    bool bothFiles;      // the run changed the pointer file too
    // Matched against the name of the file being replaced, the target of the move. An empty string
    // matches no move, so no failure is added.
    const char* failReplace;  // a move that fails, or ""
    int code;
    std::vector<std::string> out;
    std::string err;  // after the command's name
    // The values are short labels and not contents; the loop turns them into bytes, as the boards
    // do not exist yet when the table is built.
    std::map<std::string, std::string> after;  // "" for no such file
  } cases[] = {
      {"no room at all", 0, MemBoard().newUsers, true, "", 0,
       {"restore: no room on the disk for ULOGBBS.RST" + moved, usersBack,
        "restore: ULOGBBS.BAK is written again", pointersBack,
        "restore: ULOGPTR.BAK is written again"},
       "",
       {{"USERLOG.BBS", "old"}, {"ULOGBBS.BAK", "old"},
        {"USERLOG.PTR", "oldp"}, {"ULOGPTR.BAK", "oldp"}}},
      {"room for the scratch copy only", 1536, MemBoard().newUsers, false, "",
       0,
       {"restore: no room on the disk for USERLOG.BBS.before-restore" + moved,
        usersBack, "restore: ULOGBBS.BAK is written again",
        "restore: USERLOG.PTR already holds what ULOGPTR.BAK holds; left as "
        "it is"},
       "",
       {{"USERLOG.BBS", "old"}, {"ULOGBBS.BAK", "old"},
        {"USERLOG.PTR", "oldp"}, {"ULOGPTR.BAK", "oldp"}}},
      {"room for the user file's copies", 3072, MemBoard().newUsers, true, "",
       0,
       {"restore: no room on the disk for ULOGPTR.RST" + moved, usersBack,
        "restore: ULOGBBS.BAK is written again", pointersBack,
        "restore: ULOGPTR.BAK is written again"},
       "",
       {{"USERLOG.BBS", "old"}, {"ULOGBBS.BAK", "old"},
        {"USERLOG.PTR", "oldp"}, {"ULOGPTR.BAK", "oldp"}}},
      // The file replaced was smaller than its backup: the board is back,
      // its backup cannot be written again.
      {"a smaller file replaced", 0, cut, false, "", 1,
       {"restore: no room on the disk for ULOGBBS.RST" + moved, usersBack,
        "restore: USERLOG.PTR already holds what ULOGPTR.BAK holds; left as "
        "it is"},
       "cannot write ULOGBBS.BAK (disk full) again: the board holds it, and "
       "queldran's next run makes a new one",
       {{"USERLOG.BBS", "old"}, {"ULOGBBS.BAK", ""},
        {"USERLOG.PTR", "oldp"}, {"ULOGPTR.BAK", "oldp"}}},
      {"the first move fails", 0, MemBoard().newUsers, true, "USERLOG.BBS", 1,
       {"restore: no room on the disk for ULOGBBS.RST" + moved},
       "cannot move ULOGBBS.BAK over USERLOG.BBS: access denied (read-only "
       "file or disk, or no permission) (nothing was changed)",
       {{"USERLOG.BBS", "new"}, {"ULOGBBS.BAK", "old"},
        {"USERLOG.PTR", "newp"}, {"ULOGPTR.BAK", "oldp"}}},
      {"the second move fails", 0, MemBoard().newUsers, true, "USERLOG.PTR",
       1,
       {"restore: no room on the disk for ULOGBBS.RST" + moved, usersBack,
        "restore: ULOGBBS.BAK is written again"},
       "cannot move ULOGPTR.BAK over USERLOG.PTR: access denied (read-only "
       "file or disk, or no permission): USERLOG.BBS holds ULOGBBS.BAK now, "
       "the other file is as it was; run restore again",
       {{"USERLOG.BBS", "old"}, {"ULOGBBS.BAK", "old"},
        {"USERLOG.PTR", "newp"}, {"ULOGPTR.BAK", "oldp"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemBoard board;
    // Both host files are dated within the run, so the check of the times passes and the room on
    // the disk is what the case is about.
    board.files.StampChangesWith(At(10, 0, 3));
    board.files.PutFile("USERLOG.BBS", c.users);
    if (c.bothFiles) board.files.PutFile("USERLOG.PTR", board.newPointers);
    board.files.StampChangesWith(At(10, 30, 0));
    // Here new stands for whatever user file the case began with, which may be the cut one.
    const std::map<std::string, std::string> bytes = {
        {"old", board.oldUsers}, {"new", c.users}, {"oldp", board.oldPointers},
        {"newp", board.newPointers}, {"", ""}};
    // Made after the board is laid out, so the set-up uses none of the room.
    FullDisk disk(board.files, c.room);
    TestEnv env(disk);
    const std::string failReplace = c.failReplace;
    env.FailWhen([&failReplace](const FileCall& call) -> uint8_t {
      return call.op == FileOp::kReplace && call.name == failReplace
                 ? kIoAccessDenied
                 : 0;
    });
    ToolResult r = RunToolWith(env, {"restore"});
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(Lines(r.out), c.out);
    EXPECT_EQ(r.err,
              c.err.empty() ? "" : "queldran-tool restore: " + c.err + "\n");
    // The backups are checked along with the host files: a moved backup has to be there again
    // under its own name, except where the freed room was too small for it.
    for (const auto& [name, which] : c.after) {
      EXPECT_EQ(board.files.GetFile(name), bytes.at(which)) << name;
    }
    // Nothing is left beside the board, whatever the end.
    for (const char* name :
         {"USERLOG.BBS.before-restore", "USERLOG.PTR.before-restore",
          "ULOGBBS.RST", "ULOGPTR.RST"}) {
      // HasFile and not GetFile, because an empty leftover would look the same as no file. This
      // also covers copies that were begun before the room ran out.
      EXPECT_FALSE(board.files.HasFile(name)) << name;
    }
  }
}

// The same full disk, the process killed at any call (every call from
// there on fails): each host file is whole, as it was or as its backup,
// and the pointer file is never put back before the user file.
TEST_F(RestoreTest, OnAFullDiskARestoreKilledAnywhereLeavesWholeFiles) {
  // Both host files now differ from their backups, so the walk passes through two moves and two
  // rewritten backups.
  files.StampChangesWith(At(10, 0, 3));
  files.PutFile("USERLOG.PTR", newPointers);
  files.StampChangesWith(At(10, 30, 0));
  // The board as it stood before any restore. Each pass starts again from this copy.
  const MemEnv pristine = files;
  size_t calls = 0;
  {
    // One run without faults, to learn how many file calls there are. It has its own scope and its
    // own disk, and its changes are thrown away at the top of the loop.
    FullDisk disk(files, 0);
    TestEnv env(disk);
    ASSERT_EQ(RunToolWith(env, {"restore"}).code, 0);
    calls = env.Calls().size();
  }
  for (size_t n = 1; n <= calls; ++n) {
    SCOPED_TRACE("killed at call " + std::to_string(n));
    files = pristine;
    // A new disk for each pass, since the room left over from the last one would change which
    // calls are made.
    FullDisk disk(files, 0);
    TestEnv env(disk);
    uint64_t seen = 0;
    // Calls before number n go through, call n and all after it fail. With n at 3, two calls work
    // and nothing later does, so no cleaning up can succeed either, just as after a kill.
    env.FailWhen([&seen, n](const FileCall&) -> uint8_t {
      return ++seen >= n ? kIoHardwareFailure : 0;
    });
    RunToolWith(env, {"restore"});
    const std::string users = files.GetFile("USERLOG.BBS");
    const std::string pointers = files.GetFile("USERLOG.PTR");
    EXPECT_TRUE(users == oldUsers || users == newUsers);
    EXPECT_TRUE(pointers == oldPointers || pointers == newPointers);
    // Of the four combinations, this one is ruled out by the order of the moves. The new pointer
    // file beside the old user file is allowed, as that is the state between the two moves.
    EXPECT_FALSE(pointers == oldPointers && users == newUsers);
    // A backup not yet moved is still there, whole.
    if (users == newUsers) {
      EXPECT_EQ(files.GetFile("ULOGBBS.BAK"), oldUsers);
    }
    if (pointers == newPointers) {
      EXPECT_EQ(files.GetFile("ULOGPTR.BAK"), oldPointers);
    }
  }
}

// Both files to put back: the overwrite board above, every file call of a
// restore failed in turn.  A restore that fails leaves both host files as
// they were; one that reports success has put both back.
class RestoreFaultTest : public RestoreTest {
 protected:
  // Gives the pointer file new bytes with a time inside the run, so it needs putting back but is
  // not refused as changed later. A test calls it before it saves its copy of the board.
  void BothToPutBack() {
    files.StampChangesWith(At(10, 0, 3));
    files.PutFile("USERLOG.PTR", newPointers);
    files.StampChangesWith(At(10, 30, 0));
  }
};

TEST_F(RestoreFaultTest, AFailedCallLeavesBothFilesAsTheyWere) {
  BothToPutBack();
  const MemEnv pristine = files;
  // Counted in a run without faults, after which the files are set back. The board is the same in
  // each pass, so the calls up to the failing one come in the same order.
  size_t calls = 0;
  {
    TestEnv env(files);
    ASSERT_EQ(RunToolWith(env, {"restore"}).code, 0);
    calls = env.Calls().size();
    files = pristine;
  }
  // Guards the walk itself: a restore that stopped early would make few calls, and the loop would
  // then prove little.
  ASSERT_GT(calls, 20u);
  int failures = 0;
  for (size_t n = 1; n <= calls; ++n) {
    files = pristine;
    TestEnv env(files);
    // Only this one call fails and later ones work again, so restore is able to undo a move and
    // erase its scratch files. The killed runs below take that chance away.
    env.FailCall(n, kIoAccessDenied);
    ToolResult r = RunToolWith(env, {"restore"});
    // Calls are counted from 1 and the list starts at 0. The operation and the file name together
    // make texts such as replace USERLOG.PTR, which the checks below compare with.
    const std::string op = FileOpName(env.Calls()[n - 1].op) +
                           std::string(" ") + env.Calls()[n - 1].name;
    SCOPED_TRACE("call " + std::to_string(n) + ": " + op);
    // The two flags leave a mixed board as the third possibility, with one file put back and the
    // other not. Neither flag is then set, and the check on asWere below fails.
    const bool back = files.GetFile("USERLOG.BBS") == oldUsers &&
                      files.GetFile("USERLOG.PTR") == oldPointers;
    const bool asWere = files.GetFile("USERLOG.BBS") == newUsers &&
                        files.GetFile("USERLOG.PTR") == newPointers;
    // Restore may get over a failed call and still report success, but only if both files were
    // really put back.
    if (r.code == 0) {
      EXPECT_TRUE(back);
      continue;
    }
    ++failures;
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    if (back) {
      // Only the last step may fail after both moves: the directory sync.
      EXPECT_NE(r.err.find("could not be forced onto the disk"),
                std::string::npos)
          << r.err;
    } else {
      EXPECT_TRUE(asWere) << r.err;
      // Scratch files are erased again, unless that is what failed.
      EXPECT_TRUE((files.GetFile("ULOGBBS.RST").empty() &&
                   files.GetFile("ULOGPTR.RST").empty()) ||
                  op.starts_with("erase") || op.starts_with("findfirst"))
          << r.err;
    }
    // The replace of the second file failing takes the first one back.
    if (op == "replace USERLOG.PTR") {
      // By then the user file has already been replaced, so leaving the board as it was takes a
      // second move in the other direction. The message must say that this was done.
      EXPECT_NE(r.err.find("USERLOG.BBS was taken back, so both files are as "
                           "they were"),
                std::string::npos)
          << r.err;
    }
  }
  // Without this, a restore that ignored errors and somehow succeeded would pass by taking the
  // branch for code 0 each time.
  EXPECT_GT(failures, 10);
}

// The process dies at any call (every call from there on fails): each host
// file is whole, as it was or as its backup, and the next restore finishes
// the work, keeping the files as they were before the first one.
TEST_F(RestoreFaultTest, ARestoreKilledAnywhereIsFinishedByTheNext) {
  // Two files to put back give a state between the two moves, which is the one that the next
  // restore has to recognise and complete.
  BothToPutBack();
  const MemEnv pristine = files;
  size_t calls = 0;
  {
    TestEnv env(files);
    ASSERT_EQ(RunToolWith(env, {"restore"}).code, 0);
    calls = env.Calls().size();
  }
  for (size_t n = 1; n <= calls; ++n) {
    SCOPED_TRACE("killed at call " + std::to_string(n));
    files = pristine;
    {
      TestEnv env(files);
      uint64_t seen = 0;
      // The counter lives outside the function because it has to keep its value from call to call;
      // once it reaches n it fails everything.
      env.FailWhen([&seen, n](const FileCall&) -> uint8_t {
        return ++seen >= n ? kIoHardwareFailure : 0;
      });
      // The result is dropped on purpose: a process that died reports nothing, so only the files
      // count.
      RunToolWith(env, {"restore"});
    }
    const std::string users = files.GetFile("USERLOG.BBS");
    const std::string pointers = files.GetFile("USERLOG.PTR");
    EXPECT_TRUE(users == oldUsers || users == newUsers);
    EXPECT_TRUE(pointers == oldPointers || pointers == newPointers);
    // The pointer file is put back second: never before the user file.
    EXPECT_FALSE(pointers == oldPointers && users == newUsers);
    // Runs with a new environment, no faults and no --force. Whatever the dead restore left,
    // scratch files or finished copies, must not cause a refusal.
    ToolResult again = Restore();
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(files.GetFile("USERLOG.BBS"), oldUsers);
    EXPECT_EQ(files.GetFile("USERLOG.PTR"), oldPointers);
    // The kept files must hold the run's versions even if the first restore had already moved the
    // user file. The second one then finds USERLOG.BBS equal to its backup, leaves it alone, and
    // so does not overwrite the kept copy with restored bytes.
    EXPECT_EQ(files.GetFile("USERLOG.BBS.before-restore"), newUsers);
    EXPECT_EQ(files.GetFile("USERLOG.PTR.before-restore"), newPointers);
  }
}

// The same walk over real files, where the moves are rename(2): --force
// passes the times, which the fixed test clock could not match.
using RestoreRealFilesTest = ToolTest;

TEST_F(RestoreRealFilesTest, AFailedCallLeavesBothFilesAsTheyWere) {
  UserMaker maker(23);
  const std::string oldUsers =
      UserFileOf({maker.Make("SYSOP"), maker.Make("ALICE")});
  // One record more than the old file, so on the real disk the two versions also differ in length.
  const std::string newUsers =
      UserFileOf({maker.Make("SYSOP"), maker.Make("ALICIA"),
                  maker.Make("BOB")});
  const std::string oldPointers(128, '\x05'), newPointers(128, '\x06');
  // Writes the whole starting state again before each pass, because real files cannot be set back
  // by copying an object as MemEnv can.
  auto layOut = [&] {
    Board({});
    dir.Write("USERLOG.BBS", newUsers);
    dir.Write("USERLOG.PTR", newPointers);
    dir.Write("ULOGBBS.BAK", oldUsers);
    dir.Write("ULOGPTR.BAK", oldPointers);
    // Kept and scratch files of the pass before are removed, or the checks on the kept files could
    // be met by old ones. Removing a name that does not exist is no error.
    for (const char* name :
         {"USERLOG.BBS.before-restore", "USERLOG.PTR.before-restore",
          "ULOGBBS.RST", "ULOGPTR.RST"}) {
      std::filesystem::remove(dir.File(name));
    }
  };
  layOut();
  size_t calls = 0;
  {
    // Counts the calls over real files separately, as the number need not be the same as in
    // memory.
    TestEnv clean(dir.path());
    ASSERT_EQ(RunToolWith(clean, {"restore", "--force"}).code, 0);
    calls = clean.Calls().size();
  }
  for (size_t n = 1; n <= calls; ++n) {
    SCOPED_TRACE("call " + std::to_string(n));
    layOut();
    TestEnv faulty(dir.path());
    // A single failure again, with the calls after it working, so a restore that has moved one
    // file can still move it back.
    faulty.FailCall(n, kIoHardwareFailure);
    ToolResult r = RunToolWith(faulty, {"restore", "--force"});
    const std::string users = dir.Read("USERLOG.BBS");
    const std::string pointers = dir.Read("USERLOG.PTR");
    // Judges by the files first and by the exit code second. Either both files are back, and then
    // a failure may only be about forcing the directory onto the disk, or both must be as they
    // were.
    if (users == oldUsers && pointers == oldPointers) {
      EXPECT_TRUE(r.code == 0 ||
                  r.err.find("could not be forced onto the disk") !=
                      std::string::npos)
          << r.err;
      // Once both files are replaced the kept copies must exist, whether or not that last step
      // succeeded.
      EXPECT_EQ(dir.Read("USERLOG.BBS.before-restore"), newUsers);
      EXPECT_EQ(dir.Read("USERLOG.PTR.before-restore"), newPointers);
    } else {
      // With the files not both back, a code of 0 would be a false report. Comparing each file
      // with its new version also catches a board left half restored.
      EXPECT_EQ(r.code, 1);
      EXPECT_EQ(users, newUsers) << r.err;
      EXPECT_EQ(pointers, newPointers) << r.err;
    }
  }
}

}  // namespace
}  // namespace queldran::testing
