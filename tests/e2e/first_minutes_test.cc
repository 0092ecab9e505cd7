// What a sysop meets in the first minutes with the built program: its
// arguments, a user file without a sysop record, tables that are no
// tables, reports that say why and where, and what a batch run leaves on
// standard error.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "e2e_board.h"

namespace queldran::testing {
namespace {

// Runs the built program on small boards, as a sysop with a wrong argument, file or setting would,
// and checks exit codes, screen text, log text and the files left behind. Board lays a sound
// three-record table and two-record user file, a case's function then changes them, and the
// program is started through RunAt, or through RunIn where the command line itself varies. Files
// takes a snapshot before and after, to show that a refused run changed nothing. The sentence
// below is shared: some tests require it as the last line, others require that it is absent.
const char kWayBack[] =
    "The files as they were before this run are in ULOGBBS.BAK and "
    "ULOGPTR.BAK (queldran-tool restore puts them back; see "
    "queldran-tool(1)).";

class FirstMinutesTest : public E2eTest {
 protected:
  // Table record 1 goes from A to B and record 2 has no old name. Updating and appending therefore
  // changes one user and adds one, while appending alone adds both B and NEW. Table record 0 is
  // not counted in either.
  static void Board(const TempDir& d, const std::string& config) {
    d.Write("QUELDRAN.CFG", config);
    d.Write("USERLOG.BBS", HostRecord("SYSOP", 1) + HostRecord("A", 2));
    d.Write("USERLOG.PTR", "ptr");
    WriteDbfFile(d.File("USERLOG.DBF"),
                 {TableRecord("", ""), TableRecord("A", "B"),
                  TableRecord("", "NEW")});
  }
  // Every file of the board, by name.
  static std::vector<std::pair<std::string, std::string>> Files(
      const TempDir& d) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& name : d.List()) {
      // The redirected input belongs to the test, not to the board.
      if (name == ".stdin") continue;
      // Names are paired with contents, so comparing two snapshots finds a rewritten file as well
      // as a new or missing one. A directory has no bytes to read and gets a marker instead.
      files.emplace_back(name, std::filesystem::is_directory(d.File(name))
                                   ? "<directory>"
                                   : d.Read(name));
    }
    return files;
  }
};

