// The real Env on Windows: DOS file calls over the Win32 file API (names
// are case-blind there already, and drive letters and "\" are native), the
// local clock, the standard streams, and the console through
// WindowsConsole.
#include "platform/windows/win32.h"

#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "platform/dos_names.h"
#include "platform/host_env.h"
#include "platform/io_errors.h"
#include "platform/windows/win32_errors.h"
#include "platform/windows/win32_text.h"
#include "platform/windows/windows_console.h"

namespace queldran {

namespace {

// Where the last component of `name` starts: after its last separator, or
// after the drive of "C:NAME".
size_t LastComponentStart(const std::string& name) {
  size_t cut = name.size();
  while (cut > 0 && !IsDosSeparator(name[cut - 1]) &&
         !(cut == 2 && HasDriveLetter(name))) {
    --cut;
  }
  return cut;
}

uint8_t LastError() { return DosErrorFromWin32(GetLastError()); }

// One open file.  Every handle call goes through these few helpers, so a
// new call of the Env is one more of them.
struct OpenFileSlot {
  HANDLE handle = INVALID_HANDLE_VALUE;
  OpenMode mode = OpenMode::kRead;

  bool IsOpen() const { return handle != INVALID_HANDLE_VALUE; }

  uint8_t Read(uint8_t* buffer, uint32_t n, uint32_t* got) const {
    *got = 0;
    while (*got < n) {
      DWORD r = 0;
      if (!::ReadFile(handle, buffer + *got, n - *got, &r, nullptr)) {
        return LastError();
      }
      if (r == 0) break;  // the end of the file
      *got += r;
    }
    return kIoOk;
  }

  uint8_t Write(const uint8_t* buffer, uint32_t n, uint32_t* put) const {
    *put = 0;
    while (*put < n) {
      DWORD w = 0;
      if (!::WriteFile(handle, buffer + *put, n - *put, &w, nullptr)) {
        const DWORD e = GetLastError();
        // A full disk is a short write, as DOS reported it: the caller
        // sees fewer bytes stored and reports 101 itself.
        if (e == ERROR_DISK_FULL || e == ERROR_HANDLE_DISK_FULL) break;
        return DosErrorFromWin32(e);
      }
      if (w == 0) break;
      *put += w;
    }
    return kIoOk;
  }

  uint8_t Seek(uint64_t offset) const {
    LARGE_INTEGER to;
    to.QuadPart = offset;
    return SetFilePointerEx(handle, to, nullptr, FILE_BEGIN) ? kIoOk
                                                             : LastError();
  }

  uint8_t Size(uint64_t* size) const {
    *size = 0;
    LARGE_INTEGER s;
    if (!GetFileSizeEx(handle, &s)) return LastError();
    if (s.QuadPart < 0) return kIoHardwareFailure;
    *size = static_cast<uint64_t>(s.QuadPart);
    return kIoOk;
  }

  // Sets the end of the file without moving the position (a larger size
  // pads with NUL bytes, as the file system fills a grown file).
  uint8_t Truncate(uint64_t size) const {
    FILE_END_OF_FILE_INFO info;
    info.EndOfFile.QuadPart = size;
    return SetFileInformationByHandle(handle, FileEndOfFileInfo, &info,
                                      sizeof info)
               ? kIoOk
               : LastError();
  }

  uint8_t Sync() const {
    return FlushFileBuffers(handle) ? kIoOk : LastError();
  }

  uint8_t Close() {
    const HANDLE h = handle;
    handle = INVALID_HANDLE_VALUE;
    return CloseHandle(h) ? kIoOk : LastError();
  }
};

void WriteAllIgnoringErrors(HANDLE h, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD w = 0;
    const DWORD n = static_cast<DWORD>(bytes.size() - done);
    if (!::WriteFile(h, bytes.data() + done, n, &w, nullptr) || w == 0) {
      return;
    }
    done += w;
  }
}

class WindowsEnv : public Env {
 public:
  explicit WindowsEnv(const std::string& workingDirectory)
      : workingDirectory_(workingDirectory.empty() ? "." : workingDirectory) {}

  ~WindowsEnv() override {
    for (OpenFileSlot& slot : files_) {
      if (slot.IsOpen()) slot.Close();
    }
  }

