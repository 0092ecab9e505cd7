// The console behind WindowsEnv.  The screen is written cell by cell with
// WriteConsoleOutputW into the console's own buffer, at the top of its
// visible window: a second screen buffer would vanish with the program,
// and the final screen of a run must stay readable after it has ended.
#include "platform/windows/windows_console.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/windows/win32.h"
#include "platform/windows/win32_text.h"
#include "platform/windows/windows_keys.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_INPUT
#define ENABLE_VIRTUAL_TERMINAL_INPUT 0x0200
#endif

namespace queldran {

namespace {

using Clock = std::chrono::steady_clock;

// At most about 30 redraws a second unless forced.
constexpr auto kRedrawInterval = std::chrono::milliseconds(33);
// A blocking key read wakes up this often to look at the interrupt flag.
constexpr DWORD kInterruptCheckMs = 250;
// How long the first look at a standard input that is no console waits for
// the reading thread's first bytes.
constexpr int kFirstReadMs = 100;
// How long a console that is being closed waits for the run's orderly end;
// Windows ends the process itself about five seconds after the close.
constexpr int kCloseWaitSteps = 90;
constexpr DWORD kCloseWaitStepMs = 50;

// ---- Control events -----------------------------------------------------

volatile LONG gInterruptPending = 0;
// Kept apart from the pending flag, which a key read takes: a program
// that runs the importer inside it must still know it was told to stop.
volatile LONG gInterruptArrived = 0;
int gInstances = 0;

BOOL WINAPI OnControlEvent(DWORD event) {
  InterlockedExchange(&gInterruptPending, 1);
  InterlockedExchange(&gInterruptArrived, 1);
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT ||
      event == CTRL_SHUTDOWN_EVENT) {
    // The process ends when this handler returns; until then the run
    // reaches its next key poll, reports the abort, closes its files and
    // exits by itself, which ends this thread with it.
    for (int i = 0; i < kCloseWaitSteps; ++i) Sleep(kCloseWaitStepMs);
  }
  return TRUE;
}

bool TakeInterrupt() { return InterlockedExchange(&gInterruptPending, 0) != 0; }
bool InterruptWaiting() {
  return InterlockedCompareExchange(&gInterruptPending, 0, 0) != 0;
}

// ---- What a crash gives back -------------------------------------------

HANDLE gInputHandle = INVALID_HANDLE_VALUE;
DWORD gSavedInputMode = 0;
volatile LONG gInputModeTaken = 0;
HANDLE gOutputHandle = INVALID_HANDLE_VALUE;
CONSOLE_CURSOR_INFO gSavedCursor{};
WORD gSavedAttributes = 0x07;
volatile LONG gScreenTaken = 0;
LPTOP_LEVEL_EXCEPTION_FILTER gPreviousFilter = nullptr;
bool gFilterInstalled = false;

LONG WINAPI OnCrash(EXCEPTION_POINTERS* info) {
  if (gInputModeTaken) SetConsoleMode(gInputHandle, gSavedInputMode);
  if (gScreenTaken) {
    SetConsoleTextAttribute(gOutputHandle, gSavedAttributes);
    CONSOLE_CURSOR_INFO visible = gSavedCursor;
    visible.bVisible = TRUE;
    SetConsoleCursorInfo(gOutputHandle, &visible);
  }
  return gPreviousFilter != nullptr ? gPreviousFilter(info)
                                    : EXCEPTION_CONTINUE_SEARCH;
}

void InstallCrashFilter() {
  if (gFilterInstalled) return;
  gPreviousFilter = SetUnhandledExceptionFilter(OnCrash);
  gFilterInstalled = true;
}

void RemoveCrashFilter() {
  if (!gFilterInstalled) return;
  SetUnhandledExceptionFilter(gPreviousFilter);
  gFilterInstalled = false;
}

// ---- Keys ---------------------------------------------------------------

HANDLE StdHandle(DWORD which) {
  HANDLE h = GetStdHandle(which);
  return h == nullptr ? INVALID_HANDLE_VALUE : h;
}

bool IsConsole(HANDLE h) {
  DWORD mode;
  return h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

// The bytes of a standard input that is no console.  A pipe cannot be
// asked without blocking everywhere (Wine's pipes refuse PeekNamedPipe),
// so one thread reads it and the key calls look at what it has queued.
// The thread may outlive the console while it waits for a byte that never
// comes; the queue it fills lives as long as it does, and the process's
// end takes both.
struct InputBytes {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<uint8_t> bytes;
  bool ended = false;
};

std::shared_ptr<InputBytes> StartReading(HANDLE in) {
  auto queue = std::make_shared<InputBytes>();
  if (in == INVALID_HANDLE_VALUE) {
    queue->ended = true;
    return queue;
  }
  std::thread([queue, in] {
    for (;;) {
      uint8_t buffer[256];
      DWORD got = 0;
      const bool ok = ::ReadFile(in, buffer, sizeof buffer, &got, nullptr);
      std::lock_guard<std::mutex> lock(queue->mutex);
      if (!ok || got == 0) {
        queue->ended = true;
        queue->arrived.notify_all();
        return;
      }
      queue->bytes.insert(queue->bytes.end(), buffer, buffer + got);
      queue->arrived.notify_all();
    }
  }).detach();
  return queue;
}

}  // namespace

struct WindowsConsole::State {
  HANDLE in = StdHandle(STD_INPUT_HANDLE);
  HANDLE out = StdHandle(STD_OUTPUT_HANDLE);
  bool stdinConsole = IsConsole(in);
  bool stdoutConsole = IsConsole(out);
  bool restored = false;  // once given back, the console is not taken again
  // The window's size as StdoutIsConsole first saw it: a window smaller
  // than the screen gets the run's lines instead.
  bool sizeKnown = false;
  bool tooSmall = false;
  int smallCols = 0, smallRows = 0;

