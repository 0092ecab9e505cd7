// preview: the whole import, exactly as queldran would run it here: the
// board's own QUELDRAN.CFG, read by the run itself, and the files it
// names under the names it gives them, so that every line the run shows
// is the line queldran would show on this board, drive hints and all.
// The run goes through a CopyOnWriteEnv: whatever it would write, create,
// rename or erase is a copy in a scratch directory, and the board's files
// are only ever opened for reading, so nothing of the board changes, not
// even the log.  Only the board's lock (QUELDRAN.LCK) is held, as
// queldran holds it, so that the files are never read from a board that
// a run is changing.
#include <filesystem>
#include <memory>
#include <ostream>

#include "board_settings.h"
#include "capturing_env.h"
#include "commands.h"
#include "commands/preview.h"
#include "config_check.h"
#include "copy_on_write_env.h"
#include "dbf/dbf_file.h"
#include "tables/dbf_table.h"
#include "driver/driver.h"
#include "driver/run_state.h"
#include "platform/cp437.h"
#include "platform/host_env.h"
#include "platform/io_errors.h"
#include "report/fatal.h"
#include "scratch_directory.h"
#include "table_repair.h"
#include "text/text_file.h"
#include "text/text_helpers.h"
#include "tool_files.h"
#include "user_diff.h"

namespace queldran::tool {

namespace {

constexpr char kHelp[] =
    "Run where queldran would run: runs the whole import on the same\n"
    "QUELDRAN.CFG and the files it names (host files, table, log), with\n"
    "every file the run would change written as a copy in a temporary\n"
    "directory, and prints what queldran would show and log and how it\n"
    "would end.  No file is changed.  Lines of QUELDRAN.CFG that\n"
    "queldran takes without a word but not as meant (an unknown key,\n"
    "blanks around \"=\", MODE=BOTH, ...) are warned about, with their\n"
    "line numbers.  --diff then lists every record of\n"
    "USERLOG.BBS that the run would change, found by comparing the file\n"
    "before and after it: record number, name, updated, appended or (an\n"
    "overwrite run) removed, and each field that changes with its old and\n"
    "new value as dump names and shows it, one line per field; changed\n"
    "bytes that no field shows are named by their offsets, in hex.  With\n"
    "--json each user is one JSON object on one line.  The last line\n"
    "counts the users updated, appended and unchanged.\n";

const char* ExitMeaning(int code) {
  switch (code) {
    case 0: return "finished normally";
    case 1: return "a file it needs is missing";
    case 2: return "the table does not have the layout it takes";
    case 3: return "an error in the configuration file";
    case 4: return "a backup copy or a file operation failed";
    case 5: return "more than 25000 records in a file";
    case 6: return "a user name twice in USERLOG.BBS";
    case 9: return "stopped from the keyboard";
    default: return "an I/O failure it does not check itself";
  }
}

// Log text (code page 437, CR LF) as UTF-8 lines.
std::string LogText(std::string_view cp437) {
  std::string text;
  for (size_t i = 0; i < cp437.size(); ++i) {
    if (cp437[i] == '\r' && i + 1 < cp437.size() && cp437[i + 1] == '\n') {
      continue;
    }
    text += cp437[i];
  }
  std::string utf8;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    utf8 += Cp437ToUtf8(text.substr(start, end - start)) + "\n";
    start = end + 1;
  }
  return utf8;
}

// True, and said, once a signal has reached preview: whatever it printed
// is then no whole prediction.
bool StoppedBySignal(Io& io) {
  if (!io.env.InterruptArrived()) return false;
  Fail(io, "stopped by a signal before the prediction was complete; no "
           "file here changed");
  return true;
}


class PreviewRun {
 public:
  PreviewRun(Io& io, const PreviewOptions& options,
             const ScratchDirectory& scratch)
      : io_(io),
        options_(options),
        lock_(io.env),
        scratchEnv_(NewHostEnv(scratch.path())) {}

