// preview: the whole import as queldran would run it here, told in full,
// and not one byte of the board changed, the log included.
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "commands/preview.h"
#include "config_check.h"
#include "e2e/e2e_board.h"
#include "platform/io_errors.h"
#include "support/dbf_fixture.h"
#include "tool_fixture.h"

namespace queldran::testing {
namespace {

namespace fs = std::filesystem;

// Every file under `root` with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  // The map is keyed by path, so comparing two snapshots shows a file that was added, removed or
  // rewritten. Directories count too, under the fixed value "<dir>", so an empty directory left
  // behind also makes a difference. Times and permissions are not looked at.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    // The name is taken relative to `root`, so the keys do not depend on where the temporary
    // directory lies.
    std::string name = fs::relative(e.path(), root).string();
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream bytes;
    // Inserting the buffer of an empty file sets the failbit of `bytes`, though str() still gives
    // "". The stream is made anew for each entry, so that state does not reach the next file;
    // HOST/QUELDRAN.LCK is such an empty file.
    if (e.is_regular_file()) bytes << in.rdbuf();
    files[name] = e.is_regular_file() ? bytes.str() : "<dir>";
  }
  return files;
}

// Runs preview inside the test process on a small board. The command gets its Env from the test,
// which can make file calls fail, and a scratch directory outside the board, so what it leaves in
// either place can be checked apart.
class PreviewTest : public ToolTest {
 protected:
  // A board whose host files live in HOST/, whose table and log lie
  // elsewhere, with the leftovers of an earlier run.
  void SetUp() override {
    UserMaker maker(3);
    // Three users, against five table records below: the run's "Found 3 users ... and 5 users"
    // line counts them.
    dir.Write("HOST/USERLOG.BBS",
              UserFileOf({maker.Make("SYSOP"), maker.Make("ALICE"),
                          maker.Make("BOB")}));
    dir.Write("HOST/USERLOG.PTR", std::string(128, '\x07'));
    // This file and the backup below are there to be left alone: Snapshot holds their bytes, so a
    // preview that rebuilt either one on the board would fail the comparison.
    dir.Write("HOST/USERLOG.INX", "index");
    dir.Write("HOST/ULOGBBS.BAK", "old backup");
    // The board's lock, left by that run: preview takes it as it is.
    dir.Write("HOST/QUELDRAN.LCK", "");
    // 70000 is more than the 65535 that the logons field takes, so the update of BOB goes through
    // with a warning and the limited value.
    DbfRecordBuilder overRange = TableRecord("BOB", "BOB");
    overRange.Set("LOGONS", "70000");
    // One record for each outcome in update mode. Record 0 is not imported, 1 renames ALICE to
    // ALICIA, 2 has a blank OLD_NAME, 3 names a user who is not there, and 4 updates BOB with the
    // over-range value. That makes 2 records updated out of 4 processed.
    dir.Write("DATA/USERS.DBF",
              DbfImage({DbfRecordBuilder(), TableRecord("ALICE", "ALICIA"),
                        TableRecord("", "CAROL"), TableRecord("NOBODY", "DAVE"),
                        overRange}));
    dir.Write("LOGS/RUN.LOG", "an earlier run\r\n");
    dir.Write("QUELDRAN.CFG",
              "MODE=UPDATE\r\nTBBS_PATH=host/\r\nDBF_USERLOG=data\\users.dbf\r\n"
              "ERROR_LOG=logs/run.log\r\nLOGLEVEL=5");  // no line end at the end
  }

  ToolResult PreviewIn(Env& board,
                       const tool::PreviewOptions& args = {}) {
    std::ostringstream out, err;
    tool::Io io{board, out, err, "preview"};
    // A second call in the same test drops the earlier directory and starts with an empty one. The
    // directory outlives the call, so that a test can look for leftovers once preview has
    // returned.
    scratch.emplace();
    ToolResult r;
    r.code = tool::Preview(io, args, scratch->path());
    r.out = out.str();
    r.err = err.str();
    return r;
  }

