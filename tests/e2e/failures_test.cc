// Runs that end early: the message on standard error, the exit code, and
// what the run left of the board's files.
#include <filesystem>
#include <functional>

#include "e2e_board.h"

namespace queldran::testing {
namespace {

// Breaks a small, sound board in one way per case, runs the program on it and checks the exit
// code, the message and what became of the files. Board lays the sound state, a case's `spoil`
// then damages it, and RunAt starts the program, in that order. The table-driven tests use a new
// temporary folder per case, so logs and backups do not carry over; the configuration test works
// in the fixture's own `dir`.
class FailuresTest : public E2eTest {
 protected:
  // Table record 1 renames user A to B, so an update that got through would change USERLOG.BBS and
  // the comparisons with the earlier bytes would show it.
  static void Board(const TempDir& d) {
    d.Write("QUELDRAN.CFG", "MODE=UPDATE\r\n");
    d.Write("USERLOG.BBS", HostRecord("SYSOP", 1) + HostRecord("A", 2));
    d.Write("USERLOG.PTR", "ptr");
    WriteDbfFile(d.File("USERLOG.DBF"),
                 {TableRecord("", ""), TableRecord("A", "B")});
  }
  void Board() { Board(dir); }
};

TEST_F(FailuresTest, EachFailureHasItsMessageAndExitCode) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> spoil;
    int exitCode;
    const char* message;
    bool userFileUnchanged;
  };
  const Case cases[] = {
      {"no configuration", [](const TempDir& d) { std::filesystem::remove(d.File("QUELDRAN.CFG")); },
       1, "<< ERROR >> Can't find file \"QUELDRAN.CFG\"", true},
      {"bad configuration line", [](const TempDir& d) { d.Write("QUELDRAN.CFG", "MODE=UPDATE\r\n\r\n;x\r\n   \r\n"); },
       3, "<< ERROR >> Config file error at line 4, missing equal sign", true},
      {"no pointer file", [](const TempDir& d) { std::filesystem::remove(d.File("USERLOG.PTR")); },
       1, "<< ERROR >> Can't find file \"USERLOG.PTR\"", true},
      {"table of another layout", [](const TempDir& d) {
         std::string image = DbfImage({TableRecord("", ""), TableRecord("A", "B")});
         // Bytes 10 and 11 of a dBase header hold the record length, low byte first. Nothing else
         // in the image is altered.
         PutLe16(image, 10, 800);
         WriteRawFile(d.File("USERLOG.DBF"), image);
       },
       2, "<< ERROR >> USERLOG.DBF is not the correct version (recordsize)", true},
      {"duplicate user", [](const TempDir& d) {
         // Users count from 0: SYSOP is 0, A is 1, B is 2, and the second A is the #3 of the
         // message.
         d.Write("USERLOG.BBS", HostRecord("SYSOP", 1) + HostRecord("A", 2) +
                                    HostRecord("B", 3) + HostRecord("A", 4));
       },
       6, "<< ERROR >> Duplicate user in USERLOG.BBS: user #3", true},
      {"too many users", [](const TempDir& d) { WriteSizedDbfFile(d.File("USERLOG.DBF"), 25001); },
       5, "<< ERROR >> Too many users in USERLOG.DBF", true},
      {"overwrite of an empty user file", [](const TempDir& d) {
         d.Write("QUELDRAN.CFG", "MODE=OVERWRITE\r\n");
         d.Write("USERLOG.BBS", "");
       },
       4, "<< ERROR >> USERLOG.BBS holds no sysop record (record 0)", true},
  };
  for (const Case& c : cases) {
    TempDir board;
    Board(board);
    c.spoil(board);
    // Read after `spoil`, because two of the cases rewrite the user file themselves.
    std::string before = board.Read("USERLOG.BBS");
    EXPECT_EQ(RunAt(board), c.exitCode) << c.what << "\n" << output;
    EXPECT_NE(output.find(c.message), std::string::npos)
        << c.what << "\n" << output;
    if (c.userFileUnchanged) {
      EXPECT_EQ(board.Read("USERLOG.BBS"), before) << c.what;
    }
  }
}