  int Run() {
    BoardSettings board = ReadBoardSettings(io_.env);
    RunSettings settings = board.settings;
    // A log that names a board file is refused for what the names mean:
    // queldran stops at its configuration before it opens any file, so
    // what it says is what the reader said.
    if (settings.logNamesBoardFile) return TellRefusedConfiguration(board);
    // A board that a run is changing would be read half changed.  The run
    // below locks a copy of the lock, another file.
    if (!lock_.Take(io_, settings)) return kToolFailed;
    dbf_ = settings.dbfName.Str();
    log_ = settings.errorLogName.Str();
    users_ = settings.tbbsPath.Str() + "USERLOG.BBS";
    if (!ReadBefore()) return kToolFailed;
    TellSetting();
    TellConfigWarnings(settings.configName.Str());
    CopyOnWriteEnv copies(io_.env, *scratchEnv_);
    CapturingEnv run(copies, CapturingEnv::Keys::kFromInner);
    int code = RunQueldran(run);
    // A SIGINT or SIGTERM meant for preview reaches the run as a Ctrl-C:
    // what it ended with is no prediction, and a caller that stopped
    // preview must not be told it succeeded.
    if (Interrupted()) return kToolFailed;
    // A board file that could not be copied when the run first changed it
    // gave the run an error that queldran would not have met.
    if (!copies.CopyFailure().empty()) {
      Fail(io_, "cannot copy " + copies.CopyFailure() + ": " +
                    IoErrorText(copies.CopyFailureError()));
      return kToolFailed;
    }
    TellRun(copies, run, code);
    if (options_.diff) TellChanges(copies, settings);
    return kToolOk;
  }

 private:
  // What the log's section and --diff compare the run's files with: the
  // board's as they are.  A file the board lacks is empty here.
  bool ReadBefore() {
    if (!log_.empty() && !ReadIfThere(log_, &logBefore_)) return false;
    return !options_.diff || ReadIfThere(users_, &usersBefore_);
  }

  bool ReadIfThere(const std::string& name, std::string* bytes) {
    if (!FileExists(io_.env, name)) return true;
    const uint8_t err = ReadFileBytes(io_.env, name, bytes);
    if (err == kIoOk) return true;
    Fail(io_, "cannot read " + name + ": " + IoErrorText(err));
    return false;
  }

  bool Interrupted() { return StoppedBySignal(io_); }

  void TellSetting() {
    io_.out << "preview: queldran runs here, writing copies in a temporary "
               "directory; no file here changes\n";
    if (!dbf_.empty()) TellRecordCount();
  }

  // What queldran takes without a word but not as meant.
  void TellConfigWarnings(const std::string& name) {
    std::string text;
    if (!FileExists(io_.env, name) ||
        ReadFileBytes(io_.env, name, &text) != kIoOk) {
      return;
    }
    const auto unmapped = [this](char letter) {
      return io_.env.UnmappedDrive(letter);
    };
    for (const std::string& w : ConfigWarnings(text, unmapped)) {
      io_.out << "preview: warning: " << name << " " << w << "\n";
    }
  }

  int TellRefusedConfiguration(const BoardSettings& board) {
    io_.out << "preview: queldran would stop at its configuration, before "
               "it opens any other file; no file is copied\n";
    TellConfigWarnings(board.settings.configName.Str());
    io_.out << "--- what queldran would show:\n";
    for (const std::string& line : board.shown) {
      io_.out << Cp437ToUtf8(line) << "\n";
    }
    io_.out << "--- queldran would end with exit code " << board.exitCode
            << " (" << ExitMeaning(board.exitCode) << ")\n";
    return kToolOk;
  }

  void TellRun(Env& copies, const CapturingEnv& run, int code) {
    io_.out << "--- what queldran would show:\n";
    for (const std::string& line : run.StderrLines()) {
      io_.out << Cp437ToUtf8(line) << "\n";
    }
    if (log_.empty()) {
      io_.out << "--- what queldran would write to standard output (its log):\n"
              << LogText(run.Stdout());
    } else {
      std::string logAfter;
      if (FileExists(copies, log_)) ReadFileBytes(copies, log_, &logAfter);
      io_.out << "--- what queldran would add to " << log_ << ":\n";
      if (logAfter.size() > logBefore_.size()) {
        io_.out << LogText(std::string_view(logAfter).substr(logBefore_.size()));
      }
    }
    io_.out << "--- queldran would end with exit code " << code << " ("
            << ExitMeaning(code) << ")\n";
    if (code == kExitDbfLayout) TellRepair();
  }

