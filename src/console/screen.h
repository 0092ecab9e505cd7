// The console screen: one fixed 80 x 25 layout with a header box, a
// Progress box and an Errors / Status box, and two scrolling text windows.
//
// The screen model lives in ConsoleState (cells, the active window, the
// window-relative cursor, the text colour).  Two kinds of output change it:
// direct cell writes (PutScreenText and what is built on it), which ignore
// the window and never scroll, and stream writes (ConsoleWrite,
// ConsoleLineBreak), which wrap at the window's right edge and scroll it by
// one row on a line break at its bottom row.
//
// The model is shown on the terminal through Env::PresentScreen when
// standard output is a terminal.  In batch, nothing is drawn: each text
// streamed into a window goes to standard error as plain lines.
#ifndef QUELDRAN_CONSOLE_SCREEN_H_
#define QUELDRAN_CONSOLE_SCREEN_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace queldran {

struct TextWindow {
  int left = 1, top = 1, right = kScreenColumns, bottom = kScreenRows;
};

constexpr TextWindow kWholeScreen{1, 1, 80, 25};
constexpr TextWindow kProgressWindow{7, 12, 74, 19};
constexpr TextWindow kStatusWindow{7, 22, 74, 24};

struct ConsoleState {
  ScreenImage image;
  TextWindow window = kWholeScreen;  // the active window
  // The cursor, window-relative, 1-based.  Right after a text that filled
  // the row to the window's edge, the column is one beyond the width: the
  // wrap comes with the next character, so such a text leaves no empty row
  // behind it.
  int cursorColumn = 1;
  int cursorRow = 1;
  uint8_t textAttr = 0x0F;
  // Saved cursors of the two windows, each counted inside its window.
  int progressColumn = 1, progressRow = 1;
  int statusColumn = 1, statusRow = 3;
  // Batch output: the line being streamed, not yet written to stderr.
  std::string pendingLine;
  bool linePending = false;
};

// What the screen and keyboard calls work on: the screen model, the Env it
// is shown through and keys come from, and the two flags of the debug pause.
// The run state holds them; this names only them, so a caller needs no
// more of the run than the console.
struct Console {
  Env& env;
  ConsoleState& screen;
  const bool& debug;     // DEBUG=TRUE: a status message waits for Enter
  const bool& aborting;  // an abort is being reported: no more pauses
};

// Foreground + 16 * background, kept to 8 bits.
uint8_t MakeAttribute(uint8_t foreground, uint8_t background);

// ---- Direct cell writes (absolute coordinates) ------------------------
void PutScreenText(const Console& con, int column, int row, uint8_t attribute,
                   std::string_view text);
void WriteAt(const Console& con, int column, int row, uint8_t foreground,
             uint8_t background, std::string_view text);
void WriteCentred(const Console& con, int row, uint8_t foreground,
                  uint8_t background, std::string_view text);
void DrawBox(const Console& con, int left, int top, int right, int bottom,
             uint8_t foreground, uint8_t background, uint8_t style);

// ---- The active window and its cursor ----------------------------------
void ClearScreen(const Console& con);  // clears the active window
void SetWindow(const Console& con, const TextWindow& window);  // cursor to 1,1
void GotoXY(const Console& con, int column, int row);  // ignored outside
void SetTextColour(const Console& con, uint8_t foreground);
void SetTextBackground(const Console& con, uint8_t background);
void ConsoleWrite(const Console& con, std::string_view text);  // at the cursor
void ConsoleLineBreak(const Console& con);

// ---- Cursor shape -------------------------------------------------------
void SetCursorShape(const Console& con, uint8_t start, uint8_t end);
void CursorNormal(const Console& con);
void CursorHide(const Console& con);

// ---- The layout and its messages ---------------------------------------
void DrawScreen(const Console& con);
// The program's name and version as the header box shows them.
inline constexpr char kProgramTitle[] = "QUELDRAN, Version 1.10, 20/03/95";

void WriteProgress(const Console& con, std::string_view text);
void WriteStatus(const Console& con, std::string_view text);
// WriteStatus without the debug pause: for a line that another follows at
// once, the pause coming after the last.
void WriteStatusNoPause(const Console& con, std::string_view text);
// "N : NAME" on the Progress box's bottom row, for record N of the table.
void ShowProgressLine(const Console& con, uint16_t recordNo,
                      std::string_view userName);

// Shows the model on the terminal now (before a pause, at the end).
void FlushScreen(const Console& con);

}  // namespace queldran

#endif  // QUELDRAN_CONSOLE_SCREEN_H_