  // Empty until PreviewIn has run; dereferencing it before that is undefined behaviour.
  std::optional<TempDir> scratch;
};

TEST_F(PreviewTest, TellsTheWholeRunAndChangesNothing) {
  // Taken before the run, since the fixture's files are the only measure of "unchanged"; the log
  // is among them, although the preview tells of lines that would be added to it.
  auto before = Snapshot(dir.path());
  ToolResult r = PreviewIn(env);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Snapshot(dir.path()), before);
  EXPECT_TRUE(scratch->List().empty()) << "the copies are gone";

  std::vector<std::string> lines = Lines(r.out);
  // Compares whole lines, so a line that merely contains the text does not count. The order of the
  // lines and the section they stand in are not checked.
  auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  for (const char* line : {
           "preview: DATA\\USERS.DBF holds 5 table records; queldran would "
           "process 4 of them (record 0 is never imported)",
           "--- what queldran would show:",
           "Running in >>> Update <<< mode.",
           "Found 3 users in TBBS userlog, and 5 users in USERLOG.DBF",
           "dbf record #2, OLD_NAME is blank, so can't update",
           "dbf record #3, OLD_NAME:\"NOBODY\" not found in USERLOG.BBS, so "
           "can't update record.",
           "Warning: user # 4: over-range value \"70000\" limited to \"65535\" "
           "in field logons",
           "--- what queldran would add to LOGS/RUN.LOG:",
           "dbf record #1 - USER_NAME:\"ALICIA\" updated ok",
           "dbf record #4 - USER_NAME:\"BOB\" updated ok",
           "Totals: 0 records APPENDED, 2 records UPDATED.",
           "--- queldran would end with exit code 0 (finished normally)",
       }) {
    // EXPECT, not ASSERT, so that one failing run names all the lines that are missing.
    EXPECT_TRUE(has(line)) << line << "\n" << r.out;
  }
  // The log's old line is not told again as new.
  EXPECT_FALSE(has("an earlier run"));
  // The run's messages name the board's files as configured, no copy.
  EXPECT_EQ(r.out.find("copy of"), std::string::npos) << r.out;
}

TEST_F(PreviewTest, ARunThatWouldFailIsToldToo) {
  // Without its table the run would end with exit code 1, yet preview itself returns 0: its own
  // code says whether the preview could be made, not how the import would end.
  fs::remove(dir.File("DATA/USERS.DBF"));
  ToolResult r = PreviewIn(env);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("\n<< ERROR >> Can't find file \"DATA\\USERS.DBF\"\n"
                       "DBF_USERLOG=DATA\\USERS.DBF: looked for "
                       "\"DATA\\USERS.DBF\"\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("--- queldran would end with exit code 1 (a file it "
                       "needs is missing)"),
            std::string::npos)
      << r.out;
  // Looking for the missing table must not create it on the board.
  EXPECT_FALSE(dir.Exists("DATA/USERS.DBF"));
}

TEST_F(PreviewTest, LogOnStandardOutput) {
  // The fixture's configuration stops after "LOGLEVEL=5" with no line end, so the added text opens
  // with one; otherwise the two settings would run together into one line. The empty ERROR_LOG
  // that follows takes the place of the earlier logs/run.log.
  std::string config = dir.Read("QUELDRAN.CFG") + "\r\nERROR_LOG=\r\n";
  dir.Write("QUELDRAN.CFG", config);
  ToolResult r = PreviewIn(env);
  ASSERT_EQ(r.code, 0) << r.err;
  size_t section =
      r.out.find("--- what queldran would write to standard output (its log):");
  // Has to stop the test on failure, because `section` is the start of the next search: the totals
  // must come after this heading, not just anywhere in the output.
  ASSERT_NE(section, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Totals: 0 records APPENDED, 2 records UPDATED.",
                       section),
            std::string::npos);
}

