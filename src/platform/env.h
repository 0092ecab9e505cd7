// The one seam between QUELDRAN and the operating system.
//
// Everything the program needs from the host - files with DOS names, the
// clock, the terminal, the keyboard and the standard streams - goes through
// an Env.  The real one is the host's backend (NewHostEnv, host_env.h:
// PosixEnv in posix/, WindowsEnv in windows/).  EnvWrapper (below) forwards
// every call to another Env.  The tests and fuzz targets have doubles of
// their own, built apart from the programs (queldran_test_doubles):
// MemEnv (mem_env.h) keeps files in memory, CrashEnv (crash_env.h) also
// knows what a power cut would leave, and TestEnv (test_env.h), a wrapper
// over any of them, fails any file call, fixes the clock, feeds keys and
// captures what would reach the terminal.  Every one of them keeps the
// promises below; tests/platform/env_contract.h holds them to it.
//
// Conventions that hold for every call below:
//  * File names are DOS names as the configuration gives them: "\" and "/"
//    both separate components, and a component that does not exist with
//    its exact spelling matches an existing entry that differs only in the
//    case of the letters a to z (exact spelling wins; among several
//    case-only matches the one whose bytes sort lowest wins).  A relative
//    name is taken from the Env's working directory.  A name that starts
//    with a drive ("C:", "D:\TBBS\") names that drive where the host has
//    drives (Windows); on a host without them (POSIX) it names the folder
//    that the drive is mapped to (dos_names.h), and an unmapped drive
//    fails with I/O error 15.
//  * A name holding a byte that no name on the host can hold (a NUL, see
//    NameFitsHost) reaches the host in no call: the call fails with 3.
//  * Results are DOS I/O error numbers (0 = success), as listed in
//    io_errors.h: 2 not found, 3 path not found, 4 too many open files,
//    5 access denied, 6 bad handle, 15 invalid drive, 17 rename across
//    drives, 33 lock violation, 101 disk full, 162 any other failure of
//    the host.
//  * Offsets and sizes are 64-bit.  The formats this program reads stay
//    far below 4 GiB, but a file it is handed need not: a table or a user
//    file of 4 GiB or more must be counted as too large, not wrap round to
//    a small size that passes the checks.
#ifndef QUELDRAN_PLATFORM_ENV_H_
#define QUELDRAN_PLATFORM_ENV_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_names.h"

namespace queldran {

// An open file; kNoFile when nothing is open.
using FileHandle = int;
constexpr FileHandle kNoFile = -1;
// Every Env numbers its handles from 5 as DOS numbered them (0..4 being
// its standard devices) and keeps at most 32 open, about as many as a
// FILES= line allowed, so a leak of handles shows on each of them alike.
constexpr FileHandle kFirstFileHandle = 5;
constexpr int kMaxOpenFiles = 32;

enum class OpenMode : uint8_t {
  kRead,       // text files read line by line (the configuration file)
  kWrite,      // text files written (the log, which seeks to its end)
  kReadWrite,  // every byte file, also where it is only read
};

// The clock as DOS reports it.
struct ClockReading {
  uint16_t year = 1995;     // four digits
  uint8_t month = 1;        // 1..12
  uint8_t day = 1;          // 1..31
  uint8_t dayOfWeek = 0;    // 0 = Sunday .. 6 = Saturday
  uint8_t hour = 0;         // 0..23
  uint8_t minute = 0;       // 0..59
  uint8_t second = 0;       // 0..59
};

// When a file's bytes last changed: the local reading to the second, and
// how far into that second as finely as the file system keeps it (0 where
// it keeps whole seconds only).  A reading of the log is to the second, so
// a file time compares with it soundly only with its fraction: 10:00:05.9
// is still within the second the log calls 10:00:05.
struct FileTime {
  ClockReading local;
  uint32_t nanosecond = 0;  // 0..999999999
};

// One cell of the 80 x 25 text screen: a code page 437 byte and an
// attribute (foreground + 16 * background).
struct ScreenCell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
};
constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
struct ScreenImage {
  ScreenCell cells[kScreenRows][kScreenColumns];  // [row - 1][column - 1]
  int cursorColumn = 1;                           // absolute, 1-based
  int cursorRow = 1;
  bool cursorVisible = false;
};

