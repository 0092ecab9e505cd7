// preview: the whole import, exactly as queldran would run it here, on
// copies in a scratch directory.  The board's own files are only ever
// opened for reading, so nothing of the board changes, not even the log;
// only the board's lock (QUELDRAN.LCK) is held, as queldran holds it, so
// that the copies are never taken from a board that a run is changing.
//
// The scratch directory holds QUELDRAN.CFG (the board's, with TBBS_PATH,
// DBF_USERLOG and ERROR_LOG set at its end to the copies: the last line of
// a key wins), HOST\ with copies of the host files, and the copies of the
// table and the log.  A file the board lacks gets no copy, so a run that
// would miss it misses it here too.
#include <filesystem>
#include <memory>
#include <ostream>

#include "board_settings.h"
#include "capturing_env.h"
#include "commands.h"
#include "commands/preview.h"
#include "config_check.h"
#include "dbf/dbf_file.h"
#include "tables/dbf_table.h"
#include "driver/driver.h"
#include "driver/run_state.h"
#include "platform/cp437.h"
#include "platform/dos_names.h"
#include "platform/io_errors.h"
#include "platform/host_env.h"
#include "text/text_file.h"
#include "report/fatal.h"
#include "scratch_directory.h"
#include "table_repair.h"
#include "tool_files.h"
#include "user_diff.h"
#include "text/text_helpers.h"

namespace queldran::tool {

namespace {

constexpr char kHelp[] =
    "Run where queldran would run: reads the same QUELDRAN.CFG, runs the\n"
    "whole import on copies of the files it names (host files, table,\n"
    "log) in a temporary directory, and prints what queldran would show\n"
    "and log and how it would end.  No file is changed.  Lines of\n"
    "QUELDRAN.CFG that queldran takes without a word but not as meant\n"
    "(an unknown key, blanks around \"=\", MODE=BOTH, ...) are warned\n"
    "about, with their line numbers.  --diff then lists every record of\n"
    "USERLOG.BBS that the run would change, found by comparing the copy\n"
    "before and after it: record number, name, updated, appended or (an\n"
    "overwrite run) removed, and each field that changes with its old and\n"
    "new value as dump names and shows it, one line per field; changed\n"
    "bytes that no field shows are named by their offsets, in hex.  With\n"
    "--json each user is one JSON object on one line.  The last line\n"
    "counts the users updated, appended and unchanged.\n";

constexpr const char kHostDirectory[] = "HOST";
constexpr const char* kHostFiles[] = {"USERLOG.BBS", "USERLOG.PTR",
                                      "USERLOG.INX", "ULOGBBS.BAK",
                                      "ULOGPTR.BAK"};
constexpr size_t kValueLimit = 40;
// Beside the copies, no name queldran knows.
constexpr const char kUserFileBefore[] = "USERLOG.BEFORE-PREVIEW";

std::string LastComponent(const std::string& name) {
  size_t at = name.find_last_of("/\\");
  return at == std::string::npos ? name : name.substr(at + 1);
}

// The name the copy of the table or the log runs under: the configured
// name itself when it is a plain name (so that queldran's messages read
// the same), else its last component, else `fallback`.
std::string CopyName(const std::string& name, const std::string& fallback,
                     const std::vector<std::string>& taken) {
  std::string copy = LastComponent(name);
  if (HasDriveLetter(copy)) copy.clear();
  bool clash = copy.empty() || copy.size() > kValueLimit;
  for (const std::string& t : taken) clash = clash || EqualIgnoringCase(copy, t);
  return clash ? fallback : copy;
}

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
        scratch_(scratch),
        lock_(io.env),
        copies_(NewHostEnv(scratch.path())) {}

  int Run() {
    // A configuration queldran would refuse still names the copies its
    // good lines name, which is all they need: the run in the scratch
    // directory then stops at the same line.
    BoardSettings board = ReadBoardSettings(io_.env);
    RunSettings settings = board.settings;
    // A log that names a board file is refused for what the names mean
    // here, which copies under other names would not mean: queldran stops
    // at its configuration before it opens any file, so what it says is
    // what the reader said.
    if (settings.logNamesBoardFile) return TellRefusedConfiguration(board);
    // A board that a run is changing would be copied half changed.  The
    // run below locks its copy's own lock, another file.
    if (!lock_.Take(io_, settings)) return kToolFailed;
    if (!LayOutCopies(settings)) return kToolFailed;
    TellSetting();
    TellConfigWarnings(settings.configName.Str());
    CapturingEnv run(*copies_, CapturingEnv::Keys::kFromInner);
    int code = RunQueldran(run);
    // A SIGINT or SIGTERM meant for preview reaches the run on the copies
    // as a Ctrl-C: what it ended with is no prediction, and a caller that
    // stopped preview must not be told it succeeded.
    if (Interrupted()) return kToolFailed;
    TellRun(run, code);
    if (options_.diff) TellChanges(settings);
    return kToolOk;
  }