  uint8_t OpenFile(const std::string& name, OpenMode mode,
                   FileHandle* out) override {
    *out = kNoFile;
    if (!NameFitsHost(name)) return kIoPathNotFound;
    if (NamesNoEntry(name)) return kIoFileNotFound;
    const DWORD access = mode == OpenMode::kRead    ? GENERIC_READ
                         : mode == OpenMode::kWrite ? GENERIC_WRITE
                                                    : GENERIC_READ | GENERIC_WRITE;
    return OpenSlot(name, access, OPEN_EXISTING, mode, out);
  }

  uint8_t CreateFile(const std::string& name, FileHandle* out) override {
    *out = kNoFile;
    if (!NameFitsHost(name)) return kIoPathNotFound;
    if (NamesNoEntry(name)) return kIoFileNotFound;
    return OpenSlot(name, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS,
                    OpenMode::kReadWrite, out);
  }

  // CREATE_NEW fails on any entry under the name, a symbolic link or a
  // junction included, whose target it never reaches.
  uint8_t CreateNewFile(const std::string& name, FileHandle* out) override {
    *out = kNoFile;
    if (!NameFitsHost(name)) return kIoPathNotFound;
    if (NamesNoEntry(name)) return kIoFileNotFound;
    return OpenSlot(name, GENERIC_READ | GENERIC_WRITE, CREATE_NEW,
                    OpenMode::kReadWrite, out);
  }

  uint8_t ReadFile(FileHandle file, uint8_t* buffer, uint32_t n,
                   uint32_t* got) override {
    *got = 0;
    OpenFileSlot* slot = Slot(file);
    if (slot == nullptr) return kIoBadHandle;
    if (slot->mode == OpenMode::kWrite) return kIoAccessDenied;
    return slot->Read(buffer, n, got);
  }

  uint8_t WriteFile(FileHandle file, const uint8_t* buffer, uint32_t n,
                    uint32_t* put) override {
    *put = 0;
    OpenFileSlot* slot = Slot(file);
    if (slot == nullptr) return kIoBadHandle;
    if (slot->mode == OpenMode::kRead) return kIoAccessDenied;
    return slot->Write(buffer, n, put);
  }

  uint8_t SeekFile(FileHandle file, uint64_t offset) override {
    OpenFileSlot* slot = Slot(file);
    return slot == nullptr ? kIoBadHandle : slot->Seek(offset);
  }

  uint8_t FileSize(FileHandle file, uint64_t* size) override {
    *size = 0;
    OpenFileSlot* slot = Slot(file);
    return slot == nullptr ? kIoBadHandle : slot->Size(size);
  }

  uint8_t TruncateFile(FileHandle file, uint64_t size) override {
    OpenFileSlot* slot = Slot(file);
    if (slot == nullptr) return kIoBadHandle;
    if (slot->mode == OpenMode::kRead) return kIoAccessDenied;
    return slot->Truncate(size);
  }

  uint8_t SyncFile(FileHandle file) override {
    OpenFileSlot* slot = Slot(file);
    return slot == nullptr ? kIoBadHandle : slot->Sync();
  }

  uint8_t CloseFile(FileHandle file) override {
    OpenFileSlot* slot = Slot(file);
    return slot == nullptr ? kIoBadHandle : slot->Close();
  }

  uint8_t RenameFile(const std::string& from, const std::string& to) override {
    if (!NameFitsHost(from) || !NameFitsHost(to)) return kIoPathNotFound;
    if (NamesNoEntry(from) || NamesNoEntry(to)) return kIoFileNotFound;
    const std::wstring source = HostPath(from), target = HostPath(to);
    if (GetFileAttributesW(source.c_str()) == INVALID_FILE_ATTRIBUTES) {
      return LastError();
    }
    // A target that differs from the source in case only is the same file
    // to Windows, which would just respell it; on DOS the name was taken.
    if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
      return kIoAccessDenied;
    }
    // Without MOVEFILE_REPLACE_EXISTING a file that appears in between is
    // never replaced; write-through makes the new name durable at once.
    if (!MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
      return LastError();
    }
    return kIoOk;
  }

