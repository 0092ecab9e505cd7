/*
 * Moves file contents in and out in pieces of at most kFilePiece bytes on the reading side, with
 * "-" standing for the standard streams. InputFile gives standard input a size and a seekable
 * position by first copying it into a scratch file. OutputFile collects bytes in pending_, writes
 * them to a scratch file beside the target, and puts that in the target's place only in Finish;
 * without Finish the target is left alone. Its first error stays in error_, turns later writes
 * into no-ops and is reported once, by Finish.
 */
#include "tool_files.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <utility>

#include "platform/cp437.h"
#include "platform/io_errors.h"
#include "tables/dbf_table.h"
#include "text/text_helpers.h"

namespace queldran::tool {

std::string IoErrorText(uint8_t ioError) {
  std::string text = IoErrorCause(ioError);
  // queldran names the variable on a line of its own; the tool's message
  // is one line, so the way out goes at its end.
  if (ioError == kIoInvalidDrive) {
    text += "; where drives are folders, map it: QUELDRAN_DRIVE_<letter>=folder";
  }
  return text;
}

std::string FileError(const std::string& name, uint8_t ioError) {
  return name + ": " + IoErrorText(ioError);
}

bool IsStandardInput(const std::string& name) {
  return name == "-" || name == "/dev/stdin";
}

bool IsStandardOutput(const std::string& name) {
  return name == "-" || name == "/dev/stdout";
}

InputFile::~InputFile() {
  // Closed before the spool's directory goes: Windows removes no open file.
  Close();
}

// Only this form knows standard input; the Env form below takes "-" as an ordinary file name.
uint8_t InputFile::Open(Io& io, const std::string& name) {
  if (!IsStandardInput(name)) return Open(io.env, name);
  env_ = &io.env;
  return Sized(SpoolStandardInput(io));
}

uint8_t InputFile::Open(Env& env, const std::string& name) {
  env_ = &env;
  return Sized(env_->OpenFile(name, OpenMode::kRead, &file_));
}

// The common end of both Open forms: it passes an earlier error through, or asks for the size.
// After any failure the handle is closed and cleared, so SpoolStandardInput may return with its
// file still open.
uint8_t InputFile::Sized(uint8_t err) {
  position_ = 0;
  size_ = 0;
  if (err == kIoOk) err = env_->FileSize(file_, &size_);
  if (err != kIoOk) {
    if (file_ != kNoFile) env_->CloseFile(file_);
    file_ = kNoFile;
  }
  return err;
}

// A stream can be neither measured nor rewound, so all of it is copied to disk before the first
// Read.
uint8_t InputFile::SpoolStandardInput(Io& io) {
  if (io.in == nullptr) return kIoFileNotFound;
  std::string problem;
  spool_ = ScratchDirectory::MakeTemporary(&problem);
  if (spool_ == nullptr) return kIoPathNotFound;
  uint8_t err = env_->CreateNewFile(spool_->path() + "/STDIN", &file_);
  if (err != kIoOk) {
    file_ = kNoFile;
    return err;
  }
  std::string piece(kFilePiece, '\0');
  while (err == kIoOk && *io.in) {
    io.in->read(piece.data(), static_cast<std::streamsize>(piece.size()));
    // A short last piece sets the stream's fail state although its bytes are good, so gcount
    // decides what is written. With kFilePiece + 10 bytes of input, the second read yields 10 and
    // the loop then ends. bad() is tested separately, because a real read error would otherwise
    // pass for the end of the input.
    const auto got = static_cast<uint32_t>(io.in->gcount());
    if (io.in->bad()) return kIoHardwareFailure;
    if (got == 0) break;
    uint32_t put = 0;
    err = env_->WriteFile(file_, reinterpret_cast<const uint8_t*>(piece.data()),
                          got, &put);
    if (err == kIoOk && put < got) err = kIoDiskFull;
  }
  // Back to the start, to match the position_ of 0 that Sized sets.
  return err != kIoOk ? err : env_->SeekFile(file_, 0);
}

// Keeps reading until n bytes are there, so a shorter result means the end of the file and an
// empty one that nothing was left. On an error *bytes is empty and position_ does not move.
uint8_t InputFile::Read(size_t n, std::string* bytes) {
  bytes->clear();
  bytes->resize(n);
  size_t got = 0;
  while (got < n) {
    uint32_t want = static_cast<uint32_t>(std::min<size_t>(n - got, kFilePiece));
    uint32_t put = 0;
    uint8_t err = env_->ReadFile(
        file_, reinterpret_cast<uint8_t*>(bytes->data()) + got, want, &put);
    if (err != kIoOk) {
      bytes->clear();
      return err;
    }
    if (put == 0) break;
    got += put;
  }
  bytes->resize(got);
  position_ += got;
  return kIoOk;
}

uint8_t InputFile::Rewind(uint64_t offset) {
  position_ = offset;
  return env_->SeekFile(file_, offset);
}

uint8_t InputFile::Close() {
  // Clearing the handle lets the destructor run after an explicit Close: the second call finds
  // kNoFile and answers kIoOk.
  uint8_t err = file_ != kNoFile ? env_->CloseFile(file_) : kIoOk;
  file_ = kNoFile;
  return err;
}

// The view handed to `piece` is valid only during that call, since the next read reuses the
// buffer. An empty file, or a start at its end, makes no call at all.
uint8_t ReadFilePieces(Env& env, const std::string& name, uint64_t from,
                       const std::function<void(std::string_view)>& piece) {
  InputFile input;
  uint8_t err = input.Open(env, name);
  if (err != kIoOk) return err;
  if (from > 0) err = input.Rewind(from);
  std::string bytes;
  while (err == kIoOk) {
    err = input.Read(kFilePiece, &bytes);
    if (err != kIoOk || bytes.empty()) break;
    piece(bytes);
  }
  const uint8_t closeErr = input.Close();
  return err != kIoOk ? err : closeErr;
}

uint8_t ReadFileSize(Env& env, const std::string& name, uint64_t* size) {
  *size = 0;
  // The size is counted by reading the file through, so after an error *size holds only what was
  // read until then.
  return ReadFilePieces(env, name, 0,
                        [size](std::string_view p) { *size += p.size(); });
}

uint8_t CopyToNewFile(Env& env, const std::string& from,
                      const std::string& to) {
  uint8_t err = env.EraseFile(to);
  // Nothing to erase is the normal case; any other error stops before the copy begins.
  if (err != kIoOk && err != kIoFileNotFound) return err;
  FileHandle out = kNoFile;
  if ((err = env.CreateNewFile(to, &out)) != kIoOk) return err;
  uint8_t writeErr = kIoOk;
  err = ReadFilePieces(env, from, 0, [&](std::string_view p) {
    // The callback cannot stop the reading, so after a failed write the remaining pieces are
    // dropped and the first error is kept.
    if (writeErr != kIoOk) return;
    uint32_t put = 0;
    writeErr = env.WriteFile(out, reinterpret_cast<const uint8_t*>(p.data()),
                             static_cast<uint32_t>(p.size()), &put);
    if (writeErr == kIoOk && put < p.size()) writeErr = kIoDiskFull;
  });
  if (err == kIoOk) err = writeErr;
  // Synced before the close, while the handle is still valid. The close runs whatever happened
  // before, and its error counts only when there was none earlier.
  if (err == kIoOk) err = env.SyncFile(out);
  const uint8_t closeErr = env.CloseFile(out);
  if (err == kIoOk) err = closeErr;
  if (err != kIoOk) {
    env.EraseFile(to);
    return err;
  }
  return env.SyncDirectoryOf(to);
}

// The suffix is appended to the whole name, so the scratch file lies in the target's own
// directory: USERLOG.DBF gives USERLOG.DBF.$$$.
std::string ScratchNameOf(const std::string& name) { return name + ".$$$"; }

// standard_ is worked out from name_, as the parameter has been moved from; name_ must therefore
// be declared before it. A failure here is only stored, and comes out in Finish.
OutputFile::OutputFile(Io& io, std::string name)
    : io_(io), name_(std::move(name)), standard_(IsStandardOutput(name_)) {
  if (standard_) return;
  scratch_ = ScratchNameOf(name_);
  // What a run that died left under the scratch name goes (the entry
  // itself, never what a link there points at); the create then makes a
  // new file, never one reached through a planted link.
  error_ = io_.env.EraseFile(scratch_);
  if (error_ == kIoFileNotFound) error_ = kIoOk;
  if (error_ == kIoOk) error_ = io_.env.CreateNewFile(scratch_, &file_);
  if (error_ == kIoOk) {
    created_ = true;
  } else {
    file_ = kNoFile;
  }
}

OutputFile::~OutputFile() {
  if (file_ != kNoFile) io_.env.CloseFile(file_);
  // created_ is still set only when Finish has not run, so an abandoned output leaves no scratch
  // file behind.
  if (created_) io_.env.EraseFile(scratch_);
}

void OutputFile::Write(std::string_view bytes) {
  // Counts bytes still pending as well, so written_ is the offset at which the next Write lands.
  written_ += bytes.size();
  if (error_ != kIoOk) return;
  pending_ += bytes;
  if (pending_.size() >= kFilePiece) Flush();
}

// Overwrites bytes already written, such as a count known only at the end, and cannot extend the
// file: after 1000 bytes, 4 bytes at offset 996 are taken and at 997 ignored. Standard output
// cannot seek, so there the call does nothing.
void OutputFile::WriteAt(uint64_t offset, std::string_view bytes) {
  if (standard_ || offset + bytes.size() > written_) return;
  // Pending bytes go out first, since the range may lie among them and the seek below would
  // misplace them.
  Flush();
  if (error_ != kIoOk) return;
  error_ = io_.env.SeekFile(file_, offset);
  if (error_ == kIoOk) Put(bytes);
  // Back to the end, or the next Flush would overwrite the middle of the file.
  if (error_ == kIoOk) error_ = io_.env.SeekFile(file_, written_);
}

void OutputFile::Put(std::string_view bytes) {
  uint32_t put = 0;
  error_ = io_.env.WriteFile(file_, reinterpret_cast<const uint8_t*>(bytes.data()),
                             static_cast<uint32_t>(bytes.size()), &put);
  // A short write without an error number is taken as a full disk.
  if (error_ == kIoOk && put < bytes.size()) error_ = kIoDiskFull;
}

void OutputFile::Flush() {
  if (pending_.empty() || error_ != kIoOk) return;
  if (standard_) {
    // A failure here shows only in the stream's own state, which Finish tests.
    io_.out.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
  } else {
    Put(pending_);
  }
  pending_.clear();
}

// To be called once, after the last Write. The order matters: the scratch file is flushed, synced
// and closed before it replaces the target, so an error in any of these steps leaves the old file
// standing.
bool OutputFile::Finish() {
  Flush();
  if (standard_) {
    io_.out.flush();
    if (io_.out) return true;
    Fail(io_, "standard output: " + IoErrorText(kIoHardwareFailure));
    return false;
  }
  if (file_ != kNoFile) {
    if (error_ == kIoOk) error_ = io_.env.SyncFile(file_);
    uint8_t closeErr = io_.env.CloseFile(file_);
    file_ = kNoFile;
    if (error_ == kIoOk) error_ = closeErr;
  }
  if (error_ == kIoOk) error_ = io_.env.ReplaceFile(scratch_, name_);
  if (error_ == kIoOk) {
    created_ = false;  // moved into place: the file stays
    // The directory is synced for the new name to last. If that fails, false is returned although
    // the new file is already in place.
    error_ = io_.env.SyncDirectoryOf(name_);
  } else if (created_) {
    created_ = false;
    io_.env.EraseFile(scratch_);
  }
  if (error_ == kIoOk) return true;
  Fail(io_, FileError(name_, error_));
  return false;
}

std::ostream& ReportTo(Io& io, const std::string& output) {
  // When the data itself goes to standard output, reports move to the error stream so that they do
  // not mix with it in a pipe.
  return IsStandardOutput(output) ? io.err : io.out;
}

bool OutputAllowed(Io& io, const std::string& name, bool force) {
  if (force || IsStandardOutput(name) || !FileExists(io.env, name)) {
    return true;
  }
  Fail(io, name + " exists (give --force to write over it)");
  return false;
}

bool WriteOutput(Io& io, const std::string& name, const std::string& bytes) {
  // Even if opening the scratch file failed, Write is harmless and Finish reports the error.
  OutputFile file(io, name);
  file.Write(bytes);
  return file.Finish();
}

std::string Printable(std::string_view utf8) {
  std::string shown;
  for (size_t i = 0; i < utf8.size();) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3
                                 : lead >= 0xC2 ? 2 : 0;
    bool valid = n > 0 && lead <= 0xF4 && i + n <= utf8.size();
    for (size_t k = 1; valid && k < n; ++k) {
      valid = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
    }
    // 0xC3 at the very end of the text lands here, as its second byte is missing; 0xC3 0xA9 passes
    // and is copied whole.
    if (!valid) {
      shown += Cp437ToUtf8(utf8.substr(i, 1));
      ++i;
      continue;
    }
    std::string_view seq = utf8.substr(i, n);
    i += n;
    if (n == 1) {
      shown += lead < 0x20 || lead == 0x7F ? Cp437ToUtf8(seq) : std::string(seq);
    } else if (n == 2 && lead == 0xC2 &&
               static_cast<unsigned char>(seq[1]) < 0xA0) {
      shown += "\xEF\xBF\xBD";  // a C1 control
    } else {
      shown += seq;
    }
  }
  return shown;
}

}  // namespace queldran::tool
