// An Env for running the importer's own code inside the tool: the files,
// the clock and the terminal are those of the Env it wraps, but the
// importer always sees a batch run (no screen is drawn, whatever standard
// output is) and what it would say on standard error or standard output
// is kept for the tool to print.
#ifndef QUELDRAN_TOOLS_QUELDRAN_TOOL_CAPTURING_ENV_H_
#define QUELDRAN_TOOLS_QUELDRAN_TOOL_CAPTURING_ENV_H_

#include <string>
#include <vector>

#include "platform/env.h"

namespace queldran::tool {

class CapturingEnv : public EnvWrapper {
 public:
  enum class Keys {
    kFromInner,     // the keyboard of the wrapped Env (Esc still stops)
    kEnterAlways,   // no key waiting; every wait is answered with Enter
  };
  CapturingEnv(Env& inner, Keys keys) : EnvWrapper(inner), keys_(keys) {}

  // Lines given to WriteStderrLine (code page 437) and raw texts, in order.
  const std::vector<std::string>& StderrLines() const { return stderr_; }
  // Bytes the run wrote to standard output (the log when ERROR_LOG is
  // empty).
  const std::string& Stdout() const { return stdout_; }

  bool StdoutIsTerminal() override { return false; }
  bool TerminalTooSmall(int*, int*) override { return false; }
  uint8_t WriteStdout(const uint8_t* bytes, size_t n) override;
  void WriteStderrLine(const std::string& cp437) override;
  void WriteStderrRaw(const std::string& text) override;
  void PresentScreen(const ScreenImage&, bool) override {}
  bool KeyWaiting() override;
  int ReadKey() override;

 private:
  Keys keys_;
  std::vector<std::string> stderr_;
  std::string stdout_;
};

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_CAPTURING_ENV_H_
