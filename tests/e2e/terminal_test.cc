// The program on a real terminal: a tmux pane of 80 x 25 (smaller and
// larger ones too) runs the built binary, and the pane is read back as the
// operator would see it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

#include "e2e_board.h"
#include "support/temp_dir.h"
#include "tmux_pane.h"

namespace queldran {
namespace {

using queldran::testing::TempDir;
using queldran::testing::TmuxPane;
using queldran::testing::WaitFor;

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxPane::Available()) {
      GTEST_SKIP() << "tmux is not installed: the terminal is not tested";
    }
  }

  int Tmux(const std::string& args, std::string* out = nullptr) {
    return pane_.Tmux(args, out);
  }

  void Start(int rows, const std::string& args = "") {
    ASSERT_EQ(pane_.Launch(rows, false, args), 0);
  }

  std::string Capture(bool colours = false) { return pane_.Capture(colours); }

  // `length` characters of row `row` from column `column`, read afresh:
  // the tests poll the live pane through it.
  std::string At(int column, int row, int length = 1) {
    return TmuxPane::At(pane_.Capture(), column, row, length);
  }

  bool Ended() { return dir_.Exists("ended"); }

  std::pair<int, int> Cursor() { return pane_.Cursor(); }

  TempDir dir_;
  // After dir_: the server goes before the directory holding its socket.
  TmuxPane pane_{dir_};
};

TEST_F(TerminalTest, DebugPauseGoesOnWithEnterIgnoresOtherKeysEscAborts) {
  dir_.Write("QUELDRAN.CFG", "DEBUG=TRUE\r\nMODE=UPDATE\r\n");
  Start(25);
  ASSERT_TRUE(WaitFor([&] {
    return At(7, 13, 30) == "MODE=UPDATE   <press a key>...";
  })) << Capture();

  // The header box and the titles in their places.
  EXPECT_EQ(At(1, 1), "┌");
  EXPECT_EQ(At(80, 1), "┐");
  EXPECT_EQ(At(1, 9), "└");
  EXPECT_EQ(At(24, 3, 32), "QUELDRAN, Version 1.10, 20/03/95");
  EXPECT_EQ(At(6, 6, 5), "This ");
  EXPECT_EQ(At(5, 11, 14), "┌─╢ Progress ╟");
  EXPECT_EQ(At(5, 21, 21), "┌─╢ Errors / Status ╟");
  EXPECT_EQ(At(76, 25), "┘");

  // Colours: yellow title, green Progress box, red Errors / Status box.
  const std::string coloured = Capture(true);
  const size_t title = coloured.find("QUELDRAN, Version");
  const size_t progress = coloured.find("Progress");
  const size_t status = coloured.find("Errors / Status");
  ASSERT_NE(title, std::string::npos);
  ASSERT_NE(progress, std::string::npos);
  ASSERT_NE(status, std::string::npos);
  // The foreground in force at `at`: "3c" of the eight colours (bright ones
  // with bold) or "9c" of the bright ones.
  auto hasForeground = [&](size_t at, char c) {
    const size_t esc = coloured.rfind("\x1b[", at);
    const std::string sgr =
        coloured.substr(esc, coloured.find('m', esc) - esc + 1);
    return sgr.find(std::string("3") + c) != std::string::npos ||
           sgr.find(std::string("9") + c) != std::string::npos;
  };
  EXPECT_TRUE(hasForeground(title, '3')) << coloured;
  EXPECT_TRUE(hasForeground(progress, '2')) << coloured;
  EXPECT_TRUE(hasForeground(status, '1')) << coloured;

  // Cursor and function keys, and an Alt key whose sequence starts with
  // Esc, do nothing at the pause.
  const std::string paused = Capture();
  Tmux("send-keys -t run Up");
  Tmux("send-keys -t run F1 F12 Home PageDown Left DC M-x");
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_FALSE(Ended());
  EXPECT_EQ(Capture(), paused);

  // Enter goes on, to the pause behind the run header.
  Tmux("send-keys -t run Enter");
  ASSERT_TRUE(WaitFor([&] {
    return Capture().find("Running in >>> Update <<< mode.  <press a key>...") !=
           std::string::npos;
  })) << Capture();
  EXPECT_EQ(At(7, 15, 33), "** config file syntax seems ok **");

  Tmux("send-keys -t run Escape");
  ASSERT_TRUE(WaitFor([&] { return Ended(); })) << Capture();
  EXPECT_EQ(dir_.Read("exit.txt"), "EXIT=9\n");
  EXPECT_EQ(dir_.Read("stty.after"), dir_.Read("stty.before"));

  // The pane has no row below the screen: nothing scrolls, the header's
  // top edge stays on row 1, and the cursor stays where the abort put it.
  EXPECT_EQ(At(7, 24, 29), "Abort requested by user......") << Capture();
  EXPECT_EQ(At(24, 3, 8), "QUELDRAN");
  EXPECT_EQ(At(1, 1, 1), "\xE2\x94\x8C");  // the box's top left corner
  EXPECT_EQ(Cursor(), std::make_pair(1, 25));
}

