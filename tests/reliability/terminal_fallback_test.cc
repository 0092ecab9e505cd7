// Standard output on a terminal that cannot place the cursor, or that is
// smaller than the screen: the screen cannot be drawn there (whole), so
// the run shows its lines on standard error as in batch instead of
// showing nothing at all or a screen cut at the terminal's edge.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "e2e/e2e_board.h"

namespace queldran::testing {
namespace {

struct PtyRun {
  int status = -1;
  std::string terminal;  // what reached the terminal
  std::string errors;    // standard error
};

// Runs queldran in `board` with standard output on a fresh pseudo
// terminal of `columns` x `rows` and TERM set to `term`.
PtyRun RunOnTerminal(const TempDir& board, const std::string& term,
                     int columns = 80, int rows = 25) {
  PtyRun r;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    ADD_FAILURE() << "no pseudo terminal";
    return r;
  }
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master, TIOCSWINSZ, &size);
  const std::string slave = ptsname(master);
  const std::string errors = board.File(".stderr");
  const std::string termSetting = "TERM=" + term;
  char* const environment[] = {const_cast<char*>(termSetting.c_str()), nullptr};
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int out = open(slave.c_str(), O_RDWR);
    const int in = open("/dev/null", O_RDONLY);
    const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || in < 0 || err < 0 || chdir(board.path().c_str()) != 0) {
      _exit(127);
    }
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    execle(QUELDRAN_BINARY, QUELDRAN_BINARY, static_cast<char*>(nullptr),
           environment);
    _exit(127);
  }
  // The terminal is read until the child lets go of it, so that a full
  // terminal never stops the run.
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) {
      r.terminal.append(buffer, static_cast<size_t>(n));
    } else if (!(n < 0 && errno == EINTR)) {
      break;
    }
  }
  waitpid(pid, &r.status, 0);
  close(master);
  r.errors = board.Read(".stderr");
  return r;
}

void WriteBoard(const TempDir& board) {
  board.Write("QUELDRAN.CFG", "MODE=UPDATE\r\n");
  board.Write("USERLOG.BBS", HostRecord("SYSOP", 1) + HostRecord("A", 2));
  board.Write("USERLOG.PTR", "ptr");
  WriteDbfFile(board.File("USERLOG.DBF"),
               {TableRecord("", ""), TableRecord("A", "B")});
}

TEST(TerminalFallbackTest, ATerminalSmallerThanTheScreenGetsLinesAfterWhy) {
  struct Case {
    int columns, rows;
    const char* first;  // the first line on standard error; "" for a screen
  };
  const Case cases[] = {
      {80, 20,
       "queldran: the terminal is 80 x 20; the screen needs 80 x 25, so "
       "lines follow\n"},
      {79, 25,
       "queldran: the terminal is 79 x 25; the screen needs 80 x 25, so "
       "lines follow\n"},
      {40, 100,
       "queldran: the terminal is 40 x 100; the screen needs 80 x 25, so "
       "lines follow\n"},
      {80, 25, ""},
      {132, 50, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
    TempDir board;
    WriteBoard(board);
    const PtyRun r = RunOnTerminal(board, "xterm", c.columns, c.rows);
    ASSERT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0)
        << r.errors;
    const std::string first = c.first;
    if (first.empty()) {
      EXPECT_EQ(r.errors, "");
      EXPECT_NE(r.terminal.find("QUELDRAN,"), std::string::npos);
      continue;
    }
    // The reason first, then the batch run's lines and its endings.
    EXPECT_EQ(r.errors.substr(0, first.size()), first) << r.errors;
    EXPECT_EQ(r.errors.find("queldran: the terminal", 1), std::string::npos)
        << r.errors;
    EXPECT_NE(r.errors.find("**** program finished normally ****\n"),
              std::string::npos)
        << r.errors;
    EXPECT_EQ(r.terminal.find("QUELDRAN,"), std::string::npos) << r.terminal;
  }
}

TEST(TerminalFallbackTest, ATerminalThatCannotPlaceTheCursorGetsLines) {
  struct Case {
    const char* term;
    bool lines;  // the run's lines on standard error instead of a screen
  };
  const Case cases[] = {
      {"dumb", true},
      {"xterm", false},
      {"no-such-terminal", false},  // drawn as on an "ansi" terminal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    TempDir board;
    board.Write("QUELDRAN.CFG", "MODE=UPDATE\r\n");
    board.Write("USERLOG.BBS", HostRecord("SYSOP", 1) + HostRecord("A", 2));
    board.Write("USERLOG.PTR", "ptr");
    WriteDbfFile(board.File("USERLOG.DBF"),
                 {TableRecord("", ""), TableRecord("A", "B")});
    const PtyRun r = RunOnTerminal(board, c.term);
    ASSERT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0)
        << r.errors;
    const bool lines =
        r.errors.find("**** program finished normally ****\n") !=
        std::string::npos;
    EXPECT_EQ(lines, c.lines) << r.errors;
    EXPECT_EQ(r.terminal.find("QUELDRAN,") != std::string::npos, !c.lines);
  }
}

}  // namespace
}  // namespace queldran::testing