  // Keyboard.
  bool keyboardTaken = false;
  bool inputEnded = false;
  std::deque<int> keys;
  std::shared_ptr<InputBytes> input;  // standard input that is no console

  // Screen.
  bool screenTaken = false;
  bool screenReady = false;
  UINT savedOutputCp = 0, savedInputCp = 0;
  SHORT left = 0, top = 0;  // where screen cell (1, 1) lies in the buffer
  int rows = kScreenRows, cols = kScreenColumns;  // the part that fits
  int windowRows = kScreenRows;  // the rows the console window shows
  ScreenImage latest;
  bool drawn = false;
  bool deferred = false;
  Clock::time_point lastDraw{};

  void TakeKeyboard();
  bool TakeScreen();
  void Draw();
  void DrawDeferred(bool onlyWhenDue);
  bool PollConsole();
  bool TakeBytes(bool wait);
  bool PollInput();
};

void WindowsConsole::State::TakeKeyboard() {
  if (keyboardTaken || restored || !stdinConsole) return;
  DWORD mode;
  if (!GetConsoleMode(in, &mode)) return;
  gInputHandle = in;
  gSavedInputMode = mode;
  InterlockedExchange(&gInputModeTaken, 1);
  keyboardTaken = true;
  InstallCrashFilter();
  // Ctrl-C must arrive as key 3 and every key at once, unechoed.
  const DWORD raw =
      mode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT |
                                 ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT |
                                 ENABLE_WINDOW_INPUT |
                                 ENABLE_VIRTUAL_TERMINAL_INPUT);
  SetConsoleMode(in, raw);
}

bool WindowsConsole::State::TakeScreen() {
  if (screenTaken) return screenReady;
  screenTaken = true;
  TakeKeyboard();
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(out, &info)) return false;
  CONSOLE_CURSOR_INFO cursor;
  if (!GetConsoleCursorInfo(out, &cursor)) cursor = {25, TRUE};
  gOutputHandle = out;
  gSavedCursor = cursor;
  gSavedAttributes = info.wAttributes;
  // The wide API shows every glyph whatever the code pages say; they are
  // kept all the same, so the console is given back exactly as found.
  savedOutputCp = GetConsoleOutputCP();
  savedInputCp = GetConsoleCP();
  InterlockedExchange(&gScreenTaken, 1);
  InstallCrashFilter();

  left = info.srWindow.Left;
  top = info.srWindow.Top;
  windowRows = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (top + kScreenRows > info.dwSize.Y) {
    top = static_cast<SHORT>(info.dwSize.Y > kScreenRows
                                 ? info.dwSize.Y - kScreenRows
                                 : 0);
  }
  // A buffer smaller than the screen shows the part that fits.
  rows = info.dwSize.Y - top < kScreenRows ? info.dwSize.Y - top : kScreenRows;
  cols = info.dwSize.X - left < kScreenColumns ? info.dwSize.X - left
                                               : kScreenColumns;
  screenReady = rows > 0 && cols > 0;
  return screenReady;
}

