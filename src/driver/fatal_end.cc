// The end of a run that a fatal error stopped: one report, the files
// closed, the console put back.
#include "driver/fatal_end.h"

#include "console/screen.h"
#include "driver/run_state.h"
#include "platform/dos_names.h"
#include "text/text_helpers.h"
#include "userlog/userlog_file.h"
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

// The failing file's name came from a value that was cut to 40
// characters: the name the run used is not the one the sysop wrote.
// "DBF_USERLOG was cut to 40: " and 40 characters fill the Errors /
// Status box's 68 columns exactly, so the line never wraps there.
Text CutHint(const RunSettings& settings, NamedBy namedBy) {
  const struct {
    NamedBy by;
    const char* key;
    bool cut;
    const Pstr<40>& value;
  } values[] = {
      {NamedBy::kTbbsPath, "TBBS_PATH", settings.tbbsPathCut,
       settings.tbbsPath},
      {NamedBy::kDbfName, "DBF_USERLOG", settings.dbfNameCut,
       settings.dbfName},
      {NamedBy::kErrorLog, "ERROR_LOG", settings.errorLogCut,
       settings.errorLogName},
  };
  for (const auto& v : values) {
    if (v.by != namedBy || !v.cut) continue;
    Text t = v.key;
    t += " was cut to 40: \"";
    t += v.value;
    t += "\"";
    return t;
  }
  return Text();
}

void Report(const MessageLog& log, bool& aborting,
            const RunSettings& settings, const FatalEnd& fatal) {
  aborting = false;
  const Pstr<240> shown = ShownFatalMessage(settings.configLineNo, fatal);
  std::vector<Text> more = {fatal.detail};
  more.insert(more.end(), fatal.hints.begin(), fatal.hints.end());
  if (fatal.code == kErrAbort) {
    aborting = true;
    ReportFatal(log, shown, more);
    return;
  }
  // Only a failure to find or reach a file can come from a drive that
  // names no folder or from a name cut short; the run's own checks
  // (layout, counts, names, configuration lines) cannot.
  const uint8_t code = fatal.code;
  const bool fileFailure = code == kErrMissingFile || code == kErrCopy ||
                           code == kErrProgram || code == kErrIoText;
  if (fileFailure) {
    more.push_back(CutHint(settings, fatal.namedBy));
    more.push_back(Text(DriveHint(log.console.env, settings)));
  }
  ReportFatal(log, shown, more);
}

}  // namespace

void ResetConsole(const Console& con) {
  SetWindow(con, kWholeScreen);
  GotoXY(con, 1, 25);
  CursorNormal(con);
  SetTextColour(con, 7);
  FlushScreen(con);
}

std::string DriveHint(Env& env, const RunSettings& settings) {
  const Pstr<40>* names[] = {&settings.errorLogName, &settings.tbbsPath,
                             &settings.dbfName};
  for (const Pstr<40>* name : names) {
    const std::string_view text = name->View();
    if (!HasDriveLetter(text)) continue;
    const char letter = static_cast<char>(
        text[0] >= 'a' && text[0] <= 'z' ? text[0] - 'a' + 'A' : text[0]);
    if (!env.UnmappedDrive(letter)) continue;
    std::string hint = "Drive ";
    hint += letter;
    hint += ": names no folder: set ";
    hint += DriveMap::VariableName(letter);
    hint += "=dir";
    return hint;
  }
  return {};
}

FatalEnd ReportFatalEnd(const MessageLog& log, bool& aborting,
                        const RunSettings& settings, const FatalEnd& fatal) {
  FatalEnd current = fatal;
  for (;;) {
    try {
      Report(log, aborting, settings, current);
      return current;
    } catch (const FatalEnd& abort) {
      // The sysop ended the run at the report's pause: the abort is
      // reported in its place (aborting is on, so without a pause).
      current = abort;
    }
  }
}

Text WayBackLine(std::string_view tbbsPath) {
  Text way = "The files as they were before this run are in ";
  way += HostFileName(tbbsPath, "ULOGBBS.BAK");
  way += " and ";
  way += HostFileName(tbbsPath, "ULOGPTR.BAK");
  way += " (queldran-tool restore puts them back; see queldran-tool(1)).";
  return way;
}

uint8_t EndFatally(RunState& rs, const FatalEnd& fatal) {
  const FatalEnd reported =
      ReportFatalEnd(rs.Log(), rs.Aborting, rs.settings, fatal);
  // On the screen the way back stays below the report once the run has
  // ended; batch writes it last on standard error (RunQueldran), after
  // everything else.  After the report's pause, so it never pauses twice.
  if (rs.hostFilesChanged && rs.env.StdoutIsTerminal()) {
    WriteStatusNoPause(rs.Con(), WayBackLine(rs.settings.tbbsPath).View());
  }
  CloseFiles(rs);
  ResetConsole(rs.Con());
  return reported.exitCode;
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