// Key codes as the PC BIOS delivers them: ordinary keys give their byte,
// Ctrl-C gives 3, Enter 13, Esc 27; an extended key (cursor or function
// key) gives 0 followed by its scan code.
constexpr int kNoMoreKeys = -1;

// The scan codes that every backend delivers for the keys a terminal or
// console knows (F11 and F12 as the enhanced keyboard's 133 and 134).
constexpr int kScanShiftTab = 15, kScanF1 = 59, kScanHome = 71, kScanUp = 72,
              kScanPgUp = 73, kScanLeft = 75, kScanRight = 77, kScanEnd = 79,
              kScanDown = 80, kScanPgDn = 81, kScanIns = 82, kScanDel = 83,
              kScanF11 = 133, kScanF12 = 134;

class Env {
 public:
  virtual ~Env() = default;

  // ---- Files ------------------------------------------------------------

  // Opens an existing file.  kReadWrite fails with 5 on a file that cannot
  // be written (read-only file or file system), as DOS does.  A directory
  // cannot be opened (5).  The position starts at 0, also for kWrite.
  // At most 32 files are open at once (4 beyond that); reading a kWrite
  // file or writing a kRead one is refused (5).
  virtual uint8_t OpenFile(const std::string& name, OpenMode mode,
                           FileHandle* out) = 0;

  // Creates the file, or truncates an existing one to 0 bytes, open for
  // reading and writing at position 0.  A new file is made in its resolved
  // directory under the last component exactly as given.
  virtual uint8_t CreateFile(const std::string& name, FileHandle* out) = 0;

  // Creates the file only if nothing at all stands under its name: no
  // file, no directory, no link (not even one whose target is gone), no
  // entry that differs only in case.  Otherwise 5, and nothing changes.
  // Open for reading and writing at position 0.  Where another program
  // could plant a link under a name the run writes, this is the create
  // that never writes through it: the check and the create are one step.
  virtual uint8_t CreateNewFile(const std::string& name, FileHandle* out) = 0;

  // Reads up to n bytes at the current position.  Returns 0 also when the
  // file ends first: *got then tells how many bytes arrived (0 at the end).
  virtual uint8_t ReadFile(FileHandle file, uint8_t* buffer, uint32_t n,
                           uint32_t* got) = 0;

  // Writes n bytes at the current position.  Returns 0 also when the disk
  // filled up part way: *put then tells how many bytes were stored, and a
  // caller that needs them all reports 101 itself.  A refused write
  // (bad handle, file not open for writing, device error) returns its
  // error number.
  virtual uint8_t WriteFile(FileHandle file, const uint8_t* buffer, uint32_t n,
                            uint32_t* put) = 0;

  // Positions anywhere, also beyond the end of the file.  Cheap: a record
  // update seeks before each read and write.
  virtual uint8_t SeekFile(FileHandle file, uint64_t offset) = 0;

  // The file's current size in bytes.  Asking changes nothing about the
  // file and must cost its later writes nothing: the size is asked before
  // each record appended.
  virtual uint8_t FileSize(FileHandle file, uint64_t* size) = 0;

  // Sets the file's size to `size` bytes: what lies beyond is dropped (a
  // larger size pads with NUL bytes).  The position does not move.  This is
  // how a record write that stopped part way is taken back, so that no
  // partial record stays at the end of a file of whole records.
  virtual uint8_t TruncateFile(FileHandle file, uint64_t size) = 0;

  // Forces what was written to the file onto the disk, so that it survives
  // a crash.
  virtual uint8_t SyncFile(FileHandle file) = 0;

  // Closes the file; the handle is invalid afterwards, whatever the result.
  virtual uint8_t CloseFile(FileHandle file) = 0;

