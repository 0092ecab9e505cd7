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

struct RunState;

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

// Foreground + 16 * background, kept to 8 bits.
uint8_t MakeAttribute(uint8_t foreground, uint8_t background);

// ---- Direct cell writes (absolute coordinates) ------------------------
void PutScreenText(RunState& rs, int column, int row, uint8_t attribute,
                   std::string_view text);
void WriteAt(RunState& rs, int column, int row, uint8_t foreground,
             uint8_t background, std::string_view text);
void WriteCentred(RunState& rs, int row, uint8_t foreground,
                  uint8_t background, std::string_view text);
void DrawBox(RunState& rs, int left, int top, int right, int bottom,
             uint8_t foreground, uint8_t background, uint8_t style);

// ---- The active window and its cursor ----------------------------------
void ClearScreen(RunState& rs);         // clears the active window
void SetWindow(RunState& rs, const TextWindow& window);  // cursor to 1,1
void GotoXY(RunState& rs, int column, int row);  // ignored outside
void SetTextColour(RunState& rs, uint8_t foreground);
void SetTextBackground(RunState& rs, uint8_t background);
void ConsoleWrite(RunState& rs, std::string_view text);  // at the cursor
void ConsoleLineBreak(RunState& rs);

// ---- Cursor shape -------------------------------------------------------
void SetCursorShape(RunState& rs, uint8_t start, uint8_t end);
void CursorNormal(RunState& rs);
void CursorHide(RunState& rs);

// ---- The layout and its messages ---------------------------------------
void DrawScreen(RunState& rs);
// The program's name and version as the header box shows them.
inline constexpr char kProgramTitle[] = "QUELDRAN, Version 1.10, 20/03/95";

void WriteProgress(RunState& rs, std::string_view text);
void WriteStatus(RunState& rs, std::string_view text);
// WriteStatus without the debug pause: for a line that another follows at
// once, the pause coming after the last.
void WriteStatusNoPause(RunState& rs, std::string_view text);
void ShowProgressLine(RunState& rs);

// Shows the model on the terminal now (before a pause, at the end).
void FlushScreen(RunState& rs);

}  // namespace queldran

#endif  // QUELDRAN_CONSOLE_SCREEN_H_
