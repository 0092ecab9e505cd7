// The console screen model: the fixed layout, the two message windows with
// their wrap and scroll, the progress line, the debug pause, and the plain
// lines a batch run writes to standard error.
#include "console/screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driver/driver.h"
#include "driver/fatal_end.h"
#include "driver/run_state.h"
#include "platform/test_env.h"
#include "text/run_end.h"
#include "support/temp_dir.h"

namespace queldran {
namespace {

// Each test gets a fresh run on an environment that counts as a terminal, with SetDefaults applied
// but nothing drawn, so a test that needs the layout calls DrawScreen first. Checks read the
// screen model in rs().console, not real output.
class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() : env_(dir_.path()), rs_(std::make_unique<RunState>(env_)) {
    env_.SetTerminal(true);
    SetDefaults(rs());
  }

  RunState& rs() { return *rs_; }
  // Takes screen positions counted from 1, column first, while the cells are stored row first from
  // 0: At(24, 3) is cells[2][23]. Nothing checks the range, so callers must stay within 80 columns
  // and 25 rows.
  const ScreenCell& At(int column, int row) {
    return rs().console.image.cells[row - 1][column - 1];
  }
  // `length` characters of `row` from `column`.
  std::string Text(int column, int row, int length) {
    std::string s;
    for (int i = 0; i < length; ++i) {
      s += static_cast<char>(At(column + i, row).ch);
    }
    return s;
  }
  std::string Blanks(int n) { return std::string(n, ' '); }

