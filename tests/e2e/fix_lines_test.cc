// The lines after a fatal report that tell a sysop what to do about it:
// each comes right after the lines it belongs to, on standard error and,
// once the log is open, in the log.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e_board.h"

namespace queldran::testing {
namespace {

// Spoils a small working board in one way at a time and checks that the run's output ends with
// exactly the lines that explain that failure. In the main test each case gets a fresh directory,
// which Board fills and the case's own function then damages; the run's exit code, output and log
// are compared with the case. Expected lines that name the working directory hold a placeholder,
// which Joined fills in once the directory is known. A second test takes an absolute TBBS_PATH,
// where that line must be missing.
class FixLinesTest : public E2eTest {
 protected:
  static void Board(const TempDir& d, const std::string& config) {
    d.Write("QUELDRAN.CFG", config);
    d.Write("USERLOG.BBS", HostRecord("SYSOP", 1) + HostRecord("A", 2));
    d.Write("USERLOG.PTR", "ptr");
    WriteDbfFile(d.File("USERLOG.DBF"),
                 {TableRecord("", ""), TableRecord("A", "B")});
  }
};

// Stands for the board's working directory, as the host names it.
constexpr char kHere[] = "<here>";

// Takes the line end as an argument so that one list of lines serves both standard error and the
// log. The placeholder is replaced once per line, where it first occurs; a second one in the same
// line would stay.
std::string Joined(const std::vector<std::string>& lines,
                   const std::string& here, const char* eol) {
  std::string all;
  for (std::string line : lines) {
    if (const size_t at = line.find(kHere); at != std::string::npos) {
      // sizeof counts the closing NUL: 7 for "<here>", so 6 characters are replaced.
      line.replace(at, sizeof kHere - 1, here);
    }
    all += line + eol;
  }
  return all;
}

TEST_F(FixLinesTest, EachReportEndsWithTheLineThatNamesTheFix) {
  // With its closing backslash the value has 46 characters and is cut to 40. The backslash is lost
  // too, so the name looked for runs the 40 letters straight into USERLOG.BBS.
  const std::string longPath(45, 'B');
  const std::string cutPath(40, 'B');
  // 45 characters in all: the cut to 40 takes the extension and one T.
  const std::string longTable = std::string(41, 'T') + ".DBF";
  const std::string cutTable(40, 'T');
  const auto none = [](const TempDir&) {};
  const auto directory = [](const char* name) {
    return [name](const TempDir& d) {
      // The file has to go first, as create_directory fails where a plain file has the name. Where
      // there is none, as with ERROR.LOG, remove does nothing.
      std::filesystem::remove(d.File(name));
      std::filesystem::create_directory(d.File(name));
    };
  };
  // Overwrites one 16-bit field in the image of the table Board writes, so that nothing else
  // differs: the cases use offset 10 for the record size and 8 for the header size.
  const auto layout = [](int offset, int value) {
    return [offset, value](const TempDir& d) {
      std::string image = DbfImage({TableRecord("", ""), TableRecord("A", "B")});
      PutLe16(image, static_cast<size_t>(offset), static_cast<uint16_t>(value));
      WriteRawFile(d.File("USERLOG.DBF"), image);
    };
  };
  struct Case {
    const char* what;
    std::string config;
    std::function<void(const TempDir&)> spoil;
    int exitCode;
    // False where the configuration cannot be read or the log itself cannot be opened.
    bool logged;  // the report is in the log too
    std::vector<std::string> lines;  // the report, its first line on
  };
  const std::string repair =
      "queldran-tool repair makes this layout from most dBase tables;";
  const std::string dump = "queldran-tool dump shows what the table holds.";
  const Case cases[] = {
      {"record size", "MODE=UPDATE\r\n", layout(10, 800), 2, true,
       {"<< ERROR >> USERLOG.DBF is not the correct version (recordsize)",
        repair, dump}},
      {"header size", "MODE=APPEND\r\n", layout(8, 100), 2, true,
       {"<< ERROR >> USERLOG.DBF is not the correct version (headersize)",
        repair, dump}},
      {"file size", "MODE=UPDATE\r\n",
       [](const TempDir& d) { WriteRawFile(d.File("USERLOG.DBF"), "x"); }, 2,
       true,
       {"<< ERROR >> USERLOG.DBF is not the correct version (filesize)", repair,
        dump}},
      {"duplicate user", "MODE=UPDATE\r\n",
       [](const TempDir& d) {
         // Records count from 0, the sysop's, so the two ANN are 1 and 3, and the report's #3 is
         // the later one.
         d.Write("USERLOG.BBS", HostRecord("SYSOP", 1) + HostRecord("ANN", 2) +
                                    HostRecord("B", 3) + HostRecord("ANN", 4));
       },
       6, true,
       {"<< ERROR >> Duplicate user in USERLOG.BBS: user #3",
        "Records 1 and 3 both hold \"ANN\""}},
      {"TBBS_PATH cut", "MODE=UPDATE\r\nTBBS_PATH=" + longPath + "\\\r\n",
       none, 1, true,
       {"<< ERROR >> Can't find file \"USERLOG.BBS\"",
        "TBBS_PATH=" + cutPath + ": looked for \"" + cutPath + "USERLOG.BBS\"",
        std::string("TBBS_PATH starts from the working directory \"") + kHere +
            "\"",
        "TBBS_PATH was cut to 40: \"" + cutPath + "\""}},
      {"DBF_USERLOG cut", "MODE=UPDATE\r\nDBF_USERLOG=" + longTable + "\r\n",
       none, 1, true,
       {"<< ERROR >> Can't find file \"" + cutTable + "\"",
        "DBF_USERLOG=" + cutTable + ": looked for \"" + cutTable + "\"",
        "DBF_USERLOG was cut to 40: \"" + cutTable + "\""}},
      // The cut name lies in a directory that is not there.
      {"ERROR_LOG cut", "ERROR_LOG=NOPE\\" + longPath + "\r\n", none, 4, false,
       {"<< ERROR >> Path not found: NOPE\\BBBBBBBBBBBBBBB",
        "ERROR_LOG was cut to 40: \"NOPE\\" +
            std::string(35, 'B') + "\""}},
      {"no configuration", "",
       [](const TempDir& d) { std::filesystem::remove(d.File("QUELDRAN.CFG")); },
       1, false,
       {"<< ERROR >> Can't find file \"QUELDRAN.CFG\"",
        std::string("Looked in the working directory \"") + kHere + "\""}},
      {"relative TBBS_PATH", "MODE=UPDATE\r\nTBBS_PATH=BOARD\\\r\n", none, 1,
       true,
       {"<< ERROR >> Can't find file \"USERLOG.BBS\"",
        "TBBS_PATH=BOARD\\: looked for \"BOARD\\USERLOG.BBS\"",
        std::string("TBBS_PATH starts from the working directory \"") + kHere +
            "\""}},
      {"table is a directory", "MODE=UPDATE\r\n", directory("USERLOG.DBF"), 4,
       true,
       {"<< ERROR >> USERLOG.DBF is not a readable file",
        "Cause: USERLOG.DBF is a directory, not a file"}},
      {"user file is a directory", "MODE=UPDATE\r\n",
       directory("USERLOG.BBS"), 4, true,
       {"<< ERROR >> A problem occurred when copying USERLOG.BBS",
        "Cause: USERLOG.BBS is a directory, not a file"}},
      {"pointer file is a directory", "MODE=UPDATE\r\n",
       directory("USERLOG.PTR"), 4, true,
       {"<< ERROR >> A problem occurred when copying USERLOG.PTR",
        "Cause: USERLOG.PTR is a directory, not a file"}},
      {"configuration is a directory", "", directory("QUELDRAN.CFG"), 4, false,
       {"<< ERROR >> File access denied: QUELDRAN.CFG",
        "Cause: QUELDRAN.CFG is a directory, not a file"}},
      {"log is a directory", "MODE=UPDATE\r\n", directory("ERROR.LOG"), 4,
       false,
       {"<< ERROR >> File access denied: ERROR.LOG",
        "Cause: ERROR.LOG is a directory, not a file"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir board;
    Board(board, c.config);
    c.spoil(board);
    EXPECT_EQ(RunAt(board), c.exitCode) << output;
    const std::string here = std::filesystem::canonical(board.path()).string();
    // The last line is the report's own: nothing after it names a fix of
    // another failure.
    const std::string shown = Joined(c.lines, here, "\n");
    // The leading line feed makes the report start on a line of its own; the plain comparison
    // covers a run that prints nothing before it.
    EXPECT_TRUE(output == shown || output.ends_with("\n" + shown))
        << "want:\n"
                                                << shown << "got:\n"
                                                << output;
    // A log that is missing or is a directory counts as empty, so the check below needs no case of
    // its own.
    const std::string log =
        board.Exists("ERROR.LOG") && !std::filesystem::is_directory(
                                         board.File("ERROR.LOG"))
            ? board.Read("ERROR.LOG")
            : "";
    if (c.logged) {
      // The log closes the report with one blank line, hence the extra line end.
      EXPECT_TRUE(log.ends_with("program aborted with error:\r\n" +
                                Joined(c.lines, here, "\r\n") + "\r\n"))
          << log;
    } else {
      EXPECT_EQ(log.find("program aborted with error:"), std::string::npos)
          << log;
    }
  }
}

// Only a relative TBBS_PATH is taken from the working directory; an
// absolute one says where it looked without help.
TEST_F(FixLinesTest, AnAbsoluteTbbsPathNamesNoWorkingDirectory) {
  TempDir board;
  // Stays empty, so the user file is missing there. Its path with the slash must fit in 40
  // characters, or the value is cut and the expected line no longer matches.
  TempDir elsewhere;
  Board(board, "MODE=UPDATE\r\nTBBS_PATH=" + elsewhere.path() + "/\r\n");
  EXPECT_EQ(RunAt(board), 1) << output;
  // The configuration's values are taken in capitals.
  std::string path = elsewhere.path();
  for (char& ch : path) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  EXPECT_TRUE(output.ends_with("TBBS_PATH=" + path + "/: looked for \"" +
                               path + "/USERLOG.BBS\"\n"))
      << output;
  EXPECT_EQ(output.find("working directory"), std::string::npos) << output;
}

}  // namespace
}  // namespace queldran::testing