TEST_F(PreviewTest, FileThatCannotBeCopiedStopsThePreview) {
  auto before = Snapshot(dir.path());
  // The hook is asked about file calls and gives the error code to fail with, or 0 to let the call
  // through. Only reads of the pointer file fail, so opening it still works and the failure comes
  // in the middle of the copying.
  env.FailWhen([](const FileCall& call) -> uint8_t {
    return call.op == FileOp::kRead && call.name == "HOST/USERLOG.PTR"
               ? kIoHardwareFailure
               : 0;
  });
  ToolResult r = PreviewIn(env);
  // Here preview itself could not do its work, so it returns 1, unlike the preview of a run that
  // would fail, which returns 0.
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            "queldran-tool preview: cannot copy HOST/USERLOG.PTR: I/O error "
            "162 (a device or file system failure)\n");
  EXPECT_EQ(Snapshot(dir.path()), before);
  // A preview that breaks off has to clear its copies away just as a finished one does.
  EXPECT_TRUE(scratch->List().empty());
}

// The program as a sysop runs it, from the board's directory.
TEST_F(PreviewTest, ThroughTheBuiltProgram) {
  auto before = Snapshot(dir.path());
  std::string output;
  // The built program is given no scratch directory by the test, so the snapshot afterwards also
  // shows that its own choice of place leaves nothing on the board. Standard input is /dev/null,
  // so it cannot wait for a key.
  ASSERT_EQ(RunIn(dir.path(),
                  std::string("'") + QUELDRAN_TOOL_BINARY +
                      "' preview </dev/null",
                  &output),
            0)
      << output;
  EXPECT_NE(output.find("Totals: 0 records APPENDED, 2 records UPDATED."),
            std::string::npos)
      << output;
  EXPECT_EQ(Snapshot(dir.path()), before);
}

// The built tool warns as the built queldran would, and its prediction of
// the run holds the run's own warnings; a plain "no" draws none.
TEST_F(PreviewTest, BuiltProgramWarnsAsTheRunWould) {
  dir.Write("QUELDRAN.CFG",
            "MDOE=APPEND\r\nDEBUG=OFF\r\nMODE = APPEND\r\nMODE=BOTH\r\n"
            "OVERWRITE_POINTERS=FALSE\r\n");
  std::string output;
  ASSERT_EQ(RunIn(dir.path(),
                  std::string("'") + QUELDRAN_TOOL_BINARY +
                      "' preview </dev/null",
                  &output),
            0)
      << output;
  // Each text carries its own line end and is searched for with a line start before it, so it must
  // match to the end of a line.
  for (const char* w :
       {"QUELDRAN.CFG line 1: unknown key \"MDOE\": queldran ignores the "
        "line\n",
        "QUELDRAN.CFG line 3: blanks around \"=\" make the key \"MODE \", "
        "not MODE: queldran ignores the line (write MODE=APPEND)\n",
        "QUELDRAN.CFG line 4: MODE=BOTH is not UPDATE, APPEND or OVERWRITE: "
        "queldran ignores it (one MODE line each for UPDATE and APPEND "
        "selects both)\n"}) {
    EXPECT_NE(output.find(std::string("\npreview: warning: ") + w),
              std::string::npos)
        << w << output;
    // The same warning again, this time from the predicted run. The line start and the capital W
    // keep this search from being satisfied by preview's own "preview: warning:" line.
    EXPECT_NE(output.find(std::string("\nWarning: ") + w), std::string::npos)
        << w << output;
  }
  // Neither key may turn up anywhere in the output, which rules out a warning from preview and
  // from the run alike.
  EXPECT_EQ(output.find("DEBUG"), std::string::npos) << output;
  EXPECT_EQ(output.find("OVERWRITE_POINTERS"), std::string::npos) << output;
}

// One configuration line, written without its line end, and the one warning it should draw.
struct ConfigCase {
  const char* line;
  const char* warning;  // after "line N: "; "" for none
};