  // The order of these members matters: env_ is built from the path of dir_, and the run state
  // from env_. Destruction goes the other way round, so the run state is gone before the
  // environment it works on.
  queldran::testing::TempDir dir_;
  TestEnv env_;
  std::unique_ptr<RunState> rs_;
};

TEST_F(ScreenTest, DrawScreenLaysOutTheHeaderAndBothBoxes) {
  DrawScreen(rs().Con());

  EXPECT_EQ(Text(24, 3, 32), "QUELDRAN, Version 1.10, 20/03/95");
  EXPECT_EQ(At(24, 3).attr, 0x0E);
  EXPECT_EQ(At(23, 3).ch, ' ');
  EXPECT_EQ(Text(6, 6, 69),
            "This program will update your TBBS userlog (USERLOG.BBS) from a "
            "dBase");
  EXPECT_EQ(Text(31, 7, 19), "file (USERLOG.DBF).");

  struct Expected {
    int column, row;
    uint8_t ch, attr;
  };
  // The corners give the three frames: the header from (1, 1) to (80, 9), Progress from (5, 11) to
  // (76, 20), and Errors / Status from (5, 21) to (76, 25). 0xB6 and 0xC7 enclose a title: the ten
  // characters of " Progress " fill columns 8 to 17, so they stand at 7 and 18. The 0x20 entries
  // sample places that must stay blank.
  const Expected cells[] = {
      {1, 1, 0xDA, 0x0F},  {2, 1, 0xC4, 0x0F},  {80, 1, 0xBF, 0x0F},
      {1, 5, 0xB3, 0x0F},  {80, 5, 0xB3, 0x0F}, {1, 9, 0xC0, 0x0F},
      {80, 9, 0xD9, 0x0F}, {5, 11, 0xDA, 0x0A}, {6, 11, 0xC4, 0x0A},
      {7, 11, 0xB6, 0x0A}, {18, 11, 0xC7, 0x0A}, {19, 11, 0xC4, 0x0A},
      {76, 11, 0xBF, 0x0A}, {5, 15, 0xB3, 0x0A}, {76, 20, 0xD9, 0x0A},
      {5, 21, 0xDA, 0x0C}, {7, 21, 0xB6, 0x0C}, {25, 21, 0xC7, 0x0C},
      {26, 21, 0xC4, 0x0C}, {76, 23, 0xB3, 0x0C}, {80, 25, 0x20, 0x0F},
      {5, 25, 0xC0, 0x0C}, {76, 25, 0xD9, 0x0C}, {40, 15, 0x20, 0x0F},
      {1, 10, 0x20, 0x0F},
  };
  for (const Expected& e : cells) {
    SCOPED_TRACE(::testing::Message() << "column " << e.column << " row "
                                      << e.row);
    EXPECT_EQ(At(e.column, e.row).ch, e.ch);
    EXPECT_EQ(At(e.column, e.row).attr, e.attr);
  }
  EXPECT_EQ(Text(8, 11, 10), " Progress ");
  EXPECT_EQ(Text(8, 21, 17), " Errors / Status ");

  const ConsoleState& c = rs().console;
  EXPECT_EQ(c.window.left, kProgressWindow.left);
  EXPECT_EQ(c.window.bottom, kProgressWindow.bottom);
  // The cursor is counted within the active window, so (1, 1) is the top left cell of the Progress
  // window, not of the screen.
  EXPECT_EQ(rs().console.cursorColumn, 1);
  EXPECT_EQ(rs().console.cursorRow, 1);
  EXPECT_FALSE(c.image.cursorVisible);

  FlushScreen(rs().Con());
  EXPECT_EQ(env_.ForcedPresents(), 1);
  EXPECT_EQ(env_.LastScreen().cells[2][23].ch, 'Q');
}

TEST_F(ScreenTest, StatusMessagesEnterOnTheBottomRowAndScrollUp) {
  DrawScreen(rs().Con());
  WriteProgress(rs().Con(), "progress text");
  WriteStatus(rs().Con(), "first");
  EXPECT_EQ(Text(7, 24, 6), "first ");
  EXPECT_EQ(At(7, 24).attr, 0x0F);
  WriteStatus(rs().Con(), "second");
  EXPECT_EQ(Text(7, 23, 6), "first ");
  EXPECT_EQ(Text(7, 24, 7), "second ");
  EXPECT_EQ(Text(7, 22, 68), Blanks(68));

  // The Progress window is active again, its cursor where it was.
  EXPECT_EQ(rs().console.window.top, kProgressWindow.top);
  // WriteProgress breaks the line before its text, so the 13 characters start on window row 2 and
  // leave the cursor at column 14. WriteStatus must put back both the window and this position, or
  // later progress text would land in the wrong box.
  EXPECT_EQ(rs().console.cursorColumn, 14);
  EXPECT_EQ(rs().console.cursorRow, 2);
  // The frame of the box is not touched by the scroll.
  EXPECT_EQ(At(5, 22).ch, 0xB3);
  EXPECT_EQ(At(76, 22).ch, 0xB3);
}

TEST_F(ScreenTest, LongStatusMessageWrapsAtTheWindowEdge) {
  DrawScreen(rs().Con());
  std::string message;
  for (int i = 0; i < 100; ++i) message += static_cast<char>('A' + i % 26);
  WriteStatus(rs().Con(), message);
  // The window is 68 columns wide, from 7 to 74: 68 characters fill row 23 and the other 32 end at
  // column 38 of row 24, which leaves 36 blanks.
  EXPECT_EQ(Text(7, 23, 68), message.substr(0, 68));
  EXPECT_EQ(Text(7, 24, 32), message.substr(68));
  EXPECT_EQ(Text(39, 24, 36), Blanks(36));
  EXPECT_EQ(At(75, 23).ch, ' ');  // the blank column before the frame
}

// A full row must not wrap before more text arrives. If it did, the line break that opens the next
// message would add a second one, and an empty row would part the two messages.
TEST_F(ScreenTest, TextOfExactlyTheWindowWidthLeavesNoEmptyRow) {
  DrawScreen(rs().Con());
  WriteStatus(rs().Con(), std::string(68, 'x'));
  WriteStatus(rs().Con(), "next");
  EXPECT_EQ(Text(7, 23, 68), std::string(68, 'x'));
  EXPECT_EQ(Text(7, 24, 5), "next ");
}

TEST_F(ScreenTest, ProgressLineContinuesTheLastProgressRow) {
  DrawScreen(rs().Con());
  for (int i = 0; i < 9; ++i) {
    WriteProgress(rs().Con(), "line " + std::to_string(i));
  }
  WriteProgress(rs().Con(), "processing .dbf user #");
  EXPECT_EQ(Text(7, 12, 6), "line 2");  // lines 0 and 1 scrolled away
  EXPECT_EQ(Text(7, 19, 22), "processing .dbf user #");

  rs().counters.dbfRecordNo = 7;
  rs().importRecord.USER_NAME = "A VERY LONG USER NAME INDEED";
  ShowProgressLine(rs().Con(), rs().counters.dbfRecordNo,
                   rs().importRecord.USER_NAME.View());
  rs().counters.dbfRecordNo = 8;
  rs().importRecord.USER_NAME = "JOHN SMITH";
  ShowProgressLine(rs().Con(), rs().counters.dbfRecordNo,
                   rs().importRecord.USER_NAME.View());
  // The number, " : " and the name padded to 40 make 1 + 3 + 40 = 44 characters. The padding wipes
  // out what the longer name before it left behind. The text starts at column 29, right after the
  // 22 characters of "processing .dbf user #".
  EXPECT_EQ(Text(29, 19, 44), "8 : JOHN SMITH" + Blanks(30));
  EXPECT_EQ(At(29, 19).attr, 0x0F);
  EXPECT_EQ(At(76, 19).ch, 0xB3);  // 44 characters end at column 72

  // The line is a direct write: the window's cursor stays behind the text.
  EXPECT_EQ(rs().console.cursorColumn, 23);
  EXPECT_EQ(rs().console.cursorRow, 8);

  rs().counters.dbfRecordNo = 12345;
  ShowProgressLine(rs().Con(), rs().counters.dbfRecordNo,
                   rs().importRecord.USER_NAME.View());
  EXPECT_EQ(Text(29, 19, 48), "12345 : JOHN SMITH" + Blanks(30));
  EXPECT_EQ(At(77, 19).ch, ' ');  // column 77 stays as it was

  // A name longer than 40 characters is cut to 40.
  const std::string name45 = "ABCDEFGHIJ" "KLMNOPQRST" "UVWXYZ0123" "456789ABCD" "EFGHI";
  ShowProgressLine(rs().Con(), 65535, name45);
  EXPECT_EQ(Text(29, 19, 48), "65535 : " + name45.substr(0, 40));
  EXPECT_EQ(At(77, 19).ch, ' ');
}

TEST_F(ScreenTest, DebugPauseWaitsForEnterBehindTheMessage) {
  DrawScreen(rs().Con());
  rs().settings.debug = true;
  // The "x" must be read and ignored, and only the Enter ends the pause. A pause that took any key
  // would leave the Enter for the ReadKey below.
  env_.QueueKeys("x\r");
  const int forcedBefore = env_.ForcedPresents();
  WriteStatus(rs().Con(), "a warning");
  EXPECT_EQ(Text(7, 24, 28), "a warning  <press a key>... ");
  EXPECT_EQ(env_.ReadKey(), kNoMoreKeys);  // both keys were taken
  EXPECT_GT(env_.ForcedPresents(), forcedBefore);
}

// No key is queued, so a pause here would meet the end of input and ask for another abort while
// the first is being shown. The blank in the 30th place shows that no prompt was added.
TEST_F(ScreenTest, NoPauseOnceAnAbortIsBeingReported) {
  DrawScreen(rs().Con());
  rs().settings.debug = true;
  rs().Aborting = true;
  WriteStatus(rs().Con(), "Abort requested by user......");
  EXPECT_EQ(Text(7, 24, 30), "Abort requested by user...... ");
}

TEST_F(ScreenTest, DebugPauseAtTheEndOfInputAbortsTheRun) {
  DrawScreen(rs().Con());
  rs().settings.debug = true;
  // With no keys queued the pause finds the end of input, which counts as an abort. RunReported
  // turns that into the RunEnd caught here.
  try {
    RunReported(rs(), [&] { WriteStatus(rs().Con(), "a warning"); });
    FAIL() << "the pause returned without Enter";
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.exitCode, 9);
  }
}

