// Before the record loop changes anything: the needed files must exist, the
// previous run's backups and the host's USERLOG.INX go, and the host files
// are saved.  The saved copies are forced onto the disk (file and
// directory) before anything changes USERLOG.BBS, so a crash or a power
// cut part way through the run always leaves a whole backup to go back to.
#include "userlog/backups.h"

#include "console/screen.h"
#include "driver/run_state.h"
#include "platform/io_errors.h"
#include "report/fatal.h"
#include "report/run_end.h"
#include "text/text_helpers.h"
#include "userlog/userlog_file.h"

namespace queldran {

namespace {

// The pointer file that an overwrite run starts the board with.
constexpr uint8_t kFreshPointerFile[128] = {0, 0, 0, 0, 0, 0, 0, 0, 2, 2};

void SyncDirectory(RunState& rs, const Text& name, const char* failureName) {
  uint8_t err = rs.env.SyncDirectoryOf(name.Str());
  if (err != kIoOk) FatalIoError(rs, err, failureName);
}

void RenameOrFail(RunState& rs, const char* from, const char* to) {
  Text source = HostFileName(rs, from);
  Text target = HostFileName(rs, to);
  uint8_t err = rs.env.RenameFile(source.Str(), target.Str());
  if (err != kIoOk) FatalIoError(rs, err, to);
  SyncDirectory(rs, target, to);
}

void WriteFreshPointerFile(RunState& rs) {
  Text name = HostFileName(rs, "USERLOG.PTR");
  FileHandle file = kNoFile;
  uint8_t err = rs.env.CreateFile(name.Str(), &file);
  if (err != kIoOk) FatalIoError(rs, err, "USERLOG.PTR");
  uint32_t put = 0;
  err = rs.env.WriteFile(file, kFreshPointerFile, sizeof kFreshPointerFile,
                         &put);
  if (err == kIoOk && put < sizeof kFreshPointerFile) err = kIoDiskFull;
  if (err == kIoOk) err = rs.env.SyncFile(file);
  if (err != kIoOk) UncheckedIoFailure(err, "USERLOG.PTR write");
  err = rs.env.CloseFile(file);
  if (err != kIoOk) UncheckedIoFailure(err, "USERLOG.PTR close");
  SyncDirectory(rs, name, "USERLOG.PTR");
}

}  // namespace

void CheckHostFiles(RunState& rs) {
  if (!FileExists(rs.env, HostFileName(rs, "USERLOG.BBS"))) {
    FatalError(rs, kErrMissingFile, kExitMissingFile, "USERLOG.BBS");
  }
  if (!FileExists(rs.env, HostFileName(rs, "USERLOG.PTR"))) {
    FatalError(rs, kErrMissingFile, kExitMissingFile, "USERLOG.PTR");
  }
  if (!FileExists(rs.env, rs.settings.dbfName)) {
    FatalError(rs, kErrMissingFile, kExitMissingFile, rs.settings.dbfName);
  }
}

// The whole name is used, however long TBBS_PATH is: a name cut to a fixed
// length could name another file, and this routine erases.
void DeleteIfExists(RunState& rs, std::string_view name) {
  if (!FileExists(rs.env, name)) return;
  uint8_t err = rs.env.EraseFile(std::string(name));
  if (err != kIoOk) UncheckedIoFailure(err, "erase");
}

void BackupHostFiles(RunState& rs) {
  WriteProgress(rs, "backing up userlog files...");
  DeleteIfExists(rs, HostFileName(rs, "ULOGBBS.BAK"));
  DeleteIfExists(rs, HostFileName(rs, "ULOGPTR.BAK"));
  DeleteIfExists(rs, HostFileName(rs, "USERLOG.INX"));
  if (rs.settings.modeUpdate || rs.settings.modeAppend) {
    if (FileCopy(rs.env, HostFileName(rs, "USERLOG.BBS"),
                 HostFileName(rs, "ULOGBBS.BAK")) != kCopyOk) {
      FatalError(rs, kErrCopy, kExitFileOp, "USERLOG.BBS");
    }
    if (FileCopy(rs.env, HostFileName(rs, "USERLOG.PTR"),
                 HostFileName(rs, "ULOGPTR.BAK")) != kCopyOk) {
      FatalError(rs, kErrCopy, kExitFileOp, "USERLOG.PTR");
    }
    return;
  }
  RenameOrFail(rs, "USERLOG.BBS", "ULOGBBS.BAK");
  if (FileExists(rs.env, HostFileName(rs, "USERLOG.PTR"))) {
    RenameOrFail(rs, "USERLOG.PTR", "ULOGPTR.BAK");
  }
  WriteFreshPointerFile(rs);
}

void StartFreshUserlog(RunState& rs) {
  uint8_t err = rs.env.OpenFile(HostFileName(rs, "ULOGBBS.BAK").Str(),
                                OpenMode::kReadWrite, &rs.userlogFile);
  if (err != kIoOk) FatalIoError(rs, err, "ULOGBBS.BAK");
  ReadUserlogRecord(rs);
  CloseUserlog(rs);
  Text name = HostFileName(rs, "USERLOG.BBS");
  err = rs.env.CreateFile(name.Str(), &rs.userlogFile);
  if (err != kIoOk) FatalIoError(rs, err, "USERLOG.BBS");
  WriteUserlogRecord(rs, RecordUndo{0, nullptr});  // the file is empty
  SyncUserlog(rs);
  CloseUserlog(rs);
  SyncDirectory(rs, name, "USERLOG.BBS");
}

}  // namespace queldran
