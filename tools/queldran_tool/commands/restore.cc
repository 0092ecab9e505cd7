// restore: the board as it was before queldran's last run, from the
// backups that run made, or nothing at all.  It holds the board's lock, as
// queldran does, from before it reads a file of the board until it ends:
// it never puts back backups that a run is still making, nor undoes a run
// under its feet.
//
// The backups are refused when they are missing or not whole files, and
// (unless --force) when nothing says they still stand for the board:
// when the log does not show the last run's end, when a backup is older
// than the last run (it is some earlier run's), or when a host file was
// changed after the last run ended (the host has been running since, and
// putting the backup back would lose what it wrote).  Times are the log's
// clock readings to the second, against each file's modification time.
//
// Each file that differs from its backup is replaced whole: the backup's
// bytes are written under a scratch name beside it and forced onto the
// disk, and so is a copy of the file it replaces (the .before-restore
// file), before the first one is moved over its host file.  When the
// second move fails, the first host file is moved back from its copy, so
// the board is either the backups or what it was.  A file that already
// holds its backup's bytes is left alone, so a restore that was stopped
// between the two moves is finished by running it again.
//
// A user file that a power cut left with records of zero bytes, or cut off
// part way through a record (userlog/userlog_damage.h), is named as
// damaged: the current one in what restore says, whatever it decides,
// since the backups are then where the board is; a backup that is itself
// damaged is put back only with --force, and then said so.
#include <optional>
#include <ostream>
#include <vector>

#include "board_settings.h"
#include "commands.h"
#include "convert/records.h"
#include "tables/dbf_table.h"
#include "platform/cp437.h"
#include "platform/io_errors.h"
#include "run_log.h"
#include "text/text_helpers.h"
#include "tool_files.h"
#include "user_files.h"
#include "userlog/userlog_damage.h"

namespace queldran::tool {

namespace {

constexpr char kHelp[] =
    "Run where queldran runs, after a run that went wrong: puts the\n"
    "backups that run made, ULOGBBS.BAK and ULOGPTR.BAK (under TBBS_PATH\n"
    "from QUELDRAN.CFG), back as USERLOG.BBS and USERLOG.PTR.  Each file is\n"
    "written whole under another name, forced onto the disk and moved over\n"
    "the old one, or the board is left as it was; the files it replaces\n"
    "are kept as USERLOG.BBS.before-restore and USERLOG.PTR.before-restore.\n"
    "A file that already holds its backup is left alone.  It refuses, and\n"
    "changes nothing, when a backup is missing or not a whole file, and,\n"
    "unless --force is given, when the log does not show how the last run\n"
    "ended, when a backup is older than the last run, or when a host file\n"
    "was changed after the last run ended (the host has been running\n"
    "since).  One line per file says what was put back.\n";

struct RestoreOptions {
  bool force = false;  // put the backups back despite the doubts
};

// A pointer file is whole in blocks of this size: the one layout of it
// that queldran knows is the 128-byte file of an overwrite run.
constexpr size_t kPointerBlock = 128;
constexpr const char kCopyFailed[] = "A problem occurred when copying";
// A second's grace either way: a file's time comes from the file system's
// clock, which may stand a few milliseconds off the one the log was
// written by, across a second's border.  A host that wrote within a second
// of the run's end is not told from the run itself.
constexpr int64_t kGrace = 1;

struct HostPair {
  const char* host = "";     // bare names
  const char* backup = "";
  const char* scratch = "";  // where the backup's bytes are written first
  std::string hostName, backupName, keepName, scratchName;  // full names
  std::string backupBytes, currentBytes;
  bool exists = false;   // the host file is there now
  bool replace = false;  // it differs from its backup
};

class RestoreRun {
 public:
  RestoreRun(Io& io, bool force) : io_(io), force_(force), lock_(io.env) {}

