// A run state over a TestEnv with the screen drawn, and readers for what
// reached the log and the two windows.
#ifndef QUELDRAN_TESTS_REPORT_REPORT_FIXTURE_H_
#define QUELDRAN_TESTS_REPORT_REPORT_FIXTURE_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/screen.h"
#include "driver/fatal_end.h"
#include "driver/run_state.h"
#include "platform/test_env.h"
#include "text/run_end.h"
#include "support/temp_dir.h"

namespace queldran::testing {

class ReportTest : public ::testing::Test {
 protected:
  ReportTest() : env(dir.path()), rs(env) { DrawScreen(rs.Con()); }

  // Runs `f` as the top of a run would; the exit code of the RunEnd it
  // ended with, or -1 when it returned.
  template <typename F>
  int ExitOf(F f) {
    return ExitOf(rs, f);
  }
  template <typename F>
  int ExitOf(RunState& run, F f) {
    try {
      RunReported(run, f);
    } catch (const RunEnd& e) {
      end = e;
      return e.exitCode;
    }
    return -1;
  }

  // The lines of a CR LF text file (or text), without their line ends.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
      size_t at = text.find("\r\n", start);
      if (at == std::string::npos) {
        lines.push_back(text.substr(start) + "<no CR LF>");
        break;
      }
      lines.push_back(text.substr(start, at - start));
      start = at + 2;
    }
    return lines;
  }
  std::vector<std::string> LogLines(const std::string& name = "ERROR.LOG") {
    return Lines(dir.Read(name));
  }

  // One row of a window as the screen model holds it, trailing blanks cut.
  std::string WindowRow(const TextWindow& w, int row) const {
    return WindowRowOf(rs, w, row);
  }
  static std::string WindowRowOf(const RunState& run, const TextWindow& w,
                                 int row) {
    std::string s;
    for (int column = w.left; column <= w.right; ++column) {
      s += static_cast<char>(run.console.image.cells[w.top + row - 2][column - 1].ch);
    }
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  // The bottom row of the Errors / Status window: the newest message.
  std::string NewestStatus() const { return WindowRow(kStatusWindow, 3); }

  TempDir dir;
  TestEnv env;
  RunState rs;
  RunEnd end;
};

}  // namespace queldran::testing

#endif  // QUELDRAN_TESTS_REPORT_REPORT_FIXTURE_H_