// What queldran takes without a word but not as the sysop meant.
const ConfigCase kConfigCases[] = {
    {"MDOE=APPEND", "unknown key \"MDOE\": queldran ignores the line"},
    {"MODE = APPEND",
     "blanks around \"=\" make the key \"MODE \", not MODE: queldran ignores "
     "the line (write MODE=APPEND)"},
    {"MODE=BOTH",
     "MODE=BOTH is not UPDATE, APPEND or OVERWRITE: queldran ignores it (one "
     "MODE line each for UPDATE and APPEND selects both)"},
    {"MODE=APPEND ;both",
     "the value \"APPEND \" of MODE ends with a blank, which queldran keeps "
     "as part of it (a comment follows the value without a blank: "
     "MODE=APPEND;comment)"},
    {"debug=yes",
     "DEBUG=YES is not TRUE or ON: queldran ignores it (nothing switches "
     "debug off)"},
    {"OVERWRITE_POINTERS=ON",
     "OVERWRITE_POINTERS=ON is not TRUE: queldran ignores it (only TRUE "
     "switches it on)"},
    {"TBBS_PATH=host",
     "TBBS_PATH=HOST does not end in \"\\\" or \"/\": queldran puts it "
     "straight in front of the file names (HOSTUSERLOG.BBS)"},
    {"ERROR_LOG=C:\\TBBS\\ERROR.LOG",
     "ERROR_LOG=C:\\TBBS\\ERROR.LOG names drive C: that names no folder "
     "here, so queldran cannot open it (set QUELDRAN_DRIVE_C=dir)"},
    // A drive that names a folder (mapped, or the host's own) is fine.
    {"DBF_USERLOG=D:USERLOG.DBF", ""},
    {"DBF_USERLOG=data/a-very-long-directory-name/USERLOG.DBF",
     "the value of DBF_USERLOG has 43 characters; queldran keeps the first "
     "40, \"DATA/A-VERY-LONG-DIRECTORY-NAME/USERLOG.\""},
    {"MODE=update", ""},
    {"DEBUG=on", ""},
    // A plain "no" leaves the flag off, as written.
    {"DEBUG=FALSE", ""},
    {"debug=off", ""},
    {"OVERWRITE_POINTERS=FALSE", ""},
    {"OVERWRITE_POINTERS=off", ""},
    {"DEBUG=", "DEBUG= is not TRUE or ON: queldran ignores it (nothing "
               "switches debug off)"},
    {"TBBS_PATH=host\\", ""},
    {"TBBS_PATH=", ""},
    {"LOGLEVEL=3;quiet", ""},
    {"; MODE = nothing, a comment", ""},
    {"", ""},
};

// Drive C: names nothing, every other letter a folder.
bool OnlyCUnmapped(char letter) { return letter == 'C'; }

TEST(ConfigWarningsTest, EachDoubtfulLineIsNamed) {
  for (const ConfigCase& c : kConfigCases) {
    std::vector<std::string> w =
        tool::ConfigWarnings(std::string("MODE=UPDATE\r\n") + c.line + "\r\n",
                             OnlyCUnmapped);
    if (*c.warning == '\0') {
      EXPECT_TRUE(w.empty()) << c.line << ": " << (w.empty() ? "" : w[0]);
    } else {
      // Stops at a wrong count, because w[0] is read next and an empty vector has no such element.
      ASSERT_EQ(w.size(), 1u) << c.line;
      EXPECT_EQ(w[0], std::string("line 2: ") + c.warning) << c.line;
    }
  }
  // Lines end as queldran ends them: LF alone too, and a Ctrl-Z ends the
  // file.
  EXPECT_EQ(tool::ConfigWarnings("A=1\nMODE=UPDATE\r\nB=2\x1A" "C=3\r\n",
                                 OnlyCUnmapped),
            (std::vector<std::string>{
                "line 1: unknown key \"A\": queldran ignores the line",
                "line 3: unknown key \"B\": queldran ignores the line"}));
}

