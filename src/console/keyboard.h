// The keyboard abort: Ctrl-C or Esc ends the run in an orderly way with
// exit code 9; in debug mode the run pauses until Enter.
#ifndef QUELDRAN_CONSOLE_KEYBOARD_H_
#define QUELDRAN_CONSOLE_KEYBOARD_H_

#include <cstdint>

namespace queldran {

struct Console;

constexpr uint8_t kKeyCtrlC = 3;
constexpr uint8_t kKeyEnter = 13;
constexpr uint8_t kKeyEsc = 27;

// Takes one waiting key code, if any; 3 or 27 abort the run.
void PollAbortKey(const Console& con);

// Reads key codes until Enter (returns), Ctrl-C or Esc (abort).  At the end
// of a batch standard input it aborts as Esc would, so a run never hangs.
void WaitForEnter(const Console& con);

// Waits for one key code.  Extended keys come back as scan code + 128 or
// + 6, never as 3, 13 or 27.  kNoMoreKeys (-1) at the end of batch input.
int ReadKeyCode(const Console& con);

}  // namespace queldran

#endif  // QUELDRAN_CONSOLE_KEYBOARD_H_
