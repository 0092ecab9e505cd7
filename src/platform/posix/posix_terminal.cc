// The terminal behind PosixEnv.  The screen is drawn through terminfo's
// low-level calls only (setupterm, tigetstr, tiparm, tputs): curses'
// initscr would switch to the alternate screen, and the final screen of a
// run must stay readable after the program has ended.
#include "platform/posix/posix_terminal.h"

#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "platform/cp437.h"

// terminfo's header defines a macro for every capability name ("lines",
// "columns", "bell", ...), so it comes last and no name below is one.
#include <term.h>

namespace queldran {

namespace {

using Clock = std::chrono::steady_clock;

// At most about 30 redraws a second unless forced.
constexpr auto kRedrawInterval = std::chrono::milliseconds(33);
// An Esc that is not followed by more bytes within this time is the Esc key.
constexpr int kEscapeWaitMs = 50;
// A blocking key read wakes up this often to look at the signal flags.
constexpr int kSignalCheckMs = 250;

constexpr int kTimedOut = -2;
constexpr int kEnded = -1;  // kNoMoreKeys

// ---- Signals ------------------------------------------------------------

volatile sig_atomic_t gInterruptPending = 0;
volatile sig_atomic_t gResized = 0;
int gInstances = 0;

const int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction gOldInterrupt[3];
struct sigaction gOldWinch;

// A fatal signal must not leave the operator's terminal in raw mode: the
// handler gives back the saved modes and shows the cursor, then the signal
// takes its ordinary course.
const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction gOldFatal[5];
bool gFatalInstalled = false;
termios gSavedModes;
volatile sig_atomic_t gModesTaken = 0;
char gResetBytes[128];
volatile size_t gResetLength = 0;

// Kept apart from the pending flag, which a key read takes: a program
// that runs the importer inside it must still know it was told to stop.
volatile sig_atomic_t gInterruptArrived = 0;

void OnInterrupt(int) {
  gInterruptPending = 1;
  gInterruptArrived = 1;
}
void OnResize(int) { gResized = 1; }

void OnFatalSignal(int sig) {
  if (gModesTaken) tcsetattr(STDIN_FILENO, TCSANOW, &gSavedModes);
  if (gResetLength > 0) {
    ssize_t ignored = write(STDOUT_FILENO, gResetBytes, gResetLength);
    (void)ignored;
  }
  // SA_RESETHAND has put the default action back: the raised signal ends
  // the process once this handler returns.
  raise(sig);
}

void Install(int sig, void (*handler)(int), int flags, struct sigaction* old) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(sig, &action, old);
}

void InstallFatalHandlers() {
  if (gFatalInstalled) return;
  for (int i = 0; i < 5; ++i) {
    Install(kFatalSignals[i], OnFatalSignal, SA_RESETHAND, &gOldFatal[i]);
  }
  gFatalInstalled = true;
}

void RemoveFatalHandlers() {
  if (!gFatalInstalled) return;
  for (int i = 0; i < 5; ++i) sigaction(kFatalSignals[i], &gOldFatal[i], nullptr);
  gFatalInstalled = false;
}

// ---- Output -------------------------------------------------------------

std::string* gOut = nullptr;

int AppendChar(int ch) {
  gOut->push_back(static_cast<char>(ch));
  return ch;
}

// A string capability, or nullptr when the terminal lacks it.
const char* Capability(const char* name) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return nullptr;
  return s;
}

void WriteAll(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      continue;
    } else {
      return;  // the terminal is gone; nothing more can be shown
    }
  }
}

// The PC's colour numbers (blue = 1, red = 4) against the terminal's
// (red = 1, blue = 4).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Reads one byte of standard input, waiting at most `timeoutMs` (-1 for
// ever): the byte, kTimedOut, or kEnded at the end of input or on an error.
int ReadByteWithin(int timeoutMs) {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  const int r = poll(&p, 1, timeoutMs);
  if (r == 0) return kTimedOut;
  if (r < 0) return errno == EINTR ? kTimedOut : kEnded;
  if (p.revents & POLLNVAL) return kEnded;
  unsigned char b = 0;
  const ssize_t n = read(STDIN_FILENO, &b, 1);
  if (n == 1) return b;
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return kTimedOut;
  return kEnded;
}