void WindowsConsole::State::Draw() {
  deferred = false;
  lastDraw = Clock::now();
  CHAR_INFO cells[kScreenRows][kScreenColumns];
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) {
      const ScreenCell& cell = latest.cells[r][c];
      cells[r][c].Char.UnicodeChar = Cp437GlyphUnit(cell.ch);
      // The console's attribute bits are the PC's; its bit 7 is a bright
      // background rather than blinking, and blinking is not shown.
      cells[r][c].Attributes = static_cast<WORD>(cell.attr & 0x7F);
    }
  }
  SMALL_RECT region = {left, top, static_cast<SHORT>(left + cols - 1),
                       static_cast<SHORT>(top + rows - 1)};
  WriteConsoleOutputW(out, &cells[0][0], COORD{kScreenColumns, kScreenRows},
                      COORD{0, 0}, &region);
  CONSOLE_CURSOR_INFO cursor = gSavedCursor;
  const int cr = latest.cursorRow - 1, cc = latest.cursorColumn - 1;
  cursor.bVisible =
      latest.cursorVisible && cr >= 0 && cr < rows && cc >= 0 && cc < cols;
  if (cursor.bVisible) {
    SetConsoleCursorPosition(
        out, COORD{static_cast<SHORT>(left + cc), static_cast<SHORT>(top + cr)});
  }
  SetConsoleCursorInfo(out, &cursor);
  drawn = true;
}

void WindowsConsole::State::DrawDeferred(bool onlyWhenDue) {
  if (!screenReady || restored || !deferred) return;
  if (onlyWhenDue && Clock::now() - lastDraw < kRedrawInterval) return;
  Draw();
}

// Takes the console's waiting input events without blocking, until one key
// code is queued; false when none is.
bool WindowsConsole::State::PollConsole() {
  while (keys.empty()) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(in, &waiting) || waiting == 0) break;
    INPUT_RECORD records[16];
    DWORD got = 0;
    if (!ReadConsoleInputW(in, records, 16, &got) || got == 0) break;
    for (DWORD i = 0; i < got; ++i) {
      if (records[i].EventType == KEY_EVENT) {
        KeyCodesOfEvent(records[i].Event.KeyEvent, &keys);
      }
    }
  }
  return !keys.empty();
}

// Moves the bytes that standard input has delivered into the key queue
// (a line feed counts as Enter); with `wait`, waits a while for one.  False
// when none is there.
bool WindowsConsole::State::TakeBytes(bool wait) {
  const bool starting = !input;
  if (starting) input = StartReading(in);
  std::unique_lock<std::mutex> lock(input->mutex);
  if (starting) {
    // What a pipe or file already holds is there for the first poll, as
    // it is for a poll of the descriptor on POSIX.
    input->arrived.wait_for(lock, std::chrono::milliseconds(kFirstReadMs), [&] {
      return !input->bytes.empty() || input->ended;
    });
  }
  if (wait && input->bytes.empty() && !input->ended) {
    input->arrived.wait_for(lock, std::chrono::milliseconds(kInterruptCheckMs));
  }
  for (uint8_t b : input->bytes) keys.push_back(b == 10 ? 13 : b);
  input->bytes.clear();
  if (input->ended) inputEnded = true;
  return !keys.empty();
}

bool WindowsConsole::State::PollInput() {
  if (!keys.empty()) return true;
  if (stdinConsole) return PollConsole();
  return TakeBytes(false);
}

WindowsConsole::WindowsConsole() : state_(new State) {
  if (gInstances++ == 0) SetConsoleCtrlHandler(OnControlEvent, TRUE);
}

WindowsConsole::~WindowsConsole() {
  Restore();
  if (--gInstances == 0) SetConsoleCtrlHandler(OnControlEvent, FALSE);
}