  int Run() {
    BoardSettings board = ReadBoardSettings(io_.env);
    if (!board.refusal.empty()) {
      return Fail(io_, "cannot read the board's settings: " +
                           Printable(board.refusal) +
                           " (restore runs where queldran runs)");
    }
    settings_ = board.settings;
    if (!lock_.Take(io_, settings_)) return kToolFailed;
    pairs_.resize(2);
    pairs_[0].host = "USERLOG.BBS";
    pairs_[0].backup = "ULOGBBS.BAK";
    pairs_[0].scratch = "ULOGBBS.RST";
    pairs_[1].host = "USERLOG.PTR";
    pairs_[1].backup = "ULOGPTR.BAK";
    pairs_[1].scratch = "ULOGPTR.RST";
    for (HostPair& p : pairs_) {
      p.hostName = HostFile(settings_, p.host);
      p.backupName = HostFile(settings_, p.backup);
      p.keepName = p.hostName + ".before-restore";
      p.scratchName = HostFile(settings_, p.scratch);
      if (!RefuseLink(p) || !ReadPair(p)) return kToolFailed;
    }
    const HostPair& users = pairs_[0];
    if (users.exists) currentDamage_ = FindUserlogDamage(users.currentBytes);
    backupDamage_ = FindUserlogDamage(users.backupBytes);
    if (!BackupsWhole()) return kToolFailed;
    bool any = false;
    for (const HostPair& p : pairs_) any = any || p.replace;
    if (!any) {
      for (const HostPair& p : pairs_) TellLeftAlone(p);
      if (currentDamage_.Damaged()) {
        return Fail(io_, users.hostName + " is damaged (" +
                             DamageText(currentDamage_) + "), and " +
                             users.backupName +
                             " holds the same bytes: neither holds the board "
                             "whole (nothing was changed)");
      }
      return kToolOk;
    }
    std::vector<std::string> doubts;
    if (backupDamage_.Damaged()) {
      doubts.push_back(users.backupName + " is damaged (" +
                       DamageText(backupDamage_) +
                       "): putting it back does not give the board back "
                       "whole");
    }
    if (!CheckTimes(&doubts)) return kToolFailed;
    if (!doubts.empty() && !force_) {
      std::string reason;
      for (const std::string& d : doubts) {
        reason += (reason.empty() ? "" : "; ") + d;
      }
      return Fail(io_, reason +
                           " (nothing was changed; --force puts the "
                           "backups back all the same)" +
                           DamagedNote(!backupDamage_.Damaged()));
    }
    for (const std::string& d : doubts) {
      io_.out << "restore: --force: " << d << "\n";
    }
    return PutBack();
  }

 private:
  // A host file that is a link would be replaced by a regular file in the
  // link's place, leaving the file it points at as it was: the board split
  // in two while restore says it is back.  queldran refuses such a board
  // too.
  bool RefuseLink(const HostPair& p) {
    bool link = false;
    if (io_.env.IsLink(p.hostName, &link) != kIoOk || !link) return true;
    Fail(io_, p.hostName + " is a symbolic link: restore works only on the "
                           "file itself, so point TBBS_PATH at the folder "
                           "that holds it (nothing was changed)");
    return false;
  }

  bool ReadPair(HostPair& p) {
    uint8_t err = ReadFileBytes(io_.env, p.backupName, &p.backupBytes);
    if (err == kIoFileNotFound || err == kIoPathNotFound) {
      Fail(io_, p.backupName + " is missing: there is no backup of " +
                    p.hostName + " to put back (nothing was changed)");
      return false;
    }
    if (err != kIoOk) {
      Fail(io_, FileError(p.backupName, err) + " (nothing was changed)");
      return false;
    }
    err = ReadFileBytes(io_.env, p.hostName, &p.currentBytes);
    if (err == kIoFileNotFound) {
      p.exists = false;
    } else if (err != kIoOk) {
      Fail(io_, FileError(p.hostName, err) + " (nothing was changed)");
      return false;
    } else {
      p.exists = true;
    }
    p.replace = !p.exists || p.currentBytes != p.backupBytes;
    return true;
  }

