// The end of a run that a fatal error stopped: one report, the files
// closed, the console put back.
#include "driver/fatal_end.h"

#include "console/screen.h"
#include "driver/run_state.h"
#include "platform/dos_names.h"
#include "userlog/backups.h"

namespace queldran {

namespace {

// The run is ending: a file that will not close is not worth a second
// report, and the handle is gone either way.
void CloseQuietly(Env& env, FileHandle& file) {
  if (file == kNoFile) return;
  env.CloseFile(file);
  file = kNoFile;
}

void CloseFiles(RunState& rs) {
  CloseQuietly(rs.env, rs.dbfFile);
  CloseQuietly(rs.env, rs.userlogFile);
  CloseQuietly(rs.env, rs.configFile);
  CloseQuietly(rs.env, rs.errorLog);
  rs.LogOpen = false;
  // Last: until the log is closed, it is this run's.
  CloseQuietly(rs.env, rs.boardLock);
}

// The screen contents stay for the sysop to read; the console is left
// plain for the shell behind it.
void ResetConsole(RunState& rs) {
  SetWindow(rs.Con(), kWholeScreen);
  GotoXY(rs.Con(), 1, 25);
  CursorNormal(rs.Con());
  SetTextColour(rs.Con(), 7);
  FlushScreen(rs.Con());
}

void Report(RunState& rs, const FatalEnd& fatal) {
  rs.Aborting = false;
  const Pstr<240> message =
      ComposeFatalMessage(rs.settings.configLineNo, fatal.code, fatal.text);
  if (fatal.code == kErrAbort) {
    rs.Aborting = true;
    ReportFatal(rs.Log(), message, fatal.detail);
    return;
  }
  Pstr<240> shown = "<< ERROR >> ";
  shown += message;
  // Only a failure to find or reach a file can come from a drive that
  // names no folder; the run's own checks (layout, counts, names,
  // configuration lines) cannot.
  const uint8_t code = fatal.code;
  const bool fileFailure = code == kErrMissingFile || code == kErrCopy ||
                           code == kErrProgram || code == kErrIoText;
  ReportFatal(rs.Log(), shown, fatal.detail,
              fileFailure ? DriveHint(rs) : std::string());
}

}  // namespace

std::string DriveHint(RunState& rs) {
  const Pstr<40>* names[] = {&rs.settings.errorLogName, &rs.settings.tbbsPath,
                             &rs.settings.dbfName};
  for (const Pstr<40>* name : names) {
    const std::string_view text = name->View();
    if (!HasDriveLetter(text)) continue;
    const char letter = static_cast<char>(
        text[0] >= 'a' && text[0] <= 'z' ? text[0] - 'a' + 'A' : text[0]);
    if (!rs.env.UnmappedDrive(letter)) continue;
    std::string hint = "Drive ";
    hint += letter;
    hint += ": names no folder: set ";
    hint += DriveMap::VariableName(letter);
    hint += "=dir";
    return hint;
  }
  return {};
}

uint8_t EndFatally(RunState& rs, const FatalEnd& fatal) {
  FatalEnd current = fatal;
  for (;;) {
    try {
      Report(rs, current);
      break;
    } catch (const FatalEnd& abort) {
      // The sysop ended the run at the report's pause: the abort is
      // reported in its place (Aborting is on, so without a pause).
      current = abort;
    }
  }
  CloseFiles(rs);
  ResetConsole(rs);
  return current.exitCode;
}

void RunReported(RunState& rs, const std::function<void()>& steps) {
  uint8_t exitCode = kExitNormal;
  try {
    try {
      steps();
      return;
    } catch (const FatalEnd& fatal) {
      exitCode = EndFatally(rs, fatal);
    }
  } catch (const RunEnd&) {
    // An unchecked failure, in the steps or in the report: nothing is
    // closed, and its scratch files go at once.
    EraseScratchFiles(rs.env, rs.settings.tbbsPath, rs.scratchFilesStanding);
    throw;
  }
  // After the files are closed: a host may not erase a file still open.
  EraseScratchFiles(rs.env, rs.settings.tbbsPath, rs.scratchFilesStanding);
  throw RunEnd{exitCode, ""};
}

}  // namespace queldran