bool WindowsConsole::StdoutIsConsole() {
  State& s = *state_;
  if (!s.sizeKnown) {
    s.sizeKnown = true;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (s.stdoutConsole && GetConsoleScreenBufferInfo(s.out, &info)) {
      s.smallCols = info.srWindow.Right - info.srWindow.Left + 1;
      s.smallRows = info.srWindow.Bottom - info.srWindow.Top + 1;
      s.tooSmall = s.smallCols < kScreenColumns || s.smallRows < kScreenRows;
    }
  }
  return s.stdoutConsole && !s.tooSmall;
}

bool WindowsConsole::TooSmall(int* columns, int* rows) {
  StdoutIsConsole();
  const State& s = *state_;
  if (!s.tooSmall) return false;
  *columns = s.smallCols;
  *rows = s.smallRows;
  return true;
}

void WindowsConsole::Present(const ScreenImage& image, bool force) {
  State& s = *state_;
  if (!s.stdoutConsole || s.restored) return;
  s.latest = image;
  if (!s.TakeScreen()) return;
  if (!force && s.drawn && Clock::now() - s.lastDraw < kRedrawInterval) {
    s.deferred = true;
    return;
  }
  s.Draw();
}

void WindowsConsole::Restore() {
  State& s = *state_;
  if (s.restored || !(s.keyboardTaken || s.screenTaken)) return;
  if (s.screenReady) {
    if (s.deferred) s.Draw();
    SetConsoleTextAttribute(s.out, gSavedAttributes);
    const int row = s.latest.cursorRow, column = s.latest.cursorColumn;
    if (s.windowRows == kScreenRows) {
      // A window of exactly the screen's rows has none below it: a line
      // break would scroll the header's top edge out of view.  The cursor
      // stays where the run left it (row 23, or 25 after a fatal error),
      // over the screen's own empty rows.
      if (row >= 1 && row <= s.rows && column >= 1 && column <= s.cols) {
        SetConsoleCursorPosition(
            s.out, COORD{static_cast<SHORT>(s.left + column - 1),
                         static_cast<SHORT>(s.top + row - 1)});
      }
    } else {
      // Below the screen, so that the prompt does not cover it: the line
      // break scrolls the buffer up by one row when no row is left under
      // it.
      SetConsoleCursorPosition(
          s.out, COORD{0, static_cast<SHORT>(s.top + s.rows - 1)});
      DWORD written;
      WriteConsoleW(s.out, L"\r\n", 2, &written, nullptr);
    }
    CONSOLE_CURSOR_INFO visible = gSavedCursor;
    visible.bVisible = TRUE;
    SetConsoleCursorInfo(s.out, &visible);
  }
  if (s.screenTaken) {
    if (s.savedOutputCp != 0) SetConsoleOutputCP(s.savedOutputCp);
    if (s.savedInputCp != 0) SetConsoleCP(s.savedInputCp);
    InterlockedExchange(&gScreenTaken, 0);
  }
  if (s.keyboardTaken) {
    SetConsoleMode(s.in, gSavedInputMode);
    InterlockedExchange(&gInputModeTaken, 0);
  }
  RemoveCrashFilter();
  s.restored = true;
}

bool WindowsConsole::InterruptArrived() {
  return InterlockedCompareExchange(&gInterruptArrived, 0, 0) != 0;
}

bool WindowsConsole::KeyWaiting() {
  State& s = *state_;
  s.TakeKeyboard();
  s.DrawDeferred(true);
  if (InterruptWaiting()) return true;
  return s.PollInput();
}

int WindowsConsole::ReadKey() {
  State& s = *state_;
  s.TakeKeyboard();
  s.DrawDeferred(false);
  for (;;) {
    if (TakeInterrupt()) return 3;
    if (!s.keys.empty()) {
      const int code = s.keys.front();
      s.keys.pop_front();
      return code;
    }
    if (s.stdinConsole) {
      const DWORD r = WaitForSingleObject(s.in, kInterruptCheckMs);
      if (r == WAIT_OBJECT_0) {
        s.PollConsole();
      } else if (r == WAIT_FAILED) {
        return kNoMoreKeys;  // the console has gone
      }
      continue;
    }
    if (s.inputEnded) return kNoMoreKeys;
    s.TakeBytes(true);
  }
}

}  // namespace queldran