  // Sizes only: whole 512-byte user records, the sysop's first, and whole
  // pointer blocks.  A copy cut short may still be whole; the log tells
  // the rest.
  bool BackupsWhole() {
    const HostPair& users = pairs_[0];
    const size_t n = users.backupBytes.size();
    if (n < kUserlogRecordLength || n % kUserlogRecordLength != 0) {
      Fail(io_, users.backupName + " is not a whole user file (" +
                    std::to_string(n) + " bytes, not whole records of " +
                    std::to_string(kUserlogRecordLength) +
                    " with the sysop's first): it is not put back (nothing "
                    "was changed)" +
                    DamagedNote(false));
      return false;
    }
    const HostPair& pointers = pairs_[1];
    const size_t p = pointers.backupBytes.size();
    if (p == 0 || p % kPointerBlock != 0) {
      Fail(io_, pointers.backupName + " is not a whole pointer file (" +
                    std::to_string(p) + " bytes, not whole blocks of " +
                    std::to_string(kPointerBlock) +
                    "): it is not put back (nothing was changed)" +
                    DamagedNote(false));
      return false;
    }
    return true;
  }

  // Collects what speaks against the backups as the board's last state;
  // false (and the line written) for what even --force does not pass.
  bool CheckTimes(std::vector<std::string>* doubts) {
    std::optional<LoggedRun> run = LastRun(doubts);
    if (!run) return true;
    const std::string log = settings_.errorLogName.Str();
    const std::string started = ReadingText(run->start);
    if (run->end == LoggedRun::End::kAborted &&
        run->abortMessage.find(kCopyFailed) != std::string::npos) {
      Fail(io_, "the last run (started " + started +
                    ") could not make its backups (" + log + ": \"" +
                    Printable(Cp437ToUtf8(run->abortMessage)) +
                    "\"), so they are not whole; it changed no host file, so "
                    "there is nothing to put back (nothing was changed)" +
                    DamagedNote(false));
      return false;
    }
    if (run->end == LoggedRun::End::kUnrecorded && !run->loggedAfterHeader) {
      doubts->push_back(
          log + " stops right after the header of the last run (started " +
          started +
          "): it was stopped before it logged anything, perhaps while it "
          "made the backups, so whether they are whole cannot be told");
      return true;
    }
    RunEnd end;
    if (!WhenRunEnded(*run, started, &end, doubts)) return true;
    DoubtEarlierBackups(*run, started, doubts);
    DoubtLaterHostChanges(end, started, doubts);
    return true;
  }

  // The last run the log records; none (and the doubt added) when no log
  // tells it.
  std::optional<LoggedRun> LastRun(std::vector<std::string>* doubts) {
    const std::string log = settings_.errorLogName.Str();
    if (log.empty()) {
      doubts->push_back(
          "ERROR_LOG is empty, so queldran logged to standard output and no "
          "file records when its last run ended");
      return std::nullopt;
    }
    std::string text;
    uint8_t err = ReadFileBytes(io_.env, log, &text);
    if (err != kIoOk) {
      doubts->push_back("nothing records when queldran's last run ended (" +
                        FileError(log, err) + ")");
      return std::nullopt;
    }
    std::optional<LoggedRun> run = LastLoggedRun(text);
    if (!run) {
      doubts->push_back(log + " records no run of queldran, so nothing tells "
                              "which run made the backups");
    }
    return run;
  }

  // When the last run ended, and how that is told in a doubt.
  struct RunEnd {
    ClockReading at;
    std::string text;  // "ended at ...", "last wrote to ... at ..."
  };