TEST_F(FailuresTest, ConfigurationErrorsTouchNoFile) {
  Board();
  dir.Write("QUELDRAN.CFG", "LOGLEVEL=9\r\n");
  dir.Write(".stdin", "");  // the input Run gives the program
  // A log, lock or backup made by the refused run would add a name to this list.
  auto before = dir.List();
  EXPECT_EQ(Run(), 3);
  EXPECT_NE(output.find("Config file error at line 1, LOGLEVEL not in range"),
            std::string::npos);
  EXPECT_EQ(dir.List(), before);
}

// An overwrite run that ends before the fresh user file is made leaves the
// board's two files as they were, with the backups made beside them.
TEST_F(FailuresTest, OverwriteFailureBeforeTheFreshFileLeavesTheBoardWhole) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> spoil;
    int exitCode;
    const char* message;
  };
  const Case cases[] = {
      {"table without its end byte", [](const TempDir& d) {
         // The last byte of the image is the table's end mark; without it the file is one byte
         // short.
         std::string image = DbfImage({TableRecord("", "")});
         image.pop_back();
         WriteRawFile(d.File("USERLOG.DBF"), image);
       },
       2, "<< ERROR >> USERLOG.DBF is not the correct version (filesize)"},
      {"truncated table", [](const TempDir& d) {
         WriteRawFile(d.File("USERLOG.DBF"), DbfImage({TableRecord("", "")}).substr(0, 3000));
       },
       2, "<< ERROR >> USERLOG.DBF is not the correct version (filesize)"},
      {"foreign table", [](const TempDir& d) {
         std::string image = DbfImage({TableRecord("", ""), TableRecord("A", "B")});
         // Field descriptors start at byte 32 and open with the name, so byte 40 is the ninth
         // character of the first name. Flipping one bit leaves file size and record length as
         // they were, and just the checksum can tell.
         image[40] ^= 1;  // a field name
         WriteRawFile(d.File("USERLOG.DBF"), image);
       },
       2, "<< ERROR >> USERLOG.DBF is not the correct version (checksum)"},
      {"too many users", [](const TempDir& d) { WriteSizedDbfFile(d.File("USERLOG.DBF"), 25001); },
       5, "<< ERROR >> Too many users in USERLOG.DBF"},
      {"table is a directory", [](const TempDir& d) {
         // The file has to go first, as a directory cannot be created over it.
         std::filesystem::remove(d.File("USERLOG.DBF"));
         std::filesystem::create_directory(d.File("USERLOG.DBF"));
       },
       4, "<< ERROR >> USERLOG.DBF is not a readable file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir board;
    Board(board);
    // Board wrote an update configuration; it is replaced before the run.
    board.Write("QUELDRAN.CFG", "MODE=OVERWRITE\r\n");
    c.spoil(board);
    const std::string users = board.Read("USERLOG.BBS");
    EXPECT_EQ(RunAt(board), c.exitCode) << output;
    // The added newline requires the message to end its line there.
    EXPECT_NE(output.find(c.message + std::string("\n")), std::string::npos)
        << output;
    EXPECT_EQ(board.Read("USERLOG.BBS"), users);
    EXPECT_EQ(board.Read("USERLOG.PTR"), "ptr");
    // Backups equal to the old files show that the copies come before the table is refused.
    EXPECT_EQ(board.Read("ULOGBBS.BAK"), users);
    EXPECT_EQ(board.Read("ULOGPTR.BAK"), "ptr");
    EXPECT_FALSE(board.Exists("ULOGBBS.NEW"));
    EXPECT_FALSE(board.Exists("ULOGPTR.NEW"));
    // Nothing was changed, so there is no way back to point to.
    EXPECT_EQ(output.find("ULOGBBS.BAK and"), std::string::npos) << output;
  }
}

}  // namespace
}  // namespace queldran::testing
