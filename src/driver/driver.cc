// The run driver: the seventeen steps of a run in their fixed order, the
// record loop and its mode dispatch, and the end of the run.
#include "driver/driver.h"

#include <memory>
#include <string>

#include "build_version.h"
#include "config/config_file.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "convert/field_warnings.h"
#include "convert/import_record.h"
#include "dbf/dbf_file.h"
#include "driver/append_update.h"
#include "driver/fatal_end.h"
#include "driver/run_state.h"
#include "platform/io_errors.h"
#include "report/fatal.h"
#include "report/message_log.h"
#include "text/run_end.h"
#include "text/text_helpers.h"
#include "userlog/backups.h"
#include "userlog/board_lock.h"
#include "userlog/name_index.h"
#include "userlog/userlog_file.h"

namespace queldran {

void SetDefaults(RunState& rs) {
  rs.settings = RunSettings{};
  rs.counters = RunCounters{};
  rs.LogOpen = false;
  rs.Aborting = false;
  rs.console.progressColumn = 1;
  rs.console.progressRow = 1;
  rs.console.statusColumn = 1;
  rs.console.statusRow = 3;
  SetWindow(rs.Con(), kWholeScreen);
  GotoXY(rs.Con(), 1, 23);
  CursorHide(rs.Con());
  SetTextColour(rs.Con(), 15);
}

void DispatchRecord(RunState& rs) {
  const RunSettings& s = rs.settings;
  if (s.modeOverwrite) {
    AppendUser(rs);
  } else if (s.modeUpdate && s.modeAppend) {
    if (rs.importRecord.OLD_NAME.Empty() ||
        FindName(rs.nameIndex, rs.importRecord.OLD_NAME) == -1) {
      AppendUser(rs);
    } else {
      UpdateUser(rs);
    }
  } else if (s.modeAppend && !s.modeUpdate) {
    AppendUser(rs);
  } else if (s.modeUpdate && !s.modeAppend) {
    UpdateUser(rs);
  }
}

void OpenUserFile(RunState& rs) {
  const RunSettings& s = rs.settings;
  OpenUserlog(rs.UserFile(), HostFileName(s.tbbsPath, "USERLOG.BBS"),
              s.modeAppend || s.modeOverwrite ? UserlogTail::kWholeRecords
                                              : UserlogTail::kAny);
}

void IndexUserFile(RunState& rs) {
  BuildNameIndex(rs.Con(), rs.nameIndex, rs.UserFile(),
                 rs.settings.modeOverwrite ? 1 : rs.counters.bbsUserCount);
}

namespace {

void RecordLoop(RunState& rs) {
  const uint16_t d = rs.counters.dbfUserCount;
  for (uint16_t n = 1; n < d; ++n) {
    PollAbortKey(rs.Con());
    rs.counters.dbfRecordNo = n;
    ReadDbfRecord(rs.Dbf());
    LoggedWarnings warnings(rs.Log(), n);
    DecodeImportRecord(rs.dbfRecord, rs.importRecord, warnings);
    ShowProgressLine(rs.Con(), rs.counters.dbfRecordNo,
                     rs.importRecord.USER_NAME.View());
    DispatchRecord(rs);
  }
}

Text TotalsLine(const RunState& rs) {
  Text totals = "Totals: ";
  totals += IntToText(rs.counters.appendedCount);
  totals += " records APPENDED, ";
  totals += IntToText(rs.counters.updatedCount);
  totals += " records UPDATED.";
  return totals;
}

void EndOfRun(RunState& rs) {
  // What the loop wrote must be on the disk before the run reports success.
  SyncUserlog(rs.UserFile());
  WriteStatus(rs.Con(), "**** program finished normally ****");
  WriteStatus(rs.Con(), "");
  WriteLogLine(rs.Log(), "");
  WriteLogLine(rs.Log(), TotalsLine(rs));
  WriteLogLine(rs.Log(), "");
  Text finished = "**** program finished normally, at ";
  finished += TimeText(rs.env);
  finished += " ****";
  WriteLogLine(rs.Log(), finished);
  WriteLogLine(rs.Log(), Replicate(78, '='));
  CloseLog(rs.Log());
  CloseUserlog(rs.UserFile());
  CloseDbf(rs.Dbf());
  ReleaseBoard(rs.env, rs.boardLock);
  SetWindow(rs.Con(), kWholeScreen);
  GotoXY(rs.Con(), 1, 23);
  CursorNormal(rs.Con());
  FlushScreen(rs.Con());
}

}  // namespace

void RunSteps(RunState& rs) {
  SetDefaults(rs);
  DrawScreen(rs.Con());
  ReadConfigFile(rs.Config());
  LockBoard(rs.env, rs.settings.tbbsPath, rs.boardLock);
  OpenLog(rs.Log(), ModeLine(rs.settings));
  for (const Text& doubt : rs.settings.configDoubts) {
    StatusMessage(rs.Log(), kConfigDoubtLevel, doubt);
  }
  CheckHostFiles(rs.env, rs.settings);
  BackupHostFiles(rs.Con(), rs.settings.tbbsPath);
  CountUsers(rs.Dbf(), rs.Log(),
             HostFileName(rs.settings.tbbsPath, "USERLOG.BBS").View(),
             rs.settings.modeOverwrite, rs.counters.bbsUserCount);
  ValidateDbf(rs.Dbf(), rs.Log());
  if (rs.settings.modeOverwrite) {
    StartFreshUserlog(rs.UserFile(), rs.settings.tbbsPath, rs.userlogRecord,
                      rs.scratchFilesStanding);
  }
  OpenUserFile(rs);
  IndexUserFile(rs);
  SeekDbfRecord(rs.Dbf(), 1);
  PositionUserlog(rs.UserFile(), 1);
  WriteProgress(rs.Con(), "processing .dbf user #");
  RecordLoop(rs);
  EndOfRun(rs);
}

namespace {

constexpr char kUsage[] =
    "Usage: queldran\n"
    "\n"
    "Writes the user records of a dBase III table (USERLOG.DBF) into the\n"
    "TBBS user file USERLOG.BBS: update, append, update and append, or\n"
    "overwrite, as the configuration says.  It takes no arguments: it\n"
    "reads QUELDRAN.CFG in the current directory, backs up USERLOG.BBS and\n"
    "USERLOG.PTR to ULOGBBS.BAK and ULOGPTR.BAK, and logs to ERROR.LOG.\n"
    "\n"
    "Exit codes:\n"
    "  0  the run ended normally\n"
    "  1  a file the run needs is missing\n"
    "  2  the table does not have the expected layout\n"
    "  3  error in the configuration file (or an argument was given)\n"
    "  4  a backup copy or another file operation failed\n"
    "  5  more than 25000 records in USERLOG.BBS or in the table\n"
    "  6  the same user name twice in USERLOG.BBS\n"
    "  9  aborted with Esc or Ctrl-C\n"
    "  other  an I/O failure the run does not report itself: its I/O error "
    "number\n"
    "\n"
    "Options: --help, -h (this text), --version.\n"
    "More: man queldran\n";

uint8_t WriteOut(Env& env, const std::string& text) {
  const uint8_t err = env.WriteStdout(
      reinterpret_cast<const uint8_t*>(text.data()), text.size());
  return err == kIoOk ? kExitNormal : err;
}

}  // namespace

uint8_t AnswerArguments(Env& env, const std::vector<std::string>& args) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    return WriteOut(env, kUsage);
  }
  if (args.size() == 1 && args[0] == "--version") {
    return WriteOut(env, std::string(kProgramTitle) + "; this build: " +
                             QUELDRAN_BUILD_VERSION + "\n");
  }
  env.WriteStderrRaw(
      "queldran: no arguments are taken; it reads QUELDRAN.CFG in the "
      "current directory (queldran --help)\n");
  return kExitConfig;
}

