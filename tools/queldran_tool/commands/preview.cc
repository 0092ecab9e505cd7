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
#include <functional>
#include <memory>
#include <ostream>
#include <string_view>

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
#include "table_files.h"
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

// A run on a large board logs megabytes: what it says is spooled and
// played back in pieces this size, and none of it is held whole.
constexpr uint32_t kPiece = kFilePiece;

// Log text (code page 437, CR LF) as UTF-8 lines, written as its pieces
// come: a CR LF ends a line as a LF does, and a last line without its end
// is ended all the same.
class LogTextWriter {
 public:
  explicit LogTextWriter(std::ostream& out) : out_(out) {}

  void Add(std::string_view cp437) {
    for (char c : cp437) {
      if (cr_) {
        cr_ = false;
        // A CR that no LF follows is text.
        if (c != '\n') Put('\r');
      }
      if (c == '\r') {
        cr_ = true;
      } else if (c == '\n') {
        EndLine();
      } else {
        Put(c);
      }
    }
  }

  void Finish() {
    if (cr_) Put('\r');
    cr_ = false;
    if (inLine_) EndLine();
  }

 private:
  void Put(char c) {
    line_ += c;
    inLine_ = true;
    // Each byte stands for its own glyph, so a long line goes out in parts.
    if (line_.size() >= kPiece) {
      out_ << Cp437ToUtf8(line_);
      line_.clear();
    }
  }

  void EndLine() {
    out_ << Cp437ToUtf8(line_) << "\n";
    line_.clear();
    inLine_ = false;
  }

  std::ostream& out_;
  std::string line_;    // bytes of the line not yet written
  bool cr_ = false;     // a CR held back until the next byte shows its role
  bool inLine_ = false;  // bytes since the last line's end
};

// What a run's standard output or standard error says, kept in a file of
// the scratch directory as it comes rather than in memory, to be played
// back once the run is over (when it is to be told at all).
class Spool {
 public:
  Spool(Env& scratch, std::string name)
      : scratch_(scratch), name_(std::move(name)) {}
  ~Spool() {
    if (file_ != kNoFile) scratch_.CloseFile(file_);
  }
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  void Add(std::string_view bytes) {
    pending_.append(bytes);
    if (pending_.size() >= kPiece) Flush();
  }

  // Everything added, written out; the first I/O error number met.
  uint8_t Close() {
    Flush();
    if (file_ != kNoFile) {
      const uint8_t err = scratch_.CloseFile(file_);
      if (error_ == kIoOk) error_ = err;
      file_ = kNoFile;
    }
    return error_;
  }

  // Hands what was spooled to `piece`, in order; call after Close.
  uint8_t PlayBack(const std::function<void(std::string_view)>& piece) {
    if (!made_) return kIoOk;
    return ReadFilePieces(scratch_, name_, 0, piece);
  }

  const std::string& name() const { return name_; }

 private:
  void Flush() {
    if (pending_.empty() || error_ != kIoOk) return;
    if (!made_) {
      made_ = true;
      error_ = scratch_.CreateNewFile(name_, &file_);
      if (error_ != kIoOk) return;
    }
    uint32_t put = 0;
    error_ = scratch_.WriteFile(
        file_, reinterpret_cast<const uint8_t*>(pending_.data()),
        static_cast<uint32_t>(pending_.size()), &put);
    if (error_ == kIoOk && put < pending_.size()) error_ = kIoDiskFull;
    pending_.clear();
  }

  Env& scratch_;
  std::string name_;
  FileHandle file_ = kNoFile;
  bool made_ = false;
  uint8_t error_ = kIoOk;
  std::string pending_;  // added, not yet written
};

// The run as CapturingEnv runs it (a batch run, the keyboard of the board's
// Env), with what it says spooled: standard error as the UTF-8 lines that
// preview shows, standard output as the bytes written.
class SpoolingEnv : public CapturingEnv {
 public:
  SpoolingEnv(Env& inner, Env& scratch)
      : CapturingEnv(inner, CapturingEnv::Keys::kFromInner),
        shown_(scratch, "SHOWN"),
        stdout_(scratch, "STDOUT") {}

  uint8_t WriteStdout(const uint8_t* bytes, size_t n) override {
    stdout_.Add(std::string_view(reinterpret_cast<const char*>(bytes), n));
    return kIoOk;
  }
  void WriteStderrLine(const std::string& cp437) override { Shown(cp437); }
  void WriteStderrRaw(const std::string& text) override {
    // The one raw text is the "Runtime error" line, which ends in its own
    // line feed.
    std::string_view line = text;
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    Shown(line);
  }

  Spool& shown() { return shown_; }
  Spool& standardOutput() { return stdout_; }

 private:
  void Shown(std::string_view cp437) {
    shown_.Add(Cp437ToUtf8(cp437));
    shown_.Add("\n");
  }

