// The one shared run state: created at start, passed to the run's
// procedures, alive until the process ends.
#ifndef QUELDRAN_DRIVER_RUN_STATE_H_
#define QUELDRAN_DRIVER_RUN_STATE_H_

#include <cstdint>
#include <string>

#include "config/config_file.h"
#include "console/screen.h"
#include "convert/records.h"
#include "dbf/dbf_file.h"
#include "platform/env.h"
#include "report/message_log.h"
#include "userlog/name_index.h"
#include "userlog/userlog_file.h"

namespace queldran {

// All unsigned 16-bit: they wrap as the original's did.
struct RunCounters {
  uint16_t dbfRecordNo = 0;
  uint16_t appendedCount = 0;
  uint16_t updatedCount = 0;
  uint16_t bbsUserCount = 0;
  uint16_t dbfUserCount = 0;
};

struct RunState {
  explicit RunState(Env& e) : env(e) {}
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  // The parts the subsystems' calls take.
  Console Con() { return Console{env, console, settings.debug, Aborting}; }
  MessageLog Log() {
    return MessageLog{Con(),
                      errorLog,
                      LogOpen,
                      logToStdout,
                      settings.errorLogName,
                      settings.logLevel,
                      &logHeld};
  }
  UserlogFile UserFile() {
    return UserlogFile{env, userlogFile, hostFilesChanged, userlogEnd};
  }
  ConfigReader Config() { return ConfigReader{Con(), settings, configFile}; }
  DbfReader Dbf() {
    return DbfReader{env,       dbfFile,      settings.dbfName,
                     dbfRecord, dbfReadAhead, counters.dbfUserCount};
  }

  Env& env;
  RunSettings settings;
  RunCounters counters;
  DbfRecord dbfRecord{};
  DbfReadAhead dbfReadAhead;
  ImportRecord importRecord;
  UserlogRecord userlogRecord{};
  NameIndex nameIndex;
  ConsoleState console;

  // The open files; kNoFile when closed.
  FileHandle dbfFile = kNoFile;
  FileHandle userlogFile = kNoFile;
  uint64_t userlogEnd = kUserlogEndUnknown;  // kept by the user file's calls
  FileHandle configFile = kNoFile;
  FileHandle errorLog = kNoFile;
  bool logToStdout = false;  // ERROR_LOG is empty
  std::string logHeld;       // a record's log lines, waiting for its write
  // The board's lock (QUELDRAN.LCK), held from before the log is opened
  // until every other file is closed.
  FileHandle boardLock = kNoFile;

  bool LogOpen = false;
  bool Aborting = false;
  // USERLOG.BBS or USERLOG.PTR has been written to (or replaced): from
  // here on a run that fails leaves the board other than it found it.
  bool hostFilesChanged = false;
  // An overwrite's scratch files (ULOGPTR.NEW, ULOGBBS.NEW) may stand: a
  // run that ends now takes them away.
  bool scratchFilesStanding = false;
};

}  // namespace queldran

#endif  // QUELDRAN_DRIVER_RUN_STATE_H_