 private:
  bool LayOutCopies(const RunSettings& s) {
    std::string error;
    if (!scratch_.MakeSubdirectory(kHostDirectory, &error)) {
      Fail(io_, error);
      return false;
    }
    for (const char* bare : kHostFiles) {
      if (!Copy(s.tbbsPath.Str() + bare, HostCopy(bare))) return false;
    }
    // The user file as it was, where the run cannot touch it, for --diff.
    if (options_.diff &&
        !Copy(s.tbbsPath.Str() + "USERLOG.BBS", HostCopy(kUserFileBefore))) {
      return false;
    }
    dbf_ = s.dbfName.Str();
    log_ = s.errorLogName.Str();
    dbfCopy_ = CopyName(dbf_, "PREVIEW.DBF",
                        {s.configName.Str(), kHostDirectory});
    logCopy_ = CopyName(log_, "PREVIEW.LOG",
                        {s.configName.Str(), kHostDirectory, dbfCopy_});
    if (!dbf_.empty() && !Copy(dbf_, dbfCopy_)) return false;
    if (!log_.empty()) {
      if (!Copy(log_, logCopy_)) return false;
      if (FileExists(io_.env, log_)) {
        ReadFileBytes(*copies_, logCopy_, &logBefore_);
      }
    }
    return CopyConfiguration(s, dbf_.empty() ? "" : dbfCopy_,
                             log_.empty() ? "" : logCopy_);
  }

  bool Interrupted() { return StoppedBySignal(io_); }

  void TellSetting() {
    io_.out << "preview: queldran runs on copies in a temporary directory; "
               "no file here changes\n";
    if (!dbf_.empty() && dbfCopy_ != dbf_) {
      io_.out << "preview: the copy of " << dbf_ << " is named " << dbfCopy_
              << " in queldran's messages\n";
    }
    if (!log_.empty() && logCopy_ != log_) {
      io_.out << "preview: the copy of " << log_ << " is named " << logCopy_
              << " in queldran's messages\n";
    }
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

  void TellRun(const CapturingEnv& run, int code) {
    io_.out << "--- what queldran would show:\n";
    for (const std::string& line : run.StderrLines()) {
      io_.out << Cp437ToUtf8(line) << "\n";
    }
    if (log_.empty()) {
      io_.out << "--- what queldran would write to standard output (its log):\n"
              << LogText(run.Stdout());
    } else {
      std::string logAfter;
      ReadFileBytes(*copies_, logCopy_, &logAfter);
      io_.out << "--- what queldran would add to " << log_ << ":\n";
      if (logAfter.size() > logBefore_.size()) {
        io_.out << LogText(std::string_view(logAfter).substr(logBefore_.size()));
      }
    }
    io_.out << "--- queldran would end with exit code " << code << " ("
            << ExitMeaning(code) << ")\n";
    if (code == kExitDbfLayout) TellRepair();
  }

  // What the run did to the copy of the user file, record by record.
  void TellChanges(const RunSettings& s) {
    std::string before, after;
    ReadFileBytes(*copies_, HostCopy("USERLOG.BBS"), &after);
    ReadFileBytes(*copies_, HostCopy(kUserFileBefore), &before);
    // An overwrite run that got as far as its fresh file made every user
    // but the sysop anew.
    const bool fresh = s.modeOverwrite && after != before;
    UserDiff diff = DiffUserFiles(before, after, fresh);
    io_.out << "--- what queldran would change in " << s.tbbsPath.Str()
            << "USERLOG.BBS, user by user:\n";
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

  static std::string HostCopy(const char* bare) {
    return std::string(kHostDirectory) + "/" + bare;
  }

  // A table that another program saved with the importer's fields but not
  // its header is refused for its layout; repair is the way back.
  void TellRepair() {
    std::string bytes;
    if (dbf_.empty() || ReadFileBytes(*copies_, dbfCopy_, &bytes) != kIoOk ||
        !Repairable(bytes)) {
      return;
    }
    io_.out << "preview: queldran-tool repair " << dbf_
            << " NEW.DBF writes the table in the layout queldran takes\n";
  }

  // Copies a board file that exists; one that does not is left out.
  bool Copy(const std::string& from, const std::string& to) {
    if (!FileExists(io_.env, from)) return true;
    std::string bytes;
    uint8_t err = ReadFileBytes(io_.env, from, &bytes);
    if (err == kIoOk) err = WriteFileBytes(*copies_, to, bytes);
    if (err == kIoOk) return true;
    Fail(io_, "cannot copy " + from + ": " + IoErrorText(err));
    return false;
  }

  bool CopyConfiguration(const RunSettings& s, const std::string& dbfCopy,
                         const std::string& logCopy) {
    const std::string name = s.configName.Str();
    if (!FileExists(io_.env, name)) return true;
    std::string text;
    uint8_t err = ReadFileBytes(io_.env, name, &text);
    if (err != kIoOk) {
      Fail(io_, "cannot copy " + name + ": " + IoErrorText(err));
      return false;
    }
    // The lines after a Ctrl-Z would not be read, and a last line without
    // its line end would swallow the first one added.
    text = text.substr(0, text.find(static_cast<char>(kCtrlZ)));
    if (!text.empty() && text.back() != '\r' && text.back() != '\n') {
      text += "\r\n";
    }
    text += std::string("TBBS_PATH=") + kHostDirectory + "\\\r\n";
    if (!dbfCopy.empty()) text += "DBF_USERLOG=" + dbfCopy + "\r\n";
    if (!logCopy.empty()) text += "ERROR_LOG=" + logCopy + "\r\n";
    err = WriteFileBytes(*copies_, name, text);
    if (err == kIoOk) return true;
    Fail(io_, "cannot write the copy of " + name + ": " + IoErrorText(err));
    return false;
  }

  void TellRecordCount() {
    std::string bytes;
    if (ReadFileBytes(*copies_, dbfCopy_, &bytes) != kIoOk ||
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
  const ScratchDirectory& scratch_;
  BoardLock lock_;  // held until the preview is over
  std::unique_ptr<Env> copies_;
  std::string dbf_, log_;          // as the configuration names them
  std::string dbfCopy_, logCopy_;  // their copies in the scratch directory
  std::string logBefore_;          // the log as it was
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