// The final letter of "ESC [ ... x" or "ESC O x"; 0 for none.
int ScanOfLetter(int letter) {
  switch (letter) {
    case 'A': return kScanUp;
    case 'B': return kScanDown;
    case 'C': return kScanRight;
    case 'D': return kScanLeft;
    case 'H': return kScanHome;
    case 'F': return kScanEnd;
    case 'Z': return kScanShiftTab;
    case 'P': case 'Q': case 'R': case 'S': return kScanF1 + (letter - 'P');
    default: return 0;
  }
}

// The number of "ESC [ n ~"; 0 for none.
int ScanOfNumber(int n) {
  switch (n) {
    case 1: case 7: return kScanHome;
    case 2: return kScanIns;
    case 3: return kScanDel;
    case 4: case 8: return kScanEnd;
    case 5: return kScanPgUp;
    case 6: return kScanPgDn;
    case 11: case 12: case 13: case 14: case 15: return kScanF1 + (n - 11);
    case 17: case 18: case 19: case 20: case 21: return kScanF1 + 5 + (n - 17);
    case 23: return kScanF11;
    case 24: return kScanF12;
    default: return 0;
  }
}

// Loads the terminfo entry of standard output's terminal once; an unknown
// TERM falls back to "ansi".
bool LoadTerminfo() {
  static bool loaded = false;
  static bool loadedOk = false;
  if (!loaded) {
    loaded = true;
    int err = 0;
    loadedOk = setupterm(nullptr, STDOUT_FILENO, &err) == 0 ||
               setupterm("ansi", STDOUT_FILENO, &err) == 0;
  }
  return loadedOk;
}

}  // namespace

bool HostLocaleIsUtf8() {
  static const bool utf8 = [] {
    // Ask the user's locale without leaving it set: the rest of the
    // program works on bytes and must not see a multibyte ctype.
    const char* current = setlocale(LC_CTYPE, nullptr);
    std::string saved = current != nullptr ? current : "C";
    bool isUtf8 = false;
    if (setlocale(LC_CTYPE, "") != nullptr) {
      const char* codeset = nl_langinfo(CODESET);
      isUtf8 = codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 ||
                                      std::strcmp(codeset, "utf8") == 0);
    }
    setlocale(LC_CTYPE, saved.c_str());
    return isUtf8;
  }();
  return utf8;
}

struct PosixTerminal::State {
  bool stdinTerminal = isatty(STDIN_FILENO) == 1;
  bool stdoutTerminal = isatty(STDOUT_FILENO) == 1;
  bool restored = false;  // once given back, the terminal is not taken again

  // Keyboard.
  bool keyboardTaken = false;
  bool inputEnded = false;
  std::deque<int> keys;

  // Screen.
  bool screenTaken = false;
  bool screenReady = false;  // terminfo knows how to address the cursor
  bool drawableKnown = false;  // CanDrawScreen has answered `drawable`
  bool drawable = false;
  bool tooSmall = false;  // `drawable` is false for the terminal's size
  int smallCols = 0, smallRows = 0;  // that size, as first asked
  const char* cup = nullptr;
  const char* setaf = nullptr;
  const char* setab = nullptr;
  const char* bold = nullptr;
  const char* sgr0 = nullptr;
  const char* civis = nullptr;
  const char* cnorm = nullptr;
  const char* clearAll = nullptr;
  int colours = 0;
  bool lastCellScrolls = false;  // auto margins without the wrap glitch
  bool utf8 = false;
  int termRows = kScreenRows, termCols = kScreenColumns;

  ScreenImage latest;       // the newest image handed in
  ScreenImage shown;        // what the terminal holds
  bool shownValid = false;  // false: the next draw redraws everything
  bool deferred = false;    // `latest` waits for its draw
  Clock::time_point lastDraw{};
  int currentAttr = -1;     // -1: unknown
  bool cursorOn = true;
  std::string out;

  void TakeKeyboard();
  bool TakeScreen();
  void QuerySize();
  void Emit(const char* capability);
  void EmitAttribute(uint8_t attr);
  void Draw();
  void DrawDeferred(bool onlyWhenDue);
  void Push(int scan) {
    keys.push_back(0);
    keys.push_back(scan);
  }
  void ParseTerminalKey(int first);
  void ParseCsi();
  int WaitByte();
  bool PollInput();
};

