// Whole runs of the built program, one per mode, checked byte for byte.
#include <algorithm>

#include "e2e_board.h"

namespace queldran::testing {
namespace {

// Runs the program on one fixed board under different configurations and compares the files it
// leaves with expected bytes. Board writes the input and remembers the old host files, Run starts
// the program, and ExpectBackups and Expected then check the backups and the log. Since the tests
// share the same six table records, the differences between their results come from the mode and
// the log level alone. The last test stops a run halfway with Esc and checks what has been written
// by then.
const std::string kRule(78, '=');

class ModesTest : public E2eTest {
 protected:
  void Board(const std::string& config) {
    dir.Write("QUELDRAN.CFG", config);
    dir.Write("USERLOG.BBS", HostRecord("SYSOP", '\x11') +
                                 HostRecord("ALICE", '\x22') +
                                 HostRecord("BOB", '\x33'));
    dir.Write("USERLOG.PTR", std::string(64, '\x44'));
    dir.Write("USERLOG.INX", "stale index");
    // Records count from 0, and record 0 is never imported. The others take one path each: 1 names
    // an existing user, 2 has no OLD_NAME, 3 has one that is not in the user file, 4 repeats BOB
    // in small letters, and 5 is the sysop. The expected logs quote these numbers, so a new record
    // belongs at the end.
    WriteDbfFile(dir.File("USERLOG.DBF"),
                 {TableRecord("", "NOT IMPORTED"),
                  TableRecord("ALICE", "Alicia", "42"),
                  TableRecord("", "carol", "7"),
                  TableRecord("NOBODY", "DAVE"),
                  TableRecord("", "bob"),
                  TableRecord("SYSOP", "SYSOP")});
    oldBbs = dir.Read("USERLOG.BBS");
    oldPtr = dir.Read("USERLOG.PTR");
  }
  // Holds for the first run after Board only: a second run backs up what the first one wrote.
  void ExpectBackups() {
    EXPECT_EQ(dir.Read("ULOGBBS.BAK"), oldBbs);
    EXPECT_EQ(dir.Read("ULOGPTR.BAK"), oldPtr);
    EXPECT_FALSE(dir.Exists("USERLOG.INX"));
  }
  // Builds the log of one whole run, from its leading blank line to the closing rule, so logs of
  // several runs can be strung together. LogLines has to give <date> and <time> in place of the
  // real values.
  std::vector<std::string> Expected(const char* mode,
                                    std::vector<std::string> body,
                                    const std::string& totals) {
    std::vector<std::string> lines = {"", kRule, "<date>", "", mode};
    lines.insert(lines.end(), body.begin(), body.end());
    // The literals are wrapped because a braced list in a range-for needs elements of one type.
    for (const std::string& l :
         {std::string(""), totals, std::string(""),
          std::string("**** program finished normally, at <time> ****"),
          kRule}) {
      lines.push_back(l);
    }
    return lines;
  }

