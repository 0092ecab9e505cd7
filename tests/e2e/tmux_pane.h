// A tmux pane that runs the built program as the operator's terminal would,
// read back as text.  Shared by the end-to-end tests that look at the
// screen, so that they all drive and read tmux the same way.
#ifndef QUELDRAN_TESTS_E2E_TMUX_PANE_H_
#define QUELDRAN_TESTS_E2E_TMUX_PANE_H_

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace queldran::testing {

class TmuxPane {
 public:
  // The server is the test's own, its socket in the test's directory, so
  // that tests neither see the operator's sessions nor each other's.
  // `target` is the session whose pane is read.
  explicit TmuxPane(const TempDir& dir, std::string target = "run")
      : dir_(dir), socket_(dir.File("tmux.sock")), target_(std::move(target)) {}
  // Kills the server, and the program in it, whatever the test's outcome;
  // a test that never used tmux (or where it is missing) started none.
  ~TmuxPane() {
    if (started_) Tmux("kill-server");
  }
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  static bool Available() {
    return RunIn("/", "command -v tmux >/dev/null 2>&1") == 0;
  }

  // UTF-8 forced, and no configuration file, so that the operator's own
  // settings cannot change what the pane shows.
  int Tmux(const std::string& args, std::string* out = nullptr) {
    started_ = true;
    return RunIn(dir_.path(),
                 "tmux -u -S '" + socket_ + "' -f /dev/null " + args, out);
  }

  // Runs the built program in a fresh pane of 80 columns by `rows`.  The
  // shell around it records the terminal modes before and after and the
  // exit code (stty.before, stty.after, exit.txt, then the file "ended"),
  // and keeps the pane open so that it can be read.  With `waitForGo` the
  // program starts only once the test has made the file "go".
  int Launch(int rows, bool waitForGo = false, const std::string& args = "") {
    return LaunchSized(80, rows, waitForGo, args);
  }

  // As Launch, in a pane of `columns` by `rows`.  `shellBefore` runs in
  // the shell just before the program (a limit it is to run under).
  int LaunchSized(int columns, int rows, bool waitForGo = false,
                  const std::string& args = "",
                  const std::string& shellBefore = "") {
    dir_.Write("run.sh",
               std::string(waitForGo ? "while [ ! -e go ]; do sleep 0.05; done\n"
                                     : "") +
                   "stty -a > stty.before\n" + shellBefore +
                   "LANG=C.UTF-8 '" QUELDRAN_BINARY "'" +
                   (args.empty() ? "" : " " + args) + "\n"
                   "echo EXIT=$? > exit.txt\n"
                   "stty -a > stty.after\n"
                   ": > ended\n"
                   "exec sleep 600\n");
    return Tmux("new-session -d -s " + target_ + " -x " +
                std::to_string(columns) + " -y " + std::to_string(rows) +
                " -c '" + dir_.path() + "' 'sh ./run.sh'");
  }

  // The visible screen of the pane; with `colours`, its escape sequences
  // for the attributes as well.
  std::string Capture(bool colours = false) {
    std::string out;
    Tmux("capture-pane -p -t " + target_ + (colours ? " -e" : ""), &out);
    return out;
  }

  // The characters of a line, each as its UTF-8 bytes, so that a column
  // is a character and not a byte.
  static std::vector<std::string> Glyphs(const std::string& line) {
    std::vector<std::string> out;
    for (size_t i = 0; i < line.size();) {
      const unsigned char b = static_cast<unsigned char>(line[i]);
      const size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      out.push_back(line.substr(i, n));
      i += n;
    }
    return out;
  }

  // `length` characters of row `row` of a captured `screen` from column
  // `column`, both from 1.  Past the end of a row or of the screen there
  // are blanks, as the operator would see them.
  static std::string At(const std::string& screen, int column, int row,
                        int length = 1) {
    size_t start = 0;
    for (int r = 1; r < row && start != std::string::npos; ++r) {
      start = screen.find('\n', start);
      if (start != std::string::npos) ++start;
    }
    std::vector<std::string> glyphs;
    if (start != std::string::npos) {
      glyphs = Glyphs(screen.substr(start, screen.find('\n', start) - start));
    }
    std::string s;
    for (int c = column; c < column + length; ++c) {
      s += c - 1 < static_cast<int>(glyphs.size()) ? glyphs[c - 1] : " ";
    }
    return s;
  }

  // Everything the pane has shown, the lines scrolled off its top
  // included.
  std::string History() {
    std::string out;
    Tmux("capture-pane -p -S - -t " + target_, &out);
    return out;
  }

  // The pane's cursor as column and row, each from 1; {-1, -1} when tmux
  // cannot tell.
  std::pair<int, int> Cursor() {
    std::string out;
    Tmux("display-message -p -t " + target_ + " '#{cursor_x} #{cursor_y}'",
         &out);
    int x = -1, y = -1;
    if (std::sscanf(out.c_str(), "%d %d", &x, &y) != 2) return {-1, -1};
    return {x + 1, y + 1};
  }

  // The pane's title as tmux prints it, line break included: what a
  // program's title escape would change.
  std::string Title() {
    std::string out;
    Tmux("display-message -p -t " + target_ + " '#{pane_title}'", &out);
    return out;
  }

 private:
  const TempDir& dir_;
  std::string socket_;
  std::string target_;
  bool started_ = false;
};

// Polls `done` until it holds or `limit` has passed: the program in the
// pane runs on its own, and a slow machine must not fail a test.
inline bool WaitFor(const std::function<bool()>& done,
                    std::chrono::seconds limit = std::chrono::seconds(15)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace queldran::testing

#endif  // QUELDRAN_TESTS_E2E_TMUX_PANE_H_