void PosixTerminal::State::TakeKeyboard() {
  if (keyboardTaken || restored || !stdinTerminal) return;
  termios modes;
  if (tcgetattr(STDIN_FILENO, &modes) != 0) return;
  gSavedModes = modes;
  gModesTaken = 1;
  keyboardTaken = true;
  InstallFatalHandlers();
  // Ctrl-C must arrive as key 3, Enter as 13, and every key at once.
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &modes);
}

bool PosixTerminal::State::TakeScreen() {
  if (screenTaken) return screenReady;
  screenTaken = true;
  TakeKeyboard();
  InstallFatalHandlers();  // the cursor is hidden from here on
  if (!LoadTerminfo()) return false;
  cup = Capability("cup");
  if (cup == nullptr) return false;
  setaf = Capability("setaf");
  setab = Capability("setab");
  bold = Capability("bold");
  sgr0 = Capability("sgr0");
  civis = Capability("civis");
  cnorm = Capability("cnorm");
  clearAll = Capability("clear");
  colours = tigetnum("colors");
  lastCellScrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  utf8 = HostLocaleIsUtf8();
  QuerySize();

  // What the fatal-signal handler writes: it cannot call terminfo.
  out.clear();
  Emit(sgr0);
  Emit(cnorm);
  if (out.size() < sizeof gResetBytes) {
    std::memcpy(gResetBytes, out.data(), out.size());
    gResetLength = out.size();
  }
  out.clear();
  screenReady = true;
  return true;
}

void PosixTerminal::State::QuerySize() {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 &&
      ws.ws_col > 0) {
    termRows = ws.ws_row;
    termCols = ws.ws_col;
    return;
  }
  const int r = tigetnum("lines"), c = tigetnum("cols");
  termRows = r > 0 ? r : kScreenRows;
  termCols = c > 0 ? c : kScreenColumns;
}

void PosixTerminal::State::Emit(const char* capability) {
  if (capability == nullptr) return;
  gOut = &out;
  tputs(capability, 1, AppendChar);
  gOut = nullptr;
}

// Sixteen colours: the bright ones as colours 8 to 15 where the terminal
// has them, as bold otherwise.  The blink bit is not shown.
void PosixTerminal::State::EmitAttribute(uint8_t attr) {
  const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  Emit(sgr0);
  if (fg >= 8 && colours < 16) Emit(bold);
  if (colours >= 8 && setaf != nullptr && setab != nullptr) {
    const int f = kAnsiColour[fg & 7] + (fg >= 8 && colours >= 16 ? 8 : 0);
    Emit(tiparm(setaf, f));
    Emit(tiparm(setab, kAnsiColour[bg]));
  }
  currentAttr = attr;
}

void PosixTerminal::State::Draw() {
  deferred = false;
  lastDraw = Clock::now();
  if (gResized) {
    gResized = 0;
    QuerySize();
    shownValid = false;
  }
  out.clear();
  const bool full = !shownValid;
  if (cursorOn) {
    Emit(civis);
    cursorOn = false;
  }
  if (full) {
    Emit(sgr0);
    Emit(clearAll);
    currentAttr = -1;
  }
  // A terminal smaller than the screen shows the part that fits.
  const int rows = termRows < kScreenRows ? termRows : kScreenRows;
  const int cols = termCols < kScreenColumns ? termCols : kScreenColumns;
  int atRow = -1, atCol = -1;  // the terminal's cursor, -1: unknown
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const ScreenCell& cell = latest.cells[r][c];
      const ScreenCell& old = shown.cells[r][c];
      if (!full && cell.ch == old.ch && cell.attr == old.attr) continue;
      if (lastCellScrolls && r == termRows - 1 && c == termCols - 1) continue;
      if (r != atRow || c != atCol) Emit(tiparm(cup, r, c));
      if (cell.attr != currentAttr) EmitAttribute(cell.attr);
      // Every byte as its glyph, so nothing from a data file reaches the
      // terminal as a control character.
      if (utf8) {
        out += Cp437Utf8(cell.ch);
      } else {
        out += Cp437Ascii(cell.ch);
      }
      atRow = r;
      atCol = c + 1 < termCols ? c + 1 : -1;
    }
  }
  shown = latest;
  shownValid = true;
  const int cr = latest.cursorRow - 1, cc = latest.cursorColumn - 1;
  if (latest.cursorVisible && cr >= 0 && cr < rows && cc >= 0 && cc < cols) {
    Emit(tiparm(cup, cr, cc));
    Emit(cnorm);
    cursorOn = true;
  }
  WriteAll(out);
  out.clear();
}