  // False (and the doubt added) when the time cannot be told.
  bool WhenRunEnded(const LoggedRun& run, const std::string& started,
                    RunEnd* end, std::vector<std::string>* doubts) {
    end->at = run.finished;
    if (run.end == LoggedRun::End::kFinished) {
      end->text = "ended at " + ReadingText(end->at);
      return true;
    }
    // The abort lines, or the last line of a run that was stopped, are the
    // last thing the run wrote to its log.
    const std::string log = settings_.errorLogName.Str();
    uint8_t err = io_.env.FileModified(log, &end->at);
    if (err != kIoOk) {
      doubts->push_back("cannot tell when the last run (started " + started +
                        ") ended: " + FileError(log, err));
      return false;
    }
    end->text = run.end == LoggedRun::End::kAborted
                    ? "ended with an error at " + ReadingText(end->at)
                    : "last wrote to " + log + " at " + ReadingText(end->at) +
                          " (the log shows no end of it: it was stopped, or "
                          "a log write failed)";
    return true;
  }

  // A backup older than the last run is some earlier run's.
  void DoubtEarlierBackups(const LoggedRun& run, const std::string& started,
                           std::vector<std::string>* doubts) {
    for (const HostPair& p : pairs_) {
      ClockReading made;
      uint8_t err = io_.env.FileModified(p.backupName, &made);
      if (err != kIoOk) {
        doubts->push_back("cannot tell when " + p.backupName +
                          " was made: " + IoErrorText(err));
      } else if (ReadingSeconds(made) + kGrace < ReadingSeconds(run.start)) {
        doubts->push_back(p.backupName + " was made " + ReadingText(made) +
                          ", before the last run started (" + started +
                          "): it is an earlier run's backup, and the board "
                          "may have changed since");
      }
    }
  }

  // A host file changed after the run ended holds what the host wrote
  // since, which putting the backup back would lose.
  void DoubtLaterHostChanges(const RunEnd& end, const std::string& started,
                             std::vector<std::string>* doubts) {
    for (const HostPair& p : pairs_) {
      if (!p.exists || !p.replace) continue;
      ClockReading changed;
      uint8_t err = io_.env.FileModified(p.hostName, &changed);
      if (err != kIoOk) {
        doubts->push_back("cannot tell when " + p.hostName +
                          " was last changed: " + IoErrorText(err));
      } else if (ReadingSeconds(changed) > ReadingSeconds(end.at) + kGrace) {
        doubts->push_back(p.hostName + " was changed " +
                          ReadingText(changed) +
                          ", after the last run (started " + started + ") " +
                          end.text +
                          ": the host has been running since, and putting "
                          "the backup back would lose what it wrote");
      }
    }
  }

  int PutBack() {
    // Everything that the moves need, whole and on the disk first.
    for (HostPair& p : pairs_) {
      if (!p.replace) continue;
      if (!Write(p.scratchName, p.backupBytes) ||
          (p.exists && !Write(p.keepName, p.currentBytes))) {
        return kToolFailed;
      }
    }
    // The user file first: between the two moves the board then holds the
    // old users and the newer pointer file, as during an overwrite run.
    std::vector<HostPair*> moved;
    for (HostPair& p : pairs_) {
      if (!p.replace) continue;
      uint8_t err = io_.env.ReplaceFile(p.scratchName, p.hostName);
      if (err == kIoOk) {
        moved.push_back(&p);
        continue;
      }
      std::string why = "cannot move " + p.scratchName + " over " +
                        p.hostName + ": " + IoErrorText(err);
      if (moved.empty()) {
        EraseWritten();
        return Fail(io_, why + " (nothing was changed)" + DamagedNote(true));
      }
      return TakeBack(*moved.front(), why);
    }
    uint8_t err = io_.env.SyncDirectoryOf(pairs_[0].hostName);
    for (const HostPair& p : pairs_) {
      if (p.replace) {
        TellPutBack(p);
      } else {
        TellLeftAlone(p);
      }
    }
    if (err != kIoOk) {
      return Fail(io_, "the files are put back, but their directory could "
                       "not be forced onto the disk (" + IoErrorText(err) +
                       "): a crash now may bring back either one as it was");
    }
    return kToolOk;
  }