// The configuration shipped with the program says what it means.
TEST(ConfigWarningsTest, TheShippedSampleDrawsNoWarning) {
  // The path is joined to the macro as adjacent string literals, so QUELDRAN_SOURCE_DIR must
  // expand to a quoted string.
  std::ifstream in(QUELDRAN_SOURCE_DIR "/sample/QUELDRAN.CFG",
                   std::ios::binary);
  ASSERT_TRUE(in.good());
  // The extra parentheses around the first iterator are needed: without them the line would
  // declare a function named `sample` instead of reading the file.
  const std::string sample((std::istreambuf_iterator<char>(in)),
                           std::istreambuf_iterator<char>());
  // Makes sure that the sample really has these two "no" settings at the start of a line; without
  // them the empty list of warnings would prove nothing about such settings.
  ASSERT_NE(sample.find("\nDEBUG=FALSE"), std::string::npos);
  ASSERT_NE(sample.find("\nOVERWRITE_POINTERS=FALSE"), std::string::npos);
  EXPECT_EQ(tool::ConfigWarnings(sample, OnlyCUnmapped),
            std::vector<std::string>{});
}

// queldran itself runs such a file in update mode without a word; preview
// says why, line by line, before the run it shows.
TEST_F(PreviewTest, ConfigurationThatQueldranTakesWithoutAWordIsWarnedAbout) {
  // The first three lines are doubtful and the last three good. The warnings are compared as a
  // whole list, so a warning about a good line, or a different order, fails too.
  dir.Write("QUELDRAN.CFG",
            "MDOE=APPEND\r\nMODE = APPEND\r\nMODE=BOTH\r\nTBBS_PATH=host/\r\n"
            "DBF_USERLOG=data\\users.dbf\r\nERROR_LOG=logs/run.log\r\n");
  auto before = Snapshot(dir.path());
  ToolResult r = PreviewIn(env);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Snapshot(dir.path()), before);
  std::vector<std::string> lines = Lines(r.out);
  std::vector<std::string> warnings;
  for (const std::string& l : lines) {
    if (l.starts_with("preview: warning: ")) warnings.push_back(l);
  }
  EXPECT_EQ(warnings,
            (std::vector<std::string>{
                "preview: warning: QUELDRAN.CFG line 1: unknown key \"MDOE\": "
                "queldran ignores the line",
                "preview: warning: QUELDRAN.CFG line 2: blanks around \"=\" "
                "make the key \"MODE \", not MODE: queldran ignores the line "
                "(write MODE=APPEND)",
                "preview: warning: QUELDRAN.CFG line 3: MODE=BOTH is not "
                "UPDATE, APPEND or OVERWRITE: queldran ignores it (one MODE "
                "line each for UPDATE and APPEND selects both)"}));
  // None of the three MODE attempts counts, so the run falls back to update mode although the file
  // asks for append.
  EXPECT_NE(r.out.find("Running in >>> Update <<< mode."), std::string::npos);
  EXPECT_NE(r.out.find("--- queldran would end with exit code 0"),
            std::string::npos);
}

