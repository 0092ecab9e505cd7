// restore: the board as it was before queldran's last run, from the
// backups that run made, or nothing at all.  It holds the board's lock, as
// queldran does, from before it reads a file of the board until it ends:
// it never puts back backups that a run is still making, nor undoes a run
// under its feet.
//
// The backups are refused when they are missing or not whole files, and
// (unless --force) when nothing says they still stand for the board:
// when the last run ended before it made any backup (it changed nothing,
// and the backups are an earlier run's: putting them back would undo that
// run, however close the two runs were), when the log does not show the
// last run's end, when a backup is older than the last run (it is some
// earlier run's), or when a host file was changed after the last run
// ended (the host has been running since, and putting the backup back
// would lose what it wrote).
//
// The log's clock readings are to the second, cut, not rounded: a run
// logged as started at 10:00:00 started within [10:00:00, 10:00:01), and
// one whose closing line says 10:00:05 ended before 10:00:06.  A file's
// time is as fine as its file system keeps it.  So a backup is older
// than the run only when it was made before the start's whole second
// (less kFileClockLag), and a host file was changed after a finished run
// only from the second after its closing time on; after a run that ended
// otherwise, the end is the log file's own time, and a host file changed
// later than that was changed after the run (two file times, one clock).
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
// When the disk has no room for those copies (the commonest failure of a
// run is a full disk), the backups themselves are moved over the host
// files instead, which takes no room: each host name still holds either
// its file or its backup at every moment, but the files replaced are not
// kept, and restore says so.  Each backup is then written again from the
// bytes read, in the room the replaced file gave back, so the board ends
// as after a restore with room.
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
    "A file that already holds its backup is left alone.  On a disk with\n"
    "no room for those copies, the backups are moved into place instead\n"
    "and written again, and the files replaced are not kept.  It refuses,\n"
    "and changes nothing, when a backup is missing or not a whole file,\n"
    "and, unless --force is given, when the last run changed nothing (it\n"
    "ended before its backups, which are an earlier run's), when the log\n"
    "does not show how the last run ended, when a backup is older than the\n"
    "last run, or when a host file was changed after the last run ended\n"
    "(the host has been running since).  One line per file says what was\n"
    "put back.\n";

struct RestoreOptions {
  bool force = false;  // put the backups back despite the doubts
};

// A pointer file is whole in blocks of this size: the one layout of it
// that queldran knows is the 128-byte file of an overwrite run.
constexpr size_t kPointerBlock = 128;
constexpr const char kCopyFailed[] = "A problem occurred when copying";
constexpr int64_t kNanosPerSecond = 1000000000;
// The file system stamps a file from a clock read at the last tick of the
// kernel's timer (Linux: up to 10 ms behind; Windows: 15.6 ms), so a
// backup made just after the run read its starting time may bear a time a
// few milliseconds before that second.  Nothing stamps ahead of the clock,
// so the end of a run needs no such allowance.
constexpr int64_t kFileClockLag = 50000000;  // 50 ms

int64_t Nanos(const FileTime& t) {
  return ReadingSeconds(t.local) * kNanosPerSecond + t.nanosecond;
}

// A file's time as restore tells it: to the second, with the fraction when
// the file system keeps one.
std::string FileTimeText(const FileTime& t) {
  std::string text = ReadingText(t.local);
  if (t.nanosecond != 0) {
    std::string fraction = std::to_string(t.nanosecond);
    fraction.insert(0, 9 - fraction.size(), '0');
    while (fraction.back() == '0') fraction.pop_back();
    text += "." + fraction;
  }
  return text;
}

struct HostPair {
  const char* host = "";     // bare names
  const char* backup = "";
  const char* scratch = "";  // where the backup's bytes are written first
  std::string hostName, backupName, keepName, scratchName;  // full names
  uint64_t backupSize = 0;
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

  // Both files are read a piece at a time: the backup through to its size
  // (and, for the user file, its damage), then the host file beside a
  // second reading of the backup, to tell whether the two differ.
  bool ReadPair(HostPair& p) {
    const bool users = &p == &pairs_[0];
    UserlogDamageScan backupScan;
    uint8_t err = ReadFilePieces(io_.env, p.backupName, 0,
                                 [&](std::string_view piece) {
                                   p.backupSize += piece.size();
                                   if (users) backupScan.Add(piece);
                                 });
    if (err == kIoFileNotFound || err == kIoPathNotFound) {
      Fail(io_, p.backupName + " is missing: there is no backup of " +
                    p.hostName + " to put back (nothing was changed)");
      return false;
    }
    if (err != kIoOk) {
      Fail(io_, FileError(p.backupName, err) + " (nothing was changed)");
      return false;
    }
    if (users) backupDamage_ = backupScan.Result();
    UserlogDamageScan currentScan;
    bool same = true;
    std::string failed;
    err = ComparePieces(p, users ? &currentScan : nullptr, &same, &failed);
    if (err == kIoFileNotFound && failed == p.hostName) {
      p.exists = false;
    } else if (err != kIoOk) {
      Fail(io_, FileError(failed, err) + " (nothing was changed)");
      return false;
    } else {
      p.exists = true;
      if (users) currentDamage_ = currentScan.Result();
    }
    p.replace = !p.exists || !same;
    return true;
  }

