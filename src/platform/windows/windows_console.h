// The console behind WindowsEnv: draws the 80 x 25 screen image into the
// console through the wide console API (every byte as its code page 437
// glyph, the sixteen colours as the console's own attributes, which are
// the PC's), reads keys as the PC BIOS would deliver them, and turns
// Ctrl-C, Ctrl-Break and the closing of the console window into a waiting
// Ctrl-C so that the run ends in an orderly way between two records.
//
// Nothing is taken from the console until it is needed: the screen on the
// first Present (only when standard output is a console), the raw keyboard
// on the first Present or key read (only when standard input is a
// console).  Restore gives back the input mode, the code pages, the cursor
// and the text colour, and may be called any number of times; a crash
// gives them back too.
#ifndef QUELDRAN_PLATFORM_WINDOWS_WINDOWS_CONSOLE_H_
#define QUELDRAN_PLATFORM_WINDOWS_WINDOWS_CONSOLE_H_

#include <memory>

#include "platform/env.h"

namespace queldran {

class WindowsConsole {
 public:
  WindowsConsole();
  ~WindowsConsole();
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  // True when standard output is a console whose window shows the whole
  // screen of 80 x 25: the screen is drawn there.  Anything else (a file,
  // a pipe, NUL) makes the run a batch run, and so does a smaller window,
  // which would hide the rows or columns beyond its edge.  The window's
  // size is the one at the first call.
  bool StdoutIsConsole();

  // True when StdoutIsConsole answers false only for the window's size,
  // with that size in *columns and *rows.
  bool TooSmall(int* columns, int* rows);

  // Brings the console up to date with `image`.  Without `force`, at most
  // about 30 redraws a second; a skipped image is drawn at the next chance
  // (a key check or read).
  void Present(const ScreenImage& image, bool force);

  // The console as it was before the first Present or key read, the
  // cursor visible below the last screen (in a window of exactly 25 rows,
  // where the run left it).
  void Restore();

  // A key code is waiting (also a pending Ctrl-C, Ctrl-Break or close).
  // A console control event (Ctrl-C, Ctrl-Break, close) has arrived since
  // the first console was made, whether or not a key read has taken it.
  static bool InterruptArrived();
  bool KeyWaiting();

  // One key code: ordinary keys as their code page 437 byte, Enter as 13,
  // Esc as 27, Ctrl-C as 3, cursor and function keys as 0 then their scan
  // code.  When standard input is no console, each byte is a key (a line
  // feed counts as Enter), and kNoMoreKeys comes once it has ended.
  int ReadKey();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace queldran

#endif  // QUELDRAN_PLATFORM_WINDOWS_WINDOWS_CONSOLE_H_
