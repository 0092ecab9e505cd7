#include "capturing_env.h"

#include "platform/io_errors.h"

namespace queldran::tool {

namespace {
constexpr int kEnter = 13;
}  // namespace

uint8_t CapturingEnv::WriteStdout(const uint8_t* bytes, size_t n) {
  stdout_.append(reinterpret_cast<const char*>(bytes), n);
  return kIoOk;
}

void CapturingEnv::WriteStderrLine(const std::string& cp437) {
  stderr_.push_back(cp437);
}

void CapturingEnv::WriteStderrRaw(const std::string& text) {
  // The one raw text is the "Runtime error" line, which ends in its own
  // line feed.
  std::string line = text;
  if (!line.empty() && line.back() == '\n') line.pop_back();
  stderr_.push_back(line);
}

bool CapturingEnv::KeyWaiting() {
  return keys_ == Keys::kFromInner && Target().KeyWaiting();
}

int CapturingEnv::ReadKey() {
  return keys_ == Keys::kFromInner ? Target().ReadKey() : kEnter;
}

}  // namespace queldran::tool