uint8_t RunQueldran(Env& env) {
  // On a terminal too small for the screen the status window (or its
  // right edge) would lie off it, and a fatal error would go unseen: the
  // run shows its lines instead, and the first one says why.
  int columns = 0, rows = 0;
  if (env.TerminalTooSmall(&columns, &rows)) {
    env.WriteStderrLine("queldran: the terminal is " +
                        std::to_string(columns) + " x " +
                        std::to_string(rows) + "; the screen needs " +
                        std::to_string(kScreenColumns) + " x " +
                        std::to_string(kScreenRows) + ", so lines follow");
  }
  // The run state holds the name index and the record buffers: too large
  // for the stack.
  auto rs = std::make_unique<RunState>(env);
  uint8_t exitCode = kExitNormal;
  try {
    RunReported(*rs, [&rs] { RunSteps(*rs); });
  } catch (const RunEnd& end) {
    exitCode = end.exitCode;
    if (!end.runtimeError.empty()) {
      // An unchecked failure: no report and nothing closed, but the
      // terminal is given back before the one line is written below it.
      FlushScreen(rs->Con());
      env.RestoreTerminal();
      env.WriteStderrRaw(end.runtimeError + "\n");
    }
  }
  // An unchecked failure closed nothing; the lock goes all the same, as it
  // would with the process.
  ReleaseBoard(rs->env, rs->boardLock);
  env.RestoreTerminal();
  // In batch, standard error is what reaches the sysop (cron mails it):
  // it ends with what the run did, or with the way back.
  if (!env.StdoutIsTerminal()) {
    if (exitCode == kExitNormal) {
      env.WriteStderrLine(TotalsLine(*rs).Str());
    } else if (rs->hostFilesChanged) {
      env.WriteStderrLine(WayBackLine(rs->settings.tbbsPath).Str());
    }
  }
  return exitCode;
}

}  // namespace queldran