void PosixTerminal::State::DrawDeferred(bool onlyWhenDue) {
  if (!screenReady || restored) return;
  if (gResized) {
    Draw();
    return;
  }
  if (!deferred) return;
  if (onlyWhenDue && Clock::now() - lastDraw < kRedrawInterval) return;
  Draw();
}

// Waits for one byte of standard input; kTimedOut here means that a
// signal is pending.
int PosixTerminal::State::WaitByte() {
  for (;;) {
    if (gInterruptPending) return kTimedOut;
    if (gResized) DrawDeferred(false);
    const int b = ReadByteWithin(kSignalCheckMs);
    if (b != kTimedOut) return b;
  }
}

void PosixTerminal::State::ParseCsi() {
  // "ESC [" parameters, intermediates, then one final byte.
  std::string params;
  for (int i = 0; i < 32; ++i) {
    const int b = ReadByteWithin(kEscapeWaitMs);
    if (b < 0) return;  // cut short: swallowed
    if (b >= 0x20 && b <= 0x3F) {
      params.push_back(static_cast<char>(b));
      continue;
    }
    if (b < 0x40 || b > 0x7E) return;
    if (b == '[' && params.empty()) {
      // The Linux console's F1 to F5: "ESC [ [ A" to "ESC [ [ E".
      const int x = ReadByteWithin(kEscapeWaitMs);
      if (x >= 'A' && x <= 'E') Push(kScanF1 + (x - 'A'));
      return;
    }
    int scan = 0;
    if (b == '~') {
      scan = ScanOfNumber(std::atoi(params.c_str()));
    } else if (params.empty() || params[0] == '1') {
      scan = ScanOfLetter(b);  // "ESC [ 1 ; 5 A": a key with a modifier
    }
    if (scan != 0) Push(scan);
    return;
  }
}

void PosixTerminal::State::ParseTerminalKey(int first) {
  if (first == 13 || first == 10) {
    keys.push_back(13);
    return;
  }
  if (first != 27) {
    keys.push_back(first);
    return;
  }
  const int next = ReadByteWithin(kEscapeWaitMs);
  if (next < 0) {
    keys.push_back(27);  // Esc on its own
  } else if (next == '[') {
    ParseCsi();
  } else if (next == 'O') {
    const int x = ReadByteWithin(kEscapeWaitMs);
    const int scan = x >= 0 ? ScanOfLetter(x) : 0;
    if (scan != 0 && x != 'Z') Push(scan);
  } else if (next == 27) {
    keys.push_back(27);  // Esc pressed twice
    ParseTerminalKey(27);
  }
  // Any other "ESC x" (Alt with a key) is swallowed.
}

// Takes what standard input holds without waiting, until one key code is
// queued; false when none is.
bool PosixTerminal::State::PollInput() {
  while (keys.empty() && !inputEnded) {
    const int b = ReadByteWithin(0);
    if (b == kTimedOut) break;
    if (b == kEnded) {
      inputEnded = true;
      break;
    }
    if (stdinTerminal) {
      ParseTerminalKey(b);
    } else {
      keys.push_back(b == 10 ? 13 : b);
    }
  }
  return !keys.empty();
}

PosixTerminal::PosixTerminal() : state_(new State) {
  if (gInstances++ == 0) {
    for (int i = 0; i < 3; ++i) {
      Install(kInterruptSignals[i], OnInterrupt, SA_RESTART, &gOldInterrupt[i]);
    }
    Install(SIGWINCH, OnResize, SA_RESTART, &gOldWinch);
  }
}