TEST_F(ScreenTest, CursorMoveOutsideTheWindowIsIgnored) {
  DrawScreen(rs().Con());
  GotoXY(rs().Con(), 5, 3);
  // Limits are those of the 68 by 8 window: 69 and 9 are one too far, and (80, 25) is on the
  // screen but outside the window. A refused move changes neither coordinate; it is not cut to the
  // nearest edge.
  const int outside[][2] = {{0, 1}, {69, 1}, {1, 0}, {1, 9}, {80, 25}};
  for (const auto& p : outside) {
    GotoXY(rs().Con(), p[0], p[1]);
    EXPECT_EQ(rs().console.cursorColumn, 5);
    EXPECT_EQ(rs().console.cursorRow, 3);
  }
  GotoXY(rs().Con(), 68, 8);
  EXPECT_EQ(rs().console.cursorColumn, 68);
  // The image holds the cursor in screen positions: window column 68 is 7 + 68 - 1 = 74, and row 8
  // is 12 + 8 - 1 = 19.
  EXPECT_EQ(rs().console.image.cursorColumn, 74);
  EXPECT_EQ(rs().console.image.cursorRow, 19);
}

TEST_F(ScreenTest, DirectWritesClipAtTheScreenEdge) {
  ClearScreen(rs().Con());
  PutScreenText(rs().Con(), 78, 1, 0x1E, "ABCDE");
  EXPECT_EQ(Text(78, 1, 3), "ABC");
  EXPECT_EQ(At(1, 2).ch, ' ');  // nothing spilled onto the next row
  PutScreenText(rs().Con(), 1, 26, 0x1E, "X");
  PutScreenText(rs().Con(), 1, 0, 0x1E, "X");
  // Characters left of the screen are dropped but still use up their positions: X, Y and Z fall on
  // columns -2, -1 and 0, so W lands on column 1.
  PutScreenText(rs().Con(), -2, 5, 0x1E, "XYZW");
  EXPECT_EQ(Text(1, 5, 2), "W ");
  WriteAt(rs().Con(), 1, 6, 14, 1, std::string(90, 'q'));
  EXPECT_EQ(At(80, 6).ch, 'q');
  EXPECT_EQ(At(80, 6).attr, 0x1E);
}