  // Reads the host file to its end beside the backup; *same when their
  // bytes are equal, *failed the file of the error returned.
  uint8_t ComparePieces(const HostPair& p, UserlogDamageScan* scan,
                        bool* same, std::string* failed) {
    FileHandle host = kNoFile, backup = kNoFile;
    *failed = p.hostName;
    uint8_t err = io_.env.OpenFile(p.hostName, OpenMode::kRead, &host);
    if (err != kIoOk) return err;
    *failed = p.backupName;
    err = io_.env.OpenFile(p.backupName, OpenMode::kRead, &backup);
    std::string hostPiece(kFilePiece, '\0'), backupPiece(kFilePiece, '\0');
    while (err == kIoOk) {
      uint32_t got = 0, backupGot = 0;
      *failed = p.hostName;
      if ((err = ReadWhole(host, &hostPiece, &got)) != kIoOk) break;
      if (scan != nullptr) scan->Add(std::string_view(hostPiece.data(), got));
      if (*same) {
        *failed = p.backupName;
        if ((err = ReadWhole(backup, &backupPiece, &backupGot)) != kIoOk) {
          break;
        }
        *same = got == backupGot &&
                std::string_view(hostPiece.data(), got) ==
                    std::string_view(backupPiece.data(), got);
      }
      if (got == 0) break;
    }
    if (backup != kNoFile) io_.env.CloseFile(backup);
    const uint8_t closeErr = io_.env.CloseFile(host);
    if (err == kIoOk && closeErr != kIoOk) {
      *failed = p.hostName;
      err = closeErr;
    }
    return err;
  }

  // Fills the piece as far as the file goes: pieces of the two files then
  // line up however the Env splits its reads.
  uint8_t ReadWhole(FileHandle file, std::string* piece, uint32_t* got) {
    *got = 0;
    while (*got < piece->size()) {
      uint32_t n = 0;
      const uint8_t err = io_.env.ReadFile(
          file, reinterpret_cast<uint8_t*>(piece->data() + *got),
          static_cast<uint32_t>(piece->size() - *got), &n);
      if (err != kIoOk) return err;
      if (n == 0) break;
      *got += n;
    }
    return kIoOk;
  }