TEST_F(TerminalTest, MissingConfigurationFileEndsBelowTheScreen) {
  // One row more than the screen: the final screen stays where it was.
  Start(26);
  ASSERT_TRUE(WaitFor([&] { return Ended(); })) << Capture();
  EXPECT_EQ(dir_.Read("exit.txt"), "EXIT=1\n");
  EXPECT_EQ(At(7, 23, 42), "<< ERROR >> Can't find file \"QUELDRAN.CFG\"")
      << Capture();
  const std::string looked = "Looked in the working directory \"" +
                             std::filesystem::canonical(dir_.path()).string() +
                             "\"";
  EXPECT_EQ(At(7, 24, static_cast<int>(looked.size())), looked)
      << Capture();
  EXPECT_EQ(At(24, 3, 8), "QUELDRAN");
  EXPECT_EQ(Cursor(), std::make_pair(1, 26));
  EXPECT_EQ(dir_.Read("stty.after"), dir_.Read("stty.before"));
}

// A run that changed the user file and then failed leaves the way back
// in the Errors / Status box, where the sysop at the screen reads it.
TEST_F(TerminalTest, FailureAfterAChangeShowsTheWayBackInTheStatusBox) {
  using testing::HostRecord;
  using testing::TableRecord;
  dir_.Write("QUELDRAN.CFG", "MODE=APPEND\r\n");
  dir_.Write("USERLOG.BBS", HostRecord("SYSOP", 1) + HostRecord("A", 2));
  dir_.Write("USERLOG.PTR", "ptr");
  testing::WriteDbfFile(dir_.File("USERLOG.DBF"),
                        {TableRecord("", ""), TableRecord("", "NEW")});
  // 1 KB lets the backups and the log through and stops the user file
  // from growing: the first append fills the disk part way.
  ASSERT_EQ(pane_.LaunchSized(80, 25, false, "", "trap '' XFSZ; ulimit -f 2\n"),
            0);
  ASSERT_TRUE(WaitFor([&] { return Ended(); })) << Capture();
  EXPECT_EQ(dir_.Read("exit.txt"), "EXIT=4\n");
  // The box is 68 columns wide: the line takes its last two rows.
  const std::string way =
      "The files as they were before this run are in ULOGBBS.BAK and "
      "ULOGPTR.BAK (queldran-tool restore puts them back; see "
      "queldran-tool(1)).";
  EXPECT_EQ(At(7, 22, 39), "<< ERROR >> The disk seems to be full!!")
      << Capture();
  EXPECT_EQ(At(7, 23, 68), way.substr(0, 68)) << Capture();
  EXPECT_EQ(At(7, 24, static_cast<int>(way.size()) - 68), way.substr(68))
      << Capture();
  EXPECT_EQ(dir_.Read("stty.after"), dir_.Read("stty.before"));
}

TEST_F(TerminalTest, NormalRunOnExactly25RowsScrollsNothing) {
  using testing::HostRecord;
  using testing::TableRecord;
  dir_.Write("QUELDRAN.CFG", "MODE=UPDATE\r\n");
  dir_.Write("USERLOG.BBS", HostRecord("SYSOP", 1) + HostRecord("A", 2));
  dir_.Write("USERLOG.PTR", "ptr");
  testing::WriteDbfFile(dir_.File("USERLOG.DBF"),
                        {TableRecord("", ""), TableRecord("A", "B")});
  Start(25);
  ASSERT_TRUE(WaitFor([&] { return Ended(); })) << Capture();
  EXPECT_EQ(dir_.Read("exit.txt"), "EXIT=0\n");
  // The header's top edge on row 1, the title on row 3, and the cursor
  // where the run's end put it: column 1, row 23.
  EXPECT_EQ(At(1, 1), "┌") << Capture();
  EXPECT_EQ(At(24, 3, 8), "QUELDRAN");
  EXPECT_NE(Capture().find("**** program finished normally ****"),
            std::string::npos);
  EXPECT_EQ(Cursor(), std::make_pair(1, 23));
  EXPECT_EQ(dir_.Read("stty.after"), dir_.Read("stty.before"));
}

