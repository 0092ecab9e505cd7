// The terminal behind PosixEnv: draws the 80 x 25 screen image on the
// controlling terminal through terminfo, reads keys as the PC BIOS would
// deliver them, and turns SIGINT, SIGTERM and SIGHUP into a waiting Ctrl-C
// so that the run ends in an orderly way between two records.
//
// Nothing is taken from the terminal until it is needed: the screen on the
// first Present (only when standard output is a terminal), the raw keyboard
// on the first Present or key read (only when standard input is a
// terminal).  Restore gives both back and may be called any number of
// times.
#ifndef QUELDRAN_PLATFORM_POSIX_POSIX_TERMINAL_H_
#define QUELDRAN_PLATFORM_POSIX_POSIX_TERMINAL_H_

#include <memory>

#include "platform/env.h"

namespace queldran {

// True when the user's locale (LC_ALL, LC_CTYPE, LANG) uses UTF-8, so a
// terminal shows the glyphs; otherwise only ASCII can be trusted.
bool HostLocaleIsUtf8();

class PosixTerminal {
 public:
  PosixTerminal();
  ~PosixTerminal();
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  // True when standard output is a terminal whose terminfo entry can
  // address the cursor and that holds the whole screen of 80 x 25, so that
  // the screen can be drawn on it.  A terminal that cannot place the
  // cursor ("dumb", or an unknown TERM with no fallback) would show
  // nothing at all; a smaller one would lose the rows or columns beyond
  // its edge.  The size is the one at the first call.
  bool CanDrawScreen();

  // True when CanDrawScreen answers false only for the terminal's size,
  // with its columns in *width and its rows in *height.
  bool TooSmall(int* width, int* height);

  // Brings the terminal up to date with `image`: only changed cells are
  // written.  Without `force`, at most about 30 redraws a second; a
  // skipped image is drawn at the next chance (a key check or read).
  void Present(const ScreenImage& image, bool force);

  // Attributes reset, cursor visible below the last screen (on a terminal
  // of exactly 25 rows, where the run left it), terminal modes as they were
  // before the first Present or key read.
  void Restore();

  // A key code is waiting (also a pending SIGINT, SIGTERM or SIGHUP).
  bool KeyWaiting();

  // A SIGINT, SIGTERM or SIGHUP has arrived since the first terminal was
  // made, whether or not a key read has taken it since.
  static bool InterruptArrived();

  // One key code: ordinary keys as their byte, Enter as 13, Esc as 27,
  // cursor and function keys as 0 then their scan code, a pending signal
  // as 3.  kNoMoreKeys when standard input has ended.
  int ReadKey();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace queldran

#endif  // QUELDRAN_PLATFORM_POSIX_POSIX_TERMINAL_H_