PosixTerminal::~PosixTerminal() {
  Restore();
  if (--gInstances == 0) {
    for (int i = 0; i < 3; ++i) {
      sigaction(kInterruptSignals[i], &gOldInterrupt[i], nullptr);
    }
    sigaction(SIGWINCH, &gOldWinch, nullptr);
  }
}

bool PosixTerminal::CanDrawScreen() {
  State& s = *state_;
  // The answer stays the same for the whole run, also once the terminal
  // has been given back: the run must not switch between screen and lines.
  if (s.drawableKnown) return s.drawable;
  s.drawableKnown = true;
  s.drawable = s.stdoutTerminal && LoadTerminfo() &&
               Capability("cup") != nullptr;
  if (s.drawable) {
    s.QuerySize();
    s.tooSmall = s.termCols < kScreenColumns || s.termRows < kScreenRows;
    s.smallCols = s.termCols;
    s.smallRows = s.termRows;
    s.drawable = !s.tooSmall;
  }
  return s.drawable;
}

bool PosixTerminal::TooSmall(int* width, int* height) {
  CanDrawScreen();
  const State& s = *state_;
  if (!s.tooSmall) return false;
  *width = s.smallCols;
  *height = s.smallRows;
  return true;
}

void PosixTerminal::Present(const ScreenImage& image, bool force) {
  State& s = *state_;
  if (!s.stdoutTerminal || s.restored) return;
  s.latest = image;
  if (!s.TakeScreen()) return;
  if (!force && s.shownValid && !gResized &&
      Clock::now() - s.lastDraw < kRedrawInterval) {
    s.deferred = true;
    return;
  }
  s.Draw();
}

void PosixTerminal::Restore() {
  State& s = *state_;
  // Nothing taken, nothing to give back (and the terminal may still be
  // taken later).
  if (s.restored || !(s.keyboardTaken || s.screenTaken)) return;
  if (s.screenReady) {
    if (s.deferred) s.Draw();
    s.out.clear();
    s.Emit(s.sgr0);
    if (s.termRows == kScreenRows) {
      // No row below the screen: a line break would scroll the header's
      // top edge away.  The cursor stays where the run left it (row 23, or
      // 25 after a fatal error), over the screen's own empty rows.
      const int row = s.latest.cursorRow, column = s.latest.cursorColumn;
      if (row >= 1 && row <= kScreenRows && column >= 1 &&
          column <= kScreenColumns) {
        s.Emit(tiparm(s.cup, row - 1, column - 1));
      }
    } else {
      // Below the screen, so that the shell's prompt does not cover it:
      // the line break scrolls the screen up by one row when the terminal
      // has no row left under it.
      const int lastRow = s.termRows < kScreenRows ? s.termRows : kScreenRows;
      s.Emit(tiparm(s.cup, lastRow - 1, 0));
      s.out += "\r\n";
    }
    s.Emit(s.cnorm);
    WriteAll(s.out);
    s.out.clear();
  }
  if (s.keyboardTaken) {
    tcsetattr(STDIN_FILENO, TCSADRAIN, &gSavedModes);
    gModesTaken = 0;
  }
  RemoveFatalHandlers();
  gResetLength = 0;
  s.restored = true;
}

bool PosixTerminal::InterruptArrived() { return gInterruptArrived != 0; }

bool PosixTerminal::KeyWaiting() {
  State& s = *state_;
  s.TakeKeyboard();
  s.DrawDeferred(true);
  if (gInterruptPending) return true;
  return s.PollInput();
}

int PosixTerminal::ReadKey() {
  State& s = *state_;
  s.TakeKeyboard();
  s.DrawDeferred(false);
  for (;;) {
    if (gInterruptPending) {
      gInterruptPending = 0;
      return 3;
    }
    if (!s.keys.empty()) {
      const int code = s.keys.front();
      s.keys.pop_front();
      return code;
    }
    if (s.inputEnded) return kNoMoreKeys;
    const int b = s.WaitByte();
    if (b == kTimedOut) continue;  // a signal: looked at above
    if (b == kEnded) {
      s.inputEnded = true;
    } else if (s.stdinTerminal) {
      s.ParseTerminalKey(b);
    } else {
      s.keys.push_back(b == 10 ? 13 : b);
    }
  }
}

}  // namespace queldran
