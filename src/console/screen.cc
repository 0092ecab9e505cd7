// The console screen model: cells, the active window with its cursor, and
// the fixed layout of the run.  Every change is handed to the Env, which
// shows it on the terminal (rate-limited); in batch the streamed text goes
// to standard error as plain lines instead.
#include "console/screen.h"

#include <algorithm>

#include "console/keyboard.h"
#include "text/text_helpers.h"

namespace queldran {

namespace {

int Width(const TextWindow& w) { return w.right - w.left + 1; }
int Height(const TextWindow& w) { return w.bottom - w.top + 1; }

bool Batch(const Console& con) { return !con.env.StdoutIsTerminal(); }

ScreenCell& Cell(ConsoleState& c, int column, int row) {
  return c.image.cells[row - 1][column - 1];
}

// The image carries the absolute cursor.  Right after a full row the
// cursor waits one column beyond the window's edge (the wrap comes with the
// next character), so that a text of exactly the window's width does not
// leave an empty row behind it; the terminal shows it at the edge.
void SyncCursor(ConsoleState& c) {
  c.image.cursorColumn =
      c.window.left + std::min(c.cursorColumn, Width(c.window)) - 1;
  c.image.cursorRow = c.window.top + c.cursorRow - 1;
}

void Changed(const Console& con) {
  SyncCursor(con.screen);
  if (!Batch(con)) con.env.PresentScreen(con.screen.image, false);
}

// Batch: a line break or a change of window ends the line being streamed.
// Only a line that was started is written, so the leading line break of
// each message does not print empty lines.
void EndPendingLine(const Console& con) {
  ConsoleState& c = con.screen;
  if (c.linePending) con.env.WriteStderrLine(c.pendingLine);
  c.pendingLine.clear();
  c.linePending = false;
}

void ScrollWindowUp(ConsoleState& c) {
  // Row by row as one run of cells: the status window scrolls for every
  // warning of a run.
  const TextWindow& w = c.window;
  for (int row = w.top; row < w.bottom; ++row) {
    const ScreenCell* below = &Cell(c, w.left, row + 1);
    std::copy(below, below + Width(w), &Cell(c, w.left, row));
  }
  for (int column = w.left; column <= w.right; ++column) {
    Cell(c, column, w.bottom) = ScreenCell{' ', c.textAttr};
  }
}

void NextRow(ConsoleState& c) {
  c.cursorColumn = 1;
  if (c.cursorRow < Height(c.window)) {
    ++c.cursorRow;
  } else {
    ScrollWindowUp(c);
  }
}

// A saved cursor may stand one column beyond the edge (see SyncCursor), so
// it is put back without the bounds of GotoXY.
void MoveToSaved(ConsoleState& c, int column, int row) {
  if (column < 1 || column > Width(c.window) + 1) return;
  if (row < 1 || row > Height(c.window)) return;
  c.cursorColumn = column;
  c.cursorRow = row;
}

// Each window's cursor is kept in its own slot; a message written while the
// Errors / Status window is already active (an abort at its pause) must not
// overwrite the Progress window's cursor.
void SaveCursor(ConsoleState& c) {
  const TextWindow& w = c.window;
  auto same = [&w](const TextWindow& o) {
    return w.left == o.left && w.top == o.top && w.right == o.right &&
           w.bottom == o.bottom;
  };
  if (same(kStatusWindow)) {
    c.statusColumn = c.cursorColumn;
    c.statusRow = c.cursorRow;
  } else if (same(kProgressWindow)) {
    c.progressColumn = c.cursorColumn;
    c.progressRow = c.cursorRow;
  }
}

struct FrameStyle {
  uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};

FrameStyle StyleOf(uint8_t style) {
  switch (style) {
    case 0: return {0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
    case 1: return {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
    case 2: return {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};
    case 3: return {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA};
    case 4: return {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3};
    default: return {style, style, style, style, style, style};
  }
}

std::string_view Cut80(std::string_view text) { return text.substr(0, 80); }

std::string_view Char(const uint8_t& b) {
  return std::string_view(reinterpret_cast<const char*>(&b), 1);
}

constexpr char kDescription1[] =
    "This program will update your TBBS userlog (USERLOG.BBS) from a dBase";
constexpr char kDescription2[] = "file (USERLOG.DBF).";
constexpr char kProgressTitle[] = "\xB6 Progress \xC7";
constexpr char kStatusTitle[] = "\xB6 Errors / Status \xC7";
constexpr char kPressAKey[] = "  <press a key>...";

}  // namespace

uint8_t MakeAttribute(uint8_t foreground, uint8_t background) {
  return static_cast<uint8_t>(foreground + 16 * background);
}

// ---- Direct cell writes ---------------------------------------------------

void PutScreenText(const Console& con, int column, int row, uint8_t attribute,
                   std::string_view text) {
  ConsoleState& c = con.screen;
  if (row < 1 || row > kScreenRows) return;
  // The columns of the text that lie on the screen, found once: the
  // progress line is put here for every record.
  const int from = column < 1 ? 1 - column : 0;
  const int to = std::min<int>(static_cast<int>(text.size()),
                               kScreenColumns + 1 - column);
  for (int i = from; i < to; ++i) {
    Cell(c, column + i, row) =
        ScreenCell{static_cast<uint8_t>(text[static_cast<size_t>(i)]),
                   attribute};
  }
  Changed(con);
}

void WriteAt(const Console& con, int column, int row, uint8_t foreground,
             uint8_t background, std::string_view text) {
  PutScreenText(con, column, row, MakeAttribute(foreground, background),
                Cut80(text));
}

void WriteCentred(const Console& con, int row, uint8_t foreground,
                  uint8_t background, std::string_view text) {
  text = Cut80(text);
  const int column = 40 - static_cast<int>(text.size()) / 2;
  WriteAt(con, column, row, foreground, background, text);
}

void DrawBox(const Console& con, int left, int top, int right, int bottom,
             uint8_t foreground, uint8_t background, uint8_t style) {
  const FrameStyle f = StyleOf(style);
  const uint8_t attr = MakeAttribute(foreground, background);
  const int runLength = std::clamp(right - left - 1, 0, 255);
  const Pstr<80> run =
      Replicate(static_cast<uint8_t>(runLength), static_cast<char>(f.horizontal));

  PutScreenText(con, left, top, attr, Char(f.topLeft));
  PutScreenText(con, left + 1, top, attr, run);
  PutScreenText(con, right, top, attr, Char(f.topRight));
  for (int row = top + 1; row <= bottom - 1; ++row) {
    PutScreenText(con, left, row, attr, Char(f.vertical));
    PutScreenText(con, right, row, attr, Char(f.vertical));
  }
  PutScreenText(con, left, bottom, attr, Char(f.bottomLeft));
  PutScreenText(con, left + 1, bottom, attr, run);
  PutScreenText(con, right, bottom, attr, Char(f.bottomRight));
}

// ---- The active window and its cursor -------------------------------------

void ClearScreen(const Console& con) {
  ConsoleState& c = con.screen;
  if (Batch(con)) EndPendingLine(con);
  for (int row = c.window.top; row <= c.window.bottom; ++row) {
    for (int column = c.window.left; column <= c.window.right; ++column) {
      Cell(c, column, row) = ScreenCell{' ', c.textAttr};
    }
  }
  c.cursorColumn = 1;
  c.cursorRow = 1;
  Changed(con);
}

void SetWindow(const Console& con, const TextWindow& window) {
  if (window.left < 1 || window.top < 1 || window.right > kScreenColumns ||
      window.bottom > kScreenRows || window.left > window.right ||
      window.top > window.bottom) {
    return;
  }
  if (Batch(con)) EndPendingLine(con);
  ConsoleState& c = con.screen;
  c.window = window;
  c.cursorColumn = 1;
  c.cursorRow = 1;
  Changed(con);
}

void GotoXY(const Console& con, int column, int row) {
  ConsoleState& c = con.screen;
  if (column < 1 || column > Width(c.window)) return;
  if (row < 1 || row > Height(c.window)) return;
  c.cursorColumn = column;
  c.cursorRow = row;
  Changed(con);
}

// The bit 128 of the foreground is the blink bit; the background has only
// the eight dark colours.
void SetTextColour(const Console& con, uint8_t foreground) {
  uint8_t& a = con.screen.textAttr;
  a = static_cast<uint8_t>((a & 0x70) | (foreground & 0x8F));
}

void SetTextBackground(const Console& con, uint8_t background) {
  uint8_t& a = con.screen.textAttr;
  a = static_cast<uint8_t>((a & 0x8F) | ((background & 0x07) << 4));
}

void ConsoleWrite(const Console& con, std::string_view text) {
  ConsoleState& c = con.screen;
  for (char ch : text) {
    if (c.cursorColumn > Width(c.window)) NextRow(c);
    Cell(c, c.window.left + c.cursorColumn - 1,
         c.window.top + c.cursorRow - 1) =
        ScreenCell{static_cast<uint8_t>(ch), c.textAttr};
    ++c.cursorColumn;
  }
  if (Batch(con) && !text.empty()) {
    c.pendingLine.append(text);
    c.linePending = true;
  }
  Changed(con);
}

void ConsoleLineBreak(const Console& con) {
  NextRow(con.screen);
  if (Batch(con)) EndPendingLine(con);
  Changed(con);
}

// ---- Cursor shape -----------------------------------------------------------

// A terminal has no cursor shapes: a shape that the adapter would show
// makes the cursor visible, one it would not (start line above the end
// line, or the "no cursor" bit 5) hides it.
void SetCursorShape(const Console& con, uint8_t start, uint8_t end) {
  con.screen.image.cursorVisible = (start & 0x20) == 0 && start <= end;
  Changed(con);
}

// Lines 6 to 7: the underline cursor of the colour text screen the layout
// is drawn for.
void CursorNormal(const Console& con) { SetCursorShape(con, 6, 7); }

void CursorHide(const Console& con) { SetCursorShape(con, 14, 0); }

// ---- The layout and its messages -----------------------------------------

void DrawScreen(const Console& con) {
  SetTextBackground(con, 0);
  SetWindow(con, kWholeScreen);
  ClearScreen(con);

  DrawBox(con, 1, 1, 80, 9, 15, 0, 1);
  WriteCentred(con, 3, 14, 0, kProgramTitle);
  WriteCentred(con, 6, 14, 0, kDescription1);
  WriteCentred(con, 7, 14, 0, kDescription2);

  DrawBox(con, 5, 11, 76, 20, 10, 0, 1);
  WriteAt(con, 7, 11, 10, 0, kProgressTitle);

  DrawBox(con, 5, 21, 76, 25, 12, 0, 1);
  WriteAt(con, 7, 21, 12, 0, kStatusTitle);

  SetWindow(con, kProgressWindow);
  MoveToSaved(con.screen, con.screen.progressColumn, con.screen.progressRow);
  Changed(con);
}

void WriteProgress(const Console& con, std::string_view text) {
  ConsoleLineBreak(con);
  ConsoleWrite(con, text);
}

namespace {

void StatusLine(const Console& con, std::string_view text, bool mayPause) {
  ConsoleState& c = con.screen;
  SaveCursor(c);
  SetWindow(con, kStatusWindow);
  SetTextColour(con, 15);
  MoveToSaved(c, c.statusColumn, c.statusRow);

  ConsoleLineBreak(con);
  ConsoleWrite(con, text);
  if (mayPause && con.debug && !con.aborting) {
    ConsoleWrite(con, kPressAKey);
    WaitForEnter(con);
  }

  c.statusColumn = c.cursorColumn;
  c.statusRow = c.cursorRow;
  SetWindow(con, kProgressWindow);
  MoveToSaved(c, c.progressColumn, c.progressRow);
  Changed(con);
}

}  // namespace

void WriteStatus(const Console& con, std::string_view text) {
  StatusLine(con, text, true);
}

void WriteStatusNoPause(const Console& con, std::string_view text) {
  StatusLine(con, text, false);
}

void ShowProgressLine(const Console& con, uint16_t recordNo,
                      std::string_view userName) {
  // "N : " and the name cut or filled to 40 characters, made in place: this
  // line is put for every record of the run.
  constexpr size_t kNameWidth = 40;
  char line[5 + 3 + kNameWidth];
  char digits[5];
  size_t n = 0, k = 0;
  do {
    digits[k++] = static_cast<char>('0' + recordNo % 10);
    recordNo = static_cast<uint16_t>(recordNo / 10);
  } while (recordNo != 0);
  while (k > 0) line[n++] = digits[--k];
  for (char ch : {' ', ':', ' '}) line[n++] = ch;
  const size_t name = std::min(userName.size(), kNameWidth);
  std::copy(userName.begin(), userName.begin() + name, line + n);
  std::fill(line + n + name, line + n + kNameWidth, ' ');
  n += kNameWidth;
  WriteAt(con, 29, 19, 15, 0, std::string_view(line, n));
}

void FlushScreen(const Console& con) {
  if (Batch(con)) {
    EndPendingLine(con);
  } else {
    SyncCursor(con.screen);
    con.env.PresentScreen(con.screen.image, true);
  }
}

}  // namespace queldran