  // Renames a file; the target must not exist (5 if it does, as on DOS).
  virtual uint8_t RenameFile(const std::string& from,
                             const std::string& to) = 0;

  // Moves a file over another in one step (as rename(2) and MoveFileEx
  // with MOVEFILE_REPLACE_EXISTING do): at every moment the target's name
  // holds either the file it held or the one moved onto it, never nothing,
  // also across a crash.  A target that does not exist is made; one that
  // differs only in case is the one replaced, as on DOS.  A directory
  // cannot be replaced (5).  This is how a whole new file takes the place
  // of one the host needs.
  virtual uint8_t ReplaceFile(const std::string& from,
                              const std::string& to) = 0;

  // Erases a file (not a directory).
  virtual uint8_t EraseFile(const std::string& name) = 0;

  // Forces the directory entry of the named file onto the disk, so that a
  // create, rename or erase survives a crash.
  virtual uint8_t SyncDirectoryOf(const std::string& name) = 0;

  // When the named file's bytes were last changed (written, truncated, or
  // the file made or moved in by ReplaceFile, which keeps the time of the
  // bytes moved), as the local date and time with the day of the week, and
  // the fraction of the second as finely as the file system keeps it
  // (nanoseconds on Linux file systems, 100 ns on NTFS; FAT keeps 2
  // seconds).  The second is never rounded up by the fraction.  This is
  // how a tool tells whether another program wrote a file after a time the
  // log records.  Opens nothing; 2 when the file is not there, 5 for a
  // directory.
  virtual uint8_t FileModified(const std::string& name, FileTime* when) = 0;

  // True in *link when the entry under the name is a symbolic link (on
  // Windows any reparse point: a symbolic link or a junction), whether
  // or not what it points at is there.  The name's directories may be
  // links themselves; only the last component is asked about.  2 when
  // nothing stands under the name.
  virtual uint8_t IsLink(const std::string& name, bool* link) = 0;

  // True in *same when both names reach one and the same file or
  // directory, however they are spelled: through another path, through
  // links, or as two hard links of one file.  2 when either name reaches
  // nothing.  A name that ends in a separator, is empty or is a bare
  // drive ("C:") names that directory.
  virtual uint8_t SameFile(const std::string& a, const std::string& b,
                           bool* same) = 0;

  // A DOS directory search that admits every kind of entry (files,
  // directories, hidden files): true when at least one entry matches.
  // The last component may hold the wildcards "*" and "?", matched
  // without regard to the case of a to z; as on DOS, a pattern that ends
  // in ".*" also matches a name without a dot ("*.*" matches every name).
  // "." and ".." are found only when named, never by a wildcard.  False
  // for a bare drive ("C:") and for any name on a drive that names nothing
  // here.
  virtual bool FindFirst(const std::string& pattern) = 0;

  // The directory that relative names start from, as an absolute name of
  // the host ("/home/bbs", "C:\\BBS"), for a report on a file that was
  // looked for there: a program that cron or a service starts runs
  // elsewhere than the sysop's shell, and "not found" alone does not say
  // where it looked.  The host's error number when it cannot tell.
  virtual uint8_t WorkingDirectory(std::string* out) = 0;

  // True when `letter` is a drive that this host could map to a folder but
  // that has no mapping, so a fatal report can say how to map it.  Hosts
  // with drives of their own keep the default.
  virtual bool UnmappedDrive(char letter) {
    (void)letter;
    return false;
  }

  // True when every byte of `name` can stand in a file name on this host
  // (dos_names.h): a name that fails this must never reach the host, whose
  // calls would take another name than the one the run reports.  Every
  // host refuses a NUL; Windows keeps its own rules.
  virtual bool NameFitsHost(std::string_view name) {
    return NameBytesFit(name, NameRules::kPosix);
  }

  // ---- Locks ------------------------------------------------------------

