#include "board_settings.h"

#include <memory>

#include "capturing_env.h"
#include "driver/driver.h"
#include "driver/fatal_end.h"
#include "driver/run_state.h"
#include "platform/cp437.h"
#include "platform/io_errors.h"
#include "report/run_end.h"
#include "tool_files.h"
#include "userlog/board_lock.h"

namespace queldran::tool {

BoardSettings ReadBoardSettings(Env& board) {
  CapturingEnv quiet(board, CapturingEnv::Keys::kEnterAlways);
  auto rs = std::make_unique<RunState>(quiet);
  SetDefaults(*rs);
  BoardSettings result;
  try {
    RunReported(*rs, [&rs] { ReadConfigFile(rs->Config()); });
  } catch (const RunEnd& end) {
    result.shown = quiet.StderrLines();
    result.exitCode = end.exitCode;
    // The refusal is the last thing the reader said; a debug echo may
    // stand before it.
    for (const std::string& line : quiet.StderrLines()) {
      if (!line.empty()) result.refusal = Cp437ToUtf8(line);
    }
    if (result.refusal.empty()) {
      result.refusal = "the configuration ends the run with exit code " +
                       std::to_string(end.exitCode);
    }
  }
  result.settings = rs->settings;
  return result;
}

std::string HostFile(const RunSettings& settings, const std::string& bare) {
  return settings.tbbsPath.Str() + bare;
}

BoardLock::~BoardLock() {
  if (handle_ != kNoFile) board_.CloseFile(handle_);
}

bool BoardLock::Take(Io& io, const RunSettings& settings) {
  const std::string name = HostFile(settings, kBoardLockName);
  uint32_t holder = 0;
  const uint8_t err = board_.LockFile(name, &handle_, &holder);
  if (err == kIoOk || err == kIoPathNotFound || err == kIoInvalidDrive) {
    return true;
  }
  if (err == kIoLockViolation) {
    std::string who = "another run holds " + name;
    if (holder != 0) who += " (process " + std::to_string(holder) + ")";
    Fail(io, "the board is in use: " + who + "; nothing was changed");
    return false;
  }
  Fail(io, "cannot lock the board: " + FileError(name, err) +
               " (nothing was changed)");
  return false;
}

}  // namespace queldran::tool