// Users as the record builder leaves them, so that an update changes only
// what the table changes; BOB has bytes after his names that no field
// shows, ERIN NULs where the builder writes blanks.
class PreviewDiffTest : public PreviewTest {
 protected:
  void SetUp() override {
    // The base comes first: it writes the pointer file, the old log and the leftovers, which stay.
    // The user file, the table and the configuration are then replaced.
    PreviewTest::SetUp();
    std::string bob = BuiltRecord(HostRecord("BOB", '\x03'), "BOB", 9);
    // Offsets count from 0, so these are the bytes listed as "bytes 7-9", with "xyz" shown in hex
    // as 78797a. BOB's table record has the name and logons he already has, so the blanking of
    // these bytes is the one change to him.
    bob.replace(7, 3, "xyz");
    std::string erin = BuiltRecord(HostRecord("ERIN", '\x05'), "ERIN", 2);
    // The eight bytes from offset 50 are the ones the listing calls text_91. An update turns the
    // NULs into blanks, which is ERIN's one change.
    erin.replace(50, 8, std::string(8, '\0'));
    // The order gives the record numbers: SYSOP 0, ALICE 1, BOB 2, CAROL 3, ERIN 4. CAROL has no
    // table record and so stays as she is.
    dir.Write("HOST/USERLOG.BBS",
              HostRecord("SYSOP", '\x01') +
                  BuiltRecord(HostRecord("ALICE", '\x02'), "ALICE", 5) + bob +
                  BuiltRecord(HostRecord("CAROL", '\x04'), "CAROL", 1) + erin);
    // After the unused record 0 come three updates and, with a blank OLD_NAME, one append: DAVE,
    // who becomes record 5 behind ERIN.
    dir.Write("DATA/USERS.DBF",
              DbfImage({DbfRecordBuilder(), TableRecord("ALICE", "ALICIA", "6"),
                        TableRecord("BOB", "BOB", "9"),
                        TableRecord("ERIN", "ERIN", "2"),
                        TableRecord("", "DAVE", "3")}));
    // The two MODE lines add up: the run both updates and appends.
    dir.Write("QUELDRAN.CFG",
              "MODE=UPDATE\r\nMODE=APPEND\r\nTBBS_PATH=host/\r\n"
              "DBF_USERLOG=data\\users.dbf\r\nERROR_LOG=logs/run.log\r\n");
  }

  // The lines after the run's own report.
  std::vector<std::string> Listing(const std::string& out) {
    std::vector<std::string> lines = Lines(out);
    auto at = std::find(lines.begin(), lines.end(),
                        "--- what queldran would change in HOST/USERLOG.BBS, "
                        "user by user:");
    // A fatal ASSERT can only stand in a function that returns void, so the search is checked with
    // EXPECT and the next line must handle a missing heading itself; at + 1 past the end would be
    // undefined.
    EXPECT_NE(at, lines.end()) << out;
    return at == lines.end() ? std::vector<std::string>()
                             : std::vector<std::string>(at + 1, lines.end());
  }
};

TEST_F(PreviewDiffTest, ListsEachChangedUserFieldByField) {
  auto before = Snapshot(dir.path());
  tool::PreviewOptions args;
  args.diff = true;
  ToolResult r = PreviewIn(env, args);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Snapshot(dir.path()), before);
  EXPECT_TRUE(scratch->List().empty());
  // BOB and ERIN count as updated here though their table values match what they had: the run
  // rewrites their records all the same.
  EXPECT_NE(r.out.find("Totals: 1 records APPENDED, 3 records UPDATED."),
            std::string::npos)
      << r.out;
  // The whole listing, in record order. An updated field shows old and new value, an appended user
  // just the new ones. NULs are shown as U+2007 figure spaces, which look like blanks, so the hex
  // form is added to tell them apart. SYSOP and CAROL are the 2 unchanged and have no entry of
  // their own.
  EXPECT_EQ(Listing(r.out),
            (std::vector<std::string>{
                "record 1 \"ALICIA\": updated",
                "  name: \"ALICE\" -> \"ALICIA\"",
                "  logons: 5 -> 6",
                "record 2 \"BOB\": updated",
                "  name_area bytes 7-9 (shown by no field, hex): \"78797a\" -> "
                "\"202020\"",
                "record 4 \"ERIN\": updated",
                "  text_91: \"\xE2\x80\x87\xE2\x80\x87\xE2\x80\x87\xE2\x80\x87"
                "\xE2\x80\x87\xE2\x80\x87\xE2\x80\x87\xE2\x80\x87\" -> \"     "
                "   \" (hex 0000000000000000 -> 2020202020202020)",
                "record 5 \"DAVE\": appended",
                "  name: \"DAVE\"",
                "  text_91: \"        \"",
                "  text_128: \"      \"",
                "  logons: 3",
                "  text_275: \"        \"",
                "  char_478: \" \"",
                "  name_area bytes 6-49 (shown by no field, hex): "
                "\"2020202020202020202020202020202020202020202020202020202020"
                "202020202020202020202020202020\"",
                "preview: 3 users updated, 1 appended, 2 unchanged",
            }));
}