  // Opens the named file for reading and writing, creating it when it is
  // missing (an existing one is never truncated, and a symbolic link as
  // the last component is refused rather than followed), and takes an
  // exclusive lock on it.  The host drops the lock when the handle is
  // closed (CloseFile) or the process ends, however it ends, so a lock
  // left by a killed process never blocks the next one.  Returns 0 with the
  // handle in *out and *holder 0; 33 (lock violation) at once, never
  // waiting, when another holder has the lock, with *holder its process id
  // where the host tells (0 where it does not), and *out kNoFile.
  // Where the host's lock belongs to the process rather than to the handle
  // (POSIX: an fcntl lock), a second LockFile of the same file in one
  // process is not refused, and closing ANY handle of that file in the
  // process drops the lock.  So nothing else in the process may open a
  // lock file.
  virtual uint8_t LockFile(const std::string& name, FileHandle* out,
                           uint32_t* holder) = 0;

  // ---- Clock ------------------------------------------------------------

  virtual ClockReading Now() = 0;

  // ---- Standard streams -------------------------------------------------

  // True when standard output is a terminal the screen can be drawn on (one
  // that can place the cursor), so the screen is drawn there.  A terminal
  // that cannot answers false: the run shows its lines on standard error
  // instead, as in batch.
  virtual bool StdoutIsTerminal() = 0;

  // True when standard output is a terminal that could place the cursor
  // but has fewer than the screen's 80 columns or 25 rows, with its size
  // in *columns and *rows.  Part of the screen would lie off it (on 20
  // rows, the status window with a fatal error), so StdoutIsTerminal
  // answers false and the run shows its lines on standard error instead.
  // The answer stays the same for the whole run.
  virtual bool TerminalTooSmall(int* columns, int* rows) = 0;

  // Writes bytes to standard output unbuffered (the log when ERROR_LOG is
  // empty and standard output is not the screen).
  virtual uint8_t WriteStdout(const uint8_t* bytes, size_t n) = 0;

  // Writes one line of code page 437 text to standard error, turned into
  // UTF-8 (control bytes as their glyphs), followed by a line feed.  This
  // is how batch runs show their messages.
  virtual void WriteStderrLine(const std::string& cp437) = 0;

  // Writes raw text (already plain ASCII/UTF-8) to standard error: the
  // "Runtime error" line.
  virtual void WriteStderrRaw(const std::string& text) = 0;

  // ---- Terminal ---------------------------------------------------------

  // Brings the terminal up to date with the screen image.  The terminal is
  // redrawn at most about 30 times a second unless `force` is set (before a
  // pause and at the end of the run).  Does nothing when standard output
  // is not a terminal.
  virtual void PresentScreen(const ScreenImage& image, bool force) = 0;

  // Gives the terminal back: its modes as they were, the cursor visible and
  // below the last screen, which stays readable.  Safe to call more than
  // once and when no terminal was taken.
  virtual void RestoreTerminal() = 0;

  // ---- Keyboard ---------------------------------------------------------

  // True when a key code is waiting.  A request to stop that reached the
  // process (SIGINT, SIGTERM or SIGHUP; on Windows a console control event)
  // counts as a waiting Ctrl-C (3).
  virtual bool KeyWaiting() = 0;

  // Waits for one key code (see above).  Returns kNoMoreKeys when standard
  // input is not a terminal and has no byte left.
  virtual int ReadKey() = 0;

  // True once a SIGINT, SIGTERM or SIGHUP (on Windows a console control
  // event) has reached this process, also after a key read has taken it
  // as a Ctrl-C.  A program that runs the importer inside it asks this to
  // tell a stop it was sent from the importer's own abort.  An Env with no
  // terminal of its own never has one.
  virtual bool InterruptArrived() { return false; }
};