  uint8_t ReplaceFile(const std::string& from, const std::string& to) override {
    if (!NameFitsHost(from) || !NameFitsHost(to)) return kIoPathNotFound;
    if (NamesNoEntry(from) || NamesNoEntry(to)) return kIoFileNotFound;
    const std::wstring source = HostPath(from), target = HostPath(to);
    if (GetFileAttributesW(source.c_str()) == INVALID_FILE_ATTRIBUTES) {
      return LastError();
    }
    // A directory is never replaced: "access denied", as for an erase.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return kIoAccessDenied;
    }
    // One step that replaces the old file: there is no moment without a
    // file under the target's name, and write-through makes it durable.
    if (!MoveFileExW(source.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return LastError();
    }
    return kIoOk;
  }

  uint8_t EraseFile(const std::string& name) override {
    if (!NameFitsHost(name)) return kIoPathNotFound;
    if (NamesNoEntry(name)) return kIoFileNotFound;
    // A directory answers "access denied", as DOS did.
    return DeleteFileW(HostPath(name).c_str()) ? kIoOk : LastError();
  }

  // NTFS commits directory entries through its journal, and renames are
  // written through; what is left to check is that the directory is there.
  uint8_t SyncDirectoryOf(const std::string& name) override {
    if (!NameFitsHost(name)) return kIoPathNotFound;
    const std::string directory = name.substr(0, LastComponentStart(name));
    const std::wstring path = HostPath(directory.empty() ? "." : directory);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const uint8_t err = LastError();
      return err == kIoFileNotFound ? kIoPathNotFound : err;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? kIoOk : kIoPathNotFound;
  }

  bool FindFirst(const std::string& pattern) override {
    if (NamesNoEntry(pattern)) return false;
    const size_t cut = LastComponentStart(pattern);
    const std::string last = pattern.substr(cut);
    // The wildcards are the search's own; every other byte must fit.
    std::string plain = pattern;
    for (size_t i = cut; i < plain.size(); ++i) {
      if (plain[i] == '?' || plain[i] == '*') plain[i] = 'X';
    }
    if (!NameFitsHost(plain)) return false;
    if (!HasWildcards(last)) {
      return GetFileAttributesW(HostPath(pattern).c_str()) !=
             INVALID_FILE_ATTRIBUTES;
    }
    if (HasWildcards(pattern.substr(0, cut))) return false;
    // The directory is listed and matched here, not by FindFirstFile's own
    // pattern, which also matches the short 8.3 names ("*.BBS" would find
    // "USERLOG.BBSX" through "USERLO~1.BBS").
    std::string all = pattern.substr(0, cut) + "*";
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileExW(HostPath(all).c_str(), FindExInfoBasic,
                                     &entry, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return false;
    bool found = false;
    do {
      const std::wstring_view n(entry.cFileName);
      if (n == L"." || n == L"..") continue;
      std::string cp437;
      if (!Cp437FromWide(n, &cp437)) continue;  // no DOS spelling
      found = WildcardMatch(last, cp437);
    } while (!found && FindNextFileW(search, &entry));
    FindClose(search);
    return found;
  }

  uint8_t FileModified(const std::string& name, FileTime* when) override {
    *when = FileTime{};
    if (!NameFitsHost(name)) return kIoPathNotFound;
    if (NamesNoEntry(name)) return kIoFileNotFound;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(HostPath(name).c_str(), GetFileExInfoStandard,
                              &data)) {
      return LastError();
    }
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return kIoAccessDenied;
    }
    // The second in local time, as the log's times are given; the
    // fraction from the file time's own 100 ns units, since a SYSTEMTIME
    // keeps milliseconds only.
    SYSTEMTIME utc, local;
    if (!FileTimeToSystemTime(&data.ftLastWriteTime, &utc) ||
        !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
      return LastError();
    }
    when->local = Reading(local);
    const uint64_t ticks =
        (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
        data.ftLastWriteTime.dwLowDateTime;
    when->nanosecond = static_cast<uint32_t>(ticks % 10000000u) * 100u;
    return kIoOk;
  }

