// What every command does with its files: the words for an I/O error,
// the output-file rule (never over an existing file without --force),
// writing the output, and text from a file made safe to show in a message.
#ifndef QUELDRAN_TOOLS_QUELDRAN_TOOL_TOOL_FILES_H_
#define QUELDRAN_TOOLS_QUELDRAN_TOOL_TOOL_FILES_H_

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "platform/env.h"

#include "command.h"
#include "scratch_directory.h"

namespace queldran::tool {

// "file not found", "disk full", ... for a DOS I/O error number, in
// queldran's words (IoErrorCause).
std::string IoErrorText(uint8_t ioError);

// "NAME: file not found"
std::string FileError(const std::string& name, uint8_t ioError);

// "-" and the names the system gives the standard streams: a command
// that reads or writes a whole file takes them as a stream, so that it
// fits a pipe.
bool IsStandardInput(const std::string& name);
bool IsStandardOutput(const std::string& name);

// The most bytes a command holds of a file at once, read or to be
// written: a user file of 25000 users is 12.8 MB, a table 21 MB, and the
// log grows with every run.
constexpr uint32_t kFilePiece = 65536;

// An input file read front to back in pieces, so that a command holds no
// more of a large file than the piece it works on.  Standard input ("-")
// has no size to ask for before it is read, and a command may read its
// input twice, so it is first copied to a file in the tool's scratch
// directory, a piece at a time, and read from there.
class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // Opens the file (or reads standard input); the I/O error number.
  uint8_t Open(Io& io, const std::string& name);
  // A file of the board, never standard input.
  uint8_t Open(Env& env, const std::string& name);
  // Its size in bytes, known before any of it is read.
  uint64_t Size() const { return size_; }
  // The next `n` bytes into *bytes, fewer only at the end of the file.
  uint8_t Read(size_t n, std::string* bytes);
  // Back to byte `offset`, for a command that reads the file twice.
  uint8_t Rewind(uint64_t offset);
  // The bytes read so far.
  uint64_t Position() const { return position_; }
  // Lets the file go before the output is moved over it (a table
  // repaired in place): Windows moves nothing over an open file.  The
  // I/O error number of the close.
  uint8_t Close();

 private:
  uint8_t SpoolStandardInput(Io& io);
  // The open's error, or the size's; the file let go again on either.
  uint8_t Sized(uint8_t err);

  Env* env_ = nullptr;
  FileHandle file_ = kNoFile;
  std::unique_ptr<ScratchDirectory> spool_;  // where standard input went
  uint64_t size_ = 0;
  uint64_t position_ = 0;
};

// An output file written in pieces as a command makes them.  The pieces
// go to a scratch file beside it (ScratchNameOf), which is forced onto
// the disk and then moved over the name in one step, its directory
// synced: until the new file is whole, the old one under the name stays
// as it was, so an input that fails part way, a full disk or a refused
// --force loses nothing, and an output written over its own input never
// truncates what is still being read.  A scratch file never finished is
// erased.  A failure is remembered and reported once, by Finish, so that
// the lines a command writes about its input come first, as they do when
// the whole file is written at the end.  Standard output is a plain
// stream, written piece by piece.
class OutputFile {
 public:
  OutputFile(Io& io, std::string name);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // A file never finished (its input failed) is erased, not left half.
  ~OutputFile();

  void Write(std::string_view bytes);
  // Writes `bytes` again at `offset`, over what was written there, for a
  // header whose count is known only at the end.  Files only: standard
  // output cannot go back (IsStandardOutput); the end of the file stays
  // where the next Write goes.
  void WriteAt(uint64_t offset, std::string_view bytes);
  // Writes what is kept, syncs, closes and moves the file into place;
  // false (and the line written) when any of it failed.
  bool Finish();
  // The bytes handed to Write so far.
  uint64_t Written() const { return written_; }

 private:
  void Flush();
  void Put(std::string_view bytes);

  Io& io_;
  std::string name_;
  std::string scratch_;
  bool standard_ = false;
  FileHandle file_ = kNoFile;
  bool created_ = false;
  uint8_t error_ = 0;
  std::string pending_;
  uint64_t written_ = 0;
};

// The name an output file is written under before it is moved over
// `name`: beside it, so that the move is one step within its directory.
std::string ScratchNameOf(const std::string& name);

// Calls each(record, k) for records k = 0 .. count - 1 of `length` bytes
// each, read from where `input` stands in pieces of a few dozen records;
// each may answer false to stop.  The I/O error number of a read that
// failed, or 0; a file that ends early ends the walk.
template <typename Each>
uint8_t ForEachRecord(InputFile& input, size_t length, size_t count,
                      Each&& each) {
  constexpr size_t kRecordsAtOnce = 64;
  std::string piece;
  for (size_t k = 0; k < count;) {
    size_t n = count - k < kRecordsAtOnce ? count - k : kRecordsAtOnce;
    if (uint8_t err = input.Read(n * length, &piece); err != 0) return err;
    if (piece.size() < n * length) n = piece.size() / length;
    if (n == 0) return 0;
    for (size_t i = 0; i < n; ++i, ++k) {
      if (!each(std::string_view(piece).substr(i * length, length), k)) {
        return 0;
      }
    }
  }
  return 0;
}

// Reads the file from byte `from` to its end, handing each piece to
// `piece` in order; 0 or the I/O error number (that of the open, a read,
// or the close).  Opened for reading only, so it never changes the file.
uint8_t ReadFilePieces(Env& env, const std::string& name, uint64_t from,
                       const std::function<void(std::string_view)>& piece);

// How many bytes the file holds, counted by reading it through: a file
// that cannot be read to its end fails here as it would when it is used.
uint8_t ReadFileSize(Env& env, const std::string& name, uint64_t* size);

// Copies `from` to `to` as WriteNewFileBytes writes its bytes: whatever
// stands under `to` is erased first (a link itself, never what it points
// at), the file is made new, written, forced onto the disk with its
// directory, and erased again when any step fails.  A write that stores
// less than it was given is a full disk (101).  For the board's own
// copies, whose names the host knows: an output file of a command is an
// OutputFile.
uint8_t CopyToNewFile(Env& env, const std::string& from,
                      const std::string& to);

// Where the line that reports a written file goes: standard error when the
// file itself is standard output, so that the stream carries the file only.
std::ostream& ReportTo(Io& io, const std::string& output);

// False (and the line written) when `name` exists and --force was not
// given.  Standard output is never "an existing file".
bool OutputAllowed(Io& io, const std::string& name, bool force);

// Writes the bytes, or the line that says why not.
bool WriteOutput(Io& io, const std::string& name, const std::string& bytes);

// Text from a file, in UTF-8, made safe to show on a terminal: each
// control character (C0, DEL and C1) and each byte that is not UTF-8
// becomes its code page 437 glyph (C1 controls U+FFFD), so a hostile file
// can never drive the terminal through a message.
std::string Printable(std::string_view utf8);

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_TOOL_FILES_H_
