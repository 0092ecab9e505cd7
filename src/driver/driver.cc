// The run driver: the sixteen steps of a run in their fixed order, the
// record loop and its mode dispatch, and the end of the run.
#include "driver/driver.h"

#include <memory>

#include "config/config_file.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "convert/import_record.h"
#include "dbf/dbf_file.h"
#include "driver/run_state.h"
#include "report/fatal.h"
#include "report/message_log.h"
#include "report/run_end.h"
#include "text/text_helpers.h"
#include "userlog/append_update.h"
#include "userlog/backups.h"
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
  SetWindow(rs, kWholeScreen);
  GotoXY(rs, 1, 23);
  CursorHide(rs);
  SetTextColour(rs, 15);
}

void DispatchRecord(RunState& rs) {
  const RunSettings& s = rs.settings;
  if (s.modeOverwrite) {
    AppendUser(rs);
  } else if (s.modeUpdate && s.modeAppend) {
    if (rs.importRecord.OLD_NAME.Empty() ||
        FindName(rs, rs.importRecord.OLD_NAME) == -1) {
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

namespace {

void RecordLoop(RunState& rs) {
  const uint16_t d = rs.counters.dbfUserCount;
  for (uint16_t n = 1; n < d; ++n) {
    PollAbortKey(rs);
    rs.counters.dbfRecordNo = n;
    ReadDbfRecord(rs);
    DecodeImportRecord(rs);
    ShowProgressLine(rs);
    DispatchRecord(rs);
  }
}

void EndOfRun(RunState& rs) {
  // What the loop wrote must be on the disk before the run reports success.
  SyncUserlog(rs);
  WriteStatus(rs, "**** program finished normally ****");
  WriteStatus(rs, "");
  WriteLogLine(rs, "");
  Text totals = "Totals: ";
  totals += IntToText(rs.counters.appendedCount);
  totals += " records APPENDED, ";
  totals += IntToText(rs.counters.updatedCount);
  totals += " records UPDATED.";
  WriteLogLine(rs, totals);
  WriteLogLine(rs, "");
  Text finished = "**** program finished normally, at ";
  finished += TimeText(rs.env);
  finished += " ****";
  WriteLogLine(rs, finished);
  WriteLogLine(rs, Replicate(78, '='));
  CloseLog(rs);
  CloseUserlog(rs);
  CloseDbf(rs);
  SetWindow(rs, kWholeScreen);
  GotoXY(rs, 1, 23);
  CursorNormal(rs);
  FlushScreen(rs);
}

}  // namespace

void RunSteps(RunState& rs) {
  SetDefaults(rs);
  DrawScreen(rs);
  ReadConfigFile(rs);
  OpenLog(rs);
  CheckHostFiles(rs);
  BackupHostFiles(rs);
  CountUsers(rs);
  ValidateDbf(rs);
  if (rs.settings.modeOverwrite) StartFreshUserlog(rs);
  OpenUserlog(rs);
  BuildNameIndex(rs);
  SeekDbfRecord(rs, 1);
  PositionUserlog(rs, 1);
  WriteProgress(rs, "processing .dbf user #");
  RecordLoop(rs);
  EndOfRun(rs);
}

uint8_t RunQueldran(Env& env) {
  // The run state holds the name index and the record buffers: too large
  // for the stack.
  auto rs = std::make_unique<RunState>(env);
  uint8_t exitCode = kExitNormal;
  try {
    RunSteps(*rs);
  } catch (const RunEnd& end) {
    exitCode = end.exitCode;
    if (!end.runtimeError.empty()) {
      // An unchecked failure: no report and nothing closed, but the
      // terminal is given back before the one line is written below it.
      FlushScreen(*rs);
      env.RestoreTerminal();
      env.WriteStderrRaw(end.runtimeError + "\n");
    }
  }
  env.RestoreTerminal();
  return exitCode;
}

}  // namespace queldran