  uint8_t IsLink(const std::string& name, bool* link) override {
    *link = false;
    if (!NameFitsHost(name)) return kIoPathNotFound;
    if (NamesNoEntry(name)) return kIoFileNotFound;
    const DWORD attributes = GetFileAttributesW(HostPath(name).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
    *link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    return kIoOk;
  }

  // A file is known by its volume's serial number and its file index;
  // backup semantics let a directory be opened for the question too.
  uint8_t SameFile(const std::string& a, const std::string& b,
                   bool* same) override {
    *same = false;
    BY_HANDLE_FILE_INFORMATION ia, ib;
    uint8_t err = Identify(a, &ia);
    if (err == kIoOk) err = Identify(b, &ib);
    if (err != kIoOk) return err;
    *same = ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
            ia.nFileIndexHigh == ib.nFileIndexHigh &&
            ia.nFileIndexLow == ib.nFileIndexLow;
    return kIoOk;
  }

  // The full name Windows makes of the working directory, in the code
  // page the reports are written in; a letter that code page lacks is
  // shown as "?" rather than leaving the line out.
  uint8_t WorkingDirectory(std::string* out) override {
    const std::wstring relative = HostPath(".");
    const DWORD need = GetFullPathNameW(relative.c_str(), 0, nullptr, nullptr);
    if (need == 0) return LastError();
    std::wstring full(need, L'\0');
    const DWORD got =
        GetFullPathNameW(relative.c_str(), need, full.data(), nullptr);
    if (got == 0 || got >= need) return LastError();
    full.resize(got);
    if (full.size() > 3 && full.back() == L'\\') full.pop_back();
    if (!Cp437FromWide(full, out)) {
      out->clear();
      for (wchar_t c : full) {
        out->push_back(c < 0x80 ? static_cast<char>(c) : '?');
      }
    }
    return kIoOk;
  }

  bool NameFitsHost(std::string_view name) override {
    return NameBytesFit(name, NameRules::kWindows);
  }

  // ---- Locks ----------------------------------------------------------

  // LockFileEx over every byte the file could ever have: Windows drops the
  // lock when the handle closes or the process ends, however it ends.  It
  // does not tell who holds a lock, so the holder is always 0.
  uint8_t LockFile(const std::string& name, FileHandle* out,
                   uint32_t* holder) override {
    *out = kNoFile;
    *holder = 0;
    if (!NameFitsHost(name)) return kIoPathNotFound;
    if (NamesNoEntry(name)) return kIoFileNotFound;
    // A reparse point (a symbolic link or a junction) in the lock file's
    // place would make the lock, and the file it creates, some other one.
    const DWORD attributes = GetFileAttributesW(HostPath(name).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      return kIoAccessDenied;
    }
    FileHandle file = kNoFile;
    uint8_t err = OpenSlot(name, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS,
                           OpenMode::kReadWrite, &file);
    if (err != kIoOk) return err;
    OVERLAPPED whole = {};
    if (LockFileEx(Slot(file)->handle,
                   LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                   MAXDWORD, MAXDWORD, &whole)) {
      *out = file;
      return kIoOk;
    }
    const DWORD why = GetLastError();
    CloseFile(file);
    if (why == ERROR_LOCK_VIOLATION || why == ERROR_IO_PENDING) {
      return kIoLockViolation;
    }
    return DosErrorFromWin32(why);
  }

  ClockReading Now() override {
    SYSTEMTIME t;
    GetLocalTime(&t);
    return Reading(t);
  }

  static ClockReading Reading(const SYSTEMTIME& t) {
    ClockReading r;
    r.year = t.wYear;
    r.month = static_cast<uint8_t>(t.wMonth);
    r.day = static_cast<uint8_t>(t.wDay);
    r.dayOfWeek = static_cast<uint8_t>(t.wDayOfWeek);  // 0 = Sunday, as DOS
    r.hour = static_cast<uint8_t>(t.wHour);
    r.minute = static_cast<uint8_t>(t.wMinute);
    r.second = static_cast<uint8_t>(t.wSecond);
    return r;
  }

  bool StdoutIsTerminal() override { return console_.StdoutIsConsole(); }
  bool TerminalTooSmall(int* columns, int* rows) override {
    return console_.TooSmall(columns, rows);
  }

  uint8_t WriteStdout(const uint8_t* bytes, size_t n) override {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return kIoBadHandle;
    while (n > 0) {
      DWORD w = 0;
      const DWORD chunk = n > 65536 ? 65536 : static_cast<DWORD>(n);
      if (!::WriteFile(out, bytes, chunk, &w, nullptr)) return LastError();
      if (w == 0) return kIoDiskFull;
      bytes += w;
      n -= w;
    }
    return kIoOk;
  }

  // On a console the glyphs go through the wide API, which shows them
  // whatever the console's code page; anywhere else as UTF-8.
  void WriteStderrLine(const std::string& cp437) override {
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
    DWORD mode;
    if (GetConsoleMode(err, &mode)) {
      std::wstring text = WideFromCp437Glyphs(cp437);
      text += L"\r\n";
      DWORD w;
      WriteConsoleW(err, text.data(), static_cast<DWORD>(text.size()), &w,
                    nullptr);
      return;
    }
    WriteAllIgnoringErrors(err, Cp437ToUtf8(cp437) + "\n");
  }

  void WriteStderrRaw(const std::string& text) override {
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
    WriteAllIgnoringErrors(err, text);
  }

  void PresentScreen(const ScreenImage& image, bool force) override {
    console_.Present(image, force);
  }
  void RestoreTerminal() override { console_.Restore(); }
  bool KeyWaiting() override { return console_.KeyWaiting(); }
  bool InterruptArrived() override {
    return WindowsConsole::InterruptArrived();
  }
  int ReadKey() override { return console_.ReadKey(); }

 private:
  OpenFileSlot* Slot(FileHandle file) {
    const int i = file - kFirstFileHandle;
    if (i < 0 || i >= kMaxOpenFiles || !files_[i].IsOpen()) return nullptr;
    return &files_[i];
  }

  // An empty name, a name that ends in a separator or a bare drive ("C:")
  // names a directory at most, never a file.
  static bool NamesNoEntry(const std::string& name) {
    return name.empty() || IsDosSeparator(name.back()) ||
           (name.size() == 2 && HasDriveLetter(name));
  }

  // The name as Windows takes it: code page 437 bytes as their Unicode
  // letters, a relative name (no drive, no leading separator) below the
  // working directory.  "C:NAME" stays relative to drive C's own current
  // directory, as on DOS.
  std::wstring HostPath(const std::string& name) const {
    const bool relative =
        !HasDriveLetter(name) && !(name.size() > 0 && IsDosSeparator(name[0]));
    std::string full = name;
    if (relative && workingDirectory_ != ".") {
      full = workingDirectory_;
      if (!IsDosSeparator(full.back())) full += '\\';
      full += name;
    }
    return WideFromCp437Name(full);
  }

  uint8_t Identify(const std::string& name, BY_HANDLE_FILE_INFORMATION* info) {
    if (!NameFitsHost(name)) return kIoPathNotFound;
    // A directory named by its separator, by nothing or by its drive alone
    // is asked for as its "." entry.
    std::string path = name;
    if (NamesNoEntry(path)) path += ".";
    const HANDLE h = ::CreateFileW(
        HostPath(path).c_str(), 0,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    const bool ok = GetFileInformationByHandle(h, info) != 0;
    const uint8_t err = ok ? kIoOk : LastError();
    CloseHandle(h);
    return err;
  }

  uint8_t OpenSlot(const std::string& name, DWORD access, DWORD disposition,
                   OpenMode mode, FileHandle* out) {
    int i = 0;
    while (i < kMaxOpenFiles && files_[i].IsOpen()) ++i;
    if (i == kMaxOpenFiles) return kIoTooManyOpen;
    // Shared for every use, as DOS without SHARE did: another program's
    // reader never locks the board out, and an open file can be renamed.
    const HANDLE h = ::CreateFileW(
        HostPath(name).c_str(), access,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    files_[i].handle = h;
    files_[i].mode = mode;
    *out = kFirstFileHandle + i;
    return kIoOk;
  }

  std::string workingDirectory_;
  OpenFileSlot files_[kMaxOpenFiles];
  WindowsConsole console_;
};

}  // namespace

std::unique_ptr<Env> NewHostEnv(const std::string& workingDirectory) {
  return std::make_unique<WindowsEnv>(workingDirectory);
}

void UseBinaryStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

}  // namespace queldran