  // What the run did to the user file, record by record.
  void TellChanges(Env& copies, const RunSettings& s) {
    std::string after;
    if (FileExists(copies, users_)) ReadFileBytes(copies, users_, &after);
    // An overwrite run that got as far as its fresh file made every user
    // but the sysop anew.
    const bool fresh = s.modeOverwrite && after != usersBefore_;
    UserDiff diff = DiffUserFiles(usersBefore_, after, fresh);
    io_.out << "--- what queldran would change in " << users_
            << ", user by user:\n";
    size_t updated = 0, appended = 0, removed = 0;
    for (const UserChange& c : diff.changes) {
      WriteUserChange(io_.out, c, options_.json);
      updated += c.kind == UserChange::Kind::kUpdated;
      appended += c.kind == UserChange::Kind::kAppended;
      removed += c.kind == UserChange::Kind::kRemoved;
    }
    if (diff.tailChanged) {
      io_.out << "preview: the bytes after the last whole record would "
                 "change\n";
    }
    io_.out << "preview: " << updated << " users updated, " << appended
            << " appended, " << diff.unchanged << " unchanged";
    if (fresh) io_.out << ", " << removed << " removed (a fresh user file)";
    io_.out << "\n";
  }

  // A table that another program saved with the importer's fields but not
  // its header is refused for its layout; repair is the way back.
  void TellRepair() {
    std::string bytes;
    if (dbf_.empty() || !FileExists(io_.env, dbf_) ||
        ReadFileBytes(io_.env, dbf_, &bytes) != kIoOk || !Repairable(bytes)) {
      return;
    }
    io_.out << "preview: queldran-tool repair " << dbf_
            << " NEW.DBF writes the table in the layout queldran takes\n";
  }

  void TellRecordCount() {
    std::string bytes;
    if (!FileExists(io_.env, dbf_) ||
        ReadFileBytes(io_.env, dbf_, &bytes) != kIoOk ||
        bytes.size() < kDbfHeaderLength) {
      return;
    }
    size_t records = (bytes.size() - kDbfHeaderLength) / kDbfRecordLength;
    io_.out << "preview: " << dbf_ << " holds " << records
            << " table records; queldran would process "
            << (records > 0 ? records - 1 : 0)
            << " of them (record 0 is never imported)\n";
  }

  Io& io_;
  const PreviewOptions& options_;
  BoardLock lock_;  // held until the preview is over
  std::unique_ptr<Env> scratchEnv_;  // where the copies are written
  std::string dbf_, log_;   // as the configuration names them
  std::string users_;       // the user file, under TBBS_PATH
  std::string logBefore_;   // the log as it was
  std::string usersBefore_; // the user file as it was (for --diff)
};

int PreviewMain(Io& io, const Command& self,
                const std::vector<std::string>& args) {
  PreviewOptions options;
  std::vector<std::string> files;
  if (auto end = ReadCommandLine(io, self, args,
                                 {Option::Flag("--json", &options.json),
                                  Option::Flag("--diff", &options.diff)},
                                 &files)) {
    return *end;
  }
  std::error_code ec;
  std::filesystem::path parent = std::filesystem::temp_directory_path(ec);
  return Preview(io, options, ec ? std::string("/tmp") : parent.string());
}

}  // namespace

const Command kPreviewCommand = {
    "preview",
    "what queldran would do, tried on copies of the board",
    "[--diff [--json]]",
    0,
    kHelp,
    PreviewMain};

int Preview(Io& io, const PreviewOptions& options,
            const std::string& scratchParent) {
  if (options.json && !options.diff) {
    return BadUsage(io, "--json goes with --diff");
  }
  std::string error;
  std::unique_ptr<ScratchDirectory> scratch =
      ScratchDirectory::Make(scratchParent, &error);
  if (scratch == nullptr) return Fail(io, error);
  const int code = PreviewRun(io, options, *scratch).Run();
  // Taking the copies away and writing out a long prediction take a while
  // on a large board: a signal that came meanwhile is asked after both,
  // so that it is not caught and lost.
  scratch.reset();
  io.out.flush();
  if (code == kToolOk && StoppedBySignal(io)) return kToolFailed;
  return code;
}

}  // namespace queldran::tool