TEST_F(FirstMinutesTest, ArgumentsAnswerAndNeverStartARun) {
  struct Case {
    const char* args;
    int exitCode;
    std::vector<std::string> inStdout;  // each somewhere in it
    std::string stderrText;             // exactly
  };
  const std::vector<std::string> usage = {
      "Usage: queldran\n", "QUELDRAN.CFG in the current directory",
      "takes no arguments", "  0  the run ended normally\n",
      "  4  a backup copy or another file operation failed\n",
      "  9  aborted with Esc or Ctrl-C\n", "man queldran\n"};
  // One text serves for whatever is refused, even two options that are each accepted alone.
  const std::string refused =
      "queldran: no arguments are taken; it reads QUELDRAN.CFG in the "
      "current directory (queldran --help)\n";
  // The last case is an empty argument: the shell passes '' on as one argument, which is refused,
  // unlike starting the program with none.
  const Case cases[] = {
      {"--help", 0, usage, ""},
      {"-h", 0, usage, ""},
      {"--version", 0, {"QUELDRAN, Version 1.10, 20/03/95; this build: 1.10"},
       ""},
      {"--bogus", 3, {}, refused},
      {"USERLOG.DBF", 3, {}, refused},
      {"--help --version", 3, {}, refused},
      {"''", 3, {}, refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    TempDir board;
    // Overwrite mode: a run would rebuild the user file.
    Board(board, "MODE=OVERWRITE\r\n");
    const auto before = Files(board);
    // Standard error goes to a folder of its own, so that its file does not show up in the board's
    // snapshot.
    TempDir streams;
    std::string out;
    // Inside the parentheses standard error is already sent to a file, which leaves standard
    // output alone in `out`. The two can then be checked separately.
    const int exitCode = RunIn(
        board.path(),
        std::string("( '") + QUELDRAN_BINARY + "' " + c.args + " </dev/null 2>'" +
            streams.File("err") + "' )",
        &out);
    EXPECT_EQ(exitCode, c.exitCode);
    for (const std::string& part : c.inStdout) {
      EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
    }
    // An empty list means that standard output must be empty, not that it goes unchecked.
    if (c.inStdout.empty()) {
      EXPECT_EQ(out, "");
    }
    // The std::string makes this a comparison of text; two char pointers would be compared by
    // address.
    if (c.args == std::string("--version")) {
      EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    }
    EXPECT_EQ(streams.Read("err"), c.stderrText);
    EXPECT_EQ(Files(board), before) << "a file was touched";
  }
}

TEST_F(FirstMinutesTest, UserFileWithoutASysopRecordIsRefusedInEveryMode) {
  const char* modes[] = {"MODE=UPDATE\r\n", "MODE=APPEND\r\n",
                         "MODE=UPDATE\r\nMODE=APPEND\r\n",
                         "MODE=OVERWRITE\r\n"};
  for (const char* mode : modes) {
    // A record is 512 bytes, so all three sizes fall short of record 0, the last by a single byte.
    for (size_t size : {0, 1, 511}) {
      SCOPED_TRACE(std::string(mode) + " " + std::to_string(size));
      TempDir board;
      Board(board, mode);
      board.Write("USERLOG.BBS", std::string(size, 'S'));
      // An older backup and an index are laid out so that the snapshots show whether the refusal
      // comes before either is replaced or removed.
      board.Write("ULOGBBS.BAK", "old backup");
      board.Write("USERLOG.INX", "index");
      const auto before = Files(board);
      EXPECT_EQ(RunAt(board), 4) << output;
      EXPECT_NE(output.find("<< ERROR >> USERLOG.BBS holds no sysop record "
                            "(record 0)\n"),
                std::string::npos)
          << output;
      auto after = Files(board);
      // The run writes its own log, which is no change to the board and is left out of the
      // comparison.
      after.erase(std::remove_if(after.begin(), after.end(),
                                 [](const auto& f) {
                                   return f.first == "ERROR.LOG";
                                 }),
                  after.end());
      // The board's lock is left behind, empty: its bytes mean nothing.
      const auto lock = std::find(after.begin(), after.end(),
                                  std::pair<std::string, std::string>(
                                      "QUELDRAN.LCK", ""));
      // Stops here if there is no lock, since erasing end() is undefined.
      ASSERT_NE(lock, after.end());
      after.erase(lock);
      EXPECT_EQ(after, before) << "a file was touched";
      // This run made no backup, and the old one does not hold the files as they were before it,
      // so there is nothing to point to.
      EXPECT_EQ(output.find(kWayBack), std::string::npos);
    }
  }
}

// A dBase III table with two character fields of 10: a real table of
// another layout, shorter than this one's header.
std::string TwoFieldTable() {
  // The header is 97 bytes: 32 for the fixed part, 32 for each of the two field descriptors and 1
  // for the mark that ends them.
  std::string t(32 + 2 * 32 + 1, '\0');
  t[0] = 3;
  t[4] = 1;                      // one record
  // Both lengths are two bytes, low byte first; 97 and 21 fit in the low one and the high one
  // stays 0.
  t[8] = static_cast<char>(97);  // header length
  // One byte for the deletion flag and two fields of 10 make 21.
  t[10] = 21;                    // record length
  for (int f = 0; f < 2; ++f) {
    std::string name = f == 0 ? "NAME" : "CITY";
    t.replace(32 + 32 * f, name.size(), name);
    // In a descriptor, byte 11 is the field type and byte 16 its length.
    t[32 + 32 * f + 11] = 'C';
    t[32 + 32 * f + 16] = 10;
  }
  t[96] = 0x0D;
  // The leading blank is the deletion flag of a live record. Each value is padded to 10, and with
  // the end mark the table comes to 97 + 21 + 1 = 119 bytes.
  t += " JOHN      LONDON    ";
  t += '\x1A';
  return t;
}

// A damaged or foreign table must be reported as what it is. The text about too many users is
// accepted for exit code 5 and fails the test for the other failures.
TEST_F(FirstMinutesTest, TooManyUsersOnlyWhenThereAreTooMany) {
  struct Case {
    const char* what;
    const char* config;
    std::function<void(const TempDir&)> spoil;
    int exitCode;
    std::string message;
  };
  const std::string fileSize =
      "<< ERROR >> USERLOG.DBF is not the correct version (filesize)\n";
  // Makes a `spoil` function out of table bytes. They are captured by value, because the string
  // passed in is gone by the time the function is called.
  const auto table = [](const std::string& bytes) {
    return [bytes](const TempDir& d) {
      WriteRawFile(d.File("USERLOG.DBF"), bytes);
    };
  };
  const Case cases[] = {
      {"empty table", "MODE=UPDATE\r\n", table(""), 2, fileSize},
      {"table cut to 3000 bytes", "MODE=UPDATE\r\n",
       table(DbfImage({TableRecord("", "")}).substr(0, 3000)), 2, fileSize},
      {"text file", "MODE=APPEND\r\n", table("NAME,CITY\nJOHN,LONDON\n"), 2,
       fileSize},
      {"two-field dBase table", "MODE=OVERWRITE\r\n", table(TwoFieldTable()),
       2, fileSize},
      {"directory", "MODE=UPDATE\r\n",
       [](const TempDir& d) {
         std::filesystem::remove(d.File("USERLOG.DBF"));
         std::filesystem::create_directory(d.File("USERLOG.DBF"));
       },
       4,
       "<< ERROR >> USERLOG.DBF is not a readable file\nCause: USERLOG.DBF is "
       "a directory, not a file\n"},
      {"DBF_USERLOG names a directory", "MODE=APPEND\r\nDBF_USERLOG=DATA\\T\r\n",
       [](const TempDir& d) {
         // The setting spells the path with a backslash, and the program is expected to find the
         // host's DATA/T by it.
         std::filesystem::create_directories(d.File("DATA/T"));
       },
       4, "<< ERROR >> DATA\\T is not a readable file\nCause: DATA\\T is a "
          "directory, not a file\n"},
      {"25001 table records", "MODE=UPDATE\r\n",
       [](const TempDir& d) { WriteSizedDbfFile(d.File("USERLOG.DBF"), 25001); },
       5, "<< ERROR >> Too many users in USERLOG.DBF\n"},
      {"25001 user records", "MODE=UPDATE\r\n",
       [](const TempDir& d) {
         // Growing the file fills it with zero bytes after the two real records, up to 25001 * 512
         // = 12,800,512 bytes.
         std::filesystem::resize_file(d.File("USERLOG.BBS"), 25001 * 512);
       },
       5, "<< ERROR >> Too many users in USERLOG.BBS\n"},
      // Overwrite keeps only record 0: a big user file is what it shrinks.
      {"25001 user records, overwrite", "MODE=OVERWRITE\r\n",
       [](const TempDir& d) {
         std::filesystem::resize_file(d.File("USERLOG.BBS"), 25001 * 512);
       },
       0, "**** program finished normally ****\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir board;
    Board(board, c.config);
    c.spoil(board);
    const std::string users = board.Read("USERLOG.BBS");
    EXPECT_EQ(RunAt(board), c.exitCode) << output;
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
    if (c.exitCode != 0) {
      EXPECT_EQ(board.Read("USERLOG.BBS"), users);
      EXPECT_EQ(board.Read("USERLOG.PTR"), "ptr");
      if (c.exitCode != 5) {
        EXPECT_EQ(output.find("Too many users"), std::string::npos) << output;
      }
    } else {
      // The sysop record is kept and B and NEW are added from the table: three records of 512
      // bytes are left of 25001.
      EXPECT_EQ(board.Read("USERLOG.BBS").size(), 3 * 512u);
      EXPECT_NE(output.find("Found 25001 users in TBBS userlog"),
                std::string::npos);
    }
  }
}

TEST_F(FirstMinutesTest, MissingFilesSayWhereTheyWereLookedFor) {
  struct Case {
    const char* config;
    std::function<void(const TempDir&)> lay;
    std::string message;
    std::string detail;
    bool fromWorkingDirectory;  // a line names the working directory
  };
  // Moves the user file and its pointer file into BOARD and leaves the table and the configuration
  // in place.
  const auto inBoard = [](const TempDir& d) {
    std::filesystem::create_directory(d.File("BOARD"));
    for (const char* name : {"USERLOG.BBS", "USERLOG.PTR"}) {
      std::filesystem::rename(d.File(name), d.File(std::string("BOARD/") + name));
    }
  };
  // TBBS_PATH is put in front of the file name as it stands, so BOARD without its backslash gives
  // BOARDUSERLOG.BBS although the BOARD folder exists.
  const Case cases[] = {
      // The closing "\" forgotten: the name runs together.
      {"TBBS_PATH=BOARD\r\n", inBoard, "Can't find file \"USERLOG.BBS\"",
       "TBBS_PATH=BOARD: looked for \"BOARDUSERLOG.BBS\"", true},
      {"TBBS_PATH=BOARD\\\r\n",
       [&](const TempDir& d) {
         inBoard(d);
         // The user file stays in BOARD, so the search gets past it and fails on the pointer file.
         std::filesystem::remove(d.File("BOARD/USERLOG.PTR"));
       },
       "Can't find file \"USERLOG.PTR\"",
       "TBBS_PATH=BOARD\\: looked for \"BOARD\\USERLOG.PTR\"", true},
      {"", [](const TempDir& d) { std::filesystem::remove(d.File("USERLOG.BBS")); },
       "Can't find file \"USERLOG.BBS\"",
       "TBBS_PATH=: looked for \"USERLOG.BBS\"", true},
      {"DBF_USERLOG=DATA\\USERS.DBF\r\n", [](const TempDir&) {},
       "Can't find file \"DATA\\USERS.DBF\"",
       "DBF_USERLOG=DATA\\USERS.DBF: looked for \"DATA\\USERS.DBF\"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    TempDir board;
    Board(board, std::string("MODE=UPDATE\r\n") + c.config);
    c.lay(board);
    EXPECT_EQ(RunAt(board), 1) << output;
    // A temporary folder may be reached through a symbolic link, so the resolved path is the one
    // compared. The DBF_USERLOG case expects no such line.
    const std::string where =
        c.fromWorkingDirectory
            ? "TBBS_PATH starts from the working directory \"" +
                  std::filesystem::canonical(board.path()).string() + "\""
            : "";
    const std::string shown = "<< ERROR >> " + c.message + "\n" + c.detail +
                              "\n" + (where.empty() ? "" : where + "\n");
    EXPECT_NE(output.find(shown), std::string::npos) << output;
    // The report has to be the very end of the log, closed by a blank line. This also catches a
    // working directory line where none is expected, which the search in the output would let
    // through.
    EXPECT_TRUE(board.Read("ERROR.LOG").ends_with(
        "program aborted with error:\r\n<< ERROR >> " + c.message + "\r\n" +
        c.detail + "\r\n" + (where.empty() ? "" : where + "\r\n") + "\r\n"))
        << board.Read("ERROR.LOG");
  }
}

// A file size limit (ulimit -f, its signal ignored) makes writes past it
// stop short, as on a full disk.
std::string WithFileLimit(int blocks) {
  // An ignored signal stays ignored across exec, so a write past the limit returns an error the
  // program can report; otherwise the signal would kill it. A block is 512 bytes: 2 allows 1,024
  // bytes and 17 allows 8,704.
  return std::string("trap '' XFSZ; ulimit -f ") + std::to_string(blocks) +
         "; exec '" + QUELDRAN_BINARY + "' < .stdin";
}

TEST_F(FirstMinutesTest, FailedBackupCopySaysWhy) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> spoil;
    std::string command;
    std::string shown;
  };
  const Case cases[] = {
      {"user file is a directory",
       [](const TempDir& d) {
         std::filesystem::remove(d.File("USERLOG.BBS"));
         std::filesystem::create_directory(d.File("USERLOG.BBS"));
       },
       std::string("'") + QUELDRAN_BINARY + "' < .stdin",
       "<< ERROR >> A problem occurred when copying USERLOG.BBS\nCause: "
       "USERLOG.BBS is a directory, not a file\n"},
      {"disk full",
       [](const TempDir& d) {
         std::string users = HostRecord("SYSOP", 1);
         // The sysop and 39 more users make 40 * 512 = 20,480 bytes, well past the 8,704 that the
         // limit of 17 blocks lets a copy reach.
         for (int i = 1; i < 40; ++i) users += HostRecord("U" + std::to_string(i), 2);
         d.Write("USERLOG.BBS", users);
       },
       WithFileLimit(17),  // a copy block cut short
       "<< ERROR >> A problem occurred when copying USERLOG.BBS\nCause: disk "
       "full\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir board;
    Board(board, "MODE=UPDATE\r\n");
    c.spoil(board);
    // Done by hand because RunAt builds its own command, while here a case may need one with a
    // file limit.
    board.Write(".stdin", "");
    output.clear();
    EXPECT_EQ(RunIn(board.path(), c.command, &output), 4) << output;
    EXPECT_NE(output.find(c.shown), std::string::npos) << output;
    // `shown` is written with the line ends of the screen. The log has CR LF, so they are
    // converted before searching, and a blank line must follow.
    EXPECT_NE(board.Read("ERROR.LOG").find(
                  "program aborted with error:\r\n" +
                  std::regex_replace(c.shown, std::regex("\n"), "\r\n") +
                  "\r\n"),
              std::string::npos)
        << board.Read("ERROR.LOG");
    // The backup itself failed, so the run must not claim that one can be restored.
    EXPECT_EQ(output.find(kWayBack), std::string::npos);
  }
}

TEST_F(FirstMinutesTest, BatchRunsEndWithWhatHappened) {
  struct Case {
    const char* what;
    std::string config;
    std::function<void(const TempDir&)> spoil;
    std::string input;
    bool limited;  // a small file size limit: the first append fails
    int exitCode;
    std::string last;  // the last line of standard error ("": none added)
  };
  const auto none = [](const TempDir&) {};
  // Under the limit of 1,024 bytes, append mode fails at once because the user file already has
  // that size. Overwrite starts from the 512-byte sysop record, so B still fits and NEW is the one
  // that fails.
  const Case cases[] = {
      {"normal run", "MODE=UPDATE\r\nMODE=APPEND\r\n", none, "", false, 0,
       "Totals: 1 records APPENDED, 1 records UPDATED."},
      {"normal run, log quiet", "MODE=APPEND\r\nLOGLEVEL=1\r\n", none, "",
       false, 0, "Totals: 2 records APPENDED, 0 records UPDATED."},
      // Polls: one as the configuration is read, two per line, one as the
      // index is built, one for record 1; the Esc reaches record 2's.
      {"abort after a record", "MODE=APPEND\r\n", none,
       std::string(5, 'k') + "\x1b", false, 9, kWayBack},
      {"abort with TBBS_PATH", "MODE=APPEND\r\nTBBS_PATH=BOARD\\\r\n",
       [](const TempDir& d) {
         // The second configuration line costs two more polls than in the case above, so seven
         // keys come before the Esc instead of five. The closing line names the backups with the
         // TBBS_PATH prefix.
         std::filesystem::create_directory(d.File("BOARD"));
         for (const char* name : {"USERLOG.BBS", "USERLOG.PTR"}) {
           std::filesystem::rename(d.File(name),
                                   d.File(std::string("BOARD/") + name));
         }
       },
       std::string(7, 'k') + "\x1b", false, 9,
       "The files as they were before this run are in BOARD\\ULOGBBS.BAK and "
       "BOARD\\ULOGPTR.BAK (queldran-tool restore puts them back; see "
       "queldran-tool(1))."},
      {"disk full at the first append", "MODE=APPEND\r\n", none, "", true, 4,
       kWayBack},
      {"overwrite, disk full at the second append", "MODE=OVERWRITE\r\n",
       none, "", true, 4, kWayBack},
      {"failure before any change", "MODE=APPEND\r\n",
       [](const TempDir& d) { WriteRawFile(d.File("USERLOG.DBF"), ""); }, "",
       false, 2, ""},
      {"abort before any change", "DEBUG=TRUE\r\nMODE=APPEND\r\n", none,
       "\x1b", false, 9, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir board;
    Board(board, c.config);
    c.spoil(board);
    // Written after `spoil` and before the command starts, as the shell opens it for the program's
    // input.
    board.Write(".stdin", c.input);
    output.clear();
    // A limit of 1 KB lets the backups (1 KB and 3 bytes) and the log
    // through, and stops the user file (1 KB) from growing.
    const std::string command =
        c.limited ? WithFileLimit(2)
                  : std::string("'") + QUELDRAN_BINARY + "' < .stdin";
    EXPECT_EQ(RunIn(board.path(), command, &output), c.exitCode) << output;
    const std::string log = board.Read("ERROR.LOG");
    // With nothing changed, the output must have neither totals nor a way back.
    if (c.last.empty()) {
      EXPECT_EQ(output.find("Totals:"), std::string::npos) << output;
      EXPECT_EQ(output.find("(see the README)"), std::string::npos) << output;
      EXPECT_EQ(output.find("queldran-tool restore"), std::string::npos)
          << output;
    } else {
      // The newline in front requires the text to be a line of its own, and ends_with requires it
      // to be the last.
      EXPECT_TRUE(output.ends_with("\n" + c.last + "\n")) << output;
      // Only there: not in the log.
      if (c.exitCode == 0) {
        // The totals are also in the log, even in the case with LOGLEVEL=1.
        EXPECT_NE(log.find(c.last + "\r\n"), std::string::npos) << log;
      } else {
        EXPECT_EQ(log.find("(see the README)"), std::string::npos) << log;
        EXPECT_EQ(log.find("queldran-tool restore"), std::string::npos) << log;
      }
    }
  }
}

TEST_F(FirstMinutesTest, TheSampleConfigurationEchoesEveryLineInDebugMode) {
  std::ifstream in(QUELDRAN_SOURCE_DIR "/sample/QUELDRAN.CFG",
                   std::ios::binary);
  ASSERT_TRUE(in.good());
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::string sample((std::istreambuf_iterator<char>(in)),
                           std::istreambuf_iterator<char>());
  // The newline in front finds the setting at the start of a line, not a mention of it inside a
  // comment.
  const size_t debug = sample.find("\nDEBUG=FALSE");
  ASSERT_NE(debug, std::string::npos);
  // No setting comes before DEBUG.
  for (size_t at = 0; at < debug; at = sample.find('\n', at) + 1) {
    // `at` steps from one line start to the next up to the DEBUG line. A setting above it would be
    // read before debug mode is on; an empty line there fails too.
    EXPECT_TRUE(sample[at] == ';') << sample.substr(at, 40);
  }
  std::string on = sample;
  // Starts one past the newline that was found; 11 is the length of "DEBUG=FALSE".
  on.replace(debug + 1, 11, "DEBUG=TRUE");
  Board(dir, on);
  // One Enter for every pause: each line echoed, the header, the messages.
  EXPECT_EQ(Run(std::string(200, '\r')), 0) << output;
  // These are the sample's settings, so one added to or changed in the sample file has to be
  // followed here.
  for (const char* line :
       {"MODE=UPDATE", "MODE=APPEND", "TBBS_PATH=", "DBF_USERLOG=USERLOG.DBF",
        "ERROR_LOG=ERROR.LOG", "LOGLEVEL=5", "OVERWRITE_POINTERS=FALSE"}) {
    EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
  }
}

}  // namespace
}  // namespace queldran::testing
