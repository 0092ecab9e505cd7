// The keyboard abort and the debug pause.  Keys come from the Env one code
// at a time, as the PC BIOS delivers them; no state is kept between calls,
// so typing ahead is taken one code per poll, oldest first.
#include "console/keyboard.h"

#include "console/screen.h"
#include "text/run_end.h"

namespace queldran {

namespace {

[[noreturn]] void AbortRun() {
  FatalError(kErrAbort, kExitAbort, kAbortText);
}

// The code an extended key (0 + scan code) stands for, or -1 for a key that
// is thrown away.  None of the codes is 3, 13 or 27.
int ExtendedKeyCode(int scan) {
  const bool shifted = (scan >= 15 && scan <= 25) ||
                       (scan >= 30 && scan <= 38) ||
                       (scan >= 44 && scan <= 50) ||
                       (scan >= 59 && scan <= 68) ||
                       (scan >= 71 && scan <= 73) || scan == 75 ||
                       scan == 77 || (scan >= 79 && scan <= 127);
  if (shifted) return scan + 128;
  if (scan >= 128 && scan <= 140) return scan + 6;
  return -1;
}

}  // namespace

void PollAbortKey(const Console& con) {
  if (!con.env.KeyWaiting()) return;
  const int code = con.env.ReadKey();
  if (code == kKeyCtrlC || code == kKeyEsc) AbortRun();
}

void WaitForEnter(const Console& con) {
  // The prompt must be on the screen (or on standard error) before the wait.
  FlushScreen(con);
  for (;;) {
    const int code = ReadKeyCode(con);
    if (code == kKeyEnter) return;
    // Standard input that has ended can never give Enter: waiting for it
    // would hang a batch run, so it counts as Esc.
    if (code == kKeyCtrlC || code == kKeyEsc || code == kNoMoreKeys) {
      AbortRun();
    }
  }
}

// No mouse on this console: only keys are read.
int ReadKeyCode(const Console& con) {
  for (;;) {
    const int code = con.env.ReadKey();
    if (code != 0) return code;
    const int scan = con.env.ReadKey();
    if (scan == kNoMoreKeys) return kNoMoreKeys;
    const int extended = ExtendedKeyCode(scan);
    if (extended >= 0) return extended;
  }
}

}  // namespace queldran
