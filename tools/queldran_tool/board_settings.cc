#include "board_settings.h"

#include <optional>

#include "capturing_env.h"
#include "console/screen.h"
#include "driver/fatal_end.h"
#include "platform/cp437.h"
#include "platform/io_errors.h"
#include "report/fatal.h"
#include "report/message_log.h"
#include "text/run_end.h"
#include "tool_files.h"
#include "userlog/board_lock.h"

namespace queldran::tool {

BoardSettings ReadBoardSettings(Env& board) {
  CapturingEnv quiet(board, CapturingEnv::Keys::kEnterAlways);
  BoardSettings result;
  // What the reader and the report of its refusal work on, as a run has
  // them at its start: the log is not open yet, so the report goes to the
  // screen alone.
  RunSettings& settings = result.settings;
  ConsoleState screen;
  bool aborting = false;
  FileHandle configFile = kNoFile;
  FileHandle logFile = kNoFile;
  bool logOpen = false;
  bool logToStdout = false;
  const Console console{quiet, screen, settings.debug, aborting};
  const MessageLog log{console, logFile, logOpen, logToStdout,
                       settings.errorLogName, settings.logLevel, nullptr};
  try {
    const std::optional<FatalEnd> refusal =
        RefusalOfConfigFile(ConfigReader{console, settings, configFile});
    if (refusal.has_value()) {
      // Shown as queldran shows it, for the callers that repeat it.
      const FatalEnd reported =
          ReportFatalEnd(log, aborting, settings, *refusal);
      if (configFile != kNoFile) quiet.CloseFile(configFile);
      ResetConsole(console);
      result.exitCode = reported.exitCode;
      result.refusal = Cp437ToUtf8(
          ShownFatalMessage(settings.configLineNo, reported).Str());
      result.shown = quiet.StderrLines();
    }
  } catch (const RunEnd& end) {
    // An unchecked failure: queldran ends with no message of its own.
    if (configFile != kNoFile) quiet.CloseFile(configFile);
    result.exitCode = end.exitCode;
    result.refusal = "the configuration ends the run with exit code " +
                     std::to_string(end.exitCode);
    result.shown = quiet.StderrLines();
  }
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
