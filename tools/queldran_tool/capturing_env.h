// An Env for running the importer's own code inside the tool: the files
// are those of the Env it wraps, but the importer always sees a batch run
// (no screen is drawn, whatever standard output is) and what it would say
// on standard error or standard output is kept for the tool to print.
#ifndef QUELDRAN_TOOLS_QUELDRAN_TOOL_CAPTURING_ENV_H_
#define QUELDRAN_TOOLS_QUELDRAN_TOOL_CAPTURING_ENV_H_

#include <string>
#include <vector>

#include "platform/env.h"

namespace queldran::tool {

class CapturingEnv : public Env {
 public:
  enum class Keys {
    kFromInner,     // the keyboard of the wrapped Env (Esc still stops)
    kEnterAlways,   // no key waiting; every wait is answered with Enter
  };
  CapturingEnv(Env& inner, Keys keys) : inner_(inner), keys_(keys) {}

  // Lines given to WriteStderrLine (code page 437) and raw texts, in order.
  const std::vector<std::string>& StderrLines() const { return stderr_; }
  // Bytes the run wrote to standard output (the log when ERROR_LOG is
  // empty).
  const std::string& Stdout() const { return stdout_; }

  uint8_t OpenFile(const std::string& name, OpenMode mode,
                   FileHandle* out) override {
    return inner_.OpenFile(name, mode, out);
  }
  uint8_t CreateFile(const std::string& name, FileHandle* out) override {
    return inner_.CreateFile(name, out);
  }
  uint8_t ReadFile(FileHandle file, uint8_t* buffer, uint32_t n,
                   uint32_t* got) override {
    return inner_.ReadFile(file, buffer, n, got);
  }
  uint8_t WriteFile(FileHandle file, const uint8_t* buffer, uint32_t n,
                    uint32_t* put) override {
    return inner_.WriteFile(file, buffer, n, put);
  }
  uint8_t SeekFile(FileHandle file, uint32_t offset) override {
    return inner_.SeekFile(file, offset);
  }
  uint8_t FileSize(FileHandle file, uint32_t* size) override {
    return inner_.FileSize(file, size);
  }
  uint8_t TruncateFile(FileHandle file, uint32_t size) override {
    return inner_.TruncateFile(file, size);
  }
  uint8_t SyncFile(FileHandle file) override { return inner_.SyncFile(file); }
  uint8_t CloseFile(FileHandle file) override {
    return inner_.CloseFile(file);
  }
  uint8_t RenameFile(const std::string& from, const std::string& to) override {
    return inner_.RenameFile(from, to);
  }
  uint8_t ReplaceFile(const std::string& from, const std::string& to) override {
    return inner_.ReplaceFile(from, to);
  }
  uint8_t EraseFile(const std::string& name) override {
    return inner_.EraseFile(name);
  }
  uint8_t SyncDirectoryOf(const std::string& name) override {
    return inner_.SyncDirectoryOf(name);
  }
  bool FindFirst(const std::string& pattern) override {
    return inner_.FindFirst(pattern);
  }
  bool UnmappedDrive(char letter) override {
    return inner_.UnmappedDrive(letter);
  }
  ClockReading Now() override { return inner_.Now(); }

  bool StdoutIsTerminal() override { return false; }
  uint8_t WriteStdout(const uint8_t* bytes, size_t n) override;
  void WriteStderrLine(const std::string& cp437) override;
  void WriteStderrRaw(const std::string& text) override;
  void PresentScreen(const ScreenImage&, bool) override {}
  void RestoreTerminal() override { inner_.RestoreTerminal(); }
  bool KeyWaiting() override;
  int ReadKey() override;

 private:
  Env& inner_;
  Keys keys_;
  std::vector<std::string> stderr_;
  std::string stdout_;
};

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_CAPTURING_ENV_H_