  std::string oldBbs, oldPtr;
};

// Logged when the configuration sets no LOGLEVEL; the tests that set one expect none of these
// lines. The 3 and 6 are the records Board writes, record 0 included.
const std::vector<std::string> kChecks = {
    "Found 3 users in TBBS userlog, and 6 users in USERLOG.DBF",
    "dbf size checks ok", "dbf header size checks ok",
    "dbf record size checks ok", "dbf header checksum ok"};

std::vector<std::string> With(std::vector<std::string> a,
                              const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(ModesTest, UpdateAndAppend) {
  Board("MODE=UPDATE\r\nMODE=APPEND\r\n");
  ASSERT_EQ(Run(), 0) << output;
  ExpectBackups();
  EXPECT_EQ(dir.Read("USERLOG.PTR"), oldPtr);
  std::string zero(512, '\0');
  // An update builds on the user's old record and keeps its place; an added user starts from 512
  // zero bytes and goes to the end. DAVE is added although his OLD_NAME is not found, which update
  // alone refuses. Names are stored in capitals, and a record without a number gets 0.
  std::string expected = HostRecord("SYSOP", '\x11') +
                         BuiltRecord(HostRecord("ALICE", '\x22'), "ALICIA", 42) +
                         HostRecord("BOB", '\x33') +
                         BuiltRecord(zero, "CAROL", 7) +
                         BuiltRecord(zero, "DAVE", 0);
  EXPECT_EQ(dir.Read("USERLOG.BBS"), expected);
  EXPECT_EQ(LogLines(dir.Read("ERROR.LOG")),
            Expected("Running in >>> Update and Append <<< mode.",
                     With(kChecks,
                          {"dbf record #1 - USER_NAME:\"Alicia\" updated ok",
                           "dbf record #2 - USER_NAME:\"carol\" added ok",
                           "dbf record #3 - USER_NAME:\"DAVE\" added ok",
                           "not appending dbf record #4 - USER_NAME:\"bob\" "
                           "is a duplicate",
                           "dbf record #5, OLD_NAME:\"SYSOP\"  is sysops... "
                           "wierd error!!! Not updating record."}),
                     "Totals: 2 records APPENDED, 1 records UPDATED."));
}

TEST_F(ModesTest, UpdateOnly) {
  Board("MODE=UPDATE\r\nLOGLEVEL=4\r\n");
  ASSERT_EQ(Run(), 0) << output;
  ExpectBackups();
  std::string expected = HostRecord("SYSOP", '\x11') +
                         BuiltRecord(HostRecord("ALICE", '\x22'), "ALICIA", 42) +
                         HostRecord("BOB", '\x33');
  EXPECT_EQ(dir.Read("USERLOG.BBS"), expected);
  EXPECT_EQ(
      LogLines(dir.Read("ERROR.LOG")),
      Expected("Running in >>> Update <<< mode.",
               {"dbf record #1 - USER_NAME:\"Alicia\" updated ok",
                "dbf record #2, OLD_NAME is blank, so can't update",
                "dbf record #3, OLD_NAME:\"NOBODY\" not found in USERLOG.BBS, "
                "so can't update record.",
                "dbf record #4, OLD_NAME is blank, so can't update",
                "dbf record #5, OLD_NAME:\"SYSOP\"  is sysops... wierd "
                "error!!! Not updating record."},
               "Totals: 0 records APPENDED, 1 records UPDATED."));
}

// Lines the run cannot honour are ignored, as they always were, and each
// is named once, on the screen's lines and in the log; a plain "no" is not.
TEST_F(ModesTest, LinesTheRunCannotHonourAreWarnedAboutAndIgnored) {
  // None of the three attempts at a MODE line counts, so the run falls back to Update.
  Board("MDOE=APPEND\r\nDEBUG=OFF\r\nMODE = APPEND\r\nMODE=BOTH\r\n"
        "OVERWRITE_POINTERS=FALSE\r\nLOGLEVEL=4\r\n");
  ASSERT_EQ(Run(), 0) << output;
  ExpectBackups();
  const std::vector<std::string> warnings = {
      "Warning: QUELDRAN.CFG line 1: unknown key \"MDOE\": queldran ignores "
      "the line",
      "Warning: QUELDRAN.CFG line 3: blanks around \"=\" make the key "
      "\"MODE \", not MODE: queldran ignores the line (write MODE=APPEND)",
      "Warning: QUELDRAN.CFG line 4: MODE=BOTH is not UPDATE, APPEND or "
      "OVERWRITE: queldran ignores it (one MODE line each for UPDATE and "
      "APPEND selects both)"};
  for (const std::string& w : warnings) {
    EXPECT_NE(output.find(w + "\n"), std::string::npos) << w << "\n" << output;
  }
  EXPECT_EQ(output.find("DEBUG"), std::string::npos) << output;
  EXPECT_EQ(output.find("OVERWRITE_POINTERS"), std::string::npos) << output;
  EXPECT_EQ(
      LogLines(dir.Read("ERROR.LOG")),
      Expected("Running in >>> Update <<< mode.",
               With(warnings,
                    {"dbf record #1 - USER_NAME:\"Alicia\" updated ok",
                     "dbf record #2, OLD_NAME is blank, so can't update",
                     "dbf record #3, OLD_NAME:\"NOBODY\" not found in "
                     "USERLOG.BBS, so can't update record.",
                     "dbf record #4, OLD_NAME is blank, so can't update",
                     "dbf record #5, OLD_NAME:\"SYSOP\"  is sysops... wierd "
                     "error!!! Not updating record."}),
               "Totals: 0 records APPENDED, 1 records UPDATED."));
}

TEST_F(ModesTest, AppendOnly) {
  // Keys and values may be in small letters. Append does not look at OLD_NAME: record 1 becomes a
  // new user ALICIA and ALICE stays as she was.
  Board("mode=append\r\nLOGLEVEL=1\r\n");
  ASSERT_EQ(Run(), 0) << output;
  ExpectBackups();
  std::string zero(512, '\0');
  EXPECT_EQ(dir.Read("USERLOG.BBS"),
            oldBbs + BuiltRecord(zero, "ALICIA", 42) +
                BuiltRecord(zero, "CAROL", 7) + BuiltRecord(zero, "DAVE", 0));
  EXPECT_EQ(LogLines(dir.Read("ERROR.LOG")),
            Expected("Running in >>> Append <<< mode.",
                     {"not appending dbf record #4 - USER_NAME:\"bob\" is a "
                      "duplicate",
                      "not appending dbf record #5 - USER_NAME:\"SYSOP\" is a "
                      "duplicate"},
                     "Totals: 3 records APPENDED, 0 records UPDATED."));
}

TEST_F(ModesTest, OverwriteTwiceInARow) {
  // OVERWRITE wins over the UPDATE line beside it.
  Board("MODE=OVERWRITE\r\nMODE=UPDATE\r\nLOGLEVEL=2\r\n");
  std::string zero(512, '\0');
  // Only the sysop's record survives. With the old BOB gone, record 4 is no longer a duplicate,
  // which makes 4 records appended instead of the 3 of append mode.
  std::string fresh = HostRecord("SYSOP", '\x11') +
                      BuiltRecord(zero, "ALICIA", 42) +
                      BuiltRecord(zero, "CAROL", 7) +
                      BuiltRecord(zero, "DAVE", 0) + BuiltRecord(zero, "BOB", 0);
  std::string ptr(128, '\0');
  ptr[8] = ptr[9] = 2;
  ASSERT_EQ(Run(), 0) << output;
  ExpectBackups();
  EXPECT_EQ(dir.Read("USERLOG.BBS"), fresh);
  EXPECT_EQ(dir.Read("USERLOG.PTR"), ptr);
  // The second run finds its backups in place and replaces them.
  ASSERT_EQ(Run(), 0) << output;
  EXPECT_EQ(dir.Read("ULOGBBS.BAK"), fresh);
  EXPECT_EQ(dir.Read("ULOGPTR.BAK"), ptr);
  EXPECT_EQ(dir.Read("USERLOG.BBS"), fresh);
  auto lines = LogLines(dir.Read("ERROR.LOG"));
  auto one = Expected(
      "Running in >>> Overwrite <<< mode.",
      {"not appending dbf record #5 - USER_NAME:\"SYSOP\" is a duplicate"},
      "Totals: 4 records APPENDED, 0 records UPDATED.");
  // Copied first, because a vector must not be given its own range to insert.
  auto two = one;
  one.insert(one.end(), two.begin(), two.end());
  EXPECT_EQ(lines, one);
}

TEST_F(ModesTest, BatchOutputGoesToStandardError) {
  Board("MODE=APPEND\r\nLOGLEVEL=1\r\n");
  ASSERT_EQ(Run(), 0);
  // LOGLEVEL limits the log, not this output: the checksum line is shown at level 1, where the log
  // leaves it out. The closing line has no time here.
  for (const char* line :
       {"backing up userlog files...", "dbf header checksum ok",
        "processing .dbf user #",
        "not appending dbf record #4 - USER_NAME:\"bob\" is a duplicate",
        "**** program finished normally ****"}) {
    EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
  }
}

TEST_F(ModesTest, EscThroughStandardInputStopsBetweenTwoRecords) {
  // Polls: one as the configuration is read, two per line, one as the
  // index is built, then one per record.  Nine letters reach the poll of
  // record 2, which takes the Esc: record 1 is written whole, no more.
  Board("MODE=APPEND\r\nLOGLEVEL=1\r\n");
  // With two configuration lines, 1 + 2 * 2 + 1 = 6 polls come before the records. The seventh
  // letter goes to record 1 and the Esc, as eighth byte, to record 2. Another line in the
  // configuration would need two more letters.
  ASSERT_EQ(Run(std::string(7, 'k') + "\x1b"), 9) << output;
  std::string zero(512, '\0');
  EXPECT_EQ(dir.Read("USERLOG.BBS"), oldBbs + BuiltRecord(zero, "ALICIA", 42));
  auto lines = LogLines(dir.Read("ERROR.LOG"));
  // Stops the test here if the log is too short for the three steps back from its end.
  ASSERT_GE(lines.size(), 3u);
  std::vector<std::string> tail(lines.end() - 3, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"program aborted with error:",
                                            "Abort requested by user......",
                                            ""}));
  // A stopped run logs no totals, even though one record was added.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("Totals: 1 records APPENDED, 0 records UPDATED.")), 0);
}

}  // namespace
}  // namespace queldran::testing