  // The second move failed: the first host file goes back to what it was.
  int TakeBack(const HostPair& first, const std::string& why) {
    uint8_t err = first.exists
                      ? io_.env.ReplaceFile(first.keepName, first.hostName)
                      : io_.env.EraseFile(first.hostName);
    if (err == kIoOk) err = io_.env.SyncDirectoryOf(first.hostName);
    if (err != kIoOk) {
      return Fail(io_, why + "; and " + first.hostName +
                           " could not be taken back (" + IoErrorText(err) +
                           "): it holds " + first.backupName +
                           " now, the other file is as it was" +
                           (first.exists ? ", and " + first.hostName +
                                               " as it was is " +
                                               first.keepName
                                         : std::string()) +
                           "; run restore again");
    }
    EraseWritten();
    return Fail(io_, why + "; " + first.hostName +
                         " was taken back, so both files are as they were" +
                         DamagedNote(true));
  }

  bool Write(const std::string& name, const std::string& bytes) {
    // Listed first: a write whose last step failed leaves the whole file.
    // Made new, so that a link planted under the name is never written
    // through.
    written_.push_back(name);
    uint8_t err = WriteNewFileBytes(io_.env, name, bytes);
    if (err == kIoOk) return true;
    EraseWritten();
    Fail(io_, "cannot write " + name + ": " + IoErrorText(err) +
                  " (nothing was changed)" + DamagedNote(true));
    return false;
  }

  // Best effort: a scratch file left behind is rewritten by the next
  // restore.
  void EraseWritten() {
    for (const std::string& name : written_) {
      if (FileExists(io_.env, name)) io_.env.EraseFile(name);
    }
    written_.clear();
  }

  void TellPutBack(const HostPair& p) {
    io_.out << "restore: " << p.hostName << " is " << p.backupName
            << " again (";
    if (&p == &pairs_[0]) {
      io_.out << p.backupBytes.size() / kUserlogRecordLength << " users";
    } else {
      io_.out << p.backupBytes.size() << " bytes";
    }
    io_.out << "); "
            << (p.exists ? "the file it replaced is kept as " + p.keepName
                         : "there was no " + p.hostName)
            << "\n";
    if (&p == &pairs_[0] && currentDamage_.Damaged()) {
      io_.out << "restore: " << p.hostName << " was damaged ("
              << DamageText(currentDamage_) << "); it is replaced by "
              << p.backupName << "\n";
    }
  }

  // The tail of a refusal while the current user file is damaged: it is
  // not the board to go on with, so the line says where the board is -
  // in the backups when they can be put back (`backupsUsable`).
  std::string DamagedNote(bool backupsUsable) const {
    if (!currentDamage_.Damaged()) return "";
    const HostPair& users = pairs_[0];
    std::string note = "; " + users.hostName + " is damaged (" +
                       DamageText(currentDamage_) + ")";
    if (!backupsUsable) return note + ", and its backup cannot replace it";
    return note + ": the board as it was before the last run is in " +
           users.backupName + " and " + pairs_[1].backupName;
  }

  void TellLeftAlone(const HostPair& p) {
    io_.out << "restore: " << p.hostName << " already holds what "
            << p.backupName << " holds; left as it is\n";
  }

  Io& io_;
  bool force_;
  BoardLock lock_;  // held until the restore is over
  RunSettings settings_;
  std::vector<HostPair> pairs_;
  std::vector<std::string> written_;
  UserlogDamage currentDamage_;  // of the user file now; none when missing
  UserlogDamage backupDamage_;
};

int RestoreMain(Io& io, const Command& self,
                const std::vector<std::string>& args) {
  RestoreOptions options;
  std::vector<std::string> files;
  if (auto end = ReadCommandLine(io, self, args,
                                 {Option::Flag("--force", &options.force)},
                                 &files)) {
    return *end;
  }
  return RestoreRun(io, options.force).Run();
}

}  // namespace

const Command kRestoreCommand = {
    "restore",
    "puts back the board as before queldran's last run",
    "[--force]",
    0,
    kHelp,
    RestoreMain};

}  // namespace queldran::tool
