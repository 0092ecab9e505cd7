// A table whose USER_NAME holds terminal control bytes: escape sequences,
// the C0 controls that move the cursor, and the C1 controls of 8-bit
// terminals.  They must reach the operator as the code page 437 glyphs
// of their bytes, and never act on the terminal - on the screen in a
// tmux pane of 80 x 25, and on standard error in batch.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "e2e_board.h"
#include "tmux_pane.h"

namespace queldran::testing {
namespace {

struct HostileName {
  const char* label;
  std::string bytes;   // as stored in USER_NAME (at most 30)
  std::string glyphs;  // how a UTF-8 terminal must show them
};

void PrintTo(const HostileName& name, std::ostream* os) { *os << name.label; }

std::string Bytes(int from, int to) {
  std::string s;
  for (int b = from; b <= to; ++b) s += static_cast<char>(b);
  return s;
}

const std::vector<HostileName>& HostileNames() {
  static const std::vector<HostileName> names = {
      // Clear screen, set the window title, then BEL CR LF BS.
      {"Escapes", "\x1b[2J\x1b]0;title\x07\x07\r\n\bX",
       "←[2J←]0;title••♪◙◘X"},
      {"C1Low", Bytes(0x80, 0x8F) + "-", "ÇüéâäàåçêëèïîìÄÅ-"},
      {"C1High", Bytes(0x90, 0x9F) + "-", "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ-"},
  };
  return names;
}

// What would act on a terminal: C0 controls but the line feeds that end
// the lines, DEL, and C1 controls as raw bytes or as UTF-8 (C2 80..C2 9F).
bool HasControl(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if ((b < 0x20 && b != '\n') || b == 0x7F) return true;
    if (b == 0xC2 && i + 1 < text.size() &&
        static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      return true;
    }
  }
  return false;
}

class HostileNameTest : public E2eTest,
                        public ::testing::WithParamInterface<HostileName> {
 protected:
  // One append run's board: the sysop alone in the user file, and a table
  // whose one imported record carries the name.  `twice` adds the name
  // again behind it, which is refused as a duplicate with a message that
  // quotes it.
  void Board(bool twice) {
    dir.Write("QUELDRAN.CFG", "MODE=APPEND\r\nLOGLEVEL=1\r\n");
    dir.Write("USERLOG.BBS", HostRecord("SYSOP", '\x11'));
    dir.Write("USERLOG.PTR", std::string(64, '\x44'));
    std::vector<DbfRecordBuilder> table = {TableRecord("", "NOT IMPORTED")};
    DbfRecordBuilder hostile = TableRecord("", "");
    hostile.SetAt(31, GetParam().bytes);
    table.push_back(hostile);
    if (twice) table.push_back(hostile);
    WriteDbfFile(dir.File("USERLOG.DBF"), table);
  }

  int Tmux(const std::string& args, std::string* out = nullptr) {
    return pane.Tmux(args, out);
  }

  std::string Capture() { return pane.Capture(); }

  static std::vector<std::string> Glyphs(const std::string& text) {
    return TmuxPane::Glyphs(text);
  }

  static std::string At(const std::string& text, int column, int row,
                        int length) {
    return TmuxPane::At(text, column, row, length);
  }

  std::string PaneTitle() { return pane.Title(); }

  // After E2eTest's dir: the server goes before the directory holding its
  // socket.
  TmuxPane pane{dir};
};

TEST_P(HostileNameTest, ShownAsGlyphsOnTheScreen) {
  if (!TmuxPane::Available()) {
    GTEST_SKIP() << "tmux is not installed: the terminal is not tested";
  }
  Board(false);
  // The program starts once the test has read the pane's title, and the
  // pane stays open behind it to be read.
  ASSERT_EQ(pane.Launch(26, /*waitForGo=*/true), 0);
  const std::string title = PaneTitle();
  dir.Write("go", "");
  const bool ended = WaitFor([&] { return dir.Exists("ended"); });
  const std::string screen = Capture();
  const std::string titleAfter = PaneTitle();
  Tmux("kill-server");
  ASSERT_TRUE(ended) << screen;
  auto at = [&screen](int column, int row, int length) {
    return At(screen, column, row, length);
  };
  EXPECT_EQ(dir.Read("exit.txt"), "EXIT=0\n");

  // The record's line in the Progress box: its number, then the name as
  // glyphs, blank-filled to 40.
  std::string line = "1 : " + GetParam().glyphs;
  line.append(40 - Glyphs(GetParam().glyphs).size(), ' ');
  EXPECT_EQ(at(29, 19, 44), line) << screen;

  // Nothing moved or cleared the rest of the screen.
  EXPECT_EQ(at(1, 1, 1), "┌") << screen;
  EXPECT_EQ(at(80, 1, 1), "┐");
  EXPECT_EQ(at(1, 9, 1), "└");
  EXPECT_EQ(at(24, 3, 32), "QUELDRAN, Version 1.10, 20/03/95");
  EXPECT_EQ(at(5, 11, 14), "┌─╢ Progress ╟");
  EXPECT_EQ(at(5, 21, 21), "┌─╢ Errors / Status ╟");
  EXPECT_EQ(at(76, 25, 1), "┘");
  EXPECT_EQ(at(7, 23, 35), "**** program finished normally ****") << screen;

  EXPECT_EQ(titleAfter, title);
  EXPECT_EQ(dir.Read("stty.after"), dir.Read("stty.before"));
}

TEST_P(HostileNameTest, ShownAsGlyphsInBatch) {
  Board(true);
  // Standard error alone, in a subshell of its own: RunIn sends both
  // streams of the whole command elsewhere.
  ASSERT_EQ(RunIn(dir.path(), "(LANG=C.UTF-8 '" QUELDRAN_BINARY
                              "' < /dev/null > /dev/null 2> stderr.txt)"),
            0);
  const std::string err = dir.Read("stderr.txt");
  EXPECT_NE(err.find("not appending dbf record #2 - USER_NAME:\"" +
                     GetParam().glyphs + "\" is a duplicate"),
            std::string::npos)
      << err;
  EXPECT_FALSE(HasControl(err)) << err;

  // Where the locale promises no UTF-8, stand-ins of plain ASCII.
  ASSERT_EQ(RunIn(dir.path(), "(LC_ALL=C '" QUELDRAN_BINARY
                              "' < /dev/null > /dev/null 2> stderr.txt)"),
            0);
  const std::string ascii = dir.Read("stderr.txt");
  EXPECT_NE(ascii.find("not appending dbf record #2 - USER_NAME:\""),
            std::string::npos)
      << ascii;
  EXPECT_FALSE(HasControl(ascii)) << ascii;
  for (unsigned char b : ascii) EXPECT_LT(b, 0x80) << ascii;
}

INSTANTIATE_TEST_SUITE_P(Names, HostileNameTest,
                         ::testing::ValuesIn(HostileNames()),
                         [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace queldran::testing