  Spool shown_, stdout_;
};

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
    SpoolingEnv run(copies, *scratchEnv_);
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
    for (Spool* spool : {&run.shown(), &run.standardOutput()}) {
      if (const uint8_t err = spool->Close()) {
        Fail(io_, "cannot keep what the run says in the temporary directory (" +
                      spool->name() + "): " + IoErrorText(err));
        return kToolFailed;
      }
    }
    TellRun(copies, run, code);
    if (options_.diff && !TellChanges(copies, settings)) return kToolFailed;
    return kToolOk;
  }

 private:
  // What the log's section and --diff compare the run's files with: the
  // board's as they are.  A file the board lacks is empty here.
  // Only the log's size is kept: the section shows what the run adds
  // after it.  The user file is read through here so that one that cannot
  // be read stops the preview before the run, and is read again, a few
  // records at a time, when it is compared.
  bool ReadBefore() {
    uint64_t usersSize = 0;
    if (!log_.empty() && !ReadIfThere(log_, &logBeforeSize_)) return false;
    return !options_.diff || ReadIfThere(users_, &usersSize);
  }

  bool ReadIfThere(const std::string& name, uint64_t* size) {
    *size = 0;
    if (!FileExists(io_.env, name)) return true;
    const uint8_t err = ReadFileSize(io_.env, name, size);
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

  void TellRun(Env& copies, SpoolingEnv& run, int code) {
    io_.out << "--- what queldran would show:\n";
    run.shown().PlayBack([this](std::string_view p) { io_.out << p; });
    LogTextWriter log(io_.out);
    const auto addToLog = [&log](std::string_view p) { log.Add(p); };
    if (log_.empty()) {
      io_.out
          << "--- what queldran would write to standard output (its log):\n";
      run.standardOutput().PlayBack(addToLog);
    } else {
      io_.out << "--- what queldran would add to " << log_ << ":\n";
      // What the run appended: the bytes after the log's old size.
      if (FileExists(copies, log_)) {
        ReadFilePieces(copies, log_, logBeforeSize_, addToLog);
      }
    }
    log.Finish();
    io_.out << "--- queldran would end with exit code " << code << " ("
            << ExitMeaning(code) << ")\n";
    if (code == kExitDbfLayout) TellRepair();
  }

  // What the run did to the user file, record by record.
  // Both files are read a few records at a time, and each user's change is
  // written as it is found.
  bool TellChanges(Env& copies, const RunSettings& s) {
    UserRecordReader before(io_.env, users_);
    UserRecordReader after(copies, users_);
    // An overwrite run that got as far as its fresh file made every user
    // but the sysop anew.
    bool fresh = false;
    if (s.modeOverwrite) {
      fresh = !SameUserBytes(before, after);
      before.Rewind();
      after.Rewind();
    }
    io_.out << "--- what queldran would change in " << users_
            << ", user by user:\n";
    const UserDiffTotals diff = DiffUserRecords(
        before, after, fresh, [this](const UserChange& c) {
          WriteUserChange(io_.out, c, options_.json);
        });
    const size_t updated = diff.updated, appended = diff.appended,
                 removed = diff.removed;
    // A file that cannot be read to its end gives no whole list.
    for (const UserRecordReader* r : {&before, &after}) {
      if (r->error() != kIoOk) {
        Fail(io_, "cannot read " + users_ +
                      (r == &after ? " (the run's copy)" : "") + ": " +
                      IoErrorText(r->error()));
        return false;
      }
    }
    if (diff.tailChanged) {
      io_.out << "preview: the bytes after the last whole record would "
                 "change\n";
    }
    io_.out << "preview: " << updated << " users updated, " << appended
            << " appended, " << diff.unchanged << " unchanged";
    if (fresh) io_.out << ", " << removed << " removed (a fresh user file)";
    io_.out << "\n";
    return true;
  }

  // A table that another program saved with the importer's fields but not
  // its header is refused for its layout; repair is the way back.
  void TellRepair() {
    // Repair's verdict takes every record: the table is walked through
    // its file a piece at a time, never held.
    InputFile input;
    if (dbf_.empty() || !FileExists(io_.env, dbf_) ||
        input.Open(io_.env, dbf_) != kIoOk) {
      return;
    }
    TableFile table(input);
    if (!Repairable(table)) return;
    io_.out << "preview: queldran-tool repair " << dbf_
            << " NEW.DBF writes the table in the layout queldran takes\n";
  }

  void TellRecordCount() {
    uint64_t size = 0;
    if (!FileExists(io_.env, dbf_) ||
        ReadFileSize(io_.env, dbf_, &size) != kIoOk ||
        size < kDbfHeaderLength) {
      return;
    }
    const uint64_t records = (size - kDbfHeaderLength) / kDbfRecordLength;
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
  uint64_t logBeforeSize_ = 0;  // the log's size as it was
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