// A pane smaller than the screen in either direction gets the run's
// lines, after one line saying why; the screen's own size and a larger
// pane get the screen.
TEST(SmallTerminalTest, LinesBelow80x25AndTheScreenFrom80x25) {
  if (!TmuxPane::Available()) {
    GTEST_SKIP() << "tmux is not installed: the terminal is not tested";
  }
  struct Case {
    int columns, rows;
    bool lines;
  };
  const Case cases[] = {{80, 20, true}, {79, 25, true}, {80, 25, false},
                        {90, 30, false}};
  for (const Case& c : cases) {
    const std::string size =
        std::to_string(c.columns) + " x " + std::to_string(c.rows);
    SCOPED_TRACE(size);
    TempDir dir;
    TmuxPane pane(dir);
    dir.Write("QUELDRAN.CFG", "MODE=UPDATE\r\n");
    dir.Write("USERLOG.BBS",
              testing::HostRecord("SYSOP", 1) + testing::HostRecord("A", 2));
    dir.Write("USERLOG.PTR", "ptr");
    testing::WriteDbfFile(dir.File("USERLOG.DBF"),
                          {testing::TableRecord("", ""),
                           testing::TableRecord("A", "B")});
    ASSERT_EQ(pane.LaunchSized(c.columns, c.rows), 0);
    ASSERT_TRUE(WaitFor([&] { return dir.Exists("ended"); }))
        << pane.Capture();
    EXPECT_EQ(dir.Read("exit.txt"), "EXIT=0\n");
    EXPECT_EQ(dir.Read("stty.after"), dir.Read("stty.before"));
    const std::string shown = pane.History();
    const std::string why = "queldran: the terminal is " + size +
                            "; the screen needs 80 x 25, so lines follow\n";
    ASSERT_NE(shown.find("**** program finished normally ****"),
              std::string::npos)
        << shown;
    if (c.lines) {
      EXPECT_EQ(shown.substr(0, why.size()), why) << shown;
      EXPECT_EQ(shown.find("┌"), std::string::npos) << shown;
    } else {
      EXPECT_EQ(shown.find("queldran: the terminal"), std::string::npos)
          << shown;
      EXPECT_EQ(TmuxPane::At(pane.Capture(), 1, 1), "┌") << shown;
    }
  }
}

// The keyboard still stops a run that shows its lines: Esc and Ctrl-C at
// a debug pause abort it, and the terminal's modes come back.
TEST(SmallTerminalTest, EscAndCtrlCStopARunThatShowsLines) {
  if (!TmuxPane::Available()) {
    GTEST_SKIP() << "tmux is not installed: the terminal is not tested";
  }
  for (const char* key : {"Escape", "C-c"}) {
    SCOPED_TRACE(key);
    TempDir dir;
    TmuxPane pane(dir);
    dir.Write("QUELDRAN.CFG", "DEBUG=TRUE\r\nMODE=UPDATE\r\n");
    ASSERT_EQ(pane.LaunchSized(80, 20), 0);
    ASSERT_TRUE(WaitFor([&] {
      return pane.Capture().find("<press a key>") != std::string::npos;
    })) << pane.Capture();
    pane.Tmux(std::string("send-keys -t run ") + key);
    ASSERT_TRUE(WaitFor([&] { return dir.Exists("ended"); }))
        << pane.Capture();
    EXPECT_EQ(dir.Read("exit.txt"), "EXIT=9\n");
    EXPECT_NE(pane.History().find("Abort requested by user"),
              std::string::npos)
        << pane.History();
    EXPECT_EQ(dir.Read("stty.after"), dir.Read("stty.before"));
  }
}

TEST_F(TerminalTest, HelpOnATerminalDrawsNoScreen) {
  Start(25, "--help");
  ASSERT_TRUE(WaitFor([&] { return Ended(); })) << Capture();
  EXPECT_EQ(dir_.Read("exit.txt"), "EXIT=0\n");
  const std::string screen = Capture();
  EXPECT_NE(screen.find("Usage: queldran"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("┌"), std::string::npos) << screen;
  EXPECT_EQ(dir_.Read("stty.after"), dir_.Read("stty.before"));
  EXPECT_FALSE(dir_.Exists("ERROR.LOG"));
}

}  // namespace
}  // namespace queldran