  // Sizes only: whole 512-byte user records, the sysop's first, and whole
  // pointer blocks.  A copy cut short may still be whole; the log tells
  // the rest.
  bool BackupsWhole() {
    const HostPair& users = pairs_[0];
    const uint64_t n = users.backupSize;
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
    const uint64_t p = pointers.backupSize;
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
    if (EndedBeforeItsBackups(*run)) {
      // The times of this run say nothing about backups it never made.
      doubts->push_back(
          "the last run changed nothing (it started " + started +
          " and ended before it made any backup: " + log + ": \"" +
          Printable(Cp437ToUtf8(run->abortMessage)) +
          "\"), so the backups are an earlier run's, and putting them back "
          "would undo that run");
      return true;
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
    LastLoggedRunScan scan;
    uint8_t err = ReadFilePieces(io_.env, log, 0, [&scan](std::string_view p) {
      scan.Add(p);
    });
    if (err != kIoOk) {
      doubts->push_back("nothing records when queldran's last run ended (" +
                        FileError(log, err) + ")");
      return std::nullopt;
    }
    std::optional<LoggedRun> run = scan.Finish();
    if (!run) {
      doubts->push_back(log + " records no run of queldran, so nothing tells "
                              "which run made the backups");
    }
    return run;
  }

  // When the last run ended, and how that is told in a doubt.
  struct RunEnd {
    int64_t after = 0;  // the first nanosecond surely after the run
    std::string text;   // "ended at ...", "last wrote to ... at ..."
  };

  // False (and the doubt added) when the time cannot be told.
  bool WhenRunEnded(const LoggedRun& run, const std::string& started,
                    RunEnd* end, std::vector<std::string>* doubts) {
    if (run.end == LoggedRun::End::kFinished) {
      end->after = (ReadingSeconds(run.finished) + 1) * kNanosPerSecond;
      end->text = "ended at " + ReadingText(run.finished);
      return true;
    }
    // The abort lines, or the last line of a run that was stopped, are the
    // last thing the run wrote to its log.
    const std::string log = settings_.errorLogName.Str();
    FileTime logged;
    uint8_t err = io_.env.FileModified(log, &logged);
    if (err != kIoOk) {
      doubts->push_back("cannot tell when the last run (started " + started +
                        ") ended: " + FileError(log, err));
      return false;
    }
    end->after = Nanos(logged) + 1;
    end->text = run.end == LoggedRun::End::kAborted
                    ? "ended with an error at " + FileTimeText(logged)
                    : "last wrote to " + log + " at " + FileTimeText(logged) +
                          " (the log shows no end of it: it was stopped, or "
                          "a log write failed)";
    return true;
  }

  // A backup older than the last run is some earlier run's.
  void DoubtEarlierBackups(const LoggedRun& run, const std::string& started,
                           std::vector<std::string>* doubts) {
    for (const HostPair& p : pairs_) {
      FileTime made;
      uint8_t err = io_.env.FileModified(p.backupName, &made);
      if (err != kIoOk) {
        doubts->push_back("cannot tell when " + p.backupName +
                          " was made: " + IoErrorText(err));
      } else if (Nanos(made) < ReadingSeconds(run.start) * kNanosPerSecond -
                                   kFileClockLag) {
        doubts->push_back(p.backupName + " was made " + FileTimeText(made) +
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
      FileTime changed;
      uint8_t err = io_.env.FileModified(p.hostName, &changed);
      if (err != kIoOk) {
        doubts->push_back("cannot tell when " + p.hostName +
                          " was last changed: " + IoErrorText(err));
      } else if (Nanos(changed) >= end.after) {
        doubts->push_back(p.hostName + " was changed " +
                          FileTimeText(changed) +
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
      std::string name = p.scratchName;
      uint8_t err = Write(p.backupName, name);
      if (err == kIoOk && p.exists) {
        name = p.keepName;
        err = Write(p.hostName, name);
      }
      if (err == kIoDiskFull) {
        EraseWritten();
        return MoveBackupsIn(name);
      }
      if (err != kIoOk) {
        EraseWritten();
        return Fail(io_, "cannot write " + name + ": " + IoErrorText(err) +
                             " (nothing was changed)" + DamagedNote(true));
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
        TellPutBack(p, /*kept=*/true);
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

  // No room for the copies: each backup is moved over its host file, which
  // takes no room, and written again afterwards in the room the replaced
  // file gave back.  The user file first, as in PutBack.
  int MoveBackupsIn(const std::string& full) {
    io_.out << "restore: no room on the disk for " << full
            << ": the backups are moved into place instead, and the files "
               "they replace are not kept\n";
    std::vector<HostPair*> moved;
    std::string why;
    for (HostPair& p : pairs_) {
      if (!p.replace) continue;
      uint8_t err = io_.env.ReplaceFile(p.backupName, p.hostName);
      if (err != kIoOk) {
        why = "cannot move " + p.backupName + " over " + p.hostName + ": " +
              IoErrorText(err);
        break;
      }
      moved.push_back(&p);
    }
    if (moved.empty()) {
      return Fail(io_, why + " (nothing was changed)" + DamagedNote(true));
    }
    uint8_t syncErr = io_.env.SyncDirectoryOf(pairs_[0].hostName);
    std::vector<std::string> unmade;
    for (const HostPair* p : moved) {
      TellPutBack(*p, /*kept=*/false);
      // The host file holds the backup's bytes now.
      uint8_t err = CopyToNewFile(io_.env, p->hostName, p->backupName);
      if (err == kIoOk) {
        io_.out << "restore: " << p->backupName << " is written again\n";
      } else {
        unmade.push_back(p->backupName + " (" + IoErrorText(err) + ")");
      }
    }
    for (const HostPair& p : pairs_) {
      if (!p.replace) TellLeftAlone(p);
    }
    std::string trouble;
    if (!why.empty()) {
      trouble = why + ": " + moved.front()->hostName + " holds " +
                moved.front()->backupName +
                " now, the other file is as it was; run restore again";
    }
    for (const std::string& u : unmade) {
      trouble += (trouble.empty() ? "" : "; ") +
                 ("cannot write " + u + " again: the board holds it, and "
                  "queldran's next run makes a new one");
    }
    if (syncErr != kIoOk) {
      trouble += (trouble.empty() ? "" : "; ") +
                 ("the directory could not be forced onto the disk (" +
                  IoErrorText(syncErr) +
                  "): a crash now may bring back either file as it was");
    }
    return trouble.empty() ? kToolOk : Fail(io_, trouble);
  }

  // A copy of the file `from` under `name`, written a piece at a time.
  uint8_t Write(const std::string& from, const std::string& name) {
    // Listed first: a write whose last step failed leaves the whole file.
    // Made new, so that a link planted under the name is never written
    // through.
    written_.push_back(name);
    return CopyToNewFile(io_.env, from, name);
  }

  // "3 users", "128 bytes": what a backup put back holds.
  std::string Amount(const HostPair& p) const {
    if (&p == &pairs_[0]) {
      return std::to_string(p.backupSize / kUserlogRecordLength) + " users";
    }
    return std::to_string(p.backupSize) + " bytes";
  }

  // Best effort: a scratch file left behind is rewritten by the next
  // restore.
  void EraseWritten() {
    for (const std::string& name : written_) {
      if (FileExists(io_.env, name)) io_.env.EraseFile(name);
    }
    written_.clear();
  }

  // `kept`: the file replaced is kept as the .before-restore file.
  void TellPutBack(const HostPair& p, bool kept) {
    io_.out << "restore: " << p.hostName << " is " << p.backupName
            << " again (" << Amount(p) << "); "
            << (!p.exists ? "there was no " + p.hostName
                : kept    ? "the file it replaced is kept as " + p.keepName
                          : "the file it replaced is not kept")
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