TEST_F(ScreenTest, DrawBoxStyles) {
  struct Case {
    uint8_t style;
    uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
  };
  // Style 0 draws blanks and 1 to 4 pick a set of line characters, while 7 and 0xB0 serve as the
  // drawing character themselves for all six parts.
  const Case cases[] = {
      {0, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
      {1, 0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
      {2, 0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},
      {3, 0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA},
      {4, 0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3},
      {7, 7, 7, 7, 7, 7, 7},
      {0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "style " << int{c.style});
    ClearScreen(rs().Con());
    // Written before the box is drawn, so that a DrawBox that cleared its inside would be caught.
    PutScreenText(rs().Con(), 12, 3, 0x07, "in");
    DrawBox(rs().Con(), 10, 2, 15, 5, 14, 1, c.style);
    EXPECT_EQ(At(10, 2).ch, c.topLeft);
    EXPECT_EQ(At(15, 2).ch, c.topRight);
    EXPECT_EQ(At(10, 5).ch, c.bottomLeft);
    EXPECT_EQ(At(15, 5).ch, c.bottomRight);
    for (int column = 11; column <= 14; ++column) {
      EXPECT_EQ(At(column, 2).ch, c.horizontal);
      EXPECT_EQ(At(column, 5).ch, c.horizontal);
    }
    for (int row = 3; row <= 4; ++row) {
      EXPECT_EQ(At(10, row).ch, c.vertical);
      EXPECT_EQ(At(15, row).ch, c.vertical);
    }
    EXPECT_EQ(At(10, 2).attr, 0x1E);
    EXPECT_EQ(At(15, 5).attr, 0x1E);
    EXPECT_EQ(Text(12, 3, 2), "in");  // the inside is not touched
    EXPECT_EQ(At(16, 2).ch, ' ');
    EXPECT_EQ(At(9, 6).ch, ' ');
  }
}

// Columns 3 and 4 are both corners, so the run between them has length 4 - 3 - 1 = 0 and must not
// spill over a corner or past the box.
TEST_F(ScreenTest, NarrowBoxHasNoHorizontalRun) {
  ClearScreen(rs().Con());
  DrawBox(rs().Con(), 3, 3, 4, 4, 15, 0, 1);
  EXPECT_EQ(Text(2, 3, 4), " \xDA\xBF ");
  EXPECT_EQ(Text(2, 4, 4), " \xC0\xD9 ");
}

TEST_F(ScreenTest, AttributesAndCursorShapes) {
  EXPECT_EQ(MakeAttribute(15, 0), 0x0F);
  EXPECT_EQ(MakeAttribute(14, 1), 0x1E);
  EXPECT_EQ(MakeAttribute(15, 15), 0xFF);
  // The background goes in the upper four bits: 14 on 1 is 1 * 16 + 14 = 0x1E. A background of 16
  // gives 257, of which the low 8 bits leave 1.
  EXPECT_EQ(MakeAttribute(1, 16), 0x01);  // kept to 8 bits

  CursorNormal(rs().Con());
  EXPECT_TRUE(rs().console.image.cursorVisible);
  CursorHide(rs().Con());
  EXPECT_FALSE(rs().console.image.cursorVisible);
  SetCursorShape(rs().Con(), 12, 13);  // a monochrome adapter's underline
  EXPECT_TRUE(rs().console.image.cursorVisible);
  // A start line of 0x20 hides the cursor, whatever the end line is.
  SetCursorShape(rs().Con(), 0x20, 7);
  EXPECT_FALSE(rs().console.image.cursorVisible);
}

TEST_F(ScreenTest, ScrollFillsWithTheTextColours) {
  DrawScreen(rs().Con());
  SetTextColour(rs().Con(), 7);
  SetTextBackground(rs().Con(), 1);
  // Eight is the fewest writes that scroll: the first goes to window row 2, the seventh to row 8,
  // and the eighth brings in a new row.
  for (int i = 0; i < 8; ++i) WriteProgress(rs().Con(), "x");
  EXPECT_EQ(At(7, 19).attr, 0x17);
  EXPECT_EQ(At(8, 19).attr, 0x17);  // the blank row came in with the colours
}

class BatchScreenTest : public ScreenTest {
 protected:
  // Runs after the base constructor, so it overrides the terminal setting before a test draws
  // anything.
  BatchScreenTest() { env_.SetTerminal(false); }
};

TEST_F(BatchScreenTest, StreamedTextBecomesPlainLinesOnStandardError) {
  DrawScreen(rs().Con());
  ConsoleWrite(rs().Con(), "Friday December 1, 1995, 0:05:09 a.m.");
  ConsoleLineBreak(rs().Con());
  ConsoleWrite(rs().Con(), "Running in >>> Update <<< mode.");
  WriteProgress(rs().Con(), "MODE=UPDATE");
  ConsoleWrite(rs().Con(), "   <press a key>...");
  WriteStatus(rs().Con(), "a warning");
  WriteProgress(rs().Con(), "processing .dbf user #");
  rs().counters.dbfRecordNo = 1;
  // Writes straight to the screen cells, so neither the number nor the name reaches standard
  // error; only the "processing" text before it does.
  ShowProgressLine(rs().Con(), rs().counters.dbfRecordNo,
                   rs().importRecord.USER_NAME.View());
  WriteStatus(rs().Con(), "**** program finished normally ****");
  // An empty message adds no line to standard error, but it still scrolls the status window, which
  // is why the text before it is found on row 23 and not 24.
  WriteStatus(rs().Con(), "");
  FlushScreen(rs().Con());
  EXPECT_EQ(env_.Stderr(),
            "Friday December 1, 1995, 0:05:09 a.m.\n"
            "Running in >>> Update <<< mode.\n"
            "MODE=UPDATE   <press a key>...\n"
            "a warning\n"
            "processing .dbf user #\n"
            "**** program finished normally ****\n");
  // The model is kept all the same.
  EXPECT_EQ(Text(24, 3, 8), "QUELDRAN");
  EXPECT_EQ(Text(7, 23, 35), "**** program finished normally ****");
  EXPECT_EQ(env_.ForcedPresents(), 0);
}

TEST_F(BatchScreenTest, DebugPromptStaysOnTheMessageLine) {
  DrawScreen(rs().Con());
  rs().settings.debug = true;
  env_.QueueKeys("\r");
  WriteStatus(rs().Con(), "a warning");
  // The line is already ended when the pause returns, so the FlushScreen below must not add a
  // second line end.
  EXPECT_EQ(env_.Stderr(), "a warning  <press a key>...\n");
  FlushScreen(rs().Con());
  EXPECT_EQ(env_.Stderr(), "a warning  <press a key>...\n");
}

// The wrap after 68 characters belongs to the window alone; the stream gets all 100 in one piece.
TEST_F(BatchScreenTest, WrappedMessageStaysOneLine) {
  DrawScreen(rs().Con());
  const std::string message(100, 'm');
  WriteStatus(rs().Con(), message);
  EXPECT_EQ(env_.Stderr(), message + "\n");
}

}  // namespace
}  // namespace queldran
