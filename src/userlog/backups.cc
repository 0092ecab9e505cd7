// Before the record loop changes anything: the needed files must exist, the
// previous run's backups and the host's USERLOG.INX go, and the host files
// are saved.  The saved copies are forced onto the disk (file and
// directory) before anything changes USERLOG.BBS, so a crash or a power
// cut part way through the run always leaves a whole backup to go back to.
#include "userlog/backups.h"

#include <utility>
#include <vector>

#include "config/config_file.h"
#include "console/screen.h"
#include "platform/dos_names.h"
#include "platform/io_errors.h"
#include "report/fatal.h"
#include "text/run_end.h"
#include "text/text_helpers.h"
#include "userlog/userlog_file.h"

namespace queldran {

namespace {

// The pointer file that an overwrite run starts the board with.
constexpr uint8_t kFreshPointerFile[128] = {0, 0, 0, 0, 0, 0, 0, 0, 2, 2};

void SyncDirectory(Env& env, const Text& name, const char* failureName) {
  uint8_t err = env.SyncDirectoryOf(name.Str());
  if (err != kIoOk) FatalIoError(err, failureName, NamedBy::kTbbsPath);
}

// A fresh host file is made whole under a name of its own and only then
// moved over the old one in one step, so the host's name never stands
// empty and never holds a part of a file.  Both fresh files are whole
// before the first move, so a run that cannot make one of them leaves
// both host files as they were; a run that ends before the moves takes
// the part-made files away again.
struct FreshFile {
  const char* scratch;  // the name it is made under
  const char* host;     // the name it takes the place of
};
constexpr FreshFile kFreshPointers{"ULOGPTR.NEW", "USERLOG.PTR"};
constexpr FreshFile kFreshUsers{"ULOGBBS.NEW", "USERLOG.BBS"};

// The scratch file is made new under its name.  What stands there first
// goes: a file left by a run that was stopped, or a link that someone
// planted, which is unlinked itself and never written through.  What
// cannot be taken away (a directory) ends the run under the scratch
// name, before any host file has changed.
template <typename Make>
void MakeScratch(Env& env, std::string_view tbbsPath, const FreshFile& f,
                 Make make) {
  const Text scratch = HostFileName(tbbsPath, f.scratch);
  const uint8_t err = env.EraseFile(scratch.Str());
  if (err != kIoOk && err != kIoFileNotFound) {
    FatalIoError(err, f.scratch, NamedBy::kTbbsPath);
  }
  make(scratch);
}

void MoveInPlaceOf(const UserlogFile& users, std::string_view tbbsPath,
                   const FreshFile& f) {
  const Text scratch = HostFileName(tbbsPath, f.scratch);
  const Text host = HostFileName(tbbsPath, f.host);
  uint8_t err = users.env.ReplaceFile(scratch.Str(), host.Str());
  if (err != kIoOk) FatalIoError(err, f.host, NamedBy::kTbbsPath);
  users.changed = true;
  SyncDirectory(users.env, host, f.host);
}

void WriteFreshPointerFile(Env& env, const Text& name) {
  FileHandle file = kNoFile;
  uint8_t err = env.CreateNewFile(name.Str(), &file);
  if (err != kIoOk) {
    FatalIoError(err, kFreshPointers.scratch, NamedBy::kTbbsPath);
  }
  uint32_t put = 0;
  err = env.WriteFile(file, kFreshPointerFile, sizeof kFreshPointerFile, &put);
  if (err == kIoOk && put < sizeof kFreshPointerFile) err = kIoDiskFull;
  if (err == kIoOk) err = env.SyncFile(file);
  if (err != kIoOk) {
    env.CloseFile(file);  // let go; the write's error is the one to tell
    UncheckedIoFailure(err, "USERLOG.PTR write");
  }
  err = env.CloseFile(file);
  if (err != kIoOk) UncheckedIoFailure(err, "USERLOG.PTR close");
}

// The fresh user file: record 0 of the old one, which `record` holds.
void WriteFreshUserlog(const UserlogFile& users, const UserlogRecord& record,
                       const Text& name) {
  uint8_t err = users.env.CreateNewFile(name.Str(), &users.handle);
  if (err != kIoOk) {
    FatalIoError(err, kFreshUsers.scratch, NamedBy::kTbbsPath);
  }
  // The record goes into the scratch file, not the host's: however this
  // ends, the board has not changed yet.
  const bool changedBefore = users.changed;
  try {
    // The file is empty.
    WriteUserlogRecord(users, record, RecordUndo{0, nullptr});
  } catch (const RunEnd&) {
    users.changed = changedBefore;
    throw;
  }
  users.changed = changedBefore;
  SyncUserlog(users);
  CloseUserlog(users);
}

// A name the host takes from the working directory: no drive, no
// leading separator (an empty TBBS_PATH too).
bool RelativeName(std::string_view name) {
  return !HasDriveLetter(name) && (name.empty() || !IsDosSeparator(name[0]));
}

// A missing file's report says where it was looked for: a TBBS_PATH
// without its closing "\" shows as the name run together.  Where the
// host files were looked for from the working directory, a line names
// it: a run that cron starts is not where the sysop's shell is.
[[noreturn]] void MissingFile(Env& env, const char* key, const Text& value,
                              const Text& lookedFor, const Pstr<60>& text,
                              NamedBy namedBy) {
  Text where = key;
  where += "=";
  where += value;
  where += ": looked for \"";
  where += lookedFor;
  where += "\"";
  std::vector<Text> hints;
  if (namedBy == NamedBy::kTbbsPath && RelativeName(value.View())) {
    hints.push_back(WorkingDirectoryLine(env, "TBBS_PATH starts from"));
  }
  FatalErrorWithHints(kErrMissingFile, kExitMissingFile, text, where,
                      std::move(hints), namedBy);
}

}  // namespace

// The backups, the scratch files and the one-step replace all live beside
// the names in TBBS_PATH.  Through a link the host file lives elsewhere: a
// replace would put a regular file in the link's place and leave the
// board's file behind it as it was, while a write would go through to it,
// with its backups in another directory than the file.  Such a board is
// not one this run can keep whole, so it is refused before any file is
// written or copied.
void RefuseLinkedHostFiles(Env& env, std::string_view tbbsPath) {
  for (const char* bare : {"USERLOG.BBS", "USERLOG.PTR"}) {
    const Text name = HostFileName(tbbsPath, bare);
    bool link = false;
    // A name that cannot be asked about (a missing file, a drive that
    // names nothing) is for the checks that follow to report.
    if (env.IsLink(name.Str(), &link) != kIoOk || !link) continue;
    Pstr<60> text = bare;
    text += " is a symbolic link";
    Text detail = "\"";
    detail += name;
    detail += "\" is a link, and the run works only on the file itself: "
              "point TBBS_PATH at the folder that holds it";
    FatalError(kErrIoText, kExitFileOp, text, detail);
  }
}

void CheckHostFiles(Env& env, const RunSettings& settings) {
  RefuseLinkedHostFiles(env, settings.tbbsPath);
  const Text users = HostFileName(settings.tbbsPath, "USERLOG.BBS");
  if (!FileExists(env, users)) {
    MissingFile(env, "TBBS_PATH", settings.tbbsPath, users, "USERLOG.BBS",
                NamedBy::kTbbsPath);
  }
  const Text pointers = HostFileName(settings.tbbsPath, "USERLOG.PTR");
  if (!FileExists(env, pointers)) {
    MissingFile(env, "TBBS_PATH", settings.tbbsPath, pointers, "USERLOG.PTR",
                NamedBy::kTbbsPath);
  }
  if (!FileExists(env, settings.dbfName)) {
    MissingFile(env, "DBF_USERLOG", settings.dbfName, settings.dbfName,
                settings.dbfName, NamedBy::kDbfName);
  }
  // Without record 0 there is no sysop: an append would put the first user
  // in the sysop's place, and an overwrite has nothing to start from.  A
  // size that cannot be read is left to the steps that read the file.
  const int64_t size = FileSizeOf(env, users);
  if (size >= 0 && size < kUserlogRecordLength) {
    FatalError(kErrIoText, kExitFileOp,
               "USERLOG.BBS holds no sysop record (record 0)");
  }
  // A mode that refuses an oversized user file refuses it here, before
  // the backup: copying a file of gigabytes only to refuse it would fill
  // the disk and replace the previous run's backups for nothing.  (The
  // count itself stays with CountUsers, which says it on screen.)
  if (!settings.modeOverwrite &&
      size / kUserlogRecordLength > int64_t{kUserLimit}) {
    FatalError(kErrTooMany, kExitTooMany, "BBS");
  }
}

// The whole name is used, however long TBBS_PATH is: a name cut to a fixed
// length could name another file, and this routine erases.
void DeleteIfExists(Env& env, std::string_view name) {
  if (!FileExists(env, name)) return;
  uint8_t err = env.EraseFile(std::string(name));
  if (err != kIoOk) UncheckedIoFailure(err, "erase");
}

void BackupHostFiles(const Console& con, std::string_view tbbsPath) {
  WriteProgress(con, "backing up userlog files...");
  Env& env = con.env;
  DeleteIfExists(env, HostFileName(tbbsPath, "ULOGBBS.BAK"));
  DeleteIfExists(env, HostFileName(tbbsPath, "ULOGPTR.BAK"));
  DeleteIfExists(env, HostFileName(tbbsPath, "USERLOG.INX"));
  // Every mode copies, overwrite too: its host files stay in their places
  // until the table has passed its checks (StartFreshUserlog), so a run
  // that ends before never leaves the board without them.
  uint8_t why = kIoOk;
  if (FileCopy(env, HostFileName(tbbsPath, "USERLOG.BBS"),
               HostFileName(tbbsPath, "ULOGBBS.BAK"), &why) != kCopyOk) {
    FatalError(kErrCopy, kExitFileOp, "USERLOG.BBS",
               CauseOfFileError(env, HostFileName(tbbsPath, "USERLOG.BBS"),
                                why),
               NamedBy::kTbbsPath);
  }
  if (FileCopy(env, HostFileName(tbbsPath, "USERLOG.PTR"),
               HostFileName(tbbsPath, "ULOGPTR.BAK"), &why) != kCopyOk) {
    FatalError(kErrCopy, kExitFileOp, "USERLOG.PTR",
               CauseOfFileError(env, HostFileName(tbbsPath, "USERLOG.PTR"),
                                why),
               NamedBy::kTbbsPath);
  }
}

void StartFreshUserlog(const UserlogFile& users, std::string_view tbbsPath,
                       UserlogRecord& record, bool& scratchStanding) {
  Env& env = users.env;
  uint8_t err = env.OpenFile(HostFileName(tbbsPath, "ULOGBBS.BAK").Str(),
                             OpenMode::kReadWrite, &users.handle);
  if (err != kIoOk) FatalIoError(err, "ULOGBBS.BAK", NamedBy::kTbbsPath);
  ReadUserlogRecord(users, record);
  CloseUserlog(users);
  // A run that ends from here until both moves are made takes the scratch
  // files away (EraseScratchFiles, at the top of the run).
  scratchStanding = true;
  MakeScratch(env, tbbsPath, kFreshPointers,
              [&env](const Text& name) { WriteFreshPointerFile(env, name); });
  MakeScratch(env, tbbsPath, kFreshUsers, [&](const Text& name) {
    WriteFreshUserlog(users, record, name);
  });
  // The pointer file first, as the board has always had it: a run that
  // ends between the two leaves the old user file with fresh pointers,
  // never fresh users behind the old pointers.
  MoveInPlaceOf(users, tbbsPath, kFreshPointers);
  MoveInPlaceOf(users, tbbsPath, kFreshUsers);
  scratchStanding = false;
}

// Best effort: the run is ending, and a scratch file left behind is made
// anew by the next run.
void EraseScratchFiles(Env& env, std::string_view tbbsPath,
                       bool& scratchStanding) {
  if (!scratchStanding) return;
  scratchStanding = false;
  for (const FreshFile* f : {&kFreshPointers, &kFreshUsers}) {
    const Text scratch = HostFileName(tbbsPath, f->scratch);
    if (FileExists(env, scratch)) env.EraseFile(scratch.Str());
  }
}

}  // namespace queldran