// An Env that hands every call to another one, its target.  An Env that
// changes only some calls of another (fails them, records them, answers
// them itself) derives from it and overrides just those.  The target must
// outlive the wrapper.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env& target) : target_(target) {}
  // A copy would be a second wrapper of the same target, never one of the
  // wrapper it was copied from.
  EnvWrapper(const EnvWrapper&) = delete;
  EnvWrapper& operator=(const EnvWrapper&) = delete;

  Env& Target() const { return target_; }

  uint8_t OpenFile(const std::string& name, OpenMode mode,
                   FileHandle* out) override {
    return target_.OpenFile(name, mode, out);
  }
  uint8_t CreateFile(const std::string& name, FileHandle* out) override {
    return target_.CreateFile(name, out);
  }
  uint8_t CreateNewFile(const std::string& name, FileHandle* out) override {
    return target_.CreateNewFile(name, out);
  }
  uint8_t ReadFile(FileHandle file, uint8_t* buffer, uint32_t n,
                   uint32_t* got) override {
    return target_.ReadFile(file, buffer, n, got);
  }
  uint8_t WriteFile(FileHandle file, const uint8_t* buffer, uint32_t n,
                    uint32_t* put) override {
    return target_.WriteFile(file, buffer, n, put);
  }
  uint8_t SeekFile(FileHandle file, uint64_t offset) override {
    return target_.SeekFile(file, offset);
  }
  uint8_t FileSize(FileHandle file, uint64_t* size) override {
    return target_.FileSize(file, size);
  }
  uint8_t TruncateFile(FileHandle file, uint64_t size) override {
    return target_.TruncateFile(file, size);
  }
  uint8_t SyncFile(FileHandle file) override { return target_.SyncFile(file); }
  uint8_t CloseFile(FileHandle file) override {
    return target_.CloseFile(file);
  }
  uint8_t RenameFile(const std::string& from, const std::string& to) override {
    return target_.RenameFile(from, to);
  }
  uint8_t ReplaceFile(const std::string& from, const std::string& to) override {
    return target_.ReplaceFile(from, to);
  }
  uint8_t EraseFile(const std::string& name) override {
    return target_.EraseFile(name);
  }
  uint8_t SyncDirectoryOf(const std::string& name) override {
    return target_.SyncDirectoryOf(name);
  }
  uint8_t FileModified(const std::string& name, FileTime* when) override {
    return target_.FileModified(name, when);
  }
  uint8_t IsLink(const std::string& name, bool* link) override {
    return target_.IsLink(name, link);
  }
  uint8_t SameFile(const std::string& a, const std::string& b,
                   bool* same) override {
    return target_.SameFile(a, b, same);
  }
  bool FindFirst(const std::string& pattern) override {
    return target_.FindFirst(pattern);
  }
  uint8_t WorkingDirectory(std::string* out) override {
    return target_.WorkingDirectory(out);
  }
  bool UnmappedDrive(char letter) override {
    return target_.UnmappedDrive(letter);
  }
  bool NameFitsHost(std::string_view name) override {
    return target_.NameFitsHost(name);
  }
  // Locks.
  uint8_t LockFile(const std::string& name, FileHandle* out,
                   uint32_t* holder) override {
    return target_.LockFile(name, out, holder);
  }

  ClockReading Now() override { return target_.Now(); }
  bool StdoutIsTerminal() override { return target_.StdoutIsTerminal(); }
  bool TerminalTooSmall(int* columns, int* rows) override {
    return target_.TerminalTooSmall(columns, rows);
  }
  uint8_t WriteStdout(const uint8_t* bytes, size_t n) override {
    return target_.WriteStdout(bytes, n);
  }
  void WriteStderrLine(const std::string& cp437) override {
    target_.WriteStderrLine(cp437);
  }
  void WriteStderrRaw(const std::string& text) override {
    target_.WriteStderrRaw(text);
  }
  void PresentScreen(const ScreenImage& image, bool force) override {
    target_.PresentScreen(image, force);
  }
  void RestoreTerminal() override { target_.RestoreTerminal(); }
  bool KeyWaiting() override { return target_.KeyWaiting(); }
  int ReadKey() override { return target_.ReadKey(); }
  bool InterruptArrived() override { return target_.InterruptArrived(); }

 private:
  Env& target_;
};

}  // namespace queldran

#endif  // QUELDRAN_PLATFORM_ENV_H_