// An overwrite run puts a fresh user file in the old one's place by a
// move: the list is of that fresh file, and the board keeps its own.
TEST_F(PreviewDiffTest, AnOverwriteRunListsItsFreshFile) {
  // The table's four imported records become users 1 to 4 in table order, whatever their OLD_NAME:
  // ALICIA, BOB, ERIN, DAVE.
  dir.Write("QUELDRAN.CFG",
            "MODE=OVERWRITE\r\nTBBS_PATH=host/\r\n"
            "DBF_USERLOG=data\\users.dbf\r\nERROR_LOG=logs/run.log\r\n");
  auto before = Snapshot(dir.path());
  tool::PreviewOptions args;
  args.diff = true;
  ToolResult r = PreviewIn(env, args);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Snapshot(dir.path()), before);
  EXPECT_NE(r.out.find("--- queldran would end with exit code 0"),
            std::string::npos)
      << r.out;
  const std::vector<std::string> listing = Listing(r.out);
  // Calling back() on an empty vector is undefined, so an empty listing has to end the test here.
  ASSERT_FALSE(listing.empty());
  // The sysop stays; every other user is made anew.
  EXPECT_EQ(listing.back(),
            "preview: 0 users updated, 4 appended, 1 unchanged, 4 removed (a "
            "fresh user file)")
      << r.out;
  // Record 4 is named twice because the old and new files number their users separately: ERIN was
  // record 4 in the old file, DAVE is in the fresh one. Nobody but the sysop is matched across the
  // two, so BOB counts both as removed and as appended.
  for (const char* line :
       {"record 1 \"ALICE\": removed", "record 1 \"ALICIA\": appended",
        "record 4 \"ERIN\": removed", "record 4 \"DAVE\": appended"}) {
    EXPECT_NE(std::find(listing.begin(), listing.end(), line), listing.end())
        << line;
  }
}

TEST_F(PreviewDiffTest, JsonIsOneObjectPerUser) {
  tool::PreviewOptions args;
  args.diff = true;
  args.json = true;
  ToolResult r = PreviewIn(env, args);
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<std::string> listing = Listing(r.out);
  // Four changed users and the closing count; unchanged users get no object.
  ASSERT_EQ(listing.size(), 5u);
  // Numbers such as logons stand bare, texts in quotes.
  EXPECT_EQ(listing[0],
            "{\"record\":1,\"name\":\"ALICIA\",\"change\":\"updated\","
            "\"fields\":[{\"field\":\"name\",\"old\":\"ALICE\",\"new\":\"ALICIA\"},"
            "{\"field\":\"logons\",\"old\":5,\"new\":6}]}");
  // Bytes that belong to no field are given as hex text, with their range in a "bytes" member.
  EXPECT_EQ(listing[1],
            "{\"record\":2,\"name\":\"BOB\",\"change\":\"updated\",\"fields\":"
            "[{\"field\":\"name_area\",\"bytes\":\"7-9\",\"old\":\"78797a\","
            "\"new\":\"202020\"}]}");
  // Only the start is compared. The fields of an appended user have "new" but no "old".
  EXPECT_TRUE(listing[3].starts_with(
      "{\"record\":5,\"name\":\"DAVE\",\"change\":\"appended\",\"fields\":"
      "[{\"field\":\"name\",\"new\":\"DAVE\"},"))
      << listing[3];
  // The closing count stays plain text even with JSON asked for, so not every line of the listing
  // can be parsed as an object.
  EXPECT_EQ(listing[4], "preview: 3 users updated, 1 appended, 2 unchanged");
}

TEST_F(PreviewDiffTest, JsonGoesWithDiff) {
  // Goes through the command line, where PreviewIn would hand over ready-made options. A wrong
  // combination of options gives exit code 2, apart from the 1 of a preview that failed at its
  // work.
  ToolResult r = Tool({"preview", "--json"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err,
            "queldran-tool preview: --json goes with --diff (see queldran-tool "
            "preview --help)\n");
}

}  // namespace
}  // namespace queldran::testing
